/*
 * Builds yearly series and asset analyses by hand, renders them with the net worth report and
 * checks the PDF as text lines, running text, word positions and coloured pixels. A series alone
 * gives the chart, the yearly table and its notes; DefinirAnalise, called before writing, adds the
 * composition and movement sections. Two formatting functions for decimals and shares are tested
 * directly with edge values. Points with gaps, unset amounts and zeros are kept distinct
 * throughout, because the report shows them differently.
 */
#include "relatorio/patrimonio.hpp"

#include <gtest/gtest.h>
#include <limits>

#include "domain/bens.hpp"
#include "relatorio/apoio_relatorios.hpp"

namespace quenvar {
namespace {

using teste::LinhasPdf;
using teste::TemLinha;
using teste::TPastaTemporaria;

// Amounts with cents cannot pass through here; they go to TValor::De as raw scaled integers, like
// enorme further down.
TValor Reais(int64_t reais) {
    return TValor::De(reais * TValor::Escala);
}

// Sets the years and the gap flag and leaves the amounts as the type creates them. The base year
// is derived from the exercise: 2021 gives 2020.
TPontoSerie Ponto(int exercicio, bool lacuna = false) {
    TPontoSerie p;
    p.Exercicio = exercicio;
    p.AnoBase = AnoBaseDoExercicio(exercicio);
    p.Lacuna = lacuna;
    return p;
}

// Net worth is derived from the two amounts, so the three figures agree: 300.000 - 50.000 =
// 250.000.
TPontoSerie PontoComDados(int exercicio, int64_t bens, int64_t dividas, bool foto = false) {
    TPontoSerie p = Ponto(exercicio);
    p.DaFotoInterna = foto;
    p.Bens = Reais(bens);
    p.Dividas = Reais(dividas);
    p.PatrimonioLiquido = Reais(bens - dividas);
    // A point rebuilt from the next declaration carries wealth but no income. Leaving these fields
    // untouched is what prints a dash under income; setting them to zero would claim a known
    // value.
    if (!foto) {
        p.Renda = Reais(120000);
        p.SobraCaixa = Reais(30000);
        p.Descoberto = TValor::Zero();
    }
    return p;
}

// Five exercises; the three oldest without data, the fourth filled from the
// fifth's previous-year columns.
TSerieAnos SerieComLacunas() {
    TSerieAnos s;
    s.Cpf = "12345678909";
    s.Nome = "Maria da Conceição";
    // The gap years stay in the series as points, so they still count among the five and take up a
    // slot in the chart.
    for (int e = 2021; e <= 2023; ++e) s.Pontos.push_back(Ponto(e, true));
    s.Pontos.push_back(PontoComDados(2024, 300000, 50000, true));
    s.Pontos.push_back(PontoComDados(2025, 420000, 20000));
    return s;
}

std::filesystem::path Gravar(IRelatorio& r, const TPastaTemporaria& pasta) {
    return teste::GravarRelatorio(r, pasta.Caminho());
}

TEST(RelatorioPatrimonio, SerieComLacunasSemAnalise) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TRelatorioPatrimonio r(teste::ContextoPessoa(), SerieComLacunas(), teste::SemLogo());
    EXPECT_EQ(r.Titulo(), "Evolução patrimonial");
    EXPECT_EQ(r.NomeArquivo(), "evolucao-patrimonial-12345678909-2025");
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    // The chart and the first table column show base years, one less than the exercise, and the
    // asterisk marks the rebuilt 2023. "2 de 5" counts the points that are not gaps.
    const std::vector<std::string> esperadas = {
        "Evolução do patrimônio líquido em reais",
        "sem dados sem dados sem dados",
        "2020 2021 2022 2023 * 2024",
        "patrimônio líquido variação do patrimônio variação a descoberto",
        "Série de 5 anos-base",
        "Ano-base Exerc. Origem Bens Dívidas Patrimônio líquido Renda total",
        "2020 2021 sem dados - - - -",
        "2023 2024 reconstruído * 300.000,00 50.000,00 250.000,00 -",
        "2024 2025 declaração lida 420.000,00 20.000,00 400.000,00 120.000,00",
        "serie baseada em 2 de 5 exercicios.",
        "Gerado pelo Quenvar em 10/03/2026 às 14:05 | serie baseada em 2 de 5 exercicios página 1",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_TRUE(teste::Contem(
        texto, "Exercício sem declaração com dados aparece como \"sem dados\" e não como zero."));
    EXPECT_TRUE(teste::Contem(texto,
                              "* Ponto reconstruído da coluna \"exercício anterior\" da declaração do ano "
                              "seguinte: traz patrimônio, não traz renda."));
    // Without the analysis the report ends after the series notes.
    EXPECT_FALSE(teste::Contem(texto, "Composição do patrimônio"));
    EXPECT_FALSE(teste::Contem(texto, "Movimentação dos bens"));

    // The change of net wealth has a point only where both years have net
    // wealth (the last one); the uncovered line only where it is informed.
    // Bars are 36 mm apart, centred at 33, 69, 105, 141 and 177 mm; the plot
    // lies between 60 and 116 mm.
    const teste::TImagemPagina pagina = teste::RenderizarPagina(arquivo, 1, 150);
    // Limits of the plot in millimetres from the top of the page; they move with anything drawn
    // above the chart.
    const double topo = 60, base = 116;
    // The last point is 400.000 - 250.000 = 150.000. The one at 141 has net worth of its own, but
    // the year before it is a gap, so there is nothing to subtract.
    EXPECT_TRUE(pagina.TemCorNaColuna(177, topo, base, CorVariacaoPatrimonio, 60));
    EXPECT_FALSE(pagina.TemCorNaColuna(141, topo, base, CorVariacaoPatrimonio, 60));
    // The uncovered change is informed as zero, and without negative values zero lies on the
    // plot's base. The search therefore reaches 1 mm below it, to take in the marker that
    // straddles the line.
    EXPECT_TRUE(pagina.TemCorNaColuna(177, topo, base + 1, CorVariacaoDescoberto, 60));
    EXPECT_FALSE(pagina.TemCorNaColuna(141, topo, base + 1, CorVariacaoDescoberto, 60));
}

// With no points the chart is left out together with its heading, while the table section still
// appears and states a count of zero.
TEST(RelatorioPatrimonio, SerieVaziaNaoDesenhaGrafico) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    TRelatorioPatrimonio r(teste::ContextoPessoa(), TSerieAnos{}, teste::SemLogo());
    const auto linhas = LinhasPdf(Gravar(r, pasta));
    EXPECT_FALSE(TemLinha(linhas, "Evolução do patrimônio líquido em reais"));
    EXPECT_TRUE(TemLinha(linhas, "Série de 0 anos-base"));
}

TEST(RelatorioPatrimonio, ComposicaoEMovimentacao) {
    teste::TFontesPadrao fontes;
    TPastaTemporaria pasta;
    // One house present in both years, one plot of land bought and one car sold: the three shapes
    // a pair can take.
    TBemItem casaAntes, casa, terreno, carro;
    casaAntes.grupo = casa.grupo = "01";
    casaAntes.codigo = casa.codigo = "11";
    casaAntes.discriminacao = casa.discriminacao = "Casa na praia";
    // This is the previous year's record of the house, so its own "current" value is what the
    // report prints under "Anterior". The car below works the same way.
    casaAntes.valorExercicioAtual = Reais(200000);
    casa.valorExercicioAtual = Reais(180000);
    terreno.grupo = "01";
    terreno.codigo = "13";
    terreno.discriminacao = "Terreno novo";
    terreno.valorExercicioAtual = Reais(50000);
    carro.grupo = "02";
    carro.codigo = "01";
    carro.discriminacao = "Carro vendido";
    carro.valorExercicioAtual = Reais(30000);

    // The analysis is filled in by hand and its figures need not follow from one another: the
    // pairs' changes add up to zero while the variation is -15.000. The test pins what is printed,
    // not how it was computed.
    TResultadoPatrimonio p;
    p.TemDados = true;
    p.BensAtual = Reais(1000000);
    p.TotaisPorGrupo[0] = Reais(100000);  // not identified: counted in the total, never listed
    // Shares are taken over BensAtual: 600.000 of 1.000.000 is 60,0%. The listed rows reach just
    // 90% because group 0 is missing from them, yet the total row says 100,0%.
    p.TotaisPorGrupo[1] = Reais(600000);
    p.TotaisPorGrupo[4] = Reais(300000);
    p.TotaisPorGrupo[2] = TValor::Zero();
    p.DividasAtual = Reais(80000);
    p.PatrimonioAtual = Reais(920000);
    p.VariacaoPatrimonial = Reais(-15000);
    // Pairs hold pointers, current item first and previous second, so the local items must outlive
    // both reports. The confidence 0.756 is printed with two places as 0,76.
    p.Pares.push_back({&casa, &casaAntes, TEstagioCasamento::ecSimilaridade, 0.756,
                       TMovimentoBem::mvReducaoSemAlienacao, Reais(-20000)});
    // Without a previous item "Anterior" is a dash and the confidence still reads 0,00. The sold
    // car below has no current item, and there the confidence itself becomes a dash.
    p.Pares.push_back(
        {&terreno, nullptr, TEstagioCasamento::ecNenhum, 0.0, TMovimentoBem::mvAquisicao, Reais(50000)});
    p.Pares.push_back(
        {nullptr, &carro, TEstagioCasamento::ecNenhum, 0.0, TMovimentoBem::mvBaixa, Reais(-30000)});
    p.Aquisicoes = Reais(50000);
    p.Baixas = Reais(30000);
    p.Valorizacoes = TValor::Zero();
    p.Reducoes = Reais(20000);
    p.ParesDuvidosos = 1;
    p.QtdReducoesSemAlienacao = 1;
    p.ReducoesSemAlienacao = Reais(20000);

    TRelatorioPatrimonio r(teste::ContextoPessoa(), SerieComLacunas(), teste::SemLogo());
    r.DefinirAnalise(p);
    const auto arquivo = Gravar(r, pasta);
    const auto linhas = LinhasPdf(arquivo);
    const std::vector<std::string> esperadas = {
        "Grupo Valor Participação",
        "Bens imoveis 600.000,00 60,0%",
        "Aplicacoes e investimentos 300.000,00 30,0%",
        "TOTAL DE BENS 1.000.000,00 100,0%",
        "Dívidas e ônus reais 80.000,00",
        "PATRIMÔNIO LÍQUIDO 920.000,00 variação: -15.000,00",
        "Gr/Cod Discriminação Anterior Atual Classificação Confiança",
        "01|11 Casa na praia 200.000,00 180.000,00 Reducao sem alienacao 0,76",
        "01|13 Terreno novo - 50.000,00 Aquisicao 0,00",
        "02|01 Carro vendido 30.000,00 - Baixa / alienacao -",
        "Aquisições no exercício 50.000,00",
        "Baixas e alienações 30.000,00",
        "Valorizações e aportes 0,00",
        "Reduções 20.000,00",
    };
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e);
        EXPECT_TRUE(TemLinha(linhas, e));
    }
    // A group whose total is zero gets no row.
    EXPECT_FALSE(TemLinha(linhas, "Bens moveis 0,00 0,0%"));
    const std::string texto = teste::TextoCorrido(arquivo);
    EXPECT_TRUE(
        teste::Contem(texto, "1 bem(ns) reduziram de valor sem alienação declarada, somando 20.000,00."));
    EXPECT_TRUE(
        teste::Contem(texto,
                      "1 bem(ns) foram ligados ao ano anterior com confiança abaixo do mínimo e "
                      "precisam de conferência. A coluna \"Confiança\" traz o grau: 1,00 é certeza;"));
    EXPECT_FALSE(teste::Contem(texto, "Todos os bens foram ligados"));
    EXPECT_TRUE(teste::Contem(texto, "A coluna \"Confiança\" diz o quanto dessa reconstrução é segura."));

    // The first file has already been written and read. Clearing the two counters is enough to
    // change the notices, although the reduction amount and the pairs stay as they were.
    p.ParesDuvidosos = 0;
    p.QtdReducoesSemAlienacao = 0;
    TRelatorioPatrimonio semDuvida(teste::ContextoPessoa(), SerieComLacunas(), teste::SemLogo());
    semDuvida.DefinirAnalise(p);
    const std::string outro = teste::TextoCorrido(Gravar(semDuvida, pasta));
    EXPECT_TRUE(
        teste::Contem(outro, "Todos os bens foram ligados ao ano anterior com confiança acima do mínimo."));
    EXPECT_FALSE(teste::Contem(outro, "bem(ns)"));
}

