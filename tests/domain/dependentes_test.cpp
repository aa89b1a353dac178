/*
 * Checks how a dependant's CPF is told apart as absent, malformed or failing its check digits, and
 * that the shared list counts just the absent ones as missing.
 */
#include "domain/dependentes.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(TDependenteItem, CpfDoDependente) {
    struct Caso {
        const char* cpf;
        bool temCpf;
        bool valido;
        const char* digitos;
    };
    const Caso casos[] = {
        {"", false, false, ""},
        {"   .   .   -  ", false, false, ""},
        {"123.456.789-09", true, true, "12345678909"},
        {"123.456.789-00", true, false, "12345678900"},
        {"1234", true, false, ""},
    };
    int semCpf = 0;
    TDependentes dependentes;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cpf);
        TDependenteItem& d = dependentes.Adicionar();
        d.cpfDependente = c.cpf;
        EXPECT_EQ(d.TemCpf(), c.temCpf);
        EXPECT_EQ(d.CpfValido(), c.valido);
        EXPECT_EQ(d.Cpf().Digitos, c.digitos);
        // The first two rows count, giving 2; "1234" is present but invalid and yields no digits.
        if (!c.temCpf) ++semCpf;
    }
    EXPECT_EQ(dependentes.QuantidadeSemCpf(), semCpf);
}
