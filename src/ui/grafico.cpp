#include "ui/grafico.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

constexpr int kMargemEsquerda = 96;
constexpr int kMargemDireita = 20;
constexpr int kMargemTopo = 56;
constexpr int kMargemBase = 48;
constexpr int kMinimoPlot = 21;

QFont Fonte(int pontos, bool negrito) {
    QFont fonte(NomeFonte());
    fonte.setPointSize(pontos);
    fonte.setBold(negrito);
    return fonte;
}

// Text whose top-left corner is (x, y).
void TextoEm(QPainter& p, int x, int y, const QString& texto) {
    const QFontMetrics m(p.font());
    p.drawText(QRect(x, y, m.horizontalAdvance(texto) + 1, m.height()), Qt::AlignLeft | Qt::AlignTop, texto);
}

// Text that ends at x, its top at y.
void TextoAteX(QPainter& p, int x, int y, const QString& texto) {
    const QFontMetrics m(p.font());
    const int w = m.horizontalAdvance(texto);
    p.drawText(QRect(x - w, y, w + 1, m.height()), Qt::AlignLeft | Qt::AlignTop, texto);
}

// Text centred on x, its top at y.
void TextoCentrado(QPainter& p, int x, int y, const QString& texto) {
    const QFontMetrics m(p.font());
    const int w = m.horizontalAdvance(texto);
    p.drawText(QRect(x - w / 2, y, w + 1, m.height()), Qt::AlignLeft | Qt::AlignTop, texto);
}

// Nearest integer, halves to the even one, clamped so that no figure can
// wrap around an int.
int Arredondar(double v) {
    constexpr double kLimite = 1e6;
    return static_cast<int>(std::nearbyint(std::clamp(v, -kLimite, kLimite)));
}

int64_t ValorDaSerie(const TPontoGrafico& ponto, int serie) {
    switch (serie) {
        case 0:
            return ponto.Bens.ComoNumero();
        case 1:
            return ponto.Dividas.ComoNumero();
        default:
            return ponto.Patrimonio.ComoNumero();
    }
}

}  // namespace

TGraficoEvolucao::TPosicaoLegenda TGraficoEvolucao::PosicionarVariacao(const QFontMetrics& metricas,
                                                                       const QString& texto, int direita,
                                                                       int fimTitulo, int fimLegenda) {
    // The caption keeps this much clear of the title or of the legend before it.
    constexpr int kFolga = 16;
    const int largura = metricas.horizontalAdvance(texto);
    const int aoLadoDoTitulo = direita - fimTitulo - kFolga;
    const int aoLadoDaLegenda = direita - fimLegenda - kFolga;
    if (largura <= aoLadoDoTitulo) return {texto, 12};
    // Beside a long title it moves down to the end of the legend row; in a
    // window too narrow for either it is shortened on the roomier row.
    if (largura <= aoLadoDaLegenda) return {texto, 32};
    const int espaco = std::max(aoLadoDoTitulo, aoLadoDaLegenda);
    if (espaco <= 0) return {};
    return {metricas.elidedText(texto, Qt::ElideRight, espaco), aoLadoDoTitulo >= aoLadoDaLegenda ? 12 : 32};
}

TGraficoEvolucao::TGraficoEvolucao(QWidget* dono) : QWidget(dono), paleta_(ObterPaleta()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraficoEvolucao::DefinirDados(const TPaleta& paleta, const TSerieGrafico& pontos,
                                    const std::string& titulo) {
    paleta_ = paleta;
    pontos_ = pontos;
    titulo_ = titulo;
    update();
}

void TGraficoEvolucao::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    Desenhar(pintor, rect(), paleta_, titulo_, pontos_);
}

