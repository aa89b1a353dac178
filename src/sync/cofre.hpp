#pragma once
// Uploads an encrypted backup file to the platform, unchanged, with its
// SHA-256 as integrity header and as idempotency key, so that the same file
// sent twice is stored once.

#include <cstdint>
#include <string>
#include <vector>

#include "sync/cliente.hpp"

namespace quenvar {

// What the platform recorded.
struct TBackupEnviado {
    std::string Id;
    std::string Cpf;
    int32_t Exercicio = 0;
    std::string Recibo;
    int64_t Bytes = 0;
    std::string RecebidoEm;  // as the platform sent it
    bool Duplicado = false;

    // "Backup do exercicio 2025 enviado para a nuvem (12 KB)." or the
    // already-there form, with "Recebido em ..." on a second line when known.
    std::string Resumo() const;
};

class TServicoCofre {
  public:
    // The client is not owned and must outlive the service.
    explicit TServicoCofre(TClienteApi& cliente) : cliente_(cliente) {}

    // POST v1/cofre/backups/<cpf>/<exercicio>/ of the file's bytes. Throws
    // EErroApi: "envelope_invalido" for empty content (nothing is sent),
    // "nao_encontrado" for a platform without the route, the platform's error
    // otherwise, and "resposta_ilegivel" for a 2xx answer that is not a JSON
    // object (a network portal's page must not pass for a stored backup).
    TBackupEnviado EnviarBackup(const std::string& cpf, int32_t exercicio, const std::string& sha256,
                                const std::vector<uint8_t>& conteudo);

  private:
    TClienteApi& cliente_;
};

}  // namespace quenvar
