#pragma once
// Fault injection for file writes: runs an action in a forked child whose
// files cannot grow past a few bytes, so that a write fails midway exactly
// as on a full disk, and reports how the action ended there; or kills a
// child midway through a group swap. Also lists the temporary files a failed
// write might have left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "domain/comum.hpp"
#include "infra/escrita_atomica.hpp"

namespace quenvar::teste {

// What is read from fd until its other end is closed; fd is closed then.
inline std::string LerAteOFim(int fd) {
    std::string lido;
    char bloco[256];
    for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
        if (n > 0)
            lido.append(bloco, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(fd);
    return lido;
}

// How the action ended in the child: the code of the EQuenvar it raised,
// "(nenhuma)" when it returned, "(outra)" for any other exception or an
// abnormal end of the child.
inline std::string CodigoSobLimiteDeArquivo(const std::function<void()>& acao, rlim_t limite = 64) {
    int canal[2];
    if (::pipe(canal) != 0) return "(pipe)";
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        // Without the signal ignored the child would die at the limit; with
        // it, the write that crosses the limit fails with EFBIG.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limite, limite};
        ::setrlimit(RLIMIT_FSIZE, &r);
        std::string codigo;
        try {
            acao();
            codigo = "(nenhuma)";
        } catch (const EQuenvar& e) {
            codigo = e.Codigo;
        } catch (...) {
            codigo = "(outra)";
        }
        const ssize_t n = ::write(canal[1], codigo.data(), codigo.size());
        ::_exit(n == static_cast<ssize_t>(codigo.size()) ? 0 : 1);
    }
    ::close(canal[1]);
    const std::string codigo = LerAteOFim(canal[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "(outra)";
    return codigo;
}

// Children a test killed, left unreaped until that test ends: the id of each
// is the mark of the hidden files it left. Reaped at once, the id could go to
// another process (ids go round in minutes on a busy machine) while the test
// still looks at those files, which would then read as a live copy's.
class TColheitaAoFimDoTeste : public ::testing::EmptyTestEventListener {
  public:
    // How the child ended (as waitid tells it), once it has; it stays a
    // zombie until the running test ends.
    static siginfo_t Esperar(pid_t pid) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        const std::lock_guard<std::mutex> trava(Mutex());
        Pendentes().push_back(pid);
        return info;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::lock_guard<std::mutex> trava(Mutex());
        for (const pid_t pid : Pendentes()) ::waitpid(pid, nullptr, 0);
        Pendentes().clear();
    }

  private:
    static std::vector<pid_t>& Pendentes() {
        static std::vector<pid_t> pendentes;
        return pendentes;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
};
inline const bool kColheitaAoFimDoTeste = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TColheitaAoFimDoTeste);
    return true;
}();

// A process that has ended, left unreaped until the test ends: its id is
// the mark of the hidden files a killed copy leaves (see
// TColheitaAoFimDoTeste).
class TProcessoTerminado {
  public:
    TProcessoTerminado() : pid_(::fork()) {
        if (pid_ == 0) ::_exit(0);
        TColheitaAoFimDoTeste::Esperar(pid_);
    }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_;
};

// Puts arquivos (target, content) in place as one group in a forked child,
// all in one call when deUmaVez, else one call per file, killed with SIGKILL,
// as by a crash, at the first step of the swap for which
// morrer(passo, confirmando) is true: passo counts the swap's steps from 1,
// confirmando tells that every file is in place and the group is being
// confirmed. True when the child was killed, false when it finished.
inline bool TrocaEmGrupoInterrompida(
    const std::vector<std::pair<std::filesystem::path, std::string>>& arquivos,
    const std::function<bool(int, bool)>& morrer, bool deUmaVez = true) {
    const pid_t filho = ::fork();
    if (filho == 0) {
        try {
            std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
            for (const auto& [destino, conteudo] : arquivos) {
                escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
                escritas.back()->Escrever(conteudo);
                escritas.back()->Preparar();
            }
            int passo = 0;
            bool confirmando = false;
            TTrocaEmGrupo troca([&] {
                if (morrer(++passo, confirmando)) ::raise(SIGKILL);
            });
            if (deUmaVez)
                troca.Trocar(escritas);
            else
                for (auto& escrita : escritas) troca.Trocar(*escrita);
            confirmando = true;
            troca.Confirmar();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    const siginfo_t fim = TColheitaAoFimDoTeste::Esperar(filho);
    return fim.si_code == CLD_KILLED && fim.si_status == SIGKILL;
}

// Names of the entries of pasta, sorted; hidden temporary files included.
inline std::vector<std::string> EntradasDaPasta(const std::filesystem::path& pasta) {
    std::vector<std::string> nomes;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        nomes.push_back(it->path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

}  // namespace quenvar::teste
