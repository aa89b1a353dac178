#pragma once
// Wealth analysis of one base year: declared totals, asset values per group
// and the acquisitions, sales, valuations and reductions that the asset pairs
// show.

#include "analise/casamento.hpp"
#include "analise/modelos.hpp"

namespace quenvar {

class TDeclaracao;

class TAnalisadorPatrimonio {
  public:
    TCasadorDeBens Casador;
    // Confidence below which a pair of two assets counts as doubtful.
    double LimiarDuvida = 0.8;

    // anterior is the previous exercise's declaration when the caller has it;
    // without it the pairs come only from each asset's own previous value.
    // Without a current declaration the result stays cleared. The pairs refer
    // to the assets of both declarations, which must outlive the result.
    TResultadoPatrimonio Analisar(const TDeclaracao* atual, const TDeclaracao* anterior) const;
};

}  // namespace quenvar
