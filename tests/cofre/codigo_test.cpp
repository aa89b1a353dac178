/*
 * Checks the recovery code that writes 20 bytes as 32 characters in four hyphenated groups, and
 * the reading back of text with other separators, case or look-alike letters. Writing is pinned
 * against fixed bytes, and its output then feeds the reading and malformed-text tests. Refusals
 * are compared by their full message, so rewording one in the code breaks tests here.
 */
#include "cofre/codigo.hpp"

#include <gtest/gtest.h>

#include <cctype>

using namespace quenvar;

namespace {

// The largest value is 19 * 13 + 7 = 254, so nothing wraps and the 20 bytes all differ; a swapped
// byte shows up in the comparison.
TBytes Sequencia() {
    TBytes b(20);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + 7);
    return b;
}

std::string MensagemDe(std::string_view texto) {
    try {
        LerCodigoRecuperacao(texto);
    } catch (const ECodigoInvalido& e) {
        EXPECT_EQ(e.Codigo, "E-CRIPTO-002");
        return e.what();
    }
    return "(leu)";
}

}  // namespace

TEST(CodigoRecuperacao, Escrita) {
    EXPECT_EQ(FormatarCodigoRecuperacao(TBytes(20, 0)), "00000000-00000000-00000000-00000000");
    EXPECT_EQ(FormatarCodigoRecuperacao(TBytes(20, 255)), "ZZZZZZZZ-ZZZZZZZZ-ZZZZZZZZ-ZZZZZZZZ");
    // 0x08 0x86 0x42 0x98 0xE8 = 00001 00010 00011 00100 00101 00110 00111 01000
    TBytes b(20, 0);
    b[0] = 0x08, b[1] = 0x86, b[2] = 0x42, b[3] = 0x98, b[4] = 0xE8;
    // The low five bits of the last byte are ones and give the final Z; its top three bits are
    // zero and belong to the character before.
    b[19] = 0x1F;
    EXPECT_EQ(FormatarCodigoRecuperacao(b), "12345678-00000000-00000000-0000000Z");
}

TEST(CodigoRecuperacao, TamanhoErradoNaEscrita) {
    for (size_t n : {19u, 21u, 0u}) {
        SCOPED_TRACE(n);
        try {
            FormatarCodigoRecuperacao(TBytes(n, 1));
            ADD_FAILURE() << "escreveu";
        } catch (const ECodigoInvalido& e) {
            EXPECT_EQ(e.Codigo, "E-CRIPTO-002");
            EXPECT_EQ(std::string(e.what()),
                      "O codigo de recuperacao tem 20 bytes, veio com " + std::to_string(n) + ".");
        }
    }
}

TEST(CodigoRecuperacao, LeituraTolerante) {
    const TBytes bytes = Sequencia();
    const std::string codigo = FormatarCodigoRecuperacao(bytes);
    std::string comO = codigo, comL = codigo, minusculo;
    for (char& c : comO) c = c == '0' ? 'O' : c;
    for (char& c : comL) c = c == '1' ? 'l' : c;
    for (char c : codigo) minusculo += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The 35-character code has hyphens at 8, 17 and 26. The cuts at 17 and 8 put a line break or
    // blanks in place of a hyphen, so both must count as separators.
    const std::string casos[] = {
        codigo,
        minusculo,
        SemSeparadores(codigo),
        codigo.substr(0, 17) + "\r\n" + codigo.substr(18),
        " " + codigo.substr(0, 8) + " \t " + codigo.substr(9) + " ",
        comO,
        comL,
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(CodigoRecuperacaoValido(c));
        EXPECT_EQ(LerCodigoRecuperacao(c), bytes);
    }
    EXPECT_NE(comO, codigo);  // the variants really differ
    EXPECT_NE(comL, codigo);
}

TEST(CodigoRecuperacao, TextosMalFormados) {
    const std::string valido = FormatarCodigoRecuperacao(Sequencia());
    struct Caso {
        std::string texto;
        std::string mensagem;
    };
    // Keeping 34 characters drops just the last one, so its replacement holds the count at 32 and
    // reaches the character check. Counted as two, the accented letter would give 33 and the
    // length message.
    const Caso casos[] = {
        {"", "O codigo de recuperacao tem 32 caracteres alem dos hifens; este tem 0."},
        {valido + "0", "O codigo de recuperacao tem 32 caracteres alem dos hifens; este tem 33."},
        {valido.substr(1), "O codigo de recuperacao tem 32 caracteres alem dos hifens; este tem 31."},
        // The length is tested first, even with invalid characters present.
        {"UUUU", "O codigo de recuperacao tem 32 caracteres alem dos hifens; este tem 4."},
        {"U" + valido.substr(1), "O caractere \"U\" nao existe no codigo de recuperacao."},
        {valido.substr(0, 34) + "u", "O caractere \"u\" nao existe no codigo de recuperacao."},
        {valido.substr(0, 34) + "*", "O caractere \"*\" nao existe no codigo de recuperacao."},
        // An accented letter is one character, shown whole.
        {valido.substr(0, 34) + "\xC3\x89", "O caractere \"\xC3\x89\" nao existe no codigo de recuperacao."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(MensagemDe(c.texto), c.mensagem);
        EXPECT_FALSE(CodigoRecuperacaoValido(c.texto));
    }
}

TEST(CodigoRecuperacao, ValorDoCaractere) {
    struct Caso {
        char c;
        int valor;
    };
    const Caso casos[] = {{'0', 0},  {'O', 0},  {'o', 0},  {'1', 1},  {'I', 1},  {'i', 1},
                          {'L', 1},  {'l', 1},  {'9', 9},  {'A', 10}, {'h', 17}, {'J', 18},
                          {'K', 19}, {'M', 20}, {'N', 21}, {'P', 22}, {'T', 26}, {'V', 27},
                          {'z', 31}, {'U', -1}, {'u', -1}, {'-', -1}, {' ', -1}, {'\0', -1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(ValorDoCaractere(c.c), c.valor);
    }
}
