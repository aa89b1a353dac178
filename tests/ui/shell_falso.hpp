#pragma once
// A desktop that starts nothing: it records what the windows asked to open
// or print and answers from its fields.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell.hpp"

namespace quenvar::teste {

class TShellFalso : public IShell {
  public:
    bool AbrirResponde = true;  // the answer to every open
    // Answers in order for the first opens, then AbrirResponde.
    std::vector<bool> RespostasAbrir;
    bool ImprimirResponde = true;
    bool Impressora = true;
    std::filesystem::path Pasta = "/opt/quenvar/";
    std::vector<std::string> Abertos;
    std::vector<std::filesystem::path> Impressos;

    bool Abrir(const std::string& alvo) override {
        Abertos.push_back(alvo);
        const size_t i = Abertos.size() - 1;
        return i < RespostasAbrir.size() ? RespostasAbrir[i] : AbrirResponde;
    }
    bool Imprimir(const std::filesystem::path& arquivo) override {
        Impressos.push_back(arquivo);
        return ImprimirResponde;
    }
    bool HaImpressora() override { return Impressora; }
    std::filesystem::path PastaDoExecutavel() override { return Pasta; }
};

// Installs a new fake as the process-wide shell while alive.
class TShellDeTeste {
  public:
    TShellDeTeste() : falso_(std::make_shared<TShellFalso>()) { DefinirShell(falso_); }
    ~TShellDeTeste() { DefinirShell(nullptr); }
    TShellDeTeste(const TShellDeTeste&) = delete;
    TShellDeTeste& operator=(const TShellDeTeste&) = delete;
    TShellFalso& operator*() { return *falso_; }
    TShellFalso* operator->() { return falso_.get(); }

  private:
    std::shared_ptr<TShellFalso> falso_;
};

}  // namespace quenvar::teste
