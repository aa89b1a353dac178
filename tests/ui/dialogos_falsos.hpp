#pragma once
// A scripted dialogue layer for window tests: it records every box that a
// window would show and answers questions, input queries and file choices
// from queues filled by the test. An empty queue answers No or Cancel, so a
// test that forgot a script never blocks.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>

#include "ui/dialogos.hpp"

namespace quenvar::teste {

enum class TTipoDialogo { Informar, Avisar, Erro, Perguntar, PedirTexto, ArquivoAbrir, ArquivoSalvar, Pasta };

struct TChamadaDialogo {
    TTipoDialogo Tipo = TTipoDialogo::Informar;
    std::string Texto;       // the message, the prompt of an input query or the initial path
    std::string Legenda;     // the caption
    bool Senha = false;      // masked input
    bool Ampulheta = false;  // the hourglass cursor was up when the box was shown
};

class TDialogosFalsos : public IDialogos {
  public:
    // Answers, taken in order.
    std::deque<bool> RespostasPerguntar;
    std::deque<std::optional<std::string>> RespostasTexto;    // nullopt: Cancel
    std::deque<std::optional<std::string>> RespostasArquivo;  // open, save and folder choices
    std::vector<TChamadaDialogo> Chamadas;

    void Informar(const std::string& texto, const std::string& legenda = "Quenvar") override {
        Registrar({TTipoDialogo::Informar, texto, legenda});
    }
    void Avisar(const std::string& texto, const std::string& legenda = "Quenvar") override {
        Registrar({TTipoDialogo::Avisar, texto, legenda});
    }
    void Erro(const std::string& texto, const std::string& legenda = "Quenvar") override {
        Registrar({TTipoDialogo::Erro, texto, legenda});
    }
    bool Perguntar(const std::string& texto, const std::string& legenda = "Quenvar") override {
        Registrar({TTipoDialogo::Perguntar, texto, legenda});
        if (RespostasPerguntar.empty()) return false;
        const bool sim = RespostasPerguntar.front();
        RespostasPerguntar.pop_front();
        return sim;
    }
    bool PedirTexto(const std::string& legenda, const std::string& rotulo, std::string& valor,
                    bool senha = false) override {
        Registrar({TTipoDialogo::PedirTexto, rotulo, legenda, senha});
        return Responder(RespostasTexto, valor);
    }
    bool EscolherArquivoAbrir(const std::string& legenda, const std::string&, std::string& caminho) override {
        Registrar({TTipoDialogo::ArquivoAbrir, caminho, legenda});
        return Responder(RespostasArquivo, caminho);
    }
    bool EscolherArquivoSalvar(const std::string& legenda, const std::string&,
                               std::string& caminho) override {
        Registrar({TTipoDialogo::ArquivoSalvar, caminho, legenda});
        return Responder(RespostasArquivo, caminho);
    }
    bool EscolherPasta(const std::string& legenda, std::string& pasta) override {
        Registrar({TTipoDialogo::Pasta, pasta, legenda});
        return Responder(RespostasArquivo, pasta);
    }

    // The calls of one kind, in order.
    std::vector<TChamadaDialogo> DoTipo(TTipoDialogo tipo) const {
        std::vector<TChamadaDialogo> r;
        for (const auto& c : Chamadas)
            if (c.Tipo == tipo) r.push_back(c);
        return r;
    }

  private:
    void Registrar(TChamadaDialogo chamada) {
        chamada.Ampulheta = QApplication::overrideCursor() != nullptr;
        Chamadas.push_back(std::move(chamada));
    }
    static bool Responder(std::deque<std::optional<std::string>>& fila, std::string& valor) {
        if (fila.empty()) return false;
        const auto resposta = fila.front();
        fila.pop_front();
        if (!resposta) return false;
        valor = *resposta;
        return true;
    }
};

// Installs a new fake as the process-wide dialogue layer while alive and
// puts the Qt layer back at the end.
class TDialogosDeTeste {
  public:
    TDialogosDeTeste() : falsos_(std::make_shared<TDialogosFalsos>()) { DefinirDialogos(falsos_); }
    ~TDialogosDeTeste() { DefinirDialogos(nullptr); }
    TDialogosDeTeste(const TDialogosDeTeste&) = delete;
    TDialogosDeTeste& operator=(const TDialogosDeTeste&) = delete;
    TDialogosFalsos& operator*() { return *falsos_; }
    TDialogosFalsos* operator->() { return falsos_.get(); }

  private:
    std::shared_ptr<TDialogosFalsos> falsos_;
};

}  // namespace quenvar::teste
