#pragma once
// The one way the program writes a file: the new content goes into a fresh
// temporary file in the target's folder, is flushed to disk, and only then
// takes the target's name, so a reader sees either the old file or the whole
// new one, never a part. A failure leaves the old file as it was and no
// temporary file behind; what a killed process leaves is removed later by
// LimparEscritasInterrompidas.

#include <cstdint>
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
    // A digest (64-bit FNV-1a) of the bytes written so far, by which a group
    // swap tells its new file from one saved over it later.
    uint64_t Resumo() const { return resumo_; }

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
    uint64_t resumo_ = 14695981039346656037ull;  // FNV-1a of nothing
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
// changes, naming what is being put in place there and what each name holds:
// the new file and the old entry, each by its kind, device, inode, size,
// modification time and a digest of its bytes. The old entry is linked
// aside, not moved, so that its name always holds a whole file, the old one
// or the new one; only where the file system has no hard links is it copied
// aside. When what was linked aside is not the entry the journal names (the
// name was changed in between, by another copy's group or by the user), the
// journal is written again with it before the name is replaced, so that it
// always names what the group really kept.
// Until the journal is removed, or marked done, by Confirmar the group
// counts as not done: LimparEscritasInterrompidas, which every group calls
// first for each folder it writes to, puts the old entries back and removes
// the new ones, so the folder ends all old or all new. An undo acts only on
// a name that still holds what the group left there: a name saved again
// since is left as it is, and when the group had already replaced it, the
// old entry kept aside for it stays under a visible name beside it
// (NomeVersaoAnterior). After a crash each folder is recovered on its own.
//
// From that first cleanup of a folder until the group is confirmed or put
// back, the group holds the folder's lock, the one cleanups take: no other
// copy's cleanup runs in the middle of a swap, where it would take what the
// swap keeps aside or puts in place for a crashed group's leftovers. Folders
// are locked in the order of their paths, so two groups never wait for each
// other; a folder added by a later call, while the group holds one whose
// path comes after it, is not waited for: when another copy holds it, that
// call fails with the folder as it was. Where a folder cannot be locked, the
// group goes on unlocked, and crashed groups may then cross each other.
class TTrocaEmGrupo {
  public:
    // aCadaPasso, when given, is called before each step that changes the
    // disk (tests stop the process there); removerDiario, when given,
    // removes a journal in place of the system's unlink and returns 0 or the
    // error (tests make the disk fail there); travarPastas false leaves the
    // folders unlocked, as where they cannot be locked (tests make groups
    // cross so).
    explicit TTrocaEmGrupo(std::function<void()> aCadaPasso = {},
                           std::function<int(const std::filesystem::path&)> removerDiario = {},
                           bool travarPastas = true);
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
    // Makes the group done, folder by folder: removes the journal or, when it
    // cannot be removed, rewrites it marked done, so that no later cleanup
    // undoes the group; then drops the old entries kept aside. Raises
    // EEscritaArquivo when a folder's journal can be neither removed nor
    // marked: that folder, and those after it, are not done, and destruction
    // puts them back as they were.
    void Confirmar();

    // What a name held when the group recorded it.
    struct TIdentidade {
        char tipo = '?';  // 'a' a regular file, 'l' a symbolic link, '?' anything else
        uint64_t dispositivo = 0;
        uint64_t inode = 0;
        int64_t tamanho = 0;
        int64_t modificadoSeg = 0;
        int64_t modificadoNs = 0;
        // A digest of the file's bytes (of the path it holds, for a link),
        // when they could be read.
        bool temResumo = false;
        uint64_t resumo = 0;
    };

    // One target of the group, by names inside its folder.
    struct TTroca {
        std::string destino;
        std::string temporario;  // the new file until it takes the target's name
        std::string antigo;      // the old entry's second name
        bool havia = false;      // whether the target existed
        TIdentidade novo;        // the new file
        TIdentidade anterior;    // the old entry, when there was one
    };

  private:
    struct TPastaGrupo {
        std::filesystem::path pasta;
        std::vector<TTroca> trocas;
        bool feita = false;  // its journal removed or marked done
        int trava = -1;      // the descriptor holding the folder's lock, if any
    };
    void TrocarTodas(const std::vector<TEscritaAtomica*>& escritas);
    void Soltar() noexcept;
    void Passo() const;
    void GravarDiario(const TPastaGrupo& grupo) const;
    int RemoverDiario(const std::filesystem::path& pasta) const;

