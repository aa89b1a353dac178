#pragma once
// The HTTP client over libcurl. Each request opens and closes its own
// connection; nothing is kept between calls but the settings below.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sync/intf.hpp"

namespace quenvar {

class THttpClientCurl : public IHttpClient {
  public:
    static constexpr int32_t TempoLimitePadrao = 30;
    // The most of a body Executar keeps in memory: the platform's answers are
    // small documents, and a server that never stops sending must not take
    // all the memory nor hold the window forever. A longer body is cut there
    // and the transfer ends.
    static constexpr size_t CorpoMaximo = size_t{16} << 20;

    // The program always passes "Quenvar-Desktop".
    explicit THttpClientCurl(std::string agenteUsuario);

    // Only explicit http:// and https:// URLs are sent; anything else answers
    // status 0 without traffic. The time-out bounds the connection (name
    // resolution and TLS included) and every stretch without progress, so a
    // large download that keeps moving is not cut. Redirects are followed up
    // to 10 times, never from https to http. TLS certificates and host names
    // are always verified.
    TRespostaHttp Executar(const std::string& metodo, const std::string& url,
                           const std::vector<uint8_t>& corpo, const TCabecalhosHttp& cabecalhos) override;
    // The body goes to receber as it arrives; a receiver that answers false
    // aborts the transfer there.
    TRespostaHttp Receber(const std::string& url, const TCabecalhosHttp& cabecalhos,
                          const TReceptorCorpo& receber) override;
    void DefinirTempoLimite(int32_t segundos) override;

    int32_t TempoLimite() const { return tempoLimite_; }
    const std::string& AgenteUsuario() const { return agenteUsuario_; }
    // A PEM file of the certificate authorities to trust instead of the
    // system's store; empty goes back to the system's store.
    void DefinirCaBundle(std::filesystem::path arquivoPem) { caBundle_ = std::move(arquivoPem); }

  private:
    TRespostaHttp Transferir(const std::string& metodo, const std::string& url,
                             const std::vector<uint8_t>& corpo, const TCabecalhosHttp& cabecalhos,
                             const TReceptorCorpo* receber);

    int32_t tempoLimite_ = TempoLimitePadrao;
    std::string agenteUsuario_;
    std::filesystem::path caBundle_;
};

// The URL as it goes on the wire: http or https only (any case), a host, and
// spaces, control characters and non-ASCII bytes of the path and query
// percent-escaped. False for anything else.
bool PrepararUrlHttp(const std::string& url, std::string& saida);

}  // namespace quenvar
