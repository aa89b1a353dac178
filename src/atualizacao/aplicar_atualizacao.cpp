/*
 * Carries out an update in two processes. The running copy calls IniciarAplicacao, which starts a
 * second copy with the update switch and the installer's path. That copy's work is
 * AplicarAtualizacao: it validates the path again, waits for the running copies to end, runs the
 * installer, notes the outcome and starts the program again. The waiting rests on a lock file, on
 * which TInstanciaUnica holds a shared lock while AguardarFimDaInstancia probes for an exclusive
 * one. The note outlives the process, so a later start can read it with LerUltimaTentativa.
 */
#include "atualizacao/aplicar_atualizacao.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "atualizacao/atualizador.hpp"
#include "domain/comum.hpp"
#include "infra/escrita_atomica.hpp"

// Handed to each child, so that a second copy works out the same update folder and lock file as
// the one that started it.
extern char** environ;

namespace quenvar {

namespace fs = std::filesystem;

namespace {

constexpr const char* NomeNota = "ultima-tentativa.txt";

fs::path ProprioExecutavel() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Once the installer has replaced the program's file, the kernel names
    // the image still running "<path> (deleted)"; the new program is at the
    // path itself, and that is the one to start again.
    const std::string texto = exe.string();
    constexpr std::string_view apagado = " (deleted)";
    // The file must also be absent under the full name, since a real program could be called that.
    // With "/opt/q/app (deleted)" missing from disk, the result is "/opt/q/app".
    if (texto.size() > apagado.size() && texto.ends_with(apagado) && !fs::exists(exe, ec))
        return fs::path(texto.substr(0, texto.size() - apagado.size()));
    return exe;
}

// Starts a program with an argument vector, without a shell; pid of the
// child, or -errno.
pid_t Iniciar(const std::vector<std::string>& argumentos, const fs::path& pasta) {
    // The pointers borrow the strings of argumentos, which must stay alive until posix_spawn
    // returns; the closing null marks the end of the vector.
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    if (!pasta.empty()) posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    pid_t pid = 0;
    const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    return erro == 0 ? pid : -erro;
}

// O_NOFOLLOW makes the open fail when the lock's name is a symbolic link. Errors in creating the
// folder are ignored here because the open then fails and gives -1.
int AbrirTrava() {
    const fs::path arquivo = ArquivoInstanciaUnica();
    std::error_code ec;
    fs::create_directories(arquivo.parent_path(), ec);
    return ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

bool ArgumentoAplicarAtualizacao(const std::vector<std::string>& argumentos, std::string& caminho) {
    caminho.clear();
    for (size_t i = 0; i < argumentos.size(); ++i) {
        if (Minusculas(argumentos[i]) != ChaveAplicarAtualizacao) continue;
        if (i + 1 < argumentos.size()) caminho = argumentos[i + 1];
        return true;
    }
    return false;
}

std::string ValidarCaminhoInstalador(std::string_view caminho) {
    const std::string aparado = Aparar(caminho);
    if (aparado.empty()) return "caminho vazio";
    const fs::path p(aparado);
    if (Minusculas(p.extension().string()) != ".exe") return "caminho nao aponta para um .exe";
    if (p.filename().string().rfind("Quenvar-Setup-", 0) != 0) return "nome fora do padrao Quenvar-Setup-";
    std::error_code ec;
    // Normalising first resolves ".." by text, so "update/../x.exe" is compared by the folder it
    // really names and is refused.
    const fs::path absoluto = fs::absolute(p, ec).lexically_normal();
    fs::path pasta;
    try {
        pasta = PastaAtualizacao().lexically_normal();
    } catch (const EAtualizacao&) {
        return "caminho fora da pasta de atualizacao";
    }
    while (pasta.has_relative_path() && !pasta.has_filename()) pasta = pasta.parent_path();
    if (ec || absoluto.parent_path() != pasta) return "caminho fora da pasta de atualizacao";
    // symlink_status looks at the entry itself, so a link to a regular file does not pass.
    if (!fs::is_regular_file(fs::symlink_status(absoluto, ec)))
        return "o instalador nao esta mais na pasta — provavelmente um antivirus o removeu depois do "
               "download";
    return {};
}

bool CaminhoInstaladorValido(std::string_view caminho) {
    return ValidarCaminhoInstalador(caminho).empty();
}

// Holder and waiter both take the path from here and must get the same one, or the wait would end
// while a copy still runs. Without XDG_RUNTIME_DIR, the EAtualizacao of PastaAtualizacao can come
// through.
fs::path ArquivoInstanciaUnica() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return fs::path(runtime) / "Quenvar.SingleInstance.lock";
    return PastaAtualizacao().parent_path() / "Quenvar.SingleInstance.lock";
}

TInstanciaUnica::TInstanciaUnica() {
    fd_ = AbrirTrava();
    // Shared locks do not exclude each other, so several copies can run at once. When the lock is
    // refused fd_ returns to -1, which Ativa reports and the destructor skips.
    if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TInstanciaUnica::~TInstanciaUnica() {
    if (fd_ >= 0) ::close(fd_);
}

bool AguardarFimDaInstancia(int32_t segundos) {
    int64_t esperado = 0;
    for (;;) {
        // Only the sleeps are counted. One second gives five probes, at 0, 200, 400, 600 and 800
        // ms, and then false; zero seconds gives false without a probe.
        if (esperado >= static_cast<int64_t>(segundos) * 1000) return false;
        // Every running copy holds a shared lock; an exclusive one is granted
        // only when none is left.
        const int fd = AbrirTrava();
        // A lock file that cannot be opened counts as still held, so the wait goes on until the
        // time is up. Closing the descriptor drops the exclusive lock at once: it is a probe and
        // is not kept during the installation.
        if (fd >= 0) {
            const bool livre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (livre) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        esperado += 200;
    }
}

bool ExecutarInstalador(const fs::path& caminho, int32_t& codigo) {
    codigo = -1;
    const pid_t pid = Iniciar({caminho.string(), "/SILENT", "/NORESTART"}, caminho.parent_path());
    // Iniciar returns the system error negated, so the sign is turned back for the caller.
    if (pid < 0) {
        codigo = -pid;
        return false;
    }
    int estado = 0;
    // A signal may interrupt the wait while the installer is still running; only that error is
    // retried.
    while (::waitpid(pid, &estado, 0) < 0) {
        if (errno != EINTR) {
            codigo = errno;
            return false;
        }
    }
    if (WIFEXITED(estado)) {
        codigo = WEXITSTATUS(estado);
        return codigo == 0;
    }
    // Killed by a signal: a failure, never a success.
    codigo = WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : -1;
    return false;
}

void ReiniciarPrograma() {
    const fs::path exe = ProprioExecutavel();
    if (!exe.empty()) Iniciar({exe.string()}, exe.parent_path());
}

bool IniciarAplicacao(const fs::path& caminho) {
    // Checked before spawning, so the caller learns of a bad path while it is still open. The new
    // copy checks again, because the file may change in between.
    if (!CaminhoInstaladorValido(caminho.string())) return false;
    const fs::path exe = ProprioExecutavel();
    if (exe.empty()) return false;
    return Iniciar({exe.string(), ChaveAplicarAtualizacao, caminho.string()}, exe.parent_path()) > 0;
}

TResultadoAplicacao AplicarAtualizacao(std::string_view caminho, int32_t segundos,
                                       const std::function<void()>& reiniciar) {
    TResultadoAplicacao r;
    // A refused path returns before the wait and without calling reiniciar; a timeout and a
    // finished installer both call it. In the first two cases Codigo keeps its initial -1.
    r.Erro = ValidarCaminhoInstalador(caminho);
    if (!r.Erro.empty()) return r;
    if (!AguardarFimDaInstancia(segundos)) {
        r.Erro = "o aplicativo continuou aberto";
        if (reiniciar) reiniciar();
        return r;
    }
    const fs::path instalador = fs::absolute(fs::path(Aparar(caminho))).lexically_normal();
    r.Ok = ExecutarInstalador(instalador, r.Codigo);
    if (!r.Ok) r.Erro = "o instalador voltou " + std::to_string(r.Codigo);
    // Written for failures as well as successes, and before the restart, so that the new copy
    // finds it.
    try {
        GravarUltimaTentativa(VersaoDoInstalador(instalador), r.Codigo);
    } catch (const std::exception&) {
        // The installer has run: the program must come back even when the note
        // cannot be written. The next start then just has no outcome to report.
    }
    if (reiniciar) reiniciar();
    return r;
}

void GravarUltimaTentativa(std::string_view versao, int32_t codigo) {
    // VersaoDoInstalador gives an empty text for a name it cannot read, and then no note is
    // written.
    if (versao.empty()) return;
    const fs::path pasta = PastaAtualizacao();
    // A missing update folder is made for the user alone, as the download
    // makes it.
    fs::create_directories(pasta.parent_path());
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw EAtualizacao("Nao foi possivel criar " + pasta.string());
    const fs::path nota = pasta / NomeNota;
    try {
        // Two lines, the version and then the code, as in "2.4.1\r\n0\r\n"; LerUltimaTentativa
        // depends on that order.
        GravarArquivoAtomico(nota, std::string(versao) + "\r\n" + std::to_string(codigo) + "\r\n", 0600);
    } catch (const EEscritaArquivo& e) {
        throw EAtualizacao("Nao foi possivel gravar " + nota.string() + ": " + e.Causa);
    }
}

bool LerUltimaTentativa(std::string& versao, int32_t& codigo) {
    versao.clear();
    codigo = 0;
    std::ifstream f(PastaAtualizacao() / NomeNota, std::ios::binary);
    if (!f) return false;
    std::string linha;
    if (!std::getline(f, linha)) return false;
    versao = Aparar(linha);
    if (std::getline(f, linha)) {
        const std::string t = Aparar(linha);
        try {
            size_t usados = 0;
            const long v = std::stol(t, &usados);
            // The whole line must be a number: "3x" uses one of two characters and gives 0. Empty
            // or out-of-range text makes stol throw, which also gives 0.
            codigo = usados == t.size() ? static_cast<int32_t>(v) : 0;
        } catch (const std::exception&) {
            codigo = 0;
        }
    }
    return !versao.empty();
}

// A note that is already gone is no error, but PastaAtualizacao can still raise when no user
// folder is known.
void ApagarUltimaTentativa() {
    std::error_code ec;
    fs::remove(PastaAtualizacao() / NomeNota, ec);
}

}  // namespace quenvar
