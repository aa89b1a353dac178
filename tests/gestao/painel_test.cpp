/*
 * Checks the text the management panel shows: header, cards, attention list, grid cells and
 * prompts, compared as finished strings. Rows are built in memory from a neutral base, changed by
 * each case and passed to the formatting functions, which return strings, lists of cells or
 * attention items. Cells and cards are checked by position, so reordering columns breaks these
 * tests even when the values stay right. The expected amounts use a comma for decimals and a dot
 * for thousands, and a dash stands where there is no amount to show.
 */
#include "gestao/painel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenvar {
namespace {

// Written as escaped UTF-8 bytes so the comparison does not depend on the encoding of the source
// file. The same mark fills cells without a value and separates the parts of a caption.
const std::string Travessao = "\xE2\x80\x94";

// The argument is in centavos, with no scaling: Reais(45000) is shown as 450,00.
TValor Reais(int64_t centavos) {
    return TValor::DeCentavos(centavos);
}

// Neutral row: open, not transmitted, nothing paid and a fee of zero. A test therefore sees only
// the effects of the fields it sets itself.
TLinhaCarteira Linha(const std::string& nome) {
    TLinhaCarteira l;
    l.Cpf = TCpf::DeTexto("11144477735");
    l.Nome = nome;
    l.Exercicio = 2025;
    l.Fechamento = NovoFechamento("11144477735", 2025);
    l.Fechamento.Pago = TValor::Zero();
    l.Honorario.Total = TValor::Zero();
    return l;
}

// Closed for a value with part of it received.
void Fechar(TLinhaCarteira& l, int64_t valor, int64_t pago) {
    l.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 5, 3);
    l.Fechamento.Valor = Reais(valor);
    // Passing the same amount for valor and pago gives a settled row, and a smaller pago leaves a
    // balance to receive.
    l.Fechamento.Pago = Reais(pago);
}

TEST(PainelGestao, CabecalhoFalhaEProgresso) {
    // The base year is the one before the exercise, so 2025 is shown with 2024.
    EXPECT_EQ(TextoCabecalhoGestao(2025, 42),
              "Exercicio 2025  \xC2\xB7  ano-base 2024  \xC2\xB7  42 contribuintes na base");
    // The message and the suggested action are joined by one space, and the error code is left out
    // of the text.
    EXPECT_EQ(TextoFalhaCarga(TErroDominio::Criar(
                  "E-GEST-001", "Nenhuma instalacao do programa da Receita foi encontrada.",
                  "Informe a pasta do programa da Receita em Configuracoes.")),
              "Nenhuma instalacao do programa da Receita foi encontrada. Informe a pasta do programa da "
              "Receita em Configuracoes.");

    // Messages run after every tenth declarant and after the last one only.
    const auto pontos = [](int total) {
        std::vector<int> r;
        // Positions start at 1. When the last one is also a tenth, as with 20 of 20, it appears
        // once in the result.
        for (int i = 1; i <= total; ++i)
            if (ProcessaMensagensNoProgresso(i, total)) r.push_back(i);
        return r;
    };
    EXPECT_EQ(pontos(25), (std::vector<int>{10, 20, 25}));
    EXPECT_EQ(pontos(7), (std::vector<int>{7}));
    EXPECT_EQ(pontos(20), (std::vector<int>{10, 20}));
}

TEST(PainelGestao, ValorOuTravessao) {
    // An empty amount and a zero must stay distinguishable on screen: the first means there is no
    // value, the second is a value of 0,00.
    EXPECT_EQ(ValorOuTravessao(TValor::Vazio()), Travessao);
    EXPECT_EQ(ValorOuTravessao(TValor::Zero()), "0,00");
    EXPECT_EQ(ValorOuTravessao(Reais(123456789)), "1.234.567,89");
}

