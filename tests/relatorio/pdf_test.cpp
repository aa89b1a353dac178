/*
 * Tests the text helpers that clean, measure, simplify and wrap strings, then the PDF writer built
 * on them. A writer test creates TRelatorioPdf from the fixture's options, draws, saves into the
 * fixture's folder and reads the file back as text, placed words or rendered pixels. Positions are
 * millimetres from the top left, and Posicao is the cursor that each drawn block moves down. The
 * expected numbers share one layout: margins at 15 and 195, a body starting at 34 under a plain
 * header, rows of 5.2 and a lower limit of 279. Environment variables choose the fonts, so they
 * must be set before the writer is constructed.
 */
#include "relatorio/pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "domain/utf8.hpp"
#include "infra/falha_escrita.hpp"
#include "relatorio/apoio_pdf.hpp"
#include "relatorio/apoio_relatorios.hpp"

namespace quenvar {
namespace {

using teste::AcharPalavra;
using teste::ContarOcorrencias;
using teste::LerTudo;
using teste::TPastaTemporaria;
using teste::TVariavelAmbiente;

// The build has to define this macro with the folder of test data; the logos are read from below
// it.
const std::filesystem::path kDados = std::filesystem::path(QUENVAR_DADOS_TESTE) / "relatorio";
// The fonts must be installed here. PastaVerdana copies two of them, and copy_file throws when the
// source is missing, so those tests fail rather than skip.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Every writer test runs without Verdana unless it asks for it, whatever
// the machine holds, and with a fixed creation date.
class PdfTeste : public ::testing::Test {
  protected:
    // An empty path means no logo. The fixed date is what lets two documents with the same content
    // be compared byte for byte.
    TOpcoesPdf Opcoes(std::filesystem::path logo = {}) const {
        TOpcoesPdf o;
        o.Logo = std::move(logo);
        o.CriadoEm = TDataHora::DeCampos(2026, 12, 10, 14, 5, 0);
        return o;
    }
    // Saving twice under the same name replaces the earlier file, so a test that wants to keep
    // several passes its own names.
    std::filesystem::path Salvar(TRelatorioPdf& pdf, const std::string& nome = "saida.pdf") {
        const auto caminho = Pasta.Caminho() / nome;
        pdf.SalvarEmArquivo(caminho);
        return caminho;
    }
    // A fonts folder whose verdana.ttf and verdanab.ttf are copies of DejaVu,
    // enough to take the Verdana path.
    std::filesystem::path PastaVerdana() {
        const auto pasta = Pasta.Caminho() / "fontes";
        std::filesystem::create_directories(pasta);
        // copy_file refuses to overwrite by default, so this helper can run just once per test.
        std::filesystem::copy_file(kDejaVu / "DejaVuSans.ttf", pasta / "verdana.ttf");
        std::filesystem::copy_file(kDejaVu / "DejaVuSans-Bold.ttf", pasta / "verdanab.ttf");
        return pasta;
    }

