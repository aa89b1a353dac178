/*
 * Answers refund questions, compares the two taxation options and splits a balance into
 * instalments.
 */
#include "domain/resumo.hpp"

#include <algorithm>

namespace quenvar {

bool TCalculoImposto::TemRestituicao() const {
    return impostoRestituir.ComoNumero() > 0;
}

bool TCalculoImposto::RestituicaoPorPix() const {
    return Aparar(tipoConta) == "4" && Aparar(banco).empty() && Aparar(agencia).empty();
}

TValor TComparativo::GanhoOutraOpcao(bool escolhidaCompleta) const {
    // A refund counts as positive and a balance to pay as negative, so 200.00 to receive beats
    // 50.00 to pay by 250.00.
    const TValor completa = TValor::Zero() + impRestituirCompleta - saldoPagarCompleta;
    const TValor simplificada = TValor::Zero() + impRestituirSimplificada - saldoPagarSimplificada;
    return escolhidaCompleta ? simplificada - completa : completa - simplificada;
}

void CalcularQuotas(const TValor& saldo, int& quantidade, TValor& valorQuota) {
    quantidade = 0;
    valorQuota = TValor::Vazio();
    if (!saldo.Informado || saldo.Valor <= 0) return;
    constexpr int64_t cem = 100 * TValor::Escala;
    constexpr int64_t cinquenta = 50 * TValor::Escala;
    if (saldo.Valor < cem) {
        quantidade = 1;
        valorQuota = saldo;
        return;
    }
    // Integer division drops the remainder: 149.99 gives 2 quotas, and 400.00 or more gives 8.
    const int64_t quotas = std::clamp<int64_t>(saldo.Valor / cinquenta, 1, 8);
    quantidade = static_cast<int>(quotas);
    // Nearest 0.0001, halves away from zero (the balance is positive here).
    int64_t quota = saldo.Valor / quotas;
    // For 100.0003 in 2 quotas the remainder is half the divisor, so 50.00015 becomes 50.0002.
    if (2 * (saldo.Valor % quotas) >= quotas) ++quota;
    valorQuota = TValor::De(quota);
}

}  // namespace quenvar
