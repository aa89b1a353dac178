/*
 * Prints the office's client list for one exercise as a PDF: a summary of counts and amounts, a
 * table of taxpayers and a table of charges. The constructor takes its own copy of the rows and
 * puts them in working order, which both tables then follow. The summary and the totals come from
 * the TResumoCarteira given beside the rows and are not recomputed, so the caller must build both
 * from the same list. Rows whose declaration could not be read go through the small text
 * functions, which print a dash wherever an amount would depend on that declaration.
 */
#include "relatorio/carteira.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quenvar {

namespace {

constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
constexpr auto Dir = TAlinhamentoColuna::alDireita;

const char* const Traco = "-";

// The fee to charge is the office's own: agreed with the client or fixed at
// closing, not computed from the declaration.
bool HonorarioGuardado(const TLinhaCarteira& linha) {
    // A closed row counts only if its closing holds an informed value; without one the fee would
    // still have to come from the declaration.
    return TemValorCombinado(linha.Honorario) ||
           (FechamentoFechado(linha.Fechamento) && linha.Fechamento.Valor.Informado);
}

}  // namespace

// For an unreadable row the pending-items summary takes the place of the status, since whether the
// declaration was sent cannot be told from it.
std::string SituacaoNoRelatorio(const TLinhaCarteira& linha, const std::string& situacao) {
    return linha.Ilegivel() ? linha.ResumoPendencias : situacao;
}

std::string HonorarioACobrarNoRelatorio(const TLinhaCarteira& linha) {
    // An unreadable declaration gives no basis for a computed fee, and a dash avoids showing a
    // figure that looks real. A fee the office has stored is still printed.
    if (linha.Ilegivel() && !HonorarioGuardado(linha)) return Traco;
    return ValorOuTraco(linha.HonorarioACobrar());
}

// Follows the same condition as HonorarioACobrarNoRelatorio, so the fee and the balance of a row
// are dashed together.
std::string SaldoAReceberNoRelatorio(const TLinhaCarteira& linha) {
    if (linha.Ilegivel() && !HonorarioGuardado(linha)) return Traco;
    return ValorOuTraco(linha.SaldoAReceber());
}

// Lower numbers come first: 0 for rows with blocking items, 1 for rows without them that are not
// ready to close, 2 for those ready, 3 for closed with money due, 4 for settled. The charge status
// is tested first, so a closed row keeps its place whatever items it has.
int PosicaoDeTrabalho(const TLinhaCarteira& linha) {
    switch (linha.SituacaoCobranca()) {
        case TSituacaoFechamento::sfQuitada:
            return 4;
        case TSituacaoFechamento::sfFechadaAReceber:
        case TSituacaoFechamento::sfRecebidaEmParte:
            return 3;
        default:
            break;
    }
    if (linha.ProntaParaFechar()) return 2;
    if (linha.Impeditivas <= 0) return 1;
    return 0;
}

// Sorts by position and then by upper-cased name. Given Bia at 2, ana at 2 and Caio at 0, the
// order of indices becomes 2, 1, 0: Caio, ana, Bia.
void OrdenarParaTrabalho(TCarteira& linhas) {
    struct TChave {
        int Posicao;
        std::string Nome;
    };
    // One key per row, at the same index, so each name is upper-cased once and not at every
    // comparison. The sort rearranges indices alone, which keeps the keys matched to their rows.
    std::vector<TChave> chaves;
    chaves.reserve(linhas.size());
    for (const TLinhaCarteira& l : linhas) chaves.push_back({PosicaoDeTrabalho(l), Maiusculas(l.Nome)});
    // std::string compares bytes as unsigned char, so an accented letter
    // sorts after every ASCII letter and a prefix comes first.
    const auto antes = [](const TChave& a, const TChave& b) {
        return a.Posicao != b.Posicao ? a.Posicao < b.Posicao : a.Nome < b.Nome;
    };
    // A stable merge sort of the positions, then the rows moved once each:
    // the input order survives among equal keys, and ten thousand rows cost
    // what their n log n comparisons cost.
    std::vector<size_t> ordem(linhas.size());
    std::iota(ordem.begin(), ordem.end(), size_t{0});
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](size_t a, size_t b) { return antes(chaves[a], chaves[b]); });
    TCarteira ordenadas;
    ordenadas.reserve(linhas.size());
    // Each index appears once in ordem, so no row is read after it has been moved from.
    for (size_t i : ordem) ordenadas.push_back(std::move(linhas[i]));
    linhas = std::move(ordenadas);
}

