#include "infra/escrita_atomica.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "infra/fs.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

std::string Motivo(int erro) {
    return MotivoDoSistema(erro);
}

std::string Hexadecimal(std::string_view bytes) {
    static constexpr char digitos[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += digitos[b >> 4];
        hex += digitos[b & 0x0F];
    }
    return hex;
}

// Random bytes from the kernel, as lowercase hexadecimal.
std::string HexAleatorio(size_t bytes) {
    std::string aleatorio(bytes, '\0');
    size_t lidos = 0;
    while (lidos < bytes) {
        const ssize_t n = ::getrandom(aleatorio.data() + lidos, bytes - lidos, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lidos += static_cast<size_t>(n);
    }
    if (lidos < bytes) {
        std::ifstream urandom("/dev/urandom", std::ios::binary);
        if (!urandom.read(aleatorio.data(), static_cast<std::streamsize>(bytes)))
            throw EEscritaArquivo("Nao foi possivel sortear o nome de um arquivo temporario",
                                  "sem fonte de numeros aleatorios");
    }
    return Hexadecimal(aleatorio);
}

constexpr size_t TamanhoSorteio = 8;  // bytes, 16 hexadecimal digits
const char* const SufixoTemporario = ".tmp";
const char* const PrefixoDiario = ".quenvar-troca.";
const char* const SufixoDiario = ".diario";
const char* const PrimeiraLinhaDiario = "quenvar-troca 1";

// "<pid>-<random>": who made a hidden file, so that only the leftovers of a
// process that is gone are ever removed, and a part nobody can guess, so that
// an entry planted in advance cannot take a write's name.
std::string Marca() {
    return std::to_string(::getpid()) + "-" + HexAleatorio(TamanhoSorteio);
}

// The process named by a mark made by Marca; none when the text is not one.
std::optional<pid_t> ProcessoDaMarca(std::string_view marca) {
    const size_t traco = marca.find('-');
    if (traco == std::string_view::npos || traco == 0 || traco > 9) return std::nullopt;
    const std::string_view pid = marca.substr(0, traco), sorteio = marca.substr(traco + 1);
    if (sorteio.size() != 2 * TamanhoSorteio) return std::nullopt;
    for (const char c : pid)
        if (c < '0' || c > '9') return std::nullopt;
    for (const char c : sorteio)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    const long valor = std::stol(std::string(pid));
    if (valor <= 0) return std::nullopt;
    return static_cast<pid_t>(valor);
}

bool ProcessoTerminou(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A hidden name beside the target, "." + its name + "." + mark + ".tmp": same
// folder, so the rename never crosses file systems. The name is cut, so that
// a target name near the file system's limit still leaves room for the rest.
fs::path NomeTemporario(const fs::path& destino) {
    return destino.parent_path() /
           ("." + destino.filename().string().substr(0, 100) + "." + Marca() + SufixoTemporario);
}

// The process that made a temporary file of that name; none when the name
// does not have the shape NomeTemporario gives.
std::optional<pid_t> ProcessoDoTemporario(std::string_view nome) {
    const std::string_view sufixo = SufixoTemporario;
    if (nome.size() <= sufixo.size() || nome[0] != '.' || nome.substr(nome.size() - sufixo.size()) != sufixo)
        return std::nullopt;
    nome.remove_suffix(sufixo.size());
    const size_t ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto < 2) return std::nullopt;
    return ProcessoDaMarca(nome.substr(ponto + 1));
}

std::optional<pid_t> ProcessoDoDiario(std::string_view nome) {
    const std::string_view prefixo = PrefixoDiario, sufixo = SufixoDiario;
    if (nome.size() <= prefixo.size() + sufixo.size() || nome.substr(0, prefixo.size()) != prefixo ||
        nome.substr(nome.size() - sufixo.size()) != sufixo)
        return std::nullopt;
    return ProcessoDaMarca(nome.substr(prefixo.size(), nome.size() - prefixo.size() - sufixo.size()));
}

fs::path PastaDe(const fs::path& destino) {
    return destino.has_parent_path() ? destino.parent_path() : fs::path(".");
}

// Flushes a folder's entries to disk; 0, or the error. A file system that
// cannot flush a folder (EINVAL) counts as flushed.
int SincronizarPasta(const fs::path& pasta) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int erro = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return erro;
}

