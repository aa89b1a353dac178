#include "infra/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <streambuf>
#include <system_error>
#include <utility>

#include "domain/tipos.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

char MaiusculaAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string MensagemErro(const char* acao, const fs::path& caminho, int codigo) {
    return std::string("Nao foi possivel ") + acao + " o arquivo " + caminho.string() + ": " +
           MotivoDoSistema(codigo);
}

EArquivo ErroDoSistema(const char* acao, const fs::path& caminho, int codigo) {
    return EArquivo(MensagemErro(acao, caminho, codigo), codigo);
}

// Closes a descriptor on every path out of a read.
class TDescritor {
  public:
    explicit TDescritor(int fd) : fd_(fd) {}
    ~TDescritor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;
    int Fd() const { return fd_; }
    int Soltar() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Makes reads on the descriptor wait again.
bool LimparNaoBloqueante(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens a regular file for reading. The open itself does not block (a FIFO
// would wait for a writer), and anything that is not a regular file is refused
// before a byte is read. O_NONBLOCK has no effect on reading a regular file,
// so a caller that reads with LerAte (which clears it should a read ever say
// EAGAIN) may keep it and save the two calls that clear it: a portfolio opens
// two files per declaration, thousands in a row.
int AbrirRegular(const fs::path& caminho, struct stat& info, bool limparNaoBloqueante = true) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ErroDoSistema("abrir", caminho, errno);
    TDescritor guarda(fd);
    if (::fstat(fd, &info) != 0) throw ErroDoSistema("abrir", caminho, errno);
    if (!S_ISREG(info.st_mode))
        throw EArquivo("Nao foi possivel abrir o arquivo " + caminho.string() + ": nao e um arquivo comum");
    if (limparNaoBloqueante && !LimparNaoBloqueante(fd)) throw ErroDoSistema("abrir", caminho, errno);
    return guarda.Soltar();
}

// Reads up to n bytes, retrying after signals; -1 on error.
ssize_t LerAte(int fd, char* destino, size_t n) {
    size_t lidos = 0;
    while (lidos < n) {
        const ssize_t r = ::read(fd, destino + lidos, n - lidos);
        if (r < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && LimparNaoBloqueante(fd)) continue;
            return -1;
        }
        if (r == 0) break;
        lidos += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(lidos);
}

// Input buffer over an owned descriptor.
class TBufferArquivo : public std::streambuf {
  public:
    explicit TBufferArquivo(int fd) : fd_(fd) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t r;
        do {
            r = ::read(fd_.Fd(), buffer_, sizeof buffer_);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + r);
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type desl, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        int origem = SEEK_SET;
        if (dir == std::ios_base::cur) {
            origem = SEEK_CUR;
            desl -= egptr() - gptr();  // bytes buffered but not yet handed out
        } else if (dir == std::ios_base::end) {
            origem = SEEK_END;
        }
        const off_t p = ::lseek(fd_.Fd(), desl, origem);
        if (p < 0) return pos_type(off_type(-1));
        setg(buffer_, buffer_, buffer_);
        return pos_type(p);
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode modo) override {
        return seekoff(off_type(pos), std::ios_base::beg, modo);
    }

  private:
    TDescritor fd_;
    char buffer_[64 * 1024];
};

// The buffer is a base so that it exists before the istream that uses it.
struct TComBuffer {
    explicit TComBuffer(int fd) : Buffer(fd) {}
    TBufferArquivo Buffer;
};

class TFluxoArquivo : private TComBuffer, public std::istream {
  public:
    explicit TFluxoArquivo(int fd) : TComBuffer(fd), std::istream(&Buffer) {}
};

// Wildcard matching with the last "*" remembered, so that a mask with many
// stars costs time proportional to the name times the mask, never more.
bool CasarMaiusculas(std::string_view nome, std::string_view mascara) {
    size_t n = 0, m = 0;
    size_t estrela = std::string_view::npos, retorno = 0;
    while (n < nome.size()) {
        if (m < mascara.size() && mascara[m] == '*') {
            while (m < mascara.size() && mascara[m] == '*') ++m;
            if (m == mascara.size()) return true;
            estrela = m;
            retorno = n;
        } else if (m < mascara.size() && (mascara[m] == '?' || mascara[m] == nome[n])) {
            ++m;
            ++n;
        } else if (estrela != std::string_view::npos) {
            m = estrela;
            n = ++retorno;
        } else {
            return false;
        }
    }
    while (m < mascara.size() && mascara[m] == '*') ++m;
    return m == mascara.size();
}

bool StatusDe(const fs::path& caminho, struct stat& info) {
    return ::stat(caminho.c_str(), &info) == 0;
}

// The names the folder lists that aceitar takes, as full paths sorted by
// NomeAntes. With comTipo aceitar is told whether each entry is a regular
// file or a folder, links followed, and an entry whose type cannot be told
// is left out; without it the type stays unknown and nothing is looked at
// beyond the listing.
template <typename Aceitar>
std::vector<fs::path> Listar(const fs::path& pasta, Aceitar aceitar, bool comTipo = true) {
    std::vector<std::string> nomes;
    std::error_code ec;
    fs::directory_iterator it(pasta, ec);
    if (ec) return {};
    for (const fs::directory_iterator fim; it != fim; it.increment(ec)) {
        if (ec) break;
        const std::string nome = it->path().filename().string();
        // The entry's type as the listing gave it; only a link (or a file
        // system that does not say) costs a stat, which follows the link.
        fs::file_type tipo = fs::file_type::unknown;
        if (comTipo) {
            std::error_code ecTipo;
            if (it->is_regular_file(ecTipo))
                tipo = fs::file_type::regular;
            else if (!ecTipo && it->is_directory(ecTipo))
                tipo = fs::file_type::directory;
            if (ecTipo) continue;
        }
        if (aceitar(nome, tipo)) nomes.push_back(nome);
    }
    std::sort(nomes.begin(), nomes.end(),
              [](const std::string& a, const std::string& b) { return NomeAntes(a, b); });
    std::vector<fs::path> caminhos;
    caminhos.reserve(nomes.size());
    for (const std::string& nome : nomes) caminhos.push_back(pasta / nome);
    return caminhos;
}

}  // namespace

