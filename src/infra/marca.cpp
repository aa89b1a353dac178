#include "infra/marca.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "infra/pastas.hpp"

namespace quenvar {

extern const unsigned char kLogoFaixa[];
extern const std::size_t kLogoFaixaTamanho;

namespace fs = std::filesystem;

namespace {

const char* const kLogoPng = "logo-escritorio.png";
const char* const kLogoJpg = "logo-escritorio.jpg";
const char* const kLogoPadrao = "logo-quenvar.png";

bool ArquivoExiste(const fs::path& caminho) {
    std::error_code ec;
    return fs::is_regular_file(caminho, ec);
}

// "4,0": one decimal place with the comma the office's users read.
std::string MegabytesComVirgula(int64_t bytes) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.1f", static_cast<double>(bytes) / 1048576.0);
    std::string resultado = texto;
    for (char& c : resultado)
        if (c == '.') c = ',';
    return resultado;
}

// Writes the bytes of entrada (from its start) or the given bytes into a new
// file beside destino, then renames it over destino; on any failure the
// temporary file goes and destino is untouched.
class TGravacaoSegura {
  public:
    explicit TGravacaoSegura(const fs::path& destino) : destino_(destino) {
        temporario_ = destino;
        temporario_ += ".tmp-" + std::to_string(::getpid());
        saida_.open(temporario_, std::ios::binary | std::ios::trunc);
        if (!saida_) Falhar("nao foi possivel criar " + temporario_.string());
    }
    ~TGravacaoSegura() {
        if (!concluida_) {
            saida_.close();
            std::error_code ec;
            fs::remove(temporario_, ec);
        }
    }
    TGravacaoSegura(const TGravacaoSegura&) = delete;
    TGravacaoSegura& operator=(const TGravacaoSegura&) = delete;

    void Escrever(const char* dados, std::streamsize tamanho) {
        saida_.write(dados, tamanho);
        if (!saida_) Falhar("nao foi possivel gravar " + temporario_.string());
    }
    void Concluir() {
        saida_.close();
        if (!saida_) Falhar("nao foi possivel gravar " + temporario_.string());
        std::error_code ec;
        fs::rename(temporario_, destino_, ec);
        if (ec) Falhar("nao foi possivel substituir " + destino_.string() + ": " + ec.message());
        concluida_ = true;
    }

  private:
    [[noreturn]] static void Falhar(const std::string& detalhe) {
        throw EQuenvar("marca_gravacao", "Nao foi possivel gravar o logo: " + detalhe);
    }

    fs::path destino_;
    fs::path temporario_;
    std::ofstream saida_;
    bool concluida_ = false;
};

}  // namespace

std::string_view RecursoLogoFaixa() {
    return {reinterpret_cast<const char*>(kLogoFaixa), kLogoFaixaTamanho};
}

bool DetectarFormatoImagem(const std::vector<uint8_t>& bytes, std::string& extensao) {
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
        if (fs::path escritorio = LogoEscritorio(); !escritorio.empty()) return escritorio;
        const fs::path padrao = pasta_ / kLogoPadrao;
        if (!ArquivoExiste(padrao)) {
            fs::create_directories(pasta_);
            const std::string_view recurso = RecursoLogoFaixa();
            TGravacaoSegura gravacao(padrao);
            gravacao.Escrever(recurso.data(), static_cast<std::streamsize>(recurso.size()));
            gravacao.Concluir();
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
        throw EQuenvar("marca_gravacao",
                       "Nao foi possivel criar a pasta " + pasta_.string() + ": " + ec.message());
    const fs::path destino = pasta_ / ("logo-escritorio" + extensao);
    {
        TGravacaoSegura gravacao(destino);
        char bloco[65536];
        while (entrada) {
            entrada.read(bloco, sizeof bloco);
            if (entrada.gcount() > 0) gravacao.Escrever(bloco, entrada.gcount());
        }
        if (entrada.bad())
            throw EQuenvar("marca_leitura", "Nao foi possivel ler o arquivo escolhido: " + arquivo.string());
        gravacao.Concluir();
    }
    // Only one office logo stays: the one of the other format goes.
    fs::remove(pasta_ / (extensao == ".png" ? kLogoJpg : kLogoPng), ec);
}

void TMarcaEscritorio::RemoverLogo() const {
    std::error_code ec;
    for (const char* nome : {kLogoPng, kLogoJpg}) fs::remove(pasta_ / nome, ec);
}

}  // namespace quenvar
