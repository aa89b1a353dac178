/*
 * Builds a fixed-length run of consecutive years in two passes. The first fills each year from its
 * own declaration and runs the cash analysis on it; the second, when enabled, fills remaining gaps
 * from the following year's declaration. The second pass needs the gap marks left by the first.
 */
#include "analise/serie.hpp"

#include "domain/declaracao.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

namespace {

// An entry without data is passed over, so a later entry for the same year can still serve; null
// means the year has none usable.
const TDeclaracao* DeclaracaoDoExercicio(const std::vector<TDeclaracaoDoAno>& declaracoes, int exercicio) {
    for (const TDeclaracaoDoAno& d : declaracoes)
        if (d.Exercicio == exercicio && d.Declaracao != nullptr && d.Declaracao->TemDados())
            return d.Declaracao;
    return nullptr;
}

}  // namespace

TSerieAnos TMontadorDeSerie::Montar(const std::string& cpf, const std::string& nome,
                                    const std::vector<TDeclaracaoDoAno>& declaracoes, int exercicioFinal,
                                    int quantidade) const {
    TSerieAnos serie;
    serie.Cpf = cpf;
    serie.Nome = nome;
    // Must precede the resize: a negative count cast to size_t would become a huge size.
    if (quantidade <= 0) return serie;
    serie.Pontos.resize(static_cast<size_t>(quantidade));

    for (int i = 0; i < quantidade; ++i) {
        TPontoSerie& p = serie.Pontos[static_cast<size_t>(i)];
        // With exercicioFinal 2024 and quantidade 5, index 0 gives 2020 and index 4 gives 2024.
        p.Exercicio = exercicioFinal - (quantidade - 1 - i);
        p.AnoBase = AnoBaseDoExercicio(p.Exercicio);
        p.Lacuna = true;
        const TDeclaracao* d = DeclaracaoDoExercicio(declaracoes, p.Exercicio);
        if (d == nullptr) continue;
        p.Lacuna = false;
        p.Bens = d->TotalBensAtual();
        p.Dividas = d->TotalDividasAtual();
        p.PatrimonioLiquido = d->PatrimonioLiquidoAtual();
        p.Renda = d->TotalRendimentos();
        const TResultadoCaixa caixa = Caixa.Analisar(*d);
        p.SobraCaixa = caixa.Sobra;
        p.Descoberto = caixa.Descoberto;
    }

    if (!PreencherPelaFotoInterna) return serie;
    // Only the gap right before a year with its own declaration is filled;
    // a point filled here does not fill the one before it.
    for (int i = 0; i + 1 < quantidade; ++i) {
        TPontoSerie& p = serie.Pontos[static_cast<size_t>(i)];
        const TPontoSerie& seguinte = serie.Pontos[static_cast<size_t>(i + 1)];
        // Going forward, the next point has not been filled yet when it is tested. With 2021 and
        // 2022 missing and 2023 declared, 2021 is skipped and only 2022 is filled.
        if (!p.Lacuna || seguinte.Lacuna) continue;
        const TDeclaracao* d = DeclaracaoDoExercicio(declaracoes, seguinte.Exercicio);
        // Without an informed previous total the year remains a gap.
        if (d == nullptr || !d->TotalBensAnterior().Informado) continue;
        p.Lacuna = false;
        p.DaFotoInterna = true;
        // Only balances are taken over; Renda, SobraCaixa and Descoberto keep their initial values
        // in a point filled this way.
        p.Bens = d->TotalBensAnterior();
        p.Dividas = d->TotalDividasAnterior();
        p.PatrimonioLiquido = d->PatrimonioLiquidoAnterior();
    }
    return serie;
}

}  // namespace quenvar
