#pragma once
// Small builders shared by the analysis tests.

#include <string>

#include "domain/bens.hpp"
#include "domain/comum.hpp"

namespace quenvar::teste {

// Whole reais as an informed amount.
inline TValor Reais(int64_t reais) {
    return TValor::DeCentavos(reais * 100);
}

inline TBemItem& NovoBem(TBens& bens, const std::string& grupo, const std::string& codigo,
                         const std::string& discriminacao, TValor anterior, TValor atual) {
    TBemItem& b = bens.Adicionar();
    b.grupo = grupo;
    b.codigo = codigo;
    b.discriminacao = discriminacao;
    b.valorExercicioAnterior = anterior;
    b.valorExercicioAtual = atual;
    return b;
}

}  // namespace quenvar::teste
