#pragma once
// The update check: asks the platform for the newest release of this
// architecture and channel, and accepts the answer only as a manifest inside
// an RS256 JWS signed by one of the platform's update keys ("upd-").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cripto/intf.hpp"
#include "sync/intf.hpp"
#include "sync/jws.hpp"

namespace quenvar {

// The architecture tag of this build, decided at compile time: sent with the
// check, signed in the release signature and recorded with update events.
constexpr const char* ArquiteturaDoPrograma() {
    return sizeof(void*) == 8 ? "x64" : "x86";
}

// The installer offered for this architecture.
struct TArquivoAtualizacao {
    std::string Url;         // begins with "https://"
    std::string Sha256;      // 64 characters, lower-cased
    int64_t Bytes = 0;       // 0 when the manifest gives none
    std::string Assinatura;  // release signature, base64url
};

// A verified manifest.
struct TManifestoAtualizacao {
    std::string Versao;
    std::string Canal;
    bool Obrigatoria = false;
    std::string MinimaSuportada;
    std::string PublicadoEm;
    std::string Notas;
    std::string NotasUrl;
    TArquivoAtualizacao Arquivo;
    bool SomenteAviso = false;

    // True when MinimaSuportada is a valid version newer than versao.
    bool NaoAtendeMais(std::string_view versao) const;
};

struct TResultadoConsulta {
    static constexpr int32_t NadaNovo = 0;
    static constexpr int32_t VersaoNova = 1;
    static constexpr int32_t Falhou = 2;

    int32_t Estado = Falhou;
    TManifestoAtualizacao Manifesto;  // filled in states 0 and 1 when a manifest was read
    std::string Erro;                 // the failure text in state 2
};

// Reads a verified payload into a manifest for the architecture; false with
// code "manifesto_invalido" and the reason as the message in erro.
bool LerManifestoAtualizacao(std::string_view payload, const std::string& arquitetura,
                             TManifestoAtualizacao& manifesto, TErroDominio& erro);

class TServicoAtualizacao {
  public:
    TServicoAtualizacao(std::shared_ptr<IHttpClient> http, std::shared_ptr<ICripto> cripto,
                        std::string_view servidor, std::string versaoAtual,
                        std::string arquitetura = ArquiteturaDoPrograma());

    // The whole check; never throws for network, HTTP or manifest problems.
    // agora: local date-time (days since 30 December 1899).
    TResultadoConsulta Consultar(std::string_view canal, std::string_view so, double agora);

    const std::string& Servidor() const { return servidor_; }
    const TChavesJwk& Chaves() const { return chaves_; }

  private:
    std::string Url(const std::string& relativo) const { return servidor_ + "/api/quenvar/" + relativo; }
    // Fetches the key set while none is held; once held it is kept.
    bool GarantirChaves();

    std::shared_ptr<IHttpClient> http_;
    std::shared_ptr<ICripto> cripto_;
    std::string servidor_;
    std::string versaoAtual_;
    std::string arquitetura_;
    TChavesJwk chaves_;
};

}  // namespace quenvar
