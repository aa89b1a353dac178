/*
 * Packs a backup into one self-describing byte sequence and unpacks it again. A readable JSON
 * header comes first, then a random file key encrypted under the master key, then the content
 * encrypted under that file key. Both encryptions authenticate the exact header bytes, so a
 * changed header makes decryption fail. Cifrar writes the parts in the order in which Decifrar
 * takes them through TLeitor, and the two must change together. LerCabecalho and LerArquivo need
 * no key and share the checks of the start of the file.
 */
#include "cofre/arquivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "domain/utf8.hpp"
#include "infra/fs.hpp"

namespace quenvar {

namespace {

constexpr uint8_t Magica[4] = {'Q', 'N', 'V', 'B'};
// The byte after the magic. LerInicio accepts this value alone, so raising it makes files already
// written unreadable unless the old value is handled there too.
constexpr uint8_t FormatoAtual = 1;
// GCM output is as long as its input, so the 32-byte file key stays 32 bytes when encrypted; its
// tag is stored separately.
constexpr uint64_t TamanhoChaveEmbrulhada = 32;

const char* const MensagemChaveMestra = "A chave-mestra do cofre tem de ter 32 bytes.";

[[noreturn]] void Erro(const char* codigo, const std::string& mensagem) {
    throw ECripto(codigo, mensagem);
}

void EscreverTexto(std::string& saida, const std::string& texto) {
    static constexpr char hex[] = "0123456789ABCDEF";
    saida += '"';
    for (const char c : texto) {
        // A plain char may be signed, and the first byte of an accented letter would then be
        // negative and pass for a control character in the test below.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '\b':
                saida += "\\b";
                break;
            case '\t':
                saida += "\\t";
                break;
            case '\n':
                saida += "\\n";
                break;
            case '\f':
                saida += "\\f";
                break;
            case '\r':
                saida += "\\r";
                break;
            case '"':
                saida += "\\\"";
                break;
            case '\\':
                saida += "\\\\";
                break;
            default:
                if (b < 0x20) {
                    saida += "\\u00";
                    saida += hex[b >> 4];
                    saida += hex[b & 0x0F];
                } else {
                    saida += c;
                }
        }
    }
    saida += '"';
}

// A missing key, another type, a fraction such as 2024.0 or a value outside int all give 0, so an
// odd header still opens.
int InteiroOuZero(const nlohmann::json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    if (it == objeto.end() || !it->is_number_integer()) return 0;
    // The parser keeps non-negative numbers as unsigned, so 2024 takes this branch and -1 the one
    // below. 2147483648 is one above the int maximum and gives 0.
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        return v <= static_cast<uint64_t>(INT_MAX) ? static_cast<int>(v) : 0;
    }
    const auto v = it->get<int64_t>();
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : 0;
}

