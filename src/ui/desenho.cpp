/*
 * Gives the windows one palette, one font family and one Fusion-based style, and paints the cards,
 * chips and summary lines they share. Cards and chips are drawn into an opaque image four times
 * their size and then reduced, so their callers must pass the colour that lies behind the shape.
 * The painted controls copy the palette when constructed, and later changes to their colour fields
 * affect only that control. In the summary card, measuring, painting and tooltips share the same
 * line geometry, so a change to a margin or height must be carried through all of them.
 */
#include "ui/desenho.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/disposicao_logica.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

constexpr int Escala = 4;  // shapes are drawn this many times larger, then reduced

// Takes the four edges in target pixels, not a width and height: (5, 5, 95, 40) becomes a
// rectangle at (20, 20), 360 wide and 140 high.
QRectF RetanguloEscalado(double esquerda, double topo, double direita, double base) {
    return QRectF(esquerda * Escala, topo * Escala, (direita - esquerda) * Escala, (base - topo) * Escala);
}

// The reduction that smooths the edges of a shape drawn at four times its size.
void Reduzir(QPainter& pintor, const QRect& destino, const QImage& grande) {
    // The size comes from destino, so the image must have been made at exactly Escala times that
    // size or the shape is distorted.
    pintor.drawImage(destino.topLeft(),
                     grande.scaled(destino.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Fusion paints the title bar of the active child of a multiple-document area
// in a gradient around the palette's highlight and writes its title in white;
// the palette's highlight is the light selection blue, on which white does
// not read. The active title bar takes the strong accent instead, and every
// other control keeps the light selection.
class TEstiloQuenvar : public QProxyStyle {
  public:
    // The proxy style takes ownership of the Fusion style created here.
    TEstiloQuenvar() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl controle, const QStyleOptionComplex* opcao, QPainter* pintor,
                            const QWidget* widget) const override {
        if (controle == CC_TitleBar && (opcao->state & State_Active)) {
            // The cast gives null when the option is of another kind; the control then falls
            // through to the ordinary painting below.
            if (const auto* titulo = qstyleoption_cast<const QStyleOptionTitleBar*>(opcao)) {
                // The option is const and belongs to the caller, so the highlight is changed on a
                // copy that lasts for this one call.
                QStyleOptionTitleBar ativo(*titulo);
                ativo.palette.setColor(QPalette::Highlight, CorTituloAtivo(ObterPaleta()));
                QProxyStyle::drawComplexControl(controle, &ativo, pintor, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(controle, opcao, pintor, widget);
    }
};

// The relative luminance of a colour on the sRGB scale.
double Luminancia(const QColor& cor) {
    // Undoes the sRGB gamma so that channels can be added as light: a linear piece near black, a
    // power curve above it. 0 stays 0 and 255 becomes 1.
    const auto canal = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // Colours held in another model, such as HSV, are converted before their channels are read.
    // The three weights add up to 1, so white gives 1 and black 0.
    const QColor c = cor.toRgb();
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

}  // namespace

double RazaoDeContraste(const QColor& a, const QColor& b) {
    const double la = Luminancia(a);
    const double lb = Luminancia(b);
    // The lighter colour goes on top, so the order of the arguments does not matter, and the 0.05
    // keeps the divisor above zero. White and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// With the palette's accent (0, 108, 196) the result is (0, 86, 157), from 86.4 and 156.8 rounded.
QColor CorTituloAtivo(const TPaleta& paleta) {
    // The accent a fifth of the way to black: white reads on it even where
    // the title bar's gradient lightens it.
    return MisturarCores(paleta.Destaque, Qt::black, 0.2);
}

QColor CorRGB(int r, int g, int b) {
    return QColor(r, g, b);
}

TPaleta ObterPaleta() {
    TPaleta p;
    p.Fundo = CorRGB(239, 247, 253);
    p.Superficie = CorRGB(255, 255, 255);
    p.Faixa = CorRGB(215, 242, 255);
    p.TextoFaixa = CorRGB(8, 43, 69);
    p.Borda = CorRGB(201, 226, 242);
    p.Texto = CorRGB(15, 35, 55);
    p.TextoSecundario = CorRGB(91, 115, 136);
    p.Destaque = CorRGB(0, 108, 196);
    p.TextoSobreDestaque = CorRGB(255, 255, 255);
    p.Sucesso = CorRGB(22, 128, 60);
    p.Atencao = CorRGB(180, 95, 6);
    p.Erro = CorRGB(196, 30, 30);
    p.Selecao = CorRGB(215, 242, 255);
    p.MarcaAzul = CorRGB(0, 108, 196);
    p.MarcaVerde = CorRGB(0, 128, 0);
    return p;
}

void AplicarAparenciaDoPrograma() {
    // The application takes ownership of the style object.
    QApplication::setStyle(new TEstiloQuenvar);
    const TPaleta p = ObterPaleta();
    QPalette q;
    // Active and inactive groups get the same colour, so a window looks the same when it loses the
    // focus.
    const auto cor = [&q](QPalette::ColorRole papel, const QColor& c) {
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) q.setColor(g, papel, c);
    };
    cor(QPalette::Window, p.Fundo);
    cor(QPalette::WindowText, p.Texto);
    cor(QPalette::Base, p.Superficie);
    cor(QPalette::AlternateBase, p.Fundo);
    cor(QPalette::ToolTipBase, p.Superficie);
    cor(QPalette::ToolTipText, p.Texto);
    cor(QPalette::PlaceholderText, p.TextoSecundario);
    cor(QPalette::Text, p.Texto);
    cor(QPalette::Button, p.Superficie);
    cor(QPalette::ButtonText, p.Texto);
    cor(QPalette::BrightText, p.TextoSobreDestaque);
    // The selection is light, so the selected text below stays dark. TEstiloQuenvar replaces this
    // role for active title bars, where the title is white.
    cor(QPalette::Highlight, p.Selecao);
    cor(QPalette::HighlightedText, p.Texto);
    cor(QPalette::Link, p.Destaque);
    cor(QPalette::LinkVisited, p.Destaque);
    // The bevel shades Fusion draws frames, tabs and scroll bars with.
    cor(QPalette::Light, p.Superficie);
    // Halfway between white and (201, 226, 242): 228, 240.5 and 248.5, which round to the even
    // values 228, 240 and 248.
    cor(QPalette::Midlight, MisturarCores(p.Superficie, p.Borda, 0.5));
    cor(QPalette::Mid, p.Borda);
    cor(QPalette::Dark, MisturarCores(p.Borda, p.TextoSecundario, 0.5));
    cor(QPalette::Shadow, p.TextoSecundario);
    // Disabled controls: the same surfaces, the texts faded.
    const QColor apagado = MisturarCores(p.TextoSecundario, p.Superficie, 0.4);
    // Copies the finished active colours, so it must come after every call of cor and before the
    // faded texts are set, which it would otherwise overwrite.
    for (int papel = 0; papel < QPalette::NColorRoles; ++papel) {
        const auto r = static_cast<QPalette::ColorRole>(papel);
        q.setColor(QPalette::Disabled, r, q.color(QPalette::Active, r));
    }
    for (const QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                        QPalette::HighlightedText, QPalette::PlaceholderText})
        q.setColor(QPalette::Disabled, r, apagado);
    QApplication::setPalette(q);
}

QString NomeFonte() {
    // Looked up once, on the first call, and kept for the life of the program. The font database
    // needs the application object to exist by then.
    static const QString nome = QFontDatabase::families().contains(QStringLiteral("Verdana"))
                                    ? QStringLiteral("Verdana")
                                    : QStringLiteral("DejaVu Sans");
    return nome;
}

void AplicarFonte(QWidget* controle) {
    if (!controle) return;
    auto aplicar = [](QWidget* w) {
        // Starting from the control's own font and replacing only the family is what preserves its
        // size and weight.
        QFont f = w->font();
        f.setFamily(NomeFonte());
        w->setFont(f);
    };
    aplicar(controle);
    // The search goes through all descendants that exist now; children created later are not
    // visited.
    for (QWidget* filho : controle->findChildren<QWidget*>()) aplicar(filho);
}

int RecuoDoCartao() {
    return 5;
}

QColor MisturarCores(const QColor& a, const QColor& b, double fracao) {
    // These two returns also keep the fraction inside 0 to 1, so no channel can leave 0 to 255.
    // They return the colour untouched, alpha included, while a real mixture comes out opaque.
    if (fracao <= 0) return a;
    if (fracao >= 1) return b;
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    auto canal = [fracao](int x, int y) {
        // nearbyint under the default rounding mode rounds ties to even.
        return static_cast<int>(std::nearbyint(fracao * (y - x) + x));
    };
    return QColor(canal(ra.red(), rb.red()), canal(ra.green(), rb.green()), canal(ra.blue(), rb.blue()));
}

void DesenharCartao(QPainter& pintor, const QRect& rect, const QColor& corFundo, const QColor& corCartao,
                    const QColor& corBorda, int raio, bool sombra) {
    const int w = rect.width();
    const int h = rect.height();
    if (w < 1 || h < 1) return;
    // The format has no transparency: the corners outside the card show corFundo, not what was
    // already painted under rect. A card of 100 by 60 is drawn at 400 by 240.
    QImage grande(w * Escala, h * Escala, QImage::Format_RGB32);
    grande.fill(corFundo);
    {
        // The inner block ends this painter before the image is read for the reduction.
        QPainter p(&grande);
        p.setRenderHint(QPainter::Antialiasing);
        if (sombra) {
            // Five layers, the widest and faintest first: k = 5 is 2% black and reaches the side
            // and bottom edges, k = 1 is 10% black and 4 px inside them. In the opposite order the
            // wide layers would cover the darker ones.
            for (int k = 5; k >= 1; --k) {
                const QColor cor = MisturarCores(corFundo, Qt::black, (6 - k) * 0.02);
                p.setPen(Qt::NoPen);
                p.setBrush(cor);
                // raio is the full width of the corner ellipse, while drawRoundedRect wants the
                // radius, hence the half: 10 becomes 20 here and 5 px after the reduction.
                const double r = (raio + k) * Escala / 2.0;
                p.drawRoundedRect(RetanguloEscalado(5 - k, 10 - k, w - 5 + k, h - 5 + k), r, r);
            }
        }
        p.setBrush(corCartao);
        QPen caneta(corBorda);
        // Four pixels here become the one-pixel outline once reduced.
        caneta.setWidth(Escala);
        p.setPen(caneta);
        const double r = raio * Escala / 2.0;
        // The margins of 5 px, and 10 px at the bottom, leave room for the shadow and stay the
        // same without it, so turning the shadow off does not move the card.
        p.drawRoundedRect(RetanguloEscalado(5, 5, w - 5, h - 10), r, r);
    }
    Reduzir(pintor, rect, grande);
}

int LarguraChip(const QFontMetrics& metricas, const QString& texto) {
    return metricas.horizontalAdvance(texto) + 16;
}

int DesenharChip(QPainter& pintor, int x, int y, const QString& texto, const QColor& corFundo,
                 const QColor& corChip, const QColor& corTexto) {
    // The width is measured in the painter's current font, the one the text is drawn with, so the
    // caller must set the font first.
    const QFontMetrics metricas(pintor.font());
    const int w = LarguraChip(metricas, texto);
    QImage grande(w * Escala, 18 * Escala, QImage::Format_RGB32);
    grande.fill(corFundo);
    {
        QPainter p(&grande);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(corChip);
        p.setBrush(corChip);
        // 36 is half the enlarged height of 72, which makes both ends semicircles.
        p.drawRoundedRect(QRectF(0, 0, w * Escala, 18 * Escala), 36, 36);
    }
    Reduzir(pintor, QRect(x, y, w, 18), grande);
    const int alturaTexto = metricas.height();
    // The caller's pen is put back afterwards.
    pintor.save();
    pintor.setPen(corTexto);
    // Centres the text in the 18 px: a font 14 px high starts 2 px below the chip's top.
    pintor.drawText(QRect(x + 8, y + (18 - alturaTexto) / 2, w, alturaTexto), Qt::AlignLeft | Qt::AlignTop,
                    texto);
    pintor.restore();
    return w;
}

TPainelCartao::TPainelCartao(QWidget* dono) : QWidget(dono) {
    const TPaleta p = ObterPaleta();
    CorFundo = p.Fundo;
    CorCartao = p.Superficie;
    CorBorda = p.Borda;
}

void TPainelCartao::paintEvent(QPaintEvent*) {
    // Everything the drawing depends on is in this key, so a changed colour, radius or size
    // redraws the card at its next paint. A new property that affects the look must be added here,
    // or the old image stays.
    const auto chave =
        std::make_tuple(size(), CorFundo.rgba(), CorCartao.rgba(), CorBorda.rgba(), Raio, Sombra);
    if (desenho_.isNull() || chave != desenhadoCom_) {
        desenho_ = QImage(size(), QImage::Format_RGB32);
        QPainter p(&desenho_);
        DesenharCartao(p, rect(), CorFundo, CorCartao, CorBorda, Raio, Sombra);
        desenhadoCom_ = chave;
    }
    QPainter pintor(this);
    pintor.drawImage(0, 0, desenho_);
}

TGrupoResumo::TGrupoResumo(QWidget* dono) : QWidget(dono) {
    const TPaleta p = ObterPaleta();
    CorFundo = p.Superficie;
    CorTitulo = p.Destaque;
    CorTexto = p.Texto;
    CorCaixaValor = p.Fundo;
    CorLinha = p.Borda;
    CorRealce = p.Selecao;
}

void TGrupoResumo::Limpar() {
    Linhas.clear();
    update();
}

// Limpar only schedules its repaint, so lines appended before control returns to the event loop
// appear in that same paint.
void TGrupoResumo::AdicionarLinha(const std::string& rotulo, const std::string& valor) {
    Linhas.push_back({rotulo, valor, false});
}

void TGrupoResumo::AdicionarDestaque(const std::string& rotulo, const std::string& valor) {
    Linhas.push_back({rotulo, valor, true});
}

int TGrupoResumo::AlturaNecessaria() const {
    // The 44 is the title band of 24 plus 20 free below the lines. Three lines need 110: they end
    // at 24 + 66 = 90.
    return AlturaDaLinha * static_cast<int>(Linhas.size()) + 44;
}

int TGrupoResumo::LarguraDaColunaDeValor() const {
    int maior = 0;
    for (size_t i = 0; i < Linhas.size(); ++i) {
        QFont f = font();
        // Each value is measured in its own line's weight, since a bold total takes more room than
        // plain text.
        f.setBold(Linhas[i].Destaque);
        maior = std::max(maior, QFontMetrics(f).horizontalAdvance(ParaQt(Linhas[i].Valor)));
    }
    // The qualified name reaches the free function, which the member of the same name would
    // otherwise hide. Without lines it receives 0 as the widest value.
    return quenvar::LarguraDaColunaDeValor(maior, width());
}

QFont TGrupoResumo::FonteDoValor(size_t i) const {
    QFont f = font();
    if (i >= Linhas.size()) return f;
    f.setBold(Linhas[i].Destaque);
    // The text ends 4 px before the box's right end, which is 10 px from the card's.
    const int lugar = LarguraDaColunaDeValor() - 14;
    const QString valor = ParaQt(Linhas[i].Valor);
    // Goes down a point at a time, for instance 9, 8, 7, and stops once the value fits or the size
    // is no longer above 6.
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(valor) > lugar)
        f.setPointSizeF(f.pointSizeF() - 1);
    return f;
}

int TGrupoResumo::LarguraDoRotulo() const {
    // The 18 is the label's start at 14 plus a gap of 4. In a card 300 wide with a column of 114,
    // the label has 168 px, from 14 to 182, and the column starts at 186.
    return std::max(0, width() - LarguraDaColunaDeValor() - 18);
}

QString TGrupoResumo::RotuloDesenhado(size_t i) const {
    if (i >= Linhas.size()) return {};
    QFont f = font();
    f.setBold(Linhas[i].Destaque);
    return QFontMetrics(f).elidedText(ParaQt(Linhas[i].Rotulo), Qt::ElideRight, LarguraDoRotulo());
}

std::string TGrupoResumo::DicaEm(const QPoint& ponto) const {
    // Tested before dividing, because integer division rounds towards zero: y = 10 would give -14
    // / 22 = 0 and show the first line's tip over the title.
    if (ponto.y() < AlturaDoTitulo) return {};
    // Only the height counts, so the tip shows across the whole width: y = 50 gives 26 / 22 = 1,
    // the second line.
    const auto i = static_cast<size_t>((ponto.y() - AlturaDoTitulo) / AlturaDaLinha);
    if (i >= Linhas.size()) return {};
    return Linhas[i].Rotulo + ": " + Linhas[i].Valor;
}

bool TGrupoResumo::event(QEvent* evento) {
    if (evento->type() == QEvent::ToolTip) {
        const auto* ajuda = static_cast<QHelpEvent*>(evento);
        const std::string dica = DicaEm(ajuda->pos());
        // Off the lines, a tip left from a line visited before is taken down.
        if (dica.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(ajuda->globalPos(), ParaQt(dica), this);
        // Reports the event as handled even without a tip, so it does not go on to the parent
        // control.
        return true;
    }
    return QWidget::event(evento);
}

void TGrupoResumo::paintEvent(QPaintEvent*) {
    QPainter pintor(this);
    const int cw = width();
    pintor.fillRect(rect(), CorFundo);
    QFont normal = font();
    normal.setBold(false);
    QFont negrito = font();
    negrito.setBold(true);

    pintor.setFont(negrito);
    pintor.setPen(CorTitulo);
    const QFontMetrics mTitulo(negrito);
    pintor.drawText(QRect(10, 4, std::max(0, cw - 20), mTitulo.height()), Qt::AlignLeft | Qt::AlignTop,
                    ParaQt(Titulo));
    pintor.setPen(CorLinha);
    pintor.drawLine(10, 21, cw - 11, 21);  // a line to (cw - 10) without its end point

    const int larguraValor = LarguraDaColunaDeValor();
    const int colunaValor = cw - larguraValor;
    int y = AlturaDoTitulo;
    for (const auto& linha : Linhas) {
        if (linha.Destaque) {
            // A QRect made from two points includes both corners, so the band is 22 rows high and
            // fills the line. A highlighted line has no rule under it.
            pintor.fillRect(QRect(QPoint(10, y), QPoint(cw - 11, y + 21)), CorRealce);
            pintor.setFont(negrito);
        } else {
            pintor.setFont(normal);
            pintor.setPen(CorLinha);
            pintor.drawLine(10, y + 21, cw - 11, y + 21);
        }
        const QFontMetrics m(pintor.font());
        const int alturaX = m.boundingRect(QStringLiteral("X")).height();
        const int ty = y + (22 - alturaX) / 2;
        // Set again for each line, because drawing the rule leaves the pen in CorLinha.
        pintor.setPen(CorTexto);
        // A label longer than its room ends in an ellipsis; the whole label
        // shows as the line's tooltip.
        pintor.drawText(QRect(14, ty, LarguraDoRotulo(), alturaX), Qt::AlignLeft | Qt::AlignTop,
                        RotuloDesenhado(static_cast<size_t>(&linha - Linhas.data())));
        // The box covers rows y + 2 to y + 19, which leaves the rule at y + 21 visible.
        pintor.fillRect(QRect(QPoint(colunaValor, y + 2), QPoint(cw - 11, y + 19)), CorCaixaValor);
        // An amount is never cut: one wider than its column is set smaller.
        const size_t i = static_cast<size_t>(&linha - Linhas.data());
        pintor.setFont(FonteDoValor(i));
        // The text's right edge falls at cw - 14, and the width of larguraValor - 14 is the same
        // room that FonteDoValor fits the value into; the two must change together.
        pintor.drawText(QRect(colunaValor, ty, larguraValor - 14, alturaX), Qt::AlignRight | Qt::AlignTop,
                        ParaQt(linha.Valor));
        y += AlturaDaLinha;
    }
}

void PintarTexto(QWidget* controle, const QColor& cor) {
    QPalette p = controle->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    controle->setPalette(p);
}

void PintarFundo(QWidget* controle, const QColor& cor, bool base) {
    QPalette p = controle->palette();
    p.setColor(QPalette::Window, cor);
    if (base) p.setColor(QPalette::Base, cor);
    controle->setPalette(p);
    // Without this a child control would let its parent's background show through instead of the
    // colour set here.
    controle->setAutoFillBackground(true);
}

QFont FontePx(int px, bool negrito) {
    QFont f(NomeFonte());
    f.setPixelSize(px);
    f.setBold(negrito);
    return f;
}

QPushButton* NovoBotao(QWidget* pai, const QRect& r, const std::string& texto, int px) {
    auto* b = new QPushButton(QString::fromUtf8(texto.c_str()), pai);
    b->setGeometry(r);
    // With px at zero the button keeps the font it inherits from its parent.
    if (px > 0) b->setFont(FontePx(px));
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press one that
    // merely has the focus.
    b->setAutoDefault(false);
    return b;
}

QLabel* NovoRotuloPx(QWidget* pai, int x, int y, const std::string& texto, int px, bool negrito) {
    auto* l = new QLabel(QString::fromUtf8(texto.c_str()), pai);
    l->setFont(FontePx(px, negrito));
    l->move(x, y);
    // Must follow setFont, since the size is measured in the font the label has at that moment. A
    // later change of text or font needs another adjustSize.
    l->adjustSize();
    return l;
}

}  // namespace quenvar
