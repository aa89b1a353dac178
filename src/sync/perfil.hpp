#pragma once
// The office's registration on the platform: read it, and save the address
// and contact fields the office may edit.

#include <string>

#include "sync/cliente.hpp"

namespace quenvar {

struct TCadastroEscritorio {
    // Kept by the platform; not sent when saving.
    std::string Nome;
    std::string Documento;
    std::string Email;
    std::string Tipo;
    std::string RecebidoEm;
    // Editable.
    std::string NomeFantasia;
    std::string RegistroProfissional;
    std::string InscricaoEstadual;
    std::string InscricaoMunicipal;
    std::string Cep;
    std::string Logradouro;
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    std::string Cidade;
    std::string Uf;
    std::string CodigoIbge;
    std::string Telefone;
    std::string Celular;
    std::string Site;
    std::string ResponsavelNome;
    std::string ResponsavelEmail;
    bool Completo = false;

    // The address fields still blank, for the user ("logradouro, numero,
    // bairro, cidade, UF, CEP" in that order); empty when Completo.
    std::string CamposFaltando() const;
    // The record as read from a profile answer: empty when "cadastro" is not
    // an object; texts from strings, numbers or booleans.
    static TCadastroEscritorio DeJson(const nlohmann::json& resposta);
    // The 17 editable members in the platform's order, trimmed, "uf"
    // upper-cased, blank ones included.
    nlohmann::ordered_json EditaveisJson() const;

    friend bool operator==(const TCadastroEscritorio&, const TCadastroEscritorio&) = default;
};

class TServicoPerfil {
  public:
    // The client is not owned and must outlive the service.
    explicit TServicoPerfil(TClienteApi& cliente) : cliente_(cliente) {}

    // GET v1/perfil/; throws EErroApi.
    TCadastroEscritorio Obter();
    // PUT v1/perfil/ of the editable fields; the registration as saved.
    TCadastroEscritorio Gravar(const TCadastroEscritorio& cadastro);

  private:
    TClienteApi& cliente_;
};

}  // namespace quenvar
