#pragma once
// The one way the program writes a file: the new content goes into a fresh
// temporary file in the target's folder, is flushed to disk, and only then
// takes the target's name, so a reader sees either the old file or the whole
// new one, never a part. A failure leaves the old file as it was and no
// temporary file behind; what a killed process leaves is removed later by
// LimparEscritasInterrompidas.

#include <filesystem>
#include <functional>
#include <memory>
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
// replaced entry is kept aside under a hidden second name, and destruction
// without Confirmar puts every one back and removes the new files, leaving
// the folders as they were.
//
// A process killed midway cannot undo anything itself, so each folder gets a
// small journal, written through TEscritaAtomica before any of its entries
// changes, naming what is being put in place there. The old entry is linked
// aside, not moved, so that its name always holds a whole file, the old one
// or the new one; only where the file system has no hard links is it copied
// aside. Until the journal is removed by Confirmar the group counts as not
// done: LimparEscritasInterrompidas, which every group calls first for each
// folder it writes to, puts the old entries back and removes the new ones,
// so the folder ends all old or all new. After a crash each folder is
// recovered on its own.
class TTrocaEmGrupo {
  public:
    // aCadaPasso, when given, is called before each step that changes the
    // disk (tests stop the process there).
    explicit TTrocaEmGrupo(std::function<void()> aCadaPasso = {});
    ~TTrocaEmGrupo();
    TTrocaEmGrupo(const TTrocaEmGrupo&) = delete;
    TTrocaEmGrupo& operator=(const TTrocaEmGrupo&) = delete;

    // Records the write in its folder's journal, keeps the target's old entry
    // aside and concludes the write; raises EEscritaArquivo, with that target
    // as it was, when a step fails.
    void Trocar(TEscritaAtomica& escrita);
    // The same for every write, in order, with one journal write per folder
    // instead of one per target.
    void Trocar(const std::vector<std::unique_ptr<TEscritaAtomica>>& escritas);
    // Removes the journals, which makes the group done, then drops the old
    // entries kept aside.
    void Confirmar() noexcept;

    // One target of the group, by names inside its folder.
    struct TTroca {
        std::string destino;
        std::string temporario;  // the new file until it takes the target's name
        std::string antigo;      // the old entry's second name
        bool havia = false;      // whether the target existed
    };

  private:
    struct TPastaGrupo {
        std::filesystem::path pasta;
        std::vector<TTroca> trocas;
    };
    void TrocarTodas(const std::vector<TEscritaAtomica*>& escritas);
    void Passo() const;
    void GravarDiario(const TPastaGrupo& grupo) const;

    std::function<void()> aCadaPasso_;
    std::string nomeDiario_;
    std::vector<TPastaGrupo> pastas_;
    bool confirmada_ = false;
};

// Finishes what killed writers left in pasta, each only once the process that
// made it is gone: a group swap cut midway is undone (its old entries back,
// its new files removed), and the hidden temporary files of our writes are
// removed. Entries whose names do not have the shape of ours are never
// touched, nor are folders. Failures are ignored: it is called at the start
// of the program and before every group swap, and nothing there depends on
// it.
void LimparEscritasInterrompidas(const std::filesystem::path& pasta) noexcept;

// Writes the whole content to destino through TEscritaAtomica.
void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view bytes, unsigned modo = 0644);

}  // namespace quenvar
