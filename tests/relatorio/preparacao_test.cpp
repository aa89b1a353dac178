/*
 * Renders the preparation report to PDF files and checks the text read back from them, from the
 * title to the closing lines. PreencherSemAchados fills a declaration with no findings, and a test
 * then alters just the fields whose effect it wants to see. Gravar writes the report into the
 * test's temporary folder, and its path goes to LinhasPdf for table rows or to TextoCorrido for
 * sentences that wrap. A cash analysis has to be handed over with DefinirAnalise before the report
 * is written.
 */
#include "relatorio/preparacao.hpp"

#include <gtest/gtest.h>

#include "analise/caixa.hpp"
#include "relatorio/apoio_relatorios.hpp"

namespace quenvar {
namespace {

using teste::LinhasPdf;
using teste::TemLinha;
using teste::TPastaTemporaria;

// TValor counts in ten-thousandths, so Reais(300) holds 3,000,000 units and prints as 300,00.
TValor Reais(int64_t reais) {
    return TValor::De(reais * TValor::Escala);
}

std::filesystem::path Gravar(IRelatorio& r, const TPastaTemporaria& pasta) {
    return teste::GravarRelatorio(r, pasta.Caminho());
}

// A tidy declaration: one paying source, totals that close, no payments and
// no dependants, a balance to pay.
void PreencherSemAchados(TDeclaracao& d) {
    // The simplified option has to be the better one here: its balance to pay is 300 against 900
    // for the legal deductions.
    d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otDescontoSimplificado;
    d.Identificacao.tipoDeclaracaoAES = TTipoDeclaracao::tdAjusteAnual;
    TRendPJItem& fonte = d.RendPJ.Titular.Adicionar();
    fonte.niFontePagadora = "11.222.333/0001-81";
    fonte.nomeFontePagadora = "Empresa Exemplo";
    fonte.rendRecebidoPJ = Reais(80000);
    fonte.contribuicaoPrevOficial = Reais(8000);
    fonte.impostoRetidoFonte = Reais(6000);
    // This total must equal the sum of the paying sources. Raising rendRecebidoPJ alone would
    // break the match between the source rows and the total that the report checks.
    d.RendPJ.totalRendRecebPessoaJuridica = Reais(80000);
    // The figures agree with each other: 80,000 less the 8,000 contribution is 72,000, and 80,000
    // less 20% is 64,000. Below, 6,300 due less 6,000 already paid leaves the 300 to pay.
    d.Comparativo.baseCalcCompleta = Reais(72000);
    d.Comparativo.baseCalcSimplificada = Reais(64000);
    d.Comparativo.saldoPagarCompleta = Reais(900);
    d.Comparativo.saldoPagarSimplificada = Reais(300);
    TCalculoImposto& calc = d.Resumo.CalculoImposto;
    calc.baseCalculo = Reais(64000);
    calc.impostoDevido = Reais(6300);
    calc.totalImpostoPago = Reais(6000);
    calc.saldoImpostoPagar = Reais(300);
}

TEST(RelatorioPreparacao, SemAchadosNemPagamentos) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    PreencherSemAchados(d);
    TRelatorioPreparacao r(teste::ContextoPessoa(), d, teste::SemLogo());
    EXPECT_EQ(r.Titulo(), "Preparação da declaração");
    EXPECT_EQ(r.NomeArquivo(), "preparacao-12345678909-2025");
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    // Fields the declaration never sets print as a dash, not as zero: both refunds in the
    // comparison and the effective rate, which becomes "-%".
    const std::vector<std::string> esperadas = {
        "Modelo Desconto simplificado",
        "Tipo Ajuste Anual",
        "Recibo ainda não transmitida",
        "# Severidade O que foi encontrado Valor",
        "Nenhuma inconsistência encontrada nas conferências que a",
        "Deduções legais Desconto simplificado",
        "Base de cálculo 72.000,00 64.000,00",
        "Imposto a restituir - -",
        "Saldo a pagar 900,00 300,00",
        "A opção escolhida (Desconto simplificado) é a mais vantajosa.",
        // A formatted CNPJ stays on one line.
        "11.222.333/0001-81 Empresa Exemplo Titular 80.000,00 8.000,00 6.000,00",
        "TOTAL TRIBUTÁVEL DE PJ 80.000,00",
        "Isentos e não tributáveis - 0 lancamento(s) nos quadros",
        "Tributação exclusiva/definitiva - 0 lancamento(s)",
        "Base de cálculo 64.000,00",
        "Imposto devido 6.300,00 alíquota efetiva -%",
        "Imposto já pago 6.000,00",
        "SALDO DE IMPOSTO A PAGAR 300,00",
        "Gerado pelo Quenvar em 10/03/2026 às 14:05 página 1",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    // The row list above holds just the first part of the wrapped "Nenhuma inconsistência"
    // sentence; the running text lets the whole of it be matched.
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_TRUE(teste::Contem(texto, "As conferências cobrem soma das fichas contra os totais"));
    EXPECT_TRUE(teste::Contem(
        texto, "Nenhuma inconsistência encontrada nas conferências que a declaração permite fazer."));
    // Sections without content must be left out entirely, heading included. The last check depends
    // on letter case, since the comparison table does print "Imposto a restituir".
    EXPECT_FALSE(teste::Contem(texto, "Itens marcados como impeditivos"));
    EXPECT_FALSE(teste::Contem(texto, "Pagamentos e doações efetuados"));
    EXPECT_FALSE(teste::Contem(texto, "Dependentes"));
    EXPECT_FALSE(teste::Contem(texto, "IMPOSTO A RESTITUIR"));
}

// Findings share one numbering across the checks: assets first, then dependants, payments and
// cash. Each shrunken asset gets a row of its own, while dependants and payments are counted
// together in one row per problem.
TEST(RelatorioPreparacao, AchadosNumeradosNaOrdemDasConferencias) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    PreencherSemAchados(d);
    d.Identificacao.numReciboTransmitido = "1234567890";
    // Both assets fall from 100,000 to 90,000 with no sale recorded, so each gives a finding of
    // 10.000,00. Only the first description is long enough to be cut.
    for (const char* texto :
         {"Apartamento antigo com descricao longa de sessenta caracteres", "Sala comercial"}) {
        TBemItem& b = d.Bens.Adicionar();
        b.grupo = "01";
        b.codigo = "11";
        b.discriminacao = texto;
        b.valorExercicioAnterior = Reais(100000);
        b.valorExercicioAtual = Reais(90000);
    }
    // The son has a birth date but no CPF and the daughter the reverse, so the finding counts one
    // dependant. A missing CPF prints "SEM CPF", a missing date leaves the cell blank.
    TDependenteItem& filho = d.Dependentes.Adicionar();
    filho.codigo = "21";
    filho.nome = "Filho Sem Documento";
    filho.dataNascimento = TDataHora::DeCampos(2015, 6, 1);
    TDependenteItem& filha = d.Dependentes.Adicionar();
    filha.codigo = "21";
    filha.nome = "Filha Com Documento";
    filha.cpfDependente = "529.982.247-25";
    TPagamentoItem& ruim = d.Pagamentos.Adicionar();
    ruim.codigo = "10";
    ruim.nomeBeneficiario = "Clinica";
    // The surrounding spaces must be gone from the printed row. The number is invalid, yet the
    // payment still counts in full towards the deductible total.
    ruim.niBeneficiario = " 11.111.111/1111-11 ";
    ruim.valorPago = Reais(1000);
    // A payment with no number shows a dash and is not counted as invalid, so that finding stays
    // at one. Its deductible part is 500 - 100 = 400, which makes the totals 1.500,00 and
    // 1.400,00.
    TPagamentoItem& semNi = d.Pagamentos.Adicionar();
    semNi.codigo = "26";
    semNi.nomeBeneficiario = "Escola";
    semNi.valorPago = Reais(500);
    semNi.parcelaNaoDedutivel = Reais(100);
    // A refund by PIX, and the legal deductions would have been better.
    d.Comparativo.impRestituirCompleta = Reais(700);
    d.Comparativo.saldoPagarCompleta = TValor::Zero();
    // An option not informed is compared as if the simplified one had been chosen, which is why
    // the legal deductions come out as the other option.
    d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otNaoInformada;
    // The balance of 300 to pay from the base declaration is still set; with a refund present, the
    // refund line must appear all the same.
    d.Resumo.CalculoImposto.impostoRestituir = Reais(250);
    d.Resumo.CalculoImposto.tipoConta = "4";
    // 98400 ten-thousandths is 9.84, printed as "9,84%".
    d.Resumo.CalculoImposto.aliquotaEfetiva = TValor::De(98400);

