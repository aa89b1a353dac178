/*
 * Lays out two fee documents as PDF blocks: an office report with the collection position, one row
 * per declarant and the price table, and a single declarant's statement with its items, receipts
 * and balance. Both classes keep the data handed over at construction, and their Conteudo calls
 * the private section methods in page order. Those methods are const and share the writer, whose
 * current columns a table sets with DefinirColunas before it draws rows. Unreadable declarations
 * go through the helpers of carteira.hpp, so both documents show the same reason and the same
 * dashes.
 */
#include "relatorio/honorarios.hpp"

#include <utility>

#include "relatorio/carteira.hpp"

namespace quenvar {

namespace {

// The column sets below add up to at most 180 mm, for example 48 + 28 + 4 x 26 = 180 for the
// declarants. DefinirColunas throws on a wider set, so widening one column means narrowing
// another.
constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
constexpr auto Dir = TAlinhamentoColuna::alDireita;

}  // namespace

// ---- Office fees ----------------------------------------------------------

TRelatorioHonorarios::TRelatorioHonorarios(TContextoRelatorio ctx, TCarteira linhas, TResumoCarteira resumo,
                                           TTabelaPrecos tabela, TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)),
      FLinhas(std::move(linhas)),
      FResumo(std::move(resumo)),
      FTabela(std::move(tabela)) {}

std::string TRelatorioHonorarios::Titulo() const {
    return "Honorários do escritório";
}

// The name depends on the exercise alone: exercise 2024 gives "honorarios-2024", with no extension
// added here.
std::string TRelatorioHonorarios::NomeArquivo() const {
    return "honorarios-" + std::to_string(Contexto().Exercicio);
}

void TRelatorioHonorarios::Conteudo(TRelatorioPdf& pdf) {
    Posicao(pdf);
    pdf.Espaco(4);
    PorContribuinte(pdf);
    pdf.Espaco(4);
    TabelaVigente(pdf);
    pdf.Espaco(3);
    // The text speaks of the table above, so it has to follow TabelaVigente.
    pdf.Paragrafo(
        "O valor calculado sai da tabela acima aplicada ao que cada declaração efetivamente tem. Onde há "
        "valor "
        "combinado, é ele que vale — o calculado fica ao lado, para que a diferença concedida não desapareça "
        "da "
        "conta do escritório.");
    pdf.Paragrafo(
        "Declaração já fechada mantém o valor congelado no fechamento: mudança posterior de tabela não "
        "altera o "
        "que já foi combinado e cobrado.");
}

// The counts and amounts are taken from the summary as given and are not recomputed from FLinhas;
// the caller has to pass a summary that belongs to the same rows.
void TRelatorioHonorarios::Posicao(TRelatorioPdf& pdf) const {
    const TResumoCarteira& r = FResumo;
    pdf.Secao("Posição de cobrança");
    pdf.DefinirColunas(
        {NovaColuna("Posição", 110, Esq), NovaColuna("Declarações", 30, Dir), NovaColuna("Valor", 40, Dir)});
    pdf.CabecalhoTabela();
    // The two flags are bold and wrap: a long label here continues on a second line, while
    // LinhaTotal draws a single line.
    pdf.Linha({"Previsto — carteira ativa", std::to_string(r.Total), ValorOuTraco(r.HonorarioPrevisto)},
              false, true);
    pdf.Linha(
        {"Fechado — liberado para cobrança", std::to_string(r.Fechadas), ValorOuTraco(r.HonorarioFechado)},
        false, true);
    // The count joins those paid off and those partly received: 5 and 2 give 7.
    pdf.Linha({"Recebido — inclusive parcelas e adiantamentos",
               std::to_string(r.Quitadas + r.RecebidasEmParte), ValorOuTraco(r.Recebido)},
              false, true);
    // 12 closed and 5 paid off leave 7 still owing, which relies on the paid-off ones also being
    // counted as closed. The balance is a summary field of its own, not the difference of the
    // amounts above.
    pdf.LinhaTotal({"SALDO A RECEBER DO QUE JÁ ESTÁ FECHADO", std::to_string(r.Fechadas - r.Quitadas),
                    ValorOuTraco(r.SaldoAReceber)});
}

