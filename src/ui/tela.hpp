#pragma once
// Window sizes on any screen. The windows are designed at fixed sizes that a
// small or scaled screen may not hold: a window opens at its designed size
// when that fits the free area of its screen and at the free area otherwise,
// can be resized, stretches its controls as it grows and, below the smallest
// size its controls make sense at, scrolls instead of cutting them off.

#include <QMargins>
#include <QRect>
#include <QSize>

class QAbstractItemView;
class QHeaderView;
class QPushButton;
class QScrollArea;
class QWidget;

namespace quenvar {

// The edges of its parent that a control keeps its designed distance to.
enum TAncora : unsigned { akEsquerda = 1, akTopo = 2, akDireita = 4, akBase = 8 };
constexpr unsigned akTodas = akEsquerda | akTopo | akDireita | akBase;

// Keeps the control's distances to the chosen edges of its parent, as they are
// now, while the parent changes size: anchored left and right it stretches,
// right only it moves with the right edge, neither way it stays where it is
// (likewise top and bottom). paiDesenhado is the parent's size the control's
// geometry was designed for; by default the parent's size now.
void Ancorar(QWidget* controle, unsigned ancoras, QSize paiDesenhado = QSize());

// The geometry an anchored control takes in a parent of size pai, when it was
// designed at `desenhado` in a parent of size paiDesenhado. Never narrower or
// lower than zero.
QRect GeometriaAncorada(const QRect& desenhado, unsigned ancoras, QSize paiDesenhado, QSize pai);

// The size a window opens with: the designed size, each side cut to the free
// area when the free area is smaller.
QSize TamanhoInicial(QSize desenhado, QSize livre);

// The room a window manager's frame is assumed to take around a window whose
// frame is not known yet (title bar on top).
QMargins MolduraPresumida();

// The free area of the screen a window shows on: the screen less the
// desktop's panels, less the window manager's frame around the window.
QRect AreaLivre(const QWidget& janela);

// Moves the window's controls, laid out or placed, onto a page inside a
// scroll area that fills the window. The page follows the window's size but
// never gets smaller than `minimo` (for placed controls) or than its layout's
// minimum, below which the scroll bars show instead. Returns the scroll area.
QScrollArea* EnvolverEmRolagem(QWidget& janela, QSize minimo = QSize());

// Makes a top-level window fit any screen: its controls scroll below
// `minimo` (EnvolverEmRolagem), it can be resized, and it opens at
// TamanhoInicial of its designed size and its screen's free area.
QScrollArea* AjustarATela(QWidget& janela, QSize desenhado, QSize minimo = QSize());

// A window widened to `largura`, as far as its screen allows: its width and
// its minimum width become largura cut to the free area.
void AlargarNaTela(QWidget& janela, int largura);

// The size a child of a multiple-document area asks for: its designed size
// cut to the area's client space less the child frame and the room
// cascading the other children takes; the designed size
// outside such an area.
QSize TamanhoNaAreaMdi(const QWidget& filha, QSize desenhado);

// The width a push button needs to show its whole text in its own font, never
// less than `desenhada`.
int LarguraParaTexto(const QPushButton& botao, int desenhada);

// Column `coluna` of the list takes the width its other columns leave in the
// list's viewport, never less than `minimo`, so the columns fill the row
// however wide the window is.
void ExpandirColuna(QAbstractItemView& lista, QHeaderView& cabecalho, int coluna, int minimo);

}  // namespace quenvar