std::string MotivoDoSistema(int codigo) {
    switch (codigo) {
        case EACCES:
        case EPERM:
            return "permissao negada";
        case ENOSPC:
            return "disco cheio";
        case EDQUOT:
            return "cota de disco esgotada";
        case EROFS:
            return "o disco esta protegido contra gravacao";
        case ENOENT:
            return "arquivo ou pasta inexistente";
        case ENOTDIR:
            return "parte do caminho nao e uma pasta";
        case EISDIR:
            return "o caminho e uma pasta";
        case ENAMETOOLONG:
            return "nome longo demais";
        case EFBIG:
            return "arquivo grande demais";
        case EEXIST:
            return "o arquivo ja existe";
        case EBUSY:
        case ETXTBSY:
            return "o arquivo esta em uso";
        case ELOOP:
            return "links simbolicos demais no caminho";
        case EMFILE:
        case ENFILE:
            return "arquivos abertos demais";
        case EIO:
            return "erro de leitura ou gravacao no disco";
        case EINVAL:
            return "nome ou operacao invalida";
        case EXDEV:
            return "o destino fica em outro disco";
        default:
            return "erro do sistema " + std::to_string(codigo);
    }
}

bool CasarMascara(std::string_view nome, std::string_view mascara) {
    std::string n(nome), m(mascara);
    std::transform(n.begin(), n.end(), n.begin(), MaiusculaAscii);
    std::transform(m.begin(), m.end(), m.begin(), MaiusculaAscii);
    return CasarMaiusculas(n, m);
}

