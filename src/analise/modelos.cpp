/*
 * Holds the calculations and texts that the result types derive from their stored fields on each
 * call, so nothing here is cached or modified.
 */
#include "analise/modelos.hpp"

#include "domain/bens.hpp"

namespace quenvar {

// Works on the integer behind the amount, so no floating-point error enters. The remainder is
// compared with half the divisor: 18 gives quotient 1, remainder 6, a tie on an odd quotient,
// hence 2; 30 gives 2, remainder 6, and stays 2.
TValor TResultadoCaixa::SobraMensal() const {
    const int64_t total = Sobra.ComoNumero();
    int64_t q = total / 12;
    int64_t resto = total % 12;  // same sign as total
    // Round the quotient to the nearest unit, halves to the even unit.
    if (resto < 0) {
        // Division truncates toward zero, so a negative total rounds away from zero by
        // decrementing: -18 gives -1, remainder 6 after the sign change, then -2.
        resto = -resto;
        if (resto * 2 > 12 || (resto * 2 == 12 && (q % 2) != 0)) --q;
    } else if (resto * 2 > 12 || (resto * 2 == 12 && (q % 2) != 0)) {
        ++q;
    }
    return TValor::De(q);
}

std::string TextoMovimento(TMovimentoBem movimento) {
    switch (movimento) {
        case TMovimentoBem::mvMantido:
            return "Mantido";
        case TMovimentoBem::mvValorizacao:
            return "Valorizacao / aporte";
        case TMovimentoBem::mvResgate:
            return "Resgate";
        case TMovimentoBem::mvReducaoSemAlienacao:
            return "Reducao sem alienacao";
        case TMovimentoBem::mvAquisicao:
            return "Aquisicao";
        case TMovimentoBem::mvBaixa:
            return "Baixa / alienacao";
        case TMovimentoBem::mvReavaliacao:
            return "Reavaliacao (Lei 14.973)";
    }
    return {};
}

std::string TParBens::Discriminacao() const {
    if (BemAtual != nullptr) return BemAtual->discriminacao;
    if (BemAnterior != nullptr) return BemAnterior->discriminacao;
    return {};
}

int TSerieAnos::ComDeclaracao() const {
    int n = 0;
    for (const TPontoSerie& p : Pontos)
        if (!p.Lacuna) ++n;
    return n;
}

std::string TSerieAnos::Descricao() const {
    return "serie baseada em " + std::to_string(ComDeclaracao()) + " de " + std::to_string(Quantidade()) +
           " exercicios";
}

}  // namespace quenvar
