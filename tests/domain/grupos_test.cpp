/*
 * Covers the text rules behind groups: stripping accents, building an identifier from a name and a
 * number, and reducing a name to a form in which duplicates compare equal. The expected
 * identifiers and normalized names show accents already removed, so a change to the accent rules
 * reaches them too.
 */
#include "domain/grupos.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quenvar;

TEST(RemoverAcentos, LetrasAcentuadasViramBase) {
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    // Invalid UTF-8 gives one U+FFFD per bad byte, and reading resumes at the next byte:
    // \xC3\xC3\xA1 is one replacement followed by a. The literal is split before that a because a
    // hex escape would otherwise take it in as another digit.
    const Caso casos[] = {
        {"", ""},
        {"Família Souza", "Familia Souza"},
        {"ÀÁÂÃÄÅ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý", "AAAAAA C EEEE IIII N OOOOO UUUU Y"},
        {"àáâãäå ç èéêë ìíîï ñ òóôõö ùúûü ý ÿ", "aaaaaa c eeee iiii n ooooo uuuu y y"},
        // Outside the replaced letters: kept exactly.
        {"Æ Ð × Ø Þ ß æ ð ÷ ø þ", "Æ Ð × Ø Þ ß æ ð ÷ ø þ"},
        {"1º andar “casa” 😀 €", "1º andar “casa” 😀 €"},
        {"AÇÃO", "ACAO"},
        // Broken sequences turn into U+FFFD instead of leaking invalid bytes.
        {"fim\xC3", "fim\xEF\xBF\xBD"},
        {"a\xC3x", "a\xEF\xBF\xBDx"},
        {"\xC3\xC3\xA1",
         "\xEF\xBF\xBD"
         "a"},
        {"\xFF\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(RemoverAcentos(c.texto), c.esperado);
    }
}

TEST(GerarIdGrupo, SlugDoNomeMaisNumero) {
    struct Caso {
        std::string nome;
        int n;
        std::string esperado;
    };
    // Runs of other characters become one hyphen, and a name with nothing left falls back to
    // "grupo". The name part is cut to 40 characters before the number is added: 39 letters plus
    // "-bb" is 42, and the cut keeps the hyphen.
    const Caso casos[] = {
        {"Família Souza & Filhos", 3, "familia-souza-filhos-3"},
        {"&%$#@!", 7, "grupo-7"},
        {"", 1, "grupo-1"},
        {"Ação 2025", 12, "acao-2025-12"},
        {"--Clientes--", 4, "clientes-4"},
        {"  Sócios   da  Empresa  ", 1, "socios-da-empresa-1"},
        {"Øre ß", 2, "re-2"},
        {std::string(60, 'a'), 5, std::string(40, 'a') + "-5"},
        // The cut comes after the trailing hyphens are removed, so it may end in one.
        {std::string(39, 'a') + " bb", 9, std::string(39, 'a') + "--9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(GerarIdGrupo(c.nome, c.n), c.esperado);
    }
}

TEST(NormalizarNomeGrupo, NomesDuplicados) {
    struct Caso {
        const char* nome;
        const char* esperado;
    };
    // The first three spellings share one key, which is what lets them be recognized as the same
    // name.
    const Caso casos[] = {
        {"  Família   SOUZA  ", "familia souza"},
        {"familia souza", "familia souza"},
        {"FAMÍLIA  Souza", "familia souza"},
        {"a     b  c", "a b c"},
        {"\tAção\n", "acao"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(NormalizarNomeGrupo(c.nome), c.esperado);
    }
}

TEST(TGrupo, NovoGrupoVazio) {
    const TGrupo g;
    EXPECT_TRUE(g.Id.empty());
    EXPECT_TRUE(g.Nome.empty());
    EXPECT_EQ(g.Cor, 0);
}