    TPastaTemporaria Pasta;
    // Members are built before the test body, so both variables are already cleared when a writer
    // is created. A test that wants Verdana declares a local variable guard on top of these.
    TVariavelAmbiente FWindir{"WINDIR", std::nullopt};
    TVariavelAmbiente FFontes{"QUENVAR_FONTES", std::nullopt};
};

// ---- Text helpers -------------------------------------------------------

TEST(Utf8, LimpaCortaEConverte) {
    struct Caso {
        const char* texto;
        const char* valido;
        const char* cp1252;
    };
    // The second column keeps valid UTF-8 and the third converts it to Windows-1252. The arrow
    // shows the difference: it is valid, but that code page has no place for it, so it vanishes
    // and leaves two spaces behind.
    const Caso casos[] = {
        {"ação", "ação", "a\xE7\xE3o"},
        {"a\xC3", "a", "a"},                                   // lead byte without its continuation
        {"x\xFFy\x80z", "xyz", "xyz"},                         // bytes that start nothing
        {"\xC0\xAF", "", ""},                                  // overlong form
        {"\xED\xA0\x80!", "!", "!"},                           // surrogate
        {"\xE2\x80\x94 \xE2\x82\xAC", "— €", "\x97 \x80"},     // em dash and euro have codes
        {"seta \xE2\x86\x92 fim", "seta → fim", "seta  fim"},  // the arrow has none
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(DescartarInvalidosUtf8(c.texto), c.valido);
        EXPECT_EQ(Utf8ParaWindows1252(c.texto), c.cp1252);
    }
    // The way back: 0x97 and 0x80 become the em dash and the euro sign, while 0x81 has no
    // character assigned and is dropped.
    EXPECT_EQ(Windows1252ParaUtf8("a\xE7\xE3o \x97 \x80\x81"), "ação — €");
}

TEST(Utf8, CortarNuncaDivideUmCaractere) {
    struct Caso {
        const char* texto;
        size_t bytes;
        const char* esperado;
    };
    // The limit counts bytes. In "ação" the letters ç and ã take two each, so a limit of 2 falls
    // inside ç and keeps "a", 3 keeps "aç", and 4 falls inside ã and still keeps "aç".
    const Caso casos[] = {
        {"ação", 10, "ação"}, {"ação", 2, "a"}, {"ação", 3, "aç"}, {"ação", 4, "aç"},
        {"—x", 2, ""},        {"—x", 3, "—"},   {"abc", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " " + std::to_string(c.bytes));
        EXPECT_EQ(CortarUtf8(c.texto, c.bytes), c.esperado);
    }
}

TEST(Largura, EstimativaPorByte) {
    // Millimetres in one typographic point, 25.4 / 72.
    constexpr double pt = 0.3527777777777778;
    struct Caso {
        const char* texto;
        double tamanho;
        bool verdana;
        double mm;
    };
    // Widths are thousandths of the font size, summed byte by byte: "ABC" is 3 × 667 / 1000 × 10
    // pt, about 7.06 mm, and Verdana adds 12%. Without Verdana the text is measured in
    // Windows-1252, where ç is one byte of 520. There "º" is the byte 0xBA, which counts as a
    // continuation and measures 0; in UTF-8 it has a lead byte and measures 520.
    const Caso casos[] = {
        {"ABC", 10, false, 3 * 667 / 1000.0 * 10 * pt},         // ≈ 7.06
        {"ABC", 10, true, 3 * 667 / 1000.0 * 10 * pt * 1.12},   // ≈ 7.91
        {"ação", 10, true, 4 * 520 / 1000.0 * 10 * pt * 1.12},  // lead bytes 520, continuations 0
        {"ação", 10, false, 4 * 520 / 1000.0 * 10 * pt},        // accented letters are one byte
        {" ,.:-09", 9, false, (4 * 278 + 333 + 2 * 556) / 1000.0 * 9 * pt},
        {"º", 9, false, 0},  // 0xBA in Windows-1252
        {"º", 9, true, 520 / 1000.0 * 9 * pt * 1.12},
        {"", 9, false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_NEAR(LarguraEstimada(c.texto, c.tamanho, c.verdana), c.mm, 1e-9);
    }
    // LarguraTextoMm gives the estimate without Verdana; the later tests use it as their ruler.
    EXPECT_NEAR(LarguraTextoMm("ABC", 10), 7.06, 0.005);
    EXPECT_NEAR(LarguraEstimada("ABC", 10, true), 7.91, 0.005);
}

TEST(Tipografia, SubstituiEDescartaOQueFaltaAoCodigo) {
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    // Dashes, dots, curly quotes and the ellipsis get plain substitutes even though Windows-1252
    // has codes for them. Characters with a code and no substitute, such as € and ™, stay; the
    // arrow has neither and disappears, leaving two spaces.
    const Caso casos[] = {
        {"a — b – c", "a - b - c"},
        {"1 · 2 • 3", "1 | 2 - 3"},
        {"d’água “x” fim…", "d'água \"x\" fim..."},
        {"a → b", "a  b"},
        {"página Exercício ç € ™", "página Exercício ç € ™"},
        {"inválido \xFF!", "inválido !"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(SubstituirTipografia(c.texto), c.esperado);
    }
}

TEST(Quebra, LinhasCabemNaLargura) {
    struct Caso {
        std::string texto;
        double largura;
        std::vector<std::string> linhas;
    };
    const double w = LarguraTextoMm("aaaa", 9);  // four lower-case letters fit exactly
    // Empty text still yields one line, so it takes up a row. A width of zero or less turns
    // wrapping off. In "aa aaaaaaaaa b" the long word starts on a line of its own and is cut into
    // 4 + 4 + 1 letters, and the last piece shares its line with the next word. The 1e-9 absorbs
    // rounding in the summed widths.
    const std::vector<Caso> casos = {
        {"", 50, {""}},
        {"   ", 50, {"   "}},
        {"um dois", 0, {"um dois"}},
        {"um dois", -1, {"um dois"}},
        {"aa  aa   aa", w + LarguraTextoMm(" ", 9) + 1e-9, {"aa aa", "aa"}},  // several spaces count as one
        {"aaaaaaaaaa", w, {"aaaa", "aaaa", "aa"}},
        {"aa aaaaaaaaa b", w, {"aa", "aaaa", "aaaa", "a b"}},
        {"a\tb c", 100, {"a\tb c"}},  // tabs are not separators
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(QuebrarEmLinhas(c.texto, 9, false, c.largura), c.linhas);
    }
}

TEST(Quebra, PalavraLongaNuncaDivideCaractere) {
    // A width smaller than any one letter still yields whole characters.
    const std::string palavra = "ççççãããé";
    for (bool verdana : {false, true}) {
        // At 9 pt one of these letters is about 1.65 mm wide, or 1.85 with Verdana. The first two
        // widths cannot hold even one letter and the third holds just one.
        for (double largura : {0.1, 1.0, 3.0}) {
            SCOPED_TRACE(largura);
            const auto linhas = QuebrarEmLinhas(palavra, 9, verdana, largura);
            std::string junto;
            for (const auto& l : linhas) {
                // A piece that cleaning leaves unchanged has no half character in it.
                EXPECT_EQ(DescartarInvalidosUtf8(l), l);
                EXPECT_FALSE(l.empty());
                junto += l;
            }
            // Joining the pieces gives the word back, so cutting neither loses nor repeats a
            // letter.
            EXPECT_EQ(junto, palavra);
        }
    }
}

// ---- The writer ---------------------------------------------------------

TEST_F(PdfTeste, SemVerdanaUsaDejaVuEmbutidaETextoSimplificado) {
    // Title, subtitle, body and footer are all simplified when drawn without Verdana, so the
    // dashes and dots here come out as plain signs in the page text.
    TRelatorioPdf pdf("Análise — teste", "Fulano · 2026", Opcoes());
    EXPECT_FALSE(pdf.UsaVerdana());
    pdf.Paragrafo("travessão — aspas ’x’ reticências… seta → fim");
    const auto arquivo = Salvar(pdf);

    // The condensed cut when installed, else the plain one; both embedded.
    const std::string fontes = teste::Executar({"pdffonts", arquivo.string()});
    const std::string corte =
        std::filesystem::exists(kDejaVu / "DejaVuSansCondensed.ttf") ? "DejaVuSansCondensed" : "DejaVuSans";
    // The plus sign ends the prefix that marks an embedded subset. The space after the name keeps
    // "DejaVuSans" from matching the bold or condensed cut, which is looked for separately.
    EXPECT_NE(fontes.find("+" + corte + " "), std::string::npos) << fontes;
    EXPECT_NE(fontes.find("+" + corte + "-Bold"), std::string::npos) << fontes;
    EXPECT_EQ(fontes.find(" no  "), std::string::npos) << "every font is embedded:\n" << fontes;

    const std::string texto = teste::TextoPdf(arquivo);
    EXPECT_NE(texto.find("Análise - teste"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Fulano | 2026"), std::string::npos);
    // Dropping the arrow leaves two spaces in the text, but the extracted line shows a single one.
    EXPECT_NE(texto.find("travessão - aspas 'x' reticências... seta fim"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("→"), std::string::npos);
    EXPECT_NE(texto.find("página 1"), std::string::npos);

    EXPECT_EQ(teste::InfoPdf(arquivo, "Title"), "Análise — teste");  // the title before simplification
    EXPECT_EQ(teste::InfoPdf(arquivo, "Creator"), "Quenvar");
    EXPECT_EQ(teste::InfoPdf(arquivo, "Author"), "Quenvar");
    EXPECT_NE(teste::InfoPdf(arquivo, "CreationDate").find("Dec 10 14:05:00 2026"), std::string::npos);
    // A4 is 210 × 297 mm, and 210 / 25.4 × 72 = 595.276 points.
    EXPECT_EQ(teste::InfoPdf(arquivo, "Page size"), "595.276 x 841.89 pts (A4)");
}

TEST_F(PdfTeste, DejaVuCondensadaOuNormalEstreitada) {
    struct Caso {
        const char* nome;
        std::vector<const char*> arquivos;
        const char* regular;
        const char* negrito;
        double escala;
    };
    // The condensed cut wins when present and is drawn at its natural width. The plain cut is
    // wider, so it comes with a scale of 0.9. With no file at all the path is empty and the scale
    // stays 1.
    const Caso casos[] = {
        {"as duas",
         {"DejaVuSans.ttf", "DejaVuSansCondensed.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf"},
         "DejaVuSansCondensed.ttf",
         "DejaVuSansCondensed-Bold.ttf",
         1.0},
        {"so a normal",
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
         "DejaVuSans.ttf",
         "DejaVuSans-Bold.ttf",
         0.9},
        {"nenhuma", {}, "", "", 1.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto pasta = Pasta.Caminho() / c.nome;
        std::filesystem::create_directories(pasta);
        // One byte of content is enough, because the choice looks at which files exist and not at
        // what they hold.
        for (const char* a : c.arquivos) teste::GravarTudo(pasta / a, "x");
        for (bool negrito : {false, true}) {
            const TFonteAlternativa f = EscolherDejaVu(pasta, negrito);
            // An empty name must not be joined to the folder: that would give the folder's own
            // path with a trailing separator, not an empty path.
            const std::string esperado = negrito ? c.negrito : c.regular;
            EXPECT_EQ(f.Arquivo, esperado.empty() ? std::filesystem::path{} : pasta / esperado);
            EXPECT_EQ(f.Escala, c.escala);
        }
    }
}

// Full lines of running text, laid out by the estimate, stay on the page
// with the fallback fonts actually drawn: no line runs far past the right
// rule at 195 mm.
TEST_F(PdfTeste, LinhasCheiasNaoPassamDaMargem) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const std::string texto =
        "A declaração não traz chave estável que ligue o mesmo bem em dois exercícios: a ligação é "
        "reconstruída a partir do código do bem, do identificador (CNPJ, conta, matrícula), do saldo do ano "
        "anterior que a própria declaração carrega e da descrição. O fluxo de caixa do ano é uma identidade: "
        "tudo que entrou tem de explicar tudo que foi comprado, pago e consumido. O consumo não é declarado "
        "em lugar nenhum, então o que se calcula é o resíduo.";
    pdf.Paragrafo(texto);
    const auto palavras = teste::PalavrasPdf(Salvar(pdf));
    // The right edge of the widest word in the body, as drawn and not as estimated.
    double direita = 0;
    for (const auto& p : palavras)
        if (p.YMax < 270) direita = std::max(direita, p.XMax);  // the body, not the footer
    // Without this lower bound the test would also pass if the text were wrapped far too early.
    // The upper bound allows 4 mm past the margin, since lines are broken by the estimate and not
    // by the real font.
    EXPECT_GT(direita, 185.0);                                  // the lines are full
    EXPECT_LT(direita, 199.0);
}

TEST_F(PdfTeste, ComVerdanaOTextoSegueInteiro) {
    struct Caso {
        const char* variavel;
        std::filesystem::path valor;
    };
    const auto pasta = PastaVerdana();
    // WINDIR names the folder that holds Fonts; QUENVAR_FONTES names the fonts folder itself.
    std::filesystem::create_directories(Pasta.Caminho() / "win");
    // The link gives the same two font files a second route, so both variables lead to one set of
    // fonts.
    std::filesystem::create_symlink(pasta, Pasta.Caminho() / "win" / "Fonts");
    const Caso casos[] = {{"WINDIR", Pasta.Caminho() / "win"}, {"QUENVAR_FONTES", pasta}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.variavel);
        // Has to be in place before the next line, because the writer settles on its fonts when
        // constructed.
        TVariavelAmbiente var(c.variavel, c.valor.string());
        TRelatorioPdf pdf("Título", "", Opcoes());
        EXPECT_TRUE(pdf.UsaVerdana());
        // With Verdana nothing is simplified: even the arrow, which the other path drops, goes
        // through.
        EXPECT_EQ(pdf.TextoSeguro("a — b → c"), "a — b → c");
        // The plain estimate of 7.06 mm times 1.12.
        EXPECT_NEAR(pdf.LarguraTexto("ABC", 10), 7.91, 0.005);
        pdf.Paragrafo("travessão — fim");
        const auto arquivo = Salvar(pdf, std::string(c.variavel) + ".pdf");
        EXPECT_NE(teste::TextoPdf(arquivo).find("travessão — fim"), std::string::npos);
    }
}

// Bytes that are not UTF-8, wherever they come from, never reach cairo or
// the document's information: they are dropped and the rest is written.
TEST_F(PdfTeste, BytesInvalidosSaoDescartados) {
    const auto pasta = PastaVerdana();
    for (bool verdana : {false, true}) {
        SCOPED_TRACE(verdana);
        // Without Verdana the variable is passed as absent, the same state the fixture sets up.
        TVariavelAmbiente var("QUENVAR_FONTES",
                              verdana ? std::optional<std::string>(pasta.string()) : std::nullopt);
        TRelatorioPdf pdf("Tí\xFFtulo", "sub\xC3", Opcoes());
        // Stops here if the intended font path was not taken; otherwise both rounds could test the
        // same one.
        ASSERT_EQ(pdf.UsaVerdana(), verdana);
        pdf.DefinirRodape("rodap\xE9 fim");
        pdf.Paragrafo("ação\x80 \xF0\x9F pronto");
        pdf.DefinirColunas({NovaColuna("Col\xFF", 60), NovaColuna("B", 60, TAlinhamentoColuna::alDireita)});
        pdf.CabecalhoTabela();
        // The second cell is split into two literals because a hex escape takes in the hex digits
        // that follow it: written together, the 2 would become part of the escape.
        pdf.Linha({"célula\xC0\xAF",
                   "1\xFF"
                   "2"},
                  false, true);
        const auto arquivo = Salvar(pdf, verdana ? "v.pdf" : "p.pdf");
        // The title kept in the document's information is cleaned of bad bytes as well, not just
        // the drawn one.
        EXPECT_EQ(teste::InfoPdf(arquivo, "Title"), "Título");
        const auto linhas = teste::LinhasPdf(arquivo);
        for (const char* esperada :
             {"Título", "sub", "ação pronto", "Col B", "célula 12", "rodap fim página 1"}) {
            SCOPED_TRACE(esperada);
            EXPECT_TRUE(teste::TemLinha(linhas, esperada));
        }
    }
}

TEST_F(PdfTeste, VerdanaIncompletaOuIlegivelCaiNaAlternativa) {
    const auto pasta = PastaVerdana();
    {
        // First the bold file is missing, then the next block puts back a file of that name that
        // is no font. In both cases the regular file alone is not enough, and the writer falls
        // back without raising an error.
        std::filesystem::remove(pasta / "verdanab.ttf");
        TVariavelAmbiente var("QUENVAR_FONTES", pasta.string());
        EXPECT_FALSE(TRelatorioPdf("T", "", Opcoes()).UsaVerdana());
    }
    {
        teste::GravarTudo(pasta / "verdanab.ttf", "not a font");
        TVariavelAmbiente var("QUENVAR_FONTES", pasta.string());
        EXPECT_FALSE(TRelatorioPdf("T", "", Opcoes()).UsaVerdana());
    }
}

TEST_F(PdfTeste, CabecalhoPosicionaTituloEReguaConformeLogo) {
    struct Caso {
        const char* nome;
        std::filesystem::path logo;
        const char* subtitulo;
        bool temLogo;
        double xTitulo;
        double posicao;  // rule + 6
    };
    // The title starts at 15 + 32 = 47 beside the product word, or at 15 + 32.97 + 7 = 54.97
    // beside a logo. The body starts at 34, a subtitle pushes it to 35.8, and with a logo it is 37
    // whether or not there is a subtitle. A corrupt or missing picture gives the same layout as no
    // logo.
    const Caso casos[] = {
        {"sem logo", {}, "", false, 47.0, 34.0},
        {"sem logo com subtitulo", {}, "Sub", false, 47.0, 35.8},
        {"logo png", kDados / "logo.png", "Sub", true, 54.97, 37.0},
        {"logo jpeg", kDados / "logo.jpg", "", true, 54.97, 37.0},
        {"logo corrompido", kDados / "logo-corrompido.png", "Sub", false, 47.0, 35.8},
        {"logo ausente", kDados / "nao-existe.png", "", false, 47.0, 34.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRelatorioPdf pdf("Cabeçalho", c.subtitulo, Opcoes(c.logo));
        EXPECT_EQ(pdf.TemLogo(), c.temLogo);
        EXPECT_NEAR(pdf.Posicao(), c.posicao, 1e-9);
        // The case name is also the file name, so the rounds do not overwrite one another.
        const auto palavras = teste::PalavrasPdf(Salvar(pdf, std::string(c.nome) + ".pdf"));
        const auto titulo = AcharPalavra(palavras, "Cabeçalho");
        ASSERT_TRUE(titulo);
        EXPECT_NEAR(titulo->XMin, c.xTitulo, 0.2);
        // The product word is drawn in two pieces, found as separate words, and it appears exactly
        // when no logo could be drawn.
        EXPECT_EQ(AcharPalavra(palavras, "Quen").has_value(), !c.temLogo);
        EXPECT_EQ(AcharPalavra(palavras, "var").has_value(), !c.temLogo);
    }
}

TEST_F(PdfTeste, LogoAparecePintado) {
    TRelatorioPdf pdf("T", "", Opcoes(kDados / "logo.png"));
    const auto img = teste::RenderizarPagina(Salvar(pdf), 1, 150);
    // The picture's left half is blue and its right half green, stretched to
    // 32.97 x 10 mm from x 15, between 18 and 28 mm.
    EXPECT_TRUE(img.TemCorNaColuna(20, 20, 26, 0x006BC4));
    // The halves meet at about 15 + 16.5 = 31.5 mm, so the columns at 20 and 45 lie well inside
    // their own colour.
    EXPECT_TRUE(img.TemCorNaColuna(45, 20, 26, 0x008000));
}

TEST_F(PdfTeste, SubtituloReduzOuEncurta) {
    // The space beside the product word is 180 - 32 = 148 mm.
    const auto repetido = [](int n) { return std::string(n, 'A'); };
    // How many letters A fit in 148 mm at each size: 69.9 at 9 pt, 78.6 at 8 pt and 89.9 at 7 pt.
    const double a9 = 148 / LarguraTextoMm("A", 9);
    const double a8 = 148 / LarguraTextoMm("A", 8);
    const double a7 = 148 / LarguraTextoMm("A", 7);
    struct Caso {
        std::string subtitulo;
        double tamanho;
        bool encurtado;
    };
    // Each case goes just past what the size before it can hold: 69 letters stay at 9 pt, 70 go to
    // 8, 79 go to 7. With 94 even 7 pt is too wide, and since the size goes no lower the text is
    // shortened instead.
    const Caso casos[] = {
        {repetido(static_cast<int>(a9)), 9, false},
        {repetido(static_cast<int>(a9) + 1), 8, false},
        {repetido(static_cast<int>(a8) + 1), 7, false},
        {repetido(static_cast<int>(a7) + 5), 7, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.subtitulo.size());
        TRelatorioPdf pdf("T", c.subtitulo, Opcoes());
        pdf.DefinirRodape("rodape");  // 7 pt, the yardstick for the subtitle's height
        const auto palavras = teste::PalavrasPdf(Salvar(pdf));
        const auto rodape = AcharPalavra(palavras, "rodape");
        ASSERT_TRUE(rodape);
        std::optional<teste::TPalavra> sub;
        // The subtitle may have been shortened, so it is found by its first letters and not by its
        // full text.
        for (const auto& p : palavras)
            if (p.Texto.rfind("AAAA", 0) == 0) sub = p;
        ASSERT_TRUE(sub);
        // The height of a word grows with its font size, so dividing by the 7 pt footer gives size
        // / 7: about 1.29 for 9 pt.
        const double razao = (sub->YMax - sub->YMin) / (rodape->YMax - rodape->YMin);
        EXPECT_NEAR(razao, c.tamanho / 7.0, 0.02);
        // The length is tested first because substr would be asked for a start before the
        // beginning of a shorter word.
        EXPECT_EQ(sub->Texto.size() > 3 && sub->Texto.substr(sub->Texto.size() - 3) == "...", c.encurtado);
        EXPECT_LE(LarguraTextoMm(sub->Texto, c.tamanho), 148.0);
    }
}

TEST_F(PdfTeste, TruncarRetiraCaracteresInteiros) {
    TRelatorioPdf pdf("T", "", Opcoes());
    EXPECT_EQ(pdf.Truncar("curto", 9, 100), "curto");
    const std::string longo = "ações à vista e câmbio";
    const std::string cortado = pdf.Truncar(longo, 9, 15);
    // Three checks on the cut text: no broken character, an ellipsis at the end, and before it an
    // unchanged beginning of the original.
    EXPECT_EQ(DescartarInvalidosUtf8(cortado), cortado);
    EXPECT_EQ(cortado.substr(cortado.size() - 3), "...");
    EXPECT_EQ(longo.rfind(cortado.substr(0, cortado.size() - 3), 0), 0u);
    // The limit covers the ellipsis too, so room for it is taken from the text.
    EXPECT_LE(pdf.LarguraTexto(cortado, 9), 15.0);
    // When not even the mark fits, it is returned alone and may be wider than asked.
    EXPECT_EQ(pdf.Truncar("abc", 9, 0.1), "...");
}

TEST_F(PdfTeste, BlocoNoLimiteFicaNaPagina) {
    struct Caso {
        double sobra;  // space after the block's bottom down to 279 mm
        int paginas;
    };
    // A block ending exactly at 279 still belongs to the page, and one hundredth of a millimetre
    // beyond sends it to the next.
    const Caso casos[] = {{0.0, 1}, {-0.01, 2}, {1.0, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sobra);
        TRelatorioPdf pdf("T", "", Opcoes());
        // Places the cursor so that one row of 5.2 ends at 279 minus the leftover: with 0 it
        // starts at 273.8.
        pdf.Espaco(279.0 - 5.2 - c.sobra - pdf.Posicao());
        pdf.Paragrafo("linha");
        EXPECT_EQ(pdf.Paginas(), c.paginas);
        // On the second page the row starts again at 34, so the cursor ends at 39.2.
        EXPECT_NEAR(pdf.Posicao(), c.paginas == 1 ? 279.0 - c.sobra : 34.0 + 5.2, 1e-9);
    }
}

TEST_F(PdfTeste, CampoEParagrafoOcupamLinhas) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const double y0 = pdf.Posicao();
    pdf.Campo("Vazio", "");
    pdf.Paragrafo("");
    // An empty value and an empty paragraph still take one row each.
    EXPECT_NEAR(pdf.Posicao(), y0 + 2 * 5.2, 1e-9);

    // A value wider than 135 mm wraps; a word wider than it is cut in pieces
    // that each end by the right margin as drawn.
    const std::string palavra(80, '5');
    const std::string rotulo = "Rótulo em uma linha";
    // By the estimate 80 digits at 9 pt measure about 141 mm, more than the 135 mm that values
    // have between x 60 and the right margin.
    pdf.Campo(rotulo, palavra);

    const auto palavras = teste::PalavrasPdf(Salvar(pdf));
    const auto fim = AcharPalavra(palavras, "linha");
    ASSERT_TRUE(fim);  // the label stays on one row
    EXPECT_NEAR(fim->YMax, AcharPalavra(palavras, "Rótulo")->YMax, 0.01);
    std::string junto;
    size_t pedacos = 0;
    for (const auto& p : palavras) {
        // Keeps just the pieces of the value, the words made up entirely of fives.
        if (p.Texto.find_first_not_of('5') != std::string::npos) continue;
        SCOPED_TRACE(p.Texto);
        EXPECT_NEAR(p.XMin, 60.0, 0.2);
        EXPECT_LE(p.XMax, 195.05);
        // A piece must satisfy both rulers: the drawn word above ends by the margin, and the
        // estimated width stays within the column.
        EXPECT_LE(LarguraTextoMm(p.Texto, 9), 135.0);
        junto += p.Texto;
        ++pedacos;
    }
    // Joined in reading order, the pieces give back the whole value.
    EXPECT_EQ(junto, palavra);
    EXPECT_GT(pedacos, 1u);
    // The two empty rows from the start of the test plus one row per piece; the label shares the
    // first of these and adds none.
    EXPECT_NEAR(pdf.Posicao(), y0 + (2 + pedacos) * 5.2, 1e-9);
}

TEST_F(PdfTeste, CampoNuncaSeDivideEntrePaginas) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // Leaves 2 × 5.2 - 0.1 = 10.3 mm above the lower limit.
    pdf.Espaco(279.0 - pdf.Posicao() - 2 * 5.2 + 0.1);  // room for one line but not two
    pdf.Campo("Endereço", std::string(80, '5'));
    EXPECT_EQ(pdf.Paginas(), 2);
    const auto palavras = teste::PalavrasPdf(Salvar(pdf));
    // The label has moved along with its value; it does not stay behind on page 1.
    EXPECT_EQ(AcharPalavra(palavras, "Endereço")->Pagina, 2);
}

TEST_F(PdfTeste, SecaoComNotaAlinhadaADireita) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const double y0 = pdf.Posicao();
    pdf.Secao("Rendimentos", "valores em R$");
    // A section heading advances the cursor by 10 mm, with or without regard to the note, which
    // sits on the heading's own row.
    EXPECT_NEAR(pdf.Posicao(), y0 + 10, 1e-9);
    const auto palavras = teste::PalavrasPdf(Salvar(pdf));
    const auto nota = AcharPalavra(palavras, "valores");
    ASSERT_TRUE(nota);
    // The note ends at 192, 3 mm inside the right margin, and is 8 pt, so its left edge is 192
    // minus its width.
    EXPECT_NEAR(nota->XMin, 192 - pdf.LarguraTexto("valores em R$", 8), 0.2);
    EXPECT_NEAR(AcharPalavra(palavras, "Rendimentos")->XMin, 15, 0.2);
}

TEST_F(PdfTeste, RodapeNumeraPaginasEUsaOTextoFinal) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // Without Verdana the stored footer is already simplified, as the next line reads it back.
    pdf.DefinirRodape("primeiro — rodapé");
    EXPECT_EQ(pdf.TextoRodape(), "primeiro - rodapé");
    // Leaving a page draws its footer with the text in force at that moment. Pages 1 and 2
    // therefore keep the first text, while page 3 gets the one set before saving.
    pdf.NovaPagina();
    pdf.NovaPagina();
    pdf.DefinirRodape("rodapé final");
    const auto arquivo = Salvar(pdf);
    EXPECT_EQ(teste::InfoPdf(arquivo, "Pages"), "3");
    const std::string todas = teste::TextoPdf(arquivo);
    EXPECT_EQ(ContarOcorrencias(todas, "página 3"), 1);  // the last footer is drawn once
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const std::string texto = teste::TextoPdf(arquivo, p, p);
        EXPECT_NE(texto.find("página " + std::to_string(p)), std::string::npos);
        EXPECT_NE(texto.find(p < 3 ? "primeiro - rodapé" : "rodapé final"), std::string::npos) << texto;
    }
}

TEST_F(PdfTeste, MesmaEntradaMesmosBytes) {
    // Builds a fresh document on each call, so no state is carried from one run to the next. The
    // fixed creation date is needed: the time of the run would change the bytes.
    const auto montar = [&](std::ostream& saida) {
        TRelatorioPdf pdf("Relatório", "Sub", Opcoes(kDados / "logo.jpg"));
        pdf.Secao("Seção", "nota");
        pdf.Paragrafo("Um parágrafo qualquer.");
        pdf.SalvarEmStream(saida);
    };
    std::ostringstream a, b;
    montar(a);
    montar(b);
    // Two empty or failed outputs would also be equal, so the size and the header are checked
    // first.
    ASSERT_GT(a.str().size(), 1000u);
    EXPECT_EQ(a.str().substr(0, 5), "%PDF-");
    EXPECT_EQ(a.str(), b.str());
}

TEST_F(PdfTeste, SalvarDuasVezesDaOMesmoDocumento) {
    TRelatorioPdf pdf("T", "", Opcoes());
    pdf.Paragrafo("antes");
    std::ostringstream primeiro;
    // The stream already holds text, and the document must be added after it without disturbing
    // it.
    primeiro << "prefixo";
    // The first save closes the document. What is drawn afterwards is ignored, and later saves
    // write the same bytes again.
    pdf.SalvarEmStream(primeiro);
    pdf.Paragrafo("depois");  // not part of the saved document
    pdf.NovaPagina();
    const auto arquivo = Salvar(pdf);
    // Ties the two ways of saving together: the file holds exactly what the stream received after
    // its prefix.
    EXPECT_EQ("prefixo" + LerTudo(arquivo), primeiro.str());
    const std::string texto = teste::TextoPdf(arquivo);
    EXPECT_NE(texto.find("antes"), std::string::npos);
    EXPECT_EQ(texto.find("depois"), std::string::npos);
    EXPECT_EQ(ContarOcorrencias(texto, "página 1"), 1);
}

TEST_F(PdfTeste, ArquivoSubstituidoPorInteiro) {
    const auto caminho = Pasta.Caminho() / "relatorio.pdf";
    // Longer than the new PDF and filled with one letter, so any tail of the old file left in
    // place would show up in the search below.
    teste::GravarTudo(caminho, std::string(200000, 'x'));  // an older, larger file
    TRelatorioPdf pdf("Novo", "", Opcoes());
    pdf.SalvarEmArquivo(caminho);
    const std::string bytes = LerTudo(caminho);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(bytes.find("xxxx"), std::string::npos);
    EXPECT_NE(teste::TextoPdf(caminho).find("Novo"), std::string::npos);
    // Counts the folder's entries: the report itself and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Pasta.Caminho()), {}),
              1);  // no temporary left
}

TEST_F(PdfTeste, FalhaDeGravacaoLevantaErro) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // The parent folder does not exist, and saving must report that instead of creating it.
    const auto caminho = Pasta.Caminho() / "nao-existe" / "r.pdf";
    try {
        pdf.SalvarEmArquivo(caminho);
        FAIL() << "expected EQuenvar";
    } catch (const EQuenvar& e) {
        EXPECT_EQ(e.Codigo, "pdf_gravacao");
    }
    EXPECT_FALSE(std::filesystem::exists(caminho));
    // A folder in the way of the file: the old one stays, nothing is left behind.
    std::filesystem::create_directories(Pasta.Caminho() / "pasta.pdf" / "dentro");
    // The target is a folder with content, which a file cannot replace. The inner folder is there
    // to prove that the content survives.
    EXPECT_THROW(pdf.SalvarEmArquivo(Pasta.Caminho() / "pasta.pdf"), EQuenvar);
    EXPECT_TRUE(std::filesystem::is_directory(Pasta.Caminho() / "pasta.pdf" / "dentro"));
    // One entry, the folder in the way: no temporary file is left and the missing parent was not
    // created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Pasta.Caminho()), {}), 1);
}

