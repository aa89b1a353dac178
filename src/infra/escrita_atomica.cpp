#include "infra/escrita_atomica.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "infra/fs.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

std::string Motivo(int erro) {
    return MotivoDoSistema(erro);
}

// A name no other writer uses, hidden, beside the target: same folder, so the
// rename never crosses file systems.
fs::path NomeTemporario(const fs::path& destino) {
    static std::atomic<unsigned> contador{0};
    // Cut, so that a target name near the file system's limit still leaves
    // room for the suffix.
    const std::string nome = "." + destino.filename().string().substr(0, 100) + "." +
                             std::to_string(::getpid()) + "-" + std::to_string(++contador) + ".tmp";
    return destino.parent_path() / nome;
}

fs::path PastaDe(const fs::path& destino) {
    return destino.has_parent_path() ? destino.parent_path() : fs::path(".");
}

}  // namespace

TEscritaAtomica::TEscritaAtomica(const fs::path& destino, unsigned modo) : destino_(destino) {
    if (destino_.empty() || !destino_.has_filename())
        throw EEscritaArquivo("Nao foi possivel gravar o arquivo " + destino_.string() + ": nome invalido",
                              "nome invalido");
    struct stat atual {};
    bool manterModo = false;
    if (::lstat(destino_.c_str(), &atual) == 0) {
        if (S_ISREG(atual.st_mode)) {
            // Root passes every access check, so the owner's write bit decides too.
            if ((atual.st_mode & S_IWUSR) == 0 || ::access(destino_.c_str(), W_OK) != 0)
                Falhar("gravar", EACCES);
            modo = atual.st_mode & 07777;
            manterModo = true;
        } else if (!S_ISLNK(atual.st_mode)) {
            Falhar("gravar", S_ISDIR(atual.st_mode) ? EISDIR : EINVAL);
        }
    } else if (errno != ENOENT) {
        Falhar("gravar", errno);
    }
    temporario_ = NomeTemporario(destino_);
    fd_ = ::open(temporario_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
    if (fd_ < 0) {
        const int erro = errno;
        temporario_.clear();
        Falhar("criar", erro);
    }
    // A kept mode is the old file's own, not cut by the umask.
    if (manterModo && ::fchmod(fd_, modo) != 0) Falhar("gravar", errno);
}

TEscritaAtomica::~TEscritaAtomica() {
    if (!concluida_) Descartar();
}

void TEscritaAtomica::Escrever(std::string_view bytes) {
    if (fd_ < 0) Falhar("gravar", EBADF);
    size_t escrito = 0;
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + escrito, bytes.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Falhar("gravar", errno);
        if (n == 0) Falhar("gravar", EIO);
        escrito += static_cast<size_t>(n);
    }
}

void TEscritaAtomica::Preparar() {
    if (preparada_) return;
    if (fd_ < 0) Falhar("gravar", EBADF);
    if (::fsync(fd_) != 0) Falhar("gravar", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Falhar("gravar", errno);
    preparada_ = true;
}

void TEscritaAtomica::Concluir() {
    Preparar();
    if (::rename(temporario_.c_str(), destino_.c_str()) != 0) Falhar("substituir", errno);
    concluida_ = true;
    temporario_.clear();
    // The new name itself must survive a power cut.
    const int pasta = ::open(PastaDe(destino_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta < 0) return;
    const bool sincronizou = ::fsync(pasta) == 0 || errno == EINVAL;
    const int erro = errno;
    ::close(pasta);
    if (!sincronizou) Falhar("gravar", erro);
}

void TEscritaAtomica::Descartar() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporario_.empty() && !concluida_) ::unlink(temporario_.c_str());
    temporario_.clear();
}

void TEscritaAtomica::Falhar(const std::string& acao, int erro) {
    Descartar();
    throw EEscritaArquivo(
        "Nao foi possivel " + acao + " o arquivo " + destino_.string() + ": " + Motivo(erro), Motivo(erro));
}

TTrocaEmGrupo::~TTrocaEmGrupo() {
    if (confirmada_) return;
    for (auto it = feitas_.rbegin(); it != feitas_.rend(); ++it) {
        if (it->antigo.empty())
            ::unlink(it->destino.c_str());
        else
            ::rename(it->antigo.c_str(), it->destino.c_str());
    }
}

void TTrocaEmGrupo::Trocar(TEscritaAtomica& escrita) {
    const fs::path destino = escrita.Destino();
    escrita.Preparar();
    TTroca troca{destino, {}};
    struct stat atual {};
    if (::lstat(destino.c_str(), &atual) == 0) {
        // Moved, not linked: a removable drive's file system may have no
        // hard links.
        troca.antigo = NomeTemporario(destino);
        if (::rename(destino.c_str(), troca.antigo.c_str()) != 0) {
            const int erro = errno;
            escrita.Descartar();
            throw EEscritaArquivo(
                "Nao foi possivel substituir o arquivo " + destino.string() + ": " + Motivo(erro),
                Motivo(erro));
        }
    }
    try {
        escrita.Concluir();
    } catch (const EEscritaArquivo&) {
        if (escrita.Concluida())
            feitas_.push_back(troca);  // renamed, but the folder flush failed: undone with the rest
        else if (!troca.antigo.empty())
            ::rename(troca.antigo.c_str(), destino.c_str());
        throw;
    }
    feitas_.push_back(troca);
}

void TTrocaEmGrupo::Confirmar() noexcept {
    for (const auto& troca : feitas_)
        if (!troca.antigo.empty()) ::unlink(troca.antigo.c_str());
    confirmada_ = true;
}

void GravarArquivoAtomico(const fs::path& destino, std::string_view bytes, unsigned modo) {
    TEscritaAtomica escrita(destino, modo);
    escrita.Escrever(bytes);
    escrita.Concluir();
}

}  // namespace quenvar
