#include "infra/escrita_atomica.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
// Where an undo takes an entry while it checks what came out of a name. What
// an undo killed there leaves is removed only when it is its group's new
// file; anything else may be what the user saved.
const char* const SufixoDesfazendo = ".desfazendo";
const char* const PrefixoDiario = ".quenvar-troca.";
const char* const SufixoDiario = ".diario";
const char* const PrimeiraLinhaDiario = "quenvar-troca 2";
const char* const MarcaFeito = " feito";  // after the first line's text, in a done group's journal
constexpr off_t TamanhoMaximoDiario = 1 << 20;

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
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // One that has ended but that its parent has not yet reaped has closed
    // its files and let go of its locks, and does nothing more: a cleanup
    // that waited for its lock finds it so.
    std::ifstream estado("/proc/" + std::to_string(pid) + "/stat");
    std::string linha;
    if (!std::getline(estado, linha)) return false;
    const size_t nome = linha.rfind(')');
    return nome != std::string::npos && nome + 2 < linha.size() &&
           (linha[nome + 2] == 'Z' || linha[nome + 2] == 'X');
}

// A target's name as its hidden names hold it: cut, so that a target name
// near the file system's limit still leaves room for the rest.
constexpr size_t TamanhoNomeNoOculto = 100;
std::string NomeNoOculto(const std::string& destino) {
    return destino.substr(0, TamanhoNomeNoOculto);
}

// A hidden name beside the target, "." + its name + "." + mark + suffix:
// same folder, so a rename never crosses file systems. Every hidden name
// beside a target is made here and read by LerNomeOculto, so that what the
// cleanup trusts is what the writer made.
fs::path NomeOculto(const fs::path& destino, std::string_view sufixo) {
    return destino.parent_path() /
           ("." + NomeNoOculto(destino.filename().string()) + "." + Marca() + std::string(sufixo));
}

fs::path NomeTemporario(const fs::path& destino) {
    return NomeOculto(destino, SufixoTemporario);
}

// What a hidden name of that suffix tells: the target's name (as cut) and
// the process that made it; none when the name does not have that shape.
struct TNomeOculto {
    std::string destino;
    pid_t pid;
};
std::optional<TNomeOculto> LerNomeOculto(std::string_view nome, std::string_view sufixo) {
    if (nome.size() <= sufixo.size() || nome[0] != '.' || nome.substr(nome.size() - sufixo.size()) != sufixo)
        return std::nullopt;
    nome.remove_suffix(sufixo.size());
    const size_t ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto < 2) return std::nullopt;
    const auto pid = ProcessoDaMarca(nome.substr(ponto + 1));
    if (!pid) return std::nullopt;
    return TNomeOculto{std::string(nome.substr(1, ponto - 1)), *pid};
}