std::string TextoOuVazio(const nlohmann::json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void Anexar(TBytes& saida, const TBytes& pedaco) {
    saida.insert(saida.end(), pedaco.begin(), pedaco.end());
}

// Reads the file front to back; every read first checks, in 64-bit
// arithmetic, that the bytes are there.
class TLeitor {
  public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit TLeitor(const TBytes& dados) : dados_(dados) {}

    TBytes Ler(uint64_t n) {
        Exigir(n);
        TBytes pedaco(dados_.begin() + static_cast<std::ptrdiff_t>(posicao_),
                      dados_.begin() + static_cast<std::ptrdiff_t>(posicao_ + n));
        posicao_ += n;
        return pedaco;
    }
    uint8_t Byte() { return Ler(1)[0]; }
    uint32_t Inteiro32() {
        const TBytes b = Ler(4);
        // The most significant byte comes first: 00 00 01 2C is 300. Each byte is widened before
        // the shift, so a high first byte does not run into a sign bit.
        return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
    }
    // Cannot wrap below zero, because Exigir keeps the position within the data.
    uint64_t Restante() const { return dados_.size() - posicao_; }

  private:
    void Exigir(uint64_t n) const {
        // Subtracts instead of adding the position to n, which could overflow; the first test
        // keeps the subtraction from wrapping. With 100 bytes and the position at 90, asking for
        // 10 passes (90 > 90 is false) and asking for 11 is refused (90 > 89).
        if (n > dados_.size() || posicao_ > dados_.size() - n) {
            Erro("E-COFRE-003",
                 "O arquivo de backup termina antes do esperado. Ele pode ter sido copiado pela metade.");
        }
    }

    const TBytes& dados_;
    uint64_t posicao_ = 0;
};

// Magic, format and header length, checked against the file's size; leaves
// the reader at the header. mensagemCurta chooses the decryption's message
// for an unknown format, instead of the header reader's longer one.
uint64_t LerInicio(TLeitor& leitor, uint64_t tamanhoArquivo, bool mensagemCurta) {
    // A file shorter than four bytes fails here as cut short, not as a foreign file.
    const TBytes magica = leitor.Ler(4);
    if (!std::equal(magica.begin(), magica.end(), Magica)) {
        Erro("E-COFRE-001", "Este arquivo nao e um backup do Quenvar.");
    }
    const uint8_t formato = leitor.Byte();
    if (formato != FormatoAtual) {
        if (mensagemCurta)
            Erro("E-COFRE-002", "Este backup foi gerado num formato que esta versao nao conhece.");
        char texto[200];
        std::snprintf(
            texto, sizeof texto,
            "Este backup usa o formato %d, que esta versao do Quenvar nao conhece. Atualize o aplicativo "
            "para restaura-lo.",
            formato);
        Erro("E-COFRE-002", texto);
    }
    const uint64_t n = leitor.Inteiro32();
    // The file size is a separate parameter because LerArquivo passes a reader over the first nine
    // bytes only. The length is checked before a header of that size is read.
    if (n < 1 || n > tamanhoArquivo || n > TCofreArquivo::TamanhoMaximoCabecalho) {
        Erro("E-COFRE-001", "O cabecalho do backup tem tamanho invalido.");
    }
    return n;
}

// Magic, format, header length and header; leaves the reader just after the
// header.
TCabecalhoQnvb LerAteCabecalho(TLeitor& leitor, uint64_t tamanhoArquivo, bool mensagemCurta,
                               TBytes& bytesCabecalho) {
    // The raw bytes are handed back along with the parsed fields: decryption must authenticate
    // what the file holds, and writing the fields out again could give different text.
    bytesCabecalho = leitor.Ler(LerInicio(leitor, tamanhoArquivo, mensagemCurta));
    return JsonParaCabecalho(BytesParaTexto(bytesCabecalho));
}

// Reads up to n bytes at the descriptor's position; fewer only at the end.
size_t LerDescritor(int fd, uint8_t* destino, size_t n, const std::filesystem::path& caminho) {
    size_t lidos = 0;
    while (lidos < n) {
        const ssize_t r = ::read(fd, destino + lidos, n - lidos);
        // A signal can interrupt a read without any fault in the file, so it is tried again. A
        // short read is normal too and just goes round the loop.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0)
            throw EArquivo("Nao foi possivel ler o arquivo " + caminho.string() + ": " +
                           MotivoDoSistema(errno));
        if (r == 0) break;
        lidos += static_cast<size_t>(r);
    }
    return lidos;
}

}  // namespace

// Builds the text by hand so that equal fields give equal bytes. A new member goes in at its place
// in the key order and also has to be read in JsonParaCabecalho.
std::string CabecalhoParaJson(const TCabecalhoQnvb& cabecalho) {
    auto texto = [](const std::string& valor) {
        std::string escrito;
        EscreverTexto(escrito, valor);
        return escrito;
    };
    // Sorted by key in ascending byte order.
    const std::pair<const char*, std::string> membros[] = {
        {"app", texto(cabecalho.App)},
        {"cpf", texto(cabecalho.Cpf)},
        {"criado_em", texto(cabecalho.CriadoEm)},
        {"exercicio", std::to_string(cabecalho.Exercicio)},
        {"kid", texto(cabecalho.Kid)},
        {"recibo", texto(cabecalho.Recibo)},
        {"sha256_conteudo", texto(cabecalho.Sha256Conteudo)},
        {"v", std::to_string(cabecalho.V)},
    };
    std::string json = "{";
    for (const auto& [chave, valor] : membros) {
        // A length above 1 means that a member already follows the opening brace, so the first one
        // gets no comma.
        if (json.size() > 1) json += ',';
        json += '"';
        json += chave;
        json += "\":";
        json += valor;
    }
    json += '}';
    return json;
}

// Refuses only text that is not JSON or not an object. Unknown keys are ignored, and missing or
// mistyped fields become 0 or empty.
TCabecalhoQnvb JsonParaCabecalho(const std::string& texto) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(texto);
    } catch (const nlohmann::json::exception&) {
        Erro("E-COFRE-001", "O cabecalho do backup nao pode ser lido.");
    }
    // Text such as "[1]" or "5" parses without error but has no members to look up.
    if (!json.is_object()) Erro("E-COFRE-001", "O cabecalho do backup nao pode ser lido.");
    TCabecalhoQnvb cabecalho;
    cabecalho.V = InteiroOuZero(json, "v");
    cabecalho.App = TextoOuVazio(json, "app");
    cabecalho.Cpf = TextoOuVazio(json, "cpf");
    cabecalho.Exercicio = InteiroOuZero(json, "exercicio");
    cabecalho.Recibo = TextoOuVazio(json, "recibo");
    cabecalho.CriadoEm = TextoOuVazio(json, "criado_em");
    cabecalho.Kid = TextoOuVazio(json, "kid");
    cabecalho.Sha256Conteudo = TextoOuVazio(json, "sha256_conteudo");
    return cabecalho;
}

