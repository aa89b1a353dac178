/*
 * Turns one declaration and the evaluation context around it into findings, one class per check.
 * The base's Avaliar empties the caller's list and hands the declaration to the derived Verificar,
 * which leaves early when its condition does not hold and otherwise appends findings built with
 * Nova, or with NovaOcorrencia for manual markings. Limits given in reais or cents go through
 * Unidades first, so those comparisons run on fixed-point integers. The rules hold only their
 * defaults and the shared parameters, so no rule depends on another having run.
 * CriarCatalogoRegras returns them behind their interface in a fixed order.
 */
#include "regras/catalogo.hpp"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "domain/declaracao.hpp"

namespace quenvar {

namespace {

using TParametrosPtr = std::shared_ptr<const TParametrosRegras>;

// Fills each "%s" of the text with the next part, in order.
std::string Preencher(std::string_view modelo, std::initializer_list<std::string> partes) {
    std::string saida;
    auto parte = partes.begin();
    // The model is scanned once and the parts go straight to the output, so a "%s" inside a
    // taxpayer's own description is not taken for a placeholder. A '%' that no 's' follows is
    // copied as it stands: "%s% dos" with "31,0" gives "31,0% dos". Placeholders beyond the last
    // part stay in the text, and surplus parts are ignored.
    for (size_t i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == '%' && i + 1 < modelo.size() && modelo[i + 1] == 's' && parte != partes.end()) {
            saida += *parte++;
            ++i;
        } else {
            saida += modelo[i];
        }
    }
    return saida;
}

std::string Dinheiro(const TValor& v) {
    return v.Formatar();
}

// Reais as fixed-point units, held inside the range of an amount.
int64_t Unidades(double reais) {
    const double u = std::round(reais * TValor::Escala);
    // Kept below the largest int64_t, about 9.22e18, because converting a double outside the
    // integer's range is undefined behaviour.
    constexpr double limite = 9.0e18;
    // Written as a negation so that NaN, for which every ordered comparison is false, also stops
    // here and becomes the upper limit instead of reaching the final cast.
    if (!(u < limite)) return static_cast<int64_t>(limite);
    if (!(u > -limite)) return -static_cast<int64_t>(limite);
    return static_cast<int64_t>(u);
}

int64_t Absoluto(int64_t v) {
    // The smallest int64_t has no positive counterpart, so negating it would overflow; the largest
    // value stands in for it.
    if (v == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
    return v < 0 ? -v : v;
}

// The difference is beyond a tolerance given in cents.
bool ForaDaTolerancia(const TValor& diferenca, double centavos) {
    // The cents become reais and then units, so both sides have the same scale. A tolerance of 5
    // means 0.05 reais: a difference of exactly 5 cents is accepted in either direction, and one
    // unit more is outside. With the default of 0 used by the callers, a difference of a single
    // unit already counts.
    return Absoluto(diferenca.ComoNumero()) > Unidades(centavos / 100);
}

// Compares the sum of the asset items with the total declared on the same sheet and yields at most
// one finding for the whole sheet, under the key "bens". The difference goes into the finding with
// its sign, and through the default signature a changed difference makes a new finding.
class TRegraSomaBens final : public TRegraBase {
  public:
    explicit TRegraSomaBens(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-BEM-001", TSeveridade::svImpeditiva,
                     "A soma dos bens nao fecha com o total da ficha") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        // A sheet without items is not compared, even if a total was declared on it.
        if (d.Bens.Quantidade() < 1) return;
        const TValor diff = d.Bens.DiferencaTotalAtual();
        if (!ForaDaTolerancia(diff, Parametro("tolerancia_centavos", 0))) return;
        lista.push_back(
            Nova(Preencher("A soma dos %s itens da ficha de bens da %s, mas o total declarado e %s. "
                           "Divergencia de %s.",
                           {std::to_string(d.Bens.Quantidade()), Dinheiro(d.Bens.SomaAtual()),
                            Dinheiro(d.Bens.totalExercicioAtual), Dinheiro(diff)}),
                 "bens", diff));
    }
};

// Yields one finding per asset that lost value without a declared disposal. An asset has to pass
// three filters in turn: the reduction itself, the exempt groups of the parameter file and the
// minimum amount.
class TRegraBemReduzido final : public TRegraBase {
  public:
    explicit TRegraBemReduzido(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-BEM-002", TSeveridade::svAtencao,
                     "Bem reduziu de valor sem alienacao declarada") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        // The limit is in reais and is converted once, before the loop. With the default of 100, a
        // fall of 99.99 is passed over and one of exactly 100.00 is reported.
        const int64_t minimo = Unidades(Parametro("valor_minimo", 100));
        for (const TBemItem& bem : d.Bens.Itens()) {
            if (!bem.ReduziuSemAlienacao()) continue;
            // Exemptions exist only in the parameter file and are looked up by this rule's code
            // and the asset's group; without parameters no group is exempt.
            if (Parametros() && Parametros()->GrupoIsento(Id(), bem.grupo)) continue;
            const TValor reducao = bem.Reducao();
            if (reducao.ComoNumero() < minimo) continue;
            lista.push_back(
                Nova(Preencher("%s caiu de %s para %s sem alienacao declarada. Bem e lancado a custo "
                               "de aquisicao: so muda por venda ou benfeitoria.",
                               {CortarUtf8(bem.discriminacao, 60), Dinheiro(bem.valorExercicioAnterior),
                                Dinheiro(bem.valorExercicioAtual)}),
                     "bens#" + bem.indice, reducao));
        }
    }
};

