#pragma once
// The layout arithmetic of the taxpayer and office windows that decides
// something without needing a widget: how high a list must be to show a
// number of rows, how a section's free height is shared between its list
// and the detail list below it, where a button bar's summary goes, and how
// a row of texts side by side on a card is placed and sized so that no text
// sits over another. The windows measure (fonts, headers, frames) and apply.

#include <vector>

namespace quenvar {

// The height of a list that shows `linhas` rows of `alturaLinha` pixels,
// `fixo` being what it takes besides its rows (header, frame, horizontal
// scroll bar, the margins around it).
int AlturaParaLinhas(int linhas, int alturaLinha, int fixo);

// How many whole rows a viewport `altura` pixels high shows; 0 without a
// row height.
int LinhasVisiveis(int altura, int alturaLinha);

// The heights of a section's list and of the detail list below it in the
// free height `livre`. The detail list gets the height it asks for when the
// list keeps at least its least height, else what the list leaves it, but
// never less than its own least height; the list takes the rest. When the
// two least heights are more than the free height each gets its least
// height (the page then scrolls).
struct TRepartoDaAltura {
    int Principal = 0;
    int Detalhe = 0;
};
TRepartoDaAltura RepartirAltura(int livre, int minimoPrincipal, int desejadoDetalhe, int minimoDetalhe);

// Where a button bar's summary goes: beside the buttons, from x, when its
// text fits there on one line before the bar's right margin; otherwise on a
// line of its own below the buttons, from the bar's left margin, over the
// bar's whole width.
struct TLugarDoResumo {
    int X = 0;
    int Largura = 0;
    bool Abaixo = false;
};
TLugarDoResumo LugarDoResumo(int larguraBarra, int x, int larguraTexto);

// Margins of a button bar: its buttons and its summary start 16 px from the
// left; a summary ends 8 px before the right edge.
constexpr int kMargemEsquerdaBarra = 16;
constexpr int kMargemDireitaBarra = 8;
// The height of a bar of buttons 44 px high whose summary, `alturaTexto`
// high, sits below the buttons (6 px under it), or beside them (no change).
int AlturaDaBarra(const TLugarDoResumo& lugar, int alturaTexto);
constexpr int kAlturaBarraBotoes = 44;

// A text of a row of texts placed side by side: where it was designed to
// start and how wide it is at each font size it may take, from its designed
// size down (a figure); a text that may be cut, ending in an ellipsis (a
// sentence), has one width only.
struct TTextoDaFaixa {
    int X = 0;
    std::vector<int> Larguras;
    bool Cortavel = false;
};

// Where a text of the row goes: its left edge, the room it is given and the
// font step it takes (0 is the designed size, 1 the next one down...).
struct TLugarNaFaixa {
    int X = 0;
    int Largura = 0;
    int Passo = 0;
};

// Places the texts left to right, each at its designed x, or `folga` after
// the text before it when that one reaches further. A figure takes the
// largest size that ends `folga` before the next text's designed x (the last
// one: before `direita`); one that fits at no size takes the smallest and
// pushes the texts after it right. A text that may be cut gets the room up
// to the next text's x (the last one: to `direita`), never less than zero,
// and is cut to it when wider. No two texts overlap.
std::vector<TLugarNaFaixa> DisporFaixa(const std::vector<TTextoDaFaixa>& textos, int direita, int folga);

// The value column of a summary card, from its right edge: 140 px, wider
// when its widest value needs more with the 14 px of its box's margins and
// 4 px before the box, but never more than half the card, so that the
// labels keep room. A value wider than that is set in a smaller font.
int LarguraDaColunaDeValor(int larguraMaior, int larguraCartao);

}  // namespace quenvar
