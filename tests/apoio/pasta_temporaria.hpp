#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it at the end.

#include <filesystem>
#include <string>

namespace quenvar::teste {

// Makes a new, empty folder named <prefixo>-XXXXXX under the system's
// temporary folder and gives its path; the caller removes it.
std::filesystem::path NovaPastaTemporaria(const std::string& prefixo);

class TPastaTemporaria {
  public:
    explicit TPastaTemporaria(const std::string& prefixo = "quenvar-teste");
    // Also removes files a test made unreadable, and gives back the working
    // folder when TornarPastaDeTrabalho moved it here.
    ~TPastaTemporaria();
    TPastaTemporaria(const TPastaTemporaria&) = delete;
    TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;

    const std::filesystem::path& Caminho() const { return caminho_; }
    // Writes the bytes to a file under the folder, making the folders on the way.
    std::filesystem::path Escrever(const std::filesystem::path& relativo, const std::string& conteudo) const;
    // Makes the folder the process's working folder while it lives.
    void TornarPastaDeTrabalho();

  private:
    std::filesystem::path caminho_;
    std::filesystem::path trabalhoAnterior_;
};

}  // namespace quenvar::teste
