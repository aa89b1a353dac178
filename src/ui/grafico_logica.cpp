#include "ui/grafico_logica.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "regras/modelos.hpp"

namespace quenvar {

namespace {

constexpr int64_t kUnidade = 10000;  // 1.00 in fixed point
// The scale takes amounts up to ten trillion either way; beyond that (only a
// damaged file) they are drawn at the plot's edge, and the scale's figures
// stay far from the fixed-point type's limits.
constexpr int64_t kLimiteEscala = 10'000'000'000'000 * kUnidade;

int64_t NaEscala(int64_t v) {
    return std::clamp(v, -kLimiteEscala, kLimiteEscala);
}

// Integer division rounding halves away from zero, as the number patterns do.
int64_t DividirArredondando(int64_t n, int64_t d) {
    const int64_t q = n / d;
    const int64_t r = n % d;
    if (std::llabs(r) * 2 >= d) return n < 0 ? q - 1 : q + 1;
    return q;
}

}  // namespace

std::string FormatarValorCurto(int64_t v) {
    const int64_t a = v < 0 ? -v : v;
    if (a >= 1000000 * kUnidade) {
        const int64_t decimos = DividirArredondando(v, 100000 * kUnidade);
        const int64_t d = std::llabs(decimos);
        std::string texto = (decimos < 0 ? "-" : "") + std::to_string(d / 10);
        if (d % 10 != 0) texto += "," + std::to_string(d % 10);
        return texto + " mi";
    }
    if (a < 1000 * kUnidade) {
        const int64_t unidades = DividirArredondando(v, kUnidade);
        return std::to_string(unidades);
    }
    return std::to_string(DividirArredondando(v, 1000 * kUnidade)) + " mil";
}

int64_t PassoDaEscala(int divisoes, int64_t maximo) {
    if (maximo <= 0 || divisoes <= 0) return kUnidade;
    // A step below the smallest amount would make the power of ten undefined.
    const int64_t c = std::max<int64_t>(1, DividirArredondando(maximo, divisoes));
    const double unidades = static_cast<double>(c) / kUnidade;
    double d = std::pow(10.0, std::floor(std::log10(unidades)));
    // log10 of an exact power of ten may come out just below it.
    if (unidades / d >= 10.0 - 1e-9) d *= 10;
    const double e = unidades / d;
    const double epsilon = 1e-9;
    double fator = 10;
    for (const double limite : {1.0, 1.25, 2.0, 2.5, 5.0})
        if (e <= limite + epsilon) {
            fator = limite;
            break;
        }
    return std::max<int64_t>(1, std::llround(d * fator * kUnidade));
}

TEscalaGrafico EscalaDoGrafico(const TSerieGrafico& pontos) {
    int64_t maximo = 0;
    int64_t minimo = 0;
    for (const TPontoGrafico& p : pontos) {
        if (p.SemDados) continue;
        for (const int64_t v : {p.Bens.ComoNumero(), p.Dividas.ComoNumero(), p.Patrimonio.ComoNumero()}) {
            maximo = std::max(maximo, NaEscala(v));
            minimo = std::min(minimo, NaEscala(v));
        }
    }
    TEscalaGrafico escala;
    escala.Passo = PassoDaEscala(4, maximo - minimo);
    if (maximo == minimo) return escala;
    // Whole steps on each side of zero, so that zero is a grid line.
    const auto passos = [&](int64_t v) { return static_cast<int>((v + escala.Passo - 1) / escala.Passo); };
    const int acima = passos(maximo);
    escala.DivisoesAbaixo = passos(-minimo);
    escala.Divisoes = acima + escala.DivisoesAbaixo;
    escala.Topo = acima * escala.Passo;
    escala.Piso = -escala.DivisoesAbaixo * escala.Passo;
    return escala;
}

double PosicaoNaEscala(const TEscalaGrafico& escala, int64_t v) {
    if (escala.Topo <= escala.Piso) return 0;
    const double fracao =
        static_cast<double>(NaEscala(v) - escala.Piso) / static_cast<double>(escala.Topo - escala.Piso);
    return std::clamp(fracao, 0.0, 1.0);
}

int UltimoComDados(const TSerieGrafico& pontos) {
    for (int i = static_cast<int>(pontos.size()) - 1; i >= 0; --i)
        if (!pontos[i].SemDados) return i;
    return -1;
}

int PenultimoComDados(const TSerieGrafico& pontos) {
    for (int i = UltimoComDados(pontos) - 1; i >= 0; --i)
        if (!pontos[i].SemDados) return i;
    return -1;
}

std::string TextoVariacaoPatrimonio(const TSerieGrafico& pontos) {
    const int ultimo = UltimoComDados(pontos);
    const int penultimo = PenultimoComDados(pontos);
    if (ultimo < 0 || penultimo < 0) return {};
    const int64_t a = pontos[penultimo].Patrimonio.ComoNumero();
    const int64_t b = pontos[ultimo].Patrimonio.ComoNumero();
    if (a == 0) return {};
    const int64_t f = b - a;
    const bool subiu = f >= 0;
    const double percentual = std::fabs(static_cast<double>(f) * 100.0 / static_cast<double>(a));
    return std::string(subiu ? "subiu " : "caiu ") + FormatarValorCurto(std::llabs(f)) + " em " +
           std::to_string(pontos[ultimo].Ano) + "  (" + (subiu ? "+" : "-") + FormatarDecimal(percentual, 1) +
           "%)";
}

}  // namespace quenvar
