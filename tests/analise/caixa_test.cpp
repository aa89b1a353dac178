/*
 * Checks the yearly cash-flow analysis of a tax declaration: money that came in (R1 to R5) against
 * money that went out (D1 to D6), and the surplus, adjusted surplus and shortfall drawn from them.
 * Each test fills a TDeclaracao in memory, runs TAnalisadorCaixa::Analisar on it and compares the
 * TResultadoCaixa with amounts worked out by hand. Results are read by position, so the order of
 * Recursos and Aplicacoes is part of what is tested. Some amounts in the full declaration are
 * decoys that must not reach the result. The later tests cover fallback sources, an empty
 * declaration and the boundary between surplus and shortfall.
 */
#include "analise/caixa.hpp"

#include <gtest/gtest.h>

#include "apoio.hpp"
#include "domain/declaracao.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

// An amount that was not informed. It differs from TValor::Zero(), which counts as informed, and
// several expectations below depend on that difference.
const TValor kAusente = TValor::Vazio();

// A declaration whose every source and use is known, worked by hand.
void MontarDeclaracaoCompleta(TDeclaracao& d) {
    // The exercise is the filing year; the analysis reports the year before it as the base year,
    // so 2025 gives 2024.
    d.Identificacao.exercicio = 2025;
    d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos = Reais(120000);
    d.RendPJ.Titular.Adicionar().rendRecebidoPJ = Reais(1);  // not read: the summary has the total
    d.RendIsentos.total = Reais(15000);
    d.Resumo.OutrasInformacoes.rendIsentosNaoTributaveis = Reais(999);        // not read
    d.Resumo.OutrasInformacoes.rendIsentosTributacaoExclusiva = Reais(3000);  // fallback of R3

    // Four assets, one per path: R4 takes the two reductions, 100000 + 20000 = 120000, and D1
    // takes only the car's 80000. The land rises by 400000 but is marked as a value update, so
    // that rise is not money spent and must stay out of D1.
    NovoBem(d.Bens, "01", "11", "Casa", Reais(300000), Reais(200000));  // reduction without sale 100000
    NovoBem(d.Bens, "04", "01", "CDB", Reais(50000), Reais(30000));     // financial reduction 20000
    NovoBem(d.Bens, "02", "01", "Carro", kAusente, Reais(80000));       // acquisition 80000
    NovoBem(d.Bens, "01", "12", "Terreno", Reais(100000), Reais(500000)).atualizadoValorBem = true;

    // Borrowing is current - previous + paid, taken debt by debt: 1500 - 1000 + 200 = 700 here.
    // The next debt gives 5000 - 10000 + 2000 = -3000, which counts as nothing borrowed instead of
    // lowering R5.
    TDividaItem& financiamento = d.Dividas.Adicionar();  // borrowed 700
    financiamento.valorExercicioAnterior = Reais(1000);
    financiamento.valorExercicioAtual = Reais(1500);
    financiamento.valorPgtoAnual = Reais(200);
    TDividaItem& emprestimo = d.Dividas.Adicionar();  // paid down, nothing borrowed
    emprestimo.valorExercicioAnterior = Reais(10000);
    emprestimo.valorExercicioAtual = Reais(5000);
    emprestimo.valorPgtoAnual = Reais(2000);
    d.Dividas.totalExercicioAnterior = Reais(11000);
    d.Dividas.totalExercicioAtual = Reais(6500);
    d.Dividas.totalPgtoAnual = Reais(2200);

    // D3 adds these three parts: 18000 + 1500 + 500 = 20000. The complementary tax is left unset
    // here and is exercised by the fallback test.
    d.Resumo.CalculoImposto.totalImpostoPago = Reais(18000);
    d.Resumo.CalculoImposto.saldoImpostoPagar = Reais(1500);
    d.ImpostoPago.impostoPagoExterior = Reais(500);

    // Item(0) is the company sheet added above for the income decoy, so that line has to run
    // first. The summary's official pension stays unset, which makes D4 come from the sheets: 9000
    // + 1000 = 10000.
    d.RendPJ.Titular.Item(0).contribuicaoPrevOficial = Reais(9000);
    d.RendPJ.Dependentes.Adicionar().contribuicaoPrevOficial = Reais(1000);

    d.Pagamentos.Adicionar().valorPago = Reais(4000);
    // The whole 1000 is non-deductible yet still left the taxpayer's pocket, so D5 expects 4000 +
    // 1000 = 5000.
    TPagamentoItem& naoDedutivel = d.Pagamentos.Adicionar();
    naoDedutivel.valorPago = Reais(1000);
    naoDedutivel.parcelaNaoDedutivel = Reais(1000);

    // D6 uses the gross ECA amount: 300 + 200 + 100 + 400 = 1000. Adding the net 150 as well would
    // give 1150.
    d.Doacoes.totalDeducaoIncentivo = Reais(300);
    d.Doacoes.totalDeducaoIncentivoBrutoEca = Reais(200);
    d.Doacoes.totalDeducaoIncentivoLiquidoEca = Reais(150);  // the net amount is not added
    d.Doacoes.totalDeducaoIncentivoBrutoIdoso = Reais(100);
    d.Doacoes.totalDoacoesEleitorais = Reais(400);
}

}  // namespace

