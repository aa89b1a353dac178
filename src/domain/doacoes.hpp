#pragma once
// Donations: incentive deductions, the children's and the elderly funds, and
// electoral donations.

#include "domain/comum.hpp"

namespace quenvar {

class TDoacoes {
  public:
    TValor totalDeducaoIncentivo;
    TValor totalDeducaoIncentivoBrutoEca;
    TValor totalDeducaoIncentivoLiquidoEca;
    TValor totalDeducaoIncentivoBrutoIdoso;
    TValor totalDeducaoIncentivoLiquidoIdoso;
    TValor totalDoacoesEleitorais;

    // Incentive deduction + gross children's fund + gross elderly fund +
    // electoral donations.
    TValor TotalDoado() const;
};

}  // namespace quenvar
