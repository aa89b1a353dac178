#include "analise/casamento.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(JaroWinkler, ValoresConhecidos) {
    struct Caso {
        const char* a;
        const char* b;
        double jaro;
        double jw;
    };
    const Caso casos[] = {
        {"", "", 1.0, 1.0},
        {"", "CASA", 0.0, 0.0},
        {"CASA", "", 0.0, 0.0},
        {"ABC", "XYZ", 0.0, 0.0},
        {"CASA PRAIA", "CASA PRAIA", 1.0, 1.0},
        {"CASA PRAIA", "CASA PRAIA UBATUBA", 0.8519, 0.9111},
        {"SALDO CONTA CORRENTE BANCO", "CONTA CORRENTE BANCO", 0.7731, 0.7731},
        {"MARTHA", "MARHTA", 0.9444, 0.9611},
        {"DWAYNE", "DUANE", 0.8222, 0.8400},
        {"DIXON", "DICKSONX", 0.7667, 0.8133},
        // A window of zero: only equal positions can match.
        {"A", "A", 1.0, 1.0},
        {"AB", "BA", 0.0, 0.0},
        // Case counts: bytes are compared as they are.
        {"casa", "CASA", 0.0, 0.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_NEAR(Jaro(c.a, c.b), c.jaro, 0.00005);
        EXPECT_NEAR(JaroWinkler(c.a, c.b), c.jw, 0.00005);
        EXPECT_DOUBLE_EQ(JaroWinkler(c.a, c.b), JaroWinkler(c.b, c.a));
    }
}

TEST(JaroWinkler, MeiasTransposicoesEBonusDePrefixo) {
    // Two swapped bytes make two half-transpositions, i.e. one transposition:
    // m = 4, t = 2 -> ((4 - 1) / 4 + 1 + 1) / 3.
    EXPECT_DOUBLE_EQ(Jaro("ABCD", "ABDC"), (0.75 + 1.0 + 1.0) / 3.0);
    // The prefix bonus stops at four bytes even when more are common.
    const double j = Jaro("ABCDEFGH", "ABCDEFXY");
    EXPECT_DOUBLE_EQ(JaroWinkler("ABCDEFGH", "ABCDEFXY"), j + (1.0 - j) * 0.4);
    // The bonus applies even to a low Jaro score.
    const double baixo = Jaro("AXXXXXXXXX", "AYYYYYYYYY");
    EXPECT_DOUBLE_EQ(JaroWinkler("AXXXXXXXXX", "AYYYYYYYYY"), baixo + (1.0 - baixo) * 0.1);
    // Long texts beyond the stack buffer give the same answer as short ones.
    const std::string longo(1000, 'Q');
    EXPECT_DOUBLE_EQ(Jaro(longo, longo), 1.0);
}