TEST(TAnalisadorCaixa, AnaliseCompletaCalculadaAMao) {
    TDeclaracao d;
    MontarDeclaracaoCompleta(d);
    const TResultadoCaixa r = TAnalisadorCaixa().Analisar(d);

    EXPECT_EQ(r.Exercicio, 2025);
    EXPECT_EQ(r.AnoBase, 2024);
    EXPECT_TRUE(r.TemDados);
    const TValor recursos[] = {Reais(120000), Reais(15000), Reais(3000), Reais(120000), Reais(700)};
    const TValor aplicacoes[] = {Reais(80000), Reais(2200), Reais(20000),
                                 Reais(10000), Reais(5000), Reais(1000)};
    // Only index 3, R4, is highlighted, because part of its reductions has no sale behind it. The
    // trace names the line's code when a comparison fails.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(r.Recursos[i].Codigo);
        EXPECT_EQ(r.Recursos[i].Valor, recursos[i]);
        EXPECT_EQ(r.Recursos[i].Destaque, i == 3);
    }
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(r.Aplicacoes[i].Codigo);
        EXPECT_EQ(r.Aplicacoes[i].Valor, aplicacoes[i]);
        EXPECT_FALSE(r.Aplicacoes[i].Destaque);
    }
    // 258700 - 118200 leaves 140500. Taking off the 100000 of the house's reduction without sale
    // gives the adjusted 40500; the CDB's 20000 is not taken off.
    EXPECT_EQ(r.TotalRecursos, Reais(258700));
    EXPECT_EQ(r.TotalAplicacoes, Reais(118200));
    EXPECT_EQ(r.Sobra, Reais(140500));
    EXPECT_EQ(r.ReducoesSemAlienacao, Reais(100000));
    EXPECT_EQ(r.SobraAjustada, Reais(40500));
    EXPECT_EQ(r.Descoberto, TValor::Zero());
    EXPECT_FALSE(r.TemDescoberto());
    // (700 borrowed - 2200 paid) - (6500 - 11000 declared change) = 3000.
    EXPECT_EQ(r.DiferencaDividas, Reais(3000));
}

