/*
 * Checks how a tax return is turned into a fee: items are counted, each count is multiplied by its
 * price and the products are summed. Each test fills a TDeclaracao, passes it with a price table
 * to Calcular and reads the counts, the lines and the total. Counts, prices and active flags share
 * one index, the numeric value of TItemHonorario, so the literal arrays here depend on the order
 * of that enumeration. A count is kept even when its item yields no line.
 */
#include "analise/honorarios.hpp"

#include <gtest/gtest.h>

#include "apoio.hpp"
#include "domain/declaracao.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

// Reads a count by the item's numeric value, the same index that the price table uses.
int Contagem(const TResultadoHonorario& r, TItemHonorario item) {
    return r.Contagens[static_cast<size_t>(item)];
}

}  // namespace

TEST(TCalculadoraHonorarios, ContaEPrecificaUmaDeclaracaoSimplificada) {
    TDeclaracao d;
    d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otDescontoSimplificado;
    d.Dependentes.Adicionar();
    d.Dependentes.Adicionar();
    d.RendPJ.Titular.Adicionar();
    d.RendPJ.Titular.Adicionar();
    // Paying sources of the holder and of the dependents go into one count: 2 + 1 = 3.
    d.RendPJ.Dependentes.Adicionar();
    d.RendPFTitular.Mes(1).alugueis = Reais(2000);
    d.RendPFTitular.Mes(2).alugueis = Reais(2000);
    d.RendPFTitular.Mes(3).livroCaixa = Reais(100);  // a deduction alone does not count
    // Exempt income is counted by its entries, so two entries give 2 whatever their amounts.
    d.RendIsentos.Quadros.Adicionar("lucros");
    d.RendIsentos.Quadros.Adicionar("poupanca");
    d.RendTributacaoExclusiva.Quadros.Adicionar("aplicacoes");
    d.Pagamentos.Adicionar();
    d.Pagamentos.Adicionar();
    for (int i = 0; i < 3; ++i) NovoBem(d.Bens, "01", "11", "Bem", TValor::Vazio(), Reais(1));
    d.Dividas.Adicionar();
    // A given zero must not count as an incentive donation.
    d.Doacoes.totalDeducaoIncentivo = TValor::Zero();

    TTabelaPrecos tabela = TabelaPrecosPadrao();
    // In item order: 500 is the full base and 300 the simplified one. The full base has the
    // highest price, so charging the wrong base would show in the total.
    const int64_t precos[] = {500, 300, 50, 40, 30, 10, 10, 5, 8, 8, 20};
    for (size_t i = 0; i < 11; ++i) tabela.Precos[i] = Reais(precos[i]);
    // Switching the item off leaves its count of 1 in place but removes its line and its 8 from
    // the total.
    tabela.Ativos[static_cast<size_t>(TItemHonorario::ihDivida)] = false;

    const TResultadoHonorario r = TCalculadoraHonorarios().Calcular(&d, tabela);
    const int contagens[] = {0, 1, 2, 3, 2, 2, 1, 2, 3, 1, 0};
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Contagens[i], contagens[i]);
    }
    // Lines in item order, only for active items with a count.
    const TItemHonorario itens[] = {TItemHonorario::ihBaseSimplificada, TItemHonorario::ihDependente,
                                    TItemHonorario::ihFontePJ,          TItemHonorario::ihCarneLeaoMes,
                                    TItemHonorario::ihRendIsento,       TItemHonorario::ihRendExclusivo,
                                    TItemHonorario::ihPagamento,        TItemHonorario::ihBem};
    // Stops the test here if the number of lines is wrong, because the loop below would read past
    // the end.
    ASSERT_EQ(r.Linhas.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.Linhas[i].Item, itens[i]);
    // The second line is for dependents: 2 * 50 = 100.
    EXPECT_EQ(r.Linhas[1].Subtotal, Reais(100));
    // The base 300, then 2 * 50, 3 * 40, 2 * 30, 2 * 10, 1 * 10, 2 * 5 and 3 * 8, which makes 644.
    EXPECT_EQ(r.Total, Reais(300 + 100 + 120 + 60 + 20 + 10 + 10 + 24));
    // The calculation leaves the agreed amount unset, even when there is a total.
    EXPECT_FALSE(r.ValorCombinado.Informado);
}

