/*
 * Renders the cash analysis report to a PDF in a temporary folder and checks the text read back,
 * as whole lines or, where a sentence may wrap, as running text. Helpers build a declaration by
 * hand, the analyser turns it into a result, and some tests overwrite parts of that result to
 * reach branches the data would not give. The result, the declaration (or a null pointer) and the
 * optional series then go to the report, and the series has to be set before the file is written.
 * The last test looks at word positions as well as the words.
 */
#include "relatorio/caixa.hpp"

#include <gtest/gtest.h>

#include "analise/caixa.hpp"
#include "relatorio/apoio_relatorios.hpp"

namespace quenvar {
namespace {

using teste::LinhasPdf;
using teste::TemLinha;
using teste::TPastaTemporaria;

// Takes whole reais, so cents cannot be given here; an amount with cents has to be built from
// scaled units, as the fourteen-digit test does.
TValor Reais(int64_t reais) {
    return TValor::De(reais * TValor::Escala);
}

// Amounts are in whole reais. The item lives inside the declaration, and the returned reference
// lets a caller set one more field in the same statement, such as the revaluation flag.
TBemItem& NovoBem(TDeclaracao& d, const char* grupo, const char* codigo, const char* texto, int64_t anterior,
                  int64_t atual) {
    TBemItem& b = d.Bens.Adicionar();
    b.grupo = grupo;
    b.codigo = codigo;
    b.discriminacao = texto;
    b.valorExercicioAnterior = Reais(anterior);
    b.valorExercicioAtual = Reais(atual);
    return b;
}

// Assets that rose, fell without a sale, fell as a savings account, were
// revalued and stayed still; one debt with a long description.
void PreencherMovimento(TDeclaracao& d) {
    // Movements: +50,000 for the house, -20,000 for the flat and -5,000 for the savings account.
    // The savings fall is not a doubtful one, so the expected reductions without a sale are 20,000
    // and not 25,000.
    NovoBem(d, "01", "11", "Casa na praia", 100000, 150000);
    NovoBem(d, "01", "12", "Apartamento no centro", 80000, 60000);
    NovoBem(d, "04", "01", "Conta poupanca", 10000, 5000);
    NovoBem(d, "02", "01", "Carro reavaliado", 40000, 55000).atualizadoValorBem = true;
    NovoBem(d, "02", "02", "Moto parada", 9000, 9000);
    TDividaItem& div = d.Dividas.Adicionar();
    div.codigo = "11";
    // The As fill the 50 bytes that are kept, so a single B in the PDF would mean the cut had
    // moved.
    div.discriminacao = std::string(50, 'A') + std::string(30, 'B');
    // The debt falls by 10,000 while 4,000 was paid. From 30,000, paying 4,000 leaves 26,000, not
    // 20,000, and the report has to show the 6,000 gap.
    div.valorExercicioAnterior = Reais(30000);
    div.valorExercicioAtual = Reais(20000);
    div.valorPgtoAnual = Reais(4000);
    // The totals are fields of their own and are filled by hand here. They repeat the single debt
    // above, so a second debt means changing them too.
    d.Dividas.totalExercicioAnterior = Reais(30000);
    d.Dividas.totalExercicioAtual = Reais(20000);
    d.Dividas.totalPgtoAnual = Reais(4000);
}

// Amounts are left unset, which the comparison table prints as "-"; a test fills in those it wants
// to see.
TPontoSerie Ponto(int exercicio, bool lacuna = false) {
    TPontoSerie p;
    p.Exercicio = exercicio;
    p.AnoBase = AnoBaseDoExercicio(exercicio);
    p.Lacuna = lacuna;
    return p;
}

// The file name comes from the report, so two reports for the same person and year land on the
// same path in this folder.
std::filesystem::path Gravar(IRelatorio& r, const TPastaTemporaria& pasta) {
    return teste::GravarRelatorio(r, pasta.Caminho());
}

TEST(RelatorioCaixa, TituloNomeERodape) {
    // Needs a name and a place before the report: as an unnamed temporary it would end with this
    // statement, and the PDF would no longer be sure to use the standard fonts.
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TRelatorioCaixa semSerie(teste::ContextoPessoa(), TResultadoCaixa{}, nullptr, teste::SemLogo());
    EXPECT_EQ(semSerie.Titulo(), "Análise de caixa");
    EXPECT_EQ(semSerie.NomeArquivo(), "analise-caixa-12345678909-2025");
    TContextoRelatorio semCpf = teste::ContextoPessoa();
    semCpf.Cpf = TCpf{};
    // An empty CPF leaves its place in the name empty, hence the two hyphens in a row.
    EXPECT_EQ(TRelatorioCaixa(semCpf, {}, nullptr).NomeArquivo(), "analise-caixa--2025");

    // Read into a string at once, because the report with a series further down has the same name
    // and writes to the same path.
    const std::string texto = teste::TextoCorrido(Gravar(semSerie, pasta));
    EXPECT_TRUE(teste::Contem(texto, "Gerado pelo Quenvar em 10/03/2026 às 14:05 página 1")) << texto;
    EXPECT_FALSE(teste::Contem(texto, "Comparativo dos ultimos exercícios"));
    EXPECT_FALSE(teste::Contem(texto, "serie baseada"));
    // Without a declaration the asset and debt sections are left out.
    EXPECT_FALSE(teste::Contem(texto, "Composição do movimento de bens"));
    EXPECT_FALSE(teste::Contem(texto, "Reconciliação das dívidas"));

    // One point for each situation: a gap, a year that was read, and a year rebuilt from the next
    // declaration.
    TSerieAnos serie;
    serie.Pontos.push_back(Ponto(2024, true));
    TPontoSerie lido = Ponto(2025);
    lido.Renda = Reais(90000);
    lido.SobraCaixa = Reais(-1500);
    lido.Descoberto = Reais(1500);
    serie.Pontos.push_back(lido);
    TPontoSerie foto = Ponto(2026);
    foto.DaFotoInterna = true;
    serie.Pontos.push_back(foto);
    TRelatorioCaixa comSerie(teste::ContextoPessoa(), TResultadoCaixa{}, nullptr, teste::SemLogo());
    comSerie.DefinirSerie(serie);
    const auto arquivo = Gravar(comSerie, pasta);
    const auto linhas = LinhasPdf(arquivo);
    // The gap is not counted but the rebuilt point is, which gives 2 of 3.
    EXPECT_TRUE(TemLinha(linhas,
                         "Gerado pelo Quenvar em 10/03/2026 às 14:05 | serie baseada em 2 de 3 exercicios "
                         "página 1"));
    EXPECT_TRUE(TemLinha(linhas, "Ano-base Exerc. Situação Renda total Saldo de caixa A descoberto"));
    // The base year is the one before the exercise, so exercise 2024 prints as 2023 2024.
    EXPECT_TRUE(TemLinha(linhas, "2023 2024 sem dados - - -"));
    EXPECT_TRUE(TemLinha(linhas, "2024 2025 declaração lida 90.000,00 -1.500,00 1.500,00"));
    EXPECT_TRUE(TemLinha(linhas, "2025 2026 reconstruído * - - -"));
    // The note is longer than a line, so it is looked for in the running text.
    EXPECT_TRUE(
        teste::Contem(teste::TextoCorrido(arquivo),
                      "* Ponto reconstruído da coluna \"exercício anterior\" da declaração do ano seguinte. "
                      "Traz patrimônio, não traz renda nem caixa."));
}

TEST(RelatorioCaixa, RecursosAusentesETotaisComTraco) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TResultadoCaixa caixa;
    // The sources get a code and a description but no amount: they must still be listed, with a
    // dash, and the total of absent amounts is a dash too.
    for (int i = 0; i < 5; ++i) {
        caixa.Recursos[static_cast<size_t>(i)].Codigo = "R" + std::to_string(i + 1);
        caixa.Recursos[static_cast<size_t>(i)].Descricao = "Fonte " + std::to_string(i + 1);
    }
    // Zero is set on purpose: a known zero prints as 0,00, unlike the absent amounts above.
    caixa.Sobra = TValor::Zero();
    TRelatorioCaixa r(teste::ContextoPessoa(), caixa, nullptr, teste::SemLogo());
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TemLinha(linhas, "R" + std::to_string(i) + " Fonte " + std::to_string(i) + " -"));
    }
    EXPECT_TRUE(TemLinha(linhas, "TOTAL DE RECURSOS -"));
    EXPECT_TRUE(TemLinha(linhas, "SALDO DISPONÍVEL PARA CONSUMO 0,00 0,00"));
    // A surplus of exactly zero is not uncovered.
    EXPECT_FALSE(TemLinha(linhas, "VARIAÇÃO PATRIMONIAL A DESCOBERTO 0,00"));
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_TRUE(teste::Contem(texto,
                              "Não há variação patrimonial a descoberto: os recursos declarados explicam as "
                              "aplicações do período."));
    // No reduction without a sale was set, so there is no second balance to show.
    EXPECT_FALSE(teste::Contem(texto, "SALDO EXPURGANDO"));
}