void TGraficoEvolucao::Desenhar(QPainter& p, const QRect& rect, const TPaleta& paleta,
                                const std::string& titulo, const TSerieGrafico& pontos) {
    const int L = rect.left();
    const int T = rect.top();
    const int W = rect.width();
    const int H = rect.height();
    const int larguraUtil = W - kMargemEsquerda - kMargemDireita;
    const int alturaUtil = H - kMargemTopo - kMargemBase;
    const int baseY = T + kMargemTopo + alturaUtil;
    const int origemX = L + kMargemEsquerda;

    p.save();
    p.fillRect(rect, paleta.Superficie);
    p.setPen(paleta.Texto);
    p.setFont(Fonte(10, true));
    const int direita = L + W - kMargemDireita;
    const QString textoTitulo = ParaQt(titulo);
    TextoEm(p, origemX, T + 10, textoTitulo);
    const int fimTitulo = origemX + QFontMetrics(p.font()).horizontalAdvance(textoTitulo);
    p.setFont(Fonte(10, false));

    const int n = static_cast<int>(pontos.size());
    if (n == 0 || larguraUtil < kMinimoPlot || alturaUtil < kMinimoPlot) {
        p.restore();
        return;
    }
    const int ultimo = UltimoComDados(pontos);
    const TEscalaGrafico escala = EscalaDoGrafico(pontos);
    auto xDe = [&](int i) {
        if (n >= 2) return origemX + Arredondar(static_cast<double>(larguraUtil) / (n - 1) * i);
        return origemX + larguraUtil / 2;
    };
    // From the bottom of the plot (0) to its top (1).
    auto yDaFracao = [&](double fracao) { return baseY - Arredondar(fracao * alturaUtil); };
    auto yDaDivisao = [&](int j) { return yDaFracao(static_cast<double>(j) / escala.Divisoes); };
    auto yDe = [&](int64_t v) { return yDaFracao(PosicaoNaEscala(escala, v)); };
    // Every amount lies between the plot's bottom and top; zero is a grid line.
    const int zeroY = yDaDivisao(escala.DivisoesAbaixo);
    const QColor cores[3] = {paleta.Destaque, paleta.Erro, paleta.Sucesso};
    const char* const legendas[3] = {"Bens", "Dividas", "Patrimonio liquido"};

    p.setFont(Fonte(8, false));

    // Legend.
    const int xsLegenda[3] = {origemX, L + 180, L + 272};
    for (int s = 0; s < 3; ++s) {
        // Pen and brush of one colour: the filled 11 x 9 box itself.
        p.fillRect(QRect(xsLegenda[s], T + 35, 11, 9), cores[s]);
        p.setPen(paleta.TextoSecundario);
        TextoEm(p, xsLegenda[s] + 16, T + 32, ParaQt(legendas[s]));
    }
    const int fimLegenda = xsLegenda[2] + 16 + QFontMetrics(p.font()).horizontalAdvance(ParaQt(legendas[2]));

    // Change caption, right-aligned at the top.
    const std::string variacao = TextoVariacao(pontos);
    if (!variacao.empty()) {
        p.setPen(paleta.TextoSecundario);
        const TPosicaoLegenda pos = PosicionarVariacao(
            QFontMetrics(p.font()), ParaQt("Patrimonio liquido " + variacao), direita, fimTitulo, fimLegenda);
        if (!pos.Texto.isEmpty()) TextoAteX(p, direita, T + pos.DeslocamentoY, pos.Texto);
    }

    // Grid lines and value labels; the zero line is the solid one.
    const bool tudoZero = escala.Topo == escala.Piso;
    for (int j = 0; j <= escala.Divisoes; ++j) {
        const int y = yDaDivisao(j);
        p.setPen(QPen(paleta.Borda, 1, j == escala.DivisoesAbaixo ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(origemX, y, origemX + larguraUtil, y);
        p.setPen(paleta.TextoSecundario);
        const std::string rotulo =
            tudoZero ? std::string("0") : FormatarValorCurto(escala.Piso + j * escala.Passo);
        TextoAteX(p, origemX - 10, y - 7, ParaQt(rotulo));
    }

    // Gaps.
    p.setPen(QPen(paleta.Borda, 1, Qt::DotLine));
    for (int i = 0; i < n; ++i)
        if (pontos[i].SemDados) p.drawLine(xDe(i), T + kMargemTopo, xDe(i), baseY);

    p.setRenderHint(QPainter::Antialiasing, true);
    // Area between the net wealth and the zero line, one polygon per run of
    // two or more years with data.
    p.setPen(Qt::NoPen);
    p.setBrush(paleta.Selecao);
    for (int i = 0; i < n;) {
        if (pontos[i].SemDados) {
            ++i;
            continue;
        }
        int fim = i;
        while (fim + 1 < n && !pontos[fim + 1].SemDados) ++fim;
        if (fim > i) {
            QPolygon area;
            for (int k = i; k <= fim; ++k) area << QPoint(xDe(k), yDe(pontos[k].Patrimonio.ComoNumero()));
            area << QPoint(xDe(fim), zeroY) << QPoint(xDe(i), zeroY);
            p.drawPolygon(area);
        }
        i = fim + 1;
    }

    // Lines and markers.
    for (int s = 0; s < 3; ++s) {
        p.setPen(QPen(cores[s], 2, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i + 1 < n; ++i)
            if (!pontos[i].SemDados && !pontos[i + 1].SemDados)
                p.drawLine(xDe(i), yDe(ValorDaSerie(pontos[i], s)), xDe(i + 1),
                           yDe(ValorDaSerie(pontos[i + 1], s)));
        for (int i = 0; i < n; ++i) {
            if (pontos[i].SemDados) continue;
            const int x = xDe(i);
            const int y = yDe(ValorDaSerie(pontos[i], s));
            if (i == ultimo) {
                p.setPen(QPen(paleta.Superficie, 1));
                p.setBrush(paleta.Superficie);
                p.drawEllipse(QRect(x - 9, y - 9, 19, 19));
            }
            const int r = i == ultimo ? 6 : 4;
            p.setPen(QPen(cores[s], 1));
            p.setBrush(cores[s]);
            p.drawEllipse(QRect(x - r, y - r, 2 * r + 1, 2 * r + 1));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);

    // Value of the last year with data.
    if (ultimo >= 0) {
        p.setFont(Fonte(8, true));
        p.setPen(paleta.Texto);
        const QString texto = ParaQt(FormatarValorCurto(pontos[ultimo].Patrimonio.ComoNumero()));
        const int x = xDe(ultimo);
        const int y = yDe(pontos[ultimo].Patrimonio.ComoNumero());
        // Below its point, or above it where below would run past the
        // plot's bottom into the year labels.
        const int altura = QFontMetrics(p.font()).height();
        const int abaixo = ultimo == n - 1 ? 6 : 10;
        const int topoTexto = y + abaixo + altura > baseY + 4 ? y - abaixo - altura : y + abaixo;
        if (ultimo == n - 1)
            TextoAteX(p, x - 8, topoTexto, texto);
        else
            TextoCentrado(p, x, topoTexto, texto);
    }

    // Year labels.
    for (int i = 0; i < n; ++i) {
        const bool destaque = i == ultimo;
        p.setFont(Fonte(8, destaque));
        p.setPen(destaque ? paleta.Texto : paleta.TextoSecundario);
        TextoCentrado(p, xDe(i), baseY + 8, QString::number(pontos[i].Ano));
        if (pontos[i].SemDados) {
            p.setFont(Fonte(8, false));
            p.setPen(paleta.TextoSecundario);
            TextoCentrado(
                p, xDe(i), baseY + 22,
                pontos[i].Ilegivel ? QStringLiteral("arquivo ilegivel") : QStringLiteral("sem dados"));
        }
    }
    p.restore();
}

}  // namespace quenvar
