#pragma once
// The declaration's sheet of assets and rights: its items as the declaration
// program wrote them, the keys and words used to match an asset between two
// years, and the sums and differences that the analyses read.

#include <string>
#include <vector>

#include "domain/comum.hpp"
#include "domain/lista_itens.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

// One asset. Fields bear the names of the XML attributes they are read from.
class TBemItem {
  public:
    std::string grupo;
    std::string codigo;
    std::string indice;
    std::string indiceAnterior;
    std::string discriminacao;
    TValor valorExercicioAnterior;
    TValor valorExercicioAtual;
    std::string niEmpresa;
    std::string banco;
    std::string agencia;
    std::string conta;
    std::string dvConta;
    std::string matricula;
    std::string nomeCartorio;
    std::string registroBem;
    std::string cep;
    std::string cidade;
    std::string bairro;
    std::string complemento;
    std::string logradouro;
    std::string numero;
    std::string municipio;
    std::string nomeMunicipio;
    std::string uf;
    std::string areaTotal;
    std::string unidade;
    TDataHora dataAquisicao;
    std::string pais;
    std::string nomePais;
    std::string cpfBeneficiario;
    std::string tipo;
    std::string negociadoBolsa;
    std::string codigoNegociacao;
    // The asset was revalued in the year (attribute present and not blank).
    bool atualizadoValorBem = false;

    TGrupoBem Grupo() const;
    // Trimmed group, "|", trimmed code: "01|11".
    std::string Chave() const;
    // Chave followed by the company, account and registration pieces that
    // identify the same asset in another year.
    std::string ChaveCasamento() const;
    // Significant words of the description: accents removed, upper case,
    // split at anything but A-Z and 0-9, stop words dropped.
    std::vector<std::string> Palavras() const;
    TValor Variacao() const;
    TValor Acrescimo() const;
    TValor Reducao() const;
    // Lost value without having been sold: not revalued, not a financial
    // group, and with a reduction above zero.
    bool ReduziuSemAlienacao() const;
};

class TBens : public TListaItens<TBemItem> {
  public:
    std::string tipoItens;
    TValor totalExercicioAnterior;
    TValor totalExercicioAtual;
    std::string totalItens;
    std::string ultimoIndiceGerado;

    TValor SomaAtual() const;
    TValor SomaAnterior() const;
    TValor SomaAcrescimos() const;
    TValor SomaReducoes() const;
    // Sum of the items minus the declared total; zero when the total is absent
    // or there are no items.
    TValor DiferencaTotalAtual() const;
    TValor DiferencaTotalAnterior() const;
    bool TotaisConferem() const;
};

}  // namespace quenvar
