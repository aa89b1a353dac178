/*
 * Covers the whole tax declaration: the layout of its parts, the state of a new one, and the
 * totals it works out from them. A total takes the first informed amount along a chain of sources,
 * so the rows play absent against informed zero. Net worth and its variation build on those
 * totals, and are tested with sources of different kinds mixed in one declaration.
 */
#include "domain/declaracao.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

// Fills one total's chain: the sheet's declared total, the summary's total and
// two items of the sheet.
template <typename Folha, typename Item>
std::function<void(TDeclaracao&, const TValor&, const TValor&, const TValor&)> Preenchedor(
    Folha TDeclaracao::*folha, TValor Folha::*declarado, TValor TOutrasInformacoes::*resumo,
    TValor Item::*valor) {
    // Captures by value: the returned function outlives this call, so references to the member
    // pointers would dangle.
    return [=](TDeclaracao& d, const TValor& vDeclarado, const TValor& vResumo, const TValor& vItem) {
        // The .* operators group from the left, so this picks the sheet and then its total. A
        // function call binds tighter than .*, which is why the Adicionar lines below need
        // parentheses around the sheet.
        d.*folha.*declarado = vDeclarado;
        d.Resumo.OutrasInformacoes.*resumo = vResumo;
        (d.*folha).Adicionar().*valor = vItem;
        (d.*folha).Adicionar().*valor = vItem;
    };
}

}  // namespace

// The parts are created in the order of the declaration's sheets and freed in
// reverse; members are constructed in declaration order and destroyed in
// reverse, so that order is the order of their addresses.
TEST(TDeclaracao, PartesNaOrdemDeCriacao) {
    const auto d = std::make_unique<TDeclaracao>();
    // The parts have different types, so they are kept as untyped addresses; the rows must follow
    // the members' order of declaration. A part added to the declaration belongs here at its own
    // place.
    const void* partes[] = {
        &d->Identificacao, &d->Contribuinte,
        &d->Dependentes,   &d->RendPJ,
        &d->RendPFTitular, &d->RendPFDependentes,
        &d->RendAcm,       &d->RendPJExigibilidade,
        &d->RendIsentos,   &d->RendTributacaoExclusiva,
        &d->ImpostoPago,   &d->Pagamentos,
        &d->Bens,          &d->Dividas,
        &d->Resumo,        &d->Comparativo,
        &d->Doacoes,
    };
    // Stops the test if a part was dropped from or added to the list without updating the count.
    ASSERT_EQ(std::size(partes), 17u);
    for (size_t i = 1; i < std::size(partes); ++i) {
        SCOPED_TRACE(i);
        // std::less gives a total order over pointers, also where the built-in < leaves the result
        // unspecified.
        EXPECT_TRUE(std::less<const void*>()(partes[i - 1], partes[i]));
    }
    EXPECT_TRUE(std::less<const void*>()(&d->RendPJ.Titular, &d->RendPJ.Dependentes));
    EXPECT_TRUE(std::less<const void*>()(&d->Resumo.OutrasInformacoes, &d->Resumo.CalculoImposto));
    EXPECT_TRUE(
        std::less<const void*>()(&d->Resumo.CalculoImposto, &d->Resumo.RendimentosTributaveisDeducoes));
}