TEST(PainelGestao, CartoesComOResumo) {
    // Filled by hand rather than by ResumirCarteira, so a failure here points at the formatting
    // and not at the totals.
    TResumoCarteira r;
    r.Total = 8;
    r.EmElaboracao = 3;
    r.Transmitidas = 5;
    r.ComPendencia = 4;
    r.ComImpeditiva = 2;
    r.Fechadas = 2;
    r.Quitadas = 1;
    r.RecebidasEmParte = 1;
    r.HonorarioPrevisto = Reais(150000);
    r.HonorarioFechado = Reais(90000);
    r.Recebido = Reais(60000);
    r.SaldoAReceber = Reais(30000);
    const auto c = CartoesDoPainel(r);
    // Listed in display order, since the loop compares by index. The share of transmitted rows is
    // 5 of 8, or 62.5, which rounds to the even 62.
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"3", "Na bancada " + Travessao + " em elaboracao"},
        {"5", "Transmitidas " + Travessao + " 62% da carteira"},
        {"4", "Com pendencia " + Travessao + " 2 impeditivas"},
        {"1.500,00", "Honorario previsto"},
        {"900,00", "Fechado " + Travessao + " 2 declaracoes"},
        {"600,00", "Recebido " + Travessao + " 1 quitadas, 1 em parte"},
        {"300,00", "Saldo a receber"},
    };
    for (size_t i = 0; i < esperados.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].Valor, esperados[i].first);
        EXPECT_EQ(c[i].Legenda, esperados[i].second);
    }
    EXPECT_EQ(TextoAtencao(r), "O que precisa de acao, do mais urgente para o menos:");
    EXPECT_EQ(ResumoHonorarios(r), "Previsto na carteira: 1.500,00");
    EXPECT_EQ(ResumoCobranca(r), "Fechado 900,00  \xC2\xB7  recebido 600,00  \xC2\xB7  a receber 300,00");
}

TEST(PainelGestao, CarteiraVaziaMostraZerosENadaPendente) {
    const TResumoCarteira r = ResumirCarteira({}, 2025);
    for (const TCartaoPainel& c : CartoesDoPainel(r))
        EXPECT_TRUE(c.Valor == "0" || c.Valor == "0,00") << c.Valor;
    const auto itens = ListaDeAtencao({});
    // An empty portfolio still yields one item, so the list has a line to display. Its Linha of -1
    // marks that no row stands behind it; code that uses Linha as an index has to check for that
    // first.
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].Motivo, "Nada pendente neste exercicio.");
    EXPECT_EQ(itens[0].Contribuinte + itens[0].Situacao + itens[0].Valor, "");
    EXPECT_EQ(itens[0].Linha, -1);
    EXPECT_EQ(TextoAtencao(r), "Nenhum contribuinte na base deste exercicio.");

    // Declarants without any price yet point at the price table.
    TResumoCarteira semPreco = r;
    // With rows present and an expected fee of zero, the text changes from the empty-base message
    // to the price table hint.
    semPreco.Total = 3;
    EXPECT_EQ(TextoAtencao(semPreco),
              "A tabela de precos ainda nao foi definida " + Travessao +
                  " por isso os honorarios aparecem zerados. Defina os valores em \"Tabela de precos\".");
}