// A PDF the user made read-only is not replaced behind their back, and a
// disk that fills up midway leaves the old PDF whole and nothing beside it.
TEST_F(PdfTeste, SomenteLeituraOuDiscoCheioMantemOPdfAnterior) {
    // The same writer serves both attempts, so a refused save must leave it able to try another
    // path.
    TRelatorioPdf pdf("Novo", "", Opcoes());
    const auto fixo = Pasta.Caminho() / "fixo.pdf";
    const auto cheio = Pasta.Caminho() / "cheio.pdf";
    teste::GravarTudo(fixo, "anterior");
    teste::GravarTudo(cheio, "anterior");
    // With read permission alone the save has to fail with an error, even where the folder itself
    // would allow a file to be swapped.
    std::filesystem::permissions(fixo, std::filesystem::perms::owner_read);
    try {
        pdf.SalvarEmArquivo(fixo);
        ADD_FAILURE() << "substituiu o PDF somente leitura";
    } catch (const EQuenvar& e) {
        EXPECT_EQ(e.Codigo, "pdf_gravacao");
    }
    // Runs the save under a file size limit of 1000, which the PDF exceeds, so writing breaks off
    // partway as it would on a full disk.
    EXPECT_EQ(teste::CodigoSobLimiteDeArquivo([&] { pdf.SalvarEmArquivo(cheio); }, 1000), "pdf_gravacao");
    EXPECT_EQ(LerTudo(fixo), "anterior");
    EXPECT_EQ(LerTudo(cheio), "anterior");
    EXPECT_EQ(teste::EntradasDaPasta(Pasta.Caminho()), (std::vector<std::string>{"cheio.pdf", "fixo.pdf"}));
}

