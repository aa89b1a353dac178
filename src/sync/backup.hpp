#pragma once
// The vault's backups without any window: the keychain kept in the store, the
// declaration files of a taxpayer's exercise, the encrypted backup built from
// them, written into a folder or uploaded to the platform, and the restore of
// a backup file into a folder. Every secret comes from the caller, which asks
// the user for it; nothing here asks anything.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cofre/arquivo.hpp"
#include "cofre/chaveiro.hpp"
#include "cripto/intf.hpp"
#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "infra/armazem.hpp"
#include "infra/fs.hpp"
#include "sync/cofre.hpp"
#include "sync/intf.hpp"

namespace quenvar {

// What a backup of one exercise takes: the declaration's files, in the
// collector's order, and the receipt number the backup's header carries
// (empty for a declaration never transmitted).
struct TArquivosBackup {
    std::string Recibo;
    std::vector<std::filesystem::path> Arquivos;
};

class TServicoBackup {
  public:
    // The keychain lives in the store under "chaveiro.json"; novoHttp gives
    // the platform's HTTP client of an upload; versao is the program version
    // the platform is told.
    TServicoBackup(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IArmazemTexto> armazem,
                   std::shared_ptr<ICripto> cripto, std::function<std::shared_ptr<IHttpClient>()> novoHttp,
                   std::string versao);

    TChaveiro& Chaveiro() { return chaveiro_; }

    // The taxpayer's files of the exercise, searched under raiz (the
    // declaration program's folder of the settings, blank for the default
    // places only); no files when the declaration is not on this computer.
    TArquivosBackup ArquivosDoAno(const TCpf& cpf, int exercicio, std::string_view raiz) const;

    // The master key that the vault password (comSenha) or the recovery code
    // opens; the caller wipes it. Raises ECriptoAutenticacao when the secret
    // is wrong and ECripto when the keychain is missing or damaged.
    TBytes AbrirChave(const std::string& segredo, bool comSenha);

    // The whole encrypted backup file of the exercise under the master key,
    // its header dated agora. Raises ECripto for a package or encryption
    // failure and EArquivo when a file cannot be read.
    TBytes Montar(const TBytes& chave, const TCpf& cpf, int exercicio, const TArquivosBackup& arquivos,
                  double agora) const;

    // Writes the backup into pasta under its standard name, whole or not at
    // all; returns its path. Raises EArquivo.
    std::filesystem::path Gravar(const std::filesystem::path& pasta, const TCpf& cpf, int exercicio,
                                 const TBytes& dados) const;

    // True when the settings hold the platform's server and API key; else
    // false with "plataforma_ausente" and the text that tells the user.
    bool PodeEnviar(TErroDominio& erro);

    // Uploads the backup with its SHA-256. False, with nothing sent, when
    // PodeEnviar refuses, and false with the platform's code and message when
    // it refuses the file.
    bool Enviar(const TCpf& cpf, int exercicio, const TBytes& dados, TBackupEnviado& enviado,
                TErroDominio& erro);

    // A backup file and its header, read without any key. Raises ECripto for
    // a file that is not a backup and EArquivo when it cannot be read.
    TBytes LerBackup(const std::filesystem::path& caminho, TCabecalhoQnvb& cabecalho) const;

    // Decrypts the backup and writes its files into pasta, all or nothing;
    // permitirSubstituir is asked once when files of those names exist there.
    // Returns the paths written (none after a refusal). Raises ECripto for a
    // wrong key or a damaged backup and EArquivo when pasta cannot take the
    // files. guardados (when given) receives the earlier versions an undo of
    // an interrupted restore there had to leave beside the user's files.
    std::vector<std::filesystem::path> Restaurar(
        const TBytes& chave, const TBytes& dados, const std::filesystem::path& pasta,
        const std::function<bool(int)>& permitirSubstituir,
        std::vector<std::filesystem::path>* guardados = nullptr) const;

  private:
    std::shared_ptr<IFileSystem> fs_;
    std::shared_ptr<IArmazemTexto> armazem_;
    std::shared_ptr<ICripto> cripto_;
    std::function<std::shared_ptr<IHttpClient>()> novoHttp_;
    std::string versao_;
    TChaveiro chaveiro_;
};

}  // namespace quenvar
