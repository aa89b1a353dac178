#pragma once
// The drawing kit that gives every window the same look: the one palette,
// the font family, rounded cards and pill-shaped chips drawn smoothly (at four
// times their size, then reduced), and two painted controls: the plain card
// TPainelCartao and the summary card TGrupoResumo.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <tuple>
#include <vector>

class QPainter;
class QFontMetrics;

class QLabel;
class QPushButton;

namespace quenvar {

// The light palette; every window and painted control copies it when created.
struct TPaleta {
    QColor Fundo;               // window backgrounds, around cards and chips
    QColor Superficie;          // cards, tool bar, grids, summaries
    QColor Faixa;               // header band of the declarant list
    QColor TextoFaixa;          // text on that band
    QColor Borda;               // card borders, rules, grid lines
    QColor Texto;               // ordinary text
    QColor TextoSecundario;     // secondary labels, status lines, grid header
    QColor Destaque;            // accent: summary titles
    QColor TextoSobreDestaque;  // text on the accent
    QColor Sucesso;             // success chips
    QColor Atencao;             // warning chips
    QColor Erro;                // error chips
    QColor Selecao;             // selected rows, highlighted summary lines
    QColor MarcaAzul;           // brand blue
    QColor MarcaVerde;          // brand green
};

// A control's text colour, for labels and input texts alike.
void PintarTexto(QWidget* controle, const QColor& cor);
// A control's own background, filled; with base, also the background of its
// input areas and lists.
void PintarFundo(QWidget* controle, const QColor& cor, bool base = false);
// The program's font at a size in pixels.
QFont FontePx(int px, bool negrito = false);

// A push button at r that never becomes the default button on its own; with
// px above zero, in the program's font at that many pixels.
QPushButton* NovoBotao(QWidget* pai, const QRect& r, const std::string& texto, int px = 0);
// A label at (x, y) in the program's font at px pixels, sized to its text.
QLabel* NovoRotuloPx(QWidget* pai, int x, int y, const std::string& texto, int px, bool negrito = false);

QColor CorRGB(int r, int g, int b);
TPaleta ObterPaleta();

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black
// on white); 4.5 is the least at which ordinary text reads.
double RazaoDeContraste(const QColor& a, const QColor& b);
// The title bar of the active child window of the main window's area, on
// which the title is written in white (TextoSobreDestaque).
QColor CorTituloAtivo(const TPaleta& paleta);

// The program's look on any desktop theme: the application's style becomes
// one that paints with the palette it is given (Fusion), and the whole palette
// of every colour group is taken from TPaleta, so a dark desktop theme leaves
// no control dark on dark. Called once at start-up, before any window exists.
void AplicarAparenciaDoPrograma();

// "Verdana" when installed, else "DejaVu Sans".
QString NomeFonte();
// Gives the font family to the control and to all its child controls, at any
// depth; size, style and colour stay. A null control does nothing.
void AplicarFonte(QWidget* controle);

// The inner margin between a card's edge and the controls placed on it.
int RecuoDoCartao();

// a for fracao <= 0, b for fracao >= 1; otherwise each channel is
// a + fracao * (b - a), rounded to the nearest integer, ties to even.
QColor MisturarCores(const QColor& a, const QColor& b, double fracao);

// A rounded card in rect: corFundo around it, corCartao inside, a one-pixel
// corBorda outline, corner ellipse raio, and a soft shadow below when asked.
// Nothing is drawn for a rect of zero width or height.
void DesenharCartao(QPainter& pintor, const QRect& rect, const QColor& corFundo, const QColor& corCartao,
                    const QColor& corBorda, int raio, bool sombra);
// The chip's width: the text's width in the painter's font plus 16.
int LarguraChip(const QFontMetrics& metricas, const QString& texto);
// A pill 18 px high with its top-left at (x, y) filled with corChip over
// corFundo, its text in corTexto 8 px from the left; returns its width.
int DesenharChip(QPainter& pintor, int x, int y, const QString& texto, const QColor& corFundo,
                 const QColor& corChip, const QColor& corTexto);

// A plain rounded card that other controls sit on.
class TPainelCartao : public QWidget {
    Q_OBJECT
  public:
    explicit TPainelCartao(QWidget* dono = nullptr);
    QColor CorFundo;
    QColor CorCartao;
    QColor CorBorda;
    int Raio = 10;
    bool Sombra = true;

  protected:
    void paintEvent(QPaintEvent* evento) override;

  private:
    // The card as last drawn and what it was drawn from: drawing it is slow
    // (supersampled), and a card is painted far more often than it changes.
    QImage desenho_;
    std::tuple<QSize, QRgb, QRgb, QRgb, int, bool> desenhadoCom_;
};

struct TLinhaResumo {
    std::string Rotulo;
    std::string Valor;  // already formatted
    bool Destaque = false;
};

// A card with a bold title and label/value lines (the taxpayer window's summaries).
class TGrupoResumo : public QWidget {
    Q_OBJECT
  public:
    explicit TGrupoResumo(QWidget* dono = nullptr);
    std::string Titulo;
    std::vector<TLinhaResumo> Linhas;
    QColor CorFundo;
    QColor CorTitulo;
    QColor CorTexto;
    QColor CorCaixaValor;
    QColor CorLinha;
    QColor CorRealce;

    // Empties the lines and repaints.
    void Limpar();
    // Appends an ordinary line (no repaint request).
    void AdicionarLinha(const std::string& rotulo, const std::string& valor);
    // Appends a highlighted total line.
    void AdicionarDestaque(const std::string& rotulo, const std::string& valor);
    // The band of the title above the lines, and the height of a line.
    static constexpr int AlturaDoTitulo = 24;
    static constexpr int AlturaDaLinha = 22;
    // The height at which every line shows: 22 per line plus 44.
    int AlturaNecessaria() const;
    // The value column's width from the card's right edge: wide enough for
    // the widest value (LarguraDaColunaDeValor).
    int LarguraDaColunaDeValor() const;
    // Line i's value in the font it is painted with: the line's, a point
    // smaller at a time while it is wider than the column leaves it.
    QFont FonteDoValor(size_t i) const;
    // The room for a line's label, left of the value column.
    int LarguraDoRotulo() const;
    // Line i's label as painted: whole, or cut with an ellipsis to its room.
    QString RotuloDesenhado(size_t i) const;
    // The tooltip at a point: the whole label and value of the line there;
    // empty off the lines.
    std::string DicaEm(const QPoint& ponto) const;

  protected:
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
};

}  // namespace quenvar
