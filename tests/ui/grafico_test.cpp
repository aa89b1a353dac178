// The wealth-evolution chart: what it paints, checked through a paint device
// that records the primitives and texts instead of turning them into pixels.
#include "ui/grafico.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextItem>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

constexpr int64_t U = TValor::Escala;

struct TTextoGravado {
    std::string Texto;
    QRectF Caixa;  // left at the start, top at the ascent, right at the advance
    bool Negrito = false;
    QColor Cor;
};
struct TLinhaGravada {
    QLineF Linha;
    QPen Pen;
};
struct TFormaGravada {
    QRectF Caixa;
    QPen Pen;
    QBrush Brush;
};
struct TPoligonoGravado {
    QPolygonF Pontos;
    QPen Pen;
    QBrush Brush;
};

// Keeps the painter's calls as they reach the device.
class TMotorGravador : public QPaintEngine {
  public:
    TMotorGravador() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<TTextoGravado> Textos;
    std::vector<TLinhaGravada> Linhas;
    std::vector<TFormaGravada> Retangulos;
    std::vector<TFormaGravada> Elipses;
    std::vector<TPoligonoGravado> Poligonos;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& estado) override {
        if (estado.state() & QPaintEngine::DirtyPen) pen_ = estado.pen();
        if (estado.state() & QPaintEngine::DirtyBrush) brush_ = estado.brush();
        if (estado.state() & QPaintEngine::DirtyFont) fonte_ = estado.font();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawLines(const QLineF* linhas, int n) override {
        for (int i = 0; i < n; ++i) Linhas.push_back({linhas[i], pen_});
    }
    void drawRects(const QRectF* rects, int n) override {
        for (int i = 0; i < n; ++i) Retangulos.push_back({rects[i], pen_, brush_});
    }
    void drawEllipse(const QRectF& r) override { Elipses.push_back({r, pen_, brush_}); }
    void drawPolygon(const QPointF* pontos, int n, PolygonDrawMode) override {
        Poligonos.push_back({QPolygonF(QList<QPointF>(pontos, pontos + n)), pen_, brush_});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        Textos.push_back({DeQt(item.text()),
                          QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent()),
                          item.font().bold(), pen_.color()});
    }

  private:
    QPen pen_;
    QBrush brush_;
    QFont fonte_;
};

class TTelaGravada : public QPaintDevice {
  public:
    explicit TTelaGravada(QSize tamanho) : tamanho_(tamanho) {}
    ~TTelaGravada() override = default;
    QPaintEngine* paintEngine() const override { return &motor_; }
    TMotorGravador& Motor() { return motor_; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return tamanho_.width();
            case PdmHeight:
                return tamanho_.height();
            case PdmWidthMM:
                return tamanho_.width() * 254 / 960;
            case PdmHeightMM:
                return tamanho_.height() * 254 / 960;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize tamanho_;
    mutable TMotorGravador motor_;
};

TPontoGrafico Ponto(int ano, int64_t bens, int64_t dividas, int64_t patrimonio) {
    TPontoGrafico p;
    p.Ano = ano;
    p.Bens = TValor::De(bens * U);
    p.Dividas = TValor::De(dividas * U);
    p.Patrimonio = TValor::De(patrimonio * U);
    return p;
}

TPontoGrafico Lacuna(int ano) {
    TPontoGrafico p;
    p.Ano = ano;
    p.SemDados = true;
    return p;
}

// Paints the chart into a recording device whose client area is rect.
struct TDesenho {
    TDesenho(const QRect& rect, const TSerieGrafico& pontos, const std::string& titulo = "Evolucao")
        : tela(QSize(rect.right() + 1, rect.bottom() + 1)) {
        QPainter p(&tela);
        TGraficoEvolucao::Desenhar(p, rect, paleta, titulo, pontos);
    }
    TMotorGravador& M() { return tela.Motor(); }
    std::vector<TTextoGravado> TextosIguais(const std::string& texto) {
        std::vector<TTextoGravado> r;
        for (const auto& t : M().Textos)
            if (t.Texto == texto) r.push_back(t);
        return r;
    }
    std::vector<TLinhaGravada> LinhasDe(const QColor& cor, double largura) {
        std::vector<TLinhaGravada> r;
        for (const auto& l : M().Linhas)
            if (l.Pen.color() == cor && l.Pen.widthF() == largura && l.Pen.style() != Qt::NoPen)
                r.push_back(l);
        return r;
    }

