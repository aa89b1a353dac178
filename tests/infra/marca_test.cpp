/*
 * Checks how TMarcaEscritorio picks and stores the logo: DefinirLogo validates a chosen image by
 * size and leading bytes and installs it in the logo folder, replacing the previous one.
 * LogoEscritorio finds the installed file, and LogoRelatorio falls back to a default picture
 * carried in the program, written to the same folder when needed. The tests work on real files in
 * a temporary environment and compare exact bytes, so a refused or interrupted copy must leave the
 * earlier logo whole.
 */
#include "infra/marca.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "infra/falha_escrita.hpp"
#include "infra/pastas.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::EscreverBytes;
using teste::LerBytes;
using teste::TAmbienteDados;

// The eight bytes that open every PNG file.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8);
const std::string kJpg = "\xFF\xD8\xFF\xE0";

// Only the signature is real, the rest is filler: detection looks at the first bytes and the
// length, never at the picture. Different fill characters let a test tell the old logo from the
// new one.
std::string Imagem(const std::string& assinatura, size_t tamanho, char preenchimento = 'x') {
    std::string bytes = assinatura;
    bytes.resize(tamanho, preenchimento);
    return bytes;
}

// Returns "(nada)" when the action succeeds, so a missing refusal shows up as a wrong message.
// Exceptions of other types pass through and fail the test.
std::string Mensagem(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EMarcaInvalida& e) {
        return e.what();
    }
    return "(nada)";
}

// Members are initialised in declaration order, and each one here uses those above it: the folder
// comes from ambiente and marca from the folder. Reordering them would read members not yet built.
class MarcaEscritorio : public ::testing::Test {
  protected:
    TAmbienteDados ambiente;
    fs::path pasta = ambiente.Raiz() / "logos";
    fs::path escolhas = ambiente.Raiz() / "escolhas";
    TMarcaEscritorio marca{pasta.string()};
};

TEST(DetectarFormatoImagem, PelaAssinatura) {
    struct Caso {
        const char* nome;
        std::string bytes;
        bool aceito;
        const char* extensao;
    };
    // A JPEG is known by its first three bytes, FF D8 FF, whatever the fourth one is, while a PNG
    // needs all eight. Fewer than 8 bytes are refused even when the JPEG signature is complete.
    const Caso casos[] = {
        {"png", Imagem(kPng, 8), true, ".png"},
        {"jpeg", Imagem(kJpg, 8), true, ".jpg"},
        {"jpeg com qualquer marcador", Imagem("\xFF\xD8\xFF", 12, '\0'), true, ".jpg"},
        {"jpeg de 7 bytes", Imagem(kJpg, 7), false, ""},
        {"png incompleto", kPng.substr(0, 7), false, ""},
        {"png com um byte trocado", "\x89PNG\r\n\x1a\x0b", false, ""},
        {"gif", "GIF89a\x01\x00", false, ""},
        {"vazio", "", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts with junk to prove that a refusal clears the output instead of leaving it
        // untouched.
        std::string extensao = "lixo";
        EXPECT_EQ(DetectarFormatoImagem(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), extensao),
                  c.aceito);
        EXPECT_EQ(extensao, c.extensao);
    }
}

TEST(TMarcaEscritorioPasta, PadraoEAPastaDeDados) {
    TAmbienteDados ambiente;
    EXPECT_EQ(TMarcaEscritorio().Pasta(), PastaDados());
    EXPECT_EQ(TMarcaEscritorio("   ").Pasta(), PastaDados());
    // Path comparison treats a trailing separator as a difference, so this checks that spaces are
    // trimmed and that the separator is added when missing.
    EXPECT_EQ(TMarcaEscritorio("  /tmp/logos ").Pasta(), fs::path("/tmp/logos/"));
    EXPECT_EQ(TMarcaEscritorio("/tmp/logos/").Pasta(), fs::path("/tmp/logos/"));
}

