/*
 * Tests the fee calculation from its item catalogue to the closing of a return. Items have a key,
 * a label and an XML path, and a price table holds a price and an active flag for each.
 * CalcularHonorario combines that table with the counts already stored in the result and rebuilds
 * the lines and total there, so counts must be filled in first. An agreed amount, when present,
 * overrides the total. Separately, a closing record derives its situation and outstanding balance
 * from its date, its value and what was paid.
 */
#include "domain/honorarios.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quenvar;

namespace {

TValor V(const char* texto) {
    return TValor::DeTexto(texto);
}

// The enum value is the index into Precos, Ativos and Contagens, so those arrays must follow the
// order of the enum.
size_t Pos(TItemHonorario item) {
    return static_cast<size_t>(item);
}

}  // namespace

TEST(TItemHonorario, ChavesRotulosECaminhos) {
    struct Caso {
        TItemHonorario item;
        const char* chave;
        const char* rotulo;
        const char* caminho;
    };
    // The last two rows are values outside the enum, one past the end and one negative; they must
    // give empty strings rather than read outside a table.
    const Caso casos[] = {
        {TItemHonorario::ihBaseCompleta, "base_completa", "Declaracao por deducoes legais (completa)",
         "identificadorDeclaracao/@tipoDeclaracao"},
        {TItemHonorario::ihBaseSimplificada, "base_simplificada", "Declaracao por desconto simplificado",
         "identificadorDeclaracao/@tipoDeclaracao"},
        {TItemHonorario::ihDependente, "dependente", "Dependente", "dependentes/dependente"},
        {TItemHonorario::ihFontePJ, "fonte_pj", "Fonte pagadora pessoa juridica",
         "rendPJ/rendPJItem/@niFontePagadora"},
        {TItemHonorario::ihCarneLeaoMes, "carne_leao_mes", "Mes de carne-leao apurado",
         "rendPFTitular|rendPFDependente/<mes>"},
        {TItemHonorario::ihRendIsento, "rend_isento", "Rendimento isento ou nao tributavel",
         "rendIsentos/quadro"},
        {TItemHonorario::ihRendExclusivo, "rend_exclusivo", "Rendimento de tributacao exclusiva",
         "rendTributacaoExclusiva/quadro"},
        {TItemHonorario::ihPagamento, "pagamento", "Pagamento ou doacao efetuada", "pagamentos/pagamento"},
        {TItemHonorario::ihBem, "bem", "Bem ou direito declarado", "bens/bem"},
        {TItemHonorario::ihDivida, "divida", "Divida ou onus real", "dividas/divida"},
        {TItemHonorario::ihDoacaoIncentivo, "doacao_incentivo", "Doacao com deducao de incentivo",
         "doacoes/@totalDeducaoIncentivo"},
        {static_cast<TItemHonorario>(11), "", "", ""},
        {static_cast<TItemHonorario>(-1), "", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.item));
        EXPECT_EQ(ItemParaChave(c.item), c.chave);
        EXPECT_EQ(ItemParaRotulo(c.item), c.rotulo);
        EXPECT_EQ(ItemParaCaminhoXml(c.item), c.caminho);
        // An invalid item has no key to look up again, so the round trip is limited to real items.
        if (*c.chave == '\0') continue;
        TItemHonorario lido = TItemHonorario::ihDivida;
        EXPECT_TRUE(ChaveParaItem(c.chave, lido));
        EXPECT_EQ(lido, c.item);
    }
}

