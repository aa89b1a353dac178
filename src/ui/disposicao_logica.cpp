/*
 * Pure integer arithmetic in pixels, with no state kept between calls: the caller passes measured
 * sizes and applies the results. LugarDoResumo comes before AlturaDaBarra, which reads its Abaixo.
 */
#include "ui/disposicao_logica.hpp"

#include <algorithm>

namespace quenvar {

int AlturaParaLinhas(int linhas, int alturaLinha, int fixo) {
    return fixo + std::max(0, linhas) * std::max(0, alturaLinha);
}

int LinhasVisiveis(int altura, int alturaLinha) {
    if (alturaLinha <= 0 || altura <= 0) return 0;
    return altura / alturaLinha;
}

TRepartoDaAltura RepartirAltura(int livre, int minimoPrincipal, int desejadoDetalhe, int minimoDetalhe) {
    TRepartoDaAltura r;
    // Keeps the clamp's upper bound from falling below its lower one, which std::clamp requires.
    const int desejado = std::max(desejadoDetalhe, minimoDetalhe);
    // With 500 free, least heights 300 and 100 and 250 wished, the detail gets 200 and the list
    // 300.
    r.Detalhe = std::clamp(livre - minimoPrincipal, minimoDetalhe, desejado);
    r.Principal = std::max(minimoPrincipal, livre - r.Detalhe);
    return r;
}

TLugarDoResumo LugarDoResumo(int larguraBarra, int x, int larguraTexto) {
    TLugarDoResumo l;
    // In an 800 px bar with x at 516, a text up to 276 px wide stays beside the buttons.
    if (x + larguraTexto <= larguraBarra - kMargemDireitaBarra) {
        l.X = x;
        l.Largura = larguraBarra - kMargemDireitaBarra - x;
        return l;
    }
    l.Abaixo = true;
    l.X = kMargemEsquerdaBarra;
    l.Largura = std::max(0, larguraBarra - kMargemEsquerdaBarra - kMargemDireitaBarra);
    return l;
}

int AlturaDaBarra(const TLugarDoResumo& lugar, int alturaTexto) {
    if (!lugar.Abaixo) return kAlturaBarraBotoes;
    return kAlturaBarraBotoes + std::max(0, alturaTexto) + 6;
}

int LarguraDaColunaDeValor(int larguraMaior, int larguraCartao) {
    constexpr int kDesenhada = 140;
    // The inner max keeps the bounds in order on a narrow card: at 200 px wide, half is 100 and
    // the column stays 140.
    return std::clamp(larguraMaior + 18, kDesenhada, std::max(kDesenhada, larguraCartao / 2));
}

std::vector<TLugarNaFaixa> DisporFaixa(const std::vector<TTextoDaFaixa>& textos, int direita, int folga) {
    std::vector<TLugarNaFaixa> lugares(textos.size());
    int fimAnterior = -1;  // where the text before ends, -1 before the first
    for (size_t i = 0; i < textos.size(); ++i) {
        const TTextoDaFaixa& t = textos[i];
        TLugarNaFaixa& l = lugares[i];
        // A text pushed right by its neighbour starts later, which also shrinks its own room
        // below.
        l.X = fimAnterior < 0 ? t.X : std::max(t.X, fimAnterior + folga);
        // The next text's designed place, or the row's right edge.
        const int limite = i + 1 < textos.size() ? textos[i + 1].X - folga : direita;
        const int lugar = std::max(0, limite - l.X);
        if (t.Cortavel || t.Larguras.empty()) {
            const int largura = t.Larguras.empty() ? 0 : t.Larguras.front();
            l.Largura = std::min(largura, lugar);
            l.Passo = 0;
        } else {
            // The smallest size is the fallback; the loop replaces it with the first, thus
            // largest, size that fits. Widths 90, 70, 50 in 75 px give step 1.
            l.Passo = static_cast<int>(t.Larguras.size()) - 1;
            for (size_t p = 0; p < t.Larguras.size(); ++p)
                if (t.Larguras[p] <= lugar) {
                    l.Passo = static_cast<int>(p);
                    break;
                }
            // A figure is never cut: one that fits nowhere keeps its width.
            l.Largura = t.Larguras[static_cast<size_t>(l.Passo)];
        }
        fimAnterior = l.X + l.Largura;
    }
    return lugares;
}

}  // namespace quenvar
