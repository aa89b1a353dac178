// The drawing kit: the palette, the colour blend, cards and chips drawn into
// images, and the two painted controls read back pixel by pixel.
#include "ui/desenho.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <map>
#include <utility>

#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

// A readable colour in failure messages.
std::string Rgb(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// Whether two colours differ by at most tolerancia in every channel (the
// reduction of a shape drawn four times larger softens its edges).
::testing::AssertionResult Perto(const QColor& obtida, const QColor& esperada, int tolerancia = 2) {
    if (std::abs(obtida.red() - esperada.red()) <= tolerancia &&
        std::abs(obtida.green() - esperada.green()) <= tolerancia &&
        std::abs(obtida.blue() - esperada.blue()) <= tolerancia)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "obtida " << Rgb(obtida) << ", esperada " << Rgb(esperada);
}

QImage Imagem(int w, int h, const QColor& cor) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(cor);
    return img;
}

const QColor kSentinela(1, 2, 3);

TEST(Paleta, TemAsQuinzeCoresDoTema) {
    const TPaleta p = ObterPaleta();
    struct Caso {
        const char* nome;
        QColor cor;
        int r, g, b;
    };
    const Caso casos[] = {
        {"Fundo", p.Fundo, 239, 247, 253},
        {"Superficie", p.Superficie, 255, 255, 255},
        {"Faixa", p.Faixa, 215, 242, 255},
        {"TextoFaixa", p.TextoFaixa, 8, 43, 69},
        {"Borda", p.Borda, 201, 226, 242},
        {"Texto", p.Texto, 15, 35, 55},
        {"TextoSecundario", p.TextoSecundario, 91, 115, 136},
        {"Destaque", p.Destaque, 0, 108, 196},
        {"TextoSobreDestaque", p.TextoSobreDestaque, 255, 255, 255},
        {"Sucesso", p.Sucesso, 22, 128, 60},
        {"Atencao", p.Atencao, 180, 95, 6},
        {"Erro", p.Erro, 196, 30, 30},
        {"Selecao", p.Selecao, 215, 242, 255},
        {"MarcaAzul", p.MarcaAzul, 0, 108, 196},
        {"MarcaVerde", p.MarcaVerde, 0, 128, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.cor, QColor(c.r, c.g, c.b));
    }
    EXPECT_EQ(sizeof(TPaleta), 15 * sizeof(QColor));
    EXPECT_EQ(CorRGB(1, 2, 3), QColor(1, 2, 3));
    EXPECT_EQ(RecuoDoCartao(), 5);
}

