#pragma once
// The HTTP interface through which every request to the platform and every
// installer download goes, the response record, and the platform's error
// model (EErroApi with its status-to-code table).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// One request header, sent unchanged.
struct TCabecalhoHttp {
    std::string Nome;
    std::string Valor;
    friend bool operator==(const TCabecalhoHttp&, const TCabecalhoHttp&) = default;
};

// Request headers, sent in this order.
using TCabecalhosHttp = std::vector<TCabecalhoHttp>;

// A header array from name and value pairs, in order.
TCabecalhosHttp CriarCabecalhos(std::initializer_list<std::pair<std::string, std::string>> pares);
// Appends one header at the end.
void AdicionarCabecalho(TCabecalhosHttp& cabecalhos, std::string nome, std::string valor);

// The result of one request. Status 0 means no HTTP status was obtained (bad
// URL, no connection, send or receive failure, time-out).
struct TRespostaHttp {
    int32_t Status = 0;
    std::vector<uint8_t> Corpo;  // as received, no decoding
    std::string Sha256;          // X-Quenvar-SHA256, trimmed and lower-cased
    std::string ContentType;     // Content-Type, trimmed, case kept

    // The body bytes as a text (treated as UTF-8).
    std::string Texto() const { return std::string(Corpo.begin(), Corpo.end()); }
    bool Sucesso() const { return Status >= 200 && Status <= 299; }
};

// Takes the body of an answer piece by piece as it arrives; answering false
// stops the transfer at once.
using TReceptorCorpo = std::function<bool(const uint8_t* dados, size_t tamanho)>;

// Synchronous HTTP client. A request never throws for a network or HTTP
// failure: it answers status 0, or the server's status with its body.
class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    // The method is sent upper-cased; GET requests pass an empty body.
    virtual TRespostaHttp Executar(const std::string& metodo, const std::string& url,
                                   const std::vector<uint8_t>& corpo, const TCabecalhosHttp& cabecalhos) = 0;
    // A GET whose body goes to receber instead of into Corpo, so that a
    // download can be refused while it arrives (a body larger than the
    // caller accepts is never held whole). When receber stops the transfer,
    // the answer keeps the status already read. This version receives the
    // whole answer first; a client that can stream overrides it.
    virtual TRespostaHttp Receber(const std::string& url, const TCabecalhosHttp& cabecalhos,
                                  const TReceptorCorpo& receber);
    // Seconds; 0 and negative values are ignored.
    virtual void DefinirTempoLimite(int32_t segundos) = 0;
};

// Error of a platform call: the platform's own code from the error body, or
// one derived from the HTTP status. what() is the text shown to the user.
class EErroApi : public EQuenvar {
  public:
    EErroApi(std::string codigo, const std::string& mensagem, int32_t status, std::string contexto)
        : EQuenvar(std::move(codigo), mensagem), Status(status), Contexto(std::move(contexto)) {}

    bool SemRede() const { return Codigo == "sem_rede"; }

    int32_t Status = 0;    // 0 when no connection was made or the error came before sending
    std::string Contexto;  // JSON text of the error body's "contexto", empty when absent
};

// The message used for a code when the error body gives none.
std::string MensagemPadraoErroApi(const std::string& codigo, int32_t status);

// True when the text, after leading blanks and an optional UTF-8 byte-order
// mark, starts with "{" or "[".
bool PareceJson(std::string_view texto);
// The text from where PareceJson looks: leading blanks and the byte-order
// mark skipped.
std::string_view InicioJson(std::string_view texto);

// None for a 2xx answer, else the error the answer means.
std::optional<EErroApi> ErroDaResposta(const TRespostaHttp& resposta);
// The most bytes of the platform's own error text that ErroDaResposta keeps.
constexpr size_t TamanhoMaximoMensagemApi = 500;

}  // namespace quenvar
