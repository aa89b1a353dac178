#pragma once
// Builders shared by the rule tests.

#include <memory>
#include <string>

#include "domain/declaracao.hpp"
#include "regras/parametros.hpp"

namespace quenvar::teste {

// Reais and cents as an informed amount: Dinheiro(1500, 1) is 1.500,01.
inline TValor Dinheiro(int64_t reais, int64_t centavos = 0) {
    return TValor::DeCentavos(reais * 100 + centavos);
}

// Parameters from a JSON text; an empty text gives parameters without a file.
inline std::shared_ptr<TParametrosRegras> ParametrosDe(const std::string& json) {
    auto p = std::make_shared<TParametrosRegras>();
    if (!json.empty()) p->CarregarTexto(json);
    return p;
}

inline TBemItem& NovoBem(TDeclaracao& d, const std::string& grupo, const std::string& indice, TValor anterior,
                         TValor atual, const std::string& discriminacao = "Bem") {
    TBemItem& b = d.Bens.Adicionar();
    b.grupo = grupo;
    b.codigo = "11";
    b.indice = indice;
    b.discriminacao = discriminacao;
    b.valorExercicioAnterior = anterior;
    b.valorExercicioAtual = atual;
    return b;
}

}  // namespace quenvar::teste
