/*
 * Checks the file-name mask of a receipt and the reading of its RC record. A text is split into
 * lines, the first line starting with RC is the one that counts, and it gives a number and a date,
 * or an error with a code when it is absent or shorter than 30 bytes. Each table runs on one
 * parser, so no case may depend on what an earlier one left.
 */
#include "rfb/recibo.hpp"

#include <string>

#include <gtest/gtest.h>

namespace quenvar {
namespace {

// An RC record of exactly 30 bytes: number 12345678901, date 15/03/2024 14:30:00.
const std::string kRc30 = "RC12345678901XXX15032024143000";

TEST(MascaraRecibo, UsaOsDigitosDoCpfEOExercicio) {
    EXPECT_EQ(MascaraRecibo("12345678909", 2025), "12345678909-IRPF-*-2025-*.REC");
    // Punctuation is dropped, so the formatted and the bare CPF give the same kind of mask.
    EXPECT_EQ(MascaraRecibo("123.456.789-09", 2024), "12345678909-IRPF-*-2024-*.REC");
}

TEST(TReciboParser, LeORegistroRc) {
    struct Caso {
        const char* nome;
        std::string texto;
        std::string numero;
        bool valido;
    };
    // The number is the 11 bytes after RC and the date the 14 bytes from offset 16. Blanks around
    // the number are cut, so two blanks, 1234567 and two blanks give 1234567. A bad date, such as
    // 31/02, still leaves the number read.
    const Caso casos[] = {
        {"so o registro de 30 bytes", kRc30, "12345678901", true},
        {"segunda linha, CR LF", "HD cabecalho\r\n" + kRc30 + "\r\n", "12345678901", true},
        {"fim de linha CR", "HD\r" + kRc30 + " resto ignorado", "12345678901", true},
        {"dois registros: vale o primeiro", kRc30 + "\nRC99999999999XXX01012020000000", "12345678901", true},
        {"numero com brancos", "RC  1234567  XXX15032024143000", "1234567", true},
        {"data que nao e de 14 digitos", "RC12345678901XXX1503202414AB00", "12345678901", false},
        {"data impossivel", "RC12345678901XXX31022024143000", "12345678901", false},
    };
    TReciboParser parser;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRecibo recibo;
        // Starts with an error already set, so that success has to clear it.
        TErroDominio erro = TErroDominio::Criar("X", "resto de antes");
        ASSERT_TRUE(parser.Interpretar(c.texto, recibo, erro));
        EXPECT_FALSE(erro.Ocorreu());
        EXPECT_EQ(recibo.Numero, c.numero);
        EXPECT_EQ(recibo.Valido, c.valido);
        EXPECT_EQ(recibo.DataHora.Informada, c.valido);
        if (c.valido && c.numero == "12345678901") {
            EXPECT_EQ(recibo.DataHora.FormatarDataHora(), "15/03/2024 14:30:00");
        }
    }
}

TEST(TReciboParser, RecusaReciboSemRegistroOuCurto) {
    struct Caso {
        const char* nome;
        std::string texto;
        const char* codigo;
        const char* detalhe;
    };
    // A final line break adds no empty line: the second case has three breaks and counts 3. The
    // last case shows that a short RC ends the search, even with a good record after it.
    const Caso casos[] = {
        {"vazio", "", "E-REC-001", "0 linhas lidas"},
        {"sem RC", "HD\r\nR9 outra coisa\r\nrc minusculo 1234567890123456789012345\r\n", "E-REC-001",
         "3 linhas lidas"},
        {"so uma quebra", "\n", "E-REC-001", "1 linhas lidas"},
        {"RC de 29 na segunda linha", "HD\n" + kRc30.substr(0, 29), "E-REC-002",
         "esperado >= 30 bytes, obtido 29"},
        {"RC curto antes de um bom", "RC123\n" + kRc30, "E-REC-002", "esperado >= 30 bytes, obtido 5"},
    };
    TReciboParser parser;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRecibo recibo;
        // A failed read has to empty the number that was there before.
        recibo.Numero = "antigo";
        TErroDominio erro;
        EXPECT_FALSE(parser.Interpretar(c.texto, recibo, erro));
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_EQ(erro.Detalhe, c.detalhe);
        EXPECT_FALSE(recibo.Valido);
        EXPECT_EQ(recibo.Numero, "");
    }
    TRecibo recibo;
    TErroDominio erro;
    parser.Interpretar("", recibo, erro);
    EXPECT_EQ(erro.Mensagem, "O recibo nao contem o registro RC.");
    parser.Interpretar("RC1", recibo, erro);
    EXPECT_EQ(erro.Mensagem, "O registro RC do recibo esta menor que o layout esperado.");
}

TEST(TReciboParser, InterpretaBytesSemConverter) {
    const std::string texto = "HD\r\n" + kRc30;
    TRecibo recibo;
    TErroDominio erro;
    ASSERT_TRUE(
        TReciboParser().InterpretarBytes(std::vector<uint8_t>(texto.begin(), texto.end()), recibo, erro));
    EXPECT_EQ(recibo.Numero, "12345678901");
    EXPECT_TRUE(recibo.Valido);
}

}  // namespace
}  // namespace quenvar
