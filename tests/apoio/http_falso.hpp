#pragma once
// The platform in-process for the tests: answers by exact URL when a route
// is set, else from a queue, else as a network failure (status 0), and
// records every request.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "sync/intf.hpp"

namespace quenvar::teste {

class THttpFalso : public IHttpClient {
  public:
    struct TPedido {
        std::string Metodo;
        std::string Url;
        std::vector<uint8_t> Corpo;
        TCabecalhosHttp Cabecalhos;

        std::string CorpoTexto() const { return std::string(Corpo.begin(), Corpo.end()); }
        // The value of one header, empty when not sent.
        std::string Cabecalho(const std::string& nome) const {
            for (const auto& c : Cabecalhos)
                if (c.Nome == nome) return c.Valor;
            return {};
        }
    };

    static TRespostaHttp Resposta(int32_t status, const std::string& corpo,
                                  const std::string& tipo = "application/json") {
        TRespostaHttp r;
        r.Status = status;
        r.Corpo.assign(corpo.begin(), corpo.end());
        r.ContentType = tipo;
        return r;
    }
    // Queues an answer.
    void Responder(int32_t status, const std::string& corpo, const std::string& tipo = "application/json") {
        Respostas.push_back(Resposta(status, corpo, tipo));
    }
    void ResponderJson(int32_t status, const nlohmann::json& corpo) { Responder(status, corpo.dump()); }
    // Answers every request for this URL the same way.
    void Rota(const std::string& url, int32_t status, const std::string& corpo,
              const std::string& tipo = "application/json") {
        Rotas[url] = Resposta(status, corpo, tipo);
    }
    size_t Contar(const std::string& url) const {
        size_t n = 0;
        for (const auto& p : Pedidos) n += p.Url == url;
        return n;
    }

    TRespostaHttp Executar(const std::string& metodo, const std::string& url,
                           const std::vector<uint8_t>& corpo, const TCabecalhosHttp& cabecalhos) override {
        Pedidos.push_back({metodo, url, corpo, cabecalhos});
        if (!FalhaLocal.empty()) throw std::runtime_error(std::exchange(FalhaLocal, {}));
        if (const auto rota = Rotas.find(url); rota != Rotas.end()) return rota->second;
        if (Respostas.empty()) return SemResposta;
        TRespostaHttp r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
    // A download goes to AoReceber when set (a test that streams its own
    // body); else it is answered as Executar answers a GET.
    TRespostaHttp Receber(const std::string& url, const TCabecalhosHttp& cabecalhos,
                          const TReceptorCorpo& receber) override {
        if (AoReceber) {
            Pedidos.push_back({"GET", url, {}, cabecalhos});
            return AoReceber(url, receber);
        }
        return IHttpClient::Receber(url, cabecalhos, receber);
    }
    void DefinirTempoLimite(int32_t segundos) override { TempoLimite = segundos; }

    std::map<std::string, TRespostaHttp> Rotas;
    std::deque<TRespostaHttp> Respostas;
    // What an unrouted request gets once the queue is empty.
    TRespostaHttp SemResposta;
    std::function<TRespostaHttp(const std::string&, const TReceptorCorpo&)> AoReceber;
    std::vector<TPedido> Pedidos;
    int32_t TempoLimite = 0;
    // When not empty, the next request raises it, as a failure of the client
    // itself (the connection, TLS) below the platform's answers.
    std::string FalhaLocal;
};

}  // namespace quenvar::teste
