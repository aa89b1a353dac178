/*
 * Draws the small pictures of the interface in code and fills the combo box of environments. The
 * tool-bar icons pass through two stages: each drawing is made on its own cell and laid on one
 * magenta strip, which is then cut back into separate pixmaps with magenta turned transparent.
 * Both stages share the strip's layout constants and the magenta key, so these must change
 * together. The declaration-type icons skip the strip and are painted straight on a 16 x 16 image
 * over the palette's surface colour. Filling the combo and reading its choice form a pair that
 * relies on the items following the order of the environment table.
 */
#include "ui/icones.hpp"

#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSignalBlocker>
#include <cmath>
#include <functional>
#include <numbers>

#include "domain/comum.hpp"
#include "infra/ambiente.hpp"
#include "infra/marca.hpp"
#include "ui/desenho.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

constexpr int kLadoIcone = 16;
constexpr int kLadoCelula = 32;
// The strip is 4 x 3 cells of 32 pixels, so 128 x 96, numbered row by row from the top left.
constexpr int kColunasBarra = 4;
constexpr int kLinhasBarra = 3;
// At most the 12 cells of the grid; a larger count would put cells below the strip's bottom edge.
constexpr int kIconesDaBarra = 9;

// The key colour that stands for "nothing here". A drawing that used exactly this colour would
// lose those pixels when the strip is cut.
const QColor& Magenta() {
    static const QColor cor(255, 0, 255);
    return cor;
}

// ---- The icon strip -------------------------------------------------------
// Each cell is drawn smoothly on a transparent 32 x 32 picture, then laid on
// the magenta strip with every pixel either fully the drawing's colour or
// magenta: a transparent-colour strip cannot hold the half-covered edge
// pixels, and blending them with magenta would leave a pink fringe.

