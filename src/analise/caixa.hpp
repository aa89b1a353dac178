#pragma once
// Cash analysis of one declaration: where the funds of the base year came
// from and where they went.

#include "analise/modelos.hpp"

namespace quenvar {

class TDeclaracao;

// Stateless; reads only the declaration model and never fails on missing
// values (an absent amount counts as 0).
class TAnalisadorCaixa {
  public:
    TResultadoCaixa Analisar(const TDeclaracao& decl) const;
};

}  // namespace quenvar
