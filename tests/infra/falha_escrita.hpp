#pragma once
// Fault injection for file writes: runs an action in a forked child whose
// files cannot grow past a few bytes, so that a write fails midway exactly
// as on a full disk, and reports how the action ended there. Also lists the
// temporary files a failed write might have left.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar::teste {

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
    std::string codigo;
    char bloco[256];
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) != 0;) {
        if (n < 0) break;
        codigo.append(bloco, static_cast<size_t>(n));
    }
    ::close(canal[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "(outra)";
    return codigo;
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
