// Declaration-type icons, tool-bar icons cut from the icon strip, the
// default logo and the environment combo of the settings window.
#include "ui/icones.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "apoio/fs_falso.hpp"
#include "infra/ambiente.hpp"
#include "ui/desenho.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

// The fake file system holds a single entry, ambientes.dev in the program's folder, or nothing
// when marcador is false. The path comes from PastaDoPrograma() at run time, so the tests work
// wherever the binary is placed.
std::shared_ptr<IFileSystem> FsComMarcador(bool marcador) {
    std::set<std::string> arquivos;
    if (marcador)
        arquivos.insert((std::filesystem::path(PastaDoPrograma()) / "ambientes.dev").lexically_normal().string());
    return std::make_shared<teste::TFsFalso>(arquivos);
}

QColor Pixel(const QImage& imagem, int x, int y) {
    return imagem.pixelColor(x, y);
}

TEST(IconesDeTipo, BitmapNovoEPreparadoTem16Por16Com32Bits) {
    const QImage novo = NovoBitmapIcone();
    EXPECT_EQ(novo.size(), QSize(16, 16));
    EXPECT_EQ(novo.depth(), 32);

    // Three different starting points: a null image, one with the wrong size and 24 bits, and one
    // that already has the right size but only 1 bit per pixel. The last shows that a matching
    // size alone does not excuse the format from being converted.
    const QImage casos[] = {QImage(), QImage(40, 10, QImage::Format_RGB888),
                            QImage(16, 16, QImage::Format_Mono)};
    // Taken by value because PrepararBitmapIcone changes its argument in place and the array is
    // const.
    for (QImage imagem : casos) {
        PrepararBitmapIcone(imagem);
        EXPECT_EQ(imagem.size(), QSize(16, 16));
        EXPECT_EQ(imagem.depth(), 32);
        // The depth does not prove this: QImage also has a 32-bit format without alpha.
        EXPECT_TRUE(imagem.hasAlphaChannel());
    }
}

// The samples sit in pairs on both sides of an edge, such as x = 1 background and x = 2 blue, or x
// = 13 blue and x = 14 background. A drawing shifted or widened by a single pixel therefore fails.
// The inner sample (5, 5) tells the filled square from the empty one.
TEST(IconesDeTipo, DesenhamQuadradoCheioVazioETraco) {
    const TPaleta paleta = ObterPaleta();
    const QColor azul = paleta.MarcaAzul;
    const QColor fundo = paleta.Superficie;
    const QColor traco = paleta.TextoSecundario;
    struct Amostra {
        int x, y;
        QColor cor;
    };
    struct Caso {
        int tipo;
        std::vector<Amostra> amostras;
    };
    const Caso casos[] = {
        // The square covers pixels 2 to 13; filled with blue.
        {0,
         {{0, 0, fundo},
          {15, 15, fundo},
          {1, 8, fundo},
          {14, 8, fundo},
          {2, 8, azul},
          {13, 8, azul},
          {8, 2, azul},
          {8, 13, azul},
          {8, 8, azul},
          {5, 5, azul}}},
        // The same outline, empty inside.
        {1,
         {{0, 0, fundo},
          {2, 8, azul},
          {3, 8, azul},
          {12, 8, azul},
          {13, 8, azul},
          {8, 8, fundo},
          {5, 5, fundo},
          {14, 8, fundo}}},
        // The stroke: pixels 4 to 11 of rows 7 and 8.
        {2,
         {{4, 7, traco},
          {11, 8, traco},
          {8, 8, traco},
          {3, 8, fundo},
          {12, 8, fundo},
          {8, 6, fundo},
          {8, 9, fundo},
          {2, 8, fundo}}},
    };
    for (const auto& c : casos) {
        // Starts null, so DesenharIconeDeTipo has to give the bitmap its size itself. The size is
        // asserted before any sample is read, since the coordinates are only valid inside 16 x 16.
        QImage bitmap;
        DesenharIconeDeTipo(bitmap, c.tipo);
        ASSERT_EQ(bitmap.size(), QSize(16, 16));
        for (const auto& a : c.amostras) {
            SCOPED_TRACE(testing::Message() << "tipo " << c.tipo << " em " << a.x << "," << a.y);
            EXPECT_EQ(Pixel(bitmap, a.x, a.y), a.cor);
        }
    }
}

TEST(IconesDeTipo, TipoDesconhecidoDesenhaOTraco) {
    QImage traco;
    DesenharIconeDeTipo(traco, 2);
    // Valid types are 0 to 2, so these are the neighbours on each side and one value further out.
    for (const int tipo : {-1, 3, 7}) {
        SCOPED_TRACE(tipo);
        // This bitmap starts allocated while the reference started null, so equality also shows
        // that the result does not depend on what the caller passed in.
        QImage bitmap = NovoBitmapIcone();
        DesenharIconeDeTipo(bitmap, tipo);
        EXPECT_EQ(bitmap, traco);
    }
}

