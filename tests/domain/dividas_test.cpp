/*
 * Pins down the arithmetic of debts: what one item says was borrowed or written off in the year,
 * and how the sheet compares its declared totals with the sums of its items. Items are added to
 * the sheet and filled through the returned reference, the totals are set directly, and the sums
 * and differences are then read back. Absent amounts and amounts at the edge of the integer range
 * are covered too.
 */
#include "domain/dividas.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(TDividaItem, CaptacaoEReducaoNaoPaga) {
    struct Caso {
        const char* anterior;
        const char* atual;
        const char* pago;
        const char* captacao;
        const char* reducaoNaoPaga;
    };
    // The movement is current balance - previous balance + paid. A positive result is borrowing, a
    // negative one is a reduction not explained by payments, and the other side stays zero: 1500 -
    // 1000 + 200 = 700 borrowed, while 500 - 1000 + 200 = -300 gives 300 unpaid reduction. Empty
    // amounts count as zero.
    const Caso casos[] = {
        {"1.000,00", "1.500,00", "200,00", "700,00", "0,00"},
        {"1.000,00", "500,00", "200,00", "0,00", "300,00"},
        {"1.000,00", "800,00", "200,00", "0,00", "0,00"},
        {"", "2.000,00", "", "2.000,00", "0,00"},
        {"1.000,00", "", "", "0,00", "1.000,00"},
        {"", "", "", "0,00", "0,00"},
        {"", "", "150,00", "150,00", "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.anterior) + " -> " + c.atual + " pago " + c.pago);
        TDividaItem d;
        d.valorExercicioAnterior = V(c.anterior);
        d.valorExercicioAtual = V(c.atual);
        d.valorPgtoAnual = V(c.pago);
        EXPECT_EQ(d.Captacao(), V(c.captacao));
        EXPECT_EQ(d.ReducaoNaoPaga(), V(c.reducaoNaoPaga));
    }
}

// Balances at the ends of the fixed-point range (a damaged file) whose
// movement cannot be told report it, never a wrapped or negative amount.
TEST(TDividaItem, MovimentoNoLimiteLancaErro) {
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max();
    TDividaItem d;
    // The distance between these balances is twice the maximum, which does not fit in int64_t.
    // Captacao must throw as well, although the debt fell and a plain reduction would give it
    // zero.
    d.valorExercicioAnterior = TValor::De(maximo);
    d.valorExercicioAtual = TValor::De(-maximo);
    EXPECT_THROW(d.ReducaoNaoPaga(), ETransbordoValor);
    EXPECT_THROW(d.Captacao(), ETransbordoValor);
    // The same maximum is reachable from zero, so the extreme value alone is no reason to throw.
    d.valorExercicioAnterior = TValor::De(0);
    d.valorExercicioAtual = TValor::De(maximo);
    EXPECT_EQ(d.Captacao(), TValor::De(maximo));
    EXPECT_EQ(d.ReducaoNaoPaga(), TValor::Zero());
}

TEST(TDividas, FolhaSemItensNaoTemDiferenca) {
    TDividas dividas;
    dividas.totalExercicioAnterior = V("100,00");
    dividas.totalExercicioAtual = V("900,00");
    dividas.totalPgtoAnual = V("50,00");
    EXPECT_EQ(dividas.DiferencaReconciliacao(), TValor::Zero());
    EXPECT_EQ(dividas.DiferencaTotalAtual(), TValor::Zero());
    EXPECT_TRUE(dividas.TotalConfere());
    EXPECT_EQ(dividas.SomaAtual(), TValor::Zero());
    EXPECT_EQ(dividas.SomaCaptacao(), TValor::Zero());
}

TEST(TDividas, SomasEReconciliacao) {
    TDividas dividas;
    TDividaItem& financiamento = dividas.Adicionar();
    financiamento.valorExercicioAnterior = V("1.000,00");
    financiamento.valorExercicioAtual = V("1.500,00");
    financiamento.valorPgtoAnual = V("200,00");
    TDividaItem& emprestimo = dividas.Adicionar();
    emprestimo.valorExercicioAnterior = V("2.000,00");
    emprestimo.valorExercicioAtual = V("1.000,00");
    emprestimo.valorPgtoAnual = V("1.000,00");

    EXPECT_EQ(dividas.SomaAnterior(), V("3.000,00"));
    EXPECT_EQ(dividas.SomaAtual(), V("2.500,00"));
    EXPECT_EQ(dividas.SomaPagoNoAno(), V("1.200,00"));
    EXPECT_EQ(dividas.SomaCaptacao(), V("700,00"));

    // Declared totals agree with the items: borrowing 700 - paid 1200 = -500,
    // the same as the change of the total.
    dividas.totalExercicioAnterior = V("3.000,00");
    dividas.totalExercicioAtual = V("2.500,00");
    dividas.totalPgtoAnual = V("1.200,00");
    EXPECT_EQ(dividas.DiferencaReconciliacao(), TValor::Zero());
    EXPECT_TRUE(dividas.DiferencaReconciliacao().Informado);
    EXPECT_TRUE(dividas.TotalConfere());

    // Borrowed 700 - paid 1200 = -500, and the declared change is 2600 - 3000 = -400, so the
    // reconciliation is -500 - (-400) = -100. The other difference is the item sum less the
    // declared total, 2500 - 2600.
    dividas.totalExercicioAtual = V("2.600,00");
    EXPECT_EQ(dividas.DiferencaReconciliacao(), V("-100,00"));
    EXPECT_EQ(dividas.DiferencaTotalAtual(), V("-100,00"));
    EXPECT_FALSE(dividas.TotalConfere());

    // Absent declared totals count as zero in the reconciliation.
    dividas.totalExercicioAnterior = TValor::Vazio();
    // With no declared total there is nothing to compare the item sum with, so DiferencaTotalAtual
    // is zero and not 2.500,00.
    dividas.totalExercicioAtual = TValor::Vazio();
    dividas.totalPgtoAnual = TValor::Vazio();
    EXPECT_EQ(dividas.DiferencaReconciliacao(), V("700,00"));
    EXPECT_EQ(dividas.DiferencaTotalAtual(), TValor::Zero());
}
