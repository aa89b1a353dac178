/*
 * Derives the declaration's shared figures from its parts on each call and stores none of them.
 * Net worth is built on the asset and debt totals, and the yearly variation on net worth, so a
 * change to the fallback chain reaches all of them. Total income uses a shorter chain that goes no
 * further than the summary.
 */
#include "domain/declaracao.hpp"

namespace quenvar {

namespace {

const TValor& PrimeiroInformado(const TValor& a, const TValor& b) {
    // Returns a reference to one of its arguments, so the result must be copied before a temporary
    // argument dies; TotalComReserva does so by returning a value.
    return a.Informado ? a : b;
}

// The sheet's declared total, else the summary's, else the sum of the items
// (always informed).
TValor TotalComReserva(const TValor& declarado, const TValor& resumo, const TValor& somaItens) {
    return PrimeiroInformado(PrimeiroInformado(declarado, resumo), somaItens);
}

}  // namespace

int TIdentificadorDeclaracao::AnoBase() const {
    return AnoBaseDoExercicio(exercicio);
}

bool TIdentificadorDeclaracao::Transmitida() const {
    // Trimmed first, so that ten zeros with blanks around them still count as no receipt.
    const std::string recibo = Aparar(numReciboTransmitido);
    return !recibo.empty() && recibo != "0000000000";
}

TValor TDeclaracao::TotalBensAtual() const {
    return TotalComReserva(Bens.totalExercicioAtual, Resumo.OutrasInformacoes.bensDireitosExercicioAtual,
                           Bens.SomaAtual());
}

TValor TDeclaracao::TotalBensAnterior() const {
    return TotalComReserva(Bens.totalExercicioAnterior,
                           Resumo.OutrasInformacoes.bensDireitosExercicioAnterior, Bens.SomaAnterior());
}

TValor TDeclaracao::TotalDividasAtual() const {
    return TotalComReserva(Dividas.totalExercicioAtual,
                           Resumo.OutrasInformacoes.dividasOnusReaisExercicioAtual, Dividas.SomaAtual());
}

TValor TDeclaracao::TotalDividasAnterior() const {
    return TotalComReserva(Dividas.totalExercicioAnterior,
                           Resumo.OutrasInformacoes.dividasOnusReaisExercicioAnterior,
                           Dividas.SomaAnterior());
}

TValor TDeclaracao::PatrimonioLiquidoAtual() const {
    return TotalBensAtual() - TotalDividasAtual();
}

TValor TDeclaracao::PatrimonioLiquidoAnterior() const {
    return TotalBensAnterior() - TotalDividasAnterior();
}

TValor TDeclaracao::VariacaoPatrimonial() const {
    // With net worth going from 300,00 to 380,00 the result is 80,00; a loss comes out negative.
    return PatrimonioLiquidoAtual() - PatrimonioLiquidoAnterior();
}

TValor TDeclaracao::TotalRendimentos() const {
    const TOutrasInformacoes& outras = Resumo.OutrasInformacoes;
    return TValor::Zero() + Resumo.RendimentosTributaveisDeducoes.totalRendimentos +
           PrimeiroInformado(RendIsentos.total, outras.rendIsentosNaoTributaveis) +
           PrimeiroInformado(RendTributacaoExclusiva.total, outras.rendIsentosTributacaoExclusiva);
}

}  // namespace quenvar
