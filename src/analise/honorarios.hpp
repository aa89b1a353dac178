#pragma once
// Fee calculator: counts the priced items of one declaration and prices them
// with the office's price table.

#include "domain/honorarios.hpp"

namespace quenvar {

class TDeclaracao;

class TCalculadoraHonorarios {
  public:
    // Without a declaration, or for one marked empty, the result has no lines
    // and an informed zero total. The agreed value stays absent.
    TResultadoHonorario Calcular(const TDeclaracao* decl, const TTabelaPrecos& tabela) const;
    // Months 1 to 12 in which the holder or a dependant received income from
    // individuals, rents, income from abroad or other income, or paid monthly
    // tax; deductions alone do not count.
    static int MesesComValores(const TDeclaracao& decl);
};

}  // namespace quenvar