TEST(TDeclaracao, NovaDeclaracaoVaziaComTotaisZeroInformados) {
    const auto d = std::make_unique<TDeclaracao>();
    EXPECT_TRUE(d->Identificacao.cpf.Vazio());
    EXPECT_EQ(d->Identificacao.exercicio, 0);
    EXPECT_EQ(d->Identificacao.tipoDeclaracao, TOpcaoTributacao::otNaoInformada);
    EXPECT_EQ(d->Identificacao.tipoDeclaracaoAES, TTipoDeclaracao::tdNaoInformado);
    EXPECT_EQ(d->Identificacao.resultadoDeclaracao, TResultadoDeclaracao::rdNaoInformado);
    EXPECT_FALSE(d->Identificacao.Transmitida());
    EXPECT_EQ(d->Dependentes.Quantidade(), 0);
    EXPECT_EQ(d->RendPJ.Quantidade(), 0);
    EXPECT_EQ(d->Pagamentos.Quantidade(), 0);
    EXPECT_EQ(d->Bens.Quantidade(), 0);
    EXPECT_EQ(d->Dividas.Quantidade(), 0);
    EXPECT_EQ(d->RendIsentos.Quadros.Quantidade(), 0);
    // Months are asked for by 1 to 12, but the month number stored in each stays 0 until it is
    // filled in.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(d->RendPFTitular.Mes(m).mes, 0);
    EXPECT_FALSE(d->Resumo.CalculoImposto.impostoRestituir.Informado);
    EXPECT_FALSE(d->DataHoraSalvamento.Informada);
    // Vazia is a flag set from outside, not worked out from the contents: a new declaration with
    // no items is still not Vazia and TemDados is true. Only setting the flag, as at the end of
    // this test, turns TemDados off.
    EXPECT_FALSE(d->Vazia);
    EXPECT_TRUE(d->TemDados());

    // These totals come out as zero even though no source was filled in, unlike impostoRestituir
    // above, which is read as stored and stays absent.
    for (const TValor& total :
         {d->TotalBensAtual(), d->TotalBensAnterior(), d->TotalDividasAtual(), d->TotalDividasAnterior(),
          d->PatrimonioLiquidoAtual(), d->PatrimonioLiquidoAnterior(), d->VariacaoPatrimonial(),
          d->TotalRendimentos()})
        EXPECT_EQ(total, TValor::Zero());

    d->Vazia = true;
    EXPECT_FALSE(d->TemDados());
}

// Each of the four totals: the sheet's declared total, else the summary's,
// else the sum of the items; an informed zero stops the chain.
TEST(TDeclaracao, TotaisComReservaTomamOPrimeiroInformado) {
    using Preencher = std::function<void(TDeclaracao&, const TValor&, const TValor&, const TValor&)>;
    struct Total {
        const char* nome;
        // A pointer to a const member function, so that one loop can run the same rows over the
        // four totals.
        TValor (TDeclaracao::*total)() const;
        Preencher preencher;
    };
    const Total totais[] = {
        {"bens atual", &TDeclaracao::TotalBensAtual,
         Preenchedor(&TDeclaracao::Bens, &TBens::totalExercicioAtual,
                     &TOutrasInformacoes::bensDireitosExercicioAtual, &TBemItem::valorExercicioAtual)},
        {"bens anterior", &TDeclaracao::TotalBensAnterior,
         Preenchedor(&TDeclaracao::Bens, &TBens::totalExercicioAnterior,
                     &TOutrasInformacoes::bensDireitosExercicioAnterior, &TBemItem::valorExercicioAnterior)},
        {"dividas atual", &TDeclaracao::TotalDividasAtual,
         Preenchedor(&TDeclaracao::Dividas, &TDividas::totalExercicioAtual,
                     &TOutrasInformacoes::dividasOnusReaisExercicioAtual, &TDividaItem::valorExercicioAtual)},
        {"dividas anterior", &TDeclaracao::TotalDividasAnterior,
         Preenchedor(&TDeclaracao::Dividas, &TDividas::totalExercicioAnterior,
                     &TOutrasInformacoes::dividasOnusReaisExercicioAnterior,
                     &TDividaItem::valorExercicioAnterior)},
    };
    struct Caso {
        const char* declarado;
        const char* resumo;
        const char* item;  // two items of this value
        const char* esperado;
    };
    // The sheet's total wins even when the summary differs; with both absent the items give 50,00
    // + 50,00 = 100,00. An informed 0,00 in either place is an answer, so the later sources are
    // not consulted. In the last row the two items exist but hold absent amounts, and the total is
    // still zero.
    const Caso casos[] = {
        {"100,00", "200,00", "50,00", "100,00"},
        {"", "200,00", "50,00", "200,00"},
        {"", "", "50,00", "100,00"},
        {"0,00", "200,00", "50,00", "0,00"},
        {"", "0,00", "50,00", "0,00"},
        {"", "", "", "0,00"},
    };
    for (const auto& t : totais) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(t.nome) + ": " + c.declarado + " / " + c.resumo + " / " + c.item);
            // A new declaration for each row, since the filler appends items and they would pile
            // up.
            TDeclaracao d;
            t.preencher(d, V(c.declarado), V(c.resumo), V(c.item));
            EXPECT_EQ((d.*t.total)(), V(c.esperado));
        }
    }
}