// Works on the pairs of the patrimony analysis rather than on the declaration's own sheet, since
// the pair's movement is what tells an acquisition from an asset that was already there. A context
// whose Patrimonio was not filled has no pairs and gives no findings.
class TRegraBemSemData final : public TRegraBase {
  public:
    explicit TRegraBemSemData(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-BEM-003", TSeveridade::svInformacao,
                     "Bem adquirido no exercicio sem data de aquisicao") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao&,
                   std::vector<TOcorrencia>& lista) const override {
        for (const TParBens& par : ctx.Patrimonio.Pares) {
            const TBemItem* bem = par.BemAtual;
            // The null test has to come before the date test, which dereferences the pointer; a
            // pair without a current asset is skipped.
            if (par.Movimento != TMovimentoBem::mvAquisicao || bem == nullptr || bem->dataAquisicao.Informada)
                continue;
            lista.push_back(
                Nova(Preencher("%s entrou no patrimonio neste exercicio, mas a discriminacao nao traz "
                               "data de aquisicao.",
                               {CortarUtf8(bem->discriminacao, 60)}),
                     "bens#" + bem->indice, bem->valorExercicioAtual));
        }
    }
};

// Reports each debt whose unpaid reduction, as computed by the item itself, exceeds the tolerance.
// Only a positive excess counts, so the amount is compared without taking its absolute value.
class TRegraDividaSemPagamento final : public TRegraBase {
  public:
    explicit TRegraDividaSemPagamento(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-DIV-001", TSeveridade::svAtencao,
                     "Reducao de divida que nenhum pagamento declarado explica") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        // Cents to reais to units, as in ForaDaTolerancia, but done once for the whole loop. The
        // comparison below accepts a reduction equal to the tolerance; with the default of 0,
        // anything above zero is reported.
        const int64_t tolerancia = Unidades(Parametro("tolerancia_centavos", 0) / 100);
        for (int n = 0; n < d.Dividas.Quantidade(); ++n) {
            const TDividaItem& divida = d.Dividas.Item(n);
            const TValor r = divida.ReducaoNaoPaga();
            if (r.ComoNumero() <= tolerancia) continue;
            // The key holds the item's zero-based position, so the first debt is "dividas#0". The
            // position thereby also enters the finding's signature.
            lista.push_back(Nova(
                Preencher(
                    "%s caiu de %s para %s, mas so %s foi declarado como pago. Sobram %s "
                    "sem explicacao.",
                    {CortarUtf8(divida.discriminacao, 50), Dinheiro(divida.valorExercicioAnterior),
                     Dinheiro(divida.valorExercicioAtual), Dinheiro(divida.valorPgtoAnual), Dinheiro(r)}),
                "dividas#" + std::to_string(n), r));
        }
    }
};