TEST(ChaveParaItem, IgnoraCaixaMasNaoApara) {
    struct Caso {
        const char* chave;
        bool achou;
        TItemHonorario item;
    };
    // Case is ignored, but a leading or trailing space makes the key unknown. A failed lookup
    // still writes ihBaseCompleta, which is also a real item, so callers must test the returned
    // flag before using the output.
    const Caso casos[] = {
        {"BEM", true, TItemHonorario::ihBem},
        {"Fonte_PJ", true, TItemHonorario::ihFontePJ},
        {"bem ", false, TItemHonorario::ihBaseCompleta},
        {" divida", false, TItemHonorario::ihBaseCompleta},
        {"", false, TItemHonorario::ihBaseCompleta},
        {"bens", false, TItemHonorario::ihBaseCompleta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        // Starts at an item no row expects, so the check below proves that the output is written
        // on failure too.
        TItemHonorario item = TItemHonorario::ihDivida;
        EXPECT_EQ(ChaveParaItem(c.chave, item), c.achou);
        EXPECT_EQ(item, c.item);
    }
}

TEST(TTabelaPrecos, PadraoEPrecoDoItem) {
    // By default everything is active at zero, so counts produce lines but no charge until prices
    // are set.
    TTabelaPrecos tabela = TabelaPrecosPadrao();
    for (int i = 0; i < QuantidadeItensHonorario; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ItemAtivo(tabela, static_cast<TItemHonorario>(i)));
        EXPECT_EQ(PrecoDoItem(tabela, static_cast<TItemHonorario>(i)), TValor::Zero());
    }
    tabela.Precos[Pos(TItemHonorario::ihBem)] = V("30,00");
    EXPECT_EQ(PrecoDoItem(tabela, TItemHonorario::ihBem), V("30,00"));
    // Switching an item off hides its price from PrecoDoItem; the 30,00 was not cleared from the
    // table.
    tabela.Ativos[Pos(TItemHonorario::ihBem)] = false;
    EXPECT_FALSE(ItemAtivo(tabela, TItemHonorario::ihBem));
    EXPECT_EQ(PrecoDoItem(tabela, TItemHonorario::ihBem), TValor::Zero());
    // An item outside the enum counts as inactive and costs zero, with no exception.
    EXPECT_FALSE(ItemAtivo(tabela, static_cast<TItemHonorario>(11)));
    EXPECT_EQ(PrecoDoItem(tabela, static_cast<TItemHonorario>(11)), TValor::Zero());
}

TEST(CalcularHonorario, LinhasEmOrdemDeItemETotal) {
    TTabelaPrecos tabela = TabelaPrecosPadrao();
    tabela.Precos[Pos(TItemHonorario::ihBaseCompleta)] = V("300,00");
    tabela.Precos[Pos(TItemHonorario::ihDependente)] = V("50,00");
    // Four decimals check that the subtotal is not rounded to cents: 4 x 12,3456 = 49,3824.
    tabela.Precos[Pos(TItemHonorario::ihBem)] = V("12,3456");
    tabela.Precos[Pos(TItemHonorario::ihPagamento)] = V("99,00");
    tabela.Ativos[Pos(TItemHonorario::ihPagamento)] = false;

    TResultadoHonorario r;
    // Counts are filled in out of order on purpose, since the lines must come out in enum order.
    r.Contagens[Pos(TItemHonorario::ihBem)] = 4;
    r.Contagens[Pos(TItemHonorario::ihDependente)] = 3;
    r.Contagens[Pos(TItemHonorario::ihBaseCompleta)] = 1;
    r.Contagens[Pos(TItemHonorario::ihPagamento)] = 5;  // inactive
    r.Contagens[Pos(TItemHonorario::ihDivida)] = 2;     // active at 0.00
    r.ValorCombinado = V("10,00");
    r.ObservacaoCombinado = "acordo";
    r.Linhas.push_back({});  // rebuilt from empty

    CalcularHonorario(r, tabela);
    struct Linha {
        TItemHonorario item;
        int quantidade;
        const char* unitario;
        const char* subtotal;
    };
    // A line needs an active item and a count above zero. The price does not matter, so the debt
    // at 0,00 is listed, while the five inactive payments are not.
    const Linha esperadas[] = {
        {TItemHonorario::ihBaseCompleta, 1, "300,00", "300,00"},
        {TItemHonorario::ihDependente, 3, "50,00", "150,00"},
        {TItemHonorario::ihBem, 4, "12,3456", "49,3824"},
        {TItemHonorario::ihDivida, 2, "0,00", "0,00"},
    };
    // Stops the test here on a wrong count, because the loop below indexes four lines.
    ASSERT_EQ(QuantidadeDeLinhas(r), 4);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TLinhaHonorario& l = r.Linhas[i];
        EXPECT_EQ(l.Item, esperadas[i].item);
        EXPECT_EQ(l.Rotulo, ItemParaRotulo(l.Item));
        EXPECT_EQ(l.CaminhoXml, ItemParaCaminhoXml(l.Item));
        EXPECT_EQ(l.Quantidade, esperadas[i].quantidade);
        EXPECT_EQ(l.ValorUnitario, V(esperadas[i].unitario));
        EXPECT_EQ(l.Subtotal, V(esperadas[i].subtotal));
    }
    // 300 + 150 + 49,3824 + 0; the agreed 10,00 takes no part in the total.
    EXPECT_EQ(r.Total, V("499,3824"));
    // Left as they were.
    EXPECT_EQ(r.Contagens[Pos(TItemHonorario::ihPagamento)], 5);
    EXPECT_EQ(r.ValorCombinado, V("10,00"));
    EXPECT_EQ(r.ObservacaoCombinado, "acordo");

    // Running it again gives the same lines, not twice as many.
    CalcularHonorario(r, tabela);
    EXPECT_EQ(QuantidadeDeLinhas(r), 4);
    EXPECT_EQ(r.Total, V("499,3824"));
}