TEST(PainelGestao, AtencaoEmQuatroPassagensDoMaisUrgente) {
    TLinhaCarteira a = Linha("ANA");
    // This one row qualifies for three passes: a blocking finding, an uncovered amount and an
    // unpaid balance. Being closed already, it is not offered for closing.
    a.Impeditivas = 1;
    a.ResumoPendencias = "1 impeditiva(s)";
    a.Descoberto = Reais(123456);
    a.Transmitida = true;
    a.TemDeclaracao = true;
    Fechar(a, 80000, 30000);
    TLinhaCarteira b = Linha("BRUNO");
    b.Transmitida = true;
    b.TemDeclaracao = true;
    b.Honorario.Total = Reais(45000);
    TLinhaCarteira c = Linha("CARLA");  // quitada: nothing to do
    Fechar(c, 10000, 10000);

    // Items are grouped by pass and not by row, which is why ANA's balance comes after BRUNO's
    // item. CARLA is fully paid and adds nothing.
    const auto itens = ListaDeAtencao({a, b, c});
    ASSERT_EQ(itens.size(), 4u);
    EXPECT_EQ(itens[0].Motivo, "Pendencia impeditiva antes de transmitir");
    EXPECT_EQ(itens[0].Situacao, "1 impeditiva(s)");
    EXPECT_EQ(itens[0].Valor, Travessao);
    EXPECT_EQ(itens[1].Motivo, "Variacao patrimonial a descoberto");
    EXPECT_EQ(itens[1].Situacao, "Rever antes da entrega");
    EXPECT_EQ(itens[1].Valor, "1.234,56");
    EXPECT_EQ(itens[2].Motivo, "Entregue e sem impeditiva " + Travessao + " pode fechar");
    EXPECT_EQ(itens[2].Contribuinte, "BRUNO");
    EXPECT_EQ(itens[2].Situacao, "Aguardando fechamento");
    EXPECT_EQ(itens[2].Valor, "450,00");
    // Linha is the index in the list passed in, not the position among the items: BRUNO is item 2
    // but row 1.
    EXPECT_EQ(itens[2].Linha, 1);
    EXPECT_EQ(itens[3].Motivo, "Fechada com saldo a receber");
    EXPECT_EQ(itens[3].Situacao, "Recebida em parte");
    // The balance is shown rather than the closed value: 800,00 less 300,00.
    EXPECT_EQ(itens[3].Valor, "500,00");
    for (int i : {0, 1, 3}) EXPECT_EQ(itens[static_cast<size_t>(i)].Contribuinte, "ANA");
}

// A declaration that could not be read needs the office before anything it
// might hold: it comes right after the impeditive findings, with the
// reader's reason.
TEST(PainelGestao, DeclaracaoIlegivelPrecisaDeAtencao) {
    TLinhaCarteira a = Linha("ANA");
    a.Impeditivas = 1;
    a.ResumoPendencias = "1 impeditiva(s)";
    TLinhaCarteira b = Linha("BRUNO");
    b.Transmitida = true;
    // Transmitted but unreadable, so the row yields just the reading problem and no invitation to
    // close.
    b.Leitura = TSituacaoLeitura::slXmlInvalido;
    b.ResumoPendencias = "Arquivo incompleto";
    TLinhaCarteira c = Linha("CARLA");
    c.Leitura = TSituacaoLeitura::slErroLeitura;
    c.ResumoPendencias = "Arquivo em uso pelo PGD";
    TLinhaCarteira d = Linha("DAVI");  // missing, not unreadable: nothing to do
    d.Leitura = TSituacaoLeitura::slNaoEncontrada;

    const auto itens = ListaDeAtencao({a, b, c, d});
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0].Contribuinte, "ANA");
    // Rows 0 to 2 give exactly one item each, so here the item position and the row index are the
    // same number.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(itens[i].Motivo, "Declaracao que nao pode ser lida");
        EXPECT_EQ(itens[i].Valor, Travessao);
        EXPECT_EQ(itens[i].Linha, static_cast<int>(i));
    }
    EXPECT_EQ(itens[1].Situacao, "Arquivo incompleto");
    EXPECT_EQ(itens[2].Contribuinte, "CARLA");
    EXPECT_EQ(itens[2].Situacao, "Arquivo em uso pelo PGD");
}