// Halves round away from zero, so 12.25 gives 12,3, and a negative number that rounds to zero
// loses its sign.
TEST(RelatorioPatrimonio, DecimaisComVirgula) {
    struct Caso {
        double numero;
        int casas;
        const char* texto;
    };
    const Caso casos[] = {
        {0.756, 2, "0,76"}, {1.0, 2, "1,00"}, {12.25, 1, "12,3"}, {-0.04, 1, "0,0"}, {33.333, 1, "33,3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(DecimalComVirgula(c.numero, c.casas), c.texto);
    }
}

// The scale of the two amounts cancels out, so raw integers serve as well as reais. The extremes
// rule out plain 64-bit arithmetic: the largest value times 100 does not fit, nor does the
// smallest divided by -1. A result that rounds to zero has no sign, and a zero total gives 0,0
// rather than a division.
TEST(RelatorioPatrimonio, ParticipacaoExataEmQualquerEscala) {
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max();
    constexpr int64_t minimo = std::numeric_limits<int64_t>::min();
    struct Caso {
        int64_t grupo;
        int64_t total;
        const char* texto;
    };
    const Caso casos[] = {
        {6000000, 10000000, "60,0"},
        {2, 3, "66,7"},
        {1, 16, "6,3"},  // 6,25 rounds away from zero
        {1, 2000, "0,1"},
        {-1, 2000, "-0,1"},
        {1, -2000, "-0,1"},
        {-1, 3000, "0,0"},  // rounds to zero: no minus sign
        {maximo, maximo, "100,0"},
        {minimo, maximo, "-100,0"},
        {1, minimo, "0,0"},
        {maximo, 1, "922337203685477580700,0"},  // beyond 64 bits, still exact
        {minimo, -1, "922337203685477580800,0"},
        {5, 0, "0,0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Participacao(TValor::De(c.grupo), TValor::De(c.total)), c.texto);
    }
    // An empty total is treated like a zero one.
    EXPECT_EQ(Participacao(TValor::De(5), TValor::Vazio()), "0,0");
}

// The net worth of -3.806.590 among the five years and assets of fourteen
// digits: the negative bar's value stays off the year under it, every amount
// is whole on one line and no text sits on another or past the margins.
TEST(RelatorioPatrimonio, NegativoEValoresEnormesLegiveis) {
    const TValor enorme = TValor::De(99999999999999900);  // 9.999.999.999.999,99
    // Takes TValor instead of whole reais because enorme has cents. Income and uncovered change
    // are filled in at every point, so none of these rows is short of figures.
    const auto ponto = [](int exercicio, TValor bens, TValor dividas) {
        TPontoSerie p = Ponto(exercicio);
        p.Bens = bens;
        p.Dividas = dividas;
        p.PatrimonioLiquido = bens - dividas;
        p.Renda = Reais(150000);
        p.Descoberto = TValor::Zero();
        return p;
    };
    struct Caso {
        const char* nome;
        std::vector<TPontoSerie> pontos;
        std::vector<std::string> palavras;
    };
    // The negative comes from 1.000.000 - 4.806.590 = -3.806.590. In the second case the chart
    // labels show whole reais, so 9.999.999.999.999,99 is expected there as 10.000.000.000.000,
    // while the tables keep the cents.
    const Caso casos[] = {
        // The lowest value of the chart: the bar reaches the bottom of the plot.
        {"negativo que toca o fundo",
         {ponto(2021, Reais(1000000), Reais(4806590)), ponto(2022, Reais(1300000), Reais(4806590)),
          ponto(2023, Reais(2800000), Reais(4806590)), ponto(2024, Reais(1200000), Reais(0)),
          ponto(2025, Reais(2500000), Reais(0))},
         {"-3.806.590", "2020", "2.500.000"}},
        {"bens enormes",
         {ponto(2021, Reais(2500000), Reais(0)), ponto(2022, enorme, Reais(0)),
          ponto(2023, Reais(1000000), Reais(4806590)), ponto(2024, enorme, enorme),
          ponto(2025, enorme, Reais(4806590))},
         {"-3.806.590", "2022", "9.999.999.999.999,99", "10.000.000.000.000"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::TFontesPadrao fontes;
        TPastaTemporaria pasta;
        TSerieAnos serie;
        serie.Cpf = "12345678909";
        serie.Pontos = c.pontos;
        TResultadoPatrimonio p;
        p.TemDados = true;
        p.BensAtual = enorme;
        p.TotaisPorGrupo[1] = enorme;
        p.DividasAtual = Reais(4806590);
        p.PatrimonioAtual = enorme - Reais(4806590);
        // The widest variation of the test: the huge amount with a minus sign in front, drawn in
        // the same row as the net worth.
        p.VariacaoPatrimonial = TValor::Zero() - enorme;
        TRelatorioPatrimonio r(teste::ContextoPessoa(), serie, teste::SemLogo());
        r.DefinirAnalise(p);
        const auto palavras = teste::PalavrasPdf(Gravar(r, pasta));
        EXPECT_EQ(teste::PalavrasSobrepostas(palavras), std::vector<std::string>{});
        EXPECT_EQ(teste::PalavrasForaDaMargem(palavras), std::vector<std::string>{});
        for (const auto& w : c.palavras) {
            SCOPED_TRACE(w);
            EXPECT_TRUE(teste::AcharPalavra(palavras, w, 1));
        }
        // The full amount has 20 characters. A shorter word with the same beginning is an amount
        // that was cut or continued on the next line.
        for (const auto& w : palavras)
            EXPECT_FALSE(w.Texto.rfind("9.999.999.999.9", 0) == 0 && w.Texto.size() < 20) << w.Texto;
    }
}

}  // namespace
}  // namespace quenvar
