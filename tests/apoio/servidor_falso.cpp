/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests, plain or over TLS with a
 * certificate signed by a test authority made in the process. One thread accepts connections and
 * gives each its own thread, which reads a single request, records it, chooses an answer and sends
 * it before closing. Routes, handler, recorded requests and the thread list are shared under
 * mutex_. Waits for data poll in 20 ms slices and watch parar_, which lets the destructor stop and
 * join the threads.
 */
#include "apoio/servidor_falso.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "apoio/pasta_temporaria.hpp"

namespace quenvar::teste {

namespace {

using namespace std::chrono_literals;

std::string Minusculo(std::string_view texto) {
    return Minusculas(texto);
}

// The test certificate authority and the server certificate it signed, made
// once per process with EC P-256 keys (fast to generate).
struct TIdentidadeTeste {
    // The destructor frees this key and the certificate below.
    EVP_PKEY* ChaveServidor = nullptr;
    X509* CertificadoServidor = nullptr;
    std::filesystem::path Pasta;
    std::filesystem::path ArquivoCa;

    // The authority comes first because its key signs the server's certificate. Once its PEM file
    // is written, its certificate and key can be freed: later use needs only that file and the
    // server's pair.
    TIdentidadeTeste() {
        EVP_PKEY* chaveCa = EVP_EC_gen("P-256");
        ChaveServidor = EVP_EC_gen("P-256");
        if (chaveCa == nullptr || ChaveServidor == nullptr) throw std::runtime_error("test keys");
        // A null issuer makes this certificate self-signed.
        X509* ca = Certificado(chaveCa, "Quenvar Teste CA", nullptr, chaveCa, 1,
                               {{NID_basic_constraints, "critical,CA:TRUE"},
                                {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                {NID_subject_key_identifier, "hash"},
                                {NID_authority_key_identifier, "keyid:always"}});
        // The alternative names must cover the host that Url puts in its addresses, since clients
        // check the host against them.
        CertificadoServidor = Certificado(ChaveServidor, "127.0.0.1", ca, chaveCa, 2,
                                          {{NID_basic_constraints, "critical,CA:FALSE"},
                                           {NID_key_usage, "critical,digitalSignature"},
                                           {NID_ext_key_usage, "serverAuth"},
                                           {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                           {NID_subject_key_identifier, "hash"},
                                           {NID_authority_key_identifier, "keyid:always"}});
        Pasta = NovaPastaTemporaria("quenvar-ca");
        ArquivoCa = Pasta / "ca.pem";
        FILE* arquivo = std::fopen(ArquivoCa.c_str(), "w");
        if (arquivo == nullptr || PEM_write_X509(arquivo, ca) != 1) throw std::runtime_error("test CA file");
        std::fclose(arquivo);
        X509_free(ca);
        EVP_PKEY_free(chaveCa);
    }
    ~TIdentidadeTeste() {
        X509_free(CertificadoServidor);
        EVP_PKEY_free(ChaveServidor);
        std::error_code erro;
        std::filesystem::remove_all(Pasta, erro);
    }

    // Builds and signs one certificate, which the caller must free. A null emissor means
    // self-signed, in which case chaveEmissor has to be the key of the certificate itself.
    static X509* Certificado(EVP_PKEY* chave, const char* nome, X509* emissor, EVP_PKEY* chaveEmissor,
                             long serie, std::initializer_list<std::pair<int, const char*>> extensoes) {
        X509* x = X509_new();
        // The stored value 2 means X.509 version 3, the version that allows extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), serie);
        // Validity starts an hour in the past, which tolerates small clock differences, and ends
        // seven days ahead.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
        X509_set_pubkey(x, chave);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(nome), -1, -1, 0);
        // A self-signed certificate copies its own subject as issuer, so the subject must already
        // be set.
        X509_set_issuer_name(x, X509_get_subject_name(emissor != nullptr ? emissor : x));
        X509V3_CTX contexto;
        // The context gives the extensions access to both certificates. The authority key
        // identifier is taken from the issuer's subject key identifier, which is why the
        // authority's list has its own subject identifier first.
        X509V3_set_ctx(&contexto, emissor != nullptr ? emissor : x, x, nullptr, nullptr, 0);
        for (const auto& [nid, valor] : extensoes) {
            X509_EXTENSION* extensao = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
            if (extensao == nullptr) throw std::runtime_error("test certificate extension");
            // X509_add_ext stores a copy, so the extension is freed here.
            X509_add_ext(x, extensao, -1);
            X509_EXTENSION_free(extensao);
        }
        // Signing comes last because the signature covers everything set above.
        if (X509_sign(x, chaveEmissor, EVP_sha256()) == 0)
            throw std::runtime_error("test certificate signature");
        return x;
    }
};

// The identity is built on the first call and then shared, so a run with only plain servers that
// never asks for the CA file generates no keys.
TIdentidadeTeste& Identidade() {
    static TIdentidadeTeste identidade;
    return identidade;
}

// How long a connection waits for the client's next bytes before giving
// up. A client emulated on a loaded machine may take seconds to set up its
// TLS and send them, and the client's own limit is 30 s, so the server's
// is longer; a wait ends at once when the server stops.
constexpr std::chrono::seconds kEsperaDoCliente{60};

// One connection, plain or TLS, with reads and waits that give up when the
// server stops.
class TConexao {
  public:
    // Takes over fd and ssl, which the destructor releases; parar is kept by reference and must
    // outlive the connection.
    TConexao(int fd, SSL* ssl, const std::atomic<bool>& parar) : fd_(fd), ssl_(ssl), parar_(parar) {}
    ~TConexao() {
        // The TLS closing message still needs the socket, so it goes out before the descriptor is
        // closed.
        if (ssl_ != nullptr) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }

    // Waits up to tempo for data; false when the server stops first.
    bool EsperarDados(std::chrono::milliseconds tempo) {
        const auto fim = std::chrono::steady_clock::now() + tempo;
        while (!parar_.load()) {
            // Bytes that OpenSSL has already decrypted no longer show up in poll, so without this
            // test the wait could run out with data at hand.
            if (ssl_ != nullptr && SSL_pending(ssl_) > 0) return true;
            pollfd p{fd_, POLLIN, 0};
            // A closed connection also wakes poll; the read that follows then reports it.
            if (::poll(&p, 1, 20) > 0) return true;
            if (std::chrono::steady_clock::now() >= fim) return false;
        }
        return false;
    }

    // Pauses for tempo; false when the client left or the server stops.
    bool Pausar(std::chrono::milliseconds tempo) {
        // The pause is made of slices of up to 20 ms, so it can overrun tempo slightly but ends
        // early when the server stops.
        const auto fim = std::chrono::steady_clock::now() + tempo;
        while (!parar_.load() && std::chrono::steady_clock::now() < fim) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return false;  // the client sends nothing more unless it closes
        }
        return !parar_.load();
    }

    // Gives the number of bytes read, or zero or less when the client closed, the read failed, the
    // wait ran out or the server stopped. Callers treat all of these as the end.
    long Ler(char* destino, size_t tamanho) {
        if (!EsperarDados(kEsperaDoCliente)) return -1;
        if (ssl_ != nullptr) return SSL_read(ssl_, destino, static_cast<int>(tamanho));
        return ::recv(fd_, destino, tamanho, 0);
    }