TEST(PainelGestao, CelulasDosContribuintes) {
    TLinhaCarteira vpd = Linha("ANA");
    // An uncovered amount takes precedence over the cash surplus in the same cell and is shown as
    // a negative: 1.234,56 becomes -1.234,56, and the 5,00 of SobraCaixa does not appear.
    vpd.Descoberto = Reais(123456);
    vpd.SobraCaixa = Reais(500);
    vpd.TemDeclaracao = true;
    const auto c1 = CelulasContribuinte(vpd);
    ASSERT_EQ(c1.size(), 9u);
    EXPECT_EQ(c1[1], "111.444.777-35");
    EXPECT_EQ(c1[3], "Em elaboracao");
    EXPECT_EQ(c1[5], "-1.234,56");
    EXPECT_EQ(c1[6], Travessao);
    EXPECT_EQ(c1[7], "0,00");
    EXPECT_EQ(c1[8], "Em aberto");

    // Neither transmitted nor with a declaration, so the status is Sem dados and the balance cell
    // gets a dash instead of a zero.
    TLinhaCarteira semDados = Linha("BIA");
    const auto c2 = CelulasContribuinte(semDados);
    EXPECT_EQ(c2[3], "Sem dados");
    EXPECT_EQ(c2[5], Travessao);

    TLinhaCarteira transmitida = Linha("CAIO");
    transmitida.Transmitida = true;
    transmitida.TemDeclaracao = true;
    // With no uncovered amount the cell shows SobraCaixa with its own sign.
    transmitida.SobraCaixa = Reais(-2500);
    transmitida.ResumoPendencias = "2 atencao";
    const auto c3 = CelulasContribuinte(transmitida);
    EXPECT_EQ(c3[3], "Transmitida");
    EXPECT_EQ(c3[5], "-25,00");
    EXPECT_EQ(c3[6], "2 atencao");
}

TEST(PainelGestao, HonorarioComESemValorCombinado) {
    TLinhaCarteira l = Linha("ANA");
    l.Honorario.Linhas.push_back(
        {TItemHonorario::ihBem, "Bens e direitos", "Bens/Item", 3, Reais(1500), Reais(4500)});
    l.Honorario.Total = Reais(4500);
    auto c = CelulasHonorario(l);
    // The third cell matches the single fee line, not its quantity of 3. The last three are the
    // agreed value, the amount to charge and the billing status; without an agreement the charge
    // equals the computed 45,00.
    EXPECT_EQ(c, (std::vector<std::string>{"ANA", "111.444.777-35", "1", "45,00", Travessao, "45,00",
                                           "Em aberto"}));
    auto itens = ItensDoHonorario(l);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0], (std::vector<std::string>{"Bens e direitos", "3", "15,00", "45,00", "Bens/Item"}));
    EXPECT_EQ(itens[1], (std::vector<std::string>{"TOTAL PELA TABELA", "", "", "45,00", ""}));

    l.Honorario.ValorCombinado = Reais(75000);
    l.Honorario.ObservacaoCombinado = "cliente antigo";
    c = CelulasHonorario(l);
    EXPECT_EQ(c[4], "750,00");
    EXPECT_EQ(c[5], "750,00");
    itens = ItensDoHonorario(l);
    // The agreed value adds a row after the table total instead of replacing it, and its note goes
    // in the last cell.
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[2], (std::vector<std::string>{"VALOR COMBINADO", "", "", "750,00", "cliente antigo"}));
}

TEST(PainelGestao, PrecoContaTodasAsLinhasDaCarteira) {
    TTabelaPrecos tabela = TabelaPrecosPadrao();
    // Prices, active flags and counts are arrays indexed by the numeric value of TItemHonorario,
    // hence the casts.
    tabela.Precos[static_cast<size_t>(TItemHonorario::ihBem)] = Reais(1500);
    tabela.Ativos[static_cast<size_t>(TItemHonorario::ihDivida)] = false;
    TLinhaCarteira lida = Linha("ANA");
    lida.Honorario.Contagens[static_cast<size_t>(TItemHonorario::ihBem)] = 4;
    TLinhaCarteira naoLida = Linha("BIA");  // counts zero, still counted as a row
    TLinhaCarteira outra = Linha("CAIO");
    outra.Honorario.Contagens[static_cast<size_t>(TItemHonorario::ihBem)] = 2;
    const TCarteira linhas = {lida, naoLida, outra};
    const auto bem = CelulasPreco(tabela, TItemHonorario::ihBem, linhas);
    EXPECT_EQ(bem[0], ItemParaRotulo(TItemHonorario::ihBem));
    EXPECT_EQ(bem[1], "15,00");
    EXPECT_EQ(bem[2], "Sim");
    EXPECT_EQ(bem[3], ItemParaCaminhoXml(TItemHonorario::ihBem));
    // Occurrences are summed over the rows: 4 + 0 + 2. The price plays no part in this cell.
    EXPECT_EQ(bem[4], "6 ocorrencias");
    const auto divida = CelulasPreco(tabela, TItemHonorario::ihDivida, linhas);
    EXPECT_EQ(divida[1], "0,00");
    EXPECT_EQ(divida[2], "Nao");
    EXPECT_EQ(divida[4], "0 ocorrencias");
}