std::optional<pid_t> ProcessoDoTemporario(std::string_view nome) {
    const auto oculto = LerNomeOculto(nome, SufixoTemporario);
    if (!oculto) return std::nullopt;
    return oculto->pid;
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

// Takes an exclusive lock on a folder, held while the descriptor returned
// stays open: copies of the program take turns at a folder's journals. -1,
// with errno, when it was not taken: EWOULDBLOCK when another holds it and
// esperar is false; anything else where the folder cannot be locked, and
// the work there goes on unlocked, as it always did.
int TravarPasta(const fs::path& pasta, bool esperar) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int resultado;
    while ((resultado = ::flock(fd, LOCK_EX | (esperar ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    if (resultado == 0) return fd;
    const int erro = errno;
    ::close(fd);
    errno = erro;
    return -1;
}

// LimparEscritasInterrompidas, for a caller that already holds the folder's
// lock, or could not take it.
std::vector<fs::path> LimparSemTravar(const fs::path& pasta) noexcept;

using TIdentidade = TTrocaEmGrupo::TIdentidade;
using TTroca = TTrocaEmGrupo::TTroca;

// FNV-1a, 64 bits: cheap, and enough to tell bytes rewritten in place from
// those a group wrote, even when size and modification time stay the same.
constexpr uint64_t InicioResumo = 14695981039346656037ull;
constexpr uint64_t PrimoResumo = 1099511628211ull;

void Resumir(uint64_t& resumo, std::string_view bytes) {
    for (const char c : bytes) {
        resumo ^= static_cast<unsigned char>(c);
        resumo *= PrimoResumo;
    }
}

TIdentidade IdentidadeDe(const struct stat& info, char tipo, std::optional<uint64_t> resumo = {}) {
    TIdentidade id;
    id.tipo = tipo;
    id.dispositivo = info.st_dev;
    id.inode = info.st_ino;
    id.tamanho = info.st_size;
    id.modificadoSeg = info.st_mtim.tv_sec;
    id.modificadoNs = info.st_mtim.tv_nsec;
    id.temResumo = resumo.has_value();
    id.resumo = resumo.value_or(0);
    return id;
}

// What lies under a name, never followed when it is a link; none when
// nothing does. An entry that cannot be examined has the kind '?', which
// matches nothing.
std::optional<TIdentidade> Identificar(const fs::path& caminho, struct stat* informacao = nullptr) {
    struct stat info {};
    if (::lstat(caminho.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return TIdentidade{};
    }
    if (informacao) *informacao = info;
    TIdentidade id = IdentidadeDe(info, '?');
    uint64_t resumo = InicioResumo;
    if (S_ISLNK(info.st_mode)) {
        id.tipo = 'l';
        std::string alvo(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t n = ::readlink(caminho.c_str(), alvo.data(), alvo.size());
        if (n >= 0 && n == info.st_size) {
            Resumir(resumo, std::string_view(alvo.data(), static_cast<size_t>(n)));
            id.temResumo = true;
        }
    } else if (S_ISREG(info.st_mode)) {
        id.tipo = 'a';
        const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat aberto {};
        if (fd >= 0 && ::fstat(fd, &aberto) == 0 && aberto.st_dev == info.st_dev &&
            aberto.st_ino == info.st_ino) {
            char bloco[65536];
            off_t lidos = 0;
            ssize_t n;
            while ((n = ::read(fd, bloco, sizeof bloco)) != 0) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                Resumir(resumo, std::string_view(bloco, static_cast<size_t>(n)));
                lidos += n;
            }
            // Bytes that changed size while being read are no known content.
            id.temResumo = n == 0 && lidos == info.st_size;
        }
        if (fd >= 0) ::close(fd);
    }
    id.resumo = resumo;
    return id;
}

bool MesmoInode(const TIdentidade& a, const TIdentidade& b) {
    return a.tipo != '?' && a.tipo == b.tipo && a.dispositivo == b.dispositivo && a.inode == b.inode;
}

// The same file as recorded, by what a look at its name tells: a file that
// later gets the inode of one removed since has another size or time.
bool MesmoArquivo(const TIdentidade& a, const TIdentidade& b) {
    return MesmoInode(a, b) && a.tamanho == b.tamanho && a.modificadoSeg == b.modificadoSeg &&
           a.modificadoNs == b.modificadoNs;
}

// The very entry a group left, unchanged: same file, size, modification time
// and bytes.
bool MesmaEntrada(const TIdentidade& a, const TIdentidade& b) {
    return MesmoInode(a, b) && a.tamanho == b.tamanho && a.modificadoSeg == b.modificadoSeg &&
           a.modificadoNs == b.modificadoNs && a.temResumo && b.temResumo && a.resumo == b.resumo;
}

// The entry kept aside for a target: the old entry itself, linked aside
// (whatever was written into it through an open file since), or its copy,
// byte for byte.
bool EntradaGuardada(const TIdentidade& guardada, const TIdentidade& anterior) {
    if (MesmoInode(guardada, anterior)) return true;
    return guardada.tipo != '?' && guardada.tipo == anterior.tipo && guardada.temResumo &&
           anterior.temResumo && guardada.tamanho == anterior.tamanho && guardada.resumo == anterior.resumo;
}

// Renames without ever replacing an entry; 0, or -1 with errno (EEXIST when
// the name is taken). A file system without that rename gets a second link,
// which never replaces either. One with neither refuses (EOPNOTSUPP): a look
// before a plain rename would leave a moment in which a save made at para is
// replaced.
int RenomearSemSubstituir(const fs::path& de, const fs::path& para) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(de.c_str(), para.c_str()) == 0) {
        ::unlink(de.c_str());
        return 0;
    }
    if (errno == EPERM || errno == ENOSYS) errno = EOPNOTSUPP;
    return -1;
}

// Exchanges the entries at a and b, both of which must exist; false, with
// errno, when they were not (EINVAL: the file system cannot exchange).
bool Trocar(const fs::path& a, const fs::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// An entry that cannot go back under its target's name, moved to the first
// free NomeVersaoAnterior beside it, never over anything, and that path added
// to guardados for the user to be told. False when it stays where it is.
bool GuardarComNomeVisivel(const fs::path& pasta, const std::string& destino, const fs::path& caminho,
                           std::vector<fs::path>& guardados) {
    for (int vez = 1; vez <= 100; ++vez) {
        const fs::path visivel = pasta / NomeVersaoAnterior(destino, vez);
        if (RenomearSemSubstituir(caminho, visivel) == 0) {
            guardados.push_back(visivel);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return false;
}

// Moves the entry at caminho to a fresh hidden name of this process's own,
// never over anything, so that what it is can be checked where nobody else
// writes. None, with errno, when it could not be moved (EOPNOTSUPP: the file
// system cannot rename without replacing).
std::optional<fs::path> TomarParaConferir(const fs::path& pasta, const std::string& destino,
                                          const fs::path& caminho) {
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        const fs::path privado = NomeOculto(pasta / destino, SufixoDesfazendo);
        if (::renameat2(AT_FDCWD, caminho.c_str(), AT_FDCWD, privado.c_str(), RENAME_NOREPLACE) == 0)
            return privado;
        if (errno == EINVAL || errno == ENOSYS) errno = EOPNOTSUPP;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// --- Journal of a group swap: a first line naming the format (followed by
// MarcaFeito once the group is done), then one line per target, "<1 when the
// target existed, else 0> <target> <new file> <old entry's second name, or
// -> <new file's identity> <old entry's identity, or ->", each name in
// hexadecimal so that any byte of a file name survives, each identity as
// "<kind>,<device>,<inode>,<size>,<seconds>,<nanoseconds>,<digest or ->".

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

// A hidden name NomeTemporario gives for destino in the process pid.
bool NomeDoGrupo(std::string_view nome, const std::string& destino, pid_t pid) {
    const auto oculto = LerNomeOculto(nome, SufixoTemporario);
    return oculto && oculto->pid == pid && oculto->destino == NomeNoOculto(destino);
}

std::string TextoDaIdentidade(const TIdentidade& id) {
    char resumo[17];
    std::snprintf(resumo, sizeof resumo, "%016llx", static_cast<unsigned long long>(id.resumo));
    return std::string(1, id.tipo) + "," + std::to_string(id.dispositivo) + "," + std::to_string(id.inode) +
           "," + std::to_string(id.tamanho) + "," + std::to_string(id.modificadoSeg) + "," +
           std::to_string(id.modificadoNs) + "," + (id.temResumo ? std::string(resumo) : std::string("-"));
}

template <typename T>
bool LerNumero(std::string_view texto, T& valor, int base = 10) {
    const char* fim = texto.data() + texto.size();
    const auto [ptr, erro] = std::from_chars(texto.data(), fim, valor, base);
    return !texto.empty() && erro == std::errc() && ptr == fim;
}

std::optional<TIdentidade> IdentidadeDoTexto(std::string_view texto) {
    std::string_view campos[7];
    for (int i = 0; i < 7; ++i) {
        const size_t fim = i < 6 ? texto.find(',') : texto.size();
        if (fim == std::string_view::npos) return std::nullopt;
        campos[i] = texto.substr(0, fim);
        texto.remove_prefix(i < 6 ? fim + 1 : fim);
    }
    TIdentidade id;
    if (campos[0] != "a" && campos[0] != "l") return std::nullopt;
    id.tipo = campos[0][0];
    if (!LerNumero(campos[1], id.dispositivo) || !LerNumero(campos[2], id.inode) ||
        !LerNumero(campos[3], id.tamanho) || !LerNumero(campos[4], id.modificadoSeg) ||
        !LerNumero(campos[5], id.modificadoNs))
        return std::nullopt;
    id.temResumo = campos[6] != "-";
    if (id.temResumo && (campos[6].size() != 16 ||
                         campos[6].find_first_not_of("0123456789abcdef") != std::string_view::npos ||
                         !LerNumero(campos[6], id.resumo, 16)))
        return std::nullopt;
    return id;
}

std::string TextoDoDiario(const std::vector<TTroca>& trocas, bool feito = false) {
    std::string texto = std::string(PrimeiraLinhaDiario) + (feito ? MarcaFeito : "") + "\n";
    for (const auto& t : trocas) {
        texto += (t.havia ? "1 " : "0 ") + Hexadecimal(t.destino) + " " + Hexadecimal(t.temporario) + " " +
                 (t.antigo.empty() ? std::string("-") : Hexadecimal(t.antigo)) + " " +
                 TextoDaIdentidade(t.novo) + " " +
                 (t.havia ? TextoDaIdentidade(t.anterior) : std::string("-")) + "\n";
    }
    return texto;
}

enum class TLeituraDiario { Lido, Ausente, Ilegivel };

// A journal's text, read only from a regular file of the process's own user
// and never through a link: anything else at its name is not a journal of
// ours, and is Ilegivel as one that cannot be read.
TLeituraDiario LerDiario(const fs::path& arquivo, std::string& texto) {
    struct stat info {};
    if (::lstat(arquivo.c_str(), &info) != 0)
        return errno == ENOENT ? TLeituraDiario::Ausente : TLeituraDiario::Ilegivel;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return TLeituraDiario::Ilegivel;
    if (info.st_size > TamanhoMaximoDiario) return TLeituraDiario::Ilegivel;
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return TLeituraDiario::Ilegivel;
    struct stat aberto {};
    if (::fstat(fd, &aberto) != 0 || !S_ISREG(aberto.st_mode) || aberto.st_dev != info.st_dev ||
        aberto.st_ino != info.st_ino) {
        ::close(fd);
        return TLeituraDiario::Ilegivel;
    }
    char bloco[65536];
    ssize_t n;
    while ((n = ::read(fd, bloco, sizeof bloco)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || texto.size() > static_cast<size_t>(TamanhoMaximoDiario)) break;
        texto.append(bloco, static_cast<size_t>(n));
    }
    ::close(fd);
    return n == 0 ? TLeituraDiario::Lido : TLeituraDiario::Ilegivel;
}

// False when the text is not a journal of this shape, or names anything but
// a group of the process pid could have made in its folder.
bool InterpretarDiario(std::string_view texto, pid_t pid, bool& feito, std::vector<TTroca>& trocas) {
    const std::string primeira = PrimeiraLinhaDiario;
    size_t fimLinha = texto.find('\n');
    if (fimLinha == std::string_view::npos) return false;
    const std::string_view cabecalho = texto.substr(0, fimLinha);
    feito = cabecalho == primeira + MarcaFeito;
    if (!feito && cabecalho != primeira) return false;
    texto.remove_prefix(fimLinha + 1);
    while (!texto.empty()) {
        fimLinha = texto.find('\n');
        if (fimLinha == std::string_view::npos) return false;
        std::string_view linha = texto.substr(0, fimLinha);
        texto.remove_prefix(fimLinha + 1);
        std::string_view campos[6];
        for (int i = 0; i < 6; ++i) {
            const size_t fim = i < 5 ? linha.find(' ') : linha.size();
            if (fim == std::string_view::npos) return false;
            campos[i] = linha.substr(0, fim);
            linha.remove_prefix(i < 5 ? fim + 1 : fim);
        }
        TTroca t;
        if (campos[0] != "0" && campos[0] != "1") return false;
        t.havia = campos[0] == "1";
        const auto destino = TextoDeHexadecimal(campos[1]), temporario = TextoDeHexadecimal(campos[2]);
        const auto antigo = campos[3] == "-" ? std::optional<std::string>("") : TextoDeHexadecimal(campos[3]);
        const auto novo = IdentidadeDoTexto(campos[4]);
        const auto anterior = campos[5] == "-" ? std::optional<TIdentidade>() : IdentidadeDoTexto(campos[5]);
        if (!destino || !temporario || !antigo || !novo || novo->tipo != 'a') return false;
        // A target is a name of the folder's own, never one of our hidden
        // names; its new file and old entry have the names its group drew.
        if (!NomeSimples(*destino) || ProcessoDoTemporario(*destino) || ProcessoDoDiario(*destino) ||
            LerNomeOculto(*destino, SufixoDesfazendo) || !NomeDoGrupo(*temporario, *destino, pid) ||
            t.havia != anterior.has_value() || t.havia != !antigo->empty() ||
            (t.havia && !NomeDoGrupo(*antigo, *destino, pid)))
            return false;
        t.destino = *destino;
        t.temporario = *temporario;
        t.antigo = *antigo;
        t.novo = *novo;
        if (anterior) t.anterior = *anterior;
        trocas.push_back(std::move(t));
    }
    return true;
}

// What a look at a name tells of what lies under it; kind '?' when nothing
// does.
TIdentidade VistoEm(const fs::path& caminho) {
    struct stat info {};
    if (::lstat(caminho.c_str(), &info) != 0) return {};
    return IdentidadeDe(info, S_ISREG(info.st_mode) ? 'a' : S_ISLNK(info.st_mode) ? 'l' : '?');
}

// An entry taken to be checked that is not what the group left: what the
// user saved in the moment since the name was looked at. It goes back under
// its name, never over anything; when the name was saved again meanwhile, it
// goes to a visible name, told to the user. False when it stays hidden.
bool Devolver(const fs::path& pasta, const std::string& destino, const fs::path& privado,
              std::vector<fs::path>& guardados) {
    return RenomearSemSubstituir(privado, pasta / destino) == 0 ||
           GuardarComNomeVisivel(pasta, destino, privado, guardados);
}

// Whether a process may have the file at caminho open for writing: a read
// lease is granted only on a file nobody has open so. What such a process
// writes goes to the file under whatever name it has, so a group's new file
// open so is a save in the making and is never removed. Where no lease can
// be taken (a file system without them, a file another account owns) nobody
// can tell, and the file counts as open: the bytes read could be followed by
// a write through a descriptor opened before, into a file already removed.
//
// A process opening the file for writing while the lease is held, through
// another name of it (a hard link), breaks the lease by a signal to this
// process: SIGIO unless another is asked for, whose default ends the process.
// SIGURG, whose default is to ignore it and which nothing here handles, is
// asked for instead.
bool AbertoParaEscrita(const fs::path& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    const bool aberto = ::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0;
    ::close(fd);  // which lets the lease go
    return aberto;
}

// Whether the entry under a name of ours is the group's new file, which no
// process can change any more. Writers are asked for before the bytes are
// read: one that opened the file before it was taken could write and close
// it while they are read, and be gone by a later look; none can open it
// under our name afterwards.
bool NovoSemEscritor(const fs::path& privado, const TIdentidade& novo) {
    if (AbertoParaEscrita(privado)) return false;
    const auto tomada = Identificar(privado);
    return tomada && MesmaEntrada(*tomada, novo);
}

// Removes the new file a group created at a target that did not exist. The
// name is never unlinked where it stands: a save landing there between the
// look and the unlink would be lost. The entry is taken to a name of ours
// first and removed only when it is the group's, else given back.
bool RetirarNovo(const fs::path& pasta, const TTroca& t, std::vector<fs::path>& guardados) {
    const auto privado = TomarParaConferir(pasta, t.destino, pasta / t.destino);
    // Gone since, or a file system that cannot take it safely: the name is
    // left as it is.
    if (!privado) return errno == ENOENT || errno == EOPNOTSUPP;
    if (NovoSemEscritor(*privado, t.novo)) return ::unlink(privado->c_str()) == 0 || errno == ENOENT;
    return Devolver(pasta, t.destino, *privado, guardados);
}

// Puts the old entry kept aside (guardada, as looked at) back under a target
// that holds the group's new file. It is exchanged with what the target
// holds, so the name is never empty and nothing is replaced; what came out is
// then checked under a name of ours. Not the group's new file, or one a
// process has open for writing, means the user saved, or is saving, in
// between: the save is exchanged back into the name, and the old entry goes
// to a visible name, told to the user. Where the file system cannot
// exchange, the target stays as it is and the old entry goes to the visible
// name. deOutroGrupo says the old entry is only another crashed group's new
// file: no version of the user's, it is removed instead of shown, once
// checked under a name of ours.
bool PorDeVolta(const fs::path& pasta, const TTroca& t, const fs::path& antigo, const TIdentidade& guardada,
                bool deOutroGrupo, std::vector<fs::path>& guardados) {
    const fs::path destino = pasta / t.destino;
    auto guardarVisivel = [&](const fs::path& caminho) {
        return GuardarComNomeVisivel(pasta, t.destino, caminho, guardados);
    };
    // What is under a name of ours and did not go back under the target.
    auto deixar = [&](const fs::path& caminho) {
        if (deOutroGrupo && NovoSemEscritor(caminho, guardada))
            return ::unlink(caminho.c_str()) == 0 || errno == ENOENT;
        return guardarVisivel(caminho);
    };
    // Off the group's name first, so that what a killed undo leaves has a
    // name of its own, which the next cleanup shows instead of removing.
    const auto privado = TomarParaConferir(pasta, t.destino, antigo);
    if (!privado) return errno == EOPNOTSUPP && guardarVisivel(antigo);
    if (!Trocar(*privado, destino)) {
        // The target went away meanwhile: the old entry takes the free name.
        if (errno == ENOENT) return Devolver(pasta, t.destino, *privado, guardados);
        return deixar(*privado);
    }
    if (NovoSemEscritor(*privado, t.novo)) return ::unlink(privado->c_str()) == 0 || errno == ENOENT;
    // Exchanged back, ours holds the old entry again; should that fail, it
    // holds the save, which must then be shown instead of lost. What comes
    // out instead of the old entry as it was is a save made over it while it
    // stood at the name, newer than the one just put back: it takes the name
    // again, and the earlier save is shown.
    if (Trocar(*privado, destino) && !MesmoArquivo(VistoEm(*privado), guardada)) Trocar(*privado, destino);
    return deixar(*privado);
}

// Where a cleanup killed since put the old entry kept for t: the visible name
// it moved it to when the user had saved at the target, which it died before
// telling. None when no such name holds it.
std::optional<fs::path> GuardadaAVista(const fs::path& pasta, const TTroca& t) {
    for (int vez = 1; vez <= 100; ++vez) {
        const fs::path visivel = pasta / NomeVersaoAnterior(t.destino, vez);
        // Only an entry that may be the old one is read whole.
        struct stat info {};
        if (::lstat(visivel.c_str(), &info) != 0) continue;
        if (static_cast<int64_t>(info.st_size) != t.anterior.tamanho &&
            !(info.st_dev == t.anterior.dispositivo && info.st_ino == t.anterior.inode))
            continue;
        const auto achada = Identificar(visivel);
        if (achada && EntradaGuardada(*achada, t.anterior)) return visivel;
    }
    return std::nullopt;
}

// Puts one target back as it was before its group, whatever step the group
// reached, changing a name only through a move that replaces nothing or an
// exchange whose outcome is checked under a name of ours; running it again
// changes nothing more. Hidden names of the group's own are removed after a
// look, as nobody else writes them. novosDeOutros are the new files other
// crashed groups wrote at that name: one of them kept aside is no version
// of the user's, and is never shown. repostosDeOutros are the entries the
// undo of other crashed groups has just put back at that name; reposto, when
// given, gets the entry this undo put back there. False when something is
// left: a step failed, or the entry kept aside is no longer the one kept.
bool DesfazerTroca(const fs::path& pasta, const TTroca& t, std::vector<fs::path>& guardados,
                   const std::vector<TIdentidade>& novosDeOutros = {},
                   const std::vector<TIdentidade>& repostosDeOutros = {},
                   std::optional<TIdentidade>* reposto = nullptr) {
    const fs::path destino = pasta / t.destino, temporario = pasta / t.temporario;
    bool pronta = true;
    auto remover = [&pronta](const fs::path& caminho) {
        if (::unlink(caminho.c_str()) != 0 && errno != ENOENT) pronta = false;
    };
    // Still under its hidden name, the new file never took the target's.
    const auto aParte = Identificar(temporario);
    const bool substituida = !aParte;
    if (aParte && MesmaEntrada(*aParte, t.novo)) remover(temporario);
    const auto atual = Identificar(destino);
    const bool atualNovo = substituida && atual && MesmaEntrada(*atual, t.novo);
    if (t.antigo.empty()) return atualNovo ? RetirarNovo(pasta, t, guardados) && pronta : pronta;
    const fs::path antigo = pasta / t.antigo;
    const auto guardada = Identificar(antigo);
    auto novoDeOutroGrupo = [&](const TIdentidade& entrada) {
        return std::any_of(novosDeOutros.begin(), novosDeOutros.end(),
                           [&](const TIdentidade& novo) { return MesmaEntrada(entrada, novo); });
    };
    if (!guardada) {
        // Never kept aside, or already back; or shown by a cleanup killed
        // before it could tell, after the user saved at the target: told
        // now, unless it is only another crashed group's new file.
        if (!(atual && EntradaGuardada(*atual, t.anterior)) && !novoDeOutroGrupo(t.anterior)) {
            const auto visivel = GuardadaAVista(pasta, t);
            if (visivel && std::find(guardados.begin(), guardados.end(), *visivel) == guardados.end())
                guardados.push_back(*visivel);
        }
        return pronta;
    }
    // A folder, or anything else no group links aside, is never touched.
    if (guardada->tipo == '?') return false;
    const bool deOutroGrupo = novoDeOutroGrupo(*guardada);
    if (!EntradaGuardada(*guardada, t.anterior)) {
        // The name changed between the group's look and its link, and the
        // group died before its journal said so. Its new file never took
        // the name (the journal is written again before that), even when a
        // cleanup killed since removed that file, so what is aside is a
        // second name of what the name held then: it goes when the name
        // still holds that, or when it is only another crashed group's new
        // file; else it is shown.
        if ((atual && MesmoInode(*atual, *guardada)) || deOutroGrupo)
            remover(antigo);
        else if (!GuardarComNomeVisivel(pasta, t.destino, antigo, guardados))
            pronta = false;
        return pronta;
    }
    const bool repostoPorOutro = !deOutroGrupo && atual &&
                                 std::any_of(repostosDeOutros.begin(), repostosDeOutros.end(),
                                             [&](const TIdentidade& r) { return MesmoArquivo(*atual, r); });
    if ((!substituida && !repostoPorOutro) || (atual && MesmoInode(*atual, *guardada))) {
        // The group never replaced the target: its name holds the old entry,
        // or what the user saved over it, and the second name goes.
        remover(antigo);
    } else if (!substituida) {
        // Another crashed group replaced the name after this one kept what
        // it held, and its undo has just put back what that group had kept
        // before: an older entry, when the user saved in between. What this
        // group kept, when not another crashed group's new file, may be that
        // save, the only copy of it: it is shown.
        if (!GuardarComNomeVisivel(pasta, t.destino, antigo, guardados)) pronta = false;
    } else if (atualNovo) {
        pronta = PorDeVolta(pasta, t, antigo, *guardada, deOutroGrupo, guardados) && pronta;
        if (reposto && MesmoArquivo(VistoEm(destino), *guardada)) *reposto = *guardada;
    } else if (!atual && RenomearSemSubstituir(antigo, destino) == 0) {
        // Removed since: the old entry takes the free name.
        if (reposto) *reposto = *guardada;
    } else if (deOutroGrupo) {
        // Replaced since by another crashed group, whose undo puts back
        // what the name held before it: what this one kept aside was only
        // that other group's unfinished file.
        remover(antigo);
    } else if (GuardarComNomeVisivel(pasta, t.destino, antigo, guardados)) {
        // Saved again since: that stays, and the old entry goes where the
        // user sees it.
    } else {
        pronta = false;
    }
    return pronta;
}

bool Desfazer(const fs::path& pasta, const std::vector<TTroca>& trocas, std::vector<fs::path>& guardados) {
    bool pronto = true;
    for (auto it = trocas.rbegin(); it != trocas.rend(); ++it)
        pronto = DesfazerTroca(pasta, *it, guardados) && pronto;
    SincronizarPasta(pasta);
    return pronto;
}

// What a done group still had aside, removed: its old entries, while they
// are the ones it kept. False when one is not.
bool DescartarGuardadas(const fs::path& pasta, const std::vector<TTroca>& trocas) {
    bool pronto = true;
    for (const auto& t : trocas) {
        if (t.antigo.empty()) continue;
        const fs::path antigo = pasta / t.antigo;
        const auto guardada = Identificar(antigo);
        if (!guardada) continue;
        if (!EntradaGuardada(*guardada, t.anterior) || (::unlink(antigo.c_str()) != 0 && errno != ENOENT))
            pronto = false;
    }
    return pronto;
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
    Resumir(resumo_, bytes);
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

TTrocaEmGrupo::TTrocaEmGrupo(std::function<void()> aCadaPasso,
                             std::function<int(const fs::path&)> removerDiario, bool travarPastas)
    : aCadaPasso_(std::move(aCadaPasso)),
      removerDiario_(std::move(removerDiario)),
      nomeDiario_(PrefixoDiario + Marca() + SufixoDiario),
      travarPastas_(travarPastas) {}

TTrocaEmGrupo::~TTrocaEmGrupo() {
    if (confirmada_) {
        Soltar();
        return;
    }
    try {
        for (auto it = pastas_.rbegin(); it != pastas_.rend(); ++it) {
            if (it->feita) continue;
            // What cannot be settled now stays named by the journal, for the
            // next cleanup.
            std::vector<fs::path> guardados;
            if (!Desfazer(it->pasta, it->trocas, guardados)) continue;
            RemoverDiario(it->pasta);
            SincronizarPasta(it->pasta);
        }
    } catch (...) {
        // Left to the next cleanup.
    }
    Soltar();
}

void TTrocaEmGrupo::Soltar() noexcept {
    for (auto& grupo : pastas_) {
        if (grupo.trava >= 0) ::close(grupo.trava);
        grupo.trava = -1;
    }
}

int TTrocaEmGrupo::RemoverDiario(const fs::path& pasta) const {
    const fs::path diario = pasta / nomeDiario_;
    if (removerDiario_) return removerDiario_(diario);
    return ::unlink(diario.c_str()) == 0 ? 0 : errno;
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
    auto falhar = [](const fs::path& destino, int erro) {
        return EEscritaArquivo("Nao foi possivel gravar o arquivo " + destino.string() + ": " + Motivo(erro),
                               Motivo(erro));
    };
    std::vector<TPendente> pendentes;
    // The folders this call adds to, with how many targets each had before.
    std::vector<std::pair<size_t, size_t>> tocadas;
    auto descartarTodas = [&] {
        for (auto& [pasta, antes] : tocadas) pastas_[pasta].trocas.resize(antes);
        for (TEscritaAtomica* escrita : escritas) escrita->Descartar();
    };

    auto daPasta = [this](const fs::path& pasta) {
        return std::find_if(pastas_.begin(), pastas_.end(), [&](const auto& g) { return g.pasta == pasta; });
    };
    auto jaTravada = [this](const fs::path& pasta) {
        struct stat info {};
        return ::stat(pasta.c_str(), &info) == 0 &&
               std::any_of(pastas_.begin(), pastas_.end(), [&](const auto& g) {
                   struct stat travada {};
                   return g.trava >= 0 && ::fstat(g.trava, &travada) == 0 && travada.st_dev == info.st_dev &&
                          travada.st_ino == info.st_ino;
               });
    };

    // Every target is recorded in its folder's journal before any of them
    // changes.
    try {
        // What an earlier, interrupted group left in a folder new to this
        // one is settled before this one starts, so that the two never mix,
        // under the folder's lock, held until this group ends.
        std::vector<fs::path> novas;
        for (TEscritaAtomica* escrita : escritas) {
            const fs::path pasta = PastaDe(escrita->Destino());
            if (daPasta(pasta) == pastas_.end() &&
                std::find(novas.begin(), novas.end(), pasta) == novas.end())
                novas.push_back(pasta);
        }
        std::sort(novas.begin(), novas.end());
        for (const fs::path& pasta : novas) {
            TPastaGrupo grupo{pasta, {}};
            // The same folder by another path, already held, is not locked
            // again: that would wait for this very group.
            if (travarPastas_ && !jaTravada(pasta)) {
                // Waited for only while every folder this group holds comes
                // before it, so that no two groups wait for each other.
                const bool esperar = std::none_of(pastas_.begin(), pastas_.end(), [&](const auto& g) {
                    return g.trava >= 0 && pasta < g.pasta;
                });
                grupo.trava = TravarPasta(pasta, esperar);
                if (grupo.trava < 0 && errno == EWOULDBLOCK)
                    throw EEscritaArquivo("Nao foi possivel gravar na pasta " + pasta.string() +
                                              ": outra copia do programa esta gravando nela",
                                          "outra copia do programa esta gravando na pasta");
            }
            pastas_.push_back(grupo);
            // Under the lock now held, or where none can be taken.
            if (travarPastas_)
                LimparSemTravar(pasta);
            else
                LimparEscritasInterrompidas(pasta);
        }
        for (TEscritaAtomica* escrita : escritas) {
            escrita->Preparar();
            const fs::path destino = escrita->Destino();
            const fs::path pasta = PastaDe(destino);
            const auto grupo = daPasta(pasta);
            const auto indice = static_cast<size_t>(grupo - pastas_.begin());
            if (std::none_of(tocadas.begin(), tocadas.end(),
                             [&](const auto& t) { return t.first == indice; }))
                tocadas.emplace_back(indice, grupo->trocas.size());

            TPendente pendente{escrita, indice, grupo->trocas.size(), {}};
            TTroca troca;
            troca.destino = destino.filename().string();
            troca.temporario = escrita->Temporario().filename().string();
            // What each name will hold, so that an undo can tell it from
            // what the user saves there later.
            // The new file's bytes are known from its writing, even when its
            // mode forbids reading them back.
            struct stat novo {};
            if (::lstat(escrita->Temporario().c_str(), &novo) != 0) throw falhar(destino, errno);
            troca.novo = IdentidadeDe(novo, 'a', escrita->Resumo());
            const auto anterior = Identificar(destino, &pendente.atual);
            troca.havia = anterior.has_value();
            if (troca.havia) {
                if (anterior->tipo == '?')
                    throw falhar(destino, S_ISDIR(pendente.atual.st_mode) ? EISDIR : EINVAL);
                troca.anterior = *anterior;
                troca.antigo = NomeTemporario(destino).filename().string();
            }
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
        TTroca& troca = pastas_[pendente.pasta].trocas[pendente.troca];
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
            // Another copy's group, or the user, may have changed the name
            // since it was looked at: the journal then says what was kept
            // aside before the name is replaced, so that an undo puts back
            // what the name held last and tells which group replaced whose.
            struct stat guardado {};
            if (::lstat(antigo.c_str(), &guardado) != 0) throw falhar(destino, errno);
            if (!MesmoArquivo(IdentidadeDe(guardado, troca.anterior.tipo), troca.anterior)) {
                const auto guardada = Identificar(antigo);
                if (!guardada) throw falhar(destino, ENOENT);
                // The same inode with another size or time was rewritten
                // in place, or is another file; a copy byte for byte (where
                // the file system cannot link) is what was looked at.
                if (MesmoInode(*guardada, troca.anterior) || !EntradaGuardada(*guardada, troca.anterior)) {
                    troca.anterior = *guardada;
                    Passo();
                    GravarDiario(pastas_[pendente.pasta]);
                }
            }
        }
        Passo();
        pendente.escrita->Concluir();
    }
}

void TTrocaEmGrupo::Confirmar() {
    for (auto& grupo : pastas_) {
        if (grupo.feita) continue;
        Passo();
        const int erro = RemoverDiario(grupo.pasta);
        if (erro != 0 && erro != ENOENT) {
            // A journal that stays must say the group is done, or the next
            // cleanup would undo a group reported as written.
            Passo();
            try {
                GravarArquivoAtomico(grupo.pasta / nomeDiario_, TextoDoDiario(grupo.trocas, true), 0600);
            } catch (const EEscritaArquivo&) {
                throw EEscritaArquivo("Nao foi possivel concluir a gravacao dos arquivos em " +
                                          grupo.pasta.string() + ": " + Motivo(erro),
                                      Motivo(erro));
            }
        }
        SincronizarPasta(grupo.pasta);
        grupo.feita = true;
    }
    confirmada_ = true;
    for (const auto& grupo : pastas_) {
        for (const auto& troca : grupo.trocas) {
            if (troca.antigo.empty()) continue;
            Passo();
            ::unlink((grupo.pasta / troca.antigo).c_str());
        }
    }
    Soltar();
}

namespace {

struct TDiarioLido {
    fs::path arquivo;
    bool feito = false;
    std::vector<TTroca> trocas;
};

// Undoes the crashed groups of one folder, name by name: each name is put
// back on its own, so groups that crossed each other at different names are
// each undone in the right order there. At a name, each group is undone in
// the state it left the name in, so the latest to act there goes first. A
// group that kept another's new file aside (as its journal says, or as its
// entry aside shows when it died before its journal could say so) acted
// after that other. The group whose new file the name holds was the last to
// replace it; only a group that then kept that file aside acted later.
// Undone so, each name ends as it was before them all. Whether each group
// was settled, by the journals' order.
std::vector<bool> DesfazerGrupos(const fs::path& pasta, const std::vector<TDiarioLido>& diarios,
                                 const std::set<std::string>& nomesDeGruposVivos,
                                 const std::set<std::string>& tomadasVivas,
                                 std::vector<fs::path>& guardados) {
    std::vector<bool> prontos(diarios.size(), true);
    struct TDaPasta {
        size_t diario;
        const TTroca* troca;
    };
    std::map<std::string, std::vector<TDaPasta>> porNome;
    for (size_t i = 0; i < diarios.size(); ++i) {
        if (diarios[i].feito) {
            prontos[i] = DescartarGuardadas(pasta, diarios[i].trocas);
            continue;
        }
        for (const TTroca& t : diarios[i].trocas) porNome[t.destino].push_back({i, &t});
    }
    for (auto& [nome, restantes] : porNome) {
        // A name a group still running also names waits for it: that group
        // may have kept aside what a crashed one left there, and only its
        // journal tells so. The crashed groups' journals stay until then.
        // So does a name an entry was taken from by an undo whose process
        // is not gone: still running where the folder cannot be locked, or
        // killed, with its process id taken since by another process. What
        // it took is not where the journals say, and the name's undo would
        // read the entry as already back.
        if (nomesDeGruposVivos.count(nome) != 0 || tomadasVivas.count(NomeNoOculto(nome)) != 0) {
            for (const TDaPasta& x : restantes) prontos[x.diario] = false;
            continue;
        }
        const std::vector<TDaPasta> todas = restantes;
        std::vector<TIdentidade> repostos;
        auto guardouONovoDe = [&pasta](const TTroca& y, const TTroca& x) {
            return y.havia &&
                   (MesmoArquivo(y.anterior, x.novo) || MesmoArquivo(VistoEm(pasta / y.antigo), x.novo));
        };
        while (!restantes.empty()) {
            std::vector<TDaPasta*> livres;
            for (TDaPasta& x : restantes)
                if (std::none_of(restantes.begin(), restantes.end(), [&](const TDaPasta& y) {
                        return y.troca != x.troca && guardouONovoDe(*y.troca, *x.troca);
                    }))
                    livres.push_back(&x);
            // A cycle cannot come from real groups; the listing decides.
            if (livres.empty()) livres.push_back(&restantes.front());
            const TIdentidade atual = VistoEm(pasta / nome);
            const auto segura = std::find_if(restantes.begin(), restantes.end(), [&](const TDaPasta& x) {
                return MesmoArquivo(atual, x.troca->novo);
            });
            auto escolha = livres.begin();
            if (segura != restantes.end()) {
                escolha = std::find_if(livres.begin(), livres.end(), [&](const TDaPasta* y) {
                    return y->troca == segura->troca || guardouONovoDe(*y->troca, *segura->troca);
                });
                if (escolha == livres.end()) escolha = livres.begin();
            }
            const TDaPasta escolhida = **escolha;
            std::vector<TIdentidade> novosDeOutros;
            for (const TDaPasta& x : todas)
                if (x.diario != escolhida.diario) novosDeOutros.push_back(x.troca->novo);
            std::optional<TIdentidade> reposto;
            prontos[escolhida.diario] =
                DesfazerTroca(pasta, *escolhida.troca, guardados, novosDeOutros, repostos, &reposto) &&
                prontos[escolhida.diario];
            if (reposto) repostos.push_back(*reposto);
            restantes.erase(std::find_if(restantes.begin(), restantes.end(),
                                         [&](const TDaPasta& x) { return x.troca == escolhida.troca; }));
        }
    }
    SincronizarPasta(pasta);
    return prontos;
}

// What an undo killed midway had taken to check, under a name of its own,
// when it is what the undo of a crashed group deals in: the entry the group
// kept aside goes back under its second name, and the group's new file is
// removed, so that the undo then ends as if it had never been cut. False for
// anything else, which may be the user's save.
bool RetomarTomada(const fs::path& pasta, const fs::path& caminho, const std::string& destino,
                   const std::vector<TDiarioLido>& diarios) {
    const auto tomada = Identificar(caminho);
    if (!tomada) return false;
    std::vector<const TTroca*> trocas;
    for (const TDiarioLido& diario : diarios)
        if (!diario.feito)
            for (const TTroca& t : diario.trocas)
                if (NomeNoOculto(t.destino) == destino) trocas.push_back(&t);
    const bool novoDeUmGrupo = std::any_of(trocas.begin(), trocas.end(),
                                           [&](const TTroca* t) { return MesmoInode(*tomada, t->novo); });
    auto livre = [&pasta](const std::string& nome) {
        struct stat info {};
        return ::lstat((pasta / nome).c_str(), &info) != 0 && errno == ENOENT;
    };
    // Kept aside first: a group's new file kept aside by a later group is
    // that later group's old entry until its undo has put it back. The undo
    // takes a kept entry only to put it under a name that holds its group's
    // new file, so a group whose new file the name still holds goes first:
    // another whose journal names the same entry may be one that died
    // before it could say it kept something else, and whose new file a
    // killed cleanup has removed. A group's new file is a kept entry only
    // as the very file kept: by its bytes alone it is none (a restore of
    // what the name held has the bytes of what it replaced, and so have
    // two copies restoring one backup). A group replaced its name once its
    // new file's hidden name is gone.
    auto guardouATomada = [&](const TTroca& t) {
        return !t.antigo.empty() && livre(t.temporario) && EntradaGuardada(*tomada, t.anterior) &&
               (MesmoInode(*tomada, t.anterior) || !novoDeUmGrupo);
    };
    for (const bool soComONovoNoNome : {true, false})
        for (const TTroca* t : trocas)
            if (guardouATomada(*t) &&
                (!soComONovoNoNome || MesmoArquivo(VistoEm(pasta / t->destino), t->novo)) &&
                RenomearSemSubstituir(caminho, pasta / t->antigo) == 0)
                return true;
    for (const TTroca* t : trocas)
        if (MesmaEntrada(*tomada, t->novo) && NovoSemEscritor(caminho, t->novo))
            return ::unlink(caminho.c_str()) == 0;
    // Taken from the name by an undo that had just exchanged the kept entry
    // into it, unchanged since the group looked, and died before it could
    // check: not the group's new file as it left it, it is what the user
    // saved, or is saving into, newer than the kept entry. It takes the
    // name again by the same exchange, and the kept entry, checked to come
    // out as it was, its second name again, for the undo to show; anything
    // else that came out was saved over the kept entry since, is newer
    // still, and is exchanged back. Only a group that replaced the name
    // gets it: the undo of one that never did removes its second name.
    for (const TTroca* t : trocas) {
        const fs::path destino = pasta / t->destino;
        if (t->antigo.empty() || !livre(t->temporario) || !livre(t->antigo) ||
            !MesmoArquivo(VistoEm(destino), t->anterior))
            continue;
        if (!Trocar(caminho, destino)) return false;
        if (MesmoArquivo(VistoEm(caminho), t->anterior))
            return RenomearSemSubstituir(caminho, pasta / t->antigo) == 0;
        Trocar(caminho, destino);
        return false;
    }
    return false;
}

std::vector<fs::path> LimparSemTravar(const fs::path& pasta) noexcept {
    std::vector<fs::path> guardados;
    try {
        std::vector<std::string> nomes;
        std::error_code ec;
        for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
            nomes.push_back(it->path().filename().string());

        // Journals first: the old entries they name look like leftovers.
        bool diarioIlegivel = false;
        std::set<std::string> aindaNomeados;  // by journals that stay
        std::vector<TDiarioLido> diarios;
        std::set<std::string> nomesDeGruposVivos;
        for (const auto& nome : nomes) {
            const auto pid = ProcessoDoDiario(nome);
            if (!pid) continue;
            // Asked before the read, so that a journal read as a crashed
            // group's is its last.
            const bool vivo = !ProcessoTerminou(*pid);
            TDiarioLido diario{pasta / nome, false, {}};
            std::string texto;
            const TLeituraDiario leitura = LerDiario(diario.arquivo, texto);
            if (leitura == TLeituraDiario::Ausente) continue;
            // One not read, or not obeyed (another user's, say, when the
            // folder is shared), may still name what its group kept aside.
            if (leitura != TLeituraDiario::Lido ||
                !InterpretarDiario(texto, *pid, diario.feito, diario.trocas)) {
                diarioIlegivel = true;
                continue;
            }
            if (vivo) {
                // A group still running is left alone, and so are the names
                // it is putting in place and its hidden entries: it may die
                // before the sweep below, and then what it kept aside is the
                // only copy of what it replaced.
                if (!diario.feito)
                    for (const auto& t : diario.trocas) {
                        nomesDeGruposVivos.insert(t.destino);
                        aindaNomeados.insert(t.temporario);
                        aindaNomeados.insert(t.antigo);
                    }
                continue;
            }
            diarios.push_back(std::move(diario));
        }
        auto deGrupoVivo = [&nomesDeGruposVivos](const std::string& destino) {
            return std::any_of(nomesDeGruposVivos.begin(), nomesDeGruposVivos.end(),
                               [&](const std::string& nome) { return NomeNoOculto(nome) == destino; });
        };
        // What an undo killed midway had taken to check, settled before the
        // undo runs again; what is not its group's may be the user's save.
        std::vector<std::pair<fs::path, std::string>> tomadas;
        std::set<std::string> tomadasVivas;  // names, as in the hidden ones
        for (const auto& nome : nomes) {
            const auto tomada = LerNomeOculto(nome, SufixoDesfazendo);
            if (!tomada) continue;
            if (!ProcessoTerminou(tomada->pid)) {
                tomadasVivas.insert(tomada->destino);
                continue;
            }
            const fs::path caminho = pasta / nome;
            const char tipo = VistoEm(caminho).tipo;
            if (tipo != 'a' && tipo != 'l') continue;
            // Taken from a name a group still running is putting in place
            // (or one whose process id went to another process since): it
            // waits, as the name's undo does, for that process to be gone.
            if (deGrupoVivo(tomada->destino)) continue;
            if (!RetomarTomada(pasta, caminho, tomada->destino, diarios))
                tomadas.emplace_back(caminho, tomada->destino);
        }
        const std::vector<bool> prontos =
            DesfazerGrupos(pasta, diarios, nomesDeGruposVivos, tomadasVivas, guardados);
        for (size_t i = 0; i < diarios.size(); ++i) {
            const TDiarioLido& diario = diarios[i];
            if (prontos[i] && ::unlink(diario.arquivo.c_str()) == 0) {
                SincronizarPasta(pasta);
                continue;
            }
            for (const auto& t : diario.trocas) {
                aindaNomeados.insert(t.temporario);
                aindaNomeados.insert(t.antigo);
            }
        }
        // The rest is never removed: it goes back under its name when that
        // is free (and whole, not cut, in the hidden name), else it is shown.
        for (const auto& [caminho, destino] : tomadas) {
            if (destino.size() < TamanhoNomeNoOculto)
                Devolver(pasta, destino, caminho, guardados);
            else
                GuardarComNomeVisivel(pasta, destino, caminho, guardados);
        }
        // A journal that cannot be read, or is not obeyed, may still need
        // the entries it names.
        if (diarioIlegivel) return guardados;
        for (const auto& nome : nomes) {
            const auto pid = ProcessoDoTemporario(nome);
            if (!pid || !ProcessoTerminou(*pid) || aindaNomeados.count(nome) != 0) continue;
            struct stat info {};
            const fs::path caminho = pasta / nome;
            if (::lstat(caminho.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
                ::unlink(caminho.c_str());
        }
    } catch (...) {
        // Left for the next time.
    }
    return guardados;
}

}  // namespace

std::vector<fs::path> LimparEscritasInterrompidas(const fs::path& pasta) noexcept {
    // Where the folder cannot be locked, the cleanup goes on as before.
    const int trava = TravarPasta(pasta, true);
    auto guardados = LimparSemTravar(pasta);
    if (trava >= 0) ::close(trava);
    return guardados;
}

std::string NomeVersaoAnterior(const std::string& destino, int vez) {
    // Cut so that the suffix always fits within the file system's limit.
    return destino.substr(0, 200) + ".anterior" + (vez > 1 ? "-" + std::to_string(vez) : std::string());
}

std::string AvisoVersoesGuardadas(const std::vector<fs::path>& guardados) {
    if (guardados.empty()) return {};
    std::string texto =
        "Uma gravacao interrompida foi desfeita, mas alguns arquivos ficaram como estavam, porque "
        "tinham sido salvos de novo depois dela ou porque nao puderam ser trocados com seguranca. A "
        "versao anterior de cada um foi guardada em:\r\n";
    for (const auto& caminho : guardados) texto += "\r\n" + caminho.string();
    return texto;
}

void GravarArquivoAtomico(const fs::path& destino, std::string_view bytes, unsigned modo) {
    TEscritaAtomica escrita(destino, modo);
    escrita.Escrever(bytes);
    escrita.Concluir();
}

}  // namespace quenvar
