/*
 * Turns a path and an optional JSON body into a request, and the answer into JSON or an EErroApi.
 * GetJson, PostJson and PutJson send through Obter or Enviar, which return the raw answer, and
 * then pass it to LerJson, where a failed or unreadable answer becomes an exception. Whoever calls
 * Obter or Enviar directly has to check the answer or hand it to LerJson.
 */
#include "sync/cliente.hpp"

#include <cstdio>
#include <ctime>

namespace quenvar {

namespace {

const char* const kMensagemNaoJson =
    "O servidor respondeu algo que nao e JSON. Se voce esta numa rede com portal de acesso (wi-fi de hotel, "
    "por "
    "exemplo), conclua o login da rede e tente de novo.";

// Null means no body at all, while an empty object is sent as the two bytes "{}". The replace
// handler puts U+FFFD in place of invalid UTF-8, where the default one would throw.
std::vector<uint8_t> CorpoJson(const nlohmann::ordered_json& corpo) {
    if (corpo.is_null()) return {};
    const std::string texto = corpo.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return std::vector<uint8_t>(texto.begin(), texto.end());
}

}  // namespace

TClienteApi::TClienteApi(std::shared_ptr<IHttpClient> http, std::string_view servidor,
                         std::string_view chaveApi, std::string versao)
    : http_(std::move(http)), chaveApi_(Aparar(chaveApi)), versao_(std::move(versao)) {
    servidor_ = Aparar(servidor);
    if (!servidor_.empty() && (servidor_.back() == '/' || servidor_.back() == '\\')) servidor_.pop_back();
    while (!servidor_.empty() && servidor_.back() == '/') servidor_.pop_back();
}

std::string TClienteApi::Url(std::string_view caminho) const {
    while (!caminho.empty() && caminho.front() == '/') caminho.remove_prefix(1);
    return servidor_ + "/api/quenvar/" + std::string(caminho);
}

std::string TClienteApi::NovaChaveIdempotencia() {
    // Counting first makes the first key end in "-1" and keeps two keys of this client apart
    // within the same millisecond.
    ++contador_;
    const auto agora = relogio_ ? relogio_() : std::chrono::system_clock::now();
    const std::time_t segundos = std::chrono::system_clock::to_time_t(agora);
    auto milissegundos =
        std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of the count, so a clock set before 1970 could give -250, which
    // becomes 750 and fits the three digits.
    if (milissegundos < 0) milissegundos += 1000;
    std::tm local{};
    localtime_r(&segundos, &local);
    char texto[96];
    std::snprintf(texto, sizeof texto, "qnv-%04d%02d%02d%02d%02d%02d%03d-%d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(milissegundos), static_cast<int>(contador_));
    return texto;
}

TCabecalhosHttp TClienteApi::Cabecalhos(bool comIdempotencia, const std::string& chave) const {
    TCabecalhosHttp cabecalhos =
        CriarCabecalhos({{"Authorization", "Bearer " + chaveApi_}, {"Accept", "application/json"}});
    if (!versao_.empty()) AdicionarCabecalho(cabecalhos, "X-Quenvar-Versao", versao_);
    if (comIdempotencia && !chave.empty()) AdicionarCabecalho(cabecalhos, "Idempotency-Key", chave);
    return cabecalhos;
}

TRespostaHttp TClienteApi::Obter(const std::string& caminho) {
    return http_->Executar("GET", Url(caminho), {}, Cabecalhos(false, {}));
}

TRespostaHttp TClienteApi::Enviar(const std::string& metodo, const std::string& caminho,
                                  const std::vector<uint8_t>& corpo, const std::string& contentType,
                                  const std::string& chaveIdempotencia, const std::string& sha256) {
    // Always asks for the idempotency header; an empty key, as PutJson passes, still leaves it
    // out.
    TCabecalhosHttp cabecalhos = Cabecalhos(true, chaveIdempotencia);
    if (!contentType.empty()) AdicionarCabecalho(cabecalhos, "Content-Type", contentType);
    if (!sha256.empty()) AdicionarCabecalho(cabecalhos, "X-Quenvar-SHA256", Minusculas(sha256));
    return http_->Executar(metodo, Url(caminho), corpo, cabecalhos);
}

nlohmann::json TClienteApi::LerJson(const TRespostaHttp& resposta) const {
    // Error answers go first, so an empty body counts as an empty object only after the answer has
    // passed as successful.
    if (auto erro = ErroDaResposta(resposta)) throw *erro;
    if (resposta.Status == 204 || resposta.Corpo.empty()) return nlohmann::json::object();
    const std::string texto = resposta.Texto();
    // Text that does not look like JSON and text that fails to parse both fall through to the same
    // exception. A login page answered with 200 thus ends as "resposta_ilegivel" with status 200.
    if (PareceJson(texto)) {
        auto valor = nlohmann::json::parse(InicioJson(texto), nullptr, false);
        if (!valor.is_discarded()) return valor;
    }
    throw EErroApi("resposta_ilegivel", kMensagemNaoJson, resposta.Status, "");
}

nlohmann::json TClienteApi::GetJson(const std::string& caminho) {
    return LerJson(Obter(caminho));
}

nlohmann::json TClienteApi::PostJson(const std::string& caminho, const nlohmann::ordered_json& corpo,
                                     const std::string& chave) {
    // A caller that repeats a request passes the first key again, because an empty one yields a
    // new key on each call.
    const std::string chaveUsada = chave.empty() ? NovaChaveIdempotencia() : chave;
    return LerJson(Enviar("POST", caminho, CorpoJson(corpo), "application/json", chaveUsada, {}));
}

nlohmann::json TClienteApi::PutJson(const std::string& caminho, const nlohmann::ordered_json& corpo) {
    return LerJson(Enviar("PUT", caminho, CorpoJson(corpo), "application/json", {}, {}));
}

}  // namespace quenvar
