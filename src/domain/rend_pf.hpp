#pragma once
// Income from individuals and from abroad, month by month (one sheet for the
// holder, one for the dependants).

#include <array>
#include <string>

#include "domain/comum.hpp"

namespace quenvar {

// One month of the sheet; mes is 0 when the month was missing in the file.
struct TMesRendPF {
    int mes = 0;
    TValor alugueis;
    TValor carneLeao;
    TValor darfPago;
    TValor dependentes;
    TValor exterior;
    TValor impostoPagoCompensarExterior;
    TValor livroCaixa;
    int numDependentes = 0;
    TValor outros;
    TValor pensao;
    TValor pessoaFisica;
    TValor previdencia;
};

class TRendPF {
  public:
    TValor totalAlugueis;
    TValor totalDarfPago;
    TValor totalDependentes;
    TValor totalExterior;
    TValor totalImpostoPagoExteriorCompensar;
    TValor totalLivroCaixa;
    TValor totalOutros;
    TValor totalPensao;
    TValor totalPessoaFisica;
    TValor totalPrevidencia;
    // January at position 0 ... December at position 11; see Mes.
    std::array<TMesRendPF, 12> Meses{};

    // Month 1 to 12; any other number throws std::out_of_range.
    TMesRendPF& Mes(int mes);
    const TMesRendPF& Mes(int mes) const;
    // Individuals + rents + abroad + alimony + others.
    TValor TotalRecebido() const;
};

// Element name of month 1 to 12 ("janeiro" ... "dezembro", March without
// cedilla); the empty text for any other number.
std::string NomeMes(int mes);

}  // namespace quenvar