    bool Escrever(std::string_view dados) {
        while (!dados.empty()) {
            // One call may take only part of the data, hence the loop. MSG_NOSIGNAL covers plain
            // sends; SSL_write has no such flag and relies on SIGPIPE being ignored by the
            // server's constructor.
            long n = ssl_ != nullptr ? SSL_write(ssl_, dados.data(), static_cast<int>(dados.size()))
                                     : ::send(fd_, dados.data(), dados.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            dados.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

  private:
    int fd_;
    SSL* ssl_;
    const std::atomic<bool>& parar_;
};

// Reads up to the blank line, splits the request line and headers, then reads the body by
// Content-Length. False means that the client left, the wait ended, the header grew too long or
// the request line lacks its two spaces.
bool LerRequisicao(TConexao& conexao, TRequisicaoRecebida& requisicao) {
    std::string dados;
    char bloco[16384];
    size_t fimCabecalho;
    while ((fimCabecalho = dados.find("\r\n\r\n")) == std::string::npos) {
        const long n = conexao.Ler(bloco, sizeof bloco);
        // The size is tested before the append, so the buffer can reach 1 MiB plus one 16 KiB
        // block, 1064960 bytes, before the next read is turned down.
        if (n <= 0 || dados.size() > (1u << 20)) return false;
        dados.append(bloco, static_cast<size_t>(n));
    }
    const std::string cabeca = dados.substr(0, fimCabecalho);
    size_t fimLinha = cabeca.find("\r\n");
    const std::string primeira = cabeca.substr(0, fimLinha);
    // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
    // characters from position 4.
    const size_t e1 = primeira.find(' ');
    const size_t e2 = primeira.find(' ', e1 + 1);
    if (e1 == std::string::npos || e2 == std::string::npos) return false;
    requisicao.Metodo = primeira.substr(0, e1);
    requisicao.Alvo = primeira.substr(e1 + 1, e2 - e1 - 1);
    // fimLinha is the end of the line before the one being read. The last header has no line break
    // left in cabeca, so it runs to the end and stops the loop.
    while (fimLinha != std::string::npos) {
        const size_t inicio = fimLinha + 2;
        fimLinha = cabeca.find("\r\n", inicio);
        const std::string linha =
            cabeca.substr(inicio, fimLinha == std::string::npos ? std::string::npos : fimLinha - inicio);
        const size_t doisPontos = linha.find(':');
        if (doisPontos == std::string::npos) continue;
        // Leading blanks go; trailing ones stay, so tests see what was sent.
        const size_t valor = linha.find_first_not_of(" \t", doisPontos + 1);
        requisicao.Cabecalhos.push_back(
            {linha.substr(0, doisPontos), valor == std::string::npos ? std::string() : linha.substr(valor)});
    }
    const std::string tamanho = requisicao.Cabecalho("Content-Length");
    // Without a Content-Length the body is not waited for.
    const size_t esperado = tamanho.empty() ? 0 : std::strtoull(tamanho.c_str(), nullptr, 10);
    // The block that completed the header may already hold the start of the body, 4 characters
    // past the beginning of the blank line.
    requisicao.Corpo = dados.substr(fimCabecalho + 4);
    while (requisicao.Corpo.size() < esperado) {
        const long n = conexao.Ler(bloco, sizeof bloco);
        if (n <= 0) return false;
        requisicao.Corpo.append(bloco, static_cast<size_t>(n));
    }
    return true;
}

const char* Motivo(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        // Other codes still get a well-formed status line, such as "HTTP/1.1 418 Status".
        default:
            return "Status";
    }
}

void EnviarResposta(TConexao& conexao, const TRespostaFalsa& r) {
    // Returning is enough to close, because the connection's destructor runs when Atender ends.
    if (r.FecharSemResponder) return;
    if (r.TravarAntesDeResponder) {
        // Each pause that runs its full second is followed by another, so the client is left
        // waiting until it leaves or the server stops.
        while (conexao.Pausar(1s)) {
        }
        return;
    }
    std::string cabeca = "HTTP/1.1 " + std::to_string(r.Status) + " " + Motivo(r.Status) + "\r\n";
    for (const auto& c : r.Cabecalhos) cabeca += c.Nome + ": " + c.Valor + "\r\n";
    // These statuses carry no body, so neither a length nor any content is sent for them.
    const bool semCorpo = r.Status == 204 || r.Status == 304 || (r.Status >= 100 && r.Status < 200);
    // The full length is announced even when the answer will stall midway, so the client can tell
    // that bytes are still due.
    if (!semCorpo) cabeca += "Content-Length: " + std::to_string(r.Corpo.size()) + "\r\n";
    cabeca += "Connection: close\r\n\r\n";
    if (!conexao.Escrever(cabeca) || semCorpo) return;

    std::string_view corpo = r.Corpo;
    // With a body of 10 bytes and a limit of 4, the client gets 4 of the 10 announced. A limit
    // equal to or above the size sends the whole body.
    if (r.TravarAposBytes < corpo.size()) {
        if (!conexao.Escrever(corpo.substr(0, r.TravarAposBytes))) return;
        while (conexao.Pausar(1s)) {
        }
        return;
    }
    const size_t pedacos = r.Pedacos == 0 ? 1 : r.Pedacos;
    // Rounded up, so 10 bytes in 4 pieces go as 3, 3, 3 and 1; 5 bytes in 4 pieces go as 2, 2 and
    // 1, one piece fewer than asked.
    const size_t tamanhoPedaco = (corpo.size() + pedacos - 1) / pedacos;
    for (size_t i = 0; !corpo.empty(); ++i) {
        // The interval falls between pieces, not before the first one.
        if (i > 0 && r.Intervalo.count() > 0 && !conexao.Pausar(r.Intervalo)) return;
        const size_t n = std::min(tamanhoPedaco == 0 ? corpo.size() : tamanhoPedaco, corpo.size());
        if (!conexao.Escrever(corpo.substr(0, n))) return;
        corpo.remove_prefix(n);
    }
}

}  // namespace

// Names are compared without regard to case and the first match wins. An empty result can mean an
// absent header or an empty value; Tem tells them apart.
std::string TRequisicaoRecebida::Cabecalho(std::string_view nome) const {
    for (const auto& c : Cabecalhos)
        if (Minusculo(c.Nome) == Minusculo(nome)) return c.Valor;
    return {};
}

bool TRequisicaoRecebida::Tem(std::string_view nome) const {
    for (const auto& c : Cabecalhos)
        if (Minusculo(c.Nome) == Minusculo(nome)) return true;
    return false;
}

TRespostaFalsa TRespostaFalsa::Json(int status, std::string corpo) {
    return Texto(status, "application/json", std::move(corpo));
}

TRespostaFalsa TRespostaFalsa::Texto(int status, std::string contentType, std::string corpo) {
    TRespostaFalsa r;
    r.Status = status;
    r.Cabecalhos = CriarCabecalhos({{"Content-Type", std::move(contentType)}});
    r.Corpo = std::move(corpo);
    return r;
}

// No body is set, so the client also receives a Content-Length of 0.
TRespostaFalsa TRespostaFalsa::Redirecionar(int status, std::string destino) {
    TRespostaFalsa r;
    r.Status = status;
    r.Cabecalhos = CriarCabecalhos({{"Location", std::move(destino)}});
    return r;
}

// Imitates a network's login page: a successful status with HTML in place of the answer the client
// asked for.
TRespostaFalsa TRespostaFalsa::PortalCativo() {
    return Texto(200, "text/html; charset=utf-8",
                 "<!DOCTYPE html>\n<html><head><title>Wi-Fi do Hotel</title></head>\n"
                 "<body><form action=\"/login\" method=\"post\">Aceite os termos para navegar "
                 "<input type=\"submit\" value=\"Conectar\"></form></body></html>\n");
}

TServidorFalso::TServidorFalso(bool https) : https_(https) {
    // A client that leaves mid-answer must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // Loopback only: a proxy from the environment must not see test traffic.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // Some clients read only the lower-case name.
    setenv("no_proxy", "127.0.0.1,localhost", 1);

    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (escuta_ < 0) throw std::runtime_error("socket");
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname then reports, so several servers
    // can run at once.
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(escuta_, 64) != 0 ||
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        ::close(escuta_);
        throw std::runtime_error("bind/listen on 127.0.0.1");
    }
    porta_ = ntohs(endereco.sin_port);

