/*
 * Sums company income from the items of each collection and joins holder and dependants, while
 * judicial deposits come from stored totals.
 */
#include "domain/rend_pj.hpp"

namespace quenvar {

TValor TRendPJ::SomaRendimentos() const {
    return SomaDe([](const TRendPJItem& r) { return r.rendRecebidoPJ; });
}

TValor TRendPJ::SomaContribuicaoPrev() const {
    return SomaDe([](const TRendPJItem& r) { return r.contribuicaoPrevOficial; });
}

TValor TRendPJs::TotalRendimentos() const {
    // Does not read totalRendRecebPessoaJuridica, so the two figures can differ.
    return TValor::Zero() + Titular.SomaRendimentos() + Dependentes.SomaRendimentos();
}

int TRendPJs::Quantidade() const {
    return Titular.Quantidade() + Dependentes.Quantidade();
}

TValor TRendPJExigibilidade::TotalDepositoJudicial() const {
    return TValor::Zero() + totaisDepositoJudicialTitular + totaisDepositoJudicialDependente;
}

}  // namespace quenvar