    TPaleta paleta = ObterPaleta();
    TTelaGravada tela;
};

// Layout of a 601 x 400 client rectangle placed at (10, 20); the odd plot
// width puts the middle of five points on a half pixel, which rounds to even.
const QRect kRect(10, 20, 601, 400);
constexpr int kOrigemX = 10 + 96;
constexpr int kLarguraUtil = 601 - 96 - 20;
constexpr int kAlturaUtil = 400 - 56 - 48;
constexpr int kBaseY = 20 + 56 + kAlturaUtil;

int XDoPonto(int i, int n) {
    return kOrigemX + static_cast<int>(std::nearbyint(static_cast<double>(kLarguraUtil) / (n - 1) * i));
}

TEST(GraficoEvolucao, DoisAnosDesenhamEscalaLegendaVariacaoESeries) {
    const TSerieGrafico serie = {Ponto(2023, 1100000, 100000, 1000000), Ponto(2024, 1300000, 50000, 1250000)};
    TDesenho d(kRect, serie);

    // Background first, then the bold title at (L + 96, T + 10).
    ASSERT_FALSE(d.M().Retangulos.empty());
    EXPECT_EQ(d.M().Retangulos.front().Caixa, QRectF(kRect));
    EXPECT_EQ(d.M().Retangulos.front().Brush.color(), d.paleta.Superficie);
    ASSERT_FALSE(d.M().Textos.empty());
    const TTextoGravado titulo = d.M().Textos.front();
    EXPECT_EQ(titulo.Texto, "Evolucao");
    EXPECT_TRUE(titulo.Negrito);
    EXPECT_EQ(titulo.Cor, d.paleta.Texto);
    EXPECT_NEAR(titulo.Caixa.left(), kOrigemX, 0.5);

    // Three intervals of 500 mil up to 1,5 mi, right-aligned 10 px left of the plot.
    const char* const rotulos[] = {"0", "500 mil", "1 mi", "1,5 mi"};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(rotulos[j]);
        const auto achados = d.TextosIguais(rotulos[j]);
        ASSERT_EQ(achados.size(), 1u);
        EXPECT_NEAR(achados[0].Caixa.right(), kOrigemX - 10, 1.0);
        EXPECT_FALSE(achados[0].Negrito);
        EXPECT_EQ(achados[0].Cor, d.paleta.TextoSecundario);
    }
    // The grid: a solid baseline and three dotted lines, across the plot.
    std::vector<TLinhaGravada> grade;
    for (const auto& l : d.M().Linhas)
        if (l.Pen.color() == d.paleta.Borda && l.Linha.dy() == 0) grade.push_back(l);
    ASSERT_EQ(grade.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(grade[j].Linha.y1(), kBaseY - std::nearbyint(kAlturaUtil / 3.0 * j));
        EXPECT_EQ(grade[j].Linha.x1(), kOrigemX);
        EXPECT_EQ(grade[j].Linha.x2(), kOrigemX + kLarguraUtil);
        EXPECT_EQ(grade[j].Pen.style(), j == 0 ? Qt::SolidLine : Qt::DotLine);
    }

    // The change caption ends 20 px before the right edge.
    const auto variacao = d.TextosIguais("Patrimonio liquido subiu 250 mil em 2024  (+25,0%)");
    ASSERT_EQ(variacao.size(), 1u);
    EXPECT_NEAR(variacao[0].Caixa.right(), 10 + 601 - 20, 1.0);
    EXPECT_EQ(variacao[0].Cor, d.paleta.TextoSecundario);