TEST_F(PdfTeste, ErroDeDesenhoFalhaOSalvamento) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // Moving by a quantity that is not a number makes the cursor itself not a number, and the
    // heading drawn next hands that position to cairo, which keeps the error from then on.
    pdf.Espaco(std::numeric_limits<double>::quiet_NaN());
    pdf.Secao("x");
    std::ostringstream saida;
    try {
        pdf.SalvarEmStream(saida);
        FAIL() << "expected EQuenvar";
    } catch (const EQuenvar& e) {
        EXPECT_EQ(e.Codigo, "pdf_desenho");
    }
    // The error is found before anything is written, so the caller's stream gets no half document.
    EXPECT_TRUE(saida.str().empty());
    EXPECT_THROW(pdf.SalvarEmArquivo(Pasta.Caminho() / "r.pdf"), EQuenvar);  // every later save fails too
    EXPECT_FALSE(std::filesystem::exists(Pasta.Caminho() / "r.pdf"));
}

// ---- Tables -------------------------------------------------------------

TEST_F(PdfTeste, ColunasAlemDaPaginaSaoRecusadas) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // These widths use up exactly 180 mm and are accepted. The third column starts at 15 + 12 +
    // 118 = 145.
    pdf.DefinirColunas({NovaColuna("a", 12), NovaColuna("b", 118), NovaColuna("c", 50)});
    EXPECT_NEAR(pdf.XColuna(2), 145, 1e-9);
    struct Caso {
        std::vector<double> larguras;
        const char* mensagem;
    };
    // An excess of 0.02 mm is refused although the message, rounded to one place, shows 180,0
    // twice. A width that is negative or not a number is reported by the column's title, here its
    // index.
    const Caso casos[] = {
        {{12, 118, 50.02}, "Colunas somam 180,0 mm e a página útil tem 180,0 mm."},
        {{100, 100}, "Colunas somam 200,0 mm e a página útil tem 180,0 mm."},
        {{10, std::numeric_limits<double>::quiet_NaN()}, "Coluna \"1\" com largura inválida."},
        {{10, -5}, "Coluna \"1\" com largura inválida."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        std::vector<TColunaRel> colunas;
        for (size_t i = 0; i < c.larguras.size(); ++i)
            colunas.push_back(NovaColuna(std::to_string(i), c.larguras[i]));
        try {
            pdf.DefinirColunas(colunas);
            ADD_FAILURE() << "expected EQuenvar";
        } catch (const EQuenvar& e) {
            EXPECT_EQ(e.Codigo, "pdf_colunas");
            EXPECT_STREQ(e.what(), c.mensagem);
        }
        // The check comes before the change, so a refused set leaves the earlier columns in use.
        // The usable width is 50 less a 3 mm gap, which is 47.
        EXPECT_NEAR(pdf.XColuna(2), 145, 1e-9);  // the previous columns stay
        EXPECT_NEAR(pdf.LarguraUtil(2), 47, 1e-9);
    }
    // Taking the 3 mm gap from 2.5 would leave less than nothing.
    pdf.DefinirColunas({NovaColuna("estreita", 2.5)});
    EXPECT_NEAR(pdf.LarguraUtil(0), 2.5, 1e-9);  // below 1 mm after the margin: the whole width
}