// Computed, agreed and charged fee stand side by side, so a table price of 500 with an agreed 400
// shows both figures.
void TRelatorioHonorarios::PorContribuinte(TRelatorioPdf& pdf) const {
    pdf.Secao("Honorário por contribuinte");
    pdf.DefinirColunas({NovaColuna("Contribuinte", 48, Esq), NovaColuna("CPF", 28, Esq),
                        NovaColuna("Calculado", 26, Dir), NovaColuna("Combinado", 26, Dir),
                        NovaColuna("A cobrar", 26, Dir), NovaColuna("Situação", 26, Esq)});
    pdf.CabecalhoTabela();
    // The plain hyphen marks a figure that does not exist, the long dash a fee that was not
    // agreed. With the fallback fonts the writer turns the long dash into a hyphen and the two
    // look alike.
    for (const TLinhaCarteira& l : FLinhas) {
        // A file that could not be read was never priced: no computed total.
        pdf.Linha(
            {l.Nome, l.Cpf.Formatado(), l.Ilegivel() ? "-" : ValorOuTraco(l.Honorario.Total),
             TemValorCombinado(l.Honorario) ? ValorOuTraco(l.Honorario.ValorCombinado) : "—",
             HonorarioACobrarNoRelatorio(l), SituacaoNoRelatorio(l, SituacaoParaTexto(l.SituacaoCobranca()))},
            false, true);
    }
    // Cells pair with columns by position, so the empty ones have to stay. They also give room:
    // the label starts in a 48 mm column and may run across them up to the amount.
    pdf.LinhaTotal(
        {"TOTAL PREVISTO NA CARTEIRA ATIVA", "", "", "", ValorOuTraco(FResumo.HonorarioPrevisto), ""});
}

void TRelatorioHonorarios::TabelaVigente(TRelatorioPdf& pdf) const {
    pdf.Secao("Tabela de precos vigente");
    pdf.DefinirColunas({NovaColuna("Informação declarada", 90, Esq), NovaColuna("Valor unitário", 32, Dir),
                        NovaColuna("Origem no XML", 58, Esq)});
    pdf.CabecalhoTabela();
    bool algum = false;
    // The loop number is both the item's enum value and its index in FTabela.Precos, so the enum
    // has to run without holes from 0 to QuantidadeItensHonorario - 1.
    for (int i = 0; i < QuantidadeItensHonorario; ++i) {
        const auto item = static_cast<TItemHonorario>(i);
        if (!ItemAtivo(FTabela, item)) continue;
        pdf.Linha({ItemParaRotulo(item), ValorOuTraco(FTabela.Precos[static_cast<size_t>(i)]),
                   ItemParaCaminhoXml(item)},
                  false, true);
        algum = true;
    }
    // Without this sentence a table with every item switched off would end as a bare heading.
    if (!algum) pdf.Paragrafo("Nenhum item de cobrança está ligado na tabela.");
}

// ---- Fee statement --------------------------------------------------------

TDemonstrativoHonorario::TDemonstrativoHonorario(TContextoRelatorio ctx, TLinhaCarteira linha,
                                                 TPagamentosHonorario recebimentos, TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)),
      FLinha(std::move(linha)),
      FRecebimentos(std::move(recebimentos)) {}

std::string TDemonstrativoHonorario::Titulo() const {
    return "Demonstrativo de honorários";
}

// The year here is the base year, whereas TRelatorioHonorarios puts the exercise in its name.
std::string TDemonstrativoHonorario::NomeArquivo() const {
    return "honorarios-" + FLinha.Cpf.Digitos + "-" + std::to_string(AnoBaseDoExercicio(FLinha.Exercicio));
}

// Works on a copy of the context, so blanking the CPF and swapping the name does not reach the
// stored context. An empty Extra leaves Nome in place.
std::string TDemonstrativoHonorario::Subtitulo() const {
    TContextoRelatorio escritorio = Contexto();
    escritorio.Cpf = TCpf{};
    if (!escritorio.Extra.empty()) escritorio.Nome = escritorio.Extra;
    return IdentificacaoContribuinte(escritorio) + "  |  " + TextoExercicio(escritorio);
}

void TDemonstrativoHonorario::Conteudo(TRelatorioPdf& pdf) {
    pdf.Campo("Contribuinte", FLinha.Nome);
    pdf.Campo("CPF", FLinha.Cpf.Formatado());
    // Both years come from the row, while the subtitle takes its exercise from the context.
    pdf.Campo("Declaração", "exercício " + std::to_string(FLinha.Exercicio) + ", ano-base " +
                                std::to_string(AnoBaseDoExercicio(FLinha.Exercicio)));
    pdf.Campo("Situação do trabalho",
              SituacaoNoRelatorio(FLinha, SituacaoParaTexto(FLinha.SituacaoCobranca())));
    if (FechamentoFechado(FLinha.Fechamento))
        pdf.Campo("Fechada em", FLinha.Fechamento.FechadoEm.FormatarData());
    pdf.Espaco(3);
    Itens(pdf);
    pdf.Espaco(4);
    Recebimentos(pdf);
    pdf.Espaco(3);
    pdf.Paragrafo(
        "As quantidades acima foram contadas na propria declaração do exercício, e a coluna de origem indica "
        "de "
        "qual campo do arquivo cada uma saiu. Este documento trata apenas do honorário dos servicos "
        "prestados; "
        "ele não substitui recibo nem nota fiscal.");
}

