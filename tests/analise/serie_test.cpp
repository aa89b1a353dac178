/*
 * Checks how TMontadorDeSerie::Montar turns loose declarations into one point per exercise, ending
 * at a given year and going back a given number of years. A year with a usable declaration takes
 * its own figures; otherwise it may be filled from the previous-year columns of the next year's
 * declaration, or stay a gap. Declaracao builds the inputs with figures in fixed proportions, and
 * Conferir compares the whole series with a table of expected years.
 */
#include "analise/serie.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "apoio.hpp"
#include "domain/declaracao.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

// A declaration with its own totals and the previous-year totals it carries.
std::unique_ptr<TDeclaracao> Declaracao(int exercicio, int64_t bens, int64_t bensAnterior, int64_t renda) {
    // Debts are a tenth of the assets and tax paid is a fifth of the income, so assets of 440000
    // bring debts of 44000 and an income of 90000 brings tax of 18000.
    auto d = std::make_unique<TDeclaracao>();
    d->Identificacao.exercicio = exercicio;
    d->Bens.totalExercicioAtual = Reais(bens);
    d->Bens.totalExercicioAnterior = Reais(bensAnterior);
    d->Dividas.totalExercicioAtual = Reais(bens / 10);
    d->Dividas.totalExercicioAnterior = Reais(bensAnterior / 10);
    d->Resumo.RendimentosTributaveisDeducoes.totalRendimentos = Reais(renda);
    d->Resumo.CalculoImposto.totalImpostoPago = Reais(renda / 5);
    return d;
}

// One expected year: daFoto marks a year filled from the following declaration, lacuna a year for
// which nothing was found.
struct Esperado {
    int exercicio;
    bool lacuna;
    bool daFoto;
    TValor bens;
    TValor renda;
};

void Conferir(const TSerieAnos& serie, const std::vector<Esperado>& esperados) {
    // The loop indexes both lists with the same i, so a difference in size has to end the check
    // before it starts.
    ASSERT_EQ(serie.Pontos.size(), esperados.size());
    for (size_t i = 0; i < esperados.size(); ++i) {
        const TPontoSerie& p = serie.Pontos[i];
        const Esperado& e = esperados[i];
        SCOPED_TRACE(e.exercicio);
        EXPECT_EQ(p.Exercicio, e.exercicio);
        EXPECT_EQ(p.AnoBase, e.exercicio - 1);
        EXPECT_EQ(p.Lacuna, e.lacuna);
        EXPECT_EQ(p.DaFotoInterna, e.daFoto);
        EXPECT_EQ(p.Bens, e.bens);
        EXPECT_EQ(p.Renda, e.renda);
    }
}

const TValor kAusente = TValor::Vazio();

}  // namespace

TEST(TMontadorDeSerie, PreencheALacunaAntesDeUmAnoDeclarado) {
    // These variables own the declarations, while entradas holds plain pointers to them, so they
    // must outlive the call to Montar.
    const auto d2025 = Declaracao(2025, 500000, 450000, 100000);
    const auto d2024 = Declaracao(2024, 440000, 400000, 90000);
    const auto d2022 = Declaracao(2022, 300000, 250000, 70000);
    // The years are out of order on purpose of the check below, which expects the points in
    // ascending order.
    const std::vector<TDeclaracaoDoAno> entradas = {
        {2022, d2022.get()}, {2025, d2025.get()}, {2024, d2024.get()}};
    const TSerieAnos s = TMontadorDeSerie().Montar("123", "Fulana", entradas, 2025, 5);
    EXPECT_EQ(s.Cpf, "123");
    EXPECT_EQ(s.Nome, "Fulana");
    // 2023 takes 400000 from 2024's previous column, not 2022's own 300000, and 2024 keeps its own
    // 440000 although 2025 carries 450000 for it.
    Conferir(s, {
                    {2021, false, true, Reais(250000), kAusente},
                    {2022, false, false, Reais(300000), Reais(70000)},
                    {2023, false, true, Reais(400000), kAusente},
                    {2024, false, false, Reais(440000), Reais(90000)},
                    {2025, false, false, Reais(500000), Reais(100000)},
                });
    // A filled year takes debts and net wealth from the same columns but has
    // no income or cash figures.
    const TPontoSerie& foto = s.Pontos[2];
    // The previous column of 2024 holds assets of 400000 and debts of 40000, which leaves 360000.
    EXPECT_EQ(foto.Dividas, Reais(40000));
    EXPECT_EQ(foto.PatrimonioLiquido, Reais(360000));
    EXPECT_FALSE(foto.SobraCaixa.Informado);
    EXPECT_FALSE(foto.Descoberto.Informado);
    // A declared year carries the cash analysis: 90000 income - 18000 tax.
    const TPontoSerie& declarado = s.Pontos[3];
    EXPECT_EQ(declarado.Dividas, Reais(44000));
    EXPECT_EQ(declarado.PatrimonioLiquido, Reais(396000));
    EXPECT_EQ(declarado.SobraCaixa, Reais(72000));
    EXPECT_EQ(declarado.Descoberto, TValor::Zero());
    // Filled years count as covered: three declared plus two filled make five.
    EXPECT_EQ(s.ComDeclaracao(), 5);
    EXPECT_FALSE(s.Incompleta());
    EXPECT_EQ(s.Descricao(), "serie baseada em 5 de 5 exercicios");
}

