#pragma once
// The sheet of dependants.

#include <string>

#include "domain/lista_itens.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

class TDependenteItem {
  public:
    std::string codigo;
    std::string cpfDependente;
    std::string nome;
    TDataHora dataNascimento;
    std::string indMoraComTitular;
    std::string indSaidaPaisMesmaData;
    std::string racaCor;

    TCpf Cpf() const;
    // A CPF was written (not blank, not mask only).
    bool TemCpf() const;
    bool CpfValido() const;
};

class TDependentes : public TListaItens<TDependenteItem> {
  public:
    std::string tipoItens;

    int QuantidadeSemCpf() const;
};

}  // namespace quenvar
