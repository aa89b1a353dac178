#pragma once
// The keyed text store: one whole document per key ("config.ini",
// "grupos.json", ...), read and replaced as a unit. The running program keeps
// the texts in the database; a folder with one file per key serves the tests
// and tools. Also the one-shot import of the loose documents that earlier
// versions left in the data folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "domain/comum.hpp"
#include "infra/db.hpp"
#include "infra/pastas.hpp"

namespace quenvar {

// A file of the folder store cannot be read or written. Codigo is
// "armazem_leitura" or "armazem_gravacao".
class EArmazem : public EQuenvar {
  public:
    using EQuenvar::EQuenvar;
};

class IArmazemTexto {
  public:
    virtual ~IArmazemTexto() = default;
    // True when the key holds a text.
    virtual bool Existe(const std::string& chave) = 0;
    // The key's text; empty when the key is absent.
    virtual std::string Ler(const std::string& chave) = 0;
    // Creates or replaces the key's text.
    virtual void Gravar(const std::string& chave, const std::string& conteudo) = 0;
    // Removes the key; nothing happens when it is absent.
    virtual void Excluir(const std::string& chave) = 0;
    // Runs acao, which re-reads keys and writes them back, as one unit
    // against other running copies of the program: none of them writes
    // between its reads and its writes. Stores that only one process uses
    // just run it.
    virtual void Alterar(const std::function<void()>& acao) { acao(); }
};

// One file per key below a folder. Texts are written as UTF-8 with CR LF
// after every line, through a temporary file that then replaces the old one.
class TArmazemAppData : public IArmazemTexto {
  public:
    // An empty pasta means the user data folder.
    explicit TArmazemAppData(const std::filesystem::path& pasta = {});

    const std::filesystem::path& Pasta() const { return pasta_; }
    // The file that holds a key; never outside Pasta(): "/" and "\" both
    // separate folders, ".." becomes "_", and a key that is absolute or holds
    // a drive ":" keeps only its file name.
    std::filesystem::path CaminhoDaChave(const std::string& chave) const;

    bool Existe(const std::string& chave) override;
    std::string Ler(const std::string& chave) override;
    void Gravar(const std::string& chave, const std::string& conteudo) override;
    void Excluir(const std::string& chave) override;

  private:
    std::filesystem::path pasta_;
};

// The texts in the armazem table of the database. Keys compare exactly
// ("Config.ini" and "config.ini" are two keys).
class TArmazemSqlite : public IArmazemTexto {
  public:
    // The database is not owned and must outlive the store. relogio gives the
    // local time stamped on writes (AgoraLocal when empty).
    explicit TArmazemSqlite(TBancoQuenvar& banco, std::function<double()> relogio = {});

    bool Existe(const std::string& chave) override;
    std::string Ler(const std::string& chave) override;
    void Gravar(const std::string& chave, const std::string& conteudo) override;
    void Excluir(const std::string& chave) override;
    // Inside one immediate transaction of the database (see
    // TBancoQuenvar::EmTransacao).
    void Alterar(const std::function<void()>& acao) override;

  private:
    TBancoQuenvar& banco_;
    std::function<double()> relogio_;
};

// Reads a document file as the folder store does: a byte-order mark selects
// UTF-8 or UTF-16 and is dropped, and every line is followed by CR LF.
// Raises EArmazem when the file cannot be read.
std::string LerArquivoTexto(const std::filesystem::path& arquivo);

// Moves the loose .json and .ini files found directly in pasta into the
// database: each file whose name (in lower case) is not yet a key is stored
// under that name and renamed with the suffix ".migrado". Files whose key
// exists stay as they are. A file that fails is left alone and the others go
// on. Returns how many files were imported.
int MigrarArquivosLegados(TBancoQuenvar& banco, const std::filesystem::path& pasta);

}  // namespace quenvar