TEST(MisturarCores, MisturaCanalACanalComEmpateParaOPar) {
    const QColor preto(0, 0, 0);
    const QColor branco(255, 255, 255);
    struct Caso {
        QColor a, b;
        double fracao;
        QColor esperada;
    };
    const Caso casos[] = {
        {preto, branco, 0, preto},
        {preto, branco, -0.5, preto},
        {preto, branco, 1, branco},
        {preto, branco, 7, branco},
        {preto, branco, 0.5, QColor(128, 128, 128)},               // 127.5: ties go to the even 128
        {QColor(0, 0, 0), QColor(1, 3, 5), 0.5, QColor(0, 2, 2)},  // 0.5, 1.5, 2.5
        {QColor(255, 255, 255), QColor(215, 242, 255), 0.45, QColor(237, 249, 255)},  // hot grid row
        {QColor(239, 247, 253), preto, 0.1, QColor(215, 222, 228)},                   // innermost shadow
        {QColor(100, 50, 0), QColor(0, 50, 100), 0.25, QColor(75, 50, 25)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(Rgb(c.a) + " -> " + Rgb(c.b) + " @ " + std::to_string(c.fracao));
        EXPECT_EQ(MisturarCores(c.a, c.b, c.fracao), c.esperada) << Rgb(MisturarCores(c.a, c.b, c.fracao));
    }
    // Colours given in another model are blended as red, green and blue.
    EXPECT_EQ(MisturarCores(QColor::fromHsv(0, 0, 0), QColor(Qt::white), 0.5), QColor(128, 128, 128));
}

TEST(DesenharCartao, CartaoComSombraFundoEBorda) {
    const QColor fundo(239, 247, 253), cartao(255, 255, 255), borda(0, 0, 200);
    QImage img = Imagem(120, 80, kSentinela);
    {
        QPainter p(&img);
        DesenharCartao(p, QRect(0, 0, 120, 80), fundo, cartao, borda, 10, true);
    }
    EXPECT_TRUE(Perto(img.pixelColor(0, 0), fundo));     // corner: outside card and shadow
    EXPECT_TRUE(Perto(img.pixelColor(60, 35), cartao));  // inside the card
    // The one-pixel border on the top and left edges (at 5, half on each side once reduced).
    EXPECT_LT(img.pixelColor(60, 5).red(), 160) << Rgb(img.pixelColor(60, 5));
    EXPECT_LT(img.pixelColor(5, 40).red(), 160) << Rgb(img.pixelColor(5, 40));
    EXPECT_TRUE(Perto(img.pixelColor(60, 8), cartao));
    // Below the card (its bottom is at 70) lies the shadow, darker than the background.
    const QColor sombra = img.pixelColor(60, 72);
    EXPECT_LT(sombra.red(), fundo.red() - 5) << Rgb(sombra);
    EXPECT_LT(sombra.blue(), fundo.blue() - 5) << Rgb(sombra);

    QImage semSombra = Imagem(120, 80, kSentinela);
    {
        QPainter p(&semSombra);
        DesenharCartao(p, QRect(0, 0, 120, 80), fundo, cartao, borda, 10, false);
    }
    EXPECT_TRUE(Perto(semSombra.pixelColor(60, 72), fundo, 0));
    EXPECT_TRUE(Perto(semSombra.pixelColor(60, 35), cartao));
}

TEST(DesenharCartao, RetanguloVazioNaoPintaEBaixoAindaPinta) {
    const QColor fundo(239, 247, 253), cartao(255, 255, 255), borda(201, 226, 242);
    for (const QRect r : {QRect(10, 10, 0, 40), QRect(10, 10, 40, 0), QRect(10, 10, -5, 40)}) {
        QImage img = Imagem(60, 60, kSentinela);
        {
            QPainter p(&img);
            DesenharCartao(p, r, fundo, cartao, borda, 10, true);
        }
        EXPECT_EQ(img, Imagem(60, 60, kSentinela));
    }

    // 20 px high: the card is only 5 px high but is still drawn, inside rect only.
    QImage img = Imagem(100, 40, kSentinela);
    {
        QPainter p(&img);
        DesenharCartao(p, QRect(10, 10, 80, 20), fundo, cartao, borda, 4, false);
    }
    EXPECT_EQ(img.pixelColor(9, 15), kSentinela);
    EXPECT_EQ(img.pixelColor(50, 30), kSentinela);
    EXPECT_TRUE(Perto(img.pixelColor(50, 12), fundo));
    EXPECT_TRUE(Perto(img.pixelColor(50, 17), cartao, 12));
}

TEST(DesenharChip, PilulaDoTamanhoDoTextoComTextoNaCorPropria) {
    QImage img = Imagem(200, 40, kSentinela);
    const QColor fundo(255, 255, 255), chip(200, 230, 210), texto(22, 128, 60);
    int largura = 0;
    int esperada = 0;
    {
        QPainter p(&img);
        QFont f = p.font();
        f.setPixelSize(11);
        p.setFont(f);
        esperada = QFontMetrics(p.font()).horizontalAdvance(QStringLiteral("Restituir")) + 16;
        EXPECT_EQ(LarguraChip(QFontMetrics(p.font()), QStringLiteral("Restituir")), esperada);
        largura = DesenharChip(p, 10, 5, QStringLiteral("Restituir"), fundo, chip, texto);
    }
    EXPECT_EQ(largura, esperada);
    // Only (10, 5) to (10 + w, 23) is touched.
    EXPECT_EQ(img.pixelColor(9, 14), kSentinela);
    EXPECT_EQ(img.pixelColor(10 + largura, 14), kSentinela);
    EXPECT_EQ(img.pixelColor(20, 4), kSentinela);
    EXPECT_EQ(img.pixelColor(20, 23), kSentinela);
    // A pill: its corners are background, its left end is chip colour.
    EXPECT_TRUE(Perto(img.pixelColor(10, 5), fundo, 8));
    EXPECT_TRUE(Perto(img.pixelColor(12, 14), chip, 8));
    // Some pixel of the text is in the text colour.
    bool achouTexto = false;
    for (int x = 18; x < 10 + largura - 8 && !achouTexto; ++x)
        for (int y = 6; y < 22 && !achouTexto; ++y) achouTexto = Perto(img.pixelColor(x, y), texto, 30);
    EXPECT_TRUE(achouTexto);
}

TEST(DesenharChip, TextoVazioDaPilulaDe16) {
    QImage img = Imagem(40, 30, kSentinela);
    QPainter p(&img);
    EXPECT_EQ(LarguraChip(QFontMetrics(p.font()), QString()), 16);
    EXPECT_EQ(DesenharChip(p, 2, 2, QString(), Qt::white, Qt::red, Qt::black), 16);
}

TEST(AplicarFonte, DaAFamiliaATodosOsControlesSemMudarTamanho) {
    QWidget janela;
    auto* painel = new QWidget(&janela);
    auto* neto = new QLabel(QStringLiteral("x"), painel);
    QFont grande(QStringLiteral("Courier"), 17);
    grande.setBold(true);
    neto->setFont(grande);

    AplicarFonte(&janela);
    for (QWidget* w : {&janela, painel, static_cast<QWidget*>(neto)})
        EXPECT_EQ(w->font().family(), NomeFonte());
    EXPECT_EQ(neto->font().pointSize(), 17);
    EXPECT_TRUE(neto->font().bold());
    AplicarFonte(nullptr);  // nothing to do, no fault
}

TEST(TPainelCartao, PadroesDaPaletaEPinturaDoCartao) {
    TPainelCartao cartao;
    const TPaleta p = ObterPaleta();
    EXPECT_EQ(cartao.CorFundo, p.Fundo);
    EXPECT_EQ(cartao.CorCartao, p.Superficie);
    EXPECT_EQ(cartao.CorBorda, p.Borda);
    EXPECT_EQ(cartao.Raio, 10);
    EXPECT_TRUE(cartao.Sombra);

    cartao.CorCartao = QColor(250, 240, 200);
    cartao.resize(100, 60);
    const QImage img = cartao.grab().toImage();
    EXPECT_TRUE(Perto(img.pixelColor(1, 1), p.Fundo));
    EXPECT_TRUE(Perto(img.pixelColor(50, 25), cartao.CorCartao));

    // Painted again after a change of colour or size, the card shows it.
    cartao.CorCartao = QColor(200, 230, 250);
    EXPECT_TRUE(Perto(cartao.grab().toImage().pixelColor(50, 25), cartao.CorCartao));
    cartao.CorFundo = QColor(40, 40, 40);
    EXPECT_TRUE(Perto(cartao.grab().toImage().pixelColor(1, 1), cartao.CorFundo));
    cartao.resize(200, 120);
    const QImage maior = cartao.grab().toImage();
    EXPECT_TRUE(Perto(maior.pixelColor(150, 60), cartao.CorCartao));
    EXPECT_TRUE(Perto(maior.pixelColor(198, 1), cartao.CorFundo));
}

TEST(TGrupoResumo, PadroesLinhasEAltura) {
    TGrupoResumo grupo;
    const TPaleta p = ObterPaleta();
    EXPECT_EQ(grupo.Titulo, "");
    EXPECT_TRUE(grupo.Linhas.empty());
    EXPECT_EQ(grupo.CorFundo, p.Superficie);
    EXPECT_EQ(grupo.CorTitulo, p.Destaque);
    EXPECT_EQ(grupo.CorTexto, p.Texto);
    EXPECT_EQ(grupo.CorCaixaValor, p.Fundo);
    EXPECT_EQ(grupo.CorLinha, p.Borda);
    EXPECT_EQ(grupo.CorRealce, p.Selecao);

    EXPECT_EQ(grupo.AlturaNecessaria(), 44);
    grupo.AdicionarLinha("Rendimentos", "1.000,00");
    grupo.AdicionarLinha("Isentos", "0,00");
    grupo.AdicionarDestaque("Total", "1.000,00");
    EXPECT_EQ(grupo.AlturaNecessaria(), 110);
    ASSERT_EQ(grupo.Linhas.size(), 3u);
    EXPECT_FALSE(grupo.Linhas[0].Destaque);
    EXPECT_TRUE(grupo.Linhas[2].Destaque);
    EXPECT_EQ(grupo.Linhas[2].Rotulo, "Total");
    EXPECT_EQ(grupo.Linhas[2].Valor, "1.000,00");
    grupo.Limpar();
    EXPECT_TRUE(grupo.Linhas.empty());
    EXPECT_EQ(grupo.AlturaNecessaria(), 44);
}

TEST(TGrupoResumo, PintaRegrasRealceECaixasDeValor) {
    TGrupoResumo grupo;
    grupo.CorFundo = QColor(250, 250, 250);
    grupo.CorLinha = QColor(0, 0, 255);
    grupo.CorRealce = QColor(255, 255, 0);
    grupo.CorCaixaValor = QColor(0, 255, 0);
    grupo.Titulo = "Origens";
    grupo.AdicionarLinha("Rendimentos", "1,00");
    grupo.AdicionarDestaque("Total", "1,00");
    grupo.resize(300, grupo.AlturaNecessaria());
    const QImage img = grupo.grab().toImage();
    const int cw = 300;

    EXPECT_EQ(img.pixelColor(5, 30), grupo.CorFundo);   // left margin
    EXPECT_EQ(img.pixelColor(12, 21), grupo.CorLinha);  // rule under the title
    EXPECT_EQ(img.pixelColor(cw - 11, 21), grupo.CorLinha);
    EXPECT_EQ(img.pixelColor(cw - 10, 21), grupo.CorFundo);
    // First line (y 24): an ordinary line has its rule at y + 21 and a value box.
    EXPECT_EQ(img.pixelColor(12, 45), grupo.CorLinha);
    EXPECT_EQ(img.pixelColor(12, 30), grupo.CorFundo);
    EXPECT_EQ(img.pixelColor(cw - 12, 27), grupo.CorCaixaValor);
    EXPECT_EQ(img.pixelColor(cw - 139, 27), grupo.CorCaixaValor);
    EXPECT_EQ(img.pixelColor(cw - 141, 27), grupo.CorFundo);
    // Second line (y 46): highlighted band from y to y + 21, without a rule.
    EXPECT_EQ(img.pixelColor(12, 47), grupo.CorRealce);
    EXPECT_EQ(img.pixelColor(12, 67), grupo.CorRealce);
    EXPECT_EQ(img.pixelColor(cw - 11, 47), grupo.CorRealce);
    EXPECT_EQ(img.pixelColor(cw - 12, 50), grupo.CorCaixaValor);
    EXPECT_EQ(img.pixelColor(12, 68), grupo.CorFundo);  // below the band
}

TEST(TGrupoResumo, SemLinhasSoTituloERegra) {
    TGrupoResumo grupo;
    grupo.CorFundo = QColor(250, 250, 250);
    grupo.CorLinha = QColor(0, 0, 255);
    grupo.CorCaixaValor = QColor(0, 255, 0);
    grupo.resize(200, grupo.AlturaNecessaria());
    const QImage img = grupo.grab().toImage();
    EXPECT_EQ(img.pixelColor(100, 21), grupo.CorLinha);
    for (int y = 22; y < 44; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(img.pixelColor(100, y), grupo.CorFundo);
        EXPECT_EQ(img.pixelColor(190, y), grupo.CorFundo);
    }
}

// An amount of trillions is shown whole: the value column widens to hold it,
// the labels giving up the room, and on a card too narrow for that the
// amount is set smaller rather than cut.
TEST(TGrupoResumo, ValorEnormeInteiroNaColuna) {
    TGrupoResumo grupo;
    const std::string enorme = "-10.000.000.011.626,08";
    grupo.AdicionarLinha("D1 - Aquisicoes e acrescimos de bens", enorme);
    grupo.AdicionarDestaque("TOTAL DE DESPESAS", enorme);
    grupo.AdicionarLinha("D2 - Amortizacao de dividas", "0,00");
    for (const int largura : {520, 300}) {
        SCOPED_TRACE(largura);
        grupo.resize(largura, grupo.AlturaNecessaria());
        const int coluna = grupo.LarguraDaColunaDeValor();
        EXPECT_EQ(grupo.LarguraDoRotulo() + coluna + 18, largura);
        for (size_t i = 0; i < grupo.Linhas.size(); ++i) {
            SCOPED_TRACE(i);
            const QFontMetrics m(grupo.FonteDoValor(i));
            EXPECT_LE(m.horizontalAdvance(ParaQt(grupo.Linhas[i].Valor)), coluna - 14);
        }
    }
    // At 520 the column alone makes room; ordinary amounts keep the designed column and size.
    grupo.resize(520, grupo.AlturaNecessaria());
    EXPECT_GT(grupo.LarguraDaColunaDeValor(), 140);
    EXPECT_EQ(grupo.FonteDoValor(0).pointSizeF(), grupo.font().pointSizeF());
    TGrupoResumo comum;
    comum.AdicionarLinha("R1", "347.093,28");
    comum.resize(520, comum.AlturaNecessaria());
    EXPECT_EQ(comum.LarguraDaColunaDeValor(), 140);
}

// Under a dark desktop theme the program's look still paints the designed
// colours: the style paints with the application's palette, and every role a
// control draws with comes from the palette.
// A label longer than its room ends in an ellipsis before the value box, and
// the line's tooltip gives it whole with its value.
TEST(TGrupoResumo, RotuloLongoCortadoComReticenciasEDica) {
    TGrupoResumo grupo;
    grupo.resize(420, 120);
    const std::string longo = "Recebidos de Pessoa Fisica/Exterior pelos dependentes";
    grupo.AdicionarLinha(longo, "1.234,56");
    grupo.AdicionarDestaque("Total", "9,00");
    const QString desenhado = grupo.RotuloDesenhado(0);
    EXPECT_TRUE(desenhado.endsWith(QChar(0x2026))) << desenhado.toStdString();
    EXPECT_LE(QFontMetrics(grupo.font()).horizontalAdvance(desenhado), grupo.LarguraDoRotulo());
    EXPECT_EQ(grupo.RotuloDesenhado(1), QStringLiteral("Total"));
    EXPECT_EQ(grupo.DicaEm(QPoint(30, 24 + 5)), longo + ": 1.234,56");
    EXPECT_EQ(grupo.DicaEm(QPoint(30, 24 + 22 + 5)), "Total: 9,00");
    EXPECT_EQ(grupo.DicaEm(QPoint(30, 10)), "");
    EXPECT_EQ(grupo.DicaEm(QPoint(30, 24 + 44 + 5)), "");
}

TEST(RazaoDeContraste, DoPretoNoBrancoAUmaCorSobreSiMesma) {
    struct Caso {
        QColor a, b;
        double minimo, maximo;
    };
    const TPaleta p = ObterPaleta();
    const Caso casos[] = {
        {Qt::black, Qt::white, 20.99, 21.01},
        {Qt::white, Qt::black, 20.99, 21.01},
        {p.Selecao, p.Selecao, 1.0, 1.0},
        // White on the light selection blue: the unreadable active title.
        {p.TextoSobreDestaque, p.Selecao, 1.0, 1.3},
        {p.TextoSobreDestaque, CorTituloAtivo(p), 4.5, 21},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Rgb(c.a) + " / " + Rgb(c.b));
        EXPECT_GE(RazaoDeContraste(c.a, c.b), c.minimo);
        EXPECT_LE(RazaoDeContraste(c.a, c.b), c.maximo);
    }
}