    if (https_) {
        auto& identidade = Identidade();
        SSL_CTX* contexto = SSL_CTX_new(TLS_server_method());
        if (contexto == nullptr || SSL_CTX_use_certificate(contexto, identidade.CertificadoServidor) != 1 ||
            SSL_CTX_use_PrivateKey(contexto, identidade.ChaveServidor) != 1) {
            SSL_CTX_free(contexto);
            ::close(escuta_);
            throw std::runtime_error("test TLS context");
        }
        contextoTls_ = contexto;
    }
    // The thread starts last because it and the connection threads read the socket and the TLS
    // context without a lock.
    aceitador_ = std::thread([this] { Aceitar(); });
}

TServidorFalso::~TServidorFalso() {
    parar_ = true;
    // The acceptor is joined first, after which no connection thread can be added.
    if (aceitador_.joinable()) aceitador_.join();
    std::vector<std::thread> atendentes;
    {
        std::lock_guard trava(mutex_);
        // The list is moved out so that the joins happen without the mutex; a connection thread
        // may still need it in Escolher, and holding it here would deadlock.
        atendentes.swap(atendentes_);
    }
    for (auto& t : atendentes) t.join();
    ::close(escuta_);
    SSL_CTX_free(static_cast<SSL_CTX*>(contextoTls_));
}

void TServidorFalso::Rota(std::string metodo, std::string alvo, TRespostaFalsa resposta) {
    std::lock_guard trava(mutex_);
    // New routes go to the front and the search takes the first match, so setting the same method
    // and target again replaces the earlier answer.
    rotas_.insert(rotas_.begin(), TRota{std::move(metodo), std::move(alvo), std::move(resposta)});
}

// The handler is asked only when no route matches. It runs on the connection threads, so calls may
// overlap.
void TServidorFalso::Responder(TManipulador manipulador) {
    std::lock_guard trava(mutex_);
    manipulador_ = std::move(manipulador);
}

// The path is appended as given, so it needs its own leading slash.
std::string TServidorFalso::Url(std::string_view caminho) const {
    return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(porta_) +
           std::string(caminho);
}

std::filesystem::path TServidorFalso::ArquivoCa() {
    return Identidade().ArquivoCa;
}

// Returns a copy, which stays stable while further requests arrive.
std::vector<TRequisicaoRecebida> TServidorFalso::Recebidas() const {
    std::lock_guard trava(mutex_);
    return recebidas_;
}

void TServidorFalso::Aceitar() {
    while (!parar_.load()) {
        pollfd p{escuta_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted on acceptance, so a connection that fails its handshake or sends no request is
        // included.
        ++conexoes_;
        std::lock_guard trava(mutex_);
        // Finished threads stay in the list until the destructor joins them.
        atendentes_.emplace_back([this, fd] { Atender(fd); });
    }
}

TRespostaFalsa TServidorFalso::Escolher(const TRequisicaoRecebida& requisicao) {
    TManipulador manipulador;
    {
        std::lock_guard trava(mutex_);
        // Recorded before the choice, so a request that ends in 404 is listed too.
        recebidas_.push_back(requisicao);
        for (const auto& rota : rotas_)
            if (rota.Metodo == requisicao.Metodo && rota.Alvo == requisicao.Alvo) return rota.Resposta;
        // Copied so that it is called without the lock; a handler may then use Rota or Recebidas
        // without deadlock.
        manipulador = manipulador_;
    }
    if (manipulador) return manipulador(requisicao);
    TRespostaFalsa nada;
    nada.Status = 404;
    return nada;
}

void TServidorFalso::Atender(int fd) {
    SSL* ssl = nullptr;
    if (https_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(contextoTls_));
        SSL_set_fd(ssl, fd);
    }
    // From here the connection owns both handles, so every return below releases them.
    TConexao conexao(fd, ssl, parar_);
    if (ssl != nullptr) {
        // The handshake runs on a blocking socket; a client that gives up
        // closes it, which ends the handshake with an error.
        if (!conexao.EsperarDados(kEsperaDoCliente) || SSL_accept(ssl) != 1) {
            ERR_clear_error();
            return;
        }
    }
    TRequisicaoRecebida requisicao;
    // A request that could not be read whole is neither recorded nor answered.
    if (!LerRequisicao(conexao, requisicao)) return;
    EnviarResposta(conexao, Escolher(requisicao));
    ERR_clear_error();
}

}  // namespace quenvar::teste
