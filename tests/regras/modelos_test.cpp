/*
 * Table-driven checks of three text helpers: the signature that identifies a finding, the cutting
 * of UTF-8 text to a byte limit, and decimals printed with a comma. Each loop labels its row
 * through SCOPED_TRACE, so a failure tells which case broke. The tests share no data, but the last
 * one changes the process-wide numeric locale and has to put it back.
 */
#include "regras/modelos.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quenvar {
namespace {

TEST(NovaOcorrencia, AssinaturaPadraoJuntaCodigoChaveEValor) {
    struct Caso {
        const char* codigo;
        const char* chave;
        TValor valor;
        const char* assinatura;
        const char* esperada;
    };
    // With an empty signature argument the text is built as code|key|value; a non-empty one is
    // taken whole. 125000 cents become 1.250,00, and an empty value leaves the text ending in the
    // bar.
    const Caso casos[] = {
        {"R-CONS-BEM-002", "bens#3", TValor::DeCentavos(125000), "", "R-CONS-BEM-002|bens#3|1.250,00"},
        {"R-CONS-BEM-001", "bens", TValor::DeCentavos(50), "", "R-CONS-BEM-001|bens|0,50"},
        {"R-TRANS-001", "recibo", TValor::Vazio(), "", "R-TRANS-001|recibo|"},
        {"R-TRANS-001", "recibo", TValor::Vazio(), "propria", "propria"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperada);
        const TOcorrencia o = NovaOcorrencia(c.codigo, "titulo", "mensagem", c.chave, TSeveridade::svAtencao,
                                             c.valor, c.assinatura);
        EXPECT_EQ(o.Assinatura, c.esperada);
        EXPECT_FALSE(o.Silenciada);
        EXPECT_EQ(o.Codigo, c.codigo);
        EXPECT_EQ(o.Chave, c.chave);
    }
}

TEST(CortarUtf8, NuncaParteUmCaractere) {
    struct Caso {
        std::string texto;
        size_t bytes;
        std::string esperado;
    };
    const std::string ca = "\xC3\xA7";             // ç, 2 bytes
    const std::string euro = "\xE2\x82\xAC";       // €, 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
    // A limit inside a character moves back to its start: a, ç, b take 1 + 2 + 1 bytes, so 2 keeps
    // only a and 3 keeps both a and ç.
    const Caso casos[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"a" + ca + "b", 2, "a"},
        {"a" + ca + "b", 3, "a" + ca},
        {euro + euro, 4, euro},
        {euro + euro, 5, euro},
        {"x" + emoji, 4, "x"},
        {"x" + emoji, 5, "x" + emoji},
        {ca, 1, ""},
        {"", 0, ""},
        // Not UTF-8: five continuation bytes in a row are cut where asked.
        {"a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto + " / " + std::to_string(c.bytes));
        EXPECT_EQ(CortarUtf8(c.texto, c.bytes), c.esperado);
    }
}

TEST(FormatarDecimal, VirgulaQualquerQueSejaOLocale) {
    // A locale with the comma, when the machine has one, must not change the
    // text; the point of the C locale must not leak in either.
    const char* const antes = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    const std::string salvo = antes ? antes : "C";
    for (const char* nome : {"C", "pt_BR.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(nome);
        // If the machine lacks this locale, the call changes nothing and the row runs under the
        // previous one.
        std::setlocale(LC_NUMERIC, nome);
        EXPECT_EQ(FormatarDecimal(31.0, 1), "31,0");
        EXPECT_EQ(FormatarDecimal(30.04, 1), "30,0");
        EXPECT_EQ(FormatarDecimal(33.333333, 1), "33,3");
        EXPECT_EQ(FormatarDecimal(30, 0), "30");
        EXPECT_EQ(FormatarDecimal(12.5, 2), "12,50");
    }
    std::setlocale(LC_NUMERIC, salvo.c_str());
}

}  // namespace
}  // namespace quenvar
