/*
 * Writes the body of the report that prepares a tax declaration for transmission: who declares,
 * what does not add up, which taxation option pays better, then income, payments and the resulting
 * tax. Conteudo is the entry point and runs the sections in print order on one PDF writer, whose
 * position and current columns carry over from section to section. Each section therefore sets its
 * own columns before its rows. Amounts are read from the declaration or from its own totals and
 * checks; nothing is summed here. The cash analysis is optional and reaches only the list of
 * inconsistencies.
 */
#include "relatorio/preparacao.hpp"

#include <utility>
#include <vector>

#include "relatorio/caixa.hpp"

namespace quenvar {

namespace {

// Short names for the column lists below: text goes left, amounts go right so that their decimals
// line up.
constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
constexpr auto Dir = TAlinhamentoColuna::alDireita;

// Holds a formatted CNPJ ("11.222.333/0001-81") on one line, also by
// Verdana's estimate.
constexpr double kColunaCnpjMm = 36;

// Three-column layout of the label, amount and note rows.
std::vector<TColunaRel> ColunasRotuloValor() {
    // 86 + 40 + 54 = 180 mm, the same sum as the dependents, income and payments tables.
    // DefinirColunas raises EQuenvar when a set is wider than the page, so check the sum when
    // changing a width.
    return {NovaColuna("", 86, Esq), NovaColuna("Valor", 40, Dir), NovaColuna("", 54, Esq)};
}

}  // namespace

TRelatorioPreparacao::TRelatorioPreparacao(TContextoRelatorio ctx, const TDeclaracao& decl, TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)), FDeclaracao(decl) {}

// Has to run before Conteudo, which tests the flag while drawing. Without this call the
// uncovered-variation check is skipped and the report says nothing about it.
void TRelatorioPreparacao::DefinirAnalise(TResultadoCaixa caixa) {
    FCaixa = std::move(caixa);
    FTemAnalise = true;
}

std::string TRelatorioPreparacao::Titulo() const {
    return "Preparação da declaração";
}

std::string TRelatorioPreparacao::NomeArquivo() const {
    // Uses the bare CPF digits and the year, with no extension. The same person and year give the
    // same name each time.
    return "preparacao-" + Contexto().Cpf.Digitos + "-" + std::to_string(Contexto().Exercicio);
}

void TRelatorioPreparacao::Conteudo(TRelatorioPdf& pdf) {
    // Identificacao opens the body without a section title of its own; the other steps start with
    // Secao.
    Identificacao(pdf);
    Inconsistencias(pdf);
    OpcaoTributacao(pdf);
    Rendimentos(pdf);
    Pagamentos(pdf);
    ResumoImposto(pdf);
}

void TRelatorioPreparacao::Identificacao(TRelatorioPdf& pdf) const {
    const TIdentificadorDeclaracao& id = FDeclaracao.Identificacao;
    pdf.Campo("Contribuinte", Contexto().Nome);
    pdf.Campo("CPF", Contexto().Cpf.Formatado());
    pdf.Campo("Período", TextoExercicio(Contexto()));
    pdf.Campo("Modelo", OpcaoTributacaoTexto(id.tipoDeclaracao));
    pdf.Campo("Tipo", TipoDeclaracaoTexto(id.tipoDeclaracaoAES));
    pdf.Campo("Recibo", id.Transmitida() ? id.numReciboTransmitido : "ainda não transmitida");

    // Nothing may follow the dependents table in this method without moving this test, since it
    // leaves the whole method and not just the table.
    if (FDeclaracao.Dependentes.Quantidade() <= 0) return;
    pdf.Secao("Dependentes");
    pdf.DefinirColunas({NovaColuna("Código", 20, Esq), NovaColuna("Nome", 90, Esq),
                        NovaColuna("CPF", 40, Esq), NovaColuna("Nascimento", 30, Esq)});
    pdf.CabecalhoTabela();
    for (const TDependenteItem& d : FDeclaracao.Dependentes.Itens()) {
        // The last two arguments mean not bold and wrapped, so a long name takes more lines
        // instead of being shortened.
        pdf.Linha(
            {d.codigo, d.nome, d.TemCpf() ? d.Cpf().Formatado() : "SEM CPF", d.dataNascimento.FormatarData()},
            false, true);
    }
}