bool NomeAntes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(MaiusculaAscii(a[i]));
        const auto cb = static_cast<unsigned char>(MaiusculaAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool TFileSystemWindows::FileExists(const fs::path& caminho) const {
    struct stat info {};
    return StatusDe(caminho, info) && S_ISREG(info.st_mode);
}

bool TFileSystemWindows::DirectoryExists(const fs::path& caminho) const {
    struct stat info {};
    return StatusDe(caminho, info) && S_ISDIR(info.st_mode);
}

std::vector<fs::path> TFileSystemWindows::ListFiles(const fs::path& pasta, std::string_view mascara) const {
    return Listar(pasta, [mascara](const std::string& nome, fs::file_type tipo) {
        return tipo == fs::file_type::regular && CasarMascara(nome, mascara);
    });
}

std::vector<fs::path> TFileSystemWindows::ListEntries(const fs::path& pasta, std::string_view mascara) const {
    return Listar(
        pasta, [mascara](const std::string& nome, fs::file_type) { return CasarMascara(nome, mascara); },
        false);
}

std::vector<fs::path> TFileSystemWindows::ListDirectories(const fs::path& pasta) const {
    return Listar(pasta, [](const std::string& nome, fs::file_type tipo) {
        return tipo == fs::file_type::directory && !nome.empty() && nome[0] != '.';
    });
}

TFileInfo TFileSystemWindows::GetFileInfo(const fs::path& caminho) const {
    TFileInfo r;
    struct stat info {};
    if (caminho.empty() || !StatusDe(caminho, info)) return r;
    r.Exists = true;
    r.Size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    std::tm local{};
    const time_t momento = info.st_mtime;
    if (::localtime_r(&momento, &local) != nullptr) {
        const int ano = local.tm_year + 1900;
        double valor = 0;
        if (ano >= 1980 && ano <= 2107 &&
            CodificarDataHora(ano, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec / 2 * 2, valor))
            r.Modified = valor;
    }
    return r;
}

int TFileSystemWindows::OpenError(const fs::path& caminho) const {
    struct stat info {};
    if (::lstat(caminho.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kNomeAusente : errno;
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::unique_ptr<std::istream> TFileSystemWindows::OpenRead(const fs::path& caminho) const {
    struct stat info {};
    return std::make_unique<TFluxoArquivo>(AbrirRegular(caminho, info));
}

namespace {

// The whole regular file into a byte container, read straight into it: the
// declarations are read by the thousand, and a copy between containers would
// double the bytes moved.
template <typename Container>
Container LerTudo(const fs::path& caminho) {
    struct stat info {};
    TDescritor fd(AbrirRegular(caminho, info, false));
    // Everything read here is small XML or text; 2 GiB and more is refused.
    if (info.st_size > std::numeric_limits<int32_t>::max())
        throw EArquivo("Nao foi possivel ler o arquivo " + caminho.string() + ": arquivo grande demais");
    Container bytes(static_cast<size_t>(info.st_size), typename Container::value_type{});
    if (bytes.empty()) return bytes;
    const ssize_t lidos = LerAte(fd.Fd(), reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (lidos < 0) throw ErroDoSistema("ler", caminho, errno);
    if (static_cast<size_t>(lidos) != bytes.size())
        throw EArquivo("Nao foi possivel ler o arquivo " + caminho.string() + ": leitura incompleta (" +
                       std::to_string(lidos) + " de " + std::to_string(bytes.size()) + " bytes)");
    return bytes;
}

}  // namespace

std::vector<uint8_t> TFileSystemWindows::ReadAllBytes(const fs::path& caminho) const {
    return LerTudo<std::vector<uint8_t>>(caminho);
}

std::string TFileSystemWindows::ReadAllText(const fs::path& caminho) const {
    return LerTudo<std::string>(caminho);
}

}  // namespace quenvar