TEST(RelatorioCaixa, MovimentoDeBensDividasEDescoberto) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    PreencherMovimento(d);
    TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(d);
    // Force an uncovered result so that its total and warning are drawn.
    caixa.Sobra = Reais(-1200);
    caixa.Descoberto = Reais(1200);
    // Worked out again because the surplus was just replaced: -1,200 - 20,000 = -21,200, the
    // second balance expected below.
    caixa.SobraAjustada = caixa.Sobra - caixa.ReducoesSemAlienacao;
    // Stops the test here if the analyser counts differently, since the adjusted balance and the
    // "(?)" mark rest on this amount.
    ASSERT_EQ(caixa.ReducoesSemAlienacao, Reais(20000));
    TRelatorioCaixa r(teste::ContextoPessoa(), caixa, &d, teste::SemLogo());
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    // The second figure of the available balance is a twelfth of the first: -1,200 / 12 = -100.
    const std::vector<std::string> esperadas = {
        "Contribuinte Maria da Conceição",
        "CPF 123.456.789-09",
        "Período Exercício 2025 | ano-base 2024",
        "SALDO DISPONÍVEL PARA CONSUMO -1.200,00 -100,00",
        "SALDO EXPURGANDO OS RECURSOS DUVIDOSOS -21.200,00",
        "VARIAÇÃO PATRIMONIAL A DESCOBERTO 1.200,00",
        "Gr/Cod Discriminação Anterior Atual Linha Movimento",
        "01|11 Casa na praia 100.000,00 150.000,00 D1 +50.000,00",
        "01|12 Apartamento no centro 80.000,00 60.000,00 R4 -20.000,00 (?)",
        "04|01 Conta poupanca 10.000,00 5.000,00 R4 -5.000,00",
        "Cod Discriminação Anterior Atual Pago Captação",
        "TOTAIS 30.000,00 20.000,00 4.000,00 0,00",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    const std::string texto = teste::TextoCorrido(arquivo);
    // The revalued and the unchanged assets are not listed.
    EXPECT_FALSE(teste::Contem(texto, "Carro reavaliado"));
    EXPECT_FALSE(teste::Contem(texto, "Moto parada"));
    EXPECT_FALSE(teste::Contem(texto, "Nenhum bem variou"));
    // The debt description keeps its first 50 bytes, wrapped in its column.
    EXPECT_TRUE(teste::Contem(texto, std::string(20, 'A')));
    EXPECT_FALSE(teste::Contem(texto, "BBB"));
    EXPECT_TRUE(teste::Contem(texto, "Divergência na reconciliação: 6.000,00")) << texto;
    // The sentence holds a long dash, so the expected text goes through the same typographic
    // substitution before it is compared.
    EXPECT_TRUE(
        teste::Contem(texto, SubstituirTipografia("Isso é indício de omissão de rendimentos e deve ser "
                                                  "revisto ANTES da transmissão — e um dos critérios")));
    EXPECT_TRUE(teste::Contem(texto, "(?) Bem que reduziu de valor sem alienação declarada."));
    EXPECT_TRUE(teste::Contem(texto, "A diferença entre os dois saldos é o que um auditor questionaria"));
}