void TRelatorioPreparacao::Inconsistencias(TRelatorioPdf& pdf) const {
    pdf.Secao("Inconsistências encontradas");
    pdf.DefinirColunas({NovaColuna("#", 10, Esq), NovaColuna("Severidade", 28, Esq),
                        NovaColuna("O que foi encontrado", 92, Esq), NovaColuna("Valor", 34, Dir)});
    pdf.CabecalhoTabela();
    int contador = 0;
    // Adds one numbered row to the table. The counter rises before the row is drawn, so numbering
    // starts at 1, and its final value decides which closing text is printed. A finding that
    // bypassed this lambda would leave the report claiming that there are none.
    const auto achado = [&](const char* severidade, const std::string& texto, const std::string& valor) {
        ++contador;
        pdf.Linha({std::to_string(contador), severidade, texto, valor}, false, true);
    };

    const TDeclaracao& d = FDeclaracao;
    if (!d.Bens.TotaisConferem())
        achado("Impeditiva", "A soma dos bens não fecha com o total da ficha",
               d.Bens.DiferencaTotalAtual().Formatar());
    if (!d.Dividas.TotalConfere())
        achado("Impeditiva", "A soma das dívidas não fecha com o total da ficha",
               d.Dividas.DiferencaTotalAtual().Formatar());
    if (!d.Dividas.DiferencaReconciliacao().EhZero())
        achado("Atenção", "Redução de dívida que nenhum pagamento declarado explica",
               d.Dividas.DiferencaReconciliacao().Formatar());
    // One row per asset, unlike the CPF checks below, which put a count in a single row.
    for (const TBemItem& bem : d.Bens.Itens()) {
        // The cut never ends inside a character: a multi-byte letter at byte
        // 46 is left out whole; a cut text ends with an ellipsis.
        if (bem.ReduziuSemAlienacao())
            achado("Atenção",
                   "Bem reduziu de valor sem alienação: " + pdf.EncurtarBytes(bem.discriminacao, 46),
                   bem.Reducao().Formatar());
    }
    // Three dependents without CPF give one row starting with "3 dependente(s)". The amount stays
    // empty because a count has no value in money.
    if (const int semCpf = d.Dependentes.QuantidadeSemCpf(); semCpf > 0)
        achado("Impeditiva",
               std::to_string(semCpf) + " dependente(s) sem CPF — a Receita exige CPF para todos", "");
    if (const int invalidos = d.Pagamentos.QuantidadeNiInvalido(); invalidos > 0)
        achado("Impeditiva",
               std::to_string(invalidos) + " pagamento(s) com CPF/CNPJ de beneficiário inválido", "");
    // The flag is tested first, so FCaixa is read only after DefinirAnalise has filled it.
    if (FTemAnalise && FCaixa.TemDescoberto())
        achado("Impeditiva", "Variação patrimonial a descoberto: os recursos não explicam as aplicações",
               FCaixa.Descoberto.Formatar());
    if (!d.RendIsentos.DiferencaQuadros().EhZero())
        achado("Atenção", "Os quadros auxiliares de isentos não somam o total da ficha",
               d.RendIsentos.DiferencaQuadros().Formatar());

    if (contador > 0) {
        pdf.Espaco(2);
        pdf.Paragrafo(
            "Itens marcados como impeditivos devem ser resolvidos antes da transmissão. Os de atenção pedem "
            "justificativa documentada — são os que costumam ser questionados.");
    } else {
        // Drawn directly and not through achado, so the row has no number or severity and the
        // counter stays at zero. The text sits in the third column, the widest, and wraps there.
        pdf.Linha({"", "",
                   "Nenhuma inconsistência encontrada nas conferências que a declaração permite fazer.", ""},
                  false, true);
        pdf.Espaco(2);
        pdf.Paragrafo(
            "As conferências cobrem soma das fichas contra os totais, reconciliação de dívidas, movimento de "
            "bens, CPF de dependente e CPF/CNPJ de beneficiário. Não substituem a análise do profissional.");
    }
}

