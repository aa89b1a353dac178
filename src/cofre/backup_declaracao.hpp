#pragma once
// A taxpayer's backup of one exercise, without any window: which of the
// declaration program's files make up the declaration, the encrypted backup
// file built from them under the vault's master key, and the restore that
// writes a backup's files into a folder the user chose. The declaration
// program's folders are only read.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cofre/arquivo.hpp"
#include "cripto/intf.hpp"
#include "domain/tipos.hpp"
#include "infra/fs.hpp"

namespace quenvar {

// The paths of the files that make up the taxpayer's declaration of the
// exercise: every file of the declaration's folder (the data folder + the
// CPF's digits), then every receipt of that CPF and exercise in the folder of
// transmitted declarations, each in listing order. The declaration is the one
// TLeitorRfb reads (TLeitorRfb::LocalizarDeclaracao): recibo receives the
// receipt number of that index entry. The installations are searched under
// raiz (the declaration program's folder of the settings, blank when none is
// set) and then in the default places. Empty, with an empty recibo, when the
// exercise is not installed, has no index, the index cannot be read or holds
// no entry of the CPF.
std::vector<std::filesystem::path> ArquivosDaDeclaracao(const std::shared_ptr<IFileSystem>& fs, int exercicio,
                                                        std::string& recibo, const TCpf& cpf,
                                                        std::string_view raiz = {});

// The receipt number of an index entry as the backup's header and the vault
// window show it: trimmed, and empty for a declaration never transmitted,
// for which the declaration program writes ten zeros.
std::string ReciboDoIndice(std::string_view numero);

// "Quenvar-" + the CPF's digits + "-" + the exercise + ".qnvb".
std::string NomeArquivoBackup(const TCpf& cpf, int exercicio);

// A local date-time (days since 30 December 1899) as "yyyy-mm-ddThh:nn:ss".
std::string MomentoBackup(double dataHora);

// The header the vault gives a backup: the CPF's digits, the exercise, the
// receipt number, the creation moment and the program's name.
TCabecalhoQnvb CabecalhoDoBackup(const TCpf& cpf, int exercicio, const std::string& recibo, double agora);

// The whole encrypted backup file: one package item per path (its name
// without folder, its full path and its bytes read through fs), packed and
// encrypted under the master key. Raises ECripto for a package or encryption
// failure and EArquivo when a file cannot be read.
TBytes MontarBackupCifrado(const std::shared_ptr<ICripto>& cripto, const IFileSystem& fs,
                           const TBytes& chaveMestra, const TCpf& cpf, int exercicio,
                           const std::string& recibo, const std::vector<std::filesystem::path>& arquivos,
                           double agora);

// Writes a file through GravarArquivoAtomico, so that a failure never leaves
// a half-written file and an existing link of that name is replaced, not
// followed. Raises EArquivo.
void GravarArquivoSubstituindo(const std::filesystem::path& destino, const TBytes& bytes);

// Writes the backup file into the folder under NomeArquivoBackup; returns its
// path. Raises EArquivo when it cannot be written.
std::filesystem::path GravarBackup(const std::filesystem::path& pasta, const TCpf& cpf, int exercicio,
                                   const TBytes& dados);

// Decrypts and unpacks a backup and writes each of its files, in package
// order, into pasta under its sanitised name (SanitizarNomeEntrada), so
// nothing is written outside pasta. Everything is decrypted and verified
// before the first file is written: a wrong key, a damaged file or an invalid
// package raises ECripto and writes nothing. When entries of those names
// already exist in pasta, permitirSubstituir (when given) is asked once with
// how many; a refusal writes nothing and returns an empty list. All or
// nothing: every file is first written whole under a temporary name in pasta
// and takes its name only when all are written; on any failure pasta is left
// as it was and EArquivo is raised. A restore into pasta that a crash cut
// short is undone before anything is counted or asked; a file the user saved
// there since is kept, and the earlier version that undo could not put back
// is left beside it under a visible name, added to guardados (when given)
// for the user to be told, whatever the restore's outcome after the key was
// accepted. Returns the paths written.
std::vector<std::filesystem::path> RestaurarBackup(const std::shared_ptr<ICripto>& cripto,
                                                   const TBytes& chaveMestra, const TBytes& dados,
                                                   const std::filesystem::path& pasta,
                                                   const std::function<bool(int)>& permitirSubstituir = {},
                                                   std::vector<std::filesystem::path>* guardados = nullptr);

}  // namespace quenvar
