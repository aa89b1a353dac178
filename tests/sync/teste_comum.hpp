#pragma once
// Small helpers shared by the platform-client tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sync/cliente.hpp"
#include "sync/http_curl.hpp"
#include "sync/intf.hpp"
#include "apoio/servidor_falso.hpp"

namespace quenvar::teste {

// The real HTTP client, trusting the fake server's test CA, with the
// program's own time limit of half a minute. The limit also bounds the
// connection and the TLS handshake, which took seconds in the 32-bit build
// under an emulator on a busy machine; no test here waits it out, so only a
// broken test pays for its length.
inline std::shared_ptr<THttpClientCurl> ClienteDeTeste() {
    auto http = std::make_shared<THttpClientCurl>("Quenvar-Desktop");
    http->DefinirCaBundle(TServidorFalso::ArquivoCa());
    return http;
}

// A fake platform over HTTPS and an API client pointed at it.
struct TPlataformaFalsa {
    explicit TPlataformaFalsa(const std::string& chaveApi = "chave")
        : Cliente(ClienteDeTeste(), Servidor.Url(""), chaveApi, "0.2.1") {}
    TServidorFalso Servidor;
    TClienteApi Cliente;
};

// The EErroApi that acao throws; a test failure when it throws none.
inline EErroApi CapturarErroApi(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EErroApi& erro) {
        return erro;
    }
    ADD_FAILURE() << "no EErroApi was thrown";
    return EErroApi("", "", -1, "");
}

// Local time is UTC while the object lives.
class TFusoUtc {
  public:
    TFusoUtc() {
        if (const char* tz = std::getenv("TZ")) anterior_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~TFusoUtc() {
        if (anterior_)
            setenv("TZ", anterior_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TFusoUtc(const TFusoUtc&) = delete;
    TFusoUtc& operator=(const TFusoUtc&) = delete;

  private:
    std::optional<std::string> anterior_;
};

}  // namespace quenvar::teste
