#pragma once
// The command-line update mode: a hidden copy of the program waits for the
// running copy to close, runs the downloaded installer silently, notes the
// outcome in the update folder and starts the program again.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

constexpr const char* ChaveAplicarAtualizacao = "--aplicar-atualizacao";

struct TResultadoAplicacao {
    bool Ok = false;      // the installer ran and returned 0
    int32_t Codigo = -1;  // the mode's exit code
    std::string Erro;     // the reason when not Ok
};

// True when an argument equals the switch without regard to case; caminho is
// the argument after the first such one (empty when it is the last).
bool ArgumentoAplicarAtualizacao(const std::vector<std::string>& argumentos, std::string& caminho);

// Empty when the path may be run, else the reason. The path is made absolute
// and normalised lexically; its folder must be exactly the update folder and
// it must be a regular file (not a link).
std::string ValidarCaminhoInstalador(std::string_view caminho);
bool CaminhoInstaladorValido(std::string_view caminho);

// The lock file that stands for the single-instance mutex
// "Quenvar.SingleInstance": in $XDG_RUNTIME_DIR, else beside the update folder.
std::filesystem::path ArquivoInstanciaUnica();

// Held by every normally started copy for its whole run: a shared lock on
// the lock file, opened close-on-exec so that no child inherits it.
class TInstanciaUnica {
  public:
    TInstanciaUnica();
    ~TInstanciaUnica();
    TInstanciaUnica(const TInstanciaUnica&) = delete;
    TInstanciaUnica& operator=(const TInstanciaUnica&) = delete;
    bool Ativa() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// True as soon as no copy holds the lock; false when segundos expire first.
// Polls every 200 ms.
bool AguardarFimDaInstancia(int32_t segundos);

// Runs the installer with "/SILENT /NORESTART" in its folder (no shell) and
// waits for it. True when it returns 0. codigo: its exit code, 128 + the
// signal when it was killed, or the system error when it could not start.
bool ExecutarInstalador(const std::filesystem::path& caminho, int32_t& codigo);

// Starts the program again (this executable, without arguments), detached.
void ReiniciarPrograma();

// Starts a copy of the program in update mode with the installer's path;
// an invalid path starts nothing and gives false.
bool IniciarAplicacao(const std::filesystem::path& caminho);

// The whole mode. reiniciar starts the program again (ReiniciarPrograma
// unless given).
TResultadoAplicacao AplicarAtualizacao(std::string_view caminho, int32_t segundos,
                                       const std::function<void()>& reiniciar = ReiniciarPrograma);

// The last-attempt note "ultima-tentativa.txt" of the update folder.
void GravarUltimaTentativa(std::string_view versao, int32_t codigo);
bool LerUltimaTentativa(std::string& versao, int32_t& codigo);
void ApagarUltimaTentativa();

}  // namespace quenvar