TEST(RelatorioCaixa, SoBensReavaliadosDaoLinhaUnica) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    // A rise of 15,000 that comes from revaluation alone is not a movement, so the table has
    // nothing to list.
    NovoBem(d, "02", "01", "Carro reavaliado", 40000, 55000).atualizadoValorBem = true;
    TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(d);
    TRelatorioCaixa r(teste::ContextoPessoa(), caixa, &d, teste::SemLogo());
    const auto arquivo = Gravar(r, pasta);
    EXPECT_TRUE(TemLinha(LinhasPdf(arquivo), "Nenhum bem variou de valor no período."));
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_FALSE(teste::Contem(texto, "(?) Bem que reduziu"));
    // A declaration is given but holds no debts, and that alone leaves the section out.
    EXPECT_FALSE(teste::Contem(texto, "Reconciliação das dívidas"));
}

TEST(RelatorioCaixa, CorteDaDividaNaoParteLetraAcentuada) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TDeclaracao d;
    TDividaItem& div = d.Dividas.Adicionar();
    div.codigo = "11";
    // "ç" occupies bytes 50 and 51: the cut keeps 49 bytes and no half letter.
    div.discriminacao = std::string(49, 'x') + "çYYY";
    TRelatorioCaixa r(teste::ContextoPessoa(), TAnalisadorCaixa().Analisar(d), &d, teste::SemLogo());
    const std::string texto = teste::TextoCorrido(Gravar(r, pasta));
    // A short run is enough, as the column may break the 49 letters over several lines.
    EXPECT_TRUE(teste::Contem(texto, "xxxx"));
    // Would appear if the cut kept the whole letter, running to 51 bytes.
    EXPECT_FALSE(teste::Contem(texto, "xç"));
    EXPECT_FALSE(teste::Contem(texto, "Y"));
}

