/*
 * Checks the small calculations and captions that the result types carry themselves: the monthly
 * share of a cash surplus, the shortfall test, the movement captions and the summary of a series
 * of years. Each test sets fields directly and reads the derived value, with no calculator
 * involved.
 */
#include "analise/modelos.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(TResultadoCaixa, SobraMensalArredondaMetadesParaOPar) {
    struct Caso {
        const char* nome;
        TValor sobra;
        int64_t mensal;
    };
    // Amounts are in raw units, 10000 to one real, so 1000,00 is 10000000 and a twelfth of it,
    // 833333.33, becomes 833333. From 1,5 on, the names give the quotient in raw units: -6 / 12 =
    // -0.5 goes to 0, and 7 / 12 goes to 1.
    const Caso casos[] = {
        {"1000,00", TValor::De(10000000), 833333},
        {"ausente", TValor::Vazio(), 0},
        {"zero", TValor::Zero(), 0},
        {"-1000,00", TValor::De(-10000000), -833333},
        {"exato", TValor::De(1200), 100},
        // 18 / 12 = 1.5 -> 2 and 30 / 12 = 2.5 -> 2: halves go to the even unit.
        {"1,5", TValor::De(18), 2},
        {"2,5", TValor::De(30), 2},
        {"-1,5", TValor::De(-18), -2},
        {"-2,5", TValor::De(-30), -2},
        {"-0,5", TValor::De(-6), 0},
        {"7/12", TValor::De(7), 1},
        {"-7/12", TValor::De(-7), -1},
        {"5/12", TValor::De(5), 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TResultadoCaixa r;
        r.Sobra = c.sobra;
        const TValor m = r.SobraMensal();
        // The monthly share is always a given amount here; an absent surplus yields zero.
        EXPECT_TRUE(m.Informado);
        EXPECT_EQ(m.Valor, c.mensal);
    }
}

TEST(TResultadoCaixa, ComecaLimpoEDescobertoPeloSinalDaSobra) {
    TResultadoCaixa r;
    EXPECT_FALSE(r.TemDados);
    EXPECT_TRUE(r.Recursos[4].Codigo.empty());
    EXPECT_FALSE(r.Aplicacoes[5].Valor.Informado);
    EXPECT_FALSE(r.Sobra.Informado);
    // An absent surplus is not a shortfall, and neither is zero. One raw unit below zero is
    // enough.
    EXPECT_FALSE(r.TemDescoberto());
    r.Sobra = TValor::Zero();
    EXPECT_FALSE(r.TemDescoberto());
    r.Sobra = TValor::De(-1);
    EXPECT_TRUE(r.TemDescoberto());
}

TEST(TextoMovimento, Legendas) {
    struct Caso {
        TMovimentoBem movimento;
        const char* texto;
    };
    // A value outside the named movements gets an empty caption.
    const Caso casos[] = {
        {TMovimentoBem::mvMantido, "Mantido"},
        {TMovimentoBem::mvValorizacao, "Valorizacao / aporte"},
        {TMovimentoBem::mvResgate, "Resgate"},
        {TMovimentoBem::mvReducaoSemAlienacao, "Reducao sem alienacao"},
        {TMovimentoBem::mvAquisicao, "Aquisicao"},
        {TMovimentoBem::mvBaixa, "Baixa / alienacao"},
        {TMovimentoBem::mvReavaliacao, "Reavaliacao (Lei 14.973)"},
        {static_cast<TMovimentoBem>(7), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoMovimento(c.movimento), c.texto);
    }
}

TEST(TSerieAnos, ContagemEDescricao) {
    TSerieAnos s;
    // An empty series has no gaps, so it is not incomplete.
    EXPECT_EQ(s.Descricao(), "serie baseada em 0 de 0 exercicios");
    EXPECT_FALSE(s.Incompleta());
    s.Pontos.resize(5);
    s.Pontos[0].Lacuna = true;
    s.Pontos[2].Lacuna = true;
    s.Pontos[3].DaFotoInterna = true;  // filled points count as having figures
    EXPECT_EQ(s.Quantidade(), 5);
    // Only the two points marked as gaps are left out: 5 - 2 = 3.
    EXPECT_EQ(s.ComDeclaracao(), 3);
    EXPECT_TRUE(s.Incompleta());
    EXPECT_EQ(s.Descricao(), "serie baseada em 3 de 5 exercicios");
}