TEST_F(PdfTeste, TabelaAlinhaQuebraEIgnoraCelulasAMais) {
    TRelatorioPdf pdf("T", "", Opcoes());
    // The amounts' column starts at x 130 and is 50 mm wide: every amount ends at 177.
    pdf.DefinirColunas({NovaColuna("Cód", 12), NovaColuna("Descrição", 103),
                        NovaColuna("Valor", 50, TAlinhamentoColuna::alDireita)});
    pdf.CabecalhoTabela();
    const double y0 = pdf.Posicao();
    // The heading row takes 5.5 mm, slightly more than the 5.2 of a body row.
    EXPECT_NEAR(y0, 34 + 5.5, 1e-9);
    const std::string longa =
        "uma descrição bem comprida que precisa de três linhas na coluna do meio para caber inteira "
        "sem invadir a coluna dos valores ao lado dela";
    EXPECT_EQ(pdf.AlturaEmLinhas({"01", longa, "1.234,56"}, true), 3);
    // The last argument turns wrapping on; the row grows to its tallest cell, 3 × 5.2 = 15.6 mm.
    pdf.Linha({"01", longa, "1.234,56"}, false, true);
    EXPECT_NEAR(pdf.Posicao(), y0 + 15.6, 1e-9);
    pdf.Linha({"02"});  // the other columns stay empty
    // A cell beyond the last column is ignored and not drawn past the table, as the search for
    // "sobra" confirms.
    pdf.Linha({"03", "", "7,00", "sobra"});
    EXPECT_NEAR(pdf.Posicao(), y0 + 15.6 + 2 * 5.2, 1e-9);

    const auto arquivo = Salvar(pdf);
    const auto palavras = teste::PalavrasPdf(arquivo);
    for (const char* valor : {"1.234,56", "7,00"}) {
        SCOPED_TRACE(valor);
        const auto p = AcharPalavra(palavras, valor);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->XMax, 177, 0.05);
    }
    // A right-aligned column has its title aligned to the same edge at 177, and the title is 8 pt.
    EXPECT_NEAR(AcharPalavra(palavras, "Valor")->XMin, 177 - pdf.LarguraTexto("Valor", 8), 0.2);
    EXPECT_NEAR(AcharPalavra(palavras, "Descrição")->XMin, 27, 0.2);
    EXPECT_EQ(AcharPalavra(palavras, "sobra"), std::nullopt);
    const auto primeira = AcharPalavra(palavras, "uma");
    const auto ultima = AcharPalavra(palavras, "dela");
    ASSERT_TRUE(primeira && ultima);
    EXPECT_NEAR(ultima->YMax - primeira->YMax, 2 * 5.2, 0.05);  // third line of the row
    // The amount stays level with the first line of the wrapped description.
    EXPECT_NEAR(AcharPalavra(palavras, "1.234,56")->YMax, primeira->YMax, 0.05);
}