    // The legend: an 11 x 9 box in each series colour and its caption 16 px on.
    const struct {
        const char* texto;
        int x;
        QColor cor;
    } legenda[] = {{"Bens", kOrigemX, d.paleta.Destaque},
                   {"Dividas", 10 + 180, d.paleta.Erro},
                   {"Patrimonio liquido", 10 + 272, d.paleta.Sucesso}};
    for (const auto& item : legenda) {
        SCOPED_TRACE(item.texto);
        const auto achados = d.TextosIguais(item.texto);
        ASSERT_EQ(achados.size(), 1u);
        EXPECT_NEAR(achados[0].Caixa.left(), item.x + 16, 0.5);
        const bool caixa =
            std::any_of(d.M().Retangulos.begin(), d.M().Retangulos.end(), [&](const TFormaGravada& r) {
                return r.Caixa == QRectF(item.x, 20 + 35, 11, 9) && r.Brush.color() == item.cor;
            });
        EXPECT_TRUE(caixa);
        // One segment of width 2 between the two years.
        EXPECT_EQ(d.LinhasDe(item.cor, 2).size(), 1u);
    }

    // The net wealth segment goes from 1 000 000 to 1 250 000 on a top of 1 500 000.
    const auto patrimonio = d.LinhasDe(d.paleta.Sucesso, 2);
    ASSERT_EQ(patrimonio.size(), 1u);
    EXPECT_EQ(patrimonio[0].Linha.p1(), QPointF(kOrigemX, kBaseY - std::nearbyint(1.0 / 1.5 * kAlturaUtil)));
    EXPECT_EQ(patrimonio[0].Linha.p2(),
              QPointF(kOrigemX + kLarguraUtil, kBaseY - std::nearbyint(1.25 / 1.5 * kAlturaUtil)));

    // One area polygon in Selecao, without outline, closed along the baseline.
    ASSERT_EQ(d.M().Poligonos.size(), 1u);
    const TPoligonoGravado& area = d.M().Poligonos[0];
    EXPECT_EQ(area.Brush.color(), d.paleta.Selecao);
    EXPECT_EQ(area.Pen.style(), Qt::NoPen);
    ASSERT_EQ(area.Pontos.size(), 4);
    EXPECT_EQ(area.Pontos[2], QPointF(kOrigemX + kLarguraUtil, kBaseY));
    EXPECT_EQ(area.Pontos[3], QPointF(kOrigemX, kBaseY));

    // Markers: radius 4 on the first year, 6 with a halo on the last one.
    int halos = 0, grandes = 0, pequenos = 0;
    for (const auto& e : d.M().Elipses) {
        if (e.Brush.color() == d.paleta.Superficie) {
            ++halos;
            EXPECT_EQ(e.Caixa.width(), 19);
        } else if (e.Caixa.width() == 13) {
            ++grandes;
        } else if (e.Caixa.width() == 9) {
            ++pequenos;
        }
    }
    EXPECT_EQ(halos, 3);
    EXPECT_EQ(grandes, 3);
    EXPECT_EQ(pequenos, 3);

    // The last year's value ends 8 px left of its point, in bold.
    const auto valor = d.TextosIguais("1,3 mi");
    ASSERT_EQ(valor.size(), 1u);
    EXPECT_TRUE(valor[0].Negrito);
    EXPECT_NEAR(valor[0].Caixa.right(), kOrigemX + kLarguraUtil - 8, 1.0);

    // Year labels: the last one bold in Texto, the other regular.
    const auto ano2023 = d.TextosIguais("2023");
    const auto ano2024 = d.TextosIguais("2024");
    ASSERT_EQ(ano2023.size(), 1u);
    ASSERT_EQ(ano2024.size(), 1u);
    EXPECT_FALSE(ano2023[0].Negrito);
    EXPECT_EQ(ano2023[0].Cor, d.paleta.TextoSecundario);
    EXPECT_TRUE(ano2024[0].Negrito);
    EXPECT_EQ(ano2024[0].Cor, d.paleta.Texto);
    EXPECT_NEAR(ano2023[0].Caixa.center().x(), kOrigemX, 1.0);
    EXPECT_NEAR(ano2024[0].Caixa.center().x(), kOrigemX + kLarguraUtil, 1.0);
    EXPECT_TRUE(d.TextosIguais("sem dados").empty());
}

