#include "domain/dividas.hpp"

namespace quenvar {

namespace {

// Change of the balance plus what was paid: positive means new borrowing,
// negative a reduction that the payments do not explain.
TValor Movimento(const TDividaItem& d) {
    return d.valorExercicioAtual - d.valorExercicioAnterior + d.valorPgtoAnual;
}

}  // namespace

TValor TDividaItem::Captacao() const {
    return TValor::PositivoOuZero(Movimento(*this));
}

TValor TDividaItem::ReducaoNaoPaga() const {
    // Negated through Subtrair, so that the most negative movement reports
    // the overflow instead of wrapping.
    return TValor::PositivoOuZero(TValor::Zero() - Movimento(*this));
}

TValor TDividas::SomaAtual() const {
    return SomaDe([](const TDividaItem& d) { return d.valorExercicioAtual; });
}

TValor TDividas::SomaAnterior() const {
    return SomaDe([](const TDividaItem& d) { return d.valorExercicioAnterior; });
}

TValor TDividas::SomaPagoNoAno() const {
    return SomaDe([](const TDividaItem& d) { return d.valorPgtoAnual; });
}

TValor TDividas::SomaCaptacao() const {
    return SomaDe([](const TDividaItem& d) { return d.Captacao(); });
}

TValor TDividas::DiferencaReconciliacao() const {
    if (Quantidade() == 0) return TValor::Zero();
    return (SomaCaptacao() - totalPgtoAnual) - (totalExercicioAtual - totalExercicioAnterior);
}

TValor TDividas::DiferencaTotalAtual() const {
    if (!totalExercicioAtual.Informado || Quantidade() == 0) return TValor::Zero();
    return SomaAtual() - totalExercicioAtual;
}

bool TDividas::TotalConfere() const {
    return DiferencaTotalAtual().EhZero();
}

}  // namespace quenvar
