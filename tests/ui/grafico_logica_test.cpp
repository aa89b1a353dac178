// The chart's figures that do not depend on painting: short money texts,
// the value-axis step and scale, the last years with data and the change
// caption.
#include "ui/grafico_logica.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quenvar {
namespace {

constexpr int64_t U = TValor::Escala;  // 1.00

TPontoGrafico Ponto(int ano, int64_t patrimonio, int64_t bens = 0, int64_t dividas = 0) {
    TPontoGrafico p;
    p.Ano = ano;
    p.Bens = TValor::De(bens * U);
    p.Dividas = TValor::De(dividas * U);
    p.Patrimonio = TValor::De(patrimonio * U);
    return p;
}

TPontoGrafico Lacuna(int ano) {
    TPontoGrafico p;
    p.Ano = ano;
    p.SemDados = true;
    return p;
}

TEST(GraficoLogica, FormatarValorCurtoEscolheUnidadeEArredonda) {
    struct Caso {
        int64_t valor;  // fixed point
        const char* texto;
    };
    const Caso casos[] = {
        {0, "0"},
        {999 * U + 4000, "999"},
        {999 * U + 5000, "1000"},  // below a thousand the pattern "0" rounds up
        {-500 * U, "-500"},
        {1000 * U, "1 mil"},
        {1499 * U, "1 mil"},
        {1500 * U, "2 mil"},
        {250000 * U, "250 mil"},
        {-250000 * U, "-250 mil"},
        {999999 * U, "1000 mil"},
        {1000000 * U, "1 mi"},
        {1500000 * U, "1,5 mi"},
        {1240000 * U, "1,2 mi"},
        {1250000 * U, "1,3 mi"},
        {1960000 * U, "2 mi"},
        {12345678 * U, "12,3 mi"},
        {-1500000 * U, "-1,5 mi"},
        {-1000000 * U, "-1 mi"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(FormatarValorCurto(c.valor), c.texto);
    }
}

TEST(GraficoLogica, PassoDaEscalaEhRedondo) {
    struct Caso {
        int divisoes;
        int64_t maximo;  // fixed point
        int64_t passo;   // fixed point
    };
    const Caso casos[] = {
        {4, 0, U},
        {4, -5 * U, U},
        {0, 1000 * U, U},
        {-1, 1000 * U, U},
        {4, 1300000 * U, 500000 * U},   // c = 325 000, e = 3.25
        {4, 4000000 * U, 1000000 * U},  // an exact power of ten stays
        {4, 400 * U, 100 * U},
        {4, 500 * U, 125 * U},
        {4, 800 * U, 200 * U},
        {4, 1000 * U, 250 * U},
        {4, 1600 * U, 500 * U},
        {4, 2400 * U, 1000 * U},
        {3, 1000 * U, 500 * U},
        {4, U, 2500},  // c = 0.25: 2.5 tenths
        {4, 40, 10},   // c = 0.001
        {4, 1, 1},     // below the smallest amount the step is that amount
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.divisoes << " / " << c.maximo);
        EXPECT_EQ(PassoDaEscala(c.divisoes, c.maximo), c.passo);
    }
}

TEST(GraficoLogica, EscalaCobreOMaiorValorDosAnosComDados) {
    // Net wealth of 1 000 000 then 1 250 000 with assets up to 1 300 000.
    const TSerieGrafico serie = {Ponto(2023, 1000000, 1100000, 100000), Ponto(2024, 1250000, 1300000, 50000)};
    const TEscalaGrafico escala = EscalaDoGrafico(serie);
    EXPECT_EQ(escala.Passo, 500000 * U);
    EXPECT_EQ(escala.Divisoes, 3);
    EXPECT_EQ(escala.Topo, 1500000 * U);

    // A gap's figures never raise the scale, even when they hold amounts.
    TSerieGrafico comLacuna = serie;
    TPontoGrafico lacuna = Ponto(2025, 90000000, 90000000);
    lacuna.SemDados = true;
    comLacuna.push_back(lacuna);
    EXPECT_EQ(EscalaDoGrafico(comLacuna).Topo, 1500000 * U);

    // A maximum that is a whole number of steps gives no extra interval.
    const TEscalaGrafico exata = EscalaDoGrafico({Ponto(2024, 1000000, 1000000)});
    EXPECT_EQ(exata.Passo, 250000 * U);
    EXPECT_EQ(exata.Divisoes, 4);
    EXPECT_EQ(exata.Topo, 1000000 * U);
}

// The scale runs from the smallest to the largest amount, zero included, in
// whole steps on each side of zero, so that a negative net wealth is drawn
// inside the plot above its bottom and the zero line is a grid line.
TEST(GraficoLogica, EscalaVaiDoMenorAoMaiorValorComOZeroDentro) {
    TPontoGrafico vazio;
    vazio.Ano = 2024;  // amounts not informed count as zero
    struct Caso {
        const char* nome;
        TSerieGrafico serie;
        int64_t passo;
        int divisoes;
        int abaixo;
        int64_t piso;
        int64_t topo;
    };
    const Caso casos[] = {
        {"todos positivos",
         {Ponto(2023, 1000000, 1100000, 100000), Ponto(2024, 1250000, 1300000, 50000)},
         500000 * U,
         3,
         0,
         0,
         1500000 * U},
        {"todos negativos", {Ponto(2023, -120000), Ponto(2024, -300000)}, 100000 * U, 3, 3, -300000 * U, 0},
        {"patrimonio negativo, bens e dividas positivos",
         {Ponto(2023, -100000, 50000, 150000), Ponto(2024, -250000, 100000, 350000)},
         200000 * U,
         4,
         2,
         -400000 * U,
         400000 * U},
        // One cent below zero still takes a whole step under the zero line.
        {"um centavo abaixo de zero",
         {Ponto(2024, 1000000, 1000000), {2025, false, {}, {}, TValor::De(-100)}},
         500000 * U,
         3,
         1,
         -500000 * U,
         1000000 * U},
        {"todos zero", {Ponto(2023, 0), Ponto(2024, 0), vazio}, U, 1, 0, 0, 0},
        {"sem pontos", {}, U, 1, 0, 0, 0},
        {"so lacunas", {Lacuna(2023), Lacuna(2024)}, U, 1, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TEscalaGrafico escala = EscalaDoGrafico(c.serie);
        EXPECT_EQ(escala.Passo, c.passo);
        EXPECT_EQ(escala.Divisoes, c.divisoes);
        EXPECT_EQ(escala.DivisoesAbaixo, c.abaixo);
        EXPECT_EQ(escala.Piso, c.piso);
        EXPECT_EQ(escala.Topo, c.topo);
        EXPECT_EQ(escala.Topo - escala.Piso, escala.Divisoes * (c.topo == c.piso ? 0 : escala.Passo));
        // Every amount with data lies on the scale.
        for (const TPontoGrafico& p : c.serie)
            for (const TValor& v : {p.Bens, p.Patrimonio, p.Dividas}) {
                EXPECT_GE(v.ComoNumero(), escala.Piso);
                EXPECT_LE(v.ComoNumero(), escala.Topo);
            }
    }

    // A gap's amounts, negative or positive, never widen the scale.
    TPontoGrafico lacuna = Ponto(2022, -90000000, 90000000);
    lacuna.SemDados = true;
    const TEscalaGrafico comLacuna = EscalaDoGrafico({lacuna, Ponto(2023, -120000), Ponto(2024, -300000)});
    EXPECT_EQ(comLacuna.Piso, -300000 * U);
    EXPECT_EQ(comLacuna.Topo, 0);
}

TEST(GraficoLogica, PosicaoNaEscalaDoPisoAoTopo) {
    const TEscalaGrafico misto =
        EscalaDoGrafico({Ponto(2023, -100000, 50000, 150000), Ponto(2024, -250000, 100000, 350000)});
    const TEscalaGrafico negativo = EscalaDoGrafico({Ponto(2023, -120000), Ponto(2024, -300000)});
    const TEscalaGrafico zero = EscalaDoGrafico({Ponto(2024, 0)});
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max();
    constexpr int64_t minimo = std::numeric_limits<int64_t>::min();
    // Amounts at the fixed-point type's ends, from a damaged file.
    TPontoGrafico extremo;
    extremo.Bens = TValor::De(maximo);
    extremo.Patrimonio = TValor::De(minimo);
    const TEscalaGrafico extrema = EscalaDoGrafico({extremo});
    struct Caso {
        const char* nome;
        const TEscalaGrafico& escala;
        int64_t valor;
        double posicao;
    };
    const Caso casos[] = {
        {"misto, piso", misto, -400000 * U, 0.0},
        {"misto, zero", misto, 0, 0.5},
        {"misto, topo", misto, 400000 * U, 1.0},
        {"misto, -250 mil", misto, -250000 * U, 0.1875},
        {"negativo, zero no topo", negativo, 0, 1.0},
        {"negativo, -120 mil", negativo, -120000 * U, 0.6},
        {"tudo zero", zero, 0, 0.0},
        {"extremo, maior", extrema, maximo, 1.0},
        {"extremo, menor", extrema, minimo, 0.0},
        {"extremo, zero", extrema, 0, 0.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_DOUBLE_EQ(PosicaoNaEscala(c.escala, c.valor), c.posicao);
    }
    // Beyond the scale's ends the position stays at them.
    EXPECT_DOUBLE_EQ(PosicaoNaEscala(negativo, 5000 * U), 1.0);
    EXPECT_DOUBLE_EQ(PosicaoNaEscala(misto, minimo), 0.0);
}

TEST(GraficoLogica, UltimoEPenultimoComDados) {
    struct Caso {
        TSerieGrafico serie;
        int ultimo;
        int penultimo;
    };
    const Caso casos[] = {
        {{}, -1, -1},
        {{Lacuna(2020), Lacuna(2021)}, -1, -1},
        {{Lacuna(2020), Lacuna(2021), Lacuna(2022), Lacuna(2023), Ponto(2024, 1)}, 4, -1},
        {{Ponto(2020, 1), Lacuna(2021), Ponto(2022, 1), Lacuna(2023), Lacuna(2024)}, 2, 0},
        {{Ponto(2023, 1), Ponto(2024, 1)}, 1, 0},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UltimoComDados(casos[i].serie), casos[i].ultimo);
        EXPECT_EQ(PenultimoComDados(casos[i].serie), casos[i].penultimo);
    }
}

TEST(GraficoLogica, TextoVariacaoEntreOsDoisUltimosAnosComDados) {
    TPontoGrafico semPatrimonio = Ponto(2024, 0);
    semPatrimonio.Patrimonio = TValor::Vazio();
    struct Caso {
        TSerieGrafico serie;
        const char* texto;
    };
    const Caso casos[] = {
        {{Ponto(2023, 1000000), Ponto(2024, 1250000)}, "subiu 250 mil em 2024  (+25,0%)"},
        {{Ponto(2023, 1250000), Ponto(2024, 1000000)}, "caiu 250 mil em 2024  (-20,0%)"},
        {{Ponto(2023, 300000), Ponto(2024, 300000)}, "subiu 0 em 2024  (+0,0%)"},
        // Gaps are skipped in both directions.
        {{Ponto(2020, 100000), Lacuna(2021), Ponto(2022, 150000), Lacuna(2023)},
         "subiu 50 mil em 2022  (+50,0%)"},
        // A negative earlier wealth: the percentage is of its size.
        {{Ponto(2023, -100000), Ponto(2024, 50000)}, "subiu 150 mil em 2024  (+150,0%)"},
        {{Ponto(2023, 300000), Ponto(2024, 200000)}, "caiu 100 mil em 2024  (-33,3%)"},
        {{Ponto(2023, 1000000), Ponto(2024, 3500000)}, "subiu 2,5 mi em 2024  (+250,0%)"},
        // A net wealth not informed counts as zero.
        {{Ponto(2023, 100000), semPatrimonio}, "caiu 100 mil em 2024  (-100,0%)"},
        // An earlier wealth of exactly zero gives no caption.
        {{Ponto(2023, 0), Ponto(2024, 500000)}, ""},
        {{Lacuna(2023), Ponto(2024, 500000)}, ""},
        {{Ponto(2024, 500000)}, ""},
        {{}, ""},
    };
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextoVariacaoPatrimonio(casos[i].serie), casos[i].texto);
    }
}

}  // namespace
}  // namespace quenvar
