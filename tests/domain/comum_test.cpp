/*
 * Pins down the shared domain helpers: the error record, mask and digit filters, version
 * comparison, trimming, and the money type. TValor holds an int64_t scaled by 10,000 plus a flag
 * that tells an informed zero from an absent amount. Text that cannot be read gives an absent
 * amount without throwing, whereas arithmetic that leaves the range throws ETransbordoValor.
 * Parsing keeps four decimals and formatting rounds to two, so the two are not exact inverses.
 */
#include "domain/comum.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using namespace quenvar;

TEST(TErroDominio, CriarLimparOcorreu) {
    TErroDominio e = TErroDominio::Criar("E-XML-001", "mensagem", "detalhe");
    EXPECT_TRUE(e.Ocorreu());
    EXPECT_EQ(e.Detalhe, "detalhe");
    // Clearing resets the message as well as the state that Ocorreu reads, so one record can be
    // used again.
    e.Limpar();
    EXPECT_FALSE(e.Ocorreu());
    EXPECT_EQ(e.Mensagem, "");
}

TEST(TextoMascara, SoMascaraESomenteDigitos) {
    struct Caso {
        const char* texto;
        bool mascara;
        const char* digitos;
    };
    // A text counts as mask when it holds nothing but blanks and the usual separators, which makes
    // the empty text a mask too; a tab is not one. Having no digits is not the same thing: "abc"
    // gives no digits and is still not a mask.
    const Caso casos[] = {
        {"", true, ""},
        {"   .   .   -  ", true, ""},
        {"(  )  / : -", true, ""},
        {"123.456.789-09", false, "12345678909"},
        {"abc", false, ""},
        {" a ", false, ""},
        {"\t", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(SoMascara(c.texto), c.mascara);
        EXPECT_EQ(SomenteDigitos(c.texto), c.digitos);
    }
}

TEST(Versao, Validade) {
    struct Caso {
        // A std::string, not a pointer, because the last two rows are built at run time and a
        // pointer into those temporaries would dangle.
        std::string texto;
        bool valida;
    };
    // Valid means exactly three non-empty runs of digits between dots, with no sign or blank, in
    // at most 32 characters. Leading zeros are accepted.
    const Caso casos[] = {
        {"0.2.1", true},
        {"01.002.3", true},
        {"1.2", false},
        {"1.2.3.4", false},
        {"1.2.", false},
        {"1..2", false},
        {".1.2", false},
        {"1.a.3", false},
        {"1.2.3 ", false},
        {"-1.2.3", false},
        {"", false},
        {"1.2.+3", false},
        {"1.1." + std::string(28, '9'), true},   // 32 characters
        {"1.1." + std::string(29, '9'), false},  // 33 characters
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(VersaoValida(c.texto), c.valida);
    }
}

TEST(Versao, PartesEComparacao) {
    // Positions count from 0. A part above 1,000,000 is cut to that value, so a long run of digits
    // cannot overflow, and a position past the last part gives 0.
    EXPECT_EQ(ParteVersao("1.99999999.3", 1), 1000000);
    EXPECT_EQ(ParteVersao("1.2.3", 2), 3);
    EXPECT_EQ(ParteVersao("1.2.3", 3), 0);
    struct Caso {
        const char* a;
        const char* b;
        int r;
    };
    // Parts compare as numbers, so 0.10.0 is above 0.9.0 and 1.02.3 equals 1.2.3. An invalid text
    // ranks below a valid one, and two invalid texts are equal. In the last row both middle parts
    // are cut to 1,000,000, so the third part decides: 0 < 5 gives -1.
    const Caso casos[] = {
        {"1.2.3", "1.2.3", 0},  {"0.10.0", "0.9.0", 1}, {"1.10.0", "1.9.9", 1},
        {"1.02.3", "1.2.3", 0}, {"x", "0.0.1", -1},     {"0.0.1", "x", 1},
        {"x", "y", 0},          {"1.2.3", "1.2.4", -1}, {"1.1000001.0", "1.1000000.5", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        EXPECT_EQ(CompararVersoes(c.a, c.b), c.r);
    }
    EXPECT_TRUE(VersaoMaisNova("0.2.2", "0.2.1"));
    EXPECT_TRUE(VersaoMaisNova("0.0.1", "lixo"));
    EXPECT_FALSE(VersaoMaisNova("lixo", "0.0.1"));
    EXPECT_FALSE(VersaoMaisNova("0.2.1", "0.2.1"));
}

TEST(TValorTexto, LeNumerosBrasileiros) {
    struct Caso {
        const char* texto;
        int64_t valor;
        bool informado;
    };
    // Dots are thousands separators wherever they stand, so "1.5" reads as 15 and gives 150000.
    // The minus may come before or after the integer part. A fifth decimal rounds: 0,12345 gives
    // 1235 and 0,12344 gives 1234. A refused text leaves value 0 with the flag off, so the flag
    // alone tells it from "0". The last two rows sit on either side of the int64_t maximum.
    const Caso casos[] = {
        {"1.234,56", 12345600, true},
        {"1234,5", 12345000, true},
        {"-1.000", -10000000, true},
        {"1.000-", -10000000, true},
        {"1.5", 150000, true},
        {"0", 0, true},
        {"0,00", 0, true},
        // The program's usual form, read by a shorter path: its limits and
        // its near misses.
        {"1234,56", 12345600, true},
        {"12345678901234,99", 123456789012349900, true},
        {"123456789012345,99", 1234567890123459900, true},
        {"12,3a", 0, false},
        {"1-,00", -10000, true},
        {"-1,00", -10000, true},
        {" 1,00", 10000, true},
        {" 12 ", 120000, true},
        {"0,12345", 1235, true},
        {"0,12344", 1234, true},
        {"", 0, false},
        {"   ", 0, false},
        {"-", 0, false},
        {",", 0, false},
        {"1,2,3", 0, false},
        {"12a", 0, false},
        {"+12", 0, false},
        {"R$ 12", 0, false},
        {"12\t", 0, false},
        // The integer part does not fit the fixed-point type: absent, never wrapped.
        {"99999999999999999999", 0, false},
        {"922337203685477,5808", 0, false},
        {"922337203685477,5807", std::numeric_limits<int64_t>::max(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TValor v = TValor::DeTexto(c.texto);
        EXPECT_EQ(v.Valor, c.valor);
        EXPECT_EQ(v.Informado, c.informado);
    }
}

TEST(TValorTexto, Formata) {
    struct Caso {
        TValor valor;
        const char* texto;
    };
    // Four decimals round to two, halves away from zero: -50 is -0,0050 and gives -0,01, while -49
    // gives 0,00 with no minus left over. Rounding carries into the integer part, as 99,9999
    // becomes 100,00. The int64_t minimum has no positive counterpart in that type, so formatting
    // cannot simply negate the value first.
    const Caso casos[] = {
        {TValor::Vazio(), ""},
        {TValor::Zero(), "0,00"},
        {TValor::De(-123000), "-12,30"},
        {TValor::De(12345600), "1.234,56"},
        {TValor::De(10000000000), "1.000.000,00"},
        {TValor::De(12345678910), "1.234.567,89"},
        {TValor::De(12345678950), "1.234.567,90"},
        {TValor::De(-50), "-0,01"},
        {TValor::De(-49), "0,00"},
        {TValor::De(999999), "100,00"},
        {TValor::De(std::numeric_limits<int64_t>::min()), "-922.337.203.685.477,58"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TValor::Formatar(c.valor), c.texto);
    }
}

TEST(TValorAritmetica, AusenteContaComoZero) {
    const TValor cinco = TValor::De(50000);
    // Two absent amounts add up to an absent one; a single informed operand, even zero, makes the
    // sum informed.
    EXPECT_EQ(TValor::Somar(TValor::Vazio(), TValor::Vazio()), TValor::Vazio());
    EXPECT_EQ(TValor::Somar(TValor::Vazio(), TValor::Zero()), TValor::Zero());
    EXPECT_EQ(TValor::Subtrair(TValor::Vazio(), cinco), TValor::De(-50000));
    EXPECT_EQ(cinco + cinco, TValor::De(100000));
    for (const TValor& v : {TValor::Vazio(), TValor::Zero(), TValor::De(-10000)})
        EXPECT_EQ(TValor::PositivoOuZero(v), TValor::Zero());
    EXPECT_EQ(TValor::PositivoOuZero(cinco), cinco);
    EXPECT_TRUE(TValor::EhZero(TValor::Vazio()));
    EXPECT_FALSE(cinco.EhZero());
}

TEST(TextoSemCopia, ApararVistaEMesmoTextoSemCaixa) {
    struct Caso {
        const char* texto;
        const char* aparado;
    };
    const Caso casos[] = {{"", ""}, {" \t\r\n", ""}, {"  IAR\n", "IAR"}, {"a b", "a b"}, {"\tÁgua ", "Água"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The view is taken once so that the pointers compared below point into the same text.
        const std::string_view texto = c.texto;
        const std::string_view vista = ApararVista(texto);
        EXPECT_EQ(vista, c.aparado);
        EXPECT_EQ(std::string(vista), Aparar(texto));
        // A view into the text, not a copy.
        EXPECT_TRUE(vista.empty() ||
                    (vista.data() >= texto.data() && vista.data() < texto.data() + texto.size()));
    }
    EXPECT_TRUE(MesmoTextoSemCaixa("iap", "IAP"));
    EXPECT_TRUE(MesmoTextoSemCaixa("", ""));
    EXPECT_FALSE(MesmoTextoSemCaixa("IA", "IAP"));
    EXPECT_FALSE(MesmoTextoSemCaixa("água", "ÁGUA"));  // only ASCII letters fold
}

// A sum, difference or product beyond the fixed-point range is an error with
// its code, never a stopped or wrapped amount; right at the range it is exact.
TEST(TValorAritmetica, ForaDaFaixaLancaErro) {
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max();
    constexpr int64_t minimo = std::numeric_limits<int64_t>::min();
    const TValor um = TValor::De(1);
    const TValor max = TValor::De(maximo);
    const TValor min = TValor::De(minimo);
    struct Caso {
        const char* nome;
        std::function<TValor()> conta;
        std::optional<int64_t> resultado;  // nullopt: out of range
    };
    // The minimum is one further from zero than the maximum, so negating it overflows while 0 -
    // max fits. The maximum is not divisible by 3: the integer division drops a remainder of 1,
    // and the product is max - 1, still in range. An absent amount multiplied gives an informed
    // zero.
    const Caso casos[] = {
        {"max + 1", [&] { return max + um; }, std::nullopt},
        {"min - 1", [&] { return min - um; }, std::nullopt},
        {"0 - min", [&] { return TValor::Zero() - min; }, std::nullopt},
        {"ausente - min", [&] { return TValor::Vazio() - min; }, std::nullopt},
        {"max + (-1)", [&] { return max + TValor::De(-1); }, maximo - 1},
        {"0 - max", [&] { return TValor::Zero() - max; }, -maximo},
        {"max - max", [&] { return max - max; }, 0},
        {"max * 2", [&] { return TValor::Multiplicar(max, 2); }, std::nullopt},
        {"min * -1", [&] { return TValor::Multiplicar(min, -1); }, std::nullopt},
        {"(max / 3) * 3", [&] { return TValor::Multiplicar(TValor::De(maximo / 3), 3); }, maximo / 3 * 3},
        {"15,00 * 7", [&] { return TValor::Multiplicar(TValor::DeTexto("15,00"), 7); }, 1050000},
        {"ausente * 7", [&] { return TValor::Multiplicar(TValor::Vazio(), 7); }, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Tests whether a result is expected, not its value: the rows that expect 0 also enter
        // here.
        if (c.resultado) {
            EXPECT_EQ(c.conta(), TValor::De(*c.resultado));
            continue;
        }
        try {
            c.conta();
            ADD_FAILURE() << "sem erro";
        } catch (const ETransbordoValor& e) {
            EXPECT_EQ(e.Codigo, "E-VALOR-001");
            EXPECT_NE(std::string(e.what()).find("limite"), std::string::npos);
        }
    }
    // The compound operators leave the target as it was when they throw.
    TValor total = max;
    // EXPECT_THROW accepts derived types, so the overflow error must also be catchable as
    // EQuenvar.
    EXPECT_THROW(total += um, EQuenvar);
    EXPECT_EQ(total, max);
}