bool Existe(const fs::path& caminho) {
    struct stat info {};
    return ::lstat(caminho.c_str(), &info) == 0;
}

// Both names lead to the same file (two hard links).
bool MesmoArquivo(const fs::path& a, const fs::path& b) {
    struct stat x {
    }, y{};
    return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// --- Journal of a group swap: a first line naming the format, then one line
// per target, "<1 when the target existed, else 0> <target> <new file> <old
// entry's second name, or ->", each name in hexadecimal so that any byte of
// a file name survives.

std::optional<std::string> TextoDeHexadecimal(std::string_view hex) {
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string texto;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int alto = valor(hex[i]), baixo = valor(hex[i + 1]);
        if (alto < 0 || baixo < 0) return std::nullopt;
        texto += static_cast<char>(alto << 4 | baixo);
    }
    return texto;
}

// A single name inside the journal's folder, never a path that leaves it.
bool NomeSimples(const std::string& nome) {
    return !nome.empty() && nome != "." && nome != ".." && nome.find('/') == std::string::npos &&
           nome.find('\0') == std::string::npos;
}

std::string TextoDoDiario(const std::vector<TTrocaEmGrupo::TTroca>& trocas) {
    std::string texto = std::string(PrimeiraLinhaDiario) + "\n";
    for (const auto& t : trocas) {
        texto += (t.havia ? "1 " : "0 ") + Hexadecimal(t.destino) + " " + Hexadecimal(t.temporario) + " " +
                 (t.antigo.empty() ? std::string("-") : Hexadecimal(t.antigo)) + "\n";
    }
    return texto;
}

// False when the file cannot be read or is not a journal of this shape.
bool LerDiario(const fs::path& arquivo, std::vector<TTrocaEmGrupo::TTroca>& trocas) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::string linha;
    if (!entrada || !std::getline(entrada, linha) || linha != PrimeiraLinhaDiario) return false;
    while (std::getline(entrada, linha)) {
        std::string campos[4];
        size_t inicio = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t fim = i < 3 ? linha.find(' ', inicio) : linha.size();
            if (fim == std::string::npos) return false;
            campos[i] = linha.substr(inicio, fim - inicio);
            inicio = fim + 1;
        }
        TTrocaEmGrupo::TTroca t;
        if (campos[0] != "0" && campos[0] != "1") return false;
        t.havia = campos[0] == "1";
        const auto destino = TextoDeHexadecimal(campos[1]), temporario = TextoDeHexadecimal(campos[2]);
        const auto antigo = campos[3] == "-" ? std::optional<std::string>("") : TextoDeHexadecimal(campos[3]);
        if (!destino || !temporario || !antigo || !NomeSimples(*destino) || !NomeSimples(*temporario) ||
            (!antigo->empty() && !NomeSimples(*antigo)))
            return false;
        t.destino = *destino;
        t.temporario = *temporario;
        t.antigo = *antigo;
        trocas.push_back(std::move(t));
    }
    return !entrada.bad();
}

// Puts a folder back as it was before the swaps, whatever step each one
// reached; running it again changes nothing more.
void Desfazer(const fs::path& pasta, const std::vector<TTrocaEmGrupo::TTroca>& trocas) {
    for (auto it = trocas.rbegin(); it != trocas.rend(); ++it) {
        const fs::path destino = pasta / it->destino, temporario = pasta / it->temporario;
        if (!it->antigo.empty() && Existe(pasta / it->antigo)) {
            const fs::path antigo = pasta / it->antigo;
            // Renaming a link over another link to the same file leaves both.
            if (::rename(antigo.c_str(), destino.c_str()) == 0 && MesmoArquivo(antigo, destino))
                ::unlink(antigo.c_str());
        } else if (!it->havia && !Existe(temporario)) {
            ::unlink(destino.c_str());  // the new file had taken the name
        }
        ::unlink(temporario.c_str());
    }
    SincronizarPasta(pasta);
}