void TRelatorioPreparacao::OpcaoTributacao(TRelatorioPdf& pdf) const {
    const TComparativo& c = FDeclaracao.Comparativo;
    const TOpcaoTributacao opcao = FDeclaracao.Identificacao.tipoDeclaracao;
    pdf.Secao("Opção de tributação | completa x simplificada");
    pdf.Paragrafo(
        "O programa da Receita calcula as duas hipóteses, mas não avisa quando a escolhida foi a pior.");
    pdf.Espaco(1);
    pdf.DefinirColunas({NovaColuna("", 60, Esq), NovaColuna("Deduções legais", 40, Dir),
                        NovaColuna("Desconto simplificado", 44, Dir)});
    pdf.CabecalhoTabela();
    pdf.Linha({"Base de cálculo", ValorOuTraco(c.baseCalcCompleta), ValorOuTraco(c.baseCalcSimplificada)},
              false, true);
    pdf.Linha({"Imposto a restituir", ValorOuTraco(c.impRestituirCompleta),
               ValorOuTraco(c.impRestituirSimplificada)},
              false, true);
    pdf.Linha({"Saldo a pagar", ValorOuTraco(c.saldoPagarCompleta), ValorOuTraco(c.saldoPagarSimplificada)},
              false, true);

    // An option not informed is compared as the simplified discount.
    const TValor ganho = c.GanhoOutraOpcao(opcao == TOpcaoTributacao::otDeducoesLegais);
    pdf.Espaco(2);
    // A tie gives zero and lands here too, so the chosen option is reported as the best unless the
    // other gains something.
    if (ganho.ComoNumero() <= 0) {
        pdf.Paragrafo("A opção escolhida (" + OpcaoTributacaoTexto(opcao) + ") é a mais vantajosa.");
    } else {
        pdf.LinhaTotal({"A OUTRA OPÇÃO SERIA MELHOR EM", ganho.Formatar(), "revisar antes de transmitir"});
    }
}

void TRelatorioPreparacao::Rendimentos(TRelatorioPdf& pdf) const {
    const TDeclaracao& d = FDeclaracao;
    pdf.Secao("Rendimentos por fonte pagadora");
    // The contributions column, whose amounts stay small, gives the CNPJ its room.
    pdf.DefinirColunas({NovaColuna("CNPJ/CPF", kColunaCnpjMm, Esq), NovaColuna("Fonte pagadora", 46, Esq),
                        NovaColuna("Beneficiário", 22, Esq), NovaColuna("Rendimento", 28, Dir),
                        NovaColuna("INSS", 22, Dir), NovaColuna("IRRF", 26, Dir)});
    pdf.CabecalhoTabela();
    // Draws one row per paying source. The two collections share one table, and the beneficiary
    // column tells them apart.
    const auto fontes = [&pdf](const TRendPJ& colecao, const char* beneficiario) {
        for (const TRendPJItem& r : colecao.Itens()) {
            pdf.Linha({r.niFontePagadora, r.nomeFontePagadora, beneficiario, ValorOuTraco(r.rendRecebidoPJ),
                       ValorOuTraco(r.contribuicaoPrevOficial), ValorOuTraco(r.impostoRetidoFonte)},
                      false, true);
        }
    };
    fontes(d.RendPJ.Titular, "Titular");
    fontes(d.RendPJ.Dependentes, "Dependente");
    // Only the income column gets a total; the INSS and IRRF cells are left blank.
    pdf.LinhaTotal({"", "TOTAL TRIBUTÁVEL DE PJ", "", ValorOuTraco(d.RendPJ.TotalRendimentos()), "", ""});

    pdf.Espaco(2);
    // Replaces the six income columns with three, so the rows from here on must have three cells.
    // No heading is drawn for them.
    pdf.DefinirColunas(ColunasRotuloValor());
    pdf.Linha({"Isentos e não tributáveis", ValorOuTraco(d.RendIsentos.total),
               std::to_string(d.RendIsentos.Quadros.Quantidade()) + " lancamento(s) nos quadros auxiliares"},
              false, true);
    pdf.Linha({"Tributação exclusiva/definitiva", ValorOuTraco(d.RendTributacaoExclusiva.total),
               std::to_string(d.RendTributacaoExclusiva.Quadros.Quantidade()) + " lancamento(s)"},
              false, true);
    pdf.LinhaTotal({"RENDA TOTAL DECLARADA", ValorOuTraco(d.TotalRendimentos()), ""});
}