TEST(IconesDeTipo, ListaTemOsTresIconesNaOrdem) {
    const TListaImagens lista = CriarIconesDeTipo();
    ASSERT_EQ(lista.size(), 3u);
    for (int tipo = 0; tipo < 3; ++tipo) {
        SCOPED_TRACE(tipo);
        QImage esperado;
        DesenharIconeDeTipo(esperado, tipo);
        EXPECT_EQ(lista[tipo].size(), QSize(16, 16));
        // QImage equality compares the format as well as the pixels, and a pixmap may hand back
        // another 32-bit format, hence the conversion before comparing.
        EXPECT_EQ(lista[tipo].toImage().convertToFormat(QImage::Format_ARGB32), esperado);
    }
}

TEST(IconesDaBarra, FaixaTem128Por96Com24BitsSobreMagenta) {
    const QImage faixa = BarraIcones();
    EXPECT_EQ(faixa.size(), QSize(128, 96));
    EXPECT_EQ(faixa.depth(), 24);
    const QColor magenta(255, 0, 255);
    for (int celula = 0; celula < 12; ++celula) {
        SCOPED_TRACE(celula);
        // Cells are numbered left to right, then down, four to a row: cell 6 is column 2 of row 1,
        // so its corner is at (64, 32).
        const int x0 = (celula % 4) * 32;
        const int y0 = (celula / 4) * 32;
        if (celula >= 9) {
            // The last three cells are plain black.
            for (const QPoint p : {QPoint(0, 0), QPoint(16, 16), QPoint(31, 31)})
                EXPECT_EQ(Pixel(faixa, x0 + p.x(), y0 + p.y()), QColor(Qt::black));
            // The corner and coverage checks below need a magenta background, which the black
            // cells do not have.
            continue;
        }
        // Every drawing leaves the cell's corners on magenta and covers a fair part of it.
        for (const QPoint p : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(Pixel(faixa, x0 + p.x(), y0 + p.y()), magenta);
        int cobertos = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) cobertos += Pixel(faixa, x0 + x, y0 + y) != magenta;
        // More than 128 of the cell's 1024 pixels must differ from magenta, so an empty or nearly
        // empty drawing fails.
        EXPECT_GT(cobertos, 32 * 32 / 8);
    }
    // The power symbol is red, the gear grey.
    const QColor vermelho = Pixel(faixa, 2 * 32 + 16, 32 + 5);  // cell 6: the bar at the top
    // Bounds rather than an exact colour leave room for changes of shade.
    EXPECT_GT(vermelho.red(), 150);
    EXPECT_LT(vermelho.green(), 80);
    const QColor cinza = Pixel(faixa, 32 + 16 - 8, 64 + 16);  // cell 8: between hole and teeth
    EXPECT_LT(std::abs(cinza.red() - cinza.green()), 20);
    EXPECT_LT(std::abs(cinza.green() - cinza.blue()), 20);
}

TEST(IconesDaBarra, CortaNoveCelulasComMagentaTransparente) {
    // A strip whose cells are told apart by colour: cell i is (i * 20, 100, 50)
    // with a magenta frame; the black cells must never be taken.
    QImage faixa(128, 96, QImage::Format_RGB888);
    faixa.fill(Qt::black);
    for (int i = 0; i < 9; ++i) {
        // QRect's right() and bottom() are the last pixels inside the rectangle, so the loops
        // below include them with <=.
        const QRect celula((i % 4) * 32, (i / 4) * 32, 32, 32);
        for (int y = celula.top(); y <= celula.bottom(); ++y)
            for (int x = celula.left(); x <= celula.right(); ++x) {
                // The frame is two pixels wide and runs along the left and top edges only. That is
                // why (0, 0) and (1, 20) must come out transparent below while (31, 31) keeps the
                // cell's colour.
                const bool moldura = x - celula.left() < 2 || y - celula.top() < 2;
                faixa.setPixelColor(x, y, moldura ? QColor(255, 0, 255) : QColor(i * 20, 100, 50));
            }
    }
    const TListaImagens lista = CortarIconesDaBarra(faixa);
    ASSERT_EQ(lista.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const QImage icone = lista[i].toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icone.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(icone.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icone.pixel(1, 20)), 0);
        // The red channel gives the cell's number, for example 120 for cell 6, so a wrong order or
        // a wrong cell shows up here.
        EXPECT_EQ(icone.pixelColor(10, 10), QColor(i * 20, 100, 50));
        EXPECT_EQ(icone.pixelColor(31, 31), QColor(i * 20, 100, 50));
    }
    // One pixel short of the expected width gives an empty list, not a partial one.
    EXPECT_TRUE(CortarIconesDaBarra(QImage(127, 96, QImage::Format_RGB888)).empty());
    EXPECT_TRUE(CortarIconesDaBarra(QImage()).empty());
}