TEST(TMontadorDeSerie, SoOUltimoAnoDeclarado) {
    const auto d2025 = Declaracao(2025, 500000, 450000, 100000);
    const TSerieAnos s = TMontadorDeSerie().Montar("", "", {{2025, d2025.get()}}, 2025, 5);
    // The filling reaches one year back only: 2025 supplies 2024, but 2024 has no declaration of
    // its own to supply 2023.
    Conferir(s, {
                    {2021, true, false, kAusente, kAusente},
                    {2022, true, false, kAusente, kAusente},
                    {2023, true, false, kAusente, kAusente},
                    {2024, false, true, Reais(450000), kAusente},
                    {2025, false, false, Reais(500000), Reais(100000)},
                });
    EXPECT_TRUE(s.Incompleta());
    EXPECT_EQ(s.Descricao(), "serie baseada em 2 de 5 exercicios");

    TMontadorDeSerie semFoto;
    semFoto.PreencherPelaFotoInterna = false;
    // With the filling switched off, 2024 is no longer covered and 2025 alone is counted.
    EXPECT_EQ(semFoto.Montar("", "", {{2025, d2025.get()}}, 2025, 5).ComDeclaracao(), 1);
}

TEST(TMontadorDeSerie, EscolhaDaDeclaracaoDeCadaAno) {
    auto vazia = Declaracao(2024, 1, 1, 1);
    // The flag decides, not the figures: this declaration has amounts but must still be passed
    // over.
    vazia->Vazia = true;
    const auto primeira = Declaracao(2024, 200, 100, 10);
    const auto segunda = Declaracao(2024, 999, 999, 99);
    const auto d2023SemDados = Declaracao(2023, 7, 7, 7);
    d2023SemDados->Vazia = true;
    // An empty declaration or a missing one is skipped; the first qualifying
    // element of the exercise wins.
    const std::vector<TDeclaracaoDoAno> entradas = {{2024, nullptr},
                                                    {2024, vazia.get()},
                                                    {2024, primeira.get()},
                                                    {2024, segunda.get()},
                                                    {2023, d2023SemDados.get()}};
    const TSerieAnos s = TMontadorDeSerie().Montar("", "", entradas, 2024, 2);
    // 2023's own declaration is empty, so it is filled with the 100 carried by the chosen 2024
    // one. A 7 would come from the empty declaration and a 999 from the second one of 2024.
    Conferir(s, {
                    {2023, false, true, Reais(100), kAusente},
                    {2024, false, false, Reais(200), Reais(10)},
                });
    // A count of zero or below gives an empty series.
    EXPECT_TRUE(TMontadorDeSerie().Montar("", "", entradas, 2024, 0).Pontos.empty());
    EXPECT_TRUE(TMontadorDeSerie().Montar("", "", entradas, 2024, -3).Pontos.empty());
}