// The counterpart of TRegraSomaBens for the debts sheet: one finding at most, none for a sheet
// without items, and the same tolerance parameter, read under this rule's own code.
class TRegraSomaDividas final : public TRegraBase {
  public:
    explicit TRegraSomaDividas(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-DIV-002", TSeveridade::svImpeditiva,
                     "A soma das dividas nao fecha com o total da ficha") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        if (d.Dividas.Quantidade() < 1) return;
        const TValor diff = d.Dividas.DiferencaTotalAtual();
        if (!ForaDaTolerancia(diff, Parametro("tolerancia_centavos", 0))) return;
        lista.push_back(
            Nova(Preencher("A soma dos itens da ficha de dividas da %s, mas o total declarado e %s.",
                           {Dinheiro(d.Dividas.SomaAtual()), Dinheiro(d.Dividas.totalExercicioAtual)}),
                 "dividas", diff));
    }
};

// Checks the payments one by one and reports each beneficiary number its item holds to be invalid.
// There is no amount in question, so the finding carries an empty value and its signature rests on
// the code and the payment's position.
class TRegraNiBeneficiario final : public TRegraBase {
  public:
    explicit TRegraNiBeneficiario(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-PGTO-001", TSeveridade::svImpeditiva,
                     "CPF ou CNPJ de beneficiario invalido") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        for (int n = 0; n < d.Pagamentos.Quantidade(); ++n) {
            const TPagamentoItem& pagamento = d.Pagamentos.Item(n);
            if (pagamento.NiValido()) continue;
            lista.push_back(Nova(Preencher("O pagamento a %s traz %s, que nao passa na conferencia do digito "
                                           "verificador.",
                                           {CortarUtf8(pagamento.nomeBeneficiario, 45), pagamento.NiTexto()}),
                                 "pagamentos#" + std::to_string(n), TValor::Vazio()));
        }
    }
};

// Covers two situations under one code: a CPF that is missing and one that fails its check digits.
// A dependant gets at most one of the two findings.
class TRegraDependenteSemCpf final : public TRegraBase {
  public:
    explicit TRegraDependenteSemCpf(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-DEP-001", TSeveridade::svImpeditiva, "Dependente sem CPF") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        for (int n = 0; n < d.Dependentes.Quantidade(); ++n) {
            const TDependenteItem& dependente = d.Dependentes.Item(n);
            std::string mensagem;
            // Absence is tested first so that a dependant without a number gets the message about
            // the missing CPF, not the one about check digits.
            if (!dependente.TemCpf())
                mensagem = Preencher(
                    "%s esta declarado como dependente sem CPF. A Receita exige CPF para "
                    "dependente de qualquer idade.",
                    {dependente.nome});
            else if (!dependente.CpfValido())
                mensagem = Preencher("O CPF de %s nao passa na conferencia do digito verificador.",
                                     {dependente.nome});
            else
                continue;
            // Both messages share the key and the empty value, hence also the default signature: a
            // silencing made for the missing CPF still applies when an invalid one is entered at
            // the same position.
            lista.push_back(Nova(mensagem, "dependentes#" + std::to_string(n), TValor::Vazio()));
        }
    }
};

// Sets the holder's paying sources against the figure used by the calculation summary. Both sides
// must exist: with no sources, or with the summary's figure not informed, nothing is compared.
class TRegraRendPJ final : public TRegraBase {
  public:
    explicit TRegraRendPJ(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-CONS-REND-001", TSeveridade::svAtencao,
                     "Rendimentos de PJ divergem do resumo do calculo") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        const TValor& doResumo = d.Resumo.CalculoImposto.rendPJRecebidoTitular;
        if (d.RendPJ.Titular.Quantidade() < 1 || !doResumo.Informado) return;
        const TValor soma = d.RendPJ.Titular.SomaRendimentos();
        // Positive when the sources add up to more than the summary uses. Sources of 50000 against
        // 48000 give 2000, and the reverse gives -2000; the tolerance treats both alike, while the
        // finding keeps the sign.
        const TValor diff = soma - doResumo;
        if (!ForaDaTolerancia(diff, Parametro("tolerancia_centavos", 0))) return;
        lista.push_back(
            Nova(Preencher("As fontes pagadoras do titular somam %s, mas o resumo do calculo usa %s.",
                           {Dinheiro(soma), Dinheiro(doResumo)}),
                 "rendPJ", diff));
    }
};