TEST_F(MarcaEscritorio, LimiteDeTamanhoIncluiQuatroMiB) {
    // 4 MiB is 4 x 1024 x 1024 = 4194304 bytes, which is still accepted. One byte more is refused,
    // although the message rounds it to "4,0 MB".
    EscreverBytes(escolhas / "grande.png", Imagem(kPng, 4194305));
    EscreverBytes(escolhas / "limite.png", Imagem(kPng, 4194304));
    EscreverBytes(pasta / "logo-escritorio.jpg", Imagem(kJpg, 20, 'a'));

    EXPECT_EQ(
        Mensagem([&] { marca.DefinirLogo(escolhas / "grande.png"); }),
        "A imagem tem 4,0 MB. O limite e de 4 MB \xE2\x80\x94 acima disso o arquivo nao melhora a impressao "
        "e so engorda todo relatorio emitido.");
    EXPECT_EQ(LerBytes(pasta / "logo-escritorio.jpg"), Imagem(kJpg, 20, 'a'));

    marca.DefinirLogo(escolhas / "limite.png");
    EXPECT_EQ(marca.LogoEscritorio(), pasta / "logo-escritorio.png");
    EXPECT_EQ(fs::file_size(pasta / "logo-escritorio.png"), 4194304u);
    // Installing a PNG must also remove the old JPEG, as the two have different names and would
    // otherwise both remain.
    EXPECT_FALSE(fs::exists(pasta / "logo-escritorio.jpg"));
}

TEST_F(MarcaEscritorio, ArquivoRecusadoNaoMexeNoLogoAtual) {
    EscreverBytes(pasta / "logo-escritorio.png", Imagem(kPng, 30, 'v'));
    EscreverBytes(escolhas / "curto.jpg", Imagem(kJpg, 7));
    EscreverBytes(escolhas / "texto.png", "isto nao e uma imagem");
    const std::string naoImagem =
        "O arquivo escolhido nao e um PNG nem um JPEG. Escolha uma imagem nesses formatos \xE2\x80\x94 sao "
        "os que "
        "a tela e o relatorio sabem desenhar.";
    struct Caso {
        fs::path arquivo;
        std::string mensagem;
    };
    // A right extension with wrong content is refused for its content. A folder is reported like a
    // missing file.
    const Caso casos[] = {
        {escolhas / "curto.jpg", naoImagem},
        {escolhas / "texto.png", naoImagem},
        {escolhas / "sumiu.png", "Arquivo nao encontrado: " + (escolhas / "sumiu.png").string()},
        {escolhas, "Arquivo nao encontrado: " + escolhas.string()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo.string());
        EXPECT_EQ(Mensagem([&] { marca.DefinirLogo(c.arquivo); }), c.mensagem);
        // Checked after every case, so the one that damaged the logo is named by the trace.
        EXPECT_EQ(LerBytes(pasta / "logo-escritorio.png"), Imagem(kPng, 30, 'v'));
    }
}

TEST_F(MarcaEscritorio, ExtensaoVemDaAssinaturaESoUmLogoFica) {
    const std::string png = Imagem(kPng, 5000, 'p');
    const std::string jpg = Imagem(kJpg, 70000, 'j');
    EscreverBytes(escolhas / "logo.jpg", png);  // a PNG named .jpg
    EscreverBytes(escolhas / "foto.png", jpg);  // a JPEG named .png

    marca.DefinirLogo(escolhas / "logo.jpg");
    EXPECT_EQ(LerBytes(pasta / "logo-escritorio.png"), png);
    EXPECT_FALSE(fs::exists(pasta / "logo-escritorio.jpg"));

    marca.DefinirLogo(escolhas / "foto.png");
    EXPECT_EQ(LerBytes(pasta / "logo-escritorio.jpg"), jpg);
    EXPECT_FALSE(fs::exists(pasta / "logo-escritorio.png"));
    EXPECT_EQ(marca.LogoEscritorio(), pasta / "logo-escritorio.jpg");

    // The installed logo chosen again is copied onto itself intact.
    marca.DefinirLogo(pasta / "logo-escritorio.jpg");
    EXPECT_EQ(LerBytes(pasta / "logo-escritorio.jpg"), jpg);
    // Exactly one entry: neither a working copy nor the other format stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);

    marca.RemoverLogo();
    // An empty path means that there is no logo, which is not an error.
    EXPECT_EQ(marca.LogoEscritorio(), fs::path());
    marca.RemoverLogo();  // nothing left to remove: no failure
}

TEST_F(MarcaEscritorio, CopiaQueFalhaDeixaOLogoAnterior) {
    EscreverBytes(pasta / "logo-escritorio.png", Imagem(kPng, 30, 'v'));
    // Larger than the current logo and with another fill, so even a partial overwrite would show
    // in the bytes compared below.
    EscreverBytes(escolhas / "novo.png", Imagem(kPng, 4000, 'n'));
    // The disk fills up midway through the copy.
    EXPECT_EQ(teste::CodigoSobLimiteDeArquivo([&] { marca.DefinirLogo(escolhas / "novo.png"); }),
              "marca_gravacao");
    EXPECT_EQ(LerBytes(pasta / "logo-escritorio.png"), Imagem(kPng, 30, 'v'));
    EXPECT_EQ(teste::EntradasDaPasta(pasta), std::vector<std::string>{"logo-escritorio.png"});
    // The default logo written on first use fails the same way: nothing is
    // left behind and no logo is offered.
    fs::remove(pasta / "logo-escritorio.png");
    EXPECT_EQ(teste::CodigoSobLimiteDeArquivo([&] {
                  // Turns an offered logo into an exception with its own code. The result
                  // "(nenhuma)" then proves two things: LogoRelatorio did not throw, and it
                  // returned an empty path.
                  if (!marca.LogoRelatorio().empty()) throw EQuenvar("teste", "deu um logo");
              }),
              "(nenhuma)");
    EXPECT_TRUE(teste::EntradasDaPasta(pasta).empty());
}

