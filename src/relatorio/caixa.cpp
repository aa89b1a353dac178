/*
 * Lays out a PDF that explains one taxpayer's cash flow for a year from results already computed,
 * adding detail tables when a declaration or a series is at hand. Conteudo fixes the order of the
 * sections, and each section draws from the same FCaixa, so the amounts quoted in different places
 * agree. The item tables need FDeclaracao and the comparison needs DefinirSerie to have been
 * called before the report is written; without them those sections are left out whole. The free
 * functions word the state of a year in a series, combining the series' own flags with the map of
 * files that could not be read.
 */
#include "relatorio/caixa.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
constexpr auto Dir = TAlinhamentoColuna::alDireita;

// What the office can do about a file of that reason before generating the
// report again.
const char* ConselhoIlegivel(TMotivoLeitura motivo) {
    // Reasons without a case of their own fall to the default advice, which is to save the
    // declaration again, so a reason added to the enumeration needs a case here if that advice
    // does not suit it.
    switch (motivo) {
        case TMotivoLeitura::mlEmUso:
            return "Feche o programa da Receita e gere o relatório de novo.";
        case TMotivoLeitura::mlSemPermissao:
            return "Verifique as permissões de leitura do arquivo e gere o relatório de novo.";
        case TMotivoLeitura::mlFalhaLeitura:
            return "Gere o relatório de novo; se o erro continuar, verifique o arquivo e o disco.";
        case TMotivoLeitura::mlIndiceIlegivel:
            return "Verifique o arquivo iddeclaracoes.xml do programa da Receita daquele exercício e gere o "
                   "relatório de novo.";
        default:
            return "Abra a declaração no programa da Receita, grave-a de novo e gere o relatório de novo.";
    }
}

}  // namespace

// Written as labelled fields, not as a table, so it needs no columns defined and can come first in
// a report.
void CamposContribuinte(TRelatorioPdf& pdf, const TContextoRelatorio& ctx) {
    pdf.Campo("Contribuinte", ctx.Nome);
    pdf.Campo("CPF", ctx.Cpf.Formatado());
    pdf.Campo("Período", TextoExercicio(ctx));
    pdf.Espaco(2);
}

std::string OrigemNaSerie(const TPontoSerie& ponto, const TIlegiveisDaSerie& ilegiveis) {
    const auto ilegivel = ilegiveis.find(ponto.Exercicio);
    // An empty motivo stands for "no reading problem recorded for this exercise", and the returns
    // below branch on it.
    const std::string motivo =
        ilegivel == ilegiveis.end() ? std::string() : TextoMotivoLeitura(ilegivel->second);
    // The order of the tests matters: a gap is settled first, then a point read from its own
    // declaration. The latter ignores motivo, so a year that was read is never labelled with a
    // reading failure.
    if (ponto.Lacuna) return motivo.empty() ? "sem dados" : motivo;
    if (!ponto.DaFotoInterna) return "declaração lida";
    // A rebuilt year whose file failed shows both facts, the reason and then the asterisk that
    // leads to the footnote of Comparativo.
    return motivo.empty() ? "reconstruído *" : motivo + " — reconstruído *";
}

// Goes through the points of the series, not the map, so an unreadable year outside the series is
// not mentioned. The years, reasons and advice are gathered first, because the wording depends on
// how many there are.
std::string NotaDosIlegiveis(const TSerieAnos& serie, const TIlegiveisDaSerie& ilegiveis,
                             const std::string& coluna) {
    TAnosIlegiveis nomeados;
    for (const TPontoSerie& p : serie.Pontos) {
        const auto ilegivel = ilegiveis.find(p.Exercicio);
        // A point that is neither a gap nor rebuilt came from a declaration that was read, so it
        // is passed over even when the map lists its exercise, in agreement with OrigemNaSerie.
        if (ilegivel == ilegiveis.end() || (!p.Lacuna && !p.DaFotoInterna)) continue;
        nomeados.Acrescentar(p.Exercicio, TextoMotivoLeitura(ilegivel->second),
                             ConselhoIlegivel(ilegivel->second));
    }
    if (nomeados.Exercicios.empty()) return {};
    const std::string anos = nomeados.ListaDeExercicios();
    // Singular or plural follows the number of years, while the next statement follows the number
    // of reasons: two years sharing one reason give a plural sentence with the reason written in
    // it.
    std::string texto =
        nomeados.Exercicios.size() == 1
            ? "O arquivo do exercício " + anos + " está neste computador, mas não pôde ser lido"
            : "Os arquivos dos exercícios " + anos + " estão neste computador, mas não puderam ser lidos";
    texto += nomeados.Motivos.size() == 1 ? ": " + nomeados.Motivos.front() + "."
                                          : "; o motivo de cada um está na coluna \"" + coluna + "\".";
    // The advice comes last, one sentence for each entry collected, separated by spaces into the
    // same paragraph.
    for (const std::string& conselho : nomeados.Conselhos) texto += " " + conselho;
    return texto;
}

