/*
 * Builds request headers and turns an unsuccessful HTTP answer into an error that the program can
 * both test by code and show as text. ErroDaResposta lets the JSON body speak first, then fills a
 * missing code from the status and a missing message from the code. The default Receber rests on
 * Executar and hands over a body that has already arrived. No state is kept between calls.
 */
#include "sync/intf.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace quenvar {

TCabecalhosHttp CriarCabecalhos(std::initializer_list<std::pair<std::string, std::string>> pares) {
    TCabecalhosHttp cabecalhos;
    cabecalhos.reserve(pares.size());
    for (const auto& [nome, valor] : pares) cabecalhos.push_back({nome, valor});
    return cabecalhos;
}

void AdicionarCabecalho(TCabecalhosHttp& cabecalhos, std::string nome, std::string valor) {
    cabecalhos.push_back({std::move(nome), std::move(valor)});
}

TRespostaHttp IHttpClient::Receber(const std::string& url, const TCabecalhosHttp& cabecalhos,
                                   const TReceptorCorpo& receber) {
    TRespostaHttp resposta = Executar("GET", url, {}, cabecalhos);
    // The body is handed over in one piece, whatever the status, so the receiver is called once,
    // or not at all when the body is empty.
    if (!resposta.Corpo.empty()) receber(resposta.Corpo.data(), resposta.Corpo.size());
    resposta.Corpo.clear();
    return resposta;
}

std::string MensagemPadraoErroApi(const std::string& codigo, int32_t status) {
    if (codigo == "sem_rede")
        return "Nao foi possivel falar com o servidor. Verifique a conexao \u2014 o trabalho local continua "
               "funcionando normalmente.";
    if (codigo == "chave_invalida")
        return "A chave de acesso do escritorio nao foi aceita. Confira a chave em Configuracoes.";
    if (codigo == "sem_permissao") return "Esta chave de acesso e somente de leitura e nao pode gravar.";
    if (codigo == "limite_requisicoes")
        return "Muitas requisicoes em pouco tempo. Tente de novo em um minuto.";
    if (codigo == "erro_servidor") return "O servidor teve um problema. Tente de novo em alguns minutos.";
    // Codes without a sentence of their own end here: nao_encontrado with status 404 gives "O
    // servidor respondeu 404."
    char texto[64];
    std::snprintf(texto, sizeof texto, "O servidor respondeu %d.", static_cast<int>(status));
    return texto;
}

std::string_view InicioJson(std::string_view texto) {
    size_t i = 0;
    while (i < texto.size() && (texto[i] == '\t' || texto[i] == '\n' || texto[i] == '\r' || texto[i] == ' '))
        ++i;
    // The mark is looked for after the blanks. For a text of blanks alone, i equals the size,
    // which substr accepts, and the result is an empty view.
    if (texto.substr(i, 3) == "\xEF\xBB\xBF") i += 3;
    return texto.substr(i);
}

bool PareceJson(std::string_view texto) {
    const std::string_view inicio = InicioJson(texto);
    return !inicio.empty() && (inicio.front() == '{' || inicio.front() == '[');
}

namespace {

std::string CodigoDoStatus(int32_t status) {
    switch (status) {
        case 401:
            return "chave_invalida";
        case 403:
            return "sem_permissao";
        case 404:
            return "nao_encontrado";
        case 429:
            return "limite_requisicoes";
        default:
            // Statuses without a case of their own split at 500: 400 gives resposta_ilegivel, 503
            // gives erro_servidor.
            return status < 500 ? "resposta_ilegivel" : "erro_servidor";
    }
}

}  // namespace

std::optional<EErroApi> ErroDaResposta(const TRespostaHttp& resposta) {
    if (resposta.Sucesso()) return std::nullopt;
    // Status 0 must leave before CodigoDoStatus, which would name it resposta_ilegivel because 0
    // is below 500.
    if (resposta.Status == 0) return EErroApi("sem_rede", MensagemPadraoErroApi("sem_rede", 0), 0, "");

    std::string codigo, mensagem, contexto;
    const std::string texto = resposta.Texto();
    if (PareceJson(texto)) {
        // With exceptions off, broken JSON gives a discarded value. That is not an object, so code
        // and message fall back to the status.
        const auto corpo = nlohmann::json::parse(InicioJson(texto), nullptr, false);
        if (corpo.is_object()) {
            const auto erro = corpo.find("erro");
            if (erro != corpo.end() && erro->is_string()) codigo = erro->get<std::string>();
            for (const char* nome : {"detail", "detalhe"}) {
                const auto item = corpo.find(nome);
                // The first non-empty text wins, so detalhe counts only when detail gave nothing.
                if (mensagem.empty() && item != corpo.end() && item->is_string())
                    mensagem = item->get<std::string>();
            }
            const auto ctx = corpo.find("contexto");
            if (ctx != corpo.end())
                contexto = ctx->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    }
    // The platform's text goes into a message box: a longer one is cut, at a
    // character's start, so that a wrong answer cannot fill the screen.
    if (mensagem.size() > TamanhoMaximoMensagemApi) {
        // If a two-byte character fills bytes 499 and 500, byte 500 is a continuation byte; fim
        // steps back to 499 and the whole character is left out.
        size_t fim = TamanhoMaximoMensagemApi;
        while (fim > 0 && (static_cast<unsigned char>(mensagem[fim]) & 0xC0) == 0x80) --fim;
        mensagem = mensagem.substr(0, fim) + "...";
    }
    // The code is settled before the message, because the default text is chosen by it.
    if (codigo.empty()) codigo = CodigoDoStatus(resposta.Status);
    if (mensagem.empty()) mensagem = MensagemPadraoErroApi(codigo, resposta.Status);
    return EErroApi(codigo, mensagem, resposta.Status, contexto);
}

}  // namespace quenvar
