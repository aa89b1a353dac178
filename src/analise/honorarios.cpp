/*
 * Turns one declaration into a count for each priced item and lets CalcularHonorario price those
 * counts with the given table. Calcular writes the counts into the result first and prices last,
 * because the pricing step receives only that result and the table, not the declaration.
 */
#include "analise/honorarios.hpp"

#include "domain/declaracao.hpp"

namespace quenvar {

namespace {

bool MesTemValores(const TMesRendPF& m) {
    return !m.pessoaFisica.EhZero() || !m.alugueis.EhZero() || !m.exterior.EhZero() || !m.outros.EhZero() ||
           !m.carneLeao.EhZero();
}

// The item's enumeration value is its index in Contagens, with no range check, so the array must
// have a slot for every item passed here.
void Contar(TResultadoHonorario& r, TItemHonorario item, int quantidade) {
    r.Contagens[static_cast<size_t>(item)] = quantidade;
}

}  // namespace

// Holder and dependants share the month: income of both in March adds one, not two.
int TCalculadoraHonorarios::MesesComValores(const TDeclaracao& decl) {
    int meses = 0;
    for (int mes = 1; mes <= 12; ++mes)
        if (MesTemValores(decl.RendPFTitular.Mes(mes)) || MesTemValores(decl.RendPFDependentes.Mes(mes)))
            ++meses;
    return meses;
}

TResultadoHonorario TCalculadoraHonorarios::Calcular(const TDeclaracao* decl,
                                                     const TTabelaPrecos& tabela) const {
    TResultadoHonorario r;
    r.Total = TValor::Zero();
    r.ValorCombinado = TValor::Vazio();
    if (decl == nullptr || decl->Vazia) return r;

    const TOpcaoTributacao opcao = decl->Identificacao.tipoDeclaracao;
    // At most one of the two base items gets 1; under any other taxation option both stay 0.
    Contar(r, TItemHonorario::ihBaseCompleta, opcao == TOpcaoTributacao::otDeducoesLegais ? 1 : 0);
    Contar(r, TItemHonorario::ihBaseSimplificada, opcao == TOpcaoTributacao::otDescontoSimplificado ? 1 : 0);
    Contar(r, TItemHonorario::ihDependente, decl->Dependentes.Quantidade());
    Contar(r, TItemHonorario::ihFontePJ, decl->RendPJ.Quantidade());
    Contar(r, TItemHonorario::ihCarneLeaoMes, MesesComValores(*decl));
    Contar(r, TItemHonorario::ihRendIsento, decl->RendIsentos.Quadros.Quantidade());
    Contar(r, TItemHonorario::ihRendExclusivo, decl->RendTributacaoExclusiva.Quadros.Quantidade());
    Contar(r, TItemHonorario::ihPagamento, decl->Pagamentos.Quantidade());
    Contar(r, TItemHonorario::ihBem, decl->Bens.Quantidade());
    Contar(r, TItemHonorario::ihDivida, decl->Dividas.Quantidade());
    // Counts presence, not donations: any nonzero incentive deduction gives 1.
    Contar(r, TItemHonorario::ihDoacaoIncentivo, decl->Doacoes.totalDeducaoIncentivo.EhZero() ? 0 : 1);

    CalcularHonorario(r, tabela);
    return r;
}

}  // namespace quenvar
