/*
 * Tests payments one by one, for the beneficiary number and the deductible part, and then as a
 * list, for its sums and its count of invalid numbers.
 */
#include "domain/pagamentos.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(TPagamentoItem, NumeroDoBeneficiario) {
    struct Caso {
        const char* ni;
        bool valido;
        const char* texto;
    };
    // A number without digits is accepted as not given and shown as "-". Otherwise it must be a
    // CPF or CNPJ with correct check digits; twelve digits fit neither. The text is shown trimmed
    // but as typed, even when invalid.
    const Caso casos[] = {
        {"", true, "-"},
        {" ..-/ ", true, "-"},
        {"123.456.789-09", true, "123.456.789-09"},
        {" 12345678909 ", true, "12345678909"},
        {"11.222.333/0001-81", true, "11.222.333/0001-81"},
        {"123.456.789-00", false, "123.456.789-00"},
        {"11.222.333/0001-80", false, "11.222.333/0001-80"},
        {"123456789012", false, "123456789012"},
        {"abc", false, "abc"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ni);
        TPagamentoItem p;
        p.niBeneficiario = c.ni;
        EXPECT_EQ(p.NiValido(), c.valido);
        EXPECT_EQ(p.NiTexto(), c.texto);
    }
}

TEST(TPagamentos, SomasEContagemDeNumerosInvalidos) {
    TPagamentos pagamentos;
    EXPECT_EQ(pagamentos.SomaPago(), TValor::Zero());
    EXPECT_EQ(pagamentos.SomaDedutivel(), TValor::Zero());

    TPagamentoItem& medico = pagamentos.Adicionar();
    medico.valorPago = V("1.000,00");
    medico.parcelaNaoDedutivel = V("300,00");
    medico.niBeneficiario = "123.456.789-09";
    TPagamentoItem& reembolsado = pagamentos.Adicionar();
    reembolsado.valorPago = V("100,00");
    reembolsado.parcelaNaoDedutivel = V("150,00");  // never below zero
    reembolsado.niBeneficiario = "123";
    // The earlier references are read again after this call, so the list must not move its items
    // as it grows.
    TPagamentoItem& semValor = pagamentos.Adicionar();
    semValor.niBeneficiario = "11.222.333/0001-80";

    EXPECT_EQ(medico.ValorDedutivel(), V("700,00"));
    EXPECT_EQ(reembolsado.ValorDedutivel(), V("0,00"));
    EXPECT_EQ(semValor.ValorDedutivel(), V("0,00"));
    EXPECT_EQ(pagamentos.SomaPago(), V("1.100,00"));
    EXPECT_EQ(pagamentos.SomaDedutivel(), V("700,00"));
    // "123" and the CNPJ with a wrong check digit.
    EXPECT_EQ(pagamentos.QuantidadeNiInvalido(), 2);
}