TCofreArquivo::TCofreArquivo(std::shared_ptr<ICripto> cripto, uint64_t limiteConteudo)
    : Cripto(std::move(cripto)), LimiteConteudo(limiteConteudo) {}

TBytes TCofreArquivo::Cifrar(const TBytes& chaveMestra, const TCabecalhoQnvb& cabecalho,
                             const TBytes& conteudo) {
    if (chaveMestra.size() != 32) Erro("E-CRIPTO-002", MensagemChaveMestra);
    // The writer refuses, before drawing a key, every file that the reader
    // would refuse: it must never hand out a backup that cannot be restored.
    if (conteudo.empty()) Erro("E-COFRE-001", "O backup nao tem conteudo para gravar.");
    if (conteudo.size() > LimiteConteudo) {
        Erro("E-COFRE-001", "O conteudo passa do tamanho maximo de um backup (512 MiB).");
    }
    // Works on a copy: the caller's V and Sha256Conteudo are replaced, and an empty App gets the
    // default name.
    TCabecalhoQnvb final = cabecalho;
    final.V = 1;
    if (final.App.empty()) final.App = "quenvar-desktop";
    for (const std::string* texto : {&final.App, &final.Cpf, &final.Recibo, &final.CriadoEm, &final.Kid}) {
        // The parser refuses invalid UTF-8, so such a header could be written but not read back.
        // The hash is left out of the list because it is produced here as hex.
        if (!Utf8Valido(*texto))
            Erro("E-COFRE-001", "O cabecalho do backup tem texto que nao e UTF-8 valido.");
    }
    final.Sha256Conteudo = BytesParaHex(Cripto->Sha256(conteudo));
    // Built once, after the last change to the fields. These same bytes are authenticated twice
    // and written to the file.
    const TBytes h = TextoParaBytes(CabecalhoParaJson(final));
    if (h.size() > TamanhoMaximoCabecalho) Erro("E-COFRE-001", "O cabecalho do backup tem tamanho invalido.");

    TBytes chaveArquivo = Cripto->BytesAleatorios(32);
    // Bound to the key as soon as it is drawn, so its destructor runs on every way out, also when
    // a later step raises.
    TApagarAoSair apagarChave(chaveArquivo);
    // The master key serves many files, and GCM loses its protection when a nonce repeats under
    // one key, so a new nonce is drawn for each file. The content gets its own.
    const TBytes nonceChave = Cripto->BytesAleatorios(12);
    const TBytes nonceConteudo = Cripto->BytesAleatorios(12);
    if (chaveArquivo.size() != 32) Erro("E-CRIPTO-002", "A chave do arquivo tem de ter 32 bytes.");

    TBytes tagChave, tagConteudo;
    const TBytes chaveEmbrulhada = Cripto->CifrarGcm(chaveMestra, nonceChave, chaveArquivo, h, tagChave);
    const TBytes cifrado = Cripto->CifrarGcm(chaveArquivo, nonceConteudo, conteudo, h, tagConteudo);

    TBytes arquivo(std::begin(Magica), std::end(Magica));
    // 97 is the sum of the fixed parts: 9 for magic, format and length, 60 for the first nonce,
    // the encrypted key and its tag (12 + 32 + 16), and 28 for the second nonce and tag (12 + 16).
    arquivo.reserve(97 + h.size() + cifrado.size());
    arquivo.push_back(FormatoAtual);
    const auto n = static_cast<uint32_t>(h.size());
    // Writes the length with the high byte first, as Inteiro32 reads it: 300 becomes 0, 0, 1, 44.
    for (int deslocamento = 24; deslocamento >= 0; deslocamento -= 8) {
        arquivo.push_back(static_cast<uint8_t>(n >> deslocamento));
    }
    for (const TBytes* pedaco : std::initializer_list<const TBytes*>{
             &h, &nonceChave, &chaveEmbrulhada, &tagChave, &nonceConteudo, &cifrado, &tagConteudo}) {
        Anexar(arquivo, *pedaco);
    }
    return arquivo;
}

// Nothing is authenticated at this point. The fields are fit for display, but only a successful
// Decifrar confirms them.
TCabecalhoQnvb TCofreArquivo::LerCabecalho(const TBytes& dados) {
    TLeitor leitor(dados);
    TBytes bytesCabecalho;
    return LerAteCabecalho(leitor, dados.size(), false, bytesCabecalho);
}