TRelatorioCarteira::TRelatorioCarteira(TContextoRelatorio ctx, TCarteira linhas, TResumoCarteira resumo,
                                       TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)),
      FLinhas(std::move(linhas)),
      FResumo(std::move(resumo)) {
    // Sorted here once, so that Contribuintes and Cobranca can stay const and list people in the
    // same order.
    OrdenarParaTrabalho(FLinhas);
}

std::string TRelatorioCarteira::Titulo() const {
    return "Carteira do escritório";
}

std::string TRelatorioCarteira::NomeArquivo() const {
    return "carteira-" + std::to_string(Contexto().Exercicio);
}

// The closing paragraphs follow the tables because they explain how the fees printed above were
// reached.
void TRelatorioCarteira::Conteudo(TRelatorioPdf& pdf) {
    Resumo(pdf);
    pdf.Espaco(4);
    Contribuintes(pdf);
    pdf.Espaco(4);
    Cobranca(pdf);
    pdf.Espaco(3);
    pdf.Paragrafo(
        "Os valores de honorário saem da tabela de precos do escritório aplicada ao que cada declaração "
        "efetivamente tem — dependentes, fontes pagadoras, bens, dívidas e pagamentos. O detalhamento item a "
        "item de cada contribuinte está na tela de Gestão. Declaração já fechada mantém o valor congelado no "
        "fechamento, e não acompanha mudança posterior de tabela.");
    pdf.Paragrafo(
        "Somente leitura: nenhum arquivo do programa da Receita foi modificado para produzir este "
        "documento.");
}

void TRelatorioCarteira::Resumo(TRelatorioPdf& pdf) const {
    const TResumoCarteira& r = FResumo;
    pdf.Secao("Como está a carteira");
    pdf.DefinirColunas(
        {NovaColuna("Indicador", 92, Esq), NovaColuna("Quantidade", 30, Dir), NovaColuna("Valor", 38, Dir)});
    pdf.CabecalhoTabela();
    const auto linha = [&pdf](const char* rotulo, const std::string& quantidade, const std::string& valor) {
        pdf.Linha({rotulo, quantidade, valor}, false, true);
    };
    const auto n = [](int v) { return std::to_string(v); };
    linha("Contribuintes na base do exercício", n(r.Total), "");
    linha("Em elaboração — na bancada", n(r.EmElaboracao), "");
    // Count and percentage share the cell, as in "8  (40%)" for 8 of 20 sent.
    linha("Transmitidas", n(r.Transmitidas) + "  (" + n(r.PercentualTransmitidas()) + "%)", "");
    linha("Com pendência de atenção ou impeditiva", n(r.ComPendencia), "");
    linha("Com pendência IMPEDITIVA", n(r.ComImpeditiva), "");
    linha("Com variação patrimonial a descoberto", n(r.ComVpd), ValorOuTraco(r.SomaDescoberto));
    linha("Prontas para fechar (entregues, sem impeditiva)", n(r.ProntasParaFechar), "");
    pdf.Espaco(2);
    linha("Honorário previsto na carteira ativa", "", ValorOuTraco(r.HonorarioPrevisto));
    linha("Fechado — liberado para cobrança", n(r.Fechadas), ValorOuTraco(r.HonorarioFechado));
    linha("Recebido em parte", n(r.RecebidasEmParte), "");
    linha("Quitado", n(r.Quitadas), ValorOuTraco(r.Recebido));
    // The quantity is the closed rows less the settled ones: 12 closed and 5 settled leave 7.
    // Those received in part are not subtracted, as they still owe something; Fechadas has to
    // include the settled ones for this to hold.
    pdf.LinhaTotal({"SALDO A RECEBER", n(r.Fechadas - r.Quitadas), ValorOuTraco(r.SaldoAReceber)});
}

