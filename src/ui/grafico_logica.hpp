#pragma once
// The figures of the wealth-evolution chart that do not depend on painting:
// its points, the short money texts of its axis, the round step of its value
// scale and the caption of the last change of net wealth.

#include <cstdint>
#include <string>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// One base year of the chart.
struct TPontoGrafico {
    int Ano = 0;            // shown under the point
    bool SemDados = false;  // no declaration with data: a gap, never a zero
    TValor Bens;
    TValor Dividas;
    TValor Patrimonio;
    // A gap whose declaration file is there but could not be read: not a
    // year to import, as "sem dados" is taken to be.
    bool Ilegivel = false;
};

// The points from left to right.
using TSerieGrafico = std::vector<TPontoGrafico>;

// v in fixed point (1.00 is 10000): "1,5 mi" from a million up, "500 mil"
// from a thousand up, else whole units; the sign stays and the decimal
// separator is the comma.
std::string FormatarValorCurto(int64_t v);
// A round step (1, 1.25, 2, 2.5, 5 or 10 times a power of ten) so that
// divisoes steps cover maximo; 1.00 for a maximum or a count of zero or less.
int64_t PassoDaEscala(int divisoes, int64_t maximo);

// The value axis, from Piso (zero or below) to Topo (zero or above) in
// Divisoes intervals of Passo; the zero line is grid line DivisoesAbaixo, so
// it always lies inside the plot. All zero: one interval, Piso = Topo = 0.
struct TEscalaGrafico {
    int64_t Passo = 0;
    int Divisoes = 1;
    int DivisoesAbaixo = 0;
    int64_t Piso = 0;
    int64_t Topo = 0;
};
// From the smallest to the largest amount of the points with data, zero
// included; gaps never count.
TEscalaGrafico EscalaDoGrafico(const TSerieGrafico& pontos);
// Where v sits on the scale: 0 at Piso, 1 at Topo, clamped to that range
// (an amount beyond ten trillion, only from a damaged file, is drawn at the
// plot's edge); 0 when the scale is all zero.
double PosicaoNaEscala(const TEscalaGrafico& escala, int64_t v);

// Index of the last point with data, and of the one with data before it; -1 when missing.
int UltimoComDados(const TSerieGrafico& pontos);
int PenultimoComDados(const TSerieGrafico& pontos);

// "subiu 250 mil em 2024  (+25,0%)" between the last two years with data;
// empty without two such years or when the earlier net wealth is zero.
std::string TextoVariacaoPatrimonio(const TSerieGrafico& pontos);

}  // namespace quenvar