QPen Traco(const QColor& cor, double largura) {
    // Round joins and caps keep thick strokes free of spikes at sharp corners, but each open end
    // reaches half the width past its point.
    QPen pen(cor, largura);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Painted from back to front: the back, the optional sheet, then the flap, which hides the lower
// part of the sheet.
void Pasta(QPainter& p, bool comFolha) {
    const QColor contorno(176, 124, 10);
    const QColor fundo(240, 186, 40);
    const QColor frente(252, 214, 92);
    p.setPen(Traco(contorno, 1.2));
    // The back with its tab.
    QPainterPath costas;
    costas.moveTo(3, 8);
    costas.lineTo(12, 8);
    costas.lineTo(14.5, 10.5);
    costas.lineTo(28, 10.5);
    costas.lineTo(28, 26);
    costas.lineTo(3, 26);
    costas.closeSubpath();
    p.setBrush(fundo);
    p.drawPath(costas);
    if (comFolha) {
        p.setPen(Traco(QColor(120, 130, 140), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 6, 15, 14));
        p.setPen(Traco(QColor(150, 170, 190), 1));
        // Lines at y = 10, 13 and 16; the flap starts at 15 and covers the last one.
        for (double y = 10; y <= 16; y += 3) p.drawLine(QPointF(11, y), QPointF(20, y));
        // The sheet changed the pen, and the flap needs the folder's outline again.
        p.setPen(Traco(contorno, 1.2));
    }
    // The front flap; the second folder's flap lies open, slanted.
    QPainterPath aba;
    if (comFolha) {
        aba.moveTo(6.5, 15);
        aba.lineTo(30, 15);
        aba.lineTo(26.5, 26);
        aba.lineTo(3, 26);
    } else {
        aba.moveTo(3, 13.5);
        aba.lineTo(28, 13.5);
        aba.lineTo(28, 26);
        aba.lineTo(3, 26);
    }
    aba.closeSubpath();
    p.setBrush(frente);
    p.drawPath(aba);
}

void DocumentoComLupa(QPainter& p) {
    QPainterPath folha;
    folha.moveTo(5, 3);
    folha.lineTo(18, 3);
    folha.lineTo(24, 9);
    folha.lineTo(24, 28);
    folha.lineTo(5, 28);
    folha.closeSubpath();
    p.setPen(Traco(QColor(110, 120, 130), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(folha);
    p.setBrush(QColor(220, 226, 232));
    p.drawPolygon(QPolygonF({QPointF(18, 3), QPointF(18, 9), QPointF(24, 9)}));
    p.setPen(Traco(QColor(150, 170, 190), 1.2));
    // Five lines, at y = 11, 14, 17, 20 and 23. The first two run to x = 20; the lower three stop
    // at 15, where the lens, whose outline begins at 14.5, takes over.
    for (double y = 11; y <= 23; y += 3) p.drawLine(QPointF(8, y), QPointF(y < 15 ? 20 : 15, y));
    // The magnifying glass over the lower right corner.
    p.setPen(Traco(QColor(70, 50, 30), 3.5));
    // The handle goes before the lens, so that the rim covers its inner end.
    p.drawLine(QPointF(24, 24), QPointF(29, 29));
    p.setPen(Traco(QColor(40, 60, 80), 2));
    p.setBrush(QColor(190, 225, 250));
    p.drawEllipse(QPointF(20, 20), 5.5, 5.5);
}

void GraficoBarrasELinha(QPainter& p) {
    const QColor eixo(70, 80, 90);
    p.setPen(Qt::NoPen);
    const struct {
        double x, altura;
        QColor cor;
    } barras[] = {{7, 9, QColor(0, 108, 196)}, {14, 15, QColor(22, 150, 70)}, {21, 11, QColor(240, 150, 20)}};
    // Bars stand on y = 27, so the top is 27 minus the height: the first, 9 high, starts at 18.
    // The axes come afterwards and cover the bars' lower edge.
    for (const auto& b : barras) {
        p.setBrush(b.cor);
        p.drawRect(QRectF(b.x, 27 - b.altura, 5, b.altura));
    }
    p.setPen(Traco(eixo, 1.5));
    p.drawLine(QPointF(4, 4), QPointF(4, 27));
    p.drawLine(QPointF(4, 27), QPointF(29, 27));
    const QPointF linha[] = {QPointF(7, 15), QPointF(13, 9), QPointF(19, 12), QPointF(27, 4)};
    p.setPen(Traco(QColor(200, 30, 30), 2));
    p.drawPolyline(linha, 4);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    for (const QPointF& ponto : linha) p.drawEllipse(ponto, 2, 2);
}

void MaletaEPredio(QPainter& p) {
    // The building behind, with its windows.
    p.setPen(Traco(QColor(80, 90, 100), 1.2));
    p.setBrush(QColor(170, 180, 192));
    p.drawRect(QRectF(12, 3, 15, 25));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 240, 252));
    // The grid of windows is drawn whole; the briefcase painted later hides those at the lower
    // left.
    for (int linha = 0; linha < 4; ++linha)
        for (int coluna = 0; coluna < 3; ++coluna)
            p.drawRect(QRectF(14.5 + coluna * 4, 6 + linha * 4, 2.5, 2.5));
    // The briefcase in front.
    p.setPen(Traco(QColor(80, 45, 20), 1.5));
    p.setBrush(Qt::NoBrush);
    // The handle spans y = 14 to 19 and the body starts at 17, so the body must come second to
    // hide the handle's lower part.
    p.drawRoundedRect(QRectF(8, 14, 8, 5), 1.5, 1.5);
    p.setPen(Traco(QColor(80, 45, 20), 1.2));
    p.setBrush(QColor(150, 90, 40));
    p.drawRoundedRect(QRectF(3, 17, 18, 12), 2, 2);
    p.setPen(Traco(QColor(110, 65, 30), 1));
    p.drawLine(QPointF(3.5, 22), QPointF(20.5, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(10.5, 20.5, 3, 3));
}

void MonitorComVisto(QPainter& p) {
    p.setPen(Traco(QColor(50, 55, 60), 1.2));
    p.setBrush(QColor(70, 76, 84));
    p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
    p.setBrush(QColor(220, 240, 255));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5.5, 6.5, 21, 14));
    p.setBrush(QColor(70, 76, 84));
    p.drawRect(QRectF(14, 23, 4, 3));
    p.drawRoundedRect(QRectF(9, 26, 14, 3), 1.5, 1.5);
    p.setPen(Traco(QColor(22, 150, 60), 3));
    p.setBrush(Qt::NoBrush);
    const QPointF visto[] = {QPointF(10, 13.5), QPointF(14, 17.5), QPointF(22, 9)};
    p.drawPolyline(visto, 3);
}