// An empty series gives false. A gap whose exercise is in the map does not count, since its file
// exists.
bool TemLacunaSemArquivo(const TSerieAnos& serie, const TIlegiveisDaSerie& ilegiveis) {
    return std::any_of(serie.Pontos.begin(), serie.Pontos.end(),
                       [&](const TPontoSerie& p) { return p.Lacuna && ilegiveis.count(p.Exercicio) == 0; });
}

TRelatorioCaixa::TRelatorioCaixa(TContextoRelatorio ctx, TResultadoCaixa caixa, const TDeclaracao* decl,
                                 TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)), FCaixa(std::move(caixa)), FDeclaracao(decl) {}

// Sets FTemSerie even for a series with no points; the flag, not the content, decides whether
// Comparativo and the footer's description appear. Calling it again replaces both the series and
// the map.
void TRelatorioCaixa::DefinirSerie(TSerieAnos serie, TIlegiveisDaSerie ilegiveis) {
    FSerie = std::move(serie);
    FIlegiveis = std::move(ilegiveis);
    FTemSerie = true;
}

std::string TRelatorioCaixa::Titulo() const {
    return "Análise de caixa";
}

// Digits without punctuation keep the dots and the dash of a formatted CPF out of the name; for
// exercise 2025 it ends in "-2025", with no extension added here.
std::string TRelatorioCaixa::NomeArquivo() const {
    return "analise-caixa-" + Contexto().Cpf.Digitos + "-" + std::to_string(Contexto().Exercicio);
}

// Extends the base footer instead of replacing it, so what the base class prints there stays on
// the page.
std::string TRelatorioCaixa::Rodape() const {
    std::string rodape = TRelatorioBase::Rodape();
    if (FTemSerie) rodape += "  |  " + FSerie.Descricao();
    return rodape;
}

// The two totals come before the balance drawn from them, and the asset and debt tables follow as
// the breakdown of lines R4, D1, R5 and D2.
void TRelatorioCaixa::Conteudo(TRelatorioPdf& pdf) {
    CamposContribuinte(pdf, Contexto());
    pdf.Paragrafo(
        "O fluxo de caixa do ano é uma identidade: tudo que entrou tem de explicar tudo que foi comprado, "
        "pago "
        "e consumido. O consumo não é declarado em lugar nenhum, então o que se calcula é o resíduo.");
    RecursosEDispendios(pdf);
    Resultado(pdf);
    MovimentoDeBens(pdf);
    ReconciliacaoDividas(pdf);
    Comparativo(pdf);
}

// Both tables share one set of columns, so the amounts of sources and uses line up on the page.
// The totals are taken from FCaixa and not added up from the rows, so they hold only if the lists
// and totals come from the same calculation.
void TRelatorioCaixa::RecursosEDispendios(TRelatorioPdf& pdf) const {
    const std::vector<TColunaRel> colunas{NovaColuna("", 12, Esq), NovaColuna("Parcela", 118, Esq),
                                          NovaColuna("Valor", 50, Dir)};
    const auto parcela = [&pdf](const TParcela& p) {
        pdf.Linha({p.Codigo, p.Descricao, ValorOuTraco(p.Valor)}, false, true);
    };

    pdf.Secao("Recursos — o que entrou");
    // The columns are set again for each section, before its header row is drawn from them.
    pdf.DefinirColunas(colunas);
    pdf.CabecalhoTabela();
    for (const TParcela& p : FCaixa.Recursos) parcela(p);
    pdf.LinhaTotal({"", "TOTAL DE RECURSOS", ValorOuTraco(FCaixa.TotalRecursos)});

    pdf.Secao("Dispêndios — o que saiu");
    pdf.DefinirColunas(colunas);
    pdf.CabecalhoTabela();
    for (const TParcela& p : FCaixa.Aplicacoes) parcela(p);
    pdf.LinhaTotal({"", "TOTAL DE DISPÊNDIOS", ValorOuTraco(FCaixa.TotalAplicacoes)});
}