// The colour of a title bar's background (its most frequent pixel) and the
// contrast of the title written on it (its pixel most unlike the background).
std::pair<QColor, double> FundoEContrasteDoTitulo(const QImage& img, const QRect& titulo) {
    std::map<QRgb, int> contagem;
    for (int y = titulo.top(); y <= titulo.bottom(); ++y)
        for (int x = titulo.left(); x <= titulo.right(); ++x) ++contagem[img.pixel(x, y)];
    QRgb fundo = 0;
    int maximo = 0;
    for (const auto& [cor, n] : contagem)
        if (n > maximo) {
            maximo = n;
            fundo = cor;
        }
    double contraste = 1;
    for (const auto& [cor, n] : contagem)
        contraste = std::max(contraste, RazaoDeContraste(QColor(cor), QColor(fundo)));
    return {QColor(fundo), contraste};
}

// The active child window of the main window's area shows its title as
// clearly as an inactive one, and on a title bar unlike the inactive ones.
TEST(AparenciaDoPrograma, TituloDaJanelaFilhaAtivaLegivel) {
    const QPalette paletaAntes = QApplication::palette();
    AplicarAparenciaDoPrograma();
    {
        QMdiArea area;
        area.resize(700, 500);
        QMdiSubWindow* a = area.addSubWindow(new QLabel(QStringLiteral("a")));
        a->setWindowTitle(QStringLiteral("Gestao do escritorio"));
        QMdiSubWindow* b = area.addSubWindow(new QLabel(QStringLiteral("b")));
        b->setWindowTitle(QStringLiteral("Contribuinte"));
        area.show();
        a->setGeometry(0, 0, 400, 200);
        b->setGeometry(0, 220, 400, 200);
        area.setActiveSubWindow(a);
        QApplication::processEvents();
        ASSERT_EQ(area.activeSubWindow(), a);
        const int altura = a->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, a);
        // The title's text lies between the icon and the buttons.
        const QRect titulo(altura, 3, 400 - 4 * altura, altura - 6);
        const auto [fundoAtivo, contrasteAtivo] = FundoEContrasteDoTitulo(a->grab().toImage(), titulo);
        const auto [fundoInativo, contrasteInativo] = FundoEContrasteDoTitulo(b->grab().toImage(), titulo);
        EXPECT_GE(contrasteAtivo, 4.5) << Rgb(fundoAtivo);
        EXPECT_GE(contrasteInativo, 4.5) << Rgb(fundoInativo);
        EXPECT_GE(RazaoDeContraste(fundoAtivo, fundoInativo), 3)
            << Rgb(fundoAtivo) << " " << Rgb(fundoInativo);
    }
    QApplication::setPalette(paletaAntes);
}

