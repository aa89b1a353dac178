/*
 * Renders the office's fee list and one declarant's fee statement to PDF files and checks the text
 * read back from them. Small builders fill portfolio rows and fee items with amounts in whole
 * reais; a test adjusts the row, hands it to a report, writes the file into a temporary folder and
 * compares extracted lines. Totals and closing fees are put into the rows by hand, so changing one
 * figure means keeping the related ones in step. The font fixture is created before the report,
 * because the expected dashes and separators depend on the fonts in use.
 */
#include "relatorio/honorarios.hpp"

#include <gtest/gtest.h>

#include "relatorio/apoio_relatorios.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::Contem;
using teste::LinhasPdf;
using teste::TemLinha;
using teste::TPastaTemporaria;

// TValor::De takes the raw scaled integer, so whole reais are multiplied by Escala first.
TValor Reais(int64_t reais) {
    return TValor::De(reais * TValor::Escala);
}

// The computed fee goes into the total alone: Honorario.Linhas stays empty, and a test that wants
// priced lines adds them and sets a matching total.
TLinhaCarteira Declarante(const std::string& nome, const std::string& cpf, int64_t calculado) {
    TLinhaCarteira l;
    l.Cpf = TCpf::DeTexto(cpf);
    l.Nome = nome;
    l.Exercicio = 2025;
    l.Honorario.Total = Reais(calculado);
    // Reads the digits parsed into l.Cpf above, so Cpf must be set first; row and closing record
    // then share the same CPF and exercise.
    l.Fechamento = NovoFechamento(l.Cpf.Digitos, 2025);
    return l;
}

// Label and XML path come from the same lookups the expected lines use, so rewording a label does
// not break the tests. The subtotal is unit price times quantity: 2 items at 150 give 300.
TLinhaHonorario Item(TItemHonorario item, int quantidade, int64_t unitario) {
    TLinhaHonorario l;
    l.Item = item;
    l.Rotulo = ItemParaRotulo(item);
    l.CaminhoXml = ItemParaCaminhoXml(item);
    l.Quantidade = quantidade;
    l.ValorUnitario = Reais(unitario);
    l.Subtotal = Reais(unitario * quantidade);
    return l;
}

// The context the office window builds for a statement: the office's, with
// the declarant's name and CPF put in; the office name stays in Extra.
TContextoRelatorio ContextoDoDemonstrativo(const TLinhaCarteira& linha) {
    TContextoRelatorio ctx = teste::ContextoEscritorio("Escritório Modelo", 2025);
    ctx.Cpf = linha.Cpf;
    ctx.Nome = linha.Nome;
    return ctx;
}

