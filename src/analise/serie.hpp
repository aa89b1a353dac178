#pragma once
// A taxpayer's series of consecutive exercises, built from the declarations
// that exist; a missing year is filled from the previous-year columns of the
// following year's declaration.

#include <string>
#include <vector>

#include "analise/caixa.hpp"
#include "analise/modelos.hpp"

namespace quenvar {

class TDeclaracao;

// One input of the series: the declaration of an exercise, not owned; none
// when that year has no declaration.
struct TDeclaracaoDoAno {
    int Exercicio = 0;
    const TDeclaracao* Declaracao = nullptr;
};

class TMontadorDeSerie {
  public:
    TAnalisadorCaixa Caixa;
    // Fill a gap from the next year's previous-year totals.
    bool PreencherPelaFotoInterna = true;

    // quantidade points ending at exercicioFinal, oldest first; declaracoes in
    // any order. For each exercise the first element with a declaration that
    // has data is used.
    TSerieAnos Montar(const std::string& cpf, const std::string& nome,
                      const std::vector<TDeclaracaoDoAno>& declaracoes, int exercicioFinal,
                      int quantidade) const;
};

}  // namespace quenvar