TEST(GraficoEvolucao, SoOUltimoAnoComDadosDesenhaUmMarcadorEQuatroLacunas) {
    TSerieGrafico serie = {Lacuna(2020), Lacuna(2021), Lacuna(2022), Lacuna(2023),
                           Ponto(2024, 800000, 100000, 700000)};
    serie[1].Ilegivel = true;  // its file is there but could not be read
    TDesenho d(kRect, serie);

    for (const QColor& cor : {d.paleta.Destaque, d.paleta.Erro, d.paleta.Sucesso})
        EXPECT_TRUE(d.LinhasDe(cor, 2).empty());
    EXPECT_TRUE(d.M().Poligonos.empty());
    for (const auto& e : d.M().Elipses) EXPECT_TRUE(e.Caixa.width() == 13 || e.Caixa.width() == 19);
    EXPECT_EQ(d.M().Elipses.size(), 6u);  // a halo and a marker per series

    // Four dotted verticals from the plot top to the baseline, one per gap.
    std::vector<TLinhaGravada> lacunas;
    for (const auto& l : d.M().Linhas)
        if (l.Linha.dx() == 0) lacunas.push_back(l);
    ASSERT_EQ(lacunas.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lacunas[i].Pen.style(), Qt::DotLine);
        EXPECT_EQ(lacunas[i].Pen.color(), d.paleta.Borda);
        EXPECT_EQ(lacunas[i].Linha.x1(), XDoPonto(i, 5));
        if (i == 2) {
            EXPECT_EQ(lacunas[i].Linha.x1(), kOrigemX + 242);  // 242.5 rounds to even
        }
        EXPECT_EQ(std::min(lacunas[i].Linha.y1(), lacunas[i].Linha.y2()), 20 + 56);
        EXPECT_EQ(std::max(lacunas[i].Linha.y1(), lacunas[i].Linha.y2()), kBaseY);
    }
    const auto semDados = d.TextosIguais("sem dados");
    ASSERT_EQ(semDados.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(semDados[i].Caixa.center().x(), XDoPonto(i == 0 ? 0 : i + 1, 5), 1.0);
    const auto ilegivel = d.TextosIguais("arquivo ilegivel");
    ASSERT_EQ(ilegivel.size(), 1u);
    EXPECT_NEAR(ilegivel[0].Caixa.center().x(), XDoPonto(1, 5), 1.0);

    // No change caption without an earlier year with data.
    for (const auto& t : d.M().Textos)
        EXPECT_EQ(t.Texto.rfind("Patrimonio liquido ", 0), std::string::npos) << t.Texto;
    // The value label ends left of the last point.
    const auto valor = d.TextosIguais("700 mil");
    ASSERT_EQ(valor.size(), 1u);
    EXPECT_NEAR(valor[0].Caixa.right(), XDoPonto(4, 5) - 8, 1.0);
}

TEST(GraficoEvolucao, ValorDoUltimoAnoFicaCentradoQuandoHaLacunaDepois) {
    const TSerieGrafico serie = {Ponto(2022, 0, 0, 100000), Ponto(2023, 0, 0, 200000), Lacuna(2024)};
    TDesenho d(kRect, serie);
    // "200 mil" is also the top grid label; the value label is the bold one.
    std::vector<TTextoGravado> valor;
    for (const auto& t : d.TextosIguais("200 mil"))
        if (t.Negrito) valor.push_back(t);
    ASSERT_EQ(valor.size(), 1u);
    EXPECT_NEAR(valor[0].Caixa.center().x(), XDoPonto(1, 3), 1.0);
    // Its top sits 10 px below the net wealth's point (200 mil is the top of the scale).
    EXPECT_NEAR(valor[0].Caixa.top(), 20 + 56 + 10, 1.0);
    // Bold year is the last one with data, not the gap.
    EXPECT_TRUE(d.TextosIguais("2023")[0].Negrito);
    EXPECT_FALSE(d.TextosIguais("2024")[0].Negrito);
}