TEST(CalcularHonorario, SemContagensTotalZeroInformado) {
    TResultadoHonorario r;
    CalcularHonorario(r, TabelaPrecosPadrao());
    EXPECT_EQ(QuantidadeDeLinhas(r), 0);
    EXPECT_EQ(r.Total, TValor::Zero());
    EXPECT_FALSE(TemValorCombinado(r));
    // With no agreed amount the effective value falls back to the calculated total.
    EXPECT_EQ(ValorEfetivo(r), TValor::Zero());
}

// An absurd price times the count, or a total of subtotals beyond the money
// range, is an error; the result keeps its earlier lines and total.
TEST(CalcularHonorario, SubtotalOuTotalForaDaFaixaLancaErro) {
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max();
    struct Caso {
        const char* nome;
        TValor precoBem;
        int bens;
        TValor precoDivida;
        int dividas;
    };
    // In the first row the price fits but three times it does not. In the second each subtotal
    // fits, yet the halves add up to the maximum plus one: the maximum is odd, so maximo / 2 drops
    // a half twice, and the extra 2 goes one past the end.
    const Caso casos[] = {
        {"subtotal", V("900.000.000.000.000,00"), 3, V("0,00"), 0},
        {"soma dos subtotais", TValor::De(maximo / 2), 1, TValor::De(maximo / 2 + 2), 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TTabelaPrecos tabela = TabelaPrecosPadrao();
        tabela.Precos[Pos(TItemHonorario::ihDependente)] = V("50,00");
        TResultadoHonorario r;
        r.Contagens[Pos(TItemHonorario::ihDependente)] = 3;
        // A successful run first, giving one line of 3 x 50,00 = 150,00, so there is an earlier
        // result to preserve.
        CalcularHonorario(r, tabela);
        ASSERT_EQ(QuantidadeDeLinhas(r), 1);

        tabela.Precos[Pos(TItemHonorario::ihBem)] = c.precoBem;
        tabela.Precos[Pos(TItemHonorario::ihDivida)] = c.precoDivida;
        r.Contagens[Pos(TItemHonorario::ihBem)] = c.bens;
        r.Contagens[Pos(TItemHonorario::ihDivida)] = c.dividas;
        // The overflow may show up only after some lines have been worked out, so none of them may
        // remain in r once the exception leaves.
        EXPECT_THROW(CalcularHonorario(r, tabela), ETransbordoValor);
        ASSERT_EQ(QuantidadeDeLinhas(r), 1);
        EXPECT_EQ(r.Total, V("150,00"));
    }
}

TEST(ValorEfetivo, CombinadoInformadoPrevalece) {
    struct Caso {
        const char* total;
        const char* combinado;
        bool temCombinado;
        const char* efetivo;
    };
    // Presence decides, not size: an agreed 0,00 is a real agreement to charge nothing, while an
    // empty text means none was made.
    const Caso casos[] = {
        {"500,00", "", false, "500,00"},
        {"500,00", "0,00", true, "0,00"},
        {"500,00", "350,00", true, "350,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.combinado);
        TResultadoHonorario r;
        r.Total = V(c.total);
        r.ValorCombinado = V(c.combinado);
        EXPECT_EQ(TemValorCombinado(r), c.temCombinado);
        EXPECT_EQ(ValorEfetivo(r), V(c.efetivo));
    }
}

TEST(TFechamento, SituacaoESaldo) {
    struct Caso {
        const char* nome;
        bool fechado;
        const char* valor;
        const char* pago;
        TSituacaoFechamento situacao;
        const char* texto;
        const char* saldo;
    };
    // The balance is value less paid, never below zero, with absent amounts as zero. A negative
    // payment raises it, 800 - (-10) = 810, but does not count as part payment. Money received
    // against no value or a zero value is settled, even when the record is still open.
    const Caso casos[] = {
        {"open", false, "", "0,00", TSituacaoFechamento::sfEmAberto, "Em aberto", "0,00"},
        {"open, paid absent", false, "", "", TSituacaoFechamento::sfEmAberto, "Em aberto", "0,00"},
        {"closed", true, "800,00", "0,00", TSituacaoFechamento::sfFechadaAReceber, "Fechada, a receber",
         "800,00"},
        {"part", true, "800,00", "300,00", TSituacaoFechamento::sfRecebidaEmParte, "Recebida em parte",
         "500,00"},
        {"paid", true, "800,00", "800,00", TSituacaoFechamento::sfQuitada, "Quitada", "0,00"},
        {"overpaid", true, "800,00", "900,00", TSituacaoFechamento::sfQuitada, "Quitada", "0,00"},
        {"received while open", false, "", "100,00", TSituacaoFechamento::sfQuitada, "Quitada", "0,00"},
        {"closed at zero", true, "0,00", "10,00", TSituacaoFechamento::sfQuitada, "Quitada", "0,00"},
        {"negative payment", true, "800,00", "-10,00", TSituacaoFechamento::sfFechadaAReceber,
         "Fechada, a receber", "810,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TFechamento f = NovoFechamento("12345678909", 2025);
        // The closing date alone marks the record as closed; there is no separate flag to set.
        if (c.fechado) f.FechadoEm = TDataHora::DeCampos(2025, 5, 31);
        f.Valor = V(c.valor);
        f.Pago = V(c.pago);
        EXPECT_EQ(FechamentoFechado(f), c.fechado);
        EXPECT_EQ(SituacaoFechamento(f), c.situacao);
        EXPECT_EQ(SituacaoParaTexto(SituacaoFechamento(f)), c.texto);
        EXPECT_EQ(SaldoDoFechamento(f), V(c.saldo));
    }
    // An unknown situation falls back to the text for open.
    EXPECT_EQ(SituacaoParaTexto(static_cast<TSituacaoFechamento>(9)), "Em aberto");
}

TEST(NovoFechamento, AbertoSemValorEPagoZero) {
    const TFechamento f = NovoFechamento("12345678909", 2025);
    EXPECT_EQ(f.Cpf, "12345678909");
    EXPECT_EQ(f.Exercicio, 2025);
    EXPECT_FALSE(f.FechadoEm.Informada);
    // The value starts absent while the paid amount starts as a stated zero, so a new record
    // differs from one closed at 0,00.
    EXPECT_FALSE(f.Valor.Informado);
    EXPECT_TRUE(f.Observacao.empty());
    EXPECT_EQ(f.Pago, TValor::Zero());
    EXPECT_FALSE(f.UltimoPagamento.Informada);
    EXPECT_EQ(SituacaoFechamento(f), TSituacaoFechamento::sfEmAberto);
}

TEST(FormasPagamento, OrdemEPadrao) {
    // The size is asserted first because the lines below read fixed positions up to index 5.
    ASSERT_EQ(FormasPagamento.size(), 6u);
    EXPECT_EQ(FormasPagamento[0], "Pix");
    EXPECT_EQ(FormasPagamento[1], "Transferencia");
    EXPECT_EQ(FormasPagamento[5], "Cheque");
}
