/*
 * Derives a portfolio row's billing state and fee from its stored fields, and folds the rows into
 * one summary. The row methods build on one another: readiness to close uses the billing
 * situation, and the balance uses the amount to charge. The summary calls these same methods, so
 * changing a row rule also moves the totals.
 */
#include "gestao/modelos.hpp"

namespace quenvar {

bool TLinhaCarteira::TemVpd() const {
    return Descoberto.ComoNumero() > 0;
}

TSituacaoFechamento TLinhaCarteira::SituacaoCobranca() const {
    return SituacaoFechamento(Fechamento);
}

bool TLinhaCarteira::ProntaParaFechar() const {
    return Transmitida && TemDeclaracao && Impeditivas <= 0 &&
           SituacaoCobranca() == TSituacaoFechamento::sfEmAberto;
}

bool TLinhaCarteira::EmElaboracao() const {
    return TemDeclaracao && !Transmitida;
}

// A closed row keeps the amount fixed at closing even when its fee changes later; closed without a
// value, it falls back to the current fee.
TValor TLinhaCarteira::HonorarioACobrar() const {
    if (FechamentoFechado(Fechamento) && Fechamento.Valor.Informado) return Fechamento.Valor;
    return ValorEfetivo(Honorario);
}

TValor TLinhaCarteira::SaldoAReceber() const {
    return TValor::PositivoOuZero(HonorarioACobrar() - Fechamento.Pago);
}

int TResumoCarteira::PercentualTransmitidas() const {
    if (Total <= 0) return 0;
    // Doubled integers make an exact half detectable: 1 of 8 gives 200 / 16 = 12 remainder 8,
    // equal to Total, and even 12 stays; 3 of 8 gives 37 remainder 8, and odd 37 becomes 38.
    const int64_t dobro = static_cast<int64_t>(Transmitidas) * 200;
    int64_t inteiro = dobro / (2 * Total);
    const int64_t resto2 = dobro % (2 * Total);  // twice the remainder of Transmitidas*100 / Total
    if (resto2 > Total || (resto2 == Total && inteiro % 2 != 0)) ++inteiro;
    return static_cast<int>(inteiro);
}

void ResumirCarteira(const TCarteira& linhas, int exercicio, TResumoCarteira& resumo) {
    resumo = TResumoCarteira{};
    resumo.Exercicio = exercicio;
    for (TValor* v : {&resumo.HonorarioPrevisto, &resumo.HonorarioFechado, &resumo.Recebido,
                      &resumo.SaldoAReceber, &resumo.SomaDescoberto})
        *v = TValor::Zero();
    resumo.Total = static_cast<int>(linhas.size());
    for (const TLinhaCarteira& l : linhas) {
        if (l.Transmitida) ++resumo.Transmitidas;
        if (l.EmElaboracao()) ++resumo.EmElaboracao;
        if (l.Pendencias > 0 || l.Ilegivel()) ++resumo.ComPendencia;
        if (l.Impeditivas > 0) ++resumo.ComImpeditiva;
        if (l.ProntaParaFechar()) ++resumo.ProntasParaFechar;
        if (l.TemVpd()) {
            ++resumo.ComVpd;
            resumo.SomaDescoberto += l.Descoberto;
        }
        const TValor aCobrar = l.HonorarioACobrar();
        resumo.HonorarioPrevisto += aCobrar;
        resumo.Recebido += l.Fechamento.Pago;
        const TSituacaoFechamento situacao = l.SituacaoCobranca();
        if (situacao == TSituacaoFechamento::sfRecebidaEmParte) ++resumo.RecebidasEmParte;
        if (situacao == TSituacaoFechamento::sfQuitada) ++resumo.Quitadas;
        // Only closed rows enter these sums, while the expected fee and the payments above take in
        // every row: an open row with fee 100 and payment 30 adds nothing here.
        if (FechamentoFechado(l.Fechamento)) {
            ++resumo.Fechadas;
            resumo.HonorarioFechado += aCobrar;
            resumo.SaldoAReceber += SaldoDoFechamento(l.Fechamento);
        }
    }
}

TResumoCarteira ResumirCarteira(const TCarteira& linhas, int exercicio) {
    TResumoCarteira resumo;
    ResumirCarteira(linhas, exercicio, resumo);
    return resumo;
}

}  // namespace quenvar
