/*
 * Checks that rows added to a list of tables keep their table name and order, and that exempt
 * income compares the sum of its rows with the declared total.
 */
#include "domain/quadros.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(TQuadros, LinhasGuardamATabelaESomam) {
    TQuadros quadros;
    EXPECT_EQ(quadros.SomaValor(), TValor::Zero());
    TQuadroItem& lucro = quadros.Adicionar("lucroRecebido");
    lucro.valor = V("300,00");
    // This amount sits in another field and must stay out of SomaValor, which remains 300,00.
    quadros.Adicionar("rendSocio").valor13Salario = V("99,00");
    ASSERT_EQ(quadros.Quantidade(), 2);
    EXPECT_EQ(quadros.Item(0).quadro, "lucroRecebido");
    EXPECT_EQ(quadros.Item(1).quadro, "rendSocio");
    EXPECT_EQ(quadros.SomaValor(), V("300,00"));
}

TEST(TRendIsentos, DiferencaDasTabelasAuxiliares) {
    struct Caso {
        const char* nome;
        const char* total;
        const char* restituicao;
        bool comLinhas;
        const char* esperado;
    };
    // The difference is rows + refund - total, with rows of 100 + 200: 300 + 10 - 310 = 0, and 300
    // + 10 - 200 = 110. Without rows or without a total there is nothing to compare, so it is
    // zero.
    const Caso casos[] = {
        {"no lines", "9.999,00", "", false, "0,00"}, {"total absent", "", "10,00", true, "0,00"},
        {"agrees", "310,00", "10,00", true, "0,00"}, {"short of lines", "400,00", "", true, "-100,00"},
        {"over", "200,00", "10,00", true, "110,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRendIsentos isentos;
        isentos.total = V(c.total);
        isentos.restituicaoImpostoRendaAnosAnteriores = V(c.restituicao);
        if (c.comLinhas) {
            isentos.Quadros.Adicionar("lucroRecebido").valor = V("100,00");
            isentos.Quadros.Adicionar("poupanca").valor = V("200,00");
        }
        EXPECT_EQ(isentos.DiferencaQuadros(), V(c.esperado));
    }
}