void TRelatorioCarteira::Contribuintes(TRelatorioPdf& pdf) const {
    pdf.Secao("Contribuintes");
    // The cash column holds an amount of hundreds of millions with its
    // " (VPD)" on one line, in Verdana as in the fallback fonts.
    pdf.DefinirColunas({NovaColuna("Contribuinte", 48, Esq), NovaColuna("CPF", 28, Esq),
                        NovaColuna("Situação", 28, Esq), NovaColuna("Saldo de caixa", 42, Dir),
                        NovaColuna("Pend.", 12, Dir), NovaColuna("Honorário", 22, Dir)});
    pdf.CabecalhoTabela();
    for (const TLinhaCarteira& l : FLinhas) {
        const bool ilegivel = l.Ilegivel();
        // Unreadable is tested before the other cases, so no amount is shown for a declaration
        // that was not read. The uncovered amount gets a minus sign in front and its mark behind,
        // to stand apart from an ordinary balance.
        const std::string caixa = ilegivel     ? Traco
                                  : l.TemVpd() ? "-" + TValor::Formatar(l.Descoberto) + " (VPD)"
                                               : ValorOuTraco(l.SobraCaixa);
        // The pending count is dashed for unreadable rows too, because a 0 would read as a
        // declaration checked and found without items.
        pdf.Linha({l.Nome, l.Cpf.Formatado(),
                   SituacaoNoRelatorio(l, l.Transmitida ? "Transmitida" : "Em elaboração"), caixa,
                   ilegivel ? Traco : std::to_string(l.Pendencias), HonorarioACobrarNoRelatorio(l)},
                  false, true);
    }
}

void TRelatorioCarteira::Cobranca(TRelatorioPdf& pdf) const {
    pdf.Secao("Fechamento e cobrança");
    pdf.DefinirColunas({NovaColuna("Contribuinte", 50, Esq), NovaColuna("Situação", 30, Esq),
                        NovaColuna("Fechada em", 22, Esq), NovaColuna("Valor", 24, Dir),
                        NovaColuna("Recebido", 24, Dir), NovaColuna("Saldo", 24, Dir)});
    pdf.CabecalhoTabela();
    bool alguma = false;
    for (const TLinhaCarteira& l : FLinhas) {
        const TSituacaoFechamento situacao = l.SituacaoCobranca();
        // Rows still open have nothing to charge yet and are left to the table of taxpayers.
        if (situacao == TSituacaoFechamento::sfEmAberto) continue;
        pdf.Linha(
            {l.Nome, SituacaoParaTexto(situacao), l.Fechamento.FechadoEm.FormatarData(),
             HonorarioACobrarNoRelatorio(l), ValorOuTraco(l.Fechamento.Pago), SaldoAReceberNoRelatorio(l)},
            false, true);
        alguma = true;
    }
    // The totals are printed only under at least one row; otherwise a paragraph says that nothing
    // was closed and how closing is done.
    if (alguma) {
        pdf.LinhaTotal({"TOTAIS", "", "", ValorOuTraco(FResumo.HonorarioFechado),
                        ValorOuTraco(FResumo.Recebido), ValorOuTraco(FResumo.SaldoAReceber)});
    } else {
        pdf.Espaco(1);
        pdf.Paragrafo(
            "Nenhuma declaração foi fechada neste exercício. O fechamento é feito na tela de Gestão, "
            "contribuinte "
            "a contribuinte — o sistema sugere as que estão entregues e sem pendência impeditiva, mas nunca "
            "fecha "
            "sozinho.");
    }
}

}  // namespace quenvar
