#pragma once
// The sheet of payments made (deductible expenses and donations).

#include <string>

#include "domain/comum.hpp"
#include "domain/lista_itens.hpp"

namespace quenvar {

class TPagamentoItem {
  public:
    std::string codigo;
    std::string indice;
    std::string tipo;
    TValor valorPago;
    TValor parcelaNaoDedutivel;
    std::string niBeneficiario;
    std::string nomeBeneficiario;
    std::string descricao;
    std::string dependenteOuAlimentando;
    std::string cpfDependente;
    std::string cpfAlimentando;
    std::string nitEmpregadoDomestico;
    std::string pais;

    // What was paid less the part that is not deductible, never below zero.
    TValor ValorDedutivel() const;
    // An absent beneficiary number is acceptable; a present one must be a CPF
    // or CNPJ with valid check digits.
    bool NiValido() const;
    // "-" for an absent beneficiary number, else the number as written.
    std::string NiTexto() const;
};

class TPagamentos : public TListaItens<TPagamentoItem> {
  public:
    std::string tipoItens;
    TValor totalDespesasMedicas;
    TValor totalDeducoesInstrucao;
    TValor totalPensao;
    TValor totalPensaoCartoral;
    TValor totalContribEmpregadoDomestico;
    TValor totalContribuicaoPreviPrivada;
    TValor totalContribuicaoFunpresp;
    std::string ultimoIndiceGerado;

    TValor SomaPago() const;
    TValor SomaDedutivel() const;
    int QuantidadeNiInvalido() const;
};

}  // namespace quenvar