void SimboloLigar(QPainter& p) {
    p.setPen(Traco(QColor(210, 30, 30), 3.5));
    p.setBrush(Qt::NoBrush);
    // An arc open at the top, with the bar through the gap. Angles in
    // sixteenths of a degree, counter-clockwise from three o'clock.
    p.drawArc(QRectF(6, 7, 20, 20), 125 * 16, 290 * 16);
    p.drawLine(QPointF(16, 4), QPointF(16, 15));
}

void Impressora(QPainter& p) {
    // The paper going in at the top.
    p.setPen(Traco(QColor(120, 130, 140), 1));
    p.setBrush(Qt::white);
    // The sheet ends at y = 12 and the body starts at 11; the body, painted later, covers the
    // overlap and the paper seems to enter it.
    p.drawRect(QRectF(9, 3, 14, 9));
    // The body.
    p.setPen(Traco(QColor(60, 66, 72), 1.2));
    p.setBrush(QColor(150, 158, 166));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 48));
    p.drawRect(QRectF(8, 19, 16, 2));
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
    // The printed sheet coming out.
    p.setPen(Traco(QColor(120, 130, 140), 1));
    p.setBrush(Qt::white);
    // Starts at y = 20, halfway down the dark slot (19 to 21), and is painted over it so that the
    // paper seems to come out of it.
    p.drawRect(QRectF(9, 20, 14, 9));
    p.setPen(Traco(QColor(150, 170, 190), 1));
    p.drawLine(QPointF(11.5, 23.5), QPointF(20.5, 23.5));
    p.drawLine(QPointF(11.5, 26), QPointF(18, 26));
}

void Engrenagem(QPainter& p) {
    const int dentes = 8;
    const QPointF centro(16, 16);
    QPolygonF contorno;
    // Each tooth: two points on the outer radius, two on the root radius.
    for (int i = 0; i < dentes; ++i) {
        // The teeth are 45 degrees apart. For the first one the angles are -13.5, -7.2, 7.2 and
        // 13.5 degrees; the next begins at 31.5, and the straight edge between 13.5 and 31.5 forms
        // the root.
        const double base = 2 * std::numbers::pi * i / dentes;
        const double passo = 2 * std::numbers::pi / dentes;
        const double angulos[] = {base - passo * 0.30, base - passo * 0.16, base + passo * 0.16,
                                  base + passo * 0.30};
        const double raios[] = {10.0, 13.5, 13.5, 10.0};
        for (int k = 0; k < 4; ++k)
            contorno << centro + QPointF(raios[k] * std::cos(angulos[k]), raios[k] * std::sin(angulos[k]));
    }
    QPainterPath roda;
    roda.addPolygon(contorno);
    roda.closeSubpath();
    roda.addEllipse(centro, 4.5, 4.5);  // the hole shows through
    // A point in the middle lies inside both the wheel and the circle, an even count, and so stays
    // unpainted.
    roda.setFillRule(Qt::OddEvenFill);
    p.setPen(Traco(QColor(80, 86, 92), 1.2));
    p.setBrush(QColor(150, 156, 162));
    p.drawPath(roda);
}

using TDesenhoCelula = std::function<void(QPainter&)>;

// Lays one drawing on the strip's cell: covered pixels take the drawing's
// colour, the others stay magenta.
void DesenharCelula(QImage& faixa, int indice, const TDesenhoCelula& desenho) {
    // The drawing gets a picture of its own because its coverage can only be read from the alpha
    // channel, which the RGB888 strip lacks.
    QImage celula(kLadoCelula, kLadoCelula, QImage::Format_ARGB32);
    celula.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&celula);
        p.setRenderHint(QPainter::Antialiasing, true);
        desenho(p);
    }
    const int x0 = (indice % kColunasBarra) * kLadoCelula;
    const int y0 = (indice / kColunasBarra) * kLadoCelula;
    for (int y = 0; y < kLadoCelula; ++y)
        for (int x = 0; x < kLadoCelula; ++x) {
            const QRgb pixel = celula.pixel(x, y);
            // Half coverage is the limit: an edge pixel of alpha 128 becomes fully opaque in its
            // own colour, one of 127 is skipped and keeps the strip's magenta.
            if (qAlpha(pixel) >= 128)
                faixa.setPixel(x0 + x, y0 + y, qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
}

}  // namespace