// Each amount comes from a different place. Current: the sheet's 1.000,00 less the single debt
// item of 150,00 is 850,00. Previous: the sheet's 800,00 less the summary's debts of 300,00 is
// 500,00. The variation is current minus previous, 350,00.
TEST(TDeclaracao, PatrimonioLiquidoEVariacao) {
    TDeclaracao d;
    d.Bens.totalExercicioAnterior = V("800,00");
    d.Bens.totalExercicioAtual = V("1.000,00");
    d.Resumo.OutrasInformacoes.dividasOnusReaisExercicioAnterior = V("300,00");
    d.Dividas.Adicionar().valorExercicioAtual = V("150,00");
    EXPECT_EQ(d.PatrimonioLiquidoAtual(), V("850,00"));
    EXPECT_EQ(d.PatrimonioLiquidoAnterior(), V("500,00"));
    EXPECT_EQ(d.VariacaoPatrimonial(), V("350,00"));
}

TEST(TDeclaracao, TotalRendimentosComReservaDoResumo) {
    struct Caso {
        const char* tributaveis;
        const char* isentos;
        const char* isentosResumo;
        const char* exclusivos;
        const char* exclusivosResumo;
        const char* esperado;
    };
    // Taxable income comes from the summary; exempt and exclusive income come from their own
    // sheets and fall back to the summary only when absent there. The 9.999,00 in the first row
    // must therefore be ignored: 1.000,00 + 200,00 + 30,00. In the third row the informed zeros
    // block the fallback and leave 1.000,00.
    const Caso casos[] = {
        {"1.000,00", "200,00", "9.999,00", "30,00", "9.999,00", "1.230,00"},
        {"1.000,00", "", "200,00", "", "30,00", "1.230,00"},
        {"1.000,00", "0,00", "200,00", "0,00", "30,00", "1.000,00"},
        {"", "", "200,00", "", "", "200,00"},
        {"", "", "", "", "", "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tributaveis) + "+" + c.isentos + "/" + c.isentosResumo + "+" +
                     c.exclusivos + "/" + c.exclusivosResumo);
        TDeclaracao d;
        d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos = V(c.tributaveis);
        d.RendIsentos.total = V(c.isentos);
        d.Resumo.OutrasInformacoes.rendIsentosNaoTributaveis = V(c.isentosResumo);
        d.RendTributacaoExclusiva.total = V(c.exclusivos);
        d.Resumo.OutrasInformacoes.rendIsentosTributacaoExclusiva = V(c.exclusivosResumo);
        EXPECT_EQ(d.TotalRendimentos(), V(c.esperado));
    }
}

TEST(TIdentificadorDeclaracao, TransmitidaEAnoBase) {
    struct Caso {
        const char* recibo;
        bool transmitida;
    };
    // After trimming, a receipt that is empty or made of exactly ten zeros means not transmitted.
    // Nine zeros do count as a receipt, so the test is on the whole text and not on its numeric
    // value.
    const Caso casos[] = {
        {"", false},         {"   ", false},       {"0000000000", false}, {" 0000000000 ", false},
        {"000000000", true}, {"1234567890", true}, {"0000000001", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recibo);
        TIdentificadorDeclaracao id;
        id.numReciboTransmitido = c.recibo;
        EXPECT_EQ(id.Transmitida(), c.transmitida);
    }
    TIdentificadorDeclaracao id;
    id.exercicio = 2025;
    EXPECT_EQ(id.AnoBase(), 2024);
    // An exercise of 0 means not filled in, so the base year stays 0 instead of becoming -1.
    id.exercicio = 0;
    EXPECT_EQ(id.AnoBase(), 0);
}
