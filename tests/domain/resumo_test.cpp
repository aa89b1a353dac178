/*
 * Checks the figures derived from a finished tax calculation: how a balance splits into quotas,
 * whether a refund exists and goes by Pix, and what the other taxation option would gain or lose.
 */
#include "domain/resumo.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(CalcularQuotas, QuotasDoSaldoAPagar) {
    struct Caso {
        const char* saldo;
        int quantidade;
        const char* quota;
    };
    // The count is the number of whole 50,00 in the balance, at least 1 for a positive one and at
    // most 8: 149,99 gives 2, 399,99 gives 7, 1.000,00 gives 8. Quotas keep four decimal places.
    const Caso casos[] = {
        {"", 0, ""},
        {"0,00", 0, ""},
        {"-5,00", 0, ""},
        {"0,01", 1, "0,01"},
        {"99,99", 1, "99,99"},
        {"100,00", 2, "50,00"},
        {"149,99", 2, "74,995"},
        {"150,00", 3, "50,00"},
        {"399,99", 7, "57,1414"},  // 57.14142857... rounded down
        {"400,00", 8, "50,00"},
        {"1.000,00", 8, "125,00"},
        {"100,0007", 2, "50,0004"},  // 50.00035, a half, rounded up
        {"1.000.000,00", 8, "125.000,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.saldo);
        // Both outputs start with values no row expects, so CalcularQuotas must write them even
        // when there is nothing to pay.
        int quantidade = -1;
        TValor quota = V("1,00");
        CalcularQuotas(V(c.saldo), quantidade, quota);
        EXPECT_EQ(quantidade, c.quantidade);
        EXPECT_EQ(quota, V(c.quota));
    }
}

TEST(TCalculoImposto, RestituicaoEPix) {
    struct Caso {
        const char* restituir;
        const char* tipoConta;
        const char* banco;
        const char* agencia;
        bool temRestituicao;
        bool pix;
    };
    // Pix needs account type 4 with bank and agency both blank; surrounding spaces do not count,
    // and either field filled in rules it out.
    const Caso casos[] = {
        {"100,00", "4", "", "", true, true},     {"100,00", " 4 ", "  ", " ", true, true},
        {"100,00", "4", "001", "", true, false}, {"100,00", "4", "", "1234", true, false},
        {"100,00", "1", "", "", true, false},    {"0,00", "", "", "", false, false},
        {"", "", "", "", false, false},          {"-1,00", "", "", "", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.restituir) + " conta " + c.tipoConta + " banco " + c.banco);
        TCalculoImposto calculo;
        calculo.impostoRestituir = V(c.restituir);
        calculo.tipoConta = c.tipoConta;
        calculo.banco = c.banco;
        calculo.agencia = c.agencia;
        EXPECT_EQ(calculo.TemRestituicao(), c.temRestituicao);
        EXPECT_EQ(calculo.RestituicaoPorPix(), c.pix);
    }
}

TEST(TComparativo, GanhoDaOutraOpcao) {
    TComparativo vazio;
    EXPECT_EQ(vazio.GanhoOutraOpcao(true), TValor::Zero());
    EXPECT_EQ(vazio.GanhoOutraOpcao(false), TValor::Zero());

    TComparativo c;
    c.impRestituirCompleta = V("1.000,00");
    c.saldoPagarCompleta = V("0,00");
    c.saldoPagarSimplificada = V("200,00");
    // Legal deductions net +1000, simplified discount net -200.
    EXPECT_EQ(c.GanhoOutraOpcao(true), V("-1.200,00"));
    // The gain is the other option's net minus the current one's: 1000 - (-200) = 1200 from the
    // simplified side. The refund field left unset counts as nothing.
    EXPECT_EQ(c.GanhoOutraOpcao(false), V("1.200,00"));
}