TEST(PainelGestao, CelulasDaCobrancaEDosRecebimentos) {
    TLinhaCarteira pronta = Linha("ANA");
    pronta.Transmitida = true;
    pronta.TemDeclaracao = true;
    pronta.Honorario.Total = Reais(45000);
    // An open row has no closing date, so that cell gets a dash, while the fee and the balance
    // already show the computed 450,00.
    EXPECT_EQ(CelulasCobranca(pronta), (std::vector<std::string>{"ANA", "Transmitida", "Pronta para fechar",
                                                                 Travessao, "450,00", "0,00", "450,00"}));
    TLinhaCarteira fechada = Linha("BIA");
    Fechar(fechada, 80000, 30000);
    // This row has no declaration either, yet the cell says Em elaboracao, where the contributor
    // grid would say Sem dados. The amount is the closed 800,00, although the computed fee is
    // zero.
    EXPECT_EQ(CelulasCobranca(fechada),
              (std::vector<std::string>{"BIA", "Em elaboracao", "Recebida em parte", "03/05/2025", "800,00",
                                        "300,00", "500,00"}));

    TPagamentoHonorario p;
    p.Id = 9;
    p.PagoEm = TDataHora::DeCampos(2025, 6, 2, 10, 30);
    p.Valor = Reais(30000);
    p.Forma = "Pix";
    p.Observacao = "1a parcela";
    // The time of day is dropped from the date, and the payment Id is not among the cells.
    EXPECT_EQ(CelulasRecebimento(p), (std::vector<std::string>{"02/06/2025", "300,00", "Pix", "1a parcela"}));
}

TEST(PainelGestao, PerguntasEPrompts) {
    TLinhaCarteira l = Linha("ANA");
    l.Honorario.Total = Reais(45000);
    EXPECT_EQ(PromptValorCombinado(l), "ANA\r\nPela tabela: 450,00. Valor combinado:");
    EXPECT_EQ(PromptValorUnitario(TItemHonorario::ihBem),
              ItemParaRotulo(TItemHonorario::ihBem) + "\r\nValor por unidade (ex.: 15,00):");
    EXPECT_EQ(PerguntaFechar(l, Reais(45000)),
              "Fechar a declaracao de ANA por 450,00?\r\n\r\nO valor fica congelado no fechamento e passa a "
              "constar como a receber.");

    // The amount a closing stores: agreed, else computed, else 0,00.
    struct Caso {
        const char* nome;
        TValor total;
        TValor combinado;
        const char* texto;
    };
    // An unread row has no amount at all, and the closing must then store a real zero, shown as
    // 0,00 and not as a dash.
    const Caso casos[] = {
        {"calculado", Reais(45000), TValor::Vazio(), "450,00"},
        {"combinado", Reais(45000), Reais(30000), "300,00"},
        {"nao lida", TValor::Vazio(), TValor::Vazio(), "0,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TLinhaCarteira s = Linha("BIA");
        s.Honorario.Total = c.total;
        s.Honorario.ValorCombinado = c.combinado;
        EXPECT_EQ(ValorDoFechamento(s).Formatar(), c.texto);
        // The search includes the word before the amount and the question mark after it, so 0,00
        // cannot match the tail of a larger amount such as 450,00.
        EXPECT_NE(PerguntaFechar(s, ValorDoFechamento(s)).find(std::string(" por ") + c.texto + "?"),
                  std::string::npos);
    }
    EXPECT_EQ(PerguntaReabrir(l),
              "Reabrir a declaracao de ANA?\r\n\r\nOs recebimentos ja registrados continuam "
              "valendo " +
                  Travessao + " reabrir desfaz o fechamento, e nao o extrato.");
}

}  // namespace
}  // namespace quenvar