// Draws no header row. The fourth column is filled on the first line alone, with the monthly
// average that the section's subtitle announces.
void TRelatorioCaixa::Resultado(TRelatorioPdf& pdf) const {
    pdf.Secao("Resultado", "média por mês");
    pdf.DefinirColunas({NovaColuna("", 12, Esq), NovaColuna("", 98, Esq), NovaColuna("Valor", 34, Dir),
                        NovaColuna("", 36, Dir)});
    pdf.LinhaTotal({"", "SALDO DISPONÍVEL PARA CONSUMO", ValorOuTraco(FCaixa.Sobra),
                    ValorOuTraco(FCaixa.SobraMensal())});
    // The adjusted balance is shown only when there are doubtful sources; without them the first
    // balance stands alone and no comparison is printed.
    if (FCaixa.ReducoesSemAlienacao.ComoNumero() > 0) {
        pdf.Linha({"", "Recursos duvidosos no período — bens que reduziram de valor sem alienação declarada",
                   ValorOuTraco(FCaixa.ReducoesSemAlienacao), ""},
                  false, true);
        pdf.LinhaTotal(
            {"", "SALDO EXPURGANDO OS RECURSOS DUVIDOSOS", ValorOuTraco(FCaixa.SobraAjustada), ""});
        pdf.Espaco(1);
        pdf.Paragrafo(
            "A diferença entre os dois saldos é o que um auditor questionaria: são recursos que aparecem no "
            "caixa sem alienação que os explique.");
    }
    pdf.Espaco(2);
    // One of the two conclusions is always printed, so a reader can tell a year with no uncovered
    // variation from one that was not examined.
    if (FCaixa.TemDescoberto()) {
        pdf.LinhaTotal({"", "VARIAÇÃO PATRIMONIAL A DESCOBERTO", ValorOuTraco(FCaixa.Descoberto), ""});
        pdf.Espaco(1);
        pdf.Paragrafo(
            "Os recursos declarados não explicam as aplicações do período. Isso é indício de omissão de "
            "rendimentos e deve ser revisto ANTES da transmissão — e um dos critérios de seleção para "
            "malha.");
    } else {
        pdf.Paragrafo(
            "Não há variação patrimonial a descoberto: os recursos declarados explicam as aplicações do "
            "período.");
    }
}

void TRelatorioCaixa::MovimentoDeBens(TRelatorioPdf& pdf) const {
    // With no declaration or no assets the section is skipped with its heading. The null test must
    // come first, as the second operand reads through the pointer.
    if (FDeclaracao == nullptr || FDeclaracao->Bens.Quantidade() <= 0) return;
    pdf.Secao("Composição do movimento de bens (R4 e D1)");
    pdf.Paragrafo(
        "O cálculo é item a item, sem compensação: quem vendeu um imóvel de 300 mil e comprou outro de 310 "
        "mil "
        "movimentou 610 mil de caixa, não 10 mil.");
    pdf.Espaco(1);
    pdf.DefinirColunas({NovaColuna("Gr/Cod", 16, Esq), NovaColuna("Discriminação", 64, Esq),
                        NovaColuna("Anterior", 26, Dir), NovaColuna("Atual", 26, Dir),
                        NovaColuna("Linha", 14, Esq), NovaColuna("Movimento", 34, Dir)});
    pdf.CabecalhoTabela();
    bool algum = false;
    for (const TBemItem& bem : FDeclaracao->Bens.Itens()) {
        const TValor acrescimo = bem.Acrescimo();
        const TValor reducao = bem.Reducao();
        // Assets whose value did not change moved no cash and would only lengthen the table; algum
        // records whether any row was left.
        if (acrescimo.EhZero() && reducao.EhZero()) continue;
        std::string linha, movimento;
        // Increases are uses of funds (D1) and anything else reaching this point is a reduction, a
        // source (R4). The explicit sign tells them apart in the one movement column.
        if (acrescimo.ComoNumero() > 0) {
            linha = "D1";
            movimento = "+" + TValor::Formatar(acrescimo);
        } else {
            linha = "R4";
            movimento = "-" + TValor::Formatar(reducao);
            // The mark refers to the note below the table, and goes on reductions alone.
            if (bem.ReduziuSemAlienacao()) movimento += "  (?)";
        }
        pdf.Linha({bem.Chave(), bem.discriminacao, ValorOuTraco(bem.valorExercicioAnterior),
                   ValorOuTraco(bem.valorExercicioAtual), linha, movimento},
                  false, true);
        algum = true;
    }
    // Keeps the table from ending at its header when every asset was skipped.
    if (!algum) pdf.Linha({"", "Nenhum bem variou de valor no período.", "", "", "", ""}, false, true);
    if (FCaixa.ReducoesSemAlienacao.ComoNumero() > 0) {
        pdf.Espaco(1);
        pdf.Paragrafo(
            "(?) Bem que reduziu de valor sem alienação declarada. Bem entra a custo de aquisição e só muda "
            "por "
            "alienação ou benfeitoria — depreciação informal o IRPF não admite. Estes valores compoem os "
            "recursos duvidosos.");
    }
}