    // The analysis runs on the finished declaration, and its result is then overwritten. That
    // order fixes the uncovered amount at 500,00 whatever the analyser computes from these fields.
    TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(d);
    caixa.Sobra = Reais(-500);
    caixa.Descoberto = Reais(500);

    TRelatorioPreparacao r(teste::ContextoPessoa(), d, teste::SemLogo());
    r.DefinirAnalise(caixa);
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    const std::vector<std::string> esperadas = {
        "Recibo 1234567890",
        "Código Nome CPF Nascimento",
        "21 Filho Sem Documento SEM CPF 01/06/2015",
        "21 Filha Com Documento 529.982.247-25",
        "1 Atenção Bem reduziu de valor sem alienação: Apartamento antigo 10.000,00",
        "2 Atenção Bem reduziu de valor sem alienação: Sala comercial 10.000,00",
        "3 Impeditiva 1 dependente(s) sem CPF - a Receita exige CPF para todos",
        "4 Impeditiva 1 pagamento(s) com CPF/CNPJ de beneficiário inválido",
        "5 Impeditiva Variação patrimonial a descoberto: os recursos não 500,00",
        "10 Clinica 11.111.111/1111-11 1.000,00 1.000,00",
        "26 Escola - 500,00 400,00",
        "TOTAL 1.500,00 1.400,00",
        "Imposto devido 6.300,00 alíquota efetiva 9,84%",
        "IMPOSTO A RESTITUIR 250,00 crédito via PIX-CPF",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    const std::string texto = teste::TextoCorrido(arquivo);
    // The description of 61 bytes is cut to 46, and says so.
    EXPECT_TRUE(teste::Contem(texto, "com descricao longa de sess..."));
    // The number whole, then the mark, wrapped below it.
    EXPECT_TRUE(TemLinha(linhas, "(inválido)"));
    // Refund 700,00 against a balance of 300,00 to pay.
    EXPECT_TRUE(teste::Contem(texto, "A OUTRA OPÇÃO SERIA MELHOR EM 1.000,00"));
    EXPECT_TRUE(teste::Contem(texto, "revisar antes de transmitir"));
    // The word lies beyond the cut, so finding it would mean that the full description is printed
    // somewhere in the report.
    EXPECT_FALSE(teste::Contem(texto, "sessenta"));
    EXPECT_TRUE(
        teste::Contem(texto, "Itens marcados como impeditivos devem ser resolvidos antes da transmissão."));
    EXPECT_FALSE(teste::Contem(texto, "Nenhuma inconsistência"));

    // Without the cash analysis the uncovered check is skipped.
    TRelatorioPreparacao semAnalise(teste::ContextoPessoa(), d, teste::SemLogo());
    // The declaration is the same as before, so the absent DefinirAnalise is the only difference
    // between the two reports.
    const std::string outro = teste::TextoCorrido(Gravar(semAnalise, pasta));
    EXPECT_FALSE(teste::Contem(outro, "Variação patrimonial a descoberto"));
}

TEST(RelatorioPreparacao, OpcaoNaoInformadaSemGanho) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    PreencherSemAchados(d);
    // With no option informed, the simplified figures stand for the choice: 300 to pay beats 900,
    // so the report confirms it and names it "Nao informado".
    d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otNaoInformada;
    TRelatorioPreparacao r(teste::ContextoPessoa(), d, teste::SemLogo());
    EXPECT_TRUE(
        TemLinha(LinhasPdf(Gravar(r, pasta)), "A opção escolhida (Nao informado) é a mais vantajosa."));
}

}  // namespace
}  // namespace quenvar
