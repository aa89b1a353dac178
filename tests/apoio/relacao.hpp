#pragma once
// Picking a declarant in the declarant list as a user clicks its row.

#include <QTabWidget>
#include <string>

#include "ui/grade.hpp"
#include "ui/relacao.hpp"

namespace quenvar::teste {

// Selects the row of that CPF in its tab, making the tab current; false when
// no tab lists it.
inline bool SelecionarNaRelacao(TFormRelacao& form, const std::string& cpf) {
    for (int aba = 0; aba < 3; ++aba) {
        TGradeRelacao* g = form.Grades[static_cast<size_t>(aba)];
        for (int no = 0; no < g->NumeroDeNos(); ++no)
            if (g->ObjetoDoNo(no)->Cpf.Digitos == cpf) {
                form.Abas->setCurrentIndex(aba);
                g->setCurrentIndex(g->model()->index(no, 0));
                return true;
            }
    }
    return false;
}

}  // namespace quenvar::teste
