/*
 * Holds the main window's arithmetic and wording as functions of their arguments alone, so they
 * keep no state and can be called in any order.
 */
#include "ui/principal_logica.hpp"

#include <algorithm>
#include <cmath>

namespace quenvar {

std::string TextoContagemContribuintes(int contagem) {
    if (contagem < 0) return {};
    if (contagem == 1) return "1 contribuinte";
    return std::to_string(contagem) + " contribuintes";
}

long long HorasEntre(double agora, double antes) {
    // Half a millisecond absorbs the rounding of day fractions: exactly 24 hours held as
    // 0.99999999999 days would otherwise truncate to 23.
    const double meioMilissegundo = 0.5 / (24.0 * 60 * 60 * 1000);
    return static_cast<long long>((std::fabs(agora - antes) + meioMilissegundo) * 24.0);
}

bool DeveVerificarAtualizacao(double agora, double ultimaVerificacao) {
    return HorasEntre(agora, ultimaVerificacao) >= 24;
}

TRetangulo LimitesNormais(int larguraTela, int alturaTela) {
    TRetangulo r;
    r.Largura = 1200;
    r.Altura = 760;
    r.Topo = std::max(0, (alturaTela - 760) / 2);
    r.Esquerda = std::max(0, (larguraTela - 1200) / 2);
    return r;
}

TRetangulo RetanguloDoFundo(int cw, int ch, int pw, int ph) {
    if (cw <= 0 || ch <= 0 || pw <= 0 || ph <= 0) return {};
    const double rh = static_cast<double>(ch) / ph;
    const double rw = static_cast<double>(cw) / pw;
    // A 1380 x 752 picture over 1920 x 1000 has ratios 1.391 and 1.330; the larger gives 1920 x
    // 1046, placed at top -23.
    const double escala = rw > rh ? rw : rh;
    TRetangulo r;
    r.Largura = static_cast<int>(std::lround(pw * escala));
    r.Altura = static_cast<int>(std::lround(ph * escala));
    // Integer division towards zero, as the designed window computes it.
    r.Esquerda = (cw - r.Largura) / 2;
    r.Topo = (ch - r.Altura) / 2;
    return r;
}

}  // namespace quenvar
