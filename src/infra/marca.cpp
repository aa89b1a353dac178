/*
 * Chooses, installs and removes the picture printed at the head of reports, working directly on
 * files in one folder. DefinirLogo runs its checks first (size, then leading bytes), reads the
 * whole picture into memory and only then touches the folder's logo files. LogoRelatorio depends
 * on LogoEscritorio and falls back to a default file that it writes on demand from bytes held in
 * the program. No lookup result is cached, so each call sees the folder as it is at that moment.
 */
#include "infra/marca.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "infra/escrita_atomica.hpp"
#include "infra/fs.hpp"
#include "infra/pastas.hpp"

namespace quenvar {

// The array is declared without a bound, so sizeof cannot give its length and the size needs a
// symbol of its own.
extern const unsigned char kLogoFaixa[];
extern const std::size_t kLogoFaixaTamanho;

namespace fs = std::filesystem;

namespace {

const char* const kLogoPng = "logo-escritorio.png";
const char* const kLogoJpg = "logo-escritorio.jpg";
const char* const kLogoPadrao = "logo-quenvar.png";

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing. A folder with a logo's name does not count either.
bool ArquivoExiste(const fs::path& caminho) {
    std::error_code ec;
    return fs::is_regular_file(caminho, ec);
}

// "4,0": one decimal place with the comma the office's users read.
std::string MegabytesComVirgula(int64_t bytes) {
    char texto[64];
    // One MB here is 1048576 bytes, the same unit as the limit in the message: 5767168 bytes give
    // "5,5".
    std::snprintf(texto, sizeof texto, "%.1f", static_cast<double>(bytes) / 1048576.0);
    std::string resultado = texto;
    for (char& c : resultado)
        if (c == '.') c = ',';
    return resultado;
}

// Replaces destino with the whole bytes; a failure leaves the old logo in
// place and raises "marca_gravacao".
void GravarLogo(const fs::path& destino, std::string_view bytes) {
    try {
        GravarArquivoAtomico(destino, bytes);
    } catch (const EEscritaArquivo& e) {
        // Callers see one error code for a failed write, whatever the system's reason, which stays
        // in the text.
        throw EQuenvar("marca_gravacao", std::string("Nao foi possivel gravar o logo: ") + e.what());
    }
}

}  // namespace

std::string_view RecursoLogoFaixa() {
    // A view over static bytes: nothing is copied, and it stays valid as long as the program runs.
    return {reinterpret_cast<const char*>(kLogoFaixa), kLogoFaixaTamanho};
}

bool DetectarFormatoImagem(const std::vector<uint8_t>& bytes, std::string& extensao) {
    // Cleared first so that an extension from an earlier call never survives a false result.
    extensao.clear();
    if (bytes.size() < 8) return false;
    static const uint8_t png[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::equal(png, png + 8, bytes.begin())) {
        extensao = ".png";
        return true;
    }
    if (bytes[0] == 255 && bytes[1] == 216 && bytes[2] == 255) {
        extensao = ".jpg";
        return true;
    }
    return false;
}

TMarcaEscritorio::TMarcaEscritorio(std::string_view pasta) {
    const std::string aparada = Aparar(pasta);
    pasta_ = aparada.empty() ? PastaDados() : fs::path(aparada);
    // Always ending in a separator, like the data folder.
    if (!pasta_.empty() && pasta_.has_filename()) pasta_ /= "";
}

fs::path TMarcaEscritorio::LogoEscritorio() const {
    for (const char* nome : {kLogoPng, kLogoJpg})
        if (ArquivoExiste(pasta_ / nome)) return pasta_ / nome;
    return {};
}

fs::path TMarcaEscritorio::LogoRelatorio() const {
    try {
        // Both lookups and the write sit inside the try, so a full disk or a read-only folder ends
        // in an empty path rather than an exception.
        if (fs::path escritorio = LogoEscritorio(); !escritorio.empty()) return escritorio;
        const fs::path padrao = pasta_ / kLogoPadrao;
        // Written only when absent; a file already there under this name is used as it stands.
        if (!ArquivoExiste(padrao)) {
            fs::create_directories(pasta_);
            GravarLogo(padrao, RecursoLogoFaixa());
        }
        return padrao;
    } catch (const std::exception&) {
        return {};
    }
}

void TMarcaEscritorio::DefinirLogo(const fs::path& arquivo) const {
    if (!ArquivoExiste(arquivo)) throw EMarcaInvalida("Arquivo nao encontrado: " + arquivo.string());
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada)
        throw EQuenvar("marca_leitura", "Nao foi possivel abrir o arquivo escolhido: " + arquivo.string());
    entrada.seekg(0, std::ios::end);
    const int64_t tamanho = static_cast<int64_t>(entrada.tellg());
    // tellg gives -1 when the seek or the stream failed; this must be caught before the value is
    // used as a buffer size.
    if (tamanho < 0)
        throw EQuenvar("marca_leitura", "Nao foi possivel ler o arquivo escolhido: " + arquivo.string());
    if (tamanho > TamanhoMaximoLogo)
        throw EMarcaInvalida(
            "A imagem tem " + MegabytesComVirgula(tamanho) + " MB. O limite e de " +
            std::to_string(TamanhoMaximoLogo / 1048576) +
            " MB \xE2\x80\x94 acima disso o arquivo nao melhora a impressao e so engorda todo "
            "relatorio emitido.");
    entrada.seekg(0);
    std::vector<uint8_t> inicio(8);
    entrada.read(reinterpret_cast<char*>(inicio.data()), 8);
    // A file shorter than 8 bytes leaves fewer bytes here, and DetectarFormatoImagem then refuses
    // it.
    inicio.resize(static_cast<size_t>(entrada.gcount()));
    std::string extensao;
    if (!DetectarFormatoImagem(inicio, extensao))
        throw EMarcaInvalida(
            "O arquivo escolhido nao e um PNG nem um JPEG. Escolha uma imagem nesses formatos \xE2\x80\x94 "
            "sao os "
            "que a tela e o relatorio sabem desenhar.");

