/*
 * Checks the figures that TAnalisadorPatrimonio::Analisar draws from a current and a previous
 * declaration: totals, net wealth, pairs of assets and the sums of movements between the two
 * years. Each test fills declarations by hand, calls Analisar once and compares the result with
 * amounts worked out from those assets. The cases are both declarations present, the previous one
 * null and the current one null.
 */
#include "analise/patrimonio.hpp"

#include <gtest/gtest.h>

#include "apoio.hpp"
#include "domain/declaracao.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

const TValor kAusente = TValor::Vazio();

}  // namespace

TEST(TAnalisadorPatrimonio, SomasDosMovimentosEDuvidas) {
    TDeclaracao anterior;
    // The indice values are what indiceAnterior in the current assets refers to. The six amounts
    // add up to 505000, the previous total set further down.
    NovoBem(anterior.Bens, "01", "11", "Apartamento centro", kAusente, Reais(300000)).indice = "1";
    NovoBem(anterior.Bens, "06", "01", "Conta corrente banco X", kAusente, Reais(10000)).indice = "2";
    NovoBem(anterior.Bens, "02", "01", "Carro antigo", kAusente, Reais(40000)).indice = "3";
    NovoBem(anterior.Bens, "04", "02", "CDB", kAusente, Reais(50000)).indice = "4";
    NovoBem(anterior.Bens, "01", "12", "Terreno rural", kAusente, Reais(100000)).indice = "5";
    NovoBem(anterior.Bens, "03", "01", "Quotas empresa", kAusente, Reais(5000)).indice = "6";

    TDeclaracao atual;
    atual.Identificacao.exercicio = 2025;
    // Stage 1, a property that lost value: reduction without a sale.
    NovoBem(atual.Bens, "01", "11", "Apto", Reais(300000), Reais(280000)).indiceAnterior = "1";
    // Stage 4, a bank balance that fell: redemption.
    NovoBem(atual.Bens, "06", "01", "Saldo", Reais(10000), Reais(4000));
    // Stage 6, doubtful, a valuation.
    NovoBem(atual.Bens, "04", "02", "Aplicacao LCA", kAusente, Reais(65000));
    // Stage 5, doubtful, revalued: enters no sum.
    NovoBem(atual.Bens, "01", "12", "Terreno rural lote", kAusente, Reais(400000)).atualizadoValorBem = true;
    // Acquisitions, one of an unidentified group.
    NovoBem(atual.Bens, "08", "01", "Bitcoin", kAusente, Reais(30000));
    NovoBem(atual.Bens, "55", "01", "Outro", Reais(0), Reais(1000));
    // Stage 1, kept.
    NovoBem(atual.Bens, "03", "01", "Quotas empresa", kAusente, Reais(5000)).indiceAnterior = "6";
    // The totals are set by hand and agree with the assets: 280000 + 4000 + 65000 + 400000 + 30000
    // + 1000 + 5000 = 785000.
    atual.Bens.totalExercicioAnterior = Reais(505000);
    atual.Bens.totalExercicioAtual = Reais(785000);
    atual.Dividas.totalExercicioAnterior = Reais(20000);
    atual.Dividas.totalExercicioAtual = Reais(15000);

    const TResultadoPatrimonio r = TAnalisadorPatrimonio().Analisar(&atual, &anterior);
    EXPECT_EQ(r.Exercicio, 2025);
    EXPECT_EQ(r.AnoBase, 2024);
    EXPECT_TRUE(r.TemDados);
    EXPECT_EQ(r.BensAtual, Reais(785000));
    EXPECT_EQ(r.BensAnterior, Reais(505000));
    EXPECT_EQ(r.DividasAtual, Reais(15000));
    EXPECT_EQ(r.DividasAnterior, Reais(20000));
    // Net wealth is assets less debts: 785000 - 15000 = 770000 now and 505000 - 20000 = 485000
    // before, a change of 285000.
    EXPECT_EQ(r.PatrimonioAtual, Reais(770000));
    EXPECT_EQ(r.PatrimonioAnterior, Reais(485000));
    EXPECT_EQ(r.VariacaoPatrimonial, Reais(285000));

    // Seven current assets give seven pairs in their own order; the old car, which none of them
    // matched, follows as the eighth.
    ASSERT_EQ(r.Pares.size(), 8u);
    EXPECT_EQ(r.Pares[1].Estagio, TEstagioCasamento::ecPonteDeValor);
    EXPECT_EQ(r.Pares[2].Estagio, TEstagioCasamento::ecUnicoDoTipo);
    EXPECT_EQ(r.Pares[3].Estagio, TEstagioCasamento::ecSimilaridade);
    EXPECT_EQ(r.Pares[7].BemAnterior, &anterior.Bens.Item(2));

    // Bitcoin at 30000 plus the group 55 asset at 1000.
    EXPECT_EQ(r.Aquisicoes, Reais(31000));
    EXPECT_EQ(r.Baixas, Reais(40000));
    // The investment rose from 50000 to 65000. The land's rise of 300000 stays out because that
    // asset is marked as revalued.
    EXPECT_EQ(r.Valorizacoes, Reais(15000));
    // The flat lost 20000 and the bank balance 6000, but only the flat's part counts below as a
    // reduction without a sale.
    EXPECT_EQ(r.Reducoes, Reais(26000));
    EXPECT_EQ(r.ReducoesSemAlienacao, Reais(20000));
    EXPECT_EQ(r.QtdReducoesSemAlienacao, 1);
    EXPECT_EQ(r.ParesDuvidosos, 2);

    // The position is the group number. Group 55 falls into position 0, and position 1 joins flat
    // and land: 280000 + 400000 = 680000.
    const TValor porGrupo[10] = {Reais(1000), Reais(680000), Reais(0), Reais(5000),  Reais(65000),
                                 Reais(0),    Reais(4000),   Reais(0), Reais(30000), Reais(0)};
    for (size_t g = 0; g < 10; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(r.TotaisPorGrupo[g], porGrupo[g]);
    }
}