// Amounts of fourteen digits and a debt description longer than its cut
// stay readable on every page: each amount whole on one line, no text on
// another or past the margins, and the cut description ends in an ellipsis.
TEST(RelatorioCaixa, ValoresEnormesEDescricaoCortadaLegiveis) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    const TValor enorme = TValor::De(99999999999999900);  // 9.999.999.999.999,99
    TDeclaracao d;
    TBemItem& bem = d.Bens.Adicionar();
    bem.grupo = "01";
    bem.codigo = "11";
    bem.discriminacao = "Fazenda com sede, benfeitorias e rebanho";
    // Starting from zero makes the movement equal to the current value, so the row carries the
    // huge amount twice.
    bem.valorExercicioAnterior = Reais(0);
    bem.valorExercicioAtual = enorme;
    TDividaItem& div = d.Dividas.Adicionar();
    div.codigo = "11";
    div.discriminacao = "Financiamento imobiliário junto à Caixa Econômica Federal";
    div.valorExercicioAnterior = enorme;
    div.valorExercicioAtual = enorme;
    div.valorPgtoAnual = enorme;
    d.Dividas.totalExercicioAnterior = enorme;
    d.Dividas.totalExercicioAtual = enorme;
    d.Dividas.totalPgtoAnual = enorme;
    TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(d);
    // The negative balance adds a sign to the amount, the widest text these cells have to hold.
    caixa.Sobra = TValor::Zero() - enorme;
    caixa.Descoberto = enorme;
    TSerieAnos serie;
    TPontoSerie ponto = Ponto(2025);
    ponto.Renda = enorme;
    ponto.SobraCaixa = TValor::Zero() - enorme;
    ponto.Descoberto = enorme;
    serie.Pontos.push_back(ponto);
    TRelatorioCaixa r(teste::ContextoPessoa(), caixa, &d, teste::SemLogo());
    r.DefinirSerie(serie);
    const auto arquivo = Gravar(r, pasta);

    // Words with their boxes, not joined lines: overlaps and margins can only be judged from
    // positions.
    const auto palavras = teste::PalavrasPdf(arquivo);
    // Comparing with an empty list makes a failure print the offending words.
    EXPECT_EQ(teste::PalavrasSobrepostas(palavras), std::vector<std::string>{});
    EXPECT_EQ(teste::PalavrasForaDaMargem(palavras), std::vector<std::string>{});
    // The asset's two movement cells, the debt's three amounts and their
    // totals, the uncovered total and the comparison's three amounts.
    int inteiros = 0;
    for (const auto& p : palavras) {
        // The whole amount has 20 characters, so a shorter word with this beginning is an amount
        // broken across lines. Signed amounts start with + or - and pass by this check, but the
        // search below still counts them.
        EXPECT_FALSE(p.Texto.rfind("9.999.999.999.9", 0) == 0 && p.Texto.size() < 20) << p.Texto;
        if (p.Texto.find("9.999.999.999.999,99") != std::string::npos) ++inteiros;
    }
    // 2 + 3 + 3 + 1 + 3 = 12. It is a lower bound, as other cells may print the same amount.
    EXPECT_GE(inteiros, 12);
    // The description's first 50 bytes, wrapped in its column, then the mark.
    EXPECT_TRUE(teste::AcharPalavra(palavras, "Financiamento"));
    // Accented letters take two bytes each, so byte 50 is the "i" of "Econômica" and the mark
    // follows it directly.
    EXPECT_TRUE(teste::AcharPalavra(palavras, "Econômi..."));
}

}  // namespace
}  // namespace quenvar