TEST(AparenciaDoPrograma, TemaEscuroNaoMudaAsCoresDoPrograma) {
    const QPalette original = QApplication::palette();
    const QString estiloOriginal = QApplication::style()->name();
    QPalette escura;
    for (int papel = 0; papel < QPalette::NColorRoles; ++papel)
        escura.setColor(static_cast<QPalette::ColorRole>(papel), QColor(20, 20, 20));
    escura.setColor(QPalette::WindowText, QColor(230, 230, 230));
    escura.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    QApplication::setPalette(escura);

    AplicarAparenciaDoPrograma();
    const TPaleta p = ObterPaleta();
    const QPalette q = QApplication::palette();
    // Fusion, under the program's own touches (the active child window's title bar).
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    struct Caso {
        QPalette::ColorRole papel;
        QColor cor;
    };
    const Caso casos[] = {
        {QPalette::Window, p.Fundo},
        {QPalette::WindowText, p.Texto},
        {QPalette::Base, p.Superficie},
        {QPalette::Text, p.Texto},
        {QPalette::Button, p.Superficie},
        {QPalette::ButtonText, p.Texto},
        {QPalette::Highlight, p.Selecao},
        {QPalette::HighlightedText, p.Texto},
        {QPalette::ToolTipBase, p.Superficie},
        {QPalette::ToolTipText, p.Texto},
        {QPalette::PlaceholderText, p.TextoSecundario},
        {QPalette::Mid, p.Borda},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.papel));
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(q.color(g, c.papel), c.cor) << Rgb(q.color(g, c.papel));
        }
    }
    // No role keeps the dark theme's colour, in any group.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int papel = 0; papel < QPalette::NColorRoles; ++papel) {
            const auto r = static_cast<QPalette::ColorRole>(papel);
            if (r == QPalette::NoRole) continue;
            EXPECT_NE(q.color(g, r), QColor(20, 20, 20)) << g << " " << papel;
        }
    // A disabled text stays readable on the surfaces, lighter than the ordinary text.
    EXPECT_NE(q.color(QPalette::Disabled, QPalette::Text), p.Texto);
    EXPECT_NE(q.color(QPalette::Disabled, QPalette::Text), p.Superficie);

    // A control made afterwards paints the designed surface and text.
    QLabel rotulo("Texto");
    rotulo.resize(80, 24);
    EXPECT_EQ(rotulo.palette().color(QPalette::Window), p.Fundo);
    EXPECT_EQ(rotulo.palette().color(QPalette::WindowText), p.Texto);
    EXPECT_EQ(rotulo.grab().toImage().pixelColor(1, 1), p.Fundo);

    QApplication::setStyle(QStyleFactory::create(estiloOriginal));
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace quenvar