TEST_F(PdfTeste, TabelaLongaQuebraPaginasEntreLinhas) {
    TRelatorioPdf pdf("Carteira", "", Opcoes());
    pdf.DefinirColunas(
        {NovaColuna("Descrição", 130), NovaColuna("Valor", 50, TAlinhamentoColuna::alDireita)});
    pdf.CabecalhoTabela();
    // 46 rows fit under the heading on page 1 (39.5 + 46 × 5.2 = 278.7), 47 on a
    // page without one (34 + 47 × 5.2 = 278.4).
    for (int i = 1; i <= 100; ++i) pdf.Linha({"linha" + std::to_string(i), std::to_string(i) + ",00"});
    // 46 + 47 rows fill two pages; the remaining 7 and the total go on the third.
    pdf.LinhaTotal({"Total", "5.050,00"});
    EXPECT_EQ(pdf.Paginas(), 3);
    const auto arquivo = Salvar(pdf);
    EXPECT_EQ(teste::InfoPdf(arquivo, "Pages"), "3");

    const auto palavras = teste::PalavrasPdf(arquivo);
    struct Caso {
        const char* palavra;
        int pagina;
    };
    // The first and last rows of the pages, where an error of one row in the page break would
    // show.
    const Caso casos[] = {{"linha1", 1},  {"linha46", 1},  {"linha47", 2}, {"linha93", 2},
                          {"linha94", 3}, {"linha100", 3}, {"Total", 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.palavra);
        const auto p = AcharPalavra(palavras, c.palavra);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Pagina, c.pagina);
        EXPECT_LE(p->YMin, 279.0);
    }
    // The first row of a new page sits right under the header rule; the
    // heading row is not repeated.
    EXPECT_NEAR(AcharPalavra(palavras, "linha47")->YMax, AcharPalavra(palavras, "linha94")->YMax, 1e-6);
    // Found once in the whole document, on page 1.
    EXPECT_EQ(ContarOcorrencias(teste::TextoPdf(arquivo), "Descrição"), 1);
}

TEST_F(PdfTeste, LinhaTotalTemFaixaSombreada) {
    TRelatorioPdf pdf("T", "", Opcoes());
    pdf.DefinirColunas({NovaColuna("", 130), NovaColuna("", 50, TAlinhamentoColuna::alDireita)});
    const double y = pdf.Posicao();
    pdf.LinhaTotal({"Total", "10,00"});
    EXPECT_NEAR(pdf.Posicao(), y + 5.2, 1e-9);
    const auto img = teste::RenderizarPagina(Salvar(pdf), 1, 150);
    // The band lies around the cursor's position before the call: its colour is found between 3.3
    // mm above and 0.9 mm below. The two checks after it make sure the band does not spill into
    // the neighbouring rows.
    EXPECT_TRUE(img.TemCorNaColuna(100, y - 3.3, y + 0.9, 0xEFF7FD, 4));
    EXPECT_FALSE(img.TemCorNaColuna(100, y + 2, y + 6, 0xEFF7FD, 4));
    EXPECT_FALSE(img.TemCorNaColuna(100, y - 8, y - 4.5, 0xEFF7FD, 4));
}

TEST(Numero, PalavrasQueSaoCifras) {
    struct Caso {
        const char* palavra;
        bool numerica;
    };
    // Digits with the signs of amounts, percentages, dates and document numbers count as numeric.
    // A sign alone has no digit, and the bar in "01|11" or any letter rules a word out. The column
    // tests below use this to decide which words must stay whole.
    const Caso casos[] = {
        {"9.999.999.999.999,99", true},
        {"-3.806.590", true},
        {"+50.000,00", true},
        {"60,0%", true},
        {"10/12/2026", true},
        {"123.456.789-09", true},
        {"2024", true},
        {"-", false},
        {"(?)", false},
        {"R$", false},
        {"01|11", false},
        {"", false},
        {"variação:", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.palavra);
        EXPECT_EQ(PalavraNumerica(c.palavra), c.numerica);
    }
}

