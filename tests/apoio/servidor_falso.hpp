#pragma once
// A fake platform server for tests: HTTP or HTTPS on 127.0.0.1 with an
// ephemeral port, one thread per connection, one request per connection.
// HTTPS uses a test certificate authority made when the process first needs
// it; point the client at ArquivoCa(). Every request is recorded as
// received, headers in their order.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sync/intf.hpp"

namespace quenvar::teste {

struct TRequisicaoRecebida {
    std::string Metodo;
    std::string Alvo;  // path and query as sent
    TCabecalhosHttp Cabecalhos;
    std::string Corpo;

    // First value of the header (name without regard to case); empty when absent.
    std::string Cabecalho(std::string_view nome) const;
    bool Tem(std::string_view nome) const;
};

struct TRespostaFalsa {
    int Status = 200;
    TCabecalhosHttp Cabecalhos;  // Content-Length and Connection are added
    std::string Corpo;

    // Knobs. A stall lasts until the client gives up or the server stops.
    bool TravarAntesDeResponder = false;     // reads the request, then sends nothing
    size_t TravarAposBytes = SIZE_MAX;       // sends the headers and this many body bytes, then stalls
    bool FecharSemResponder = false;         // reads the request and closes the connection
    size_t Pedacos = 1;                      // sends the body in this many pieces...
    std::chrono::milliseconds Intervalo{0};  // ...with this pause before each piece after the first

    static TRespostaFalsa Json(int status, std::string corpo);
    static TRespostaFalsa Texto(int status, std::string contentType, std::string corpo);
    // A redirect to destino (absolute URL or path).
    static TRespostaFalsa Redirecionar(int status, std::string destino);
    // What a hotel network's portal sends instead of the platform's answer.
    static TRespostaFalsa PortalCativo();
};

class TServidorFalso {
  public:
    using TManipulador = std::function<TRespostaFalsa(const TRequisicaoRecebida&)>;

    explicit TServidorFalso(bool https = true);
    ~TServidorFalso();
    TServidorFalso(const TServidorFalso&) = delete;
    TServidorFalso& operator=(const TServidorFalso&) = delete;

    // Answers for one method and target (path plus query, exact); the last
    // given for a pair wins.
    void Rota(std::string metodo, std::string alvo, TRespostaFalsa resposta);
    // Answers for anything without a route (the default is 404 with no body).
    void Responder(TManipulador manipulador);

    uint16_t Porta() const { return porta_; }
    // "https://127.0.0.1:<port>" (or http) followed by caminho.
    std::string Url(std::string_view caminho = "/") const;
    // PEM file of the test certificate authority that signed the server's
    // certificate (valid for 127.0.0.1 and localhost).
    static std::filesystem::path ArquivoCa();

    std::vector<TRequisicaoRecebida> Recebidas() const;
    // Connections accepted so far.
    size_t Conexoes() const { return conexoes_.load(); }

  private:
    struct TRota {
        std::string Metodo;
        std::string Alvo;
        TRespostaFalsa Resposta;
    };
    void Aceitar();
    void Atender(int fd);
    TRespostaFalsa Escolher(const TRequisicaoRecebida& requisicao);

    bool https_;
    int escuta_ = -1;
    uint16_t porta_ = 0;
    void* contextoTls_ = nullptr;  // SSL_CTX
    std::atomic<bool> parar_{false};
    std::atomic<size_t> conexoes_{0};
    mutable std::mutex mutex_;
    std::vector<TRota> rotas_;
    TManipulador manipulador_;
    std::vector<TRequisicaoRecebida> recebidas_;
    std::vector<std::thread> atendentes_;
    std::thread aceitador_;
};

}  // namespace quenvar::teste