TEST(RelatorioHonorarios, CombinadoTracoETabelaDePrecos) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TLinhaCarteira semCombinado = Declarante("Sem Combinado", "111.444.777-35", 420);
    TLinhaCarteira comCombinado = Declarante("Com Combinado", "529.982.247-25", 420);
    comCombinado.Honorario.ValorCombinado = Reais(500);
    TResumoCarteira resumo;
    resumo.Total = 2;
    // Worked out by hand from what each row is charged: 420 computed for the first plus 500 agreed
    // for the second.
    resumo.HonorarioPrevisto = Reais(920);

    TTabelaPrecos desligada;  // every item switched off
    TTabelaPrecos umItem;
    // Price and switch live in two arrays under the same enum index, and both have to be set for
    // the item to be listed with its price.
    umItem.Precos[static_cast<size_t>(TItemHonorario::ihDependente)] = Reais(40);
    umItem.Ativos[static_cast<size_t>(TItemHonorario::ihDependente)] = true;
    struct Caso {
        const char* nome;
        TTabelaPrecos tabela;
        bool nenhumItem;
    };
    const Caso casos[] = {{"tabela desligada", desligada, true}, {"um item ligado", umItem, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRelatorioHonorarios rel(teste::ContextoEscritorio(), {semCombinado, comCombinado}, resumo, c.tabela,
                                 teste::SemLogo());
        EXPECT_EQ(rel.NomeArquivo(), "honorarios-2025");
        const fs::path pdf = teste::GravarRelatorio(rel, pasta.Caminho());
        const auto linhas = LinhasPdf(pdf);

        // Without an agreed fee the dash (plain with the standard fonts) and
        // the computed total; with one, the agreed fee is what is charged.
        EXPECT_TRUE(TemLinha(linhas, "Sem Combinado 111.444.777-35 420,00 - 420,00 Em aberto"));
        EXPECT_TRUE(TemLinha(linhas, "Com Combinado 529.982.247-25 420,00 500,00 500,00 Em aberto"));
        EXPECT_TRUE(TemLinha(linhas, "TOTAL PREVISTO NA CARTEIRA ATIVA 920,00"));

        const int cabecalho = teste::IndiceLinha(linhas, "Informação declarada Valor unitário Origem no XML");
        // This has to be an ASSERT: the index is used right below, and a negative one cast to
        // size_t would read far outside the vector.
        ASSERT_GE(cabecalho, 0);
        const std::string seguinte = linhas[static_cast<size_t>(cabecalho) + 1].Texto;
        // The line straight after the heading tells the two cases apart: the notice when no item
        // is on, otherwise the row of the single item.
        if (c.nenhumItem) {
            EXPECT_EQ(seguinte, "Nenhum item de cobrança está ligado na tabela.");
        } else {
            EXPECT_EQ(seguinte, ItemParaRotulo(TItemHonorario::ihDependente) + " 40,00 " +
                                    ItemParaCaminhoXml(TItemHonorario::ihDependente));
            EXPECT_FALSE(Contem(teste::TextoCorrido(pdf), "Nenhum item de cobrança"));
        }
    }
}

TEST(DemonstrativoHonorario, SemLinhasNemRecebimentos) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    // An agreed fee but no priced lines: neither the table totals nor the
    // agreed-fee lines are drawn.
    TLinhaCarteira linha = Declarante("Fulano de Tal", "111.444.777-35", 0);
    // The agreed fee becomes the amount to charge even though the computed total is zero, so the
    // balance below is 500 - 0 = 500.
    linha.Honorario.ValorCombinado = Reais(500);
    TDemonstrativoHonorario rel(ContextoDoDemonstrativo(linha), linha, {}, teste::SemLogo());
    EXPECT_EQ(rel.Titulo(), "Demonstrativo de honorários");
    // Named by the base year, not by the exercise.
    EXPECT_EQ(rel.NomeArquivo(), "honorarios-11144477735-2024");
    const fs::path pdf = teste::GravarRelatorio(rel, pasta.Caminho());
    const auto linhas = LinhasPdf(pdf);
    const std::string corrido = teste::TextoCorrido(pdf);

    // Subtitle and footer name the office, not the declarant.
    EXPECT_TRUE(Contem(corrido, "Escritório Modelo | Exercício 2025 | ano-base 2024")) << corrido;
    // The name does appear in the body, after "Contribuinte", so the search includes the separator
    // that would follow it in a subtitle.
    EXPECT_FALSE(Contem(corrido, "Fulano de Tal | CPF"));
    EXPECT_TRUE(TemLinha(linhas, "Gerado pelo Quenvar em 10/03/2026 às 14:05 | Escritório Modelo página 1"));

    for (const char* esperada : {
             "Contribuinte Fulano de Tal",
             "CPF 111.444.777-35",
             "Declaração exercício 2025, ano-base 2024",
             "Situação do trabalho Em aberto",
             "Informação declarada Qtd Unitário Subtotal Origem no XML",
             "Nenhum recebimento registrado até 10/03/2026.",
             "Honorário a cobrar 500,00",
             "Recebido 0,00",
             "SALDO 500,00",
         }) {
        SCOPED_TRACE(esperada);
        EXPECT_TRUE(TemLinha(linhas, esperada));
    }
    // Searched in the running text because a notice this long can wrap, and then no single
    // extracted line would hold it.
    EXPECT_TRUE(Contem(corrido,
                       "A tabela de precos do escritório ainda não foi definida, ou nenhum item cobrável "
                       "está ligado. Sem ela não há o que demonstrar."));
    // These searches depend on letter case. "Honorário a cobrar" is expected in the balance block
    // while its capitals belong to the table's total row, and "Informação" contains "forma" while
    // "Forma" heads the receipts table.
    for (const char* ausente : {"Fechada em", "TOTAL PELA TABELA", "Valor combinado para este exercício",
                                "HONORÁRIO A COBRAR", "Forma"}) {
        SCOPED_TRACE(ausente);
        EXPECT_FALSE(Contem(corrido, ausente));
    }
}