    // The new logo is complete before it replaces anything.
    entrada.clear();
    entrada.seekg(0);
    std::error_code ec;
    fs::create_directories(pasta_, ec);
    if (ec)
        throw EQuenvar("marca_gravacao", "Nao foi possivel criar a pasta " + pasta_.string() + ": " +
                                             MotivoDoSistema(ec.value()));
    // The detected format decides the name, not the chosen file's own extension: JPEG bytes in
    // "foto.png" are stored as logo-escritorio.jpg.
    const fs::path destino = pasta_ / ("logo-escritorio" + extensao);
    // At most TamanhoMaximoLogo bytes, so the whole picture is read first.
    std::string bytes(static_cast<size_t>(tamanho), '\0');
    entrada.read(bytes.data(), tamanho);
    // Fewer bytes than measured means a read error or a file that shrank meanwhile; stopping here
    // keeps a cut picture from replacing the logo.
    if (entrada.gcount() != tamanho)
        throw EQuenvar("marca_leitura", "Nao foi possivel ler o arquivo escolhido: " + arquivo.string());
    // Must come before the removal below, so that a failed write still leaves the logo of the
    // other format. That removal matters because LogoEscritorio looks for the PNG first, and one
    // left behind would hide a new JPEG.
    GravarLogo(destino, bytes);
    // Only one office logo stays: the one of the other format goes.
    fs::remove(pasta_ / (extensao == ".png" ? kLogoJpg : kLogoPng), ec);
}

void TMarcaEscritorio::RemoverLogo() const {
    std::error_code ec;
    for (const char* nome : {kLogoPng, kLogoJpg}) fs::remove(pasta_ / nome, ec);
}

}  // namespace quenvar
