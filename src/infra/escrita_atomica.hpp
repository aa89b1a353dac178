#pragma once
// The one way the program writes a file: the new content goes into a fresh
// temporary file in the target's folder, is flushed to disk, and only then
// takes the target's name, so a reader sees either the old file or the whole
// new one, never a part. A failure leaves the old file as it was and no
// temporary file behind.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// A file could not be written. Codigo "escrita_arquivo"; the message names
// the target and the cause, and Causa holds the cause alone (the system's
// text). Writers with their own error type catch it and raise theirs.
class EEscritaArquivo : public EQuenvar {
  public:
    EEscritaArquivo(const std::string& mensagem, std::string causa)
        : EQuenvar("escrita_arquivo", mensagem), Causa(std::move(causa)) {}
    std::string Causa;
};

// A file being written beside its target; it takes the target's name only at
// Concluir. Destroyed before that, it removes what it wrote.
//
// The target is checked first: a target the user made read-only (no write
// permission) is not replaced, as a write in place would not be; a folder or
// any other entry that is neither a file nor a link is refused. A symbolic
// link is replaced by the new file and never followed: writing through it
// could reach any file the link names, outside the folder the user chose.
// A replaced file keeps its permission bits; a new file (or one replacing a
// link) gets modo, less the process's umask.
class TEscritaAtomica {
  public:
    explicit TEscritaAtomica(const std::filesystem::path& destino, unsigned modo = 0644);
    ~TEscritaAtomica();
    TEscritaAtomica(const TEscritaAtomica&) = delete;
    TEscritaAtomica& operator=(const TEscritaAtomica&) = delete;

    const std::filesystem::path& Destino() const { return destino_; }
    const std::filesystem::path& Temporario() const { return temporario_; }
    // True once the new file holds the target's name.
    bool Concluida() const { return concluida_; }

    // Appends bytes, all of them (short writes and interruptions are resumed).
    void Escrever(std::string_view bytes);
    // Flushes the content to disk and closes the temporary file; after this
    // only Concluir remains, and it does not write content.
    void Preparar();
    // Prepares when not yet done, renames the temporary file over the target
    // and flushes the folder.
    void Concluir();
    // Removes the temporary file now; the target stays as it was.
    void Descartar() noexcept;

  private:
    [[noreturn]] void Falhar(const std::string& acao, int erro);

    std::filesystem::path destino_;
    std::filesystem::path temporario_;
    int fd_ = -1;
    bool preparada_ = false;
    bool concluida_ = false;
};

// Puts several prepared writes in place as one: until Confirmar, each
// replaced entry is kept aside under a hidden name, and destruction without
// Confirmar puts every one back and removes the new files, leaving the
// folders as they were.
class TTrocaEmGrupo {
  public:
    TTrocaEmGrupo() = default;
    ~TTrocaEmGrupo();
    TTrocaEmGrupo(const TTrocaEmGrupo&) = delete;
    TTrocaEmGrupo& operator=(const TTrocaEmGrupo&) = delete;

    // Moves the target's old entry aside and concludes the write; raises
    // EEscritaArquivo, with that target as it was, when either step fails.
    void Trocar(TEscritaAtomica& escrita);
    // Drops the old entries kept aside.
    void Confirmar() noexcept;

  private:
    struct TTroca {
        std::filesystem::path destino;
        std::filesystem::path antigo;  // empty when nothing was there
    };
    std::vector<TTroca> feitas_;
    bool confirmada_ = false;
};

// Writes the whole content to destino through TEscritaAtomica.
void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view bytes, unsigned modo = 0644);

}  // namespace quenvar
