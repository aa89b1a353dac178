/*
 * Builds the wealth result of one year in three passes: totals copied from the declaration,
 * current asset values summed by group, and variations of the asset pairs summed by kind of
 * movement. The pairs come from Casador, which must run before the last pass because that pass
 * reads the movement and variation stored in each pair.
 */
#include "analise/patrimonio.hpp"

#include "domain/declaracao.hpp"

namespace quenvar {

TResultadoPatrimonio TAnalisadorPatrimonio::Analisar(const TDeclaracao* atual,
                                                     const TDeclaracao* anterior) const {
    TResultadoPatrimonio r;
    if (atual == nullptr) return r;

    r.Exercicio = atual->Identificacao.exercicio;
    r.AnoBase = atual->Identificacao.AnoBase();
    r.TemDados = atual->TemDados();
    r.BensAtual = atual->TotalBensAtual();
    r.BensAnterior = atual->TotalBensAnterior();
    r.DividasAtual = atual->TotalDividasAtual();
    r.DividasAnterior = atual->TotalDividasAnterior();
    r.PatrimonioAtual = atual->PatrimonioLiquidoAtual();
    r.PatrimonioAnterior = atual->PatrimonioLiquidoAnterior();
    r.VariacaoPatrimonial = atual->VariacaoPatrimonial();

    // The slots start absent; filling them with zero makes a group without assets show an informed
    // zero.
    r.TotaisPorGrupo.fill(TValor::Zero());
    for (const TBemItem& bem : atual->Bens.Itens()) {
        // The group's enumeration value is the array index, unchecked, so it must stay below the
        // array's size of 10.
        TValor& total = r.TotaisPorGrupo[static_cast<size_t>(bem.Grupo())];
        total = TValor::Somar(total, bem.valorExercicioAtual);
    }

    r.Pares = Casador.Casar(atual->Bens, anterior != nullptr ? &anterior->Bens : nullptr);

    r.Aquisicoes = TValor::Zero();
    r.Baixas = TValor::Zero();
    r.Valorizacoes = TValor::Zero();
    r.Reducoes = TValor::Zero();
    r.ReducoesSemAlienacao = TValor::Zero();
    for (const TParBens& par : r.Pares) {
        // Losses carry a negative variation, and the reduction and sale sums are kept positive:
        // -500 becomes 500 here.
        const TValor menosVariacao = TValor::Subtrair(TValor::Zero(), par.Variacao);
        switch (par.Movimento) {
            case TMovimentoBem::mvValorizacao:
                r.Valorizacoes = TValor::Somar(r.Valorizacoes, par.Variacao);
                break;
            case TMovimentoBem::mvResgate:
                r.Reducoes = TValor::Somar(r.Reducoes, menosVariacao);
                break;
            case TMovimentoBem::mvReducaoSemAlienacao:
                r.Reducoes = TValor::Somar(r.Reducoes, menosVariacao);
                // This amount is also in Reducoes, so adding the two totals would count it twice.
                r.ReducoesSemAlienacao = TValor::Somar(r.ReducoesSemAlienacao, menosVariacao);
                ++r.QtdReducoesSemAlienacao;
                break;
            case TMovimentoBem::mvAquisicao:
                r.Aquisicoes = TValor::Somar(r.Aquisicoes, par.Variacao);
                break;
            case TMovimentoBem::mvBaixa:
                r.Baixas = TValor::Somar(r.Baixas, menosVariacao);
                break;
            case TMovimentoBem::mvMantido:
            // A revaluation enters none of the sums, so whatever variation it carries is missing
            // from the four movement totals.
            case TMovimentoBem::mvReavaliacao:
                break;
        }
        // Stands outside the switch, so doubt is counted whatever the movement.
        if (par.Duvidoso(LimiarDuvida)) ++r.ParesDuvidosos;
    }
    return r;
}

}  // namespace quenvar
