/*
 * Holds the per-payment rules for the deductible value and the beneficiary number, which the list
 * totals and the count apply to each item in turn.
 */
#include "domain/pagamentos.hpp"

#include "domain/tipos.hpp"

namespace quenvar {

TValor TPagamentoItem::ValorDedutivel() const {
    // Paying 100.00 with 130.00 not deductible gives zero, not -30.00, so one item cannot lower
    // SomaDedutivel.
    return TValor::PositivoOuZero(valorPago - parcelaNaoDedutivel);
}

bool TPagamentoItem::NiValido() const {
    return SoMascara(niBeneficiario) || DocumentoValido(niBeneficiario);
}

std::string TPagamentoItem::NiTexto() const {
    return SoMascara(niBeneficiario) ? "-" : Aparar(niBeneficiario);
}

TValor TPagamentos::SomaPago() const {
    return SomaDe([](const TPagamentoItem& p) { return p.valorPago; });
}

TValor TPagamentos::SomaDedutivel() const {
    return SomaDe([](const TPagamentoItem& p) { return p.ValorDedutivel(); });
}

int TPagamentos::QuantidadeNiInvalido() const {
    return ContarSe([](const TPagamentoItem& p) { return !p.NiValido(); });
}

}  // namespace quenvar
