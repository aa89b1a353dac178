#pragma once
// The declaration's sheet of debts and real charges, with new borrowing,
// unexplained reductions and the reconciliation of the declared totals.

#include <string>

#include "domain/comum.hpp"
#include "domain/lista_itens.hpp"

namespace quenvar {

class TDividaItem {
  public:
    std::string codigo;
    std::string indice;
    std::string discriminacao;
    TValor valorExercicioAnterior;
    TValor valorExercicioAtual;
    TValor valorPgtoAnual;

    // New borrowing in the year: the growth of the balance plus what was paid,
    // when positive.
    TValor Captacao() const;
    // Reduction of the balance that the declared payments do not explain.
    TValor ReducaoNaoPaga() const;
};

class TDividas : public TListaItens<TDividaItem> {
  public:
    std::string tipoItens;
    TValor totalExercicioAnterior;
    TValor totalExercicioAtual;
    TValor totalPgtoAnual;
    std::string ultimoIndiceGerado;

    TValor SomaAtual() const;
    TValor SomaAnterior() const;
    TValor SomaPagoNoAno() const;
    TValor SomaCaptacao() const;
    // (borrowing - declared payments) - (declared change of the total); zero
    // when there are no items.
    TValor DiferencaReconciliacao() const;
    TValor DiferencaTotalAtual() const;
    bool TotalConfere() const;
};

}  // namespace quenvar