    std::function<void()> aCadaPasso_;
    std::function<int(const std::filesystem::path&)> removerDiario_;
    std::string nomeDiario_;
    bool travarPastas_;
    std::vector<TPastaGrupo> pastas_;
    bool confirmada_ = false;
};

// Finishes what killed writers left in pasta, each only once the process that
// made it is gone: a group swap cut midway is undone (its old entries back, its
// new files removed), the old entries a finished group kept aside are removed,
// and the hidden temporary files of our writes are removed.
//
// A journal is read only when it is a regular file of the process's own user,
// never through a link, and obeyed only when every name it gives is a single
// name in pasta and every hidden name has the shape of ours for its target,
// drawn by the journal's own process; anything else is left, journal included,
// and so is every hidden file while a journal there is not read or not obeyed
// (another user's, in a folder both use): what its group kept aside may be the
// only copy of an old declaration. Several crashed groups are undone name by
// name, at each name the group that acted there last first, so that each name
// ends as it was before them all; what one of them kept aside that is only
// another crashed group's new file is removed, not shown. A name that a group
// still running also names is left, with the journals of the crashed groups
// there and what a killed cleanup took from it, until that group is gone: it
// may hold aside what they left, which only its journal tells; its own hidden
// entries stay too, should it die while the cleanup runs. A process that has
// ended but is not yet reaped counts as gone. When a crashed group never
// replaced a name that another crashed group replaced later, and that other
// group's undo put back an older entry than the one the first kept, the first's
// entry (a save made in between, perhaps its only copy) is moved to a visible
// name. Copies of the program cleaning one folder at once take turns, with each
// other and with the group swaps there (a lock on the folder); it is never
// called for a folder of a group swap its thread has not ended.
//
// A target is changed only while it holds exactly what the group left there,
// and never where it stands: a group's new file is taken to a hidden name of
// this process (or exchanged with the old entry) and checked there, so a save
// landing at any moment of the cleanup is never replaced or removed; it is
// given back its name, or, when the name was saved again, moved to a visible
// name. So is the group's own new file while a process may have it open for
// writing (the user saving in place through a descriptor opened earlier): where
// the file system cannot tell (no lease can be taken), every such file counts
// as open, so targets stay as they are and old entries go to visible names. A
// save made over the old entry while it stood at the name unchecked is newer
// than the one taken out, and keeps the name; the earlier one goes to a visible
// name. A name saved again since the crash stays as it is, and the old entry
// kept aside for it is moved to a visible name (NomeVersaoAnterior); where the
// file system cannot exchange two names, targets stay as they are and old
// entries go to visible names, and where it can neither rename without
// replacing nor link, they stay under their hidden names, named by the journal
// that stays. Every visible path made is returned, for the user to be told, and
// so is one a cleanup killed since had moved an old entry to before it could
// tell. What a cleanup killed midway had taken aside is put back where the undo
// finds it when it is a crashed group's kept entry, removed when it is that
// group's new file, exchanged back into the name when the undo had just
// exchanged the kept entry, unchanged, into it, and otherwise given back its
// name when free, else moved to a visible name too. A kept-aside entry that is
// not what its group's journal names was linked by a group that died before its
// journal could say so, and so before it replaced its target: the entry goes
// while the target still holds it, else to a visible name. Entries whose names
// do not have the shape of ours are never touched, nor are folders. Failures
// are otherwise ignored: it is called at the start of the program and before
// every group swap, and nothing there depends on it.
std::vector<std::filesystem::path> LimparEscritasInterrompidas(const std::filesystem::path& pasta) noexcept;

// "<target's name>.anterior", then ".anterior-2", ".anterior-3" and so on:
// the first of these names free beside the target takes an old entry that an
// undo could not put back because the target was saved again.
std::string NomeVersaoAnterior(const std::string& destino, int vez);

// What the user is told about the paths LimparEscritasInterrompidas
// returned: that some files were left as they were, saved again after an
// interrupted write or on a file system that cannot exchange them safely,
// and where each one's earlier version now is. Empty for no paths.
std::string AvisoVersoesGuardadas(const std::vector<std::filesystem::path>& guardados);

// Writes the whole content to destino through TEscritaAtomica.
void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view bytes, unsigned modo = 0644);

}  // namespace quenvar
