/*
 * Checks the basic types that other code builds on: document numbers, dates, and the small tables
 * that turn codes into enums and enums into captions. Most tests are tables of input and expected
 * result, with an empty string standing for absent or rejected. The parsers differ in how strict
 * they are about spaces, case and length, and the rows fix those differences.
 */
#include "domain/tipos.hpp"

#include <gtest/gtest.h>

using namespace quenvar;

TEST(Documentos, CpfECnpj) {
    struct Caso {
        const char* texto;
        bool cpf;
        bool cnpj;
        TTipoDocumento tipo;
        bool valido;
    };
    // The type comes from the digit count alone, 11 or 14, so a number with wrong check digits
    // still has a type but is not valid. Repeated digits such as 111.111.111-11 satisfy the
    // check-digit arithmetic and have to be refused separately.
    const Caso casos[] = {
        {"123.456.789-09", true, false, TTipoDocumento::docCpf, true},
        {"12345678909", true, false, TTipoDocumento::docCpf, true},
        {"12345678900", false, false, TTipoDocumento::docCpf, false},
        {"111.111.111-11", false, false, TTipoDocumento::docCpf, false},
        {"11.222.333/0001-81", false, true, TTipoDocumento::docCnpj, true},
        {"11222333000180", false, false, TTipoDocumento::docCnpj, false},
        {"00000000000000", false, false, TTipoDocumento::docCnpj, false},
        {"123456789012", false, false, TTipoDocumento::docNenhum, false},
        {"", false, false, TTipoDocumento::docNenhum, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CpfValido(c.texto), c.cpf);
        EXPECT_EQ(CnpjValido(c.texto), c.cnpj);
        EXPECT_EQ(TipoDocumento(c.texto), c.tipo);
        EXPECT_EQ(DocumentoValido(c.texto), c.valido);
    }
}