void TRelatorioCaixa::ReconciliacaoDividas(TRelatorioPdf& pdf) const {
    // Same rule as for the assets: the pointer is tested before use, and no debts means no
    // section.
    if (FDeclaracao == nullptr || FDeclaracao->Dividas.Quantidade() <= 0) return;
    const TDividas& dividas = FDeclaracao->Dividas;
    pdf.Secao("Reconciliação das dívidas (R5 e D2)");
    pdf.DefinirColunas({NovaColuna("Cod", 12, Esq), NovaColuna("Discriminação", 74, Esq),
                        NovaColuna("Anterior", 24, Dir), NovaColuna("Atual", 24, Dir),
                        NovaColuna("Pago", 22, Dir), NovaColuna("Captação", 24, Dir)});
    pdf.CabecalhoTabela();
    for (const TDividaItem& d : dividas.Itens()) {
        // The cut never ends inside a character, so a multi-byte letter at
        // byte 50 is left out whole rather than drawn broken; a cut text
        // ends with an ellipsis so that it does not read as whole.
        pdf.Linha(
            {d.codigo, pdf.EncurtarBytes(d.discriminacao, 50), ValorOuTraco(d.valorExercicioAnterior),
             ValorOuTraco(d.valorExercicioAtual), ValorOuTraco(d.valorPgtoAnual), ValorOuTraco(d.Captacao())},
            false, true);
    }
    // The totals are those of the debt list itself, not sums of the rows just drawn, which may
    // show shortened descriptions but full amounts.
    pdf.LinhaTotal({"", "TOTAIS", ValorOuTraco(dividas.totalExercicioAnterior),
                    ValorOuTraco(dividas.totalExercicioAtual), ValorOuTraco(dividas.totalPgtoAnual),
                    ValorOuTraco(dividas.SomaCaptacao())});
    pdf.Espaco(2);
    // Tests for exactly zero, so a difference of either sign is reported. A debt that goes from
    // 100 to 80 with 30 paid and 10 borrowed closes: 10 - 30 equals 80 - 100.
    if (!FCaixa.DiferencaDividas.EhZero()) {
        pdf.Paragrafo("Divergência na reconciliação: " + TValor::Formatar(FCaixa.DiferencaDividas));
        pdf.Paragrafo(
            "A identidade que precisa fechar e: captação menos amortização igual a variação do "
            "endividamento. A "
            "sobra é redução de dívida que nenhum pagamento declarado explica — perdao, renegociação não "
            "informada ou erro de preenchimento.");
    } else {
        pdf.Paragrafo(
            "A reconciliação fecha: captação menos amortização é igual a variação do endividamento.");
    }
}

void TRelatorioCaixa::Comparativo(TRelatorioPdf& pdf) const {
    if (!FTemSerie) return;
    pdf.Secao("Comparativo dos ultimos exercícios");
    pdf.DefinirColunas({NovaColuna("Ano-base", 20, Esq), NovaColuna("Exerc.", 18, Esq),
                        NovaColuna("Situação", 34, Esq), NovaColuna("Renda total", 32, Dir),
                        NovaColuna("Saldo de caixa", 34, Dir), NovaColuna("A descoberto", 32, Dir)});
    pdf.CabecalhoTabela();
    for (const TPontoSerie& p : FSerie.Pontos) {
        std::vector<std::string> celulas{std::to_string(p.AnoBase), std::to_string(p.Exercicio)};
        celulas.push_back(OrigemNaSerie(p, FIlegiveis));
        // A gap gets dashes without its amounts being looked at, so the row still has its six
        // cells: two years, the origin and three dashes.
        if (p.Lacuna) {
            celulas.insert(celulas.end(), {"-", "-", "-"});
        } else {
            celulas.insert(celulas.end(),
                           {ValorOuTraco(p.Renda), ValorOuTraco(p.SobraCaixa), ValorOuTraco(p.Descoberto)});
        }
        pdf.Linha(celulas, false, true);
    }
    pdf.Espaco(1);
    // "Situação" must match the heading of the third column above, because the note sends the
    // reader to that column when the reasons differ.
    if (const std::string nota = NotaDosIlegiveis(FSerie, FIlegiveis, "Situação"); !nota.empty())
        pdf.Paragrafo(nota);
    pdf.Paragrafo(
        "* Ponto reconstruído da coluna \"exercício anterior\" da declaração do ano seguinte. Traz "
        "patrimônio, "
        "não traz renda nem caixa.");
}

}  // namespace quenvar
