/*
 * Turns one declaration into a balance of funds: five sources (R1 to R5) against six uses (D1 to
 * D6), with the surplus or shortfall between them. Each amount is first chosen or summed from the
 * declaration's sheets and summary, then wrapped with its code and origin text, and the totals are
 * taken from those wrapped entries. The surplus is then restated without asset reductions that had
 * no sale. Nothing is kept between calls, and an overflow raised by a money sum passes to the
 * caller.
 */
#include "analise/caixa.hpp"

#include "domain/declaracao.hpp"

namespace quenvar {

namespace {

// A when it was informed, else B.
TValor Ou(const TValor& a, const TValor& b) {
    // An informed zero still wins over b; only an absent value falls through.
    return a.Informado ? a : b;
}

TParcela Parcela(const char* codigo, const char* descricao, const char* origem, const TValor& valor) {
    TParcela p;
    p.Codigo = codigo;
    p.Descricao = descricao;
    p.Origem = origem;
    p.Valor = valor;
    return p;
}

}  // namespace

TResultadoCaixa TAnalisadorCaixa::Analisar(const TDeclaracao& decl) const {
    TResultadoCaixa r;
    r.Exercicio = decl.Identificacao.exercicio;
    r.AnoBase = decl.Identificacao.AnoBase();
    r.TemDados = decl.TemDados();

    const TRendimentosTributaveisDeducoes& tributaveis = decl.Resumo.RendimentosTributaveisDeducoes;
    const TOutrasInformacoes& outras = decl.Resumo.OutrasInformacoes;
    const TCalculoImposto& calculo = decl.Resumo.CalculoImposto;

    // The summary leads here and the company sheets are the fallback; R2 and R3 go the other way,
    // sheet total first.
    const TValor r1 = Ou(tributaveis.totalRendimentos, decl.RendPJ.TotalRendimentos());
    const TValor r2 = Ou(decl.RendIsentos.total, outras.rendIsentosNaoTributaveis);
    const TValor r3 = Ou(decl.RendTributacaoExclusiva.total, outras.rendIsentosTributacaoExclusiva);
    const TValor r4 = decl.Bens.SomaReducoes();
    const TValor r5 = decl.Dividas.SomaCaptacao();

    const TValor d1 = decl.Bens.SomaAcrescimos();
    const TValor d2 = Ou(decl.Dividas.totalPgtoAnual, decl.Dividas.SomaPagoNoAno());
    const TValor d3 =
        TValor::Somar(TValor::Somar(TValor::Somar(calculo.totalImpostoPago, calculo.saldoImpostoPagar),
                                    decl.ImpostoPago.impostoComplementar),
                      decl.ImpostoPago.impostoPagoExterior);
    // A simplified declaration stores its summary's official pension as an
    // informed zero, while the contributions stay on the company sheets.
    const TValor previdencia = tributaveis.previdenciaOficial;
    // Ou would not do here, since it would keep the informed zero. With 0 in the summary and
    // contributions of 3,000 for the holder and 1,000 for dependants, D4 is 4,000.
    const TValor d4 = previdencia.ComoNumero() > 0
                          ? previdencia
                          : TValor::Somar(decl.RendPJ.Titular.SomaContribuicaoPrev(),
                                          decl.RendPJ.Dependentes.SomaContribuicaoPrev());
    const TValor d5 = decl.Pagamentos.SomaPago();
    const TValor d6 = decl.Doacoes.TotalDoado();

    // The order matters: the highlight below reaches R4 by its position, index 3.
    r.Recursos = {
        Parcela("R1", "Rendimentos tributaveis brutos",
                "resumo/rendimentosTributaveisDeducoes/@totalRendimentos", r1),
        Parcela("R2", "Isentos e nao tributaveis", "rendIsentos/@total", r2),
        Parcela("R3", "Tributacao exclusiva", "rendTributacaoExclusiva/@total", r3),
        Parcela("R4", "Baixas e reducoes de bens", "bens/item \u2014 soma das reducoes", r4),
        Parcela("R5", "Captacao de dividas", "dividas/item \u2014 atual - anterior + pago", r5),
    };
    r.Aplicacoes = {
        Parcela("D1", "Aquisicoes e acrescimos de bens", "bens/item \u2014 soma dos acrescimos", d1),
        Parcela("D2", "Amortizacao de dividas", "dividas/@totalPgtoAnual", d2),
        Parcela("D3", "Imposto de renda pago",
                "calculoImposto/@totalImpostoPago + @saldoImpostoPagar + complementar + exterior", d3),
        Parcela("D4", "Previdencia oficial", "resumo/rendimentosTributaveisDeducoes/@previdenciaOficial", d4),
        Parcela("D5", "Pagamentos efetuados", "pagamentos/item/@valorPago \u2014 dedutiveis e nao dedutiveis",
                d5),
        Parcela("D6", "Doacoes", "doacoes + ECA + Idoso + eleitorais", d6),
    };

    // Sums run left to right, as the reports show them.
    r.TotalRecursos = r.Recursos[0].Valor;
    // Starts at 1 because the first entry already seeds the total.
    for (size_t i = 1; i < r.Recursos.size(); ++i)
        r.TotalRecursos = TValor::Somar(r.TotalRecursos, r.Recursos[i].Valor);
    r.TotalAplicacoes = r.Aplicacoes[0].Valor;
    for (size_t i = 1; i < r.Aplicacoes.size(); ++i)
        r.TotalAplicacoes = TValor::Somar(r.TotalAplicacoes, r.Aplicacoes[i].Valor);
    r.Sobra = TValor::Subtrair(r.TotalRecursos, r.TotalAplicacoes);

    // Assets that lost value without a sale are already inside R4; they are
    // set apart so the surplus can be read without them.
    r.ReducoesSemAlienacao = TValor::Zero();
    for (const TBemItem& bem : decl.Bens.Itens())
        if (bem.ReduziuSemAlienacao())
            r.ReducoesSemAlienacao = TValor::Somar(r.ReducoesSemAlienacao, bem.Reducao());
    // With sources of 120, uses of 100 and 30 of reductions without a sale, the surplus is 20 and
    // the adjusted one -10.
    r.SobraAjustada = TValor::Subtrair(r.Sobra, r.ReducoesSemAlienacao);
    if (r.ReducoesSemAlienacao.ComoNumero() > 0) r.Recursos[3].Destaque = true;

    // The shortfall as a positive amount: a surplus of -50 gives 50, and zero or more gives 0. It
    // follows the plain surplus, not the adjusted one, so an adjusted -10 alone leaves it at zero.
    r.Descoberto = r.Sobra.ComoNumero() < 0 ? TValor::Subtrair(TValor::Zero(), r.Sobra) : TValor::Zero();
    // Reported beside the balance; it enters neither total.
    r.DiferencaDividas = decl.Dividas.DiferencaReconciliacao();
    return r;
}

}  // namespace quenvar