// A net wealth below zero is drawn inside the plot: the scale runs down to
// the smallest amount, the zero line is the solid grid line, and the area
// under the net wealth closes along it.
TEST(GraficoEvolucao, ValoresNegativosFicamDentroDoGraficoAbaixoDoZero) {
    const TSerieGrafico serie = {Ponto(2022, 0, 0, 0), Ponto(2023, 0, 0, -50000),
                                 Ponto(2024, -10, 0, -900000)};
    TDesenho d(kRect, serie);
    // Four steps of 250 mil from -1 mi up to 0, which is the plot's top.
    const char* const rotulos[] = {"-1 mi", "-750 mil", "-500 mil", "-250 mil", "0"};
    std::vector<TLinhaGravada> grade;
    for (const auto& l : d.M().Linhas)
        if (l.Pen.color() == d.paleta.Borda && l.Linha.dy() == 0) grade.push_back(l);
    ASSERT_EQ(grade.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(rotulos[j]);
        const auto achados = d.TextosIguais(rotulos[j]);
        ASSERT_EQ(achados.size(), 1u);
        const int y = kBaseY - static_cast<int>(std::nearbyint(kAlturaUtil * j / 4.0));
        EXPECT_NEAR(achados[0].Caixa.right(), kOrigemX - 10, 1.0);
        EXPECT_EQ(grade[j].Linha.y1(), y);
        EXPECT_EQ(grade[j].Pen.style(), j == 4 ? Qt::SolidLine : Qt::DotLine);
    }
    const int zeroY = 20 + 56;
    for (const auto& e : d.M().Elipses) {
        EXPECT_GE(e.Caixa.center().y(), zeroY - 0.5);
        EXPECT_LE(e.Caixa.center().y(), kBaseY + 0.5);
    }
    const auto patrimonio = d.LinhasDe(d.paleta.Sucesso, 2);
    ASSERT_EQ(patrimonio.size(), 2u);
    EXPECT_EQ(patrimonio[0].Linha.y1(), zeroY);
    EXPECT_EQ(patrimonio[1].Linha.y2(), kBaseY - std::nearbyint(0.1 * kAlturaUtil));
    ASSERT_EQ(d.M().Poligonos.size(), 1u);
    const QPolygonF& area = d.M().Poligonos[0].Pontos;
    EXPECT_EQ(area[area.size() - 2], QPointF(XDoPonto(2, 3), zeroY));
    EXPECT_EQ(area[area.size() - 1], QPointF(XDoPonto(0, 3), zeroY));
    // The last year's value sits above its point, clear of the year labels.
    const auto valor = d.TextosIguais("-900 mil");
    ASSERT_EQ(valor.size(), 1u);
    EXPECT_LT(valor[0].Caixa.bottom(), kBaseY);
    for (const auto& t : d.M().Textos) {
        if (t.Texto == "2024") {
            EXPECT_FALSE(valor[0].Caixa.intersects(t.Caixa));
        }
    }
}

TEST(GraficoEvolucao, ValorNegativoEnormeFicaDentroDoGrafico) {
    const TSerieGrafico serie = {Ponto(2023, 100, 0, 100), Ponto(2024, 0, 0, -900000000)};
    TDesenho d(kRect, serie);
    const auto linhas = d.LinhasDe(d.paleta.Sucesso, 2);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_LT(linhas[0].Linha.y1(), linhas[0].Linha.y2());
    EXPECT_LE(linhas[0].Linha.y2(), kBaseY);
    EXPECT_GE(linhas[0].Linha.y1(), 20 + 56);
}

TEST(GraficoEvolucao, SemPontosOuAreaPequenaSoFundoETitulo) {
    const TSerieGrafico serie = {Ponto(2023, 100, 0, 100), Ponto(2024, 200, 0, 200)};
    struct Caso {
        QRect rect;
        TSerieGrafico pontos;
    };
    const Caso casos[] = {
        {kRect, {}},
        {QRect(0, 0, 96 + 20 + 20, 400), serie},  // plot 20 px wide
        {QRect(0, 0, 600, 56 + 48 + 20), serie},  // plot 20 px high
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rect.width() * 1000 + c.rect.height());
        TDesenho d(c.rect, c.pontos, "Titulo");
        ASSERT_EQ(d.M().Textos.size(), 1u);
        EXPECT_EQ(d.M().Textos[0].Texto, "Titulo");
        EXPECT_EQ(d.M().Retangulos.size(), 1u);
        EXPECT_TRUE(d.M().Linhas.empty());
        EXPECT_TRUE(d.M().Elipses.empty());
    }
    // 21 x 21 is enough to draw.
    TDesenho justo(QRect(0, 0, 96 + 20 + 21, 56 + 48 + 21), serie, "Titulo");
    EXPECT_GT(justo.M().Textos.size(), 1u);
}

