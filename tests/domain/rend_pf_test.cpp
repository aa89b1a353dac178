/*
 * Checks the month-name table and the personal income record: which fields count as income, and
 * how months are reached by number.
 */
#include "domain/rend_pf.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(NomeMes, NomesDosElementosDosMeses) {
    const char* const nomes[] = {"",      "janeiro", "fevereiro", "marco",   "abril",    "maio",     "junho",
                                 "julho", "agosto",  "setembro",  "outubro", "novembro", "dezembro", ""};
    // The loop runs one past each end of the year, so 0 and 13 must give an empty name.
    for (int mes = 0; mes <= 13; ++mes) {
        SCOPED_TRACE(mes);
        EXPECT_EQ(NomeMes(mes), nomes[mes]);
    }
    EXPECT_EQ(NomeMes(-1), "");
}

TEST(TRendPF, TotalRecebidoEMeses) {
    TRendPF rend;
    EXPECT_EQ(rend.TotalRecebido(), TValor::Zero());
    // Each income field holds its own power of ten, so a missing or doubled one shows as a wrong
    // digit in 11.111,00.
    rend.totalPessoaFisica = V("1,00");
    rend.totalAlugueis = V("10,00");
    rend.totalExterior = V("100,00");
    rend.totalPensao = V("1.000,00");
    rend.totalOutros = V("10.000,00");
    rend.totalLivroCaixa = V("5,00");   // an expense, not income
    rend.totalPrevidencia = V("7,00");  // a deduction, not income
    EXPECT_EQ(rend.TotalRecebido(), V("11.111,00"));

    rend.Mes(3).mes = 3;
    EXPECT_EQ(rend.Meses[2].mes, 3);
    EXPECT_THROW(rend.Mes(0), std::out_of_range);
    EXPECT_THROW(rend.Mes(13), std::out_of_range);
}