// Ends in one of three ways: the reason the file could not be read, a note that nothing is priced,
// or the item table. The heading is drawn before the choice, and Conteudo goes on to the receipts
// in all three.
void TDemonstrativoHonorario::Itens(TRelatorioPdf& pdf) const {
    const TResultadoHonorario& h = FLinha.Honorario;
    pdf.Secao("O que foi declarado, e o que cada item custa");
    pdf.DefinirColunas({NovaColuna("Informação declarada", 66, Esq), NovaColuna("Qtd", 14, Dir),
                        NovaColuna("Unitário", 28, Dir), NovaColuna("Subtotal", 28, Dir),
                        NovaColuna("Origem no XML", 44, Esq)});
    pdf.CabecalhoTabela();
    // Tested before the line count, because an unreadable row without lines would otherwise be
    // explained by an undefined price table.
    if (FLinha.Ilegivel()) {
        // Nothing was counted: the price table is not what is missing.
        pdf.Espaco(1);
        pdf.Paragrafo("A declaração deste exercício não pôde ser lida (" + FLinha.ResumoPendencias +
                      "). Sem ela não há o que demonstrar.");
        return;
    }
    if (QuantidadeDeLinhas(h) <= 0) {
        pdf.Espaco(1);
        pdf.Paragrafo(
            "A tabela de precos do escritório ainda não foi definida, ou nenhum item cobrável está ligado. "
            "Sem ela "
            "não há o que demonstrar.");
        return;
    }
    for (const TLinhaHonorario& l : h.Linhas) {
        pdf.Linha({l.Rotulo, std::to_string(l.Quantidade), ValorOuTraco(l.ValorUnitario),
                   ValorOuTraco(l.Subtotal), l.CaminhoXml},
                  false, true);
    }
    pdf.LinhaTotal({"TOTAL PELA TABELA", "", "", ValorOuTraco(h.Total), ""});
    // The table total stays visible above the agreed value, whose note takes the source column.
    // Without an agreed value the table total is the last line.
    if (TemValorCombinado(h)) {
        pdf.Linha({"Valor combinado para este exercício", "", "", ValorOuTraco(h.ValorCombinado),
                   h.ObservacaoCombinado},
                  false, true);
        pdf.LinhaTotal({"HONORÁRIO A COBRAR", "", "", ValorOuTraco(FLinha.HonorarioACobrar()), ""});
    }
}

// The listed payments and the "Recebido" line have separate sources, FRecebimentos and the row's
// Fechamento.Pago. Nothing is summed here, so the caller has to supply data that agree.
void TDemonstrativoHonorario::Recebimentos(TRelatorioPdf& pdf) const {
    pdf.Secao("Recebimentos");
    if (!FRecebimentos.empty()) {
        pdf.DefinirColunas({NovaColuna("Data", 26, Esq), NovaColuna("Forma", 34, Esq),
                            NovaColuna("Valor", 30, Dir), NovaColuna("Observação", 80, Esq)});
        pdf.CabecalhoTabela();
        for (const TPagamentoHonorario& p : FRecebimentos)
            pdf.Linha({p.PagoEm.FormatarData(), p.Forma, ValorOuTraco(p.Valor), p.Observacao}, false, true);
    } else {
        pdf.Paragrafo("Nenhum recebimento registrado até " + Contexto().GeradoEm.FormatarData() + ".");
        pdf.Espaco(1);
    }
    // Replaces the payment columns. No CabecalhoTabela follows, so these titles are not printed
    // and the set just positions the three closing lines.
    pdf.DefinirColunas({NovaColuna("", 90, Esq), NovaColuna("Valor", 40, Dir)});
    pdf.Linha({"Honorário a cobrar", HonorarioACobrarNoRelatorio(FLinha)}, false, true);
    pdf.Linha({"Recebido", ValorOuTraco(FLinha.Fechamento.Pago)}, false, true);
    pdf.LinhaTotal({"SALDO", SaldoAReceberNoRelatorio(FLinha)});
}

}  // namespace quenvar
