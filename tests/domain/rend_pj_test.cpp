/*
 * Checks that income from companies is summed per collection, Titular and Dependentes, and then
 * across both, and that the judicial deposit total takes in deposits alone.
 */
#include "domain/rend_pj.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(TRendPJs, SomasDasDuasColecoes) {
    TRendPJs rend;
    EXPECT_EQ(rend.TotalRendimentos(), TValor::Zero());
    EXPECT_EQ(rend.Quantidade(), 0);

    TRendPJItem& empresa = rend.Titular.Adicionar();
    // The item is filled before the next Adicionar, so the test does not rely on the reference
    // surviving growth of the collection.
    empresa.rendRecebidoPJ = V("50.000,00");
    empresa.contribuicaoPrevOficial = V("5.000,00");
    rend.Titular.Adicionar().rendRecebidoPJ = V("1.000,00");
    TRendPJItem& filho = rend.Dependentes.Adicionar();
    filho.rendRecebidoPJ = V("2.000,00");
    filho.contribuicaoPrevOficial = V("200,00");

    EXPECT_EQ(rend.Quantidade(), 3);
    EXPECT_EQ(rend.Titular.SomaRendimentos(), V("51.000,00"));
    EXPECT_EQ(rend.Titular.SomaContribuicaoPrev(), V("5.000,00"));
    EXPECT_EQ(rend.Dependentes.SomaContribuicaoPrev(), V("200,00"));
    // 50.000 + 1.000 from Titular plus 2.000 from Dependentes.
    EXPECT_EQ(rend.TotalRendimentos(), V("53.000,00"));
}

TEST(TRendPJExigibilidade, TotalDepositoJudicial) {
    TRendPJExigibilidade rend;
    EXPECT_EQ(rend.TotalDepositoJudicial(), TValor::Zero());
    // Suspended income is set first to prove it stays out: the total below is 100,00, not
    // 1.000,00.
    rend.totaisRendPJExigSuspensaTitular = V("900,00");
    rend.totaisDepositoJudicialTitular = V("100,00");
    EXPECT_EQ(rend.TotalDepositoJudicial(), V("100,00"));
    rend.totaisDepositoJudicialDependente = V("20,00");
    EXPECT_EQ(rend.TotalDepositoJudicial(), V("120,00"));
}
