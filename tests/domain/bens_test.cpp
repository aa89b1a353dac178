/*
 * Fixes how an asset item yields search words, matching keys and its change between two years, and
 * how the sheet of items sums them and compares the sums with the declared totals. Amounts enter
 * as Brazilian text, where an empty text means absent rather than zero, and many rows turn on that
 * difference. The sheet tests build on the item rules: its sums of increases and reductions leave
 * out revalued items just as the item does.
 */
#include "domain/bens.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quenvar;

namespace {

// Amount from a Brazilian number text; "" gives an absent value.
TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

}  // namespace

TEST(TBemItemPalavras, PalavrasSignificativasDaDiscriminacao) {
    struct Caso {
        // One literal in the table is split after \xC3 because a hex escape takes every hex digit
        // that follows: written together, the c and d of "cd" would become part of the escape.
        const char* descricao;
        std::vector<std::string> palavras;
    };
    // Words come out in capitals, without accents, in text order and with repetitions kept.
    // Connectives are dropped after splitting, which explains the short results for foreign
    // letters: "Piña" splits at ñ into PI and A, and A goes as a connective; "straße" gives STRA
    // and a dropped E. Length alone drops nothing, so the N of "nº" stays, and "12.345" becomes 12
    // and 345.
    const Caso casos[] = {
        {"Apartamento nº 101, Edifício São João – matrícula 12.345",
         {"APARTAMENTO", "N", "101", "EDIFICIO", "SAO", "JOAO", "MATRICULA", "12", "345"}},
        {"Saldo em conta corrente do Banco", {"SALDO", "CONTA", "CORRENTE", "BANCO"}},
        {"", {}},
        {"de da do das dos no na em com para e o a", {}},
        {" -- DE, (a) / E... ", {}},
        // Every letter of the table, capital and small.
        {"ÁÀÂÃÄ áàâãä ÉÈÊË éèêë ÍÌÎÏ íìîï ÓÒÔÕÖ óòôõö ÚÙÛÜ úùûü Çç",
         {"AAAAA", "AAAAA", "EEEE", "EEEE", "IIII", "IIII", "OOOOO", "OOOOO", "UUUU", "UUUU", "CC"}},
        // Letters outside the table split words, like any other character.
        {"Piña Åland Øre straße", {"PI", "LAND", "RE", "STRA"}},
        {"casa\tcasa\ncasa", {"CASA", "CASA", "CASA"}},
        {"carro 😀 moto", {"CARRO", "MOTO"}},
        // A broken UTF-8 sequence separates words and never leaks into them.
        {"ab\xC3"
         "cd\xC3",
         {"AB", "CD"}},
        {"lote\xE9rua", {"LOTE", "RUA"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        TBemItem bem;
        bem.discriminacao = c.descricao;
        EXPECT_EQ(bem.Palavras(), c.palavras);
    }
}

TEST(TBemItemChave, ChaveEChaveDeCasamento) {
    struct Caso {
        const char* grupo;
        const char* codigo;
        const char* niEmpresa;
        const char* banco;
        const char* agencia;
        const char* conta;
        const char* matricula;
        const char* chave;
        const char* casamento;
    };
    // The key is group and code, trimmed. The matching key adds, in this order, the parts that are
    // filled: ni and cc with punctuation removed ("98.765-0" gives 987650), and mat only trimmed,
    // so "12.345 A" keeps its dot. An account number alone is enough for cc, giving "cc=//123"
    // with the empty fields held by slashes, while an agency alone adds nothing.
    const Caso casos[] = {
        {"06", "01", "", "001", "1234-5", "98.765-0", "", "06|01", "06|01|cc=001/12345/987650"},
        {" 06 ", "01 ", "", "", "", "", "", "06|01", "06|01"},
        {"06", "01", "", "", "", "123", "", "06|01", "06|01|cc=//123"},
        {"06", "01", "", "  ", "77", "  ", "", "06|01", "06|01"},
        {"03", "31", "11.222.333/0001-81", "", "", "", "", "03|31", "03|31|ni=11222333000181"},
        {"01", "11", "", "", "", "", " 12.345 A ", "01|11", "01|11|mat=12.345 A"},
        {"04", "01", "11.222.333/0001-81", "237", "", "55", "M1", "04|01",
         "04|01|ni=11222333000181|cc=237//55|mat=M1"},
        {"", "", "", "", "", "", "", "|", "|"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.casamento);
        TBemItem bem;
        bem.grupo = c.grupo;
        bem.codigo = c.codigo;
        bem.niEmpresa = c.niEmpresa;
        bem.banco = c.banco;
        bem.agencia = c.agencia;
        bem.conta = c.conta;
        // Set in each row and expected in no key: the check digit must not take part in the
        // matching.
        bem.dvConta = "9";
        bem.matricula = c.matricula;
        EXPECT_EQ(bem.Chave(), c.chave);
        EXPECT_EQ(bem.ChaveCasamento(), c.casamento);
    }
}

TEST(TBemItemVariacao, AcrescimoReducaoEReducaoSemVenda) {
    struct Caso {
        const char* nome;
        const char* grupo;
        const char* anterior;
        const char* atual;
        bool atualizado;
        const char* variacao;
        const char* acrescimo;
        const char* reducao;
        bool reduziuSemAlienacao;
    };
    // An absent year counts as zero beside an informed one, so a new item of 100,00 is an increase
    // of 100,00. A revalued item keeps its change in Variacao but reports neither increase nor
    // reduction. A partial fall from 500,00 to 400,00 is flagged for group 01 and for an
    // unidentified group, but not for 04, 06 or 07, where a balance may fall without a sale.
    const Caso casos[] = {
        {"revalued", "01", "100,00", "80,00", true, "-20,00", "0,00", "0,00", false},
        {"revalued up", "01", "100,00", "180,00", true, "80,00", "0,00", "0,00", false},
        {"new this year", "02", "", "100,00", false, "100,00", "100,00", "0,00", false},
        {"sold, absent", "01", "250,00", "", false, "-250,00", "0,00", "250,00", true},
        {"sold, zero", "02", "250,00", "0,00", false, "-250,00", "0,00", "250,00", true},
        {"property fell", "01", "500,00", "400,00", false, "-100,00", "0,00", "100,00", true},
        {"investment fell", "04", "500,00", "400,00", false, "-100,00", "0,00", "100,00", false},
        {"deposit fell", "06", "500,00", "400,00", false, "-100,00", "0,00", "100,00", false},
        {"fund fell", "07", "500,00", "400,00", false, "-100,00", "0,00", "100,00", false},
        {"unknown group fell", "", "500,00", "400,00", false, "-100,00", "0,00", "100,00", true},
        {"unchanged", "01", "500,00", "500,00", false, "0,00", "0,00", "0,00", false},
        {"both absent", "01", "", "", false, "", "0,00", "0,00", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TBemItem bem;
        bem.grupo = c.grupo;
        bem.valorExercicioAnterior = V(c.anterior);
        bem.valorExercicioAtual = V(c.atual);
        bem.atualizadoValorBem = c.atualizado;
        EXPECT_EQ(bem.Variacao(), V(c.variacao));
        EXPECT_EQ(bem.Acrescimo(), V(c.acrescimo));
        EXPECT_EQ(bem.Reducao(), V(c.reducao));
        EXPECT_EQ(bem.ReduziuSemAlienacao(), c.reduziuSemAlienacao);
    }
}

TEST(TBemItem, NovoItemVazio) {
    const TBemItem bem;
    EXPECT_TRUE(bem.grupo.empty());
    EXPECT_FALSE(bem.valorExercicioAtual.Informado);
    EXPECT_FALSE(bem.dataAquisicao.Informada);
    EXPECT_FALSE(bem.atualizadoValorBem);
    EXPECT_EQ(bem.Grupo(), TGrupoBem::gbNaoIdentificado);
}

TEST(TBens, FolhaVaziaSomaZeroInformadoEConfere) {
    TBens bens;
    // With no items there is nothing to compare, so the differences stay zero despite the declared
    // totals; a plain sum minus declared would give -1.000,00 here.
    bens.totalExercicioAtual = V("1.000,00");
    bens.totalExercicioAnterior = V("900,00");
    EXPECT_EQ(bens.Quantidade(), 0);
    for (const TValor& v : {bens.SomaAtual(), bens.SomaAnterior(), bens.SomaAcrescimos(), bens.SomaReducoes(),
                            bens.DiferencaTotalAtual(), bens.DiferencaTotalAnterior()})
        EXPECT_EQ(v, TValor::Zero());
    EXPECT_TRUE(bens.TotaisConferem());
}

TEST(TBens, SomasEDiferencasAosTotaisDeclarados) {
    TBens bens;
    // These references are used after later calls to Adicionar, so the sheet must keep its items
    // in place as it grows.
    TBemItem& casa = bens.Adicionar();
    casa.grupo = "01";
    casa.valorExercicioAnterior = V("300.000,00");
    casa.valorExercicioAtual = V("280.000,00");
    TBemItem& carro = bens.Adicionar();
    carro.grupo = "02";
    carro.valorExercicioAtual = V("50.000,00");
    TBemItem& reavaliado = bens.Adicionar();
    reavaliado.grupo = "01";
    reavaliado.valorExercicioAnterior = V("10,00");
    reavaliado.valorExercicioAtual = V("99,00");
    reavaliado.atualizadoValorBem = true;

    ASSERT_EQ(bens.Quantidade(), 3);
    EXPECT_EQ(&bens.Item(0), &casa);
    // 280.000,00 + 50.000,00 + 99,00. Of the changes, only the car's 50.000,00 counts as an
    // increase and only the house's 20.000,00 as a reduction; the revalued item's 89,00 appears in
    // neither sum.
    EXPECT_EQ(bens.SomaAtual(), V("330.099,00"));
    EXPECT_EQ(bens.SomaAnterior(), V("300.010,00"));
    EXPECT_EQ(bens.SomaAcrescimos(), V("50.000,00"));
    EXPECT_EQ(bens.SomaReducoes(), V("20.000,00"));

    // Declared current total absent: no difference for that year.
    EXPECT_EQ(bens.DiferencaTotalAtual(), TValor::Zero());
    bens.totalExercicioAnterior = V("300.010,00");
    EXPECT_TRUE(bens.TotaisConferem());

    // The difference is sum minus declared, so a positive one means the items exceed the total:
    // 330.099,00 - 330.000,00 = 99,00.
    bens.totalExercicioAtual = V("330.000,00");
    EXPECT_EQ(bens.DiferencaTotalAtual(), V("99,00"));
    EXPECT_FALSE(bens.TotaisConferem());
    // The current year matches again, so the failed check below comes from the previous year
    // alone: 300.010,00 - 300.110,00 = -100,00.
    bens.totalExercicioAtual = V("330.099,00");
    bens.totalExercicioAnterior = V("300.110,00");
    EXPECT_EQ(bens.DiferencaTotalAnterior(), V("-100,00"));
    EXPECT_FALSE(bens.TotaisConferem());
}

TEST(TBens, ItensFicamNoLugarEPosicaoInvalidaLanca) {
    TBens bens;
    TBemItem& primeiro = bens.Adicionar();
    primeiro.discriminacao = "primeiro";
    // Enough additions to force a growing contiguous array to move its elements, which would
    // change the address compared below.
    for (int i = 0; i < 1000; ++i) bens.Adicionar();
    EXPECT_EQ(primeiro.discriminacao, "primeiro");
    EXPECT_EQ(&bens.Item(0), &primeiro);
    EXPECT_EQ(bens.Itens().size(), 1001u);
    // With 1001 items the valid positions run from 0 to 1000. Both ends are checked, and a
    // negative position must throw too.
    EXPECT_THROW(bens.Item(1001), std::out_of_range);
    EXPECT_THROW(bens.Item(-1), std::out_of_range);
}