TEST(IconesDaBarra, ListaDaBarraTemNoveIconesSemOsPretos) {
    const TListaImagens lista = CriarIconesDaBarra();
    ASSERT_EQ(lista.size(), 9u);
    for (size_t i = 0; i < lista.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage icone = lista[i].toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(icone.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(icone.pixel(0, 0)), 0);
        int opacos = 0, pretos = 0, magentas = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb p = icone.pixel(x, y);
                // The colour stored under a fully transparent pixel is not visible, so it must not
                // count as black or magenta.
                if (qAlpha(p) == 0) continue;
                ++opacos;
                pretos += (p & 0xffffff) == 0;
                magentas += (p & 0xffffff) == 0xff00ff;
            }
        EXPECT_GT(opacos, 0);
        // Black may appear within a drawing, but an icon whose opaque pixels are all black would
        // be one of the unused cells.
        EXPECT_LT(pretos, opacos);
        EXPECT_EQ(magentas, 0);
    }
}

TEST(LogoFaixa, CarregaOLogoPadrao) {
    const QPixmap logo = CarregarLogoFaixa();
    // A pixmap that fails to load is null and raises no error, so this is checked before the size.
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(448, 136));
    EXPECT_TRUE(logo.hasAlphaChannel());
}

TEST(Ambientes, ComboSegueOMarcadorEAConfiguracao) {
    const std::vector<TAmbiente> tabela = Ambientes();
    ASSERT_EQ(tabela.size(), 3u);
    const std::string producao = tabela[IndiceProducao()].Url;
    struct Caso {
        bool marcador;
        std::string configurado;
        bool habilitado;
        int itens;
        int escolhido;
        std::string url;
    };
    // With the marker, matching ignores outer blanks, letter case in the scheme and a final slash,
    // and the result is the table's own Url, not the configured text. An address that matches no
    // entry loses its blanks but keeps its final slash, and lands at index 3, after the three
    // table entries.
    const Caso casos[] = {
        // Without the marker: production whatever the settings hold.
        {false, "http://localhost", false, 3, IndiceProducao(), producao},
        {false, "https://outro.example", false, 3, IndiceProducao(), producao},
        {false, "", false, 3, IndiceProducao(), producao},
        // With it: the configured entry, matched as the table's lookup does.
        {true, "http://localhost", true, 3, 0, "http://localhost"},
        {true, "  HTTPS://homologacao.quenvar.example/ ", true, 3, 1, tabela[1].Url},
        // An address outside the table becomes a fourth item, trimmed.
        {true, "  https://outro.example:8443/ ", true, 4, 3, "https://outro.example:8443/"},
        // Nothing configured: production, no extra item.
        {true, "", true, 3, IndiceProducao(), producao},
        {true, "   ", true, 3, IndiceProducao(), producao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.marcador << " [" << c.configurado << "]");
        QComboBox combo;
        // The combo starts with a leftover item and the opposite enabled state, so the function
        // must both clear the list and set the state to pass.
        combo.addItem(QStringLiteral("antigo"));
        combo.setEnabled(!c.habilitado);
        EXPECT_EQ(PreencherAmbientes(&combo, FsComMarcador(c.marcador), c.configurado), c.marcador);
        EXPECT_EQ(combo.isEnabled(), c.habilitado);
        ASSERT_EQ(combo.count(), c.itens);
        // Only the table's entries are compared; the text of a fourth item is not checked.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(DeQt(combo.itemText(i)), tabela[i].Nome);
        EXPECT_EQ(combo.currentIndex(), c.escolhido);
        EXPECT_EQ(AmbienteEscolhido(&combo), c.url);
    }
}

TEST(Ambientes, SemSistemaDeArquivosNaoPermiteEscolher) {
    QComboBox combo;
    // A null file system counts as having no marker: the configured address is in the table, yet
    // production is chosen.
    EXPECT_FALSE(PreencherAmbientes(&combo, nullptr, "http://localhost"));
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_EQ(combo.currentIndex(), IndiceProducao());
}

TEST(Ambientes, PreencherNaoAvisaMudancaDeEscolha) {
    QComboBox combo;
    int mudancas = 0;
    // Connected before filling, because adding the first item to an empty combo normally moves its
    // index from -1 to 0 and emits this signal.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&mudancas](int) { ++mudancas; });
    PreencherAmbientes(&combo, FsComMarcador(true), "http://localhost");
    EXPECT_EQ(mudancas, 0);
    // A choice afterwards still reports.
    combo.setCurrentIndex(2);
    // Filling chose index 0, so moving to 2 is a real change; exactly one notice shows that
    // signals are flowing again.
    EXPECT_EQ(mudancas, 1);
}

// Three ways of having no choice give the same empty text: a combo without items, a filled one
// whose index was cleared to -1, and a null pointer.
TEST(Ambientes, AmbienteEscolhidoSemEscolhaEhVazio) {
    QComboBox combo;
    EXPECT_EQ(AmbienteEscolhido(&combo), "");
    PreencherAmbientes(&combo, FsComMarcador(true), "");
    combo.setCurrentIndex(-1);
    EXPECT_EQ(AmbienteEscolhido(&combo), "");
    EXPECT_EQ(AmbienteEscolhido(nullptr), "");
}

}  // namespace
}  // namespace quenvar