// Reports the shortfall already worked out in the context's cash result; nothing is recomputed
// here, so the caller must fill Caixa before the evaluation.
class TRegraDescoberto final : public TRegraBase {
  public:
    explicit TRegraDescoberto(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-FISC-VPD-001", TSeveridade::svImpeditiva,
                     "Variacao patrimonial a descoberto") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao&,
                   std::vector<TOcorrencia>& lista) const override {
        const TResultadoCaixa& caixa = ctx.Caixa;
        if (!caixa.TemDescoberto()) return;
        lista.push_back(Nova(
            Preencher(
                "Os recursos declarados (%s) nao explicam as aplicacoes do periodo (%s). "
                "Faltam %s. E indicio de omissao de rendimentos e um dos criterios de "
                "selecao para malha.",
                {Dinheiro(caixa.TotalRecursos), Dinheiro(caixa.TotalAplicacoes), Dinheiro(caixa.Descoberto)}),
            "caixa", caixa.Descoberto));
    }
};

// Tests whether what is left after the declared applications could support the family for a year.
// It complements TRegraDescoberto: the two never report on the same context.
class TRegraConsumo final : public TRegraBase {
  public:
    explicit TRegraConsumo(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-FISC-CONS-001", TSeveridade::svAtencao,
                     "Sobra para consumo abaixo do piso") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        // With a shortfall the other rule already reports the cash result, so the consumption test
        // is left out.
        if (ctx.Caixa.TemDescoberto()) return;
        const double piso = Parametro("piso_mensal_por_pessoa", 1518);
        // A floor of zero or less in the parameter file switches the check off.
        if (piso <= 0) return;
        // The one added is the taxpayer, so the count is at least 1 even without dependants.
        const int pessoas = d.Dependentes.Quantidade() + 1;
        // Monthly floor times twelve months times people: with the default of 1518 and two
        // dependants, 1518 * 12 * 3 = 54648 reais. A remainder equal to the minimum passes.
        const TValor minimo = TValor::De(Unidades(piso * 12 * pessoas));
        if (ctx.Caixa.Sobra.ComoNumero() >= minimo.Valor) return;
        lista.push_back(
            Nova(Preencher("Sobraram %s para o consumo do ano de uma familia de %s pessoa(s). O piso "
                           "configurado e %s. Sobra baixa demais costuma indicar rendimento nao "
                           "declarado ou despesa lancada a maior.",
                           {Dinheiro(ctx.Caixa.Sobra), std::to_string(pessoas), Dinheiro(minimo)}),
                 "caixa", ctx.Caixa.Sobra));
    }
};

// Compares medical expenses with taxable income as a percentage, both taken from the summary and
// not from the payment items, although the finding points to "pagamentos".
class TRegraDespesaMedica final : public TRegraBase {
  public:
    explicit TRegraDespesaMedica(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-FISC-MED-001", TSeveridade::svAtencao,
                     "Despesas medicas acima do padrao") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        const TValor& medicas = d.Resumo.RendimentosTributaveisDeducoes.despesasMedicas;
        const TValor& renda = d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos;
        // Income of zero or less is excluded because it is the divisor below.
        if (!medicas.Informado || renda.ComoNumero() <= 0) return;
        // Multiplying first keeps a whole percentage exact: 30000 of 100000 is
        // 30, not 30.000000000000004.
        const double percentual =
            100.0 * static_cast<double>(medicas.ComoNumero()) / static_cast<double>(renda.ComoNumero());
        const double maximo = Parametro("percentual_maximo_sobre_rendimentos", 30);
        // Exactly the maximum is still accepted: with the default of 30, expenses of 30000 on an
        // income of 100000 pass, and 31000 are reported as "31,0%".
        if (!(percentual > maximo)) return;
        lista.push_back(
            Nova(Preencher("As despesas medicas somam %s, ou %s% dos rendimentos tributaveis (%s). "
                           "Acima de %s% a ficha costuma ser verificada \u2014 confirme que ha recibo "
                           "para cada lancamento.",
                           {Dinheiro(medicas), FormatarDecimal(percentual, 1), Dinheiro(renda),
                            FormatarDecimal(maximo, 0)}),
                 "pagamentos", medicas));
    }
};