TEST_F(MarcaEscritorio, PngTemPreferenciaQuandoHaOsDois) {
    EXPECT_EQ(marca.LogoEscritorio(), fs::path());
    EscreverBytes(pasta / "logo-escritorio.jpg", Imagem(kJpg, 9));
    EXPECT_EQ(marca.LogoEscritorio(), pasta / "logo-escritorio.jpg");
    EscreverBytes(pasta / "logo-escritorio.png", Imagem(kPng, 9));
    EXPECT_EQ(marca.LogoEscritorio(), pasta / "logo-escritorio.png");
    EXPECT_EQ(marca.LogoRelatorio(), pasta / "logo-escritorio.png");
    // The default picture is written only when it is needed, and here an office logo was found
    // first.
    EXPECT_FALSE(fs::exists(pasta / "logo-quenvar.png"));
}

TEST_F(MarcaEscritorio, LogoPadraoEscritoUmaVezERefeitoQuandoApagado) {
    const fs::path padrao = pasta / "logo-quenvar.png";
    EXPECT_EQ(marca.LogoRelatorio(), padrao);
    EXPECT_EQ(LerBytes(padrao), std::string(RecursoLogoFaixa()));

    // Content that differs from the carried picture makes a second write visible.
    EscreverBytes(padrao, "trocado");  // an existing file is not written again
    EXPECT_EQ(marca.LogoRelatorio(), padrao);
    EXPECT_EQ(LerBytes(padrao), "trocado");

    fs::remove(padrao);
    EXPECT_EQ(marca.LogoRelatorio(), padrao);
    EXPECT_EQ(LerBytes(padrao), std::string(RecursoLogoFaixa()));
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

TEST(TMarcaEscritorioRelatorio, SemPastaGravavelNaoHaLogo) {
    TAmbienteDados ambiente;
    EscreverBytes(ambiente.Raiz() / "arquivo", "x");  // a file where the folder should be
    // No folder can be created below a regular file, so the default logo cannot be written. Both
    // lookups answer with an empty path instead of throwing.
    TMarcaEscritorio marca((ambiente.Raiz() / "arquivo" / "logos").string());
    EXPECT_EQ(marca.LogoRelatorio(), fs::path());
    EXPECT_EQ(marca.LogoEscritorio(), fs::path());
}

// The carried logo is the committed picture: a 448 x 136 PNG, 8 bits per
// channel with alpha.
TEST(RecursoLogoFaixa, EOPngDaFaixa) {
    const std::string recurso(RecursoLogoFaixa());
    // The carried bytes must match the file in the source tree, so a new picture has to be changed
    // in both.
    EXPECT_EQ(recurso, LerBytes(fs::path(QUENVAR_RAIZ) / "resources" / "logo-faixa.png"));
    // The last byte read below is at offset 25. ASSERT stops the test before a short resource is
    // indexed past its end.
    ASSERT_GT(recurso.size(), 26u);
    EXPECT_EQ(recurso.substr(0, 8), kPng);
    // The signature fills bytes 0 to 7 and the chunk length 8 to 11, so the type of the first
    // chunk starts at 12.
    EXPECT_EQ(recurso.substr(12, 4), "IHDR");
    // Goes through unsigned char because a plain char may be signed, and a byte such as 0xC0 would
    // then widen to a huge number.
    const auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(recurso[i])); };
    // PNG stores numbers with the highest byte first. A width of 448 is 00 00 01 C0, that is 1 x
    // 256 + 192.
    const auto grande = [&](size_t i) { return u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3); };
    EXPECT_EQ(grande(16), 448u);
    EXPECT_EQ(grande(20), 136u);
    EXPECT_EQ(u8(24), 8u);  // bits per channel
    EXPECT_EQ(u8(25), 6u);  // RGBA
}

}  // namespace
}  // namespace quenvar