// ---- Declaration-type icons -------------------------------------------------

QImage NovoBitmapIcone() {
    QImage bitmap(kLadoIcone, kLadoIcone, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

void PrepararBitmapIcone(QImage& bitmap) {
    // A null image has width 0 and is replaced too. A fitting bitmap is kept with its old pixels,
    // which the drawing functions then cover with their background.
    if (bitmap.width() != kLadoIcone || bitmap.height() != kLadoIcone ||
        bitmap.format() != QImage::Format_ARGB32)
        bitmap = NovoBitmapIcone();
}

void DesenharIconeQuadrado(QImage& bitmap, const QColor& cor, const QColor& fundo, bool cheio) {
    QPainter p(&bitmap);
    // Erases whatever a reused bitmap held, provided that fundo is opaque.
    p.fillRect(QRect(0, 0, kLadoIcone, kLadoIcone), fundo);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A 2-pixel pen centred one pixel inside (2, 2)-(14, 14) covers exactly
    // the pixels 2 to 13, with straight edges free of smoothing.
    p.setPen(QPen(cor, 2));
    // The hollow form is filled with the background, so that only the 2-pixel frame shows.
    p.setBrush(cheio ? cor : fundo);
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 2.5, 2.5);
}

void DesenharIconeTraco(QImage& bitmap, const QColor& cor, const QColor& fundo) {
    QPainter p(&bitmap);
    p.fillRect(QRect(0, 0, kLadoIcone, kLadoIcone), fundo);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(cor, 2);
    // Qt's default square cap would lengthen the line by one pixel at each end, to pixels 3 to 12.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Pixels 4 to 11 of rows 7 and 8.
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
}

void DesenharIconeDeTipo(QImage& bitmap, int tipo) {
    PrepararBitmapIcone(bitmap);
    const TPaleta paleta = ObterPaleta();
    // Type 0 is the filled square, 1 the hollow one, and any other value, negative ones included,
    // the dash. The palette is read on each call, so pictures already made keep their colours when
    // it changes.
    if (tipo == 0 || tipo == 1)
        DesenharIconeQuadrado(bitmap, paleta.MarcaAzul, paleta.Superficie, tipo == 0);
    else
        DesenharIconeTraco(bitmap, paleta.TextoSecundario, paleta.Superficie);
}

// The position in the list is the type number. One scratch image serves all three, since each
// drawing repaints the whole square.
TListaImagens CriarIconesDeTipo() {
    TListaImagens lista;
    QImage rascunho = NovoBitmapIcone();
    for (int tipo = 0; tipo < 3; ++tipo) {
        DesenharIconeDeTipo(rascunho, tipo);
        lista.push_back(QPixmap::fromImage(rascunho));
    }
    return lista;
}

// ---- Tool-bar icons ---------------------------------------------------------

QImage BarraIcones() {
    QImage faixa(kColunasBarra * kLadoCelula, kLinhasBarra * kLadoCelula, QImage::Format_RGB888);
    faixa.fill(Magenta());
    // The order here fixes each icon's index in the strip and in the cut list. An entry missing
    // from the end would leave an empty std::function, which throws when called.
    const TDesenhoCelula desenhos[kIconesDaBarra] = {
        [](QPainter& p) { Pasta(p, false); },
        [](QPainter& p) { Pasta(p, true); },
        DocumentoComLupa,
        GraficoBarrasELinha,
        MaletaEPredio,
        MonitorComVisto,
        SimboloLigar,
        Impressora,
        Engrenagem,
    };
    for (int i = 0; i < kIconesDaBarra; ++i) DesenharCelula(faixa, i, desenhos[i]);
    {
        QPainter p(&faixa);
        // The three unused cells, 9 to 11, turn black instead of magenta; the cutting stops before
        // them.
        for (int i = kIconesDaBarra; i < kColunasBarra * kLinhasBarra; ++i)
            p.fillRect(QRect((i % kColunasBarra) * kLadoCelula, (i / kColunasBarra) * kLadoCelula,
                             kLadoCelula, kLadoCelula),
                       Qt::black);
    }
    return faixa;
}

TListaImagens CortarIconesDaBarra(const QImage& faixa) {
    TListaImagens lista;
    // A null or too small strip gives an empty list, so callers cannot count on nine icons. A
    // larger one is accepted and its surplus ignored.
    if (faixa.width() < kColunasBarra * kLadoCelula || faixa.height() < kLinhasBarra * kLadoCelula)
        return lista;
    const QRgb magenta = Magenta().rgb();
    for (int i = 0; i < kIconesDaBarra; ++i) {
        // Icon 6, for example, is in column 2 of row 1, so its cell starts at (64, 32).
        const QRect origem((i % kColunasBarra) * kLadoCelula, (i / kColunasBarra) * kLadoCelula, kLadoCelula,
                           kLadoCelula);
        // The conversion adds the alpha channel and gives the four-byte pixels that the QRgb
        // access below relies on.
        QImage celula = faixa.copy(origem).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < kLadoCelula; ++y) {
            auto* linha = reinterpret_cast<QRgb*>(celula.scanLine(y));
            // Alpha is forced to opaque before comparing, so only the colour decides. The match is
            // exact, which works because the strip holds no pixel blended with magenta.
            for (int x = 0; x < kLadoCelula; ++x)
                if ((linha[x] | 0xff000000u) == magenta) linha[x] = qRgba(0, 0, 0, 0);
        }
        lista.push_back(QPixmap::fromImage(celula));
    }
    return lista;
}