TEST(TAnalisadorCaixa, CodigosLegendasEOrigens) {
    struct Caso {
        const char* codigo;
        const char* descricao;
        const char* origem;
    };
    const Caso casos[] = {
        {"R1", "Rendimentos tributaveis brutos", "resumo/rendimentosTributaveisDeducoes/@totalRendimentos"},
        {"R2", "Isentos e nao tributaveis", "rendIsentos/@total"},
        {"R3", "Tributacao exclusiva", "rendTributacaoExclusiva/@total"},
        {"R4", "Baixas e reducoes de bens", "bens/item \xE2\x80\x94 soma das reducoes"},
        {"R5", "Captacao de dividas", "dividas/item \xE2\x80\x94 atual - anterior + pago"},
        {"D1", "Aquisicoes e acrescimos de bens", "bens/item \xE2\x80\x94 soma dos acrescimos"},
        {"D2", "Amortizacao de dividas", "dividas/@totalPgtoAnual"},
        {"D3", "Imposto de renda pago",
         "calculoImposto/@totalImpostoPago + @saldoImpostoPagar + complementar + exterior"},
        {"D4", "Previdencia oficial", "resumo/rendimentosTributaveisDeducoes/@previdenciaOficial"},
        {"D5", "Pagamentos efetuados", "pagamentos/item/@valorPago \xE2\x80\x94 dedutiveis e nao dedutiveis"},
        {"D6", "Doacoes", "doacoes + ECA + Idoso + eleitorais"},
    };
    // The origin texts stay the same whether the amount came from the first
    // place or from its fallback.
    TDeclaracao completa, vazia;
    MontarDeclaracaoCompleta(completa);
    for (const TDeclaracao* d : {&completa, &vazia}) {
        const TResultadoCaixa r = TAnalisadorCaixa().Analisar(*d);
        for (size_t i = 0; i < 11; ++i) {
            // The expected rows list the five sources and then the six uses, so row 5 (D1) maps to
            // Aplicacoes[0] and row 10 (D6) to Aplicacoes[5].
            const TParcela& p = i < 5 ? r.Recursos[i] : r.Aplicacoes[i - 5];
            SCOPED_TRACE(casos[i].codigo);
            EXPECT_EQ(p.Codigo, casos[i].codigo);
            EXPECT_EQ(p.Descricao, casos[i].descricao);
            EXPECT_EQ(p.Origem, casos[i].origem);
        }
    }
}

// The preferred fields are left unset, so the amounts must come from the second place looked at.
// R1 becomes 40000 + 2000 + 500 = 42500 and D2 becomes 300 + 200 = 500.
TEST(TAnalisadorCaixa, AlternativasQuandoOPrimeiroValorFalta) {
    TDeclaracao d;
    // R1 from the company-income sheets, holder plus dependants.
    d.RendPJ.Titular.Adicionar().rendRecebidoPJ = Reais(40000);
    d.RendPJ.Titular.Adicionar().rendRecebidoPJ = Reais(2000);
    d.RendPJ.Dependentes.Adicionar().rendRecebidoPJ = Reais(500);
    d.Resumo.OutrasInformacoes.rendIsentosNaoTributaveis = Reais(7000);
    // D2 from the debts' payments when the sheet has no declared total.
    d.Dividas.Adicionar().valorPgtoAnual = Reais(300);
    d.Dividas.Adicionar().valorPgtoAnual = Reais(200);
    // D3 adds the complementary tax even when the other parts are absent.
    d.ImpostoPago.impostoComplementar = Reais(250);

    const TResultadoCaixa r = TAnalisadorCaixa().Analisar(d);
    EXPECT_EQ(r.Recursos[0].Valor, Reais(42500));
    EXPECT_EQ(r.Recursos[1].Valor, Reais(7000));
    // With neither source of R3 filled in, the line must stay uninformed, not turn into an
    // informed zero.
    EXPECT_FALSE(r.Recursos[2].Valor.Informado);
    EXPECT_EQ(r.Aplicacoes[1].Valor, Reais(500));
    EXPECT_EQ(r.Aplicacoes[2].Valor, Reais(250));
}

