#pragma once
// The main window's decisions that need no window: the declarant count of
// the status bar, the 24-hour rule of the update timer, the bounds the window
// returns to when restored and where the background picture is drawn.

#include <string>

namespace quenvar {

// Empty for a negative count, "1 contribuinte" for one, else "%d contribuintes".
std::string TextoContagemContribuintes(int contagem);

// Whole hours between two local date-times (days since 1899-12-30): the
// absolute difference plus half a millisecond, times 24, truncated.
long long HorasEntre(double agora, double antes);
// The timer's check runs when 24 whole hours have passed since the last one.
bool DeveVerificarAtualizacao(double agora, double ultimaVerificacao);

struct TRetangulo {
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    int Altura = 0;
};

// The designed 1200 x 760 window centred on the screen, never at a negative
// position.
TRetangulo LimitesNormais(int larguraTela, int alturaTela);

// Where a pw x ph picture goes so that it covers a cw x ch area, scaled by the
// larger of the two ratios, centred, the overflow cut equally on both sides.
// Empty (all zero) when the picture or the area has no size.
TRetangulo RetanguloDoFundo(int cw, int ch, int pw, int ph);

}  // namespace quenvar