TEST(TCalculadoraHonorarios, MesesComValores) {
    struct Caso {
        const char* nome;
        void (*preencher)(TDeclaracao&);
        int meses;
    };
    // A month counts when the holder or a dependent has a non-zero income or carneLeao in it. The
    // sign does not matter, so -1 counts.
    const Caso casos[] = {
        {"nada", [](TDeclaracao&) {}, 0},
        {"so dependente recebeu de pessoa fisica",
         [](TDeclaracao& d) { d.RendPFDependentes.Mes(5).pessoaFisica = Reais(1); }, 1},
        {"carne-leao pago", [](TDeclaracao& d) { d.RendPFTitular.Mes(12).carneLeao = Reais(10); }, 1},
        {"exterior e outros",
         [](TDeclaracao& d) {
             d.RendPFTitular.Mes(1).exterior = Reais(10);
             d.RendPFTitular.Mes(2).outros = Reais(10);
         },
         2},
        {"titular e dependente no mesmo mes contam uma vez",
         [](TDeclaracao& d) {
             // Both entries fall in month 7, so the result is one month, not two entries.
             d.RendPFTitular.Mes(7).alugueis = Reais(10);
             d.RendPFDependentes.Mes(7).pessoaFisica = Reais(10);
         },
         1},
        {"valor negativo conta", [](TDeclaracao& d) { d.RendPFTitular.Mes(3).outros = Reais(-1); }, 1},
        {"so deducoes nao contam",
         [](TDeclaracao& d) {
             // None of these fields makes a month count. That includes darfPago, although a paid
             // carneLeao does.
             TMesRendPF& m = d.RendPFTitular.Mes(4);
             m.livroCaixa = Reais(100);
             m.previdencia = Reais(100);
             m.dependentes = Reais(100);
             m.pensao = Reais(100);
             m.darfPago = Reais(100);
             m.impostoPagoCompensarExterior = Reais(100);
             d.RendPFDependentes.Mes(4).previdencia = Reais(100);
         },
         0},
        {"zeros informados nao contam",
         [](TDeclaracao& d) { d.RendPFTitular.Mes(6).alugueis = TValor::Zero(); }, 0},
        {"todos os meses",
         [](TDeclaracao& d) {
             // Months are numbered from 1 to 12, not from 0.
             for (int m = 1; m <= 12; ++m) d.RendPFTitular.Mes(m).pessoaFisica = Reais(1);
         },
         12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDeclaracao d;
        c.preencher(d);
        const TResultadoHonorario r = TCalculadoraHonorarios().Calcular(&d, TabelaPrecosPadrao());
        EXPECT_EQ(Contagem(r, TItemHonorario::ihCarneLeaoMes), c.meses);
    }
}

TEST(TCalculadoraHonorarios, BaseEDoacaoDeIncentivo) {
    struct Caso {
        const char* nome;
        TOpcaoTributacao opcao;
        TValor incentivo;
        int completa;
        int simplificada;
        int doacao;
    };
    // With no tax option given, neither base is charged. For the donation any non-zero amount
    // counts once, be it one cent or -5.
    const Caso casos[] = {
        {"deducoes legais", TOpcaoTributacao::otDeducoesLegais, TValor::Vazio(), 1, 0, 0},
        {"sem opcao", TOpcaoTributacao::otNaoInformada, TValor::Zero(), 0, 0, 0},
        {"doacao de um centavo", TOpcaoTributacao::otDescontoSimplificado, TValor::DeCentavos(1), 0, 1, 1},
        {"doacao negativa", TOpcaoTributacao::otDeducoesLegais, Reais(-5), 1, 0, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDeclaracao d;
        d.Identificacao.tipoDeclaracao = c.opcao;
        d.Doacoes.totalDeducaoIncentivo = c.incentivo;
        const TResultadoHonorario r = TCalculadoraHonorarios().Calcular(&d, TabelaPrecosPadrao());
        EXPECT_EQ(Contagem(r, TItemHonorario::ihBaseCompleta), c.completa);
        EXPECT_EQ(Contagem(r, TItemHonorario::ihBaseSimplificada), c.simplificada);
        EXPECT_EQ(Contagem(r, TItemHonorario::ihDoacaoIncentivo), c.doacao);
        // The default table prices every counted item at 0,00: lines, no total.
        EXPECT_EQ(r.Linhas.size(), static_cast<size_t>(c.completa + c.simplificada + c.doacao));
        EXPECT_EQ(r.Total, TValor::Zero());
    }
}

TEST(TCalculadoraHonorarios, DeclaracaoVaziaOuAusente) {
    TDeclaracao d;
    d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otDeducoesLegais;
    NovoBem(d.Bens, "01", "11", "Casa", TValor::Vazio(), Reais(1));
    // The flag has to win over the content: the tax option and the asset set above would otherwise
    // give a base and an asset line.
    d.Vazia = true;
    TTabelaPrecos tabela = TabelaPrecosPadrao();
    // Non-zero prices make any stray count visible in the total; with the default zeros it would
    // go unnoticed there.
    tabela.Precos.fill(Reais(100));
    // The casts give both list elements one type, without which the loop could not deduce it from
    // a pointer and nullptr. An empty return and a null one must give the same blank result.
    for (const TDeclaracao* decl :
         {static_cast<const TDeclaracao*>(&d), static_cast<const TDeclaracao*>(nullptr)}) {
        const TResultadoHonorario r = TCalculadoraHonorarios().Calcular(decl, tabela);
        EXPECT_TRUE(r.Linhas.empty());
        EXPECT_EQ(r.Total, TValor::Zero());
        EXPECT_FALSE(r.ValorCombinado.Informado);
        EXPECT_EQ(r.ObservacaoCombinado, "");
        for (const int c : r.Contagens) EXPECT_EQ(c, 0);
    }
}