TEST(TAnalisadorCaixa, PrevidenciaDaDeclaracaoSimplificadaVemDasFichas) {
    // A simplified declaration keeps the summary's official pension at an
    // informed zero; the contributions are only on the company sheets.
    struct Caso {
        const char* nome;
        TOpcaoTributacao opcao;
        TValor resumo;
        TValor d4;
    };
    // The sum of the two sheets filled in the loop, 3.000,00 + 317,94. In the last row the
    // summary's 5000 must win although the sheets hold this different amount.
    const TValor fichas = TValor::DeTexto("3.317,94");
    const Caso casos[] = {
        {"simplificada com zero no resumo", TOpcaoTributacao::otDescontoSimplificado, TValor::Zero(), fichas},
        {"resumo ausente", TOpcaoTributacao::otNaoInformada, kAusente, fichas},
        {"completa com o resumo informado", TOpcaoTributacao::otDeducoesLegais, Reais(5000), Reais(5000)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDeclaracao d;
        d.Identificacao.tipoDeclaracao = c.opcao;
        d.Resumo.RendimentosTributaveisDeducoes.previdenciaOficial = c.resumo;
        d.RendPJ.Titular.Adicionar().contribuicaoPrevOficial = TValor::DeTexto("3.000,00");
        d.RendPJ.Dependentes.Adicionar().contribuicaoPrevOficial = TValor::DeTexto("317,94");
        const TResultadoCaixa r = TAnalisadorCaixa().Analisar(d);
        EXPECT_EQ(r.Aplicacoes[3].Valor, c.d4);
    }
}

// An empty declaration yields usable totals: the single lines read directly from a field stay
// uninformed, while sums and differences equal zero. The monthly surplus must be zero too.
TEST(TAnalisadorCaixa, DeclaracaoSemValores) {
    TDeclaracao d;
    d.Vazia = true;
    const TResultadoCaixa r = TAnalisadorCaixa().Analisar(d);
    EXPECT_FALSE(r.TemDados);
    EXPECT_FALSE(r.Recursos[1].Valor.Informado);
    EXPECT_FALSE(r.Aplicacoes[2].Valor.Informado);
    // Sheet sums start from an informed zero, so the totals are informed.
    for (const TValor& v : {r.TotalRecursos, r.TotalAplicacoes, r.Sobra, r.SobraAjustada, r.Descoberto,
                            r.ReducoesSemAlienacao, r.DiferencaDividas})
        EXPECT_EQ(v, TValor::Zero());
    EXPECT_FALSE(r.TemDescoberto());
    EXPECT_EQ(r.SobraMensal(), TValor::Zero());
}

TEST(TAnalisadorCaixa, DescobertoEDestaque) {
    struct Caso {
        const char* nome;
        const char* grupo;  // of an asset that fell from 300000,00 to 200000,00
        int64_t fontes;     // taxable income
        int64_t usos;       // tax paid
        TValor sobra;
        TValor descoberto;
        TValor reducoesSemAlienacao;
        bool destaque;
    };
    // The first two rows straddle the limit: 50000 - 60000 is a shortfall of 10000, while 60000 -
    // 60000 is none. The last two have the same 100000 fall in value and differ only in the
    // asset's group: "01" counts it as a reduction without sale and highlights R4, "04" does
    // neither.
    const Caso casos[] = {
        {"descoberto", nullptr, 50000, 60000, Reais(-10000), Reais(10000), Reais(0), false},
        {"sobra zero", nullptr, 60000, 60000, Reais(0), Reais(0), Reais(0), false},
        {"imovel reduzido", "01", 0, 0, Reais(100000), Reais(0), Reais(100000), true},
        {"aplicacao resgatada", "04", 0, 0, Reais(100000), Reais(0), Reais(0), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDeclaracao d;
        d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos = Reais(c.fontes);
        d.Resumo.CalculoImposto.totalImpostoPago = Reais(c.usos);
        // The null check must come first, since NovoBem takes a std::string and one cannot be
        // built from a null pointer.
        if (c.grupo != nullptr) NovoBem(d.Bens, c.grupo, "01", "Bem", Reais(300000), Reais(200000));
        const TResultadoCaixa r = TAnalisadorCaixa().Analisar(d);
        EXPECT_EQ(r.Sobra, c.sobra);
        EXPECT_EQ(r.Descoberto, c.descoberto);
        EXPECT_EQ(r.TemDescoberto(), c.descoberto.ComoNumero() > 0);
        EXPECT_EQ(r.ReducoesSemAlienacao, c.reducoesSemAlienacao);
        // For the "01" row this is 100000 - 100000 = 0, so the reduction cancels the whole
        // surplus; in the other rows nothing is taken off and both figures agree.
        EXPECT_EQ(r.SobraAjustada, TValor::Subtrair(c.sobra, c.reducoesSemAlienacao));
        EXPECT_EQ(r.Recursos[3].Destaque, c.destaque);
    }
}