TListaImagens CriarIconesDaBarra() {
    return CortarIconesDaBarra(BarraIcones());
}

// ---- Logo and environments --------------------------------------------------

QPixmap CarregarLogoFaixa() {
    const std::string_view bytes = RecursoLogoFaixa();
    QPixmap logo;
    // When the bytes cannot be decoded as PNG, the pixmap stays null and is returned that way.
    logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "PNG");
    return logo;
}

bool PreencherAmbientes(QComboBox* combo, const std::shared_ptr<IFileSystem>& fs,
                        const std::string& configurado) {
    const bool permitido = PermiteEscolherAmbiente(fs, PastaDoPrograma());
    // Without a combo the function still answers whether choosing is permitted.
    if (!combo) return permitido;
    // Lasts until the function returns, so neither the refill nor the final selection emits the
    // combo's signals; a caller that needs the new choice has to read it afterwards.
    const QSignalBlocker silencio(combo);
    combo->setUpdatesEnabled(false);
    combo->clear();
    for (const TAmbiente& ambiente : Ambientes()) combo->addItem(ParaQt(ambiente.Nome));
    combo->setUpdatesEnabled(true);
    // Stays the selection when choosing is not permitted, whatever is configured.
    int indice = IndiceProducao();
    if (permitido) {
        combo->setEnabled(true);
        indice = IndiceDoAmbiente(configurado);
        const std::string aparado = Aparar(configurado);
        // A configured value that the table does not know is kept as an extra last item. With
        // three environments it gets index 3, the first beyond the table, which is how
        // AmbienteEscolhido recognises it.
        if (indice < 0 && !aparado.empty()) {
            combo->addItem(ParaQt(aparado));
            indice = combo->count() - 1;
        }
        // Reached when nothing is configured and the lookup found no entry.
        if (indice < 0) indice = IndiceProducao();
    } else {
        combo->setEnabled(false);
    }
    combo->setCurrentIndex(indice);
    return permitido;
}

std::string AmbienteEscolhido(const QComboBox* combo) {
    if (!combo) return {};
    const int indice = combo->currentIndex();
    // An empty combo, or one with no current item, has index -1.
    if (indice < 0) return {};
    const std::vector<TAmbiente> tabela = Ambientes();
    // Relies on the items having been filled in the table's order: an index inside the table gives
    // that entry's Url, not the name shown, and one beyond it gives the item's own text.
    if (indice < static_cast<int>(tabela.size())) return tabela[static_cast<size_t>(indice)].Url;
    return Aparar(DeQt(combo->itemText(indice)));
}

}  // namespace quenvar
