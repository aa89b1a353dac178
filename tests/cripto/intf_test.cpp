/*
 * Covers the conversions between bytes, hexadecimal and text, and the wiping of secrets from
 * memory. The wiping tests keep a raw pointer to the buffer and look at it after the container has
 * been emptied, so they depend on the memory not being released.
 */
#include "cripto/intf.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(BytesHex, IdaEVolta) {
    EXPECT_EQ(BytesParaHex({0, 171, 255}), "00abff");
    EXPECT_EQ(BytesParaHex({}), "");
    struct Caso {
        const char* texto;
        TBytes bytes;
    };
    // Blanks are skipped and either case is read, though writing gives lower case. A lone digit
    // makes no byte, so "F" gives an empty result.
    const Caso casos[] = {
        {"00 AB ff", {0, 171, 255}},
        {"00abff", {0, 171, 255}},
        {"abc", {171}},  // a final odd digit is ignored
        {"", {}},
        {"   ", {}},
        {"F", {}},
        {"0123456789ABCDEFabcdef", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(HexParaBytes(c.texto), c.bytes);
    }
}

TEST(BytesHex, CaractereInvalidoEhNomeado) {
    struct Caso {
        std::string texto;
        std::string mostrado;
    };
    // The blank is the one separator allowed, so a tab is refused. The last row expects both bytes
    // of the accented letter in the message, not half of it.
    const Caso casos[] = {
        {"0g", "g"},
        {"00\t11", "\t"},
        {"0-", "-"},
        {"abz", "z"},  // an invalid final character is not silently dropped
        {"00\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            HexParaBytes(c.texto);
            ADD_FAILURE() << "sem excecao";
        } catch (const ECripto& e) {
            EXPECT_EQ(e.Codigo, "E-CRIPTO-002");
            EXPECT_EQ(std::string(e.what()), "Caractere invalido em hexadecimal: " + c.mostrado);
        }
    }
}

TEST(BytesTexto, IdaEVoltaSemTerminador) {
    const std::string texto = "a\xC3\xA7\xC3\xA3o";  // "ação"
    const TBytes bytes = TextoParaBytes(texto);
    EXPECT_EQ(bytes.size(), texto.size());
    EXPECT_EQ(BytesParaTexto(bytes), texto);
    EXPECT_TRUE(TextoParaBytes("").empty());
    // The explicit length 3 is needed because a plain literal would end at the zero byte.
    EXPECT_EQ(BytesParaTexto(TBytes{'a', 0, 'b'}), std::string("a\0b", 3));
}

TEST(ApagarBytes, ZeraEEsvazia) {
    TBytes chave(32, 0x5A);
    const uint8_t* memoria = chave.data();
    const size_t capacidade = chave.capacity();
    ApagarBytes(chave);
    EXPECT_TRUE(chave.empty());
    // Has to stop the test on failure: had the buffer been replaced, the loop would read memory
    // that was already released.
    ASSERT_EQ(chave.capacity(), capacidade);  // same memory, now zero
    for (size_t i = 0; i < capacidade; ++i) EXPECT_EQ(memoria[i], 0) << i;

    // Forty characters exceed the inline buffer of the common string implementations, so this text
    // lives on the heap.
    std::string senha(40, 'x');
    const char* letras = senha.data();
    ApagarBytes(senha);
    EXPECT_TRUE(senha.empty());
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(letras[i], 0) << i;
}

TEST(ApagarBytes, GuardaApagaTambemComExcecao) {
    TBytes chave(32, 0x77);
    try {
        // The guard's destructor runs while the stack unwinds, before the handler. The key is
        // declared outside the try block so that it can still be examined afterwards.
        TApagarAoSair guarda(chave);
        throw ECripto("E-CRIPTO-001", "falha");
    } catch (const ECripto&) {
    }
    EXPECT_TRUE(chave.empty());
}