// Three different fees compete here: 420 from the table, 500 agreed and 480 fixed at closing. The
// first two are shown, but the charge is 480, and with 100 received the balance is 380.
TEST(DemonstrativoHonorario, ItensCombinadoFechamentoERecebimentos) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TLinhaCarteira linha = Declarante("Fulano de Tal", "111.444.777-35", 0);
    linha.Honorario.Linhas = {Item(TItemHonorario::ihBem, 2, 150), Item(TItemHonorario::ihDependente, 3, 40)};
    // Must equal the sum of the two items above: 2 × 150 + 3 × 40 = 420.
    linha.Honorario.Total = Reais(420);
    linha.Honorario.ValorCombinado = Reais(500);
    linha.Honorario.ObservacaoCombinado = "acordo anual";
    linha.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 5, 2);
    linha.Fechamento.Valor = Reais(480);  // fixed at closing: what is charged
    // The amount paid is stored apart from the list of receipts, so it has to match the single
    // payment of 100 built below.
    linha.Fechamento.Pago = Reais(100);
    TPagamentoHonorario pagamento;
    pagamento.PagoEm = TDataHora::DeCampos(2025, 5, 3);
    pagamento.Valor = Reais(100);
    pagamento.Forma = "Pix";
    pagamento.Observacao = "entrada";

    TDemonstrativoHonorario rel(ContextoDoDemonstrativo(linha), linha, {pagamento}, teste::SemLogo());
    const fs::path pdf = teste::GravarRelatorio(rel, pasta.Caminho());
    const auto linhas = LinhasPdf(pdf);
    const std::vector<std::string> emOrdem{
        "Situação do trabalho Recebida em parte",
        "Fechada em 02/05/2025",
        ItemParaRotulo(TItemHonorario::ihBem) + " 2 150,00 300,00 " +
            ItemParaCaminhoXml(TItemHonorario::ihBem),
        ItemParaRotulo(TItemHonorario::ihDependente) + " 3 40,00 120,00 " +
            ItemParaCaminhoXml(TItemHonorario::ihDependente),
        "TOTAL PELA TABELA 420,00",
        "Valor combinado para este exercício 500,00 acordo anual",
        "HONORÁRIO A COBRAR 480,00",
        "Recebimentos",
        "Data Forma Valor Observação",
        "03/05/2025 Pix 100,00 entrada",
        "Honorário a cobrar 480,00",
        "Recebido 100,00",
        "SALDO 380,00",
    };
    // Searching on from just after the last hit proves the order as well as the presence. On a
    // miss the start stays where it was, so one absent line does not make the later ones fail too.
    int desde = 0;
    for (const auto& esperada : emOrdem) {
        SCOPED_TRACE(esperada);
        const int i = teste::IndiceLinha(linhas, esperada, desde);
        EXPECT_GE(i, 0);
        if (i >= 0) desde = i + 1;
    }
    EXPECT_FALSE(Contem(teste::TextoCorrido(pdf), "Nenhum recebimento registrado"));
}

}  // namespace
}  // namespace quenvar
