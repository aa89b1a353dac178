/*
 * Checks that the donation total adds the gross amounts and the electoral donations and leaves the
 * net amounts out.
 */
#include "domain/doacoes.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(TDoacoes, TotalDoadoSomaOsValoresBrutos) {
    TDoacoes doacoes;
    EXPECT_EQ(doacoes.TotalDoado(), TValor::Zero());
    // Distinct powers of ten make a missing term visible: 1 + 10 + 100 + 1000 = 1111.
    doacoes.totalDeducaoIncentivo = TValor::DeTexto("1,00");
    doacoes.totalDeducaoIncentivoBrutoEca = TValor::DeTexto("10,00");
    doacoes.totalDeducaoIncentivoLiquidoEca = TValor::DeTexto("5.000,00");
    doacoes.totalDeducaoIncentivoBrutoIdoso = TValor::DeTexto("100,00");
    doacoes.totalDeducaoIncentivoLiquidoIdoso = TValor::DeTexto("5.000,00");
    doacoes.totalDoacoesEleitorais = TValor::DeTexto("1.000,00");
    EXPECT_EQ(doacoes.TotalDoado(), TValor::DeTexto("1.111,00"));
}