TBytes TCofreArquivo::LerArquivo(const std::filesystem::path& caminho) {
    // Not blocking, so that a FIFO chosen by mistake never hangs the window.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EArquivo("Nao foi possivel abrir o arquivo " + caminho.string() + ": " +
                       MotivoDoSistema(errno));
    struct Fechar {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file examined is the one read even if
    // the path is replaced meanwhile. Only a regular file has a size that can be relied on below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw EArquivo("Nao foi possivel abrir o arquivo " + caminho.string() + ": nao e um arquivo comum");
    const auto tamanho = static_cast<uint64_t>(info.st_size);

    // The fixed start decides before anything large is read or allocated.
    TBytes inicio(static_cast<size_t>(std::min<uint64_t>(tamanho, 9)));
    inicio.resize(LerDescritor(fd, inicio.data(), inicio.size(), caminho));
    TLeitor leitor(inicio);
    const uint64_t n = LerInicio(leitor, tamanho, false);
    // The largest size that Cifrar could produce with this header length. With 12-byte nonces and
    // 16-byte tags, a 300-byte header allows 397 bytes plus the content limit. Anything larger is
    // refused before memory is set aside for it.
    const uint64_t maximo =
        9 + n + 2 * ICripto::TamanhoNonce + TamanhoChaveEmbrulhada + 2 * ICripto::TamanhoTag + LimiteConteudo;
    if (tamanho > maximo)
        Erro("E-COFRE-001", "O backup tem tamanho fora do razoavel. O arquivo esta corrompido.");

    TBytes dados(static_cast<size_t>(tamanho));
    // The descriptor already stands after these bytes, so they are copied over and only the rest
    // is read.
    std::copy(inicio.begin(), inicio.end(), dados.begin());
    const size_t resto = dados.size() - inicio.size();
    // Fewer bytes than announced means that the file shrank after its size was taken. Bytes added
    // meanwhile are not read.
    if (LerDescritor(fd, dados.data() + inicio.size(), resto, caminho) != resto)
        Erro("E-COFRE-003",
             "O arquivo de backup termina antes do esperado. Ele pode ter sido copiado pela metade.");
    return dados;
}

TBytes TCofreArquivo::Decifrar(const TBytes& chaveMestra, const TBytes& dados, TCabecalhoQnvb& cabecalho) {
    if (chaveMestra.size() != 32) Erro("E-CRIPTO-002", MensagemChaveMestra);
    TLeitor leitor(dados);
    TBytes h;
    // Filled before any tag is checked, so when this method raises later the caller may be left
    // holding fields that were not confirmed.
    cabecalho = LerAteCabecalho(leitor, dados.size(), true, h);
    const TBytes nonceChave = leitor.Ler(ICripto::TamanhoNonce);
    const TBytes blocoChave = leitor.Ler(TamanhoChaveEmbrulhada + ICripto::TamanhoTag);
    const TBytes nonceConteudo = leitor.Ler(ICripto::TamanhoNonce);
    const uint64_t restante = leitor.Restante();
    // The content has no length field: it is whatever remains before the last tag. A 1000-byte
    // file with a 300-byte header has 619 bytes left here, so 603 of content. Exactly one tag left
    // would mean empty content, which Cifrar does not write either.
    if (restante <= static_cast<uint64_t>(ICripto::TamanhoTag)) {
        Erro("E-COFRE-003", "O arquivo de backup nao tem conteudo. Ele pode ter sido copiado pela metade.");
    }
    const uint64_t tamanhoCifrado = restante - ICripto::TamanhoTag;
    // Repeated here because the bytes may come from somewhere other than LerArquivo.
    if (tamanhoCifrado > LimiteConteudo) {
        Erro("E-COFRE-001", "O backup tem tamanho fora do razoavel. O arquivo esta corrompido.");
    }
    const TBytes cifrado = leitor.Ler(tamanhoCifrado);
    const TBytes tagConteudo = leitor.Ler(ICripto::TamanhoTag);

    const TBytes chaveEmbrulhada(blocoChave.begin(), blocoChave.begin() + TamanhoChaveEmbrulhada);
    const TBytes tagChave(blocoChave.begin() + TamanhoChaveEmbrulhada, blocoChave.end());
    // A wrong master key or an altered header already fails on this small block, before the
    // content is decrypted.
    TBytes chaveArquivo = Cripto->DecifrarGcm(chaveMestra, nonceChave, chaveEmbrulhada, h, tagChave);
    TApagarAoSair apagarChave(chaveArquivo);
    // Uses the header bytes once more, which ties the content to this header as well as to its
    // key.
    return Cripto->DecifrarGcm(chaveArquivo, nonceConteudo, cifrado, h, tagConteudo);
}

}  // namespace quenvar
