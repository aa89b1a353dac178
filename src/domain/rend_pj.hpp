#pragma once
// Taxable income from companies (holder's and dependants' collections),
// income received cumulatively and company income with suspended liability.

#include <string>

#include "domain/comum.hpp"
#include "domain/lista_itens.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

// One paying company. The last four fields are read only in the dependants'
// collection.
class TRendPJItem {
  public:
    std::string niFontePagadora;
    std::string nomeFontePagadora;
    TValor rendRecebidoPJ;
    TValor contribuicaoPrevOficial;
    TValor impostoRetidoFonte;
    TValor decimoTerceiro;
    TValor IRRFDecimoTerceiro;
    std::string cpfDependente;
    std::string nomeDependente;
    std::string dependenteSaiuPaisMesmaDataDeclarante;
    TDataHora dataComunicacaoSaida;
};

// One collection (holder or dependants) with its declared totals.
class TRendPJ : public TListaItens<TRendPJItem> {
  public:
    std::string tipoItens;
    std::string niMaiorFontePagadora;
    TValor totaisRendRecebidoPJ;
    TValor totaisContribuicaoPrevOficial;
    TValor totaisImpostoRetidoFonte;
    TValor totaisDecimoTerceiro;
    TValor totaisIRRFDecimoTerceiro;

    TValor SomaRendimentos() const;
    TValor SomaContribuicaoPrev() const;
};

// Both collections; members in creation order, so Dependentes is freed first.
class TRendPJs {
  public:
    TRendPJ Titular;
    TRendPJ Dependentes;
    TValor totalRendRecebPessoaJuridica;

    TValor TotalRendimentos() const;
    // Items of both collections.
    int Quantidade() const;
};

class TRendAcm {
  public:
    TValor totalRendRecebAcumuladamente;
    TValor totaisRendRecebidoTitular;
    TValor totaisImpostoRetidoFonteTitular;
    TValor totaisContribuicaoPrevOficialTitular;
    TValor totaisPensaoAlimenticiaTitular;
    TValor totaisJurosTitular;
    TValor totaisRendRecebidoDependente;
    TValor totaisImpostoRetidoFonteDependente;
    TValor totaisContribuicaoPrevOficialDependente;
};

class TRendPJExigibilidade {
  public:
    TValor totaisRendPJExigSuspensaTitular;
    TValor totaisDepositoJudicialTitular;
    TValor totaisRendPJExigSuspensaDependente;
    TValor totaisDepositoJudicialDependente;

    TValor TotalDepositoJudicial() const;
};

}  // namespace quenvar
