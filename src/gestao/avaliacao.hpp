#pragma once
// The verdict the declarant list and the office portfolio give a declaration
// they have read: its cash analysis and its pending items, with the
// taxpayer's markings and silenced rules applied.

#include <string>

#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"
#include "regras/motor.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

struct TAvaliacaoDeclaracao {
    // The declaration's amounts add up beyond the money range (a damaged
    // file): it has no figures, and its row says why instead of stopping
    // the whole load.
    bool ForaDaFaixa = false;
    TResultadoCaixa Caixa;
    TResultadoRegras Regras;
};

// leitura must hold a declaration (Ok). Other failures than amounts beyond
// the range raise as they come.
TAvaliacaoDeclaracao AvaliarDeclaracao(const TLeituraDeclaracao& leitura, const std::string& cpf, int exercicio,
                                        double dataReferencia, TMotorRegras& motor,
                                        TRepositorioMarcacoes& marcacoes,
                                        TRepositorioSilenciamentos& silenciamentos);

}  // namespace quenvar
