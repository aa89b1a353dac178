#pragma once
// Signs the office's professional in to the platform (e-mail, password and an
// optional two-step code) and receives the office's API key.

#include <string>

#include "sync/cliente.hpp"

namespace quenvar {

struct TCredenciaisApp {
    bool MfaExigido = false;  // the platform asks for the two-step code; nothing else is set
    std::string ChaveApi;
    bool Rotacionada = false;  // a new key was issued; the previous one no longer works
    std::string Nome;          // the signed-in professional
    std::string Documento;
};

class TServicoCredenciais {
  public:
    // The client is not owned and must outlive the service.
    TServicoCredenciais(TClienteApi& cliente, std::string deviceId, std::string appVersao)
        : cliente_(cliente), deviceId_(std::move(deviceId)), appVersao_(std::move(appVersao)) {}

    // POST v1/credenciais/ with a new idempotency key; throws EErroApi.
    TCredenciaisApp Entrar(const std::string& email, const std::string& senha, const std::string& codigo);

    // The request body: e-mail trimmed and lower-cased, the password as
    // typed, "totp_code" only when the trimmed code is not empty.
    nlohmann::ordered_json Corpo(const std::string& email, const std::string& senha,
                                 const std::string& codigo) const;

  private:
    TClienteApi& cliente_;
    std::string deviceId_;
    std::string appVersao_;
};

}  // namespace quenvar