// The old entry's own bytes (or, for a link, the path it holds) under a
// second name, for a file system without hard links: written whole before it
// takes that name.
void CopiarAParte(const fs::path& destino, const fs::path& antigo, const struct stat& atual) {
    auto falha = [&](int erro) {
        return EEscritaArquivo("Nao foi possivel ler o arquivo " + destino.string() + ": " + Motivo(erro),
                               Motivo(erro));
    };
    if (S_ISLNK(atual.st_mode)) {
        std::error_code ec;
        const fs::path alvo = fs::read_symlink(destino, ec);
        if (ec) throw falha(ec.value());
        if (::symlink(alvo.c_str(), antigo.c_str()) != 0) throw falha(errno);
        return;
    }
    std::ifstream entrada(destino, std::ios::binary);
    if (!entrada) throw falha(errno);
    TEscritaAtomica copia(antigo, atual.st_mode & 07777);
    char bloco[65536];
    while (entrada.read(bloco, sizeof bloco) || entrada.gcount() > 0)
        copia.Escrever(std::string_view(bloco, static_cast<size_t>(entrada.gcount())));
    if (entrada.bad()) throw falha(EIO);
    copia.Concluir();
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
    // An entry already there under the drawn name (planted, or a leftover) is
    // never opened: another name is drawn, a bounded number of times.
    int erro = EEXIST;
    for (int tentativa = 0; tentativa < 16 && fd_ < 0 && erro == EEXIST; ++tentativa) {
        temporario_ = NomeTemporario(destino_);
        fd_ = ::open(temporario_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        erro = errno;
    }
    if (fd_ < 0) {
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
    if (const int erro = SincronizarPasta(PastaDe(destino_))) Falhar("gravar", erro);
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

TTrocaEmGrupo::TTrocaEmGrupo(std::function<void()> aCadaPasso)
    : aCadaPasso_(std::move(aCadaPasso)), nomeDiario_(PrefixoDiario + Marca() + SufixoDiario) {}

TTrocaEmGrupo::~TTrocaEmGrupo() {
    if (confirmada_) return;
    for (auto it = pastas_.rbegin(); it != pastas_.rend(); ++it) {
        Desfazer(it->pasta, it->trocas);
        ::unlink((it->pasta / nomeDiario_).c_str());
        SincronizarPasta(it->pasta);
    }
}

void TTrocaEmGrupo::Passo() const {
    if (aCadaPasso_) aCadaPasso_();
}

void TTrocaEmGrupo::GravarDiario(const TPastaGrupo& grupo) const {
    GravarArquivoAtomico(grupo.pasta / nomeDiario_, TextoDoDiario(grupo.trocas), 0600);
}

void TTrocaEmGrupo::Trocar(TEscritaAtomica& escrita) {
    TrocarTodas({&escrita});
}

void TTrocaEmGrupo::Trocar(const std::vector<std::unique_ptr<TEscritaAtomica>>& escritas) {
    std::vector<TEscritaAtomica*> lista;
    for (const auto& escrita : escritas) lista.push_back(escrita.get());
    TrocarTodas(lista);
}

void TTrocaEmGrupo::TrocarTodas(const std::vector<TEscritaAtomica*>& escritas) {
    struct TPendente {
        TEscritaAtomica* escrita;
        size_t pasta;
        size_t troca;  // in that folder's list
        struct stat atual;
    };
    std::vector<TPendente> pendentes;
    // The folders this call adds to, with how many targets each had before.
    std::vector<std::pair<size_t, size_t>> tocadas;
    auto descartarTodas = [&] {
        for (auto& [pasta, antes] : tocadas) pastas_[pasta].trocas.resize(antes);
        for (TEscritaAtomica* escrita : escritas) escrita->Descartar();
    };

    // Every target is recorded in its folder's journal before any of them
    // changes.
    try {
        for (TEscritaAtomica* escrita : escritas) {
            escrita->Preparar();
            const fs::path destino = escrita->Destino();
            const fs::path pasta = PastaDe(destino);
            auto grupo =
                std::find_if(pastas_.begin(), pastas_.end(), [&](const auto& g) { return g.pasta == pasta; });
            if (grupo == pastas_.end()) {
                // What an earlier, interrupted group left here is settled
                // before this one starts, so that the two never mix.
                LimparEscritasInterrompidas(pasta);
                grupo = pastas_.insert(pastas_.end(), TPastaGrupo{pasta, {}});
            }
            const auto indice = static_cast<size_t>(grupo - pastas_.begin());
            if (std::none_of(tocadas.begin(), tocadas.end(),
                             [&](const auto& t) { return t.first == indice; }))
                tocadas.emplace_back(indice, grupo->trocas.size());

            TPendente pendente{escrita, indice, grupo->trocas.size(), {}};
            TTroca troca;
            troca.destino = destino.filename().string();
            troca.temporario = escrita->Temporario().filename().string();
            troca.havia = ::lstat(destino.c_str(), &pendente.atual) == 0;
            if (troca.havia) troca.antigo = NomeTemporario(destino).filename().string();
            grupo->trocas.push_back(std::move(troca));
            pendentes.push_back(pendente);
        }
        for (size_t i = 0; i < tocadas.size(); ++i) {
            Passo();
            try {
                GravarDiario(pastas_[tocadas[i].first]);
            } catch (const EEscritaArquivo&) {
                // The folders whose journals were written keep these targets:
                // nothing changed there yet, and undoing them changes nothing.
                tocadas.erase(tocadas.begin(), tocadas.begin() + static_cast<std::ptrdiff_t>(i));
                throw;
            }
        }
    } catch (const EEscritaArquivo&) {
        descartarTodas();
        throw;
    }

    // A failure from here on is undone with the rest: the journals name every
    // target.
    for (const TPendente& pendente : pendentes) {
        const fs::path pasta = pastas_[pendente.pasta].pasta;
        const fs::path destino = pendente.escrita->Destino();
        const TTroca& troca = pastas_[pendente.pasta].trocas[pendente.troca];
        if (troca.havia) {
            // Linked, not moved: the target's name keeps the old file until
            // the new one replaces it in a single rename.
            Passo();
            const fs::path antigo = pasta / troca.antigo;
            if (::link(destino.c_str(), antigo.c_str()) != 0) {
                const int erro = errno;
                if (erro != EPERM && erro != EOPNOTSUPP && erro != ENOSYS && erro != EMLINK)
                    throw EEscritaArquivo(
                        "Nao foi possivel substituir o arquivo " + destino.string() + ": " + Motivo(erro),
                        Motivo(erro));
                CopiarAParte(destino, antigo, pendente.atual);
            }
        }
        Passo();
        pendente.escrita->Concluir();
    }
}

void TTrocaEmGrupo::Confirmar() noexcept {
    for (const auto& grupo : pastas_) {
        Passo();
        ::unlink((grupo.pasta / nomeDiario_).c_str());
        SincronizarPasta(grupo.pasta);
    }
    for (const auto& grupo : pastas_) {
        for (const auto& troca : grupo.trocas) {
            if (troca.antigo.empty()) continue;
            Passo();
            ::unlink((grupo.pasta / troca.antigo).c_str());
        }
    }
    confirmada_ = true;
}

void LimparEscritasInterrompidas(const fs::path& pasta) noexcept {
    try {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
            nomes.push_back(it->path().filename().string());

        // Journals first: the old entries they name look like leftovers.
        bool diarioIlegivel = false;
        for (const auto& nome : nomes) {
            const auto pid = ProcessoDoDiario(nome);
            if (!pid || !ProcessoTerminou(*pid)) continue;
            std::vector<TTrocaEmGrupo::TTroca> trocas;
            if (!LerDiario(pasta / nome, trocas)) {
                diarioIlegivel = true;
                continue;
            }
            Desfazer(pasta, trocas);
            ::unlink((pasta / nome).c_str());
            SincronizarPasta(pasta);
        }
        // A journal that cannot be read may still need the entries it names.
        if (diarioIlegivel) return;
        for (const auto& nome : nomes) {
            const auto pid = ProcessoDoTemporario(nome);
            if (!pid || !ProcessoTerminou(*pid)) continue;
            struct stat info {};
            const fs::path caminho = pasta / nome;
            if (::lstat(caminho.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
                ::unlink(caminho.c_str());
        }
    } catch (...) {
        // Left for the next time.
    }
}

void GravarArquivoAtomico(const fs::path& destino, std::string_view bytes, unsigned modo) {
    TEscritaAtomica escrita(destino, modo);
    escrita.Escrever(bytes);
    escrita.Concluir();
}

}  // namespace quenvar
