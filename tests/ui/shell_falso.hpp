#pragma once
// A desktop that starts nothing: it records what the windows asked to open
// or print and answers from its fields.

#include <filesystem>
#include <functional>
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
    // What each open asked to be called when its opener ends failing later.
    std::vector<std::function<void()>> AoFalharDepois;
    std::vector<std::filesystem::path> Impressos;

    bool Abrir(const std::string& alvo, std::function<void()> aoFalhar) override {
        Abertos.push_back(alvo);
        AoFalharDepois.push_back(std::move(aoFalhar));
        const size_t i = Abertos.size() - 1;
        return i < RespostasAbrir.size() ? RespostasAbrir[i] : AbrirResponde;
    }
    // The i-th open's opener ends failing, as xdg-open does when no program
    // opens the file.
    void FalharDepois(size_t i) {
        const std::function<void()> aoFalhar = std::move(AoFalharDepois.at(i));
        AoFalharDepois[i] = nullptr;
        if (aoFalhar) aoFalhar();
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
