#pragma once
// In-memory model of one IRPF declaration as the declaration program saved
// it: seventeen owned parts and a few values of the file's root element, with
// the totals that several consumers share.

#include <string>

#include "domain/bens.hpp"
#include "domain/comum.hpp"
#include "domain/dependentes.hpp"
#include "domain/dividas.hpp"
#include "domain/doacoes.hpp"
#include "domain/pagamentos.hpp"
#include "domain/quadros.hpp"
#include "domain/rend_pf.hpp"
#include "domain/rend_pj.hpp"
#include "domain/resumo.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

class TIdentificadorDeclaracao {
  public:
    TCpf cpf;
    std::string nome;
    int exercicio = 0;
    std::string numReciboTransmitido;
    std::string numeroReciboDecAnterior;
    std::string numReciboDecRetif;
    TOpcaoTributacao tipoDeclaracao = TOpcaoTributacao::otNaoInformada;
    TTipoDeclaracao tipoDeclaracaoAES = TTipoDeclaracao::tdNaoInformado;
    TResultadoDeclaracao resultadoDeclaracao = TResultadoDeclaracao::rdNaoInformado;
    bool declaracaoRetificadora = false;
    bool inNovaDeclaracao = false;
    bool prepreenchida = false;
    TDataHora dataCriacao;
    TDataHora dataUltimoAcesso;

    int AnoBase() const;
    // A receipt number other than blanks or ten zeros.
    bool Transmitida() const;
};

class TContribuinte {
  public:
    TDataHora dataNascimento;
    std::string conjuge;
    std::string cpfConjuge;
    std::string cpfProcurador;
    std::string email;
    std::string ddd;
    std::string telefone;
    std::string dddCelular;
    std::string celular;
    std::string tipoLogradouro;
    std::string logradouro;
    std::string numero;
    std::string complemento;
    std::string bairro;
    std::string cep;
    std::string municipio;
    std::string nomeMunicipio;
    std::string uf;
    std::string pais;
    std::string nomePais;
    std::string exterior;
    std::string naturezaOcupacao;
    std::string ocupacaoPrincipal;
    std::string tituloEleitor;
    std::string registroProfissional;
    std::string deficiente;
    std::string enderecoDiferente;
};

// The parts are members in creation order, so they are destroyed in reverse
// (Doacoes first, Identificacao last).
class TDeclaracao {
  public:
    TIdentificadorDeclaracao Identificacao;
    TContribuinte Contribuinte;
    TDependentes Dependentes;
    TRendPJs RendPJ;
    TRendPF RendPFTitular;
    TRendPF RendPFDependentes;
    TRendAcm RendAcm;
    TRendPJExigibilidade RendPJExigibilidade;
    TRendIsentos RendIsentos;
    TRendTributacaoExclusiva RendTributacaoExclusiva;
    TImpostoPago ImpostoPago;
    TPagamentos Pagamentos;
    TBens Bens;
    TDividas Dividas;
    TResumo Resumo;
    TComparativo Comparativo;
    TDoacoes Doacoes;

    // Attributes of the root element.
    TCpf UltimoCpfAutenticado;
    TDataHora DataHoraSalvamento;
    std::string ClasseJava;
    // Set by the reader when the declaration holds no data.
    bool Vazia = false;

    // Each total takes the first informed value of: the sheet's declared
    // total, the summary's total, the sum of the sheet's items. So it is
    // always informed, and an informed zero stops the chain.
    TValor TotalBensAtual() const;
    TValor TotalBensAnterior() const;
    TValor TotalDividasAtual() const;
    TValor TotalDividasAnterior() const;
    TValor PatrimonioLiquidoAtual() const;
    TValor PatrimonioLiquidoAnterior() const;
    TValor VariacaoPatrimonial() const;
    // Taxable income + exempt income + income taxed exclusively at source;
    // the last two fall back to the summary's figures when absent.
    TValor TotalRendimentos() const;
    bool TemDados() const { return !Vazia; }
};

}  // namespace quenvar