// An amount is never broken across lines nor drawn over its neighbours,
// however wide it is for its column: the font steps down until it fits, in
// a wrapped row and in an unwrapped total alike.
TEST_F(PdfTeste, ValorNuncaSeQuebraNemInvadeAVizinha) {
    constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
    constexpr auto Dir = TAlinhamentoColuna::alDireita;
    // By the estimate this is about 31 mm wide at 9 pt, while the columns below offer 22 or 24 mm
    // before the gap is taken off, so the font has to shrink.
    const std::string grande = "9.999.999.999.999,99";
    const std::vector<TColunaRel> dividas{
        NovaColuna("Cod", 12, Esq),   NovaColuna("Discriminação", 74, Esq), NovaColuna("Anterior", 24, Dir),
        NovaColuna("Atual", 24, Dir), NovaColuna("Pago", 22, Dir),          NovaColuna("Captação", 24, Dir)};
    struct Caso {
        const char* nome;
        std::vector<TColunaRel> colunas;
        std::vector<std::string> celulas;
        bool total;
    };
    // Covers wrapped rows and totals, a sign before the amount, a narrow column at the edge of the
    // page, the lowest amount the 64-bit scaled type can hold, and an amount that follows a word
    // in the same cell.
    const Caso casos[] = {
        {"linha de dívida",
         dividas,
         {"11", "Financiamento imobiliário junto à Caixa Econômica Federal", grande, grande, grande, grande},
         false},
        {"total de dívidas", dividas, {"", "TOTAIS", grande, grande, grande, grande}, true},
        {"movimento de bem",
         {NovaColuna("Gr/Cod", 16, Esq), NovaColuna("Discriminação", 64, Esq),
          NovaColuna("Anterior", 26, Dir), NovaColuna("Atual", 26, Dir), NovaColuna("Linha", 14, Esq),
          NovaColuna("Movimento", 34, Dir)},
         {"01|11", "Casa", "0,00", grande, "D1", "+" + grande},
         false},
        {"maior valor possível",
         {NovaColuna("A", 60, Esq), NovaColuna("B", 100, Esq), NovaColuna("C", 20, Dir)},
         {"a", "b", "-922.337.203.685.477,58"},
         true},
        {"patrimônio e variação",
         {NovaColuna("", 86, Esq), NovaColuna("Valor", 40, Dir), NovaColuna("", 10, Esq),
          NovaColuna("", 44, Esq)},
         {"PATRIMÔNIO LÍQUIDO", grande, "", "variação: -" + grande},
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRelatorioPdf pdf("T", "", Opcoes());
        pdf.DefinirColunas(c.colunas);
        pdf.CabecalhoTabela();
        if (c.total)
            pdf.LinhaTotal(c.celulas);
        else
            pdf.Linha(c.celulas, false, true);
        const auto palavras = teste::PalavrasPdf(Salvar(pdf, std::string(c.nome) + ".pdf"));
        for (size_t i = 0; i < c.celulas.size(); ++i) {
            // Takes the last word of the cell. Without a space rfind returns npos, adding 1 wraps
            // it to 0, and the whole cell is used.
            const std::string palavra = c.celulas[i].substr(c.celulas[i].rfind(' ') + 1);
            // Ordinary words may wrap or be shortened; the rule here covers amounts and other
            // numbers.
            if (!PalavraNumerica(palavra)) continue;
            SCOPED_TRACE(palavra);
            // Drawn whole, inside its own column.
            const double x = pdf.XColuna(static_cast<int>(i));
            // The column ends where the next one begins, and the last one at the right margin.
            const double fim = i + 1 < c.colunas.size() ? pdf.XColuna(static_cast<int>(i + 1)) : 195;
            // Counted inside the column because the same amount stands in several cells of a row;
            // a search over the page would accept a neighbour's copy.
            const auto dentro =
                std::count_if(palavras.begin(), palavras.end(), [&](const teste::TPalavra& p) {
                    return p.Texto == palavra && p.XMin >= x - 0.05 && p.XMax <= fim + 0.05;
                });
            EXPECT_EQ(dentro, 1);
        }
        EXPECT_EQ(teste::PalavrasSobrepostas(palavras), std::vector<std::string>{});
        EXPECT_EQ(teste::PalavrasForaDaMargem(palavras), std::vector<std::string>{});
    }
}

// A text of an unwrapped row runs on over the empty cells after it; where the
// next cell is taken, it is shortened and ends with an ellipsis.
TEST_F(PdfTeste, TextoSemQuebraUsaCelulasVaziasOuTerminaEmReticencias) {
    const std::string longo = "SALDO A RECEBER DO QUE JÁ ESTÁ FECHADO";
    struct Caso {
        const char* nome;
        std::vector<std::string> celulas;
        bool inteiro;
    };
    // The first column is 40 mm wide. With the second cell empty the text has 100 mm before the
    // amount; with "12" there it must stay within its own column.
    const Caso casos[] = {
        {"vizinha ocupada", {longo, "12", "1.000,00"}, false},
        {"vizinha vazia", {longo, "", "1.000,00"}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRelatorioPdf pdf("T", "", Opcoes());
        pdf.DefinirColunas(
            {NovaColuna("", 40), NovaColuna("", 60), NovaColuna("", 40, TAlinhamentoColuna::alDireita)});
        pdf.LinhaTotal(c.celulas);
        const auto arquivo = Salvar(pdf, std::string(c.nome) + ".pdf");
        const auto palavras = teste::PalavrasPdf(arquivo);
        EXPECT_EQ(teste::PalavrasSobrepostas(palavras), std::vector<std::string>{});
        const auto linhas = teste::TextosDasLinhas(teste::LinhasPdf(arquivo));
        std::string linha;
        // The label may have been shortened, so the row is found by its first word.
        for (const auto& l : linhas)
            if (l.rfind("SALDO", 0) == 0) linha = l;
        // The shortened row ends with 15 known characters: the mark, the "12" and the amount, with
        // the spaces between them.
        if (c.inteiro) {
            EXPECT_EQ(linha, longo + " 1.000,00");
        } else {
            // Whole characters, then the mark, inside the first column.
            EXPECT_EQ(linha.substr(linha.size() - 15), "... 12 1.000,00") << linha;
            // What stands before the mark must be an unchanged beginning of the label.
            EXPECT_EQ(longo.rfind(linha.substr(0, linha.find("...")), 0), 0u) << linha;
            EXPECT_LT(linha.find("..."), longo.size());
        }
    }
}

TEST_F(PdfTeste, ReticenciasConformeAFonte) {
    const auto pasta = PastaVerdana();
    struct Caso {
        bool verdana;
        const char* marca;
    };
    // With Verdana the mark is the single ellipsis character; otherwise three dots, in line with
    // the simplified text.
    const Caso casos[] = {{false, "..."}, {true, "\u2026"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.verdana);
        TVariavelAmbiente var("QUENVAR_FONTES",
                              c.verdana ? std::optional<std::string>(pasta.string()) : std::nullopt);
        TRelatorioPdf pdf("T", "", Opcoes());
        ASSERT_EQ(pdf.UsaVerdana(), c.verdana);
        EXPECT_EQ(pdf.Reticencias(), c.marca);
        const std::string m = c.marca;
        EXPECT_EQ(pdf.Truncar("abc", 9, 0.1), m);
        // EncurtarBytes limits bytes and not millimetres, and text within the limit comes back
        // without a mark.
        EXPECT_EQ(pdf.EncurtarBytes("curto", 50), "curto");
        EXPECT_EQ(pdf.EncurtarBytes("ação", 3), "aç" + m);  // never half a letter
        // The part kept is exactly 50 bytes, 47 letters and spaces of which three take two bytes.
        // The mark is added on top of the limit and not counted in it.
        EXPECT_EQ(pdf.EncurtarBytes("Financiamento imobiliário junto à Caixa Econômica Federal", 50),
                  "Financiamento imobiliário junto à Caixa Econômi" + m);
    }
}

// ---- Chart --------------------------------------------------------------

TEST_F(PdfTeste, GraficoDeBarrasComNegativoESemDados) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const double y0 = pdf.Posicao();
    pdf.Grafico({}, {}, 44);
    EXPECT_EQ(pdf.Posicao(), y0);  // no bars, nothing drawn

    // Values are raw scaled amounts, so 100 × 10000 is R$ 100. The flag marks a year without data,
    // whose value is not used, and the last string is added to the year's label.
    pdf.Grafico(
        {{"2023", 100 * 10000, false, ""}, {"2024", -50 * 10000, false, " (ret.)"}, {"2025", 0, true, ""}},
        {}, 44);
    // The plot starts 4 mm under the cursor. Its scale runs from 100 down to -50, so zero lies at
    // 100 / 150 of the 44 mm, about 29.3 mm below the top.
    const double topo = y0 + 4, base = topo + 44, zero = topo + 44 * 100.0 / 150.0;
    EXPECT_NEAR(pdf.Posicao(), base + 6.5, 1e-9);  // no series, no legend

    const auto arquivo = Salvar(pdf);
    const auto palavras = teste::PalavrasPdf(arquivo);
    for (const char* w : {"100", "-50", "2023", "2024", "(ret.)", "sem", "dados"}) {
        SCOPED_TRACE(w);
        EXPECT_TRUE(AcharPalavra(palavras, w));
    }
    // Baselines: "100" at the bar's top - 1.2, "sem dados" at zero - 1.5,
    // "-50" inside its bar above the bar's end at the bottom, labels at base + 4.5.
    const double y100 = AcharPalavra(palavras, "100")->YMax;
    // A word's box ends below its baseline by an amount that depends on the font. Comparing each
    // label with "100" cancels that offset and leaves the distance between baselines.
    EXPECT_NEAR(AcharPalavra(palavras, "sem")->YMax - y100, (zero - 1.5) - (topo - 1.2), 0.05);
    // The -50 bar reaches the bottom: under its end the label would sit on
    // the year, so it goes inside the bar at its end.
    EXPECT_NEAR(AcharPalavra(palavras, "-50")->YMax - y100, (base - 1.5) - (topo - 1.2), 0.05);
    EXPECT_NEAR(AcharPalavra(palavras, "2023")->YMax - y100, (base + 4.5) - (topo - 1.2), 0.05);

    const auto img = teste::RenderizarPagina(arquivo, 1, 150);
    // Three bars share the 180 mm of width, so they are centred at 45, 105 and 165 mm.
    const double slot = 60;
    // Positive bars are blue from zero up and negative ones red from zero down. The paired checks
    // look on the other side of the line, where the bar's colour must not appear.
    EXPECT_TRUE(img.TemCorNaColuna(15 + slot / 2, topo + 1, zero - 1, 0x006CC4, 12));
    EXPECT_FALSE(img.TemCorNaColuna(15 + slot / 2, zero + 1, base, 0x006CC4, 12));
    EXPECT_TRUE(img.TemCorNaColuna(15 + 1.5 * slot, zero + 1, base - 1, 0xC41E1E, 12));
    EXPECT_FALSE(img.TemCorNaColuna(15 + 1.5 * slot, topo, zero - 1, 0xC41E1E, 12));
    EXPECT_FALSE(img.TemCorNaColuna(15 + 2.5 * slot, topo, base, 0x006CC4, 12));
    // Close to the right margin, clear of the bars, so the colour found is that of the line
    // itself.
    EXPECT_TRUE(img.TemCorNaColuna(190, zero - 0.5, zero + 0.5, 0xC9E2F2, 30));  // zero line
}

TEST_F(PdfTeste, GraficoRotulaValoresInteiros) {
    struct Caso {
        int64_t valor;
        const char* rotulo;
    };
    // Raw values are divided by 10000 and rounded to whole reais, halves away from zero:
    // 1.234.567,50 becomes 1.234.568. Amounts of less than half a real show as 0, without a minus
    // sign.
    const Caso casos[] = {
        {12345675000, "1.234.568"}, {-12345675000, "-1.234.568"}, {4999, "0"}, {-4000, "0"}, {0, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        TRelatorioPdf pdf("T", "", Opcoes());
        pdf.Grafico({{"ano", c.valor, false, ""}}, {}, 40);
        const auto palavras = teste::PalavrasPdf(Salvar(pdf));
        EXPECT_TRUE(AcharPalavra(palavras, c.rotulo));
    }
}

TEST_F(PdfTeste, SerieComLacunaInterrompeALinha) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const double y0 = pdf.Posicao();
    // Bars without data leave the plot free of columns, so just the line is left to look for.
    const std::vector<TBarraGrafico> barras(4, TBarraGrafico{"x", 0, true, ""});
    // A colour the chart does not use for its own parts, so a pixel of it can only belong to the
    // series.
    const uint32_t magenta = 0xFF00FF;
    TSerieLinha serie{
        "renda", magenta, {{100 * 10000, false}, {0, true}, {100 * 10000, false}, {50 * 10000, false}}};
    pdf.Grafico(barras, {serie}, 40);
    const double topo = y0 + 4, base = topo + 40;
    // A series adds a legend under the year labels, which takes 5 + 5.2 mm more than a chart
    // without one.
    EXPECT_NEAR(pdf.Posicao(), base + 6.5 + 5 + 5.2, 1e-9);

    const auto arquivo = Salvar(pdf);
    const auto img = teste::RenderizarPagina(arquivo, 1, 150);
    // Slots are 45 mm wide; points sit at x 37.5, (82.5 gap), 127.5 and 172.5.
    EXPECT_TRUE(img.TemCorNaColuna(37.5, topo - 1, base, magenta));   // marker of the first point
    // A segment needs a value at both ends, so the first point stands alone as a marker and the
    // line starts again at the third.
    EXPECT_FALSE(img.TemCorNaColuna(60, topo - 1, base, magenta));    // no segment leaves it
    EXPECT_FALSE(img.TemCorNaColuna(82.5, topo - 1, base, magenta));  // nothing at the gap
    EXPECT_FALSE(img.TemCorNaColuna(105, topo - 1, base, magenta));
    EXPECT_TRUE(img.TemCorNaColuna(150, topo - 1, base, magenta));  // the line resumes
    const std::string texto = teste::TextoPdf(arquivo);
    // The legend names the bars as well as the series.
    EXPECT_NE(texto.find("patrimônio líquido"), std::string::npos);
    EXPECT_NE(texto.find("renda"), std::string::npos);
}

TEST_F(PdfTeste, GraficoTodoZeroDesenhaOZeroNaBase) {
    TRelatorioPdf pdf("T", "", Opcoes());
    const double y0 = pdf.Posicao();
    // With nothing above or below zero the scale has no height of its own, and the zero line has
    // to fall on the base of the plot instead of coming from a division by zero.
    pdf.Grafico({{"a", 0, false, ""}, {"b", 0, false, ""}}, {}, 40);
    const double base = y0 + 4 + 40;
    const auto arquivo = Salvar(pdf);
    // One label for each bar.
    EXPECT_EQ(ContarOcorrencias(teste::TextoPdf(arquivo), "0\n"), 2);
    const auto img = teste::RenderizarPagina(arquivo, 1, 150);
    EXPECT_TRUE(img.TemCorNaColuna(100, base - 0.4, base + 0.4, 0xC9E2F2, 30));
}

// No label of the chart sits on another, whatever the values: a negative
// bar's value stays off the year under it, also when the bar reaches the
// bottom, and a label wider than its slot shrinks into it.
TEST_F(PdfTeste, GraficoRotulosNuncaSeSobrepoem) {
    // Turns whole reais into the raw scaled amounts that the chart takes.
    const auto reais = [](int64_t r) { return r * 10000; };
    struct Caso {
        const char* nome;
        std::vector<int64_t> valores;  // reais; INT64_MIN for a bar without data
        std::vector<const char*> rotulos;
    };
    constexpr int64_t semDados = std::numeric_limits<int64_t>::min();
    const int64_t enorme = 9999999999999;
    // The shallow case is the awkward one: -5.000 against 1.000.000 is a bar of about 0.2 mm just
    // above the base, with no room for the value inside it and the year close below. The last case
    // gives each label a slot of 15 mm.
    const Caso casos[] = {
        {"negativo no fundo", {5200000, 4100000, -3806590, semDados, 1000000}, {"-3.806.590", "5.200.000"}},
        {"negativo raso perto da base", {1000000, -5000, 800000}, {"-5.000"}},
        {"negativo entre positivos maiores", {9000000, -3806590, 12000000}, {"-3.806.590"}},
        {"todos negativos", {-3806590, -1000000}, {"-3.806.590", "-1.000.000"}},
        {"doze barras enormes",
         {enorme, -enorme, enorme, -enorme, enorme, -enorme, enorme, -enorme, enorme, -enorme, enorme,
          -enorme},
         {"9.999.999.999.999", "-9.999.999.999.999"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TBarraGrafico> barras;
        for (size_t i = 0; i < c.valores.size(); ++i) {
            // The marker for missing data must be recognised before scaling, because multiplying
            // the smallest 64-bit integer by 10000 would overflow.
            const bool vazio = c.valores[i] == semDados;
            barras.push_back(
                {std::to_string(2019 + i), vazio ? 0 : reais(c.valores[i]), vazio, i == 1 ? " *" : ""});
        }
        // The series is shorter than the list of bars and opens with a gap; it also brings in the
        // legend, whose words then take part in the overlap check.
        const TSerieLinha serie{"variação do patrimônio", 0x16803C, {{0, true}, {reais(100000), false}}};
        TRelatorioPdf pdf("T", "", Opcoes());
        pdf.Grafico(barras, {serie}, 44);
        const auto palavras = teste::PalavrasPdf(Salvar(pdf, std::string(c.nome) + ".pdf"));
        EXPECT_EQ(teste::PalavrasSobrepostas(palavras), std::vector<std::string>{});
        EXPECT_EQ(teste::PalavrasForaDaMargem(palavras), std::vector<std::string>{});
        // The width each bar has for itself; a value label must shrink until it is no wider than
        // this.
        const double vaga = 180.0 / barras.size();
        for (const char* rotulo : c.rotulos) {
            SCOPED_TRACE(rotulo);
            const auto p = AcharPalavra(palavras, rotulo);
            ASSERT_TRUE(p);
            EXPECT_LE(p->XMax - p->XMin, vaga);
        }
        // The years must remain readable whole words, also where the labels above them had to
        // shrink or move.
        for (size_t i = 0; i < barras.size(); ++i) EXPECT_TRUE(AcharPalavra(palavras, barras[i].Rotulo));
    }
}

}  // namespace
}  // namespace quenvar
