#pragma once
// The platform API client: builds the URL under /api/quenvar/, adds the
// office's API key, the program version and idempotency keys, and turns every
// unsuccessful answer into EErroApi.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sync/intf.hpp"

namespace quenvar {

class TClienteApi {
  public:
    using TRelogio = std::function<std::chrono::system_clock::time_point()>;

    // servidor is trimmed and loses its trailing slashes; chaveApi is trimmed;
    // an empty versao omits the version header.
    TClienteApi(std::shared_ptr<IHttpClient> http, std::string_view servidor, std::string_view chaveApi,
                std::string versao);

    // Servidor + "/api/quenvar/" + caminho without its leading slashes.
    std::string Url(std::string_view caminho) const;
    // "qnv-" + local time as yyyymmddhhnnsszzz + "-" + the client's counter.
    std::string NovaChaveIdempotencia();
    // Authorization, Accept, X-Quenvar-Versao (when set), Idempotency-Key
    // (when asked for and not empty), in this order.
    TCabecalhosHttp Cabecalhos(bool comIdempotencia, const std::string& chave) const;

    // GET without body nor idempotency key; never throws.
    TRespostaHttp Obter(const std::string& caminho);
    // Any method with a body; never throws. Empty contentType and sha256
    // leave their headers out.
    TRespostaHttp Enviar(const std::string& metodo, const std::string& caminho,
                         const std::vector<uint8_t>& corpo, const std::string& contentType,
                         const std::string& chaveIdempotencia, const std::string& sha256);

    // The answer's JSON; throws EErroApi for an unsuccessful answer and for a
    // 2xx answer that is not JSON. 204 or an empty body give an empty object.
    nlohmann::json LerJson(const TRespostaHttp& resposta) const;
    nlohmann::json GetJson(const std::string& caminho);
    // POST with the idempotency key chave, or a new one when it is empty.
    // The body is the object's one-line JSON text, members in the object's
    // order (a nlohmann::json converts, keys sorted); null sends no body.
    nlohmann::json PostJson(const std::string& caminho, const nlohmann::ordered_json& corpo,
                            const std::string& chave = {});
    // PUT without idempotency key.
    nlohmann::json PutJson(const std::string& caminho, const nlohmann::ordered_json& corpo);

    const std::string& Servidor() const { return servidor_; }
    const std::string& ChaveApi() const { return chaveApi_; }
    const std::string& Versao() const { return versao_; }
    int32_t Contador() const { return contador_; }
    IHttpClient& Http() const { return *http_; }
    // The clock of the idempotency keys (the system clock unless replaced).
    void DefinirRelogio(TRelogio relogio) { relogio_ = std::move(relogio); }

  private:
    std::shared_ptr<IHttpClient> http_;
    std::string servidor_;
    std::string chaveApi_;
    std::string versao_;
    int32_t contador_ = 0;
    TRelogio relogio_;
};

}  // namespace quenvar