TEST(Documentos, TCpfDeTextoEFormatado) {
    struct Caso {
        const char* texto;
        const char* digitos;
        const char* formatado;
    };
    // DeTexto asks for exactly 11 digits but does not verify the check digits, so 12345678900 is
    // kept. With 10 or 12 digits the result is empty, neither padded nor cut.
    const Caso casos[] = {
        {"   .   .   -  ", "", ""},
        {"1234567890", "", ""},
        {"12345678900", "12345678900", "123.456.789-00"},
        {"123.456.789-09", "12345678909", "123.456.789-09"},
        {"123456789012", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TCpf cpf = TCpf::DeTexto(c.texto);
        EXPECT_EQ(cpf.Digitos, c.digitos);
        EXPECT_EQ(cpf.Vazio(), std::string(c.digitos).empty());
        EXPECT_EQ(cpf.Formatado(), c.formatado);
    }
}

TEST(Datas, DeTextoEFormatos) {
    struct Caso {
        const char* texto;
        const char* dataHora;
    };  // empty: absent
    // A bad date makes the whole value absent. A time is treated in two ways: numbers out of
    // range, such as hour 25 or -1, also discard the date, while a time that is unreadable or
    // incomplete, such as ab:00:00 or 10:30, falls back to midnight.
    const Caso casos[] = {
        {"31/02/2020", ""},
        {"01-02-2020", "01/02/2020 00:00:00"},
        {"01/02/2020 25:00:00", ""},
        {"01/02/2020 ab:00:00", "01/02/2020 00:00:00"},
        {"01/02/2020 10:30", "01/02/2020 00:00:00"},
        {"  29/02/2024 23:59:59  ", "29/02/2024 23:59:59"},
        {"29/02/2023", ""},
        {"1a/02/2020", ""},
        // Each date field is read strictly as an integer: no blanks, no hexadecimal.
        {"01/ 2/2020", ""},
        {"01/0x/2020", ""},
        {"01/02/2O20", ""},
        {"01/02/2020 -1:00:00", ""},
        {"01/02/20", ""},
        {"  /  /    ", ""},
        {"01/01/0000", ""},
        {"31/12/9999 23:59:59", "31/12/9999 23:59:59"},
        {"01/01/0001", "01/01/0001 00:00:00"},
        {"30/12/1899 12:00:00", "30/12/1899 12:00:00"},
        {"29/12/1899 06:00:00", "29/12/1899 06:00:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TDataHora d = TDataHora::DeTexto(c.texto);
        // Informada must agree with the formatted text, so an absent date cannot print as some
        // default day.
        EXPECT_EQ(d.Informada, std::string(c.dataHora) != "");
        EXPECT_EQ(d.FormatarDataHora(), c.dataHora);
    }
    EXPECT_EQ(TDataHora::DeTexto("15/03/2024 14:30:00").FormatarData(), "15/03/2024");
    // Valor counts days from 30/12/1899, so 01/01/1900 is two days later. The table above also
    // covers the day before zero, whose time must survive the round trip.
    EXPECT_EQ(TDataHora::DeTexto("30/12/1899").Valor, 0.0);
    EXPECT_EQ(TDataHora::DeTexto("01/01/1900").Valor, 2.0);
}

TEST(Datas, DeTextoCompacto) {
    struct Caso {
        const char* texto;
        const char* dataHora;
    };
    // The compact form is ddmmyyyyhhmmss: the first 14 characters must be there and be digits, and
    // whatever follows them is ignored. Thirteen characters are too few, and day 32 is refused
    // like any impossible date.
    const Caso casos[] = {
        {"1503202414300", ""},
        {"15032024143000", "15/03/2024 14:30:00"},
        {"15032024143000xyz", "15/03/2024 14:30:00"},
        {"15/3202414300 ", ""},
        {"32032024143000", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TDataHora::DeTextoCompacto(c.texto).FormatarDataHora(), c.dataHora);
    }
}

TEST(Tabelas, Parsers) {
    EXPECT_EQ(OpcaoTributacaoDeTexto("0"), TOpcaoTributacao::otDeducoesLegais);
    EXPECT_EQ(OpcaoTributacaoDeTexto("1"), TOpcaoTributacao::otDescontoSimplificado);
    // The taxation option is matched exactly, so a leading space makes it unknown; the parsers
    // below trim the text and, where letters are involved, ignore case.
    EXPECT_EQ(OpcaoTributacaoDeTexto(" 0"), TOpcaoTributacao::otNaoInformada);
    EXPECT_EQ(TipoDeclaracaoDeTexto(" e "), TTipoDeclaracao::tdFinalEspolio);
    EXPECT_EQ(TipoDeclaracaoDeTexto("X"), TTipoDeclaracao::tdNaoInformado);
    EXPECT_EQ(ResultadoDeclaracaoDeTexto("sem"), TResultadoDeclaracao::rdSemSaldo);
    EXPECT_EQ(ResultadoDeclaracaoDeTexto(" iap"), TResultadoDeclaracao::rdAPagar);
    EXPECT_EQ(GrupoBemDeTexto(" 04 "), TGrupoBem::gbAplicacoes);
    // Group codes are compared as text, not as numbers: 04 is known and 4 is not.
    EXPECT_EQ(GrupoBemDeTexto("4"), TGrupoBem::gbNaoIdentificado);
    EXPECT_EQ(GrupoBemDeTexto("99"), TGrupoBem::gbOutros);
    EXPECT_EQ(SeveridadeDeTexto(" IMPEDITIVA "), TSeveridade::svImpeditiva);
    // The accented spelling is not recognised and falls back to the information level; the plain
    // one below matches.
    EXPECT_EQ(SeveridadeDeTexto("atenção"), TSeveridade::svInformacao);
    EXPECT_EQ(SeveridadeDeTexto("Atencao"), TSeveridade::svAtencao);
    EXPECT_TRUE(FlagDeTexto(" 1 "));
    EXPECT_FALSE(FlagDeTexto("true"));
    EXPECT_FALSE(FlagDeTexto("11"));
}

TEST(Tabelas, Legendas) {
    // An absent or zero amount leaves the caption without a number, so both calls give the same
    // text.
    EXPECT_EQ(ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdARestituir, TValor::Vazio(), TValor::Vazio()),
              "A restituir");
    EXPECT_EQ(ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdARestituir, TValor::Zero(), TValor::Vazio()),
              "A restituir");
    // TValor::De takes ten-thousandths: 12345600 / 10000 = 1.234,56.
    EXPECT_EQ(
        ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdARestituir, TValor::De(12345600), TValor::Vazio()),
        "A restituir 1.234,56");
    // The amount to pay is the third argument, and a negative one is still printed: -10000 is
    // -1,00.
    EXPECT_EQ(ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdAPagar, TValor::Vazio(), TValor::De(-10000)),
              "A pagar -1,00");
    EXPECT_EQ(ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdSemSaldo, TValor::Vazio(), TValor::Vazio()),
              "Sem saldo");
    EXPECT_EQ(TipoDeclaracaoLetra(TTipoDeclaracao::tdNaoInformado), "-");
    EXPECT_EQ(GrupoBemTexto(TGrupoBem::gbNaoIdentificado), "Grupo nao identificado");
    EXPECT_EQ(GrupoBemTexto(TGrupoBem::gbDepositoVista), "Deposito a vista e especie");
    EXPECT_EQ(SituacaoDeclaracaoTexto(TSituacaoDeclaracao::sdComPendencias), "Com pendencias");
    EXPECT_TRUE(GrupoBemFinanceiro(TGrupoBem::gbFundos));
    EXPECT_FALSE(GrupoBemFinanceiro(TGrupoBem::gbImoveis));
    // Having been transmitted outranks pending items, so the second flag matters just when the
    // first is false.
    EXPECT_EQ(SituacaoDeclaracao(true, true), TSituacaoDeclaracao::sdTransmitida);
    EXPECT_EQ(SituacaoDeclaracao(false, true), TSituacaoDeclaracao::sdComPendencias);
    EXPECT_EQ(SituacaoDeclaracao(false, false), TSituacaoDeclaracao::sdEmAndamento);
    EXPECT_EQ(AnoBaseDoExercicio(2025), 2024);
    // Zero or a negative exercise gives 0 instead of a year before it.
    EXPECT_EQ(AnoBaseDoExercicio(0), 0);
    EXPECT_EQ(AnoBaseDoExercicio(-3), 0);
}