TEST(TAnalisadorPatrimonio, SemDeclaracaoAnterior) {
    TDeclaracao atual;
    NovoBem(atual.Bens, "02", "01", "Moto", Reais(20000), Reais(15000));  // own snapshot: reduction
    NovoBem(atual.Bens, "06", "01", "Conta", Reais(9000), Reais(1000));   // own snapshot: redemption
    NovoBem(atual.Bens, "01", "11", "Casa", kAusente, Reais(90000));      // acquisition
    TAnalisadorPatrimonio analisador;
    // Without a previous declaration the comparison uses each asset's own previous value: 5000 off
    // the motorcycle plus 8000 off the account make the 13000 in reductions.
    const TResultadoPatrimonio r = analisador.Analisar(&atual, nullptr);
    ASSERT_EQ(r.Pares.size(), 3u);
    EXPECT_EQ(r.Baixas, TValor::Zero());
    EXPECT_EQ(r.ParesDuvidosos, 0);
    EXPECT_EQ(r.Aquisicoes, Reais(90000));
    EXPECT_EQ(r.Reducoes, Reais(13000));
    EXPECT_EQ(r.ReducoesSemAlienacao, Reais(5000));
    EXPECT_EQ(r.QtdReducoesSemAlienacao, 1);
    EXPECT_EQ(r.Valorizacoes, TValor::Zero());

    // A lower doubt limit is the analyser's own setting, not the matcher's.
    EXPECT_DOUBLE_EQ(analisador.LimiarDuvida, 0.8);
    EXPECT_DOUBLE_EQ(analisador.Casador.Limiar, 0.82);
}

TEST(TAnalisadorPatrimonio, SemDeclaracaoAtualResultadoLimpo) {
    TDeclaracao anterior;
    NovoBem(anterior.Bens, "01", "11", "Casa", kAusente, Reais(90000));
    // The previous asset alone must not become a pair or a write-off when there is no current
    // declaration.
    const TResultadoPatrimonio r = TAnalisadorPatrimonio().Analisar(nullptr, &anterior);
    EXPECT_EQ(r.Exercicio, 0);
    EXPECT_TRUE(r.Pares.empty());
    // Informado is tested instead of the amount, so a zero that was really computed would fail
    // here.
    EXPECT_FALSE(r.BensAtual.Informado);
    EXPECT_FALSE(r.Baixas.Informado);
    EXPECT_FALSE(r.TotaisPorGrupo[1].Informado);
    EXPECT_EQ(r.ParesDuvidosos, 0);
}