// Asks the comparison for the gain of the option not chosen, telling it by a flag whether the
// declaration uses the legal deductions. A gain equal to the configured minimum, 1 real by
// default, is not reported.
class TRegraOpcao final : public TRegraBase {
  public:
    explicit TRegraOpcao(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-FISC-OPC-001", TSeveridade::svInformacao,
                     "A outra opcao de tributacao era mais vantajosa") {}

  protected:
    void Verificar(const TContextoAvaliacao&, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        const TOpcaoTributacao opcao = d.Identificacao.tipoDeclaracao;
        const TValor ganho = d.Comparativo.GanhoOutraOpcao(opcao == TOpcaoTributacao::otDeducoesLegais);
        if (ganho.ComoNumero() <= Unidades(Parametro("diferenca_minima", 1))) return;
        lista.push_back(
            Nova(Preencher("A declaracao esta como %s. Pela outra opcao o resultado seria %s melhor.",
                           {OpcaoTributacaoTexto(opcao), Dinheiro(ganho)}),
                 "comparativo", ganho));
    }
};

// Concerns only declarations marked as transmitted; TemArquivoRec comes from the caller, so no
// file is looked for here.
class TRegraReciboSemArquivo final : public TRegraBase {
  public:
    explicit TRegraReciboSemArquivo(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-TRANS-001", TSeveridade::svImpeditiva,
                     "Declaracao com recibo, mas sem o arquivo .REC") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        if (!d.Identificacao.Transmitida() || ctx.TemArquivoRec) return;
        lista.push_back(Nova(Preencher("O indice traz o recibo %s, mas nao ha arquivo .REC correspondente em "
                                       "transmitidas\\. Sem ele nao ha prova de entrega.",
                                       {d.Identificacao.numReciboTransmitido}),
                             "recibo", TValor::Vazio()));
    }
};

// Covers the opposite case to TRegraReciboSemArquivo: only a declaration not yet transmitted can
// be late. Both use the key "recibo", but their codes keep the signatures apart.
class TRegraPrazoVencido final : public TRegraBase {
  public:
    explicit TRegraPrazoVencido(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-TRANS-002", TSeveridade::svAtencao,
                     "Nao transmitida e prazo do exercicio vencido") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao& d,
                   std::vector<TOcorrencia>& lista) const override {
        // Deadlines come from the parameter file alone and have no built-in default, so without
        // parameters the rule stays silent.
        if (d.Identificacao.Transmitida() || !Parametros()) return;
        const TDataHora prazo = Parametros()->Prazo(Id(), d.Identificacao.exercicio);
        // The reference moment must be strictly later than the deadline; an exercise with no
        // deadline configured yields nothing. The moment comes from the context, not from the
        // clock, so the same context gives the same answer.
        if (!prazo.Informada || !(ctx.DataReferencia > prazo.Valor)) return;
        lista.push_back(
            Nova(Preencher("A declaracao do exercicio %s nao foi transmitida e o prazo venceu em %s.",
                           {std::to_string(d.Identificacao.exercicio), prazo.FormatarData()}),
                 "recibo", TValor::Vazio()));
    }
};

// Yields a single finding for all pending documents together. The count appears only in the
// message, so the signature, and with it a silencing, stays the same when the number changes.
class TRegraDocumentosNovos final : public TRegraBase {
  public:
    explicit TRegraDocumentosNovos(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-DOC-001", TSeveridade::svAtencao,
                     "Documentos novos do contribuinte ainda nao analisados") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao&,
                   std::vector<TOcorrencia>& lista) const override {
        if (ctx.DocumentosPendentes <= 0) return;
        lista.push_back(
            Nova(Preencher("O contribuinte enviou %s documento(s) pelo portal que ainda nao foram "
                           "sincronizados ou analisados.",
                           {std::to_string(ctx.DocumentosPendentes)}),
                 "documentos", TValor::Vazio()));
    }
};

// Each open marking is a finding with the marking's own title and severity;
// only "ativa" of the parameter file applies to this rule.
class TRegraMarcacaoManual final : public TRegraBase {
  public:
    explicit TRegraMarcacaoManual(TParametrosPtr p)
        : TRegraBase(std::move(p), "R-MAN-001", TSeveridade::svAtencao,
                     "Pendencia marcada pelo profissional") {}

