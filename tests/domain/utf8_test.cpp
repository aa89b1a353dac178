#include "domain/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quenvar;

namespace {

// One strict reading of a character, three things to do with a text that
// breaks it: tell, mark the bad bytes, drop them.
TEST(Utf8, ValidarSanearEDescartarLeemOMesmoCaractere) {
    struct Caso {
        const char* texto;
        bool valido;
        const char* saneado;
        const char* descartado;
    };
    const Caso casos[] = {
        {"", true, "", ""},
        {"ação — €", true, "ação — €", "ação — €"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xC3", false, "a\xEF\xBF\xBD", "a"},                        // lead byte without its continuation
        {"x\xFFy\x80z", false, "x\xEF\xBF\xBDy\xEF\xBF\xBDz", "xyz"},  // bytes that start nothing
        {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD", ""},           // overlong form
        {"\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""},     // overlong, three bytes
        {"\xED\xA0\x80!", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!", "!"},  // surrogate
        {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", ""},  // past U+10FFFF
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Utf8Valido(c.texto), c.valido);
        EXPECT_EQ(PrimeiroInvalidoUtf8(c.texto) == std::string::npos, c.valido);
        EXPECT_EQ(SanearUtf8(c.texto), c.saneado);
        EXPECT_EQ(DescartarInvalidosUtf8(c.texto), c.descartado);
    }
    // A long ASCII run before the bad byte, which the fast path skips.
    const std::string longo = std::string(70, 'a') + "\xFF";
    EXPECT_EQ(PrimeiroInvalidoUtf8(longo), 70u);
}

TEST(Utf8, AnexarESequenciaSaoInversas) {
    for (const char32_t cp : {U'\0', U'A', U'\u00E7', U'\u2014', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<uint32_t>(cp));
        std::string texto;
        AnexarUtf8(texto, cp);
        char32_t lido = 0xFFFFFFFF;
        EXPECT_EQ(SequenciaUtf8(texto, 0, &lido), texto.size());
        EXPECT_EQ(lido, cp);
    }
}

TEST(Utf8, Windows1252) {
    EXPECT_EQ(CaractereWindows1252('a'), U'a');
    EXPECT_EQ(CaractereWindows1252(0x80), U'\u20AC');
    EXPECT_EQ(CaractereWindows1252(0x97), U'\u2014');
    EXPECT_EQ(CaractereWindows1252(0xE7), U'\u00E7');
    for (const unsigned char indefinido : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(CaractereWindows1252(indefinido), 0u);
}

}  // namespace