// In a narrow window, or beside a long title, the change caption never runs
// into the title or the legend and stays inside the chart; it keeps its
// designed place when there is room, and its whole text while it can.
TEST(GraficoEvolucao, VariacaoNaoSobrepoeTituloNemLegenda) {
    const TSerieGrafico serie = {Ponto(2023, 1100000, 100000, 1000000), Ponto(2024, 1300000, 50000, 1250000)};
    const std::string inteira = "Patrimonio liquido subiu 250 mil em 2024  (+25,0%)";
    const std::string longo = "Evolucao patrimonial de Maria Magalhaes Mendonca, anos-base 2020 a 2024";
    struct Caso {
        int largura;
        std::string titulo;
        int linha;  // 12 beside the title, 32 on the legend row
        bool inteira;
    };
    const Caso casos[] = {
        {900, "Evolucao", 12, true},
        {900, longo, 32, true},
        {480, "Evolucao", 12, false},
        {480, longo, 32, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.largura) + " " + c.titulo);
        const QRect rect(10, 20, c.largura, 400);
        TDesenho d(rect, serie, c.titulo);
        std::vector<TTextoGravado> topo;
        for (const auto& t : d.M().Textos)
            if (t.Caixa.top() < 20 + 46) topo.push_back(t);
        // Title, three legend captions and the change caption, in that order.
        ASSERT_EQ(topo.size(), 5u);
        const TTextoGravado& variacao = topo.back();
        EXPECT_EQ(variacao.Texto == inteira, c.inteira) << variacao.Texto;
        EXPECT_NEAR(variacao.Caixa.right(), 10 + c.largura - 20, 1.0);
        EXPECT_NEAR(variacao.Caixa.top(), 20 + c.linha, 4.0);
        for (size_t k = 0; k + 1 < topo.size(); ++k) {
            SCOPED_TRACE(topo[k].Texto);
            EXPECT_FALSE(variacao.Caixa.adjusted(-8, 0, 0, 0).intersects(topo[k].Caixa));
        }
    }
}

TEST(GraficoEvolucao, CaixaDaLegendaCobre11Por9Pixels) {
    QImage imagem(400, 300, QImage::Format_ARGB32);
    const TPaleta paleta = ObterPaleta();
    {
        QPainter p(&imagem);
        TGraficoEvolucao::Desenhar(p, imagem.rect(), paleta, "", {Ponto(2024, 100, 0, 100)});
    }
    const struct {
        int x;
        QColor cor;
    } caixas[] = {{96, paleta.Destaque}, {180, paleta.Erro}, {272, paleta.Sucesso}};
    for (const auto& c : caixas) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(imagem.pixelColor(c.x, 35), c.cor);
        EXPECT_EQ(imagem.pixelColor(c.x + 10, 43), c.cor);
        EXPECT_EQ(imagem.pixelColor(c.x + 11, 40), paleta.Superficie);
        EXPECT_EQ(imagem.pixelColor(c.x + 5, 44), paleta.Superficie);
        EXPECT_EQ(imagem.pixelColor(c.x - 1, 40), paleta.Superficie);
        EXPECT_EQ(imagem.pixelColor(c.x + 5, 34), paleta.Superficie);
    }
}

TEST(GraficoEvolucao, DefinirDadosCopiaERepinta) {
    TGraficoEvolucao grafico;
    grafico.resize(400, 300);
    TSerieGrafico serie = {Ponto(2023, 100, 0, 100), Ponto(2024, 200, 0, 200)};
    TPaleta paleta = ObterPaleta();
    paleta.Superficie = QColor(10, 200, 30);
    grafico.DefinirDados(paleta, serie, "Contribuinte");
    serie.clear();  // the chart keeps its own copy
    ASSERT_EQ(grafico.Pontos().size(), 2u);
    EXPECT_EQ(grafico.Pontos()[1].Ano, 2024);
    EXPECT_EQ(grafico.Titulo(), "Contribuinte");
    // The paint handler paints with the palette it was given.
    const QImage imagem = grafico.grab().toImage();
    EXPECT_EQ(imagem.pixelColor(2, imagem.height() - 2), paleta.Superficie);

    // A widget that was never given data paints the default palette's background.
    TGraficoEvolucao vazio;
    vazio.resize(200, 100);
    const QImage imagemVazia = vazio.grab().toImage();
    EXPECT_EQ(imagemVazia.pixelColor(2, 98), ObterPaleta().Superficie);
}

