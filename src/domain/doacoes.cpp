/*
 * Totals the donations from gross fund amounts; the net ones stay out.
 */
#include "domain/doacoes.hpp"

namespace quenvar {

TValor TDoacoes::TotalDoado() const {
    return TValor::Zero() + totalDeducaoIncentivo + totalDeducaoIncentivoBrutoEca +
           totalDeducaoIncentivoBrutoIdoso + totalDoacoesEleitorais;
}

}  // namespace quenvar