void TRelatorioPreparacao::Pagamentos(TRelatorioPdf& pdf) const {
    const TPagamentos& pagamentos = FDeclaracao.Pagamentos;
    // Without payments the section is left out whole, title included.
    if (pagamentos.Quantidade() <= 0) return;
    pdf.Secao("Pagamentos e doações efetuados");
    pdf.DefinirColunas({NovaColuna("Cod", 10, Esq), NovaColuna("Beneficiário", 48, Esq),
                        NovaColuna("CPF/CNPJ", kColunaCnpjMm, Esq), NovaColuna("Relativo a", 30, Esq),
                        NovaColuna("Pago", 28, Dir), NovaColuna("Dedutível", 28, Dir)});
    pdf.CabecalhoTabela();
    for (const TPagamentoItem& p : pagamentos.Itens()) {
        // The mark for an invalid number shares the cell with it. Beside a formatted CNPJ there is
        // no room left in 36 mm, so it wraps to a second line.
        pdf.Linha({p.codigo, p.nomeBeneficiario, p.NiTexto() + (p.NiValido() ? "" : "  (inválido)"),
                   p.dependenteOuAlimentando, ValorOuTraco(p.valorPago), ValorOuTraco(p.ValorDedutivel())},
                  false, true);
    }
    pdf.LinhaTotal(
        {"", "TOTAL", "", "", ValorOuTraco(pagamentos.SomaPago()), ValorOuTraco(pagamentos.SomaDedutivel())});
}

void TRelatorioPreparacao::ResumoImposto(TRelatorioPdf& pdf) const {
    const TCalculoImposto& calc = FDeclaracao.Resumo.CalculoImposto;
    pdf.Secao("Resumo do imposto");
    pdf.DefinirColunas(ColunasRotuloValor());
    pdf.Linha({"Base de cálculo", ValorOuTraco(calc.baseCalculo), ""}, false, true);
    pdf.Linha({"Imposto devido", ValorOuTraco(calc.impostoDevido),
               "alíquota efetiva " + ValorOuTraco(calc.aliquotaEfetiva) + "%"},
              false, true);
    pdf.Linha({"Imposto já pago", ValorOuTraco(calc.totalImpostoPago), ""}, false, true);
    // Exactly one closing line is printed: the refund when there is one, otherwise the balance to
    // pay, even if that is zero.
    if (calc.TemRestituicao()) {
        pdf.LinhaTotal({"IMPOSTO A RESTITUIR", ValorOuTraco(calc.impostoRestituir),
                        calc.RestituicaoPorPix() ? "crédito via PIX-CPF" : ""});
    } else {
        pdf.LinhaTotal({"SALDO DE IMPOSTO A PAGAR", ValorOuTraco(calc.saldoImpostoPagar), ""});
    }
}

}  // namespace quenvar