// The widget itself, painted offscreen into an image: the net wealth's
// markers and line sit where the scale puts them, inside the plot, and no
// pixel of its colour falls below the plot onto the year labels.
TEST(GraficoEvolucao, PatrimonioNegativoApareceDentroDoGraficoNaJanela) {
    struct Caso {
        const char* nome;
        TSerieGrafico serie;
    };
    const Caso casos[] = {
        {"todo negativo",
         {Ponto(2020, 0, 0, -100000), Ponto(2021, 0, 0, -300000), Ponto(2022, 0, 0, -200000),
          Ponto(2023, 0, 0, -250000), Ponto(2024, 0, 0, -150000)}},
        {"bens e dividas positivos",
         {Ponto(2020, 50000, 150000, -100000), Ponto(2021, 40000, 340000, -300000),
          Ponto(2022, 60000, 260000, -200000), Ponto(2023, 20000, 270000, -250000),
          Ponto(2024, 80000, 230000, -150000)}},
        {"positivo e negativo", {Ponto(2020, 400000, 100000, 300000), Ponto(2021, 100000, 400000, -300000)}},
    };
    constexpr int W = 700, H = 420;
    const int alturaUtil = H - 56 - 48;
    const int baseY = 56 + alturaUtil;
    const int larguraUtil = W - 96 - 20;
    const TPaleta paleta = ObterPaleta();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TGraficoEvolucao grafico;
        grafico.resize(W, H);
        grafico.DefinirDados(paleta, c.serie, "Evolucao");
        const QImage imagem = grafico.grab().toImage();
        ASSERT_EQ(imagem.size(), QSize(W, H));

        const TEscalaGrafico escala = EscalaDoGrafico(c.serie);
        const int n = static_cast<int>(c.serie.size());
        const auto xDe = [&](int i) {
            return 96 + static_cast<int>(std::nearbyint(static_cast<double>(larguraUtil) / (n - 1) * i));
        };
        const auto yDe = [&](const TValor& v) {
            return baseY -
                   static_cast<int>(std::nearbyint(PosicaoNaEscala(escala, v.ComoNumero()) * alturaUtil));
        };
        const int zeroY = baseY - static_cast<int>(std::nearbyint(static_cast<double>(escala.DivisoesAbaixo) /
                                                                  escala.Divisoes * alturaUtil));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const int y = yDe(c.serie[i].Patrimonio);
            EXPECT_GT(y, 56 - 1);
            EXPECT_LT(y, baseY + 1);
            EXPECT_EQ(imagem.pixelColor(xDe(i), y), paleta.Sucesso);
            // Halfway to the next point the line passes within a pixel or two.
            if (i + 1 < n) {
                const int xm = (xDe(i) + xDe(i + 1)) / 2;
                const int ym = (y + yDe(c.serie[i + 1].Patrimonio)) / 2;
                bool linha = false;
                for (int dy = -3; dy <= 3; ++dy)
                    linha = linha || imagem.pixelColor(xm, ym + dy) == paleta.Sucesso;
                EXPECT_TRUE(linha);
                // The area between the net wealth and the zero line is shaded
                // (the dotted grid lines cross it here and there).
                int dentro = 0, sombreados = 0;
                for (int ya = std::min(zeroY, ym) + 4; ya <= std::max(zeroY, ym) - 4; ++ya, ++dentro)
                    if (imagem.pixelColor(xm, ya) == paleta.Selecao) ++sombreados;
                EXPECT_GE(sombreados * 10, dentro * 8) << sombreados << " de " << dentro;
            }
        }
        // Only the legend's box and the plot (with the markers' radius) hold the colour.
        const QRect legenda(272, 35, 11, 9);
        const QRect plot = QRect(96, 56, larguraUtil + 1, alturaUtil + 1).adjusted(-7, -7, 7, 7);
        int fora = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (imagem.pixelColor(x, y) == paleta.Sucesso && !legenda.contains(x, y) &&
                    !plot.contains(x, y))
                    ++fora;
        EXPECT_EQ(fora, 0);
    }
}

}  // namespace
}  // namespace quenvar
