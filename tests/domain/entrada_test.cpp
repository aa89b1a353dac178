/*
 * Exercises the reading of typed amounts and dates, where each reader returns whether it accepted
 * the text and fills either the output value or an error. Amounts and deadlines have fixed limits,
 * while the limit of a receipt date moves with the day passed in as today. A refusal carries one
 * of two messages, one about the form of the text and one about the permitted range, and the
 * tables check which of them the user sees. For amounts and deadlines, refused text must also
 * leave the caller's value alone.
 */
#include "domain/entrada.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quenvar;

namespace {

const char* const kLimitePreco = "Valor unitario: informe um valor de 0,00 a 999.999.999,99.";
const char* const kFormatoPreco = "Valor invalido. Use o formato 15,00.";
const char* const kLimiteRecebido = "Valor recebido: informe um valor de 0,01 a 999.999.999,99.";

TEST(LerValorDigitado, AceitaDeZeroAoLimiteERecusaComONomeDoCampo) {
    // The second member is the example quoted in the format message. The third is true where zero
    // is refused, which also raises the lower limit in the range message from 0,00 to 0,01.
    const TCampoValor preco{"Valor unitario", "15,00", false};
    const TCampoValor recebido{"Valor recebido", "450,00", true};
    struct Caso {
        const TCampoValor* campo;
        const char* texto;
        std::optional<int64_t> centavos;  // nullopt: refused
        const char* mensagem;
    };
    // Form is judged before range, so a well-formed amount above the limit gets the range message,
    // however large it is. A negative amount is reported differently by field: the price, which
    // allows zero, answers with its limits, and the received amount answers with the format
    // message, as it does for zero.
    const Caso casos[] = {
        {&preco, "15", 1500, nullptr},
        {&preco, "0", 0, nullptr},
        {&preco, "999.999.999,99", 99'999'999'999, nullptr},
        {&preco, "999999999,99", 99'999'999'999, nullptr},
        {&preco, "1.000.000.000,00", std::nullopt, kLimitePreco},
        {&preco, "99999999999999,99", std::nullopt, kLimitePreco},
        {&preco, "922337203685477,58", std::nullopt, kLimitePreco},
        {&preco, "-50,00", std::nullopt, kLimitePreco},
        {&preco, "-0,01", std::nullopt, kLimitePreco},
        {&preco, "abc", std::nullopt, kFormatoPreco},
        // Only the Brazilian form: a point groups thousands, a comma takes
        // at most two decimals. Read loosely, "150.00" was 15.000,00.
        {&preco, "1500", 150000, nullptr},
        {&preco, "1500,5", 150050, nullptr},
        {&preco, "1.500,50", 150050, nullptr},
        {&preco, "1.500", 150000, nullptr},
        {&preco, "12.345.678,90", 1234567890, nullptr},
        {&preco, " 150,00 ", 15000, nullptr},
        {&preco, "150.00", std::nullopt, kFormatoPreco},
        {&preco, "350.00", std::nullopt, kFormatoPreco},
        {&preco, "2.5", std::nullopt, kFormatoPreco},
        {&preco, "1.50,00", std::nullopt, kFormatoPreco},
        {&preco, "1500.000", std::nullopt, kFormatoPreco},
        {&preco, "1.5000", std::nullopt, kFormatoPreco},
        {&preco, ".500", std::nullopt, kFormatoPreco},
        {&preco, "1,234", std::nullopt, kFormatoPreco},
        {&preco, "12,3,4", std::nullopt, kFormatoPreco},
        {&preco, "150,", std::nullopt, kFormatoPreco},
        {&preco, ",50", std::nullopt, kFormatoPreco},
        {&preco, "1 500,00", std::nullopt, kFormatoPreco},
        {&preco, "--5", std::nullopt, kFormatoPreco},
        {&preco, "", std::nullopt, kFormatoPreco},
        {&recebido, "0,01", 1, nullptr},
        {&recebido, "0", std::nullopt, "Valor invalido. Use o formato 450,00."},
        {&recebido, "-10", std::nullopt, "Valor invalido. Use o formato 450,00."},
        // Less than a cent would be stored as 0,00.
        {&recebido, "0,009", std::nullopt, "Valor invalido. Use o formato 450,00."},
        {&recebido, "99999999999999,99", std::nullopt, kLimiteRecebido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo->Nome + " [" + c.texto + "]");
        // A starting value that shows whether a refused text wrote to the output.
        TValor valor = TValor::De(123);
        TErroDominio erro;
        const bool ok = LerValorDigitado(c.texto, *c.campo, valor, erro);
        EXPECT_EQ(ok, c.centavos.has_value());
        if (c.centavos) {
            // Expected amounts are in cents, so "1500,5" is 150050: a single decimal digit means
            // tenths.
            EXPECT_EQ(valor, TValor::DeCentavos(*c.centavos));
            EXPECT_FALSE(erro.Ocorreu());
        } else {
            EXPECT_EQ(valor, TValor::De(123));
            EXPECT_EQ(erro.Codigo, "E-ENTRADA-001");
            EXPECT_EQ(erro.Mensagem, c.mensagem);
        }
    }
}

TEST(LerDataDigitada, SoDe2000A2100) {
    // The caller supplies the whole format message, while the range message is built from the
    // field name "Prazo".
    const char* const formato = "O prazo precisa estar no formato dd/mm/aaaa.";
    const char* const faixa = "Prazo: informe uma data de 01/01/2000 a 31/12/2100.";
    struct Caso {
        const char* texto;
        int ano, mes, dia;  // 0: refused
        const char* mensagem;
    };
    // Both ends of the range are accepted. 31/02/2026 has the right shape but is no calendar day,
    // so it gets the format message; 31/12/1999 is a real day and gets the range message.
    const Caso casos[] = {
        {"01/01/2000", 2000, 1, 1, nullptr},  {"31/12/2100", 2100, 12, 31, nullptr},
        {"30/04/2026", 2026, 4, 30, nullptr}, {"31/12/1999", 0, 0, 0, faixa},
        {"01/01/1900", 0, 0, 0, faixa},       {"01/01/2101", 0, 0, 0, faixa},
        {"31/02/2026", 0, 0, 0, formato},     {"amanha", 0, 0, 0, formato},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        TDataHora data = TDataHora::De(5);
        TErroDominio erro;
        const bool ok = LerDataDigitada(c.texto, "Prazo", formato, data, erro);
        EXPECT_EQ(ok, c.ano != 0);
        if (ok) {
            EXPECT_EQ(data, TDataHora::DeCampos(c.ano, c.mes, c.dia));
        } else {
            EXPECT_EQ(data, TDataHora::De(5));
            EXPECT_EQ(erro.Codigo, "E-ENTRADA-002");
            EXPECT_EQ(erro.Mensagem, c.mensagem);
        }
    }
}

// A payment is dated at most a year after today, and never after 2100.
TEST(LerDataDeRecebimento, AteUmAnoDepoisDeHoje) {
    const char* const formato = "Data invalida. Use o formato dd/mm/aaaa.";
    struct Caso {
        TDataHora hoje;
        const char* texto;
        bool aceita;
        const char* mensagem;
    };
    // The time of day must not matter: with today at 15:30, the same day one year later is still
    // accepted.
    const TDataHora junho = TDataHora::DeCampos(2025, 6, 1, 15, 30);
    // 29/02/2024 has no counterpart in 2025, so the limit moves on to 01/03/2025 rather than back
    // to 28/02.
    const TDataHora bissexto = TDataHora::DeCampos(2024, 2, 29, 9);
    // One year later would be 01/06/2101, so the fixed end of 31/12/2100 takes over, in the
    // message as well.
    const TDataHora fim = TDataHora::DeCampos(2100, 6, 1);
    // The upper date in the message is the computed limit, not a constant, so it differs for each
    // value of today.
    const char* const ateJunho = "Data do recebimento: informe uma data de 01/01/2000 a 01/06/2026.";
    const Caso casos[] = {
        {junho, "01/06/2025", true, nullptr},
        {junho, "15/09/2025", true, nullptr},  // a post-dated cheque
        {junho, "01/06/2026", true, nullptr},
        {junho, "02/06/2026", false, ateJunho},
        {junho, "01/01/2099", false, ateJunho},
        {junho, "01/01/2000", true, nullptr},
        {junho, "31/12/1999", false, ateJunho},
        {junho, "31/02/2025", false, formato},
        {bissexto, "01/03/2025", true, nullptr},
        {bissexto, "02/03/2025", false, "Data do recebimento: informe uma data de 01/01/2000 a 01/03/2025."},
        {fim, "31/12/2100", true, nullptr},
        {fim, "01/01/2101", false, "Data do recebimento: informe uma data de 01/01/2000 a 31/12/2100."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hoje.FormatarData() + " " + c.texto);
        TDataHora data;
        TErroDominio erro;
        EXPECT_EQ(LerDataDeRecebimento(c.texto, c.hoje.Valor, data, erro), c.aceita);
        // Formatting the date back must reproduce the typed text, which catches a swap of day and
        // month.
        if (c.aceita)
            EXPECT_EQ(data.FormatarData(), c.texto);
        else
            EXPECT_EQ(erro.Mensagem, c.mensagem);
    }
}

}  // namespace