  protected:
    void Verificar(const TContextoAvaliacao& ctx, const TDeclaracao&,
                   std::vector<TOcorrencia>& lista) const override {
        for (const TMarcacaoManual& m : ctx.Marcacoes) {
            // The detail comes first, followed by the responsible person and the deadline only
            // where the marking has them.
            std::string mensagem = m.Detalhe;
            if (!m.Responsavel.empty()) mensagem += "  Responsavel: " + m.Responsavel + ".";
            if (m.Prazo.Informada) mensagem += "  Prazo: " + m.Prazo.FormatarData() + ".";
            // Nova would put in this rule's own title and severity, so NovaOcorrencia is called
            // directly. The marking's Id in the key keeps the signatures of different markings
            // apart.
            lista.push_back(
                NovaOcorrencia(Id(), m.Titulo, mensagem, "manual#" + m.Id, m.Severidade, TValor::Vazio()));
        }
    }
};

}  // namespace

TRegraBase::TRegraBase(std::shared_ptr<const TParametrosRegras> parametros, std::string id,
                       TSeveridade severidadePadrao, std::string tituloPadrao)
    : parametros_(std::move(parametros)),
      id_(std::move(id)),
      severidadePadrao_(severidadePadrao),
      tituloPadrao_(std::move(tituloPadrao)) {}

// Without parameters every rule is active; with them, true is passed as the default for this
// rule's code.
bool TRegraBase::Ativa() const {
    return !parametros_ || parametros_->Ativa(id_, true);
}

// The parameters are asked at each call and nothing is cached, so a change in the shared object
// takes effect at the next finding. The same holds for Titulo and Parametro.
TSeveridade TRegraBase::Severidade() const {
    return parametros_ ? parametros_->Severidade(id_, severidadePadrao_) : severidadePadrao_;
}

std::string TRegraBase::Titulo() const {
    return parametros_ ? parametros_->Titulo(id_, tituloPadrao_) : tituloPadrao_;
}

double TRegraBase::Parametro(const std::string& nome, double padrao) const {
    return parametros_ ? parametros_->Numero(id_, nome, padrao) : padrao;
}

// No signature is passed on, so NovaOcorrencia builds one from code, key and value. Title,
// severity and message stay out of it, which lets a silencing outlive a change of wording or
// severity.
TOcorrencia TRegraBase::Nova(const std::string& mensagem, const std::string& chave,
                             const TValor& valor) const {
    return NovaOcorrencia(id_, Titulo(), mensagem, chave, Severidade(), valor);
}

void TRegraBase::Avaliar(const TContextoAvaliacao& ctx, std::vector<TOcorrencia>& lista) const {
    // Cleared before the null test, so a reused list never keeps the previous rule's findings,
    // even without a declaration.
    lista.clear();
    if (ctx.Declaracao != nullptr) Verificar(ctx, *ctx.Declaracao, lista);
}

std::vector<std::shared_ptr<IRegraPendencia>> CriarCatalogoRegras(
    std::shared_ptr<const TParametrosRegras> parametros) {
    const auto& p = parametros;
    // This order is also the order of the findings in the engine's result. A new rule takes effect
    // only once it is listed here.
    return {
        std::make_shared<TRegraSomaBens>(p),         std::make_shared<TRegraBemReduzido>(p),
        std::make_shared<TRegraBemSemData>(p),       std::make_shared<TRegraDividaSemPagamento>(p),
        std::make_shared<TRegraSomaDividas>(p),      std::make_shared<TRegraNiBeneficiario>(p),
        std::make_shared<TRegraDependenteSemCpf>(p), std::make_shared<TRegraRendPJ>(p),
        std::make_shared<TRegraDescoberto>(p),       std::make_shared<TRegraConsumo>(p),
        std::make_shared<TRegraDespesaMedica>(p),    std::make_shared<TRegraOpcao>(p),
        std::make_shared<TRegraReciboSemArquivo>(p), std::make_shared<TRegraPrazoVencido>(p),
        std::make_shared<TRegraDocumentosNovos>(p),  std::make_shared<TRegraMarcacaoManual>(p),
    };
}

}  // namespace quenvar
