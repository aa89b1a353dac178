/*
 * Carries out HTTP requests with libcurl, one easy handle per call. Executar and Receber both lead
 * to Transferir, which checks the URL, verb and headers before any traffic, sets the options and
 * runs the transfer. During the run, C callbacks share two objects on Transferir's stack: TLeitura
 * gathers status, headers and body, and TVigia tracks progress to stop a stalled transfer.
 * Afterwards the curl result and TLeitura together decide whether the answer is kept or replaced
 * by an empty one.
 */
#include "sync/http_curl.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace quenvar {

namespace {

bool IgualSemCaixa(std::string_view a, std::string_view b) {
    return Minusculas(a) == Minusculas(b);
}

bool ComecaSemCaixa(std::string_view texto, std::string_view prefixo) {
    return texto.size() >= prefixo.size() && IgualSemCaixa(texto.substr(0, prefixo.size()), prefixo);
}

// curl's global set-up must finish before other curl calls and need not be thread-safe, so
// call_once guards it. PrepararUrlHttp and Transferir both call this, whichever comes first.
void IniciarCurl() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TLiberarEasy {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TLiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct TLiberarUrl {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// What the header callback learns about the last response of a transfer
// (redirects included: each new status line starts over).
struct TLeitura {
    // Points to the response local to Transferir, so it is valid only while that call runs.
    TRespostaHttp* Resposta = nullptr;
    const TReceptorCorpo* Receptor = nullptr;  // takes the body instead of Resposta->Corpo
    // Stays 0 until a status line arrives.
    int32_t UltimoStatus = 0;
    bool TemLocation = false;
    // Set by the blank line that ends a header block, and cleared by the next status line.
    bool CabecalhoCompleto = false;
};

size_t AoReceberCorpo(char* dados, size_t tamanho, size_t quantidade, void* contexto) {
    auto* leitura = static_cast<TLeitura*>(contexto);
    const size_t total = tamanho * quantidade;
    const auto* bytes = reinterpret_cast<const uint8_t*>(dados);
    // A short count makes curl abort the transfer; nothing may be thrown
    // through curl's C frames.
    try {
        // A receiver gets each block without the CorpoMaximo limit. An empty block is accepted
        // without calling it.
        if (leitura->Receptor != nullptr) return total == 0 || (*leitura->Receptor)(bytes, total) ? total : 0;
        std::vector<uint8_t>& corpo = leitura->Resposta->Corpo;
        // The stored size never passes the limit, so the subtraction cannot wrap. With 16777000 of
        // the 16777216 bytes used, a block of 216 fits, while one of 217 is refused whole and ends
        // the transfer.
        if (total > THttpClientCurl::CorpoMaximo - corpo.size()) return 0;
        corpo.insert(corpo.end(), bytes, bytes + total);
        return total;
    } catch (...) {
        return 0;
    }
}

size_t AoReceberCabecalho(char* dados, size_t tamanho, size_t quantidade, void* contexto) {
    auto* leitura = static_cast<TLeitura*>(contexto);
    const size_t total = tamanho * quantidade;
    const std::string linha(dados, total);
    // curl passes the headers of every response, including redirects and interim ones. Clearing
    // the hash and content type here keeps values of an earlier response from being attributed to
    // the final one. "HTTP/1.1 200 OK" gives 200, as atoi stops after the digits.
    if (ComecaSemCaixa(linha, "HTTP/")) {
        const size_t espaco = linha.find(' ');
        leitura->UltimoStatus = espaco == std::string::npos ? 0 : std::atoi(linha.c_str() + espaco + 1);
        leitura->TemLocation = false;
        leitura->CabecalhoCompleto = false;
        leitura->Resposta->Sha256.clear();
        leitura->Resposta->ContentType.clear();
        return total;
    }
    if (Aparar(linha).empty()) {
        leitura->CabecalhoCompleto = true;
        return total;
    }
    const size_t doisPontos = linha.find(':');
    if (doisPontos == std::string::npos) return total;
    const std::string nome = Aparar(linha.substr(0, doisPontos));
    const std::string valor = Aparar(linha.substr(doisPontos + 1));
    if (IgualSemCaixa(nome, "X-Quenvar-SHA256"))
        leitura->Resposta->Sha256 = Minusculas(valor);
    else if (IgualSemCaixa(nome, "Content-Type"))
        leitura->Resposta->ContentType = valor;
    else if (IgualSemCaixa(nome, "Location"))
        leitura->TemLocation = true;
    return total;
}

// Aborts a transfer that makes no progress (bytes sent or received) for the
// time-out. The clock starts when a connection is ready, so the connection
// phase is bounded by the connect time-out alone.
struct TVigia {
    std::chrono::steady_clock::duration Limite;
    std::chrono::steady_clock::time_point Ultimo = std::chrono::steady_clock::now();
    curl_off_t Baixado = 0;
    curl_off_t Enviado = 0;
};

// curl calls this once the connection is ready and before it sends the request. Without the reset,
// a connection that took 25 of 30 seconds would leave only 5 for the first sign of progress.
int AoConectar(void* contexto, char*, char*, int, int) {
    static_cast<TVigia*>(contexto)->Ultimo = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

int AoProgredir(void* contexto, curl_off_t, curl_off_t baixado, curl_off_t, curl_off_t enviado) {
    auto* vigia = static_cast<TVigia*>(contexto);
    const auto agora = std::chrono::steady_clock::now();
    // Compared for difference, not growth, so a counter that starts again from a lower value also
    // counts as progress.
    if (baixado != vigia->Baixado || enviado != vigia->Enviado) {
        vigia->Baixado = baixado;
        vigia->Enviado = enviado;
        vigia->Ultimo = agora;
        return 0;
    }
    // A non-zero answer makes curl abort the transfer.
    return agora - vigia->Ultimo >= vigia->Limite ? 1 : 0;
}

bool HeaderSeguro(std::string_view texto) {
    // The explicit length of 3 keeps the NUL in the set; built from the bare literal, the view
    // would end before it.
    return texto.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool HaCabecalho(const TCabecalhosHttp& cabecalhos, std::string_view nome) {
    for (const auto& c : cabecalhos)
        if (IgualSemCaixa(c.Nome, nome)) return true;
    return false;
}

}  // namespace

bool PrepararUrlHttp(const std::string& url, std::string& saida) {
    // Cleared first, so the caller never finds an old URL there after a false result.
    saida.clear();
    size_t inicioAutoridade;
    if (ComecaSemCaixa(url, "http://"))
        inicioAutoridade = 7;
    else if (ComecaSemCaixa(url, "https://"))
        inicioAutoridade = 8;
    else
        return false;

    // Escaping starts after the authority, which is passed to curl's parser as it stands.
    size_t fimAutoridade = url.find_first_of("/?#", inicioAutoridade);
    if (fimAutoridade == std::string::npos) fimAutoridade = url.size();
    std::string texto = url.substr(0, fimAutoridade);
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = fimAutoridade; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // A space becomes "%20" and the UTF-8 bytes of "é" become "%C3%A9". The percent sign
        // itself is left alone, so a URL that is already escaped is not escaped twice.
        if (c <= 0x20 || c >= 0x7F) {
            texto += '%';
            texto += hex[c >> 4];
            texto += hex[c & 0xF];
        } else {
            texto += static_cast<char>(c);
        }
    }

    IniciarCurl();
    std::unique_ptr<CURLU, TLiberarUrl> partes(curl_url());
    // curl's parser serves only as a check here: the text built above is what is returned, not a
    // form rewritten by curl.
    if (!partes || curl_url_set(partes.get(), CURLUPART_URL, texto.c_str(), 0) != CURLUE_OK) return false;
    char* host = nullptr;
    if (curl_url_get(partes.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) return false;
    const bool temHost = host[0] != '\0';
    curl_free(host);
    if (!temHost) return false;
    saida = std::move(texto);
    return true;
}

THttpClientCurl::THttpClientCurl(std::string agenteUsuario) : agenteUsuario_(std::move(agenteUsuario)) {}

void THttpClientCurl::DefinirTempoLimite(int32_t segundos) {
    // Zero and negative values are ignored and the previous limit stays. This matters because curl
    // reads a connect time-out of 0 as its own default.
    if (segundos > 0) tempoLimite_ = segundos;
}

TRespostaHttp THttpClientCurl::Executar(const std::string& metodo, const std::string& url,
                                        const std::vector<uint8_t>& corpo,
                                        const TCabecalhosHttp& cabecalhos) {
    // The null receiver makes the body collect in the response's Corpo.
    return Transferir(metodo, url, corpo, cabecalhos, nullptr);
}

TRespostaHttp THttpClientCurl::Receber(const std::string& url, const TCabecalhosHttp& cabecalhos,
                                       const TReceptorCorpo& receber) {
    // Passing the address is enough because the transfer finishes before this returns.
    return Transferir("GET", url, {}, cabecalhos, &receber);
}

TRespostaHttp THttpClientCurl::Transferir(const std::string& metodo, const std::string& url,
                                          const std::vector<uint8_t>& corpo,
                                          const TCabecalhosHttp& cabecalhos, const TReceptorCorpo* receber) {
    TRespostaHttp resposta;
    std::string urlFinal;
    if (!PrepararUrlHttp(url, urlFinal)) return resposta;
    // Upper-casing lets "post" match the comparisons below. A blank inside the verb would break up
    // the request line, so it is refused.
    const std::string verbo = Maiusculas(metodo);
    if (verbo.empty() || !HeaderSeguro(verbo) || verbo.find_first_of(" \t") != std::string::npos)
        return resposta;

    // Header lines are refused whole when a name or value could split the
    // request (CR, LF, NUL), rather than letting a stored key inject headers.
    std::unique_ptr<curl_slist, TLiberarLista> lista;
    auto acrescentar = [&lista](const std::string& linha) {
        curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
        // On failure the old list is untouched and still owned by lista.
        if (nova == nullptr) return false;
        (void)lista.release();
        // Append returns the head of the list, which is the same pointer as before once the list
        // has entries. Ownership is released first because reset would otherwise free the list it
        // is about to keep.
        lista.reset(nova);
        return true;
    };
    for (const auto& c : cabecalhos) {
        if (c.Nome.empty() || !HeaderSeguro(c.Nome) || !HeaderSeguro(c.Valor) ||
            c.Nome.find_first_of(": \t") != std::string::npos)
            return resposta;
        // "Name;" is how curl is told to send a header with an empty value.
        if (!acrescentar(c.Valor.empty() ? c.Nome + ";" : c.Nome + ": " + c.Valor)) return resposta;
    }
    // Nothing beyond what the caller asked for: curl's own defaults are removed.
    for (const char* nome : {"Accept", "Expect", "Content-Type"})
        if (!HaCabecalho(cabecalhos, nome) && !acrescentar(std::string(nome) + ":")) return resposta;

    IniciarCurl();
    // Declared after lista so that it is destroyed first: curl does not copy the header list, and
    // the handle refers to it.
    std::unique_ptr<CURL, TLiberarEasy> easy(curl_easy_init());
    if (!easy) return resposta;
    CURL* c = easy.get();
    TLeitura leitura;
    leitura.Resposta = &resposta;
    leitura.Receptor = receber;
    // Decides which redirects are allowed: a request that starts on https may only move to https,
    // while one on http may move to either.
    const bool seguro = ComecaSemCaixa(urlFinal, "https://");

    curl_easy_setopt(c, CURLOPT_URL, urlFinal.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps curl from using signals for its time-outs, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_USERAGENT, agenteUsuario_.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(tempoLimite_));
    TVigia vigia{std::chrono::seconds(tempoLimite_)};
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, AoConectar);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &vigia);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AoProgredir);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &vigia);
    // curl leaves progress reporting off by default; without this line AoProgredir would not run
    // and a stalled transfer would not be stopped.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caBundle = caBundle_.string();
    if (!caBundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caBundle.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AoReceberCorpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &leitura);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, AoReceberCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &leitura);

    static const char vazio[] = "";
    // An empty vector may have a null data pointer, and curl takes null POSTFIELDS as a request to
    // read the body from its read callback. The static empty string avoids that.
    const char* dados = corpo.empty() ? vazio : reinterpret_cast<const char*>(corpo.data());
    // POST, PUT and PATCH count as having a body even when it is empty, so they announce a length
    // of 0. A DELETE without bytes sends only its verb.
    const bool comCorpo = !corpo.empty() || verbo == "POST" || verbo == "PUT" || verbo == "PATCH";
    if (verbo == "GET" && !comCorpo) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (verbo == "HEAD" && !comCorpo) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        if (comCorpo) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // The explicit size lets the body contain zero bytes; otherwise curl would measure it
            // as a C string. curl does not copy the data, so corpo must stay alive until the
            // transfer ends.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, dados);
        }
        // Replaces only the verb on the request line. A PUT therefore uses the POST set-up above
        // but goes out as "PUT".
        if (verbo != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verbo.c_str());
    }

    const CURLcode codigo = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // HTTP errors such as 404 also arrive here, since curl counts any complete answer as a success
    // unless told otherwise.
    if (codigo == CURLE_OK) {
        resposta.Status = static_cast<int32_t>(status);
        return resposta;
    }
    // A failure after the final answer's headers keeps its status and the part
    // of the body already read; any earlier failure, or a redirect that was
    // not or could not be followed, answers status 0.
    const bool redirecionamento =
        leitura.UltimoStatus >= 300 && leitura.UltimoStatus < 400 && leitura.TemLocation;
    // A 200 whose body passes CorpoMaximo keeps status 200 and the bytes read so far. A 302 with a
    // Location that exceeds the redirect limit does not, and a refused connection has no status to
    // keep.
    if (status > 0 && leitura.CabecalhoCompleto && !redirecionamento && leitura.UltimoStatus == status) {
        resposta.Status = static_cast<int32_t>(status);
        return resposta;
    }
    // A fresh object is returned so that headers or body bytes gathered before the failure do not
    // reach the caller.
    return TRespostaHttp{};
}

}  // namespace quenvar
