/*
 * Loads five years of one taxpayer's declarations, newest first, and turns them into the cells,
 * cards, titles and notices shown to the user. TCarregadorContribuinte reads each exercise through
 * TLeitorRfb, copies its figures, runs the cash and wealth analyses and then the rules, and leaves
 * the outcome in one TAnoDaSerie. Free functions such as CelulasSerie and CartaoResultado then
 * format a year without reading files again. A year without figures keeps its place in the series
 * and shows a dash rather than zero. Amounts beyond the money range are caught year by year, so
 * one damaged declaration does not cost the others.
 */
#include "gestao/contribuinte.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "domain/declaracao.hpp"
#include "infra/db.hpp"

namespace quenvar {

namespace {

// Stands for a missing figure, so that it is not taken for a zero the taxpayer declared.
const char* const kTraco = "—";

// The buffer holds 511 bytes and the terminator; snprintf cuts a longer text there. The arguments
// travel as C varargs, so a std::string has to be passed as c_str() and an argument has to match
// its specifier. Texts of open length, such as paths, are joined outside this call.
std::string Formato(const char* modelo, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, modelo, args...);
    return buf;
}

// The sources and uses with their codes and captions, for a year whose own
// analysis is empty: the lines still name what they stand for.
const TResultadoCaixa& CaixaDeReferencia() {
    // Made on the first call and kept. The captions come out of the analyser itself, run on a
    // blank declaration, so there is no second list of codes to keep in step with it.
    static const TResultadoCaixa referencia = [] {
        TDeclaracao vazia;
        return TAnalisadorCaixa().Analisar(vazia);
    }();
    return referencia;
}

// An empty code marks a parcel that no analysis has filled. Code and description are then both
// taken from the reference, so the two cannot come from different parcels; the amount is left to
// the caller.
std::string RotuloParcela(const TParcela& parcela, const TParcela& referencia) {
    const TParcela& p = parcela.Codigo.empty() ? referencia : parcela;
    return p.Codigo + " - " + p.Descricao;
}

}  // namespace

// Gathers in one flat record what the cards show. The totals and the tax are those stored in the
// declaration, not worked out again; what is computed here are the individuals' income totals,
// through TotalRecebido, and one sum of two contributions. Carregar calls it inside the try that
// catches ETransbordoValor.
TResumoDoAno ResumoDoAno(const TDeclaracao& decl) {
    const TRendimentosTributaveisDeducoes& rtd = decl.Resumo.RendimentosTributaveisDeducoes;
    const TCalculoImposto& calc = decl.Resumo.CalculoImposto;
    const TImpostoPago& pago = decl.ImpostoPago;
    const TRendAcm& acm = decl.RendAcm;
    TResumoDoAno r;
    r.RendPJTitular = rtd.rendRecebidoPJTitular;
    r.RendPJDependentes = rtd.rendRecebidoPJDependentes;
    r.RendPFTitular = decl.RendPFTitular.TotalRecebido();
    r.RendPFDependentes = decl.RendPFDependentes.TotalRecebido();
    r.RendAcmTitular = acm.totaisRendRecebidoTitular;
    r.RendAcmDependentes = acm.totaisRendRecebidoDependente;
    r.RendAtividadeRural = rtd.rendTributavelAR;
    r.TotalRendimentos = rtd.totalRendimentos;
    r.PrevidenciaOficial = rtd.previdenciaOficial;
    // The declaration keeps the taxpayer and the dependants apart here, while the deductions card
    // has a single line for both.
    r.PrevidenciaOficialAcm =
        TValor::Somar(acm.totaisContribuicaoPrevOficialTitular, acm.totaisContribuicaoPrevOficialDependente);
    r.PrevidenciaComplementar = rtd.previdencia;
    r.Dependentes = rtd.dependentes;
    r.DespesasInstrucao = rtd.despesasInstrucao;
    r.DespesasMedicas = rtd.despesasMedicas;
    r.PensaoJudicial = rtd.pensaoAlimenticia;
    r.PensaoJudicialAcm = acm.totaisPensaoAlimenticiaTitular;
    r.PensaoEscritura = rtd.pensaoCartoral;
    r.LivroCaixa = rtd.livroCaixa;
    r.TotalDeducoes = rtd.totalDeducoes;
    r.BaseCalculo = calc.baseCalculo;
    r.ImpostoDevido = calc.impostoDevido;
    r.DeducaoIncentivo = calc.deducaoIncentivo;
    r.ImpostoDevidoI = calc.imposto;
    r.ImpostoDevidoRRA = calc.impostoDevidoRRA;
    r.AliquotaEfetiva = calc.aliquotaEfetiva;
    r.ImpostoRestituir = calc.impostoRestituir;
    r.SaldoImpostoPagar = calc.saldoImpostoPagar;
    r.RetidoFonteTitular = pago.impostoRetidoFonteTitular;
    r.RetidoFonteDependentes = pago.impostoRetidoFonteDependentes;
    r.CarneLeaoTitular = pago.carneLeaoTitular;
    r.CarneLeaoDependentes = pago.carneLeaoDependentes;
    r.ImpostoComplementar = pago.impostoComplementar;
    r.ImpostoPagoExterior = pago.impostoPagoExterior;
    r.TotalImpostoPago = calc.totalImpostoPago;
    return r;
}

// The file system goes to the reader and the parameters to the rules engine, each moved because it
// has one taker. The text store is copied instead: both repositories share it under different file
// names, and moving it into the first would leave the second without it.
TCarregadorContribuinte::TCarregadorContribuinte(std::shared_ptr<IFileSystem> fs,
                                                 std::shared_ptr<IArmazemTexto> armazem,
                                                 std::string_view raiz,
                                                 std::shared_ptr<TParametrosRegras> parametros)
    : leitor_(std::make_unique<TLeitorRfb>(std::move(fs), raiz)),
      motor_(std::make_unique<TMotorRegras>(std::move(parametros))),
      silenciamentos_(std::make_unique<TRepositorioSilenciamentos>(armazem, "silenciamentos.json")),
      marcacoes_(std::make_unique<TRepositorioMarcacoes>(armazem, "marcacoes.json")) {}

// Defined here, where the classes held by the unique_ptr members are complete, as their deletion
// requires.
TCarregadorContribuinte::~TCarregadorContribuinte() = default;

// Walks back one exercise at a time with a window of two readings: leitura is the year being
// filled and anterior the one before it, which becomes leitura on the next pass. With exercicio
// 2024 the rows go from 2024 in serie[0] to 2020 in serie[4].
TSerieContribuinte TCarregadorContribuinte::Carregar(const TCpf& cpf, int exercicio) {
    const TAnalisadorCaixa caixa;
    const TAnalisadorPatrimonio patrimonio;
    TSerieContribuinte serie{};
    // One load: each exercise's index is parsed once and each declaration
    // read once, the previous year of one exercise being the next exercise
    // of the series.
    const TLeitorRfb::TCarga carga(*leitor_);
    // Read directly just for the newest year; later passes receive theirs from anterior.
    TLeituraDeclaracao leitura = leitor_->LerDeclaracao(exercicio, cpf);
    for (int i = 0; i < AnosDaSerie; ++i) {
        const int e = exercicio - i;
        TAnoDaSerie& ano = serie[i];
        ano = TAnoDaSerie{};
        ano.Exercicio = e;
        ano.AnoBase = AnoBaseDoExercicio(e);

        // The wealth analysis pairs the assets of both years, so the previous
        // one must live while the rules run.
        TLeituraDeclaracao anterior;
        // Inside the series the older year is needed anyway, as the next row. On the last pass it
        // would serve the comparison alone, so it is read just when there is a declaration to
        // compare: for a series ending in 2020, 2019 is opened if 2020 was read well.
        if (i + 1 < AnosDaSerie || leitura.Ok()) anterior = leitor_->LerDeclaracao(e - 1, cpf);
        // Copied before the Ok test, so that a year that failed still carries its reason and what
        // is known of its receipt.
        ano.Situacao = leitura.Situacao;
        ano.Motivo = leitura.Motivo;
        ano.ReciboConfere = leitura.ReciboConfere;
        ano.NumRecibo = leitura.NumRecibo;
        ano.DataRecibo = leitura.DataRecibo.FormatarDataHora();
        if (!leitura.Ok()) {
            // The window has to advance on this path too; otherwise the next pass would put this
            // failed reading under the older exercise.
            leitura = std::move(anterior);
            continue;
        }

        // decl and the pointer in ctx refer to what leitura owns, so leitura must not be
        // reassigned until the rules have run.
        const TDeclaracao& decl = *leitura.Declaracao;
        // Covers the totals, the cash analysis, the summary and the rules together, since an
        // overflow in one of them leaves the year without figures that can be shown.
        try {
            ano.Resultado = decl.Identificacao.resultadoDeclaracao;
            ano.Bens = decl.TotalBensAtual();
            ano.Dividas = decl.TotalDividasAtual();
            ano.PatrimonioLiquido = decl.PatrimonioLiquidoAtual();
            ano.Variacao = decl.VariacaoPatrimonial();
            ano.RendaTotal = decl.TotalRendimentos();
            ano.Caixa = caixa.Analisar(decl);
            ano.Resumo = ResumoDoAno(decl);

            TContextoAvaliacao ctx{};
            ctx.Declaracao = &decl;
            ctx.TemArquivoRec = leitura.TemArquivoRec;
            // Relogio, when set, takes the place of the local clock, which lets the caller fix the
            // reference date.
            ctx.DataReferencia = Relogio ? Relogio() : AgoraLocal();
            ctx.Caixa = ano.Caixa;
            try {
                // The inner try keeps an overflow caused by the previous year from costing this
                // one its figures. If the second call, without that year, overflows as well, the
                // exception leaves the handler and reaches the outer catch.
                ctx.Patrimonio =
                    patrimonio.Analisar(&decl, anterior.Ok() ? anterior.Declaracao.get() : nullptr);
            } catch (const ETransbordoValor&) {
                // The previous year's amounts are beyond the range (its own
                // row says so): this year's assets are weighed without it.
                ctx.Patrimonio = patrimonio.Analisar(&decl, nullptr);
            }
            ctx.Marcacoes = marcacoes_->Pendentes(cpf.Digitos, e);
            // One engine serves the whole series and holds the silenced rules it was last given.
            // They are set before Avaliar on each pass; without this an exercise would be judged
            // with the silencings of the one after it.
            motor_->DefinirSilenciamentos(silenciamentos_->DoContribuinte(cpf.Digitos, e));
            ano.Regras = motor_->Avaliar(ctx);
        } catch (const ETransbordoValor&) {
            // Amounts that add up beyond the money range (a damaged file):
            // the year has no figures and its row says why, as the declarant
            // list's does, instead of the window not opening at all.
            TAnoDaSerie foraDaFaixa;
            // A fresh record takes over because ano may be half filled: Bens can be set before a
            // later sum overflows. Just the year's identity and its receipt are carried across.
            foraDaFaixa.Exercicio = ano.Exercicio;
            foraDaFaixa.AnoBase = ano.AnoBase;
            // The file itself was read as Ok, so the situation has to be replaced; the reason
            // beside it is what TextoSituacaoAno looks at first.
            foraDaFaixa.Situacao = TSituacaoLeitura::slXmlInvalido;
            foraDaFaixa.Motivo = TMotivoLeitura::mlForaDaFaixa;
            foraDaFaixa.ReciboConfere = ano.ReciboConfere;
            foraDaFaixa.NumRecibo = ano.NumRecibo;
            foraDaFaixa.DataRecibo = ano.DataRecibo;
            ano = std::move(foraDaFaixa);
        }
        leitura = std::move(anterior);
    }
    return serie;
}

// An informed zero is formatted as an amount; just a value that was not informed becomes the dash.
std::string TextoValor(const TValor& valor) {
    return valor.Informado ? valor.Formatar() : kTraco;
}

int AnosComDados(const TSerieContribuinte& serie) {
    int n = 0;
    for (const TAnoDaSerie& ano : serie)
        if (ano.ComDados()) ++n;
    return n;
}

// General wording for a situation; TextoSituacaoAno puts a more exact reason before it when there
// is one. The switch has no default, which lets a compiler warn about an enumerator left out, and
// the return after it answers for a value outside the list.
std::string TextoSituacaoLeitura(TSituacaoLeitura situacao, bool reciboConfere) {
    switch (situacao) {
        case TSituacaoLeitura::slOk:
            return reciboConfere ? "Transmitida" : "Em elaboracao";
        case TSituacaoLeitura::slVazia:
            return "Declaracao em branco";
        case TSituacaoLeitura::slNaoEncontrada:
            return "Sem dados neste computador";
        case TSituacaoLeitura::slErroLeitura:
            return "Arquivo em uso pelo PGD";
        case TSituacaoLeitura::slXmlInvalido:
            return "Arquivo ilegivel";
    }
    return kTraco;
}

// Tries three sources in order: the day of the receipt, the text of the reason and the general
// text of the situation. A year read well whose receipt does not match skips the first and, having
// no reason text, reads "Em elaboracao".
std::string TextoSituacaoAno(const TAnoDaSerie& ano) {
    // A transmitted year shows the day of its receipt when there is one.
    if (ano.Situacao == TSituacaoLeitura::slOk && ano.ReciboConfere && !ano.DataRecibo.empty())
        return "Transmitida em " + ano.DataRecibo.substr(0, 10);
    const std::string motivo = TextoMotivoLeitura(ano.Motivo);
    if (!motivo.empty()) return motivo;
    return TextoSituacaoLeitura(ano.Situacao, ano.ReciboConfere);
}

// The order decides: a year both unreadable and without data takes the error tone. Among years
// with data, a matching receipt separates success from attention.
TTomTexto TomSituacaoAno(const TAnoDaSerie& ano) {
    // A file that is there but could not be read is not a year without data.
    if (ano.Ilegivel()) return TTomTexto::ttErro;
    if (!ano.ComDados()) return TTomTexto::ttSecundario;
    return ano.ReciboConfere ? TTomTexto::ttSucesso : TTomTexto::ttAtencao;
}

// Positions are shared with CelulasSerie: the cell at index i belongs under column i, so a column
// is added, moved or removed in both. The flag is true for the seven money columns, from Bens to A
// descoberto.
const std::array<TColunaSerie, 12>& ColunasSerie() {
    static const std::array<TColunaSerie, 12> colunas{{
        {"Ano-base", 80, false},
        {"Exerc.", 65, false},
        {"Situacao", 190, false},
        {"Bens", 110, true},
        {"Dividas", 110, true},
        {"Patrimonio liquido", 130, true},
        {"Variacao", 110, true},
        {"Renda total", 115, true},
        {"Saldo de caixa", 120, true},
        {"A descoberto", 110, true},
        {"Pendencias", 140, false},
        {"Resultado", 130, false},
    }};
    return colunas;
}

// Follows the order of ColunasSerie. Year, exercise and situation are filled for any row; the
// other cells depend on there being data.
std::array<std::string, 12> CelulasSerie(const TAnoDaSerie& ano) {
    const bool dados = ano.ComDados();
    // Asks for data in the year as well as an informed value, so an amount in a year without data
    // does not reach the grid.
    auto dinheiro = [&](const TValor& v) {
        return dados && v.Informado ? v.Formatar() : std::string(kTraco);
    };
    std::array<std::string, 12> c;
    c[0] = std::to_string(ano.AnoBase);
    c[1] = std::to_string(ano.Exercicio);
    c[2] = TextoSituacaoAno(ano);
    c[3] = dinheiro(ano.Bens);
    c[4] = dinheiro(ano.Dividas);
    c[5] = dinheiro(ano.PatrimonioLiquido);
    c[6] = dinheiro(ano.Variacao);
    c[7] = dinheiro(ano.RendaTotal);
    c[8] = dinheiro(ano.Caixa.Sobra);
    // Three answers are kept apart: the dash for a year without data, "nao" for one analysed with
    // no deficit, and the amount when there is a deficit.
    if (!dados)
        c[9] = kTraco;
    else
        c[9] = ano.Caixa.TemDescoberto() ? ano.Caixa.Descoberto.Formatar() : "nao";
    c[10] = dados ? ano.Regras.Resumo() : kTraco;
    c[11] = dados ? ResultadoDeclaracaoTexto(ano.Resultado, ano.Resumo.ImpostoRestituir,
                                             ano.Resumo.SaldoImpostoPagar)
                  : kTraco;
    return c;
}

// Index 4 is the oldest year and 0 the newest, so the ranges read forwards: a series loaded for
// 2024 gives "exercicios 2020 a 2024". The literal 4 is tied to AnosDaSerie and has to change with
// it, here and in TituloGraficoSerie.
std::string TextoPeriodo(const TSerieContribuinte& serie) {
    return Formato("Anos-base %d a %d  ·  exercicios %d a %d  ·  %d de %d com dados", serie[4].AnoBase,
                   serie[0].AnoBase, serie[4].Exercicio, serie[0].Exercicio, AnosComDados(serie),
                   AnosDaSerie);
}

namespace {

// What the user can do about a file that is there but could not be read.
const char* ConselhoIlegivel(TMotivoLeitura motivo) {
    switch (motivo) {
        case TMotivoLeitura::mlEmUso:
            return "Feche o programa da Receita e abra a ficha de novo.";
        case TMotivoLeitura::mlSemPermissao:
            return "Verifique as permissoes de leitura do arquivo.";
        case TMotivoLeitura::mlFalhaLeitura:
            return "Tente de novo; se o erro continuar, verifique o arquivo e o disco.";
        case TMotivoLeitura::mlIndiceIlegivel:
            return "Verifique o arquivo iddeclaracoes.xml do programa da Receita daquele exercicio.";
        // Reached by mlForaDaFaixa too, the reason Carregar gives a year whose amounts overflow:
        // the file was opened, so advice on access would not help.
        default:
            return "Abra a declaracao no programa da Receita e grave-a de novo.";
    }
}

// The years whose file is there but could not be read, with the reason
// their row shows and what to do; empty when there is none. Such a year is
// not one to import: its declaration is on this computer. Several reasons
// are left to the rows' chips, which keeps the notice within the band.
std::string AvisoIlegiveis(const TSerieContribuinte& serie) {
    TAnosIlegiveis ilegiveis;
    for (const TAnoDaSerie& ano : serie)
        if (ano.Ilegivel())
            ilegiveis.Acrescentar(ano.Exercicio, TextoSituacaoAno(ano), ConselhoIlegivel(ano.Motivo));
    if (ilegiveis.Exercicios.empty()) return {};
    const std::string anos = ilegiveis.ListaDeExercicios();
    // Singular or plural follows the number of exercises, while the sentence after it follows the
    // number of reasons. The two counts are separate, as two files may share one reason.
    std::string texto =
        ilegiveis.Exercicios.size() == 1
            ? "O arquivo do exercicio " + anos + " esta neste computador, mas nao pode ser lido: "
            : "Os arquivos dos exercicios " + anos + " estao neste computador, mas nao puderam ser lidos: ";
    texto += ilegiveis.Motivos.size() == 1 ? ilegiveis.Motivos.front() + "."
                                           : "o motivo de cada um esta na coluna Situacao.";
    for (const std::string& conselho : ilegiveis.Conselhos) texto += " " + conselho;
    return texto;
}

}  // namespace

// Chooses among three notices: the series is complete, there are gaps but no unreadable file, or
// some file could not be read. In the last case the unreadable years go on a line of their own.
std::string TextoAvisoSerie(const TSerieContribuinte& serie) {
    // The text spells out the 5 that the test takes from AnosDaSerie, so both change together.
    if (AnosComDados(serie) == AnosDaSerie) return "Serie completa: os 5 anos-base tem declaracao com dados.";
    const std::string ilegiveis = AvisoIlegiveis(serie);
    if (ilegiveis.empty())
        return "Exercicios sem dados aparecem como lacuna, nunca como zero. Para preencher, importe a "
               "declaracao daquele ano no programa da Receita.";
    // Importing helps just the years that are absent. With three years read, one absent and one
    // unreadable, the advice to import appears before the unreadable notice; with two unreadable
    // and none absent it is left out.
    const bool aImportar = std::any_of(serie.begin(), serie.end(), [](const TAnoDaSerie& ano) {
        return !ano.ComDados() && !ano.Ilegivel();
    });
    std::string texto = "Exercicios sem dados aparecem como lacuna, nunca como zero.";
    if (aImportar)
        texto +=
            " Para preencher um exercicio sem declaracao neste computador, importe-a no programa da "
            "Receita.";
    return texto + "\r\n" + ilegiveis;
}

std::string TituloGraficoSerie(const TSerieContribuinte& serie) {
    return Formato("Patrimonio de %d a %d  ·  %d de %d exercicios com dados", serie[4].AnoBase,
                   serie[0].AnoBase, AnosComDados(serie), AnosDaSerie);
}

// A null pointer means that no year is selected, and the title then asks for one.
std::string TituloCaixa(const TAnoDaSerie* ano) {
    if (ano == nullptr) return "Analise de caixa - selecione um ano na lista acima";
    return Formato("Analise de caixa - ano-base %d (exercicio %d)", ano->AnoBase, ano->Exercicio);
}

// Parcels are matched with the reference by index, which relies on both results listing the same
// sources in the same order. In a year not analysed the captions come from the reference and an
// amount not informed is a dash.
std::vector<TLinhaCartao> LinhasReceitas(const TResultadoCaixa& caixa) {
    const TResultadoCaixa& ref = CaixaDeReferencia();
    std::vector<TLinhaCartao> linhas;
    for (size_t i = 0; i < caixa.Recursos.size(); ++i)
        linhas.push_back(
            {RotuloParcela(caixa.Recursos[i], ref.Recursos[i]), TextoValor(caixa.Recursos[i].Valor)});
    linhas.push_back({"TOTAL DE RECEITAS", TextoValor(caixa.TotalRecursos), true});
    // A detail of the total above it, not a further source: it follows the total line, is not
    // added to it, and is left out at zero.
    if (caixa.ReducoesSemAlienacao.ComoNumero() > 0)
        linhas.push_back(
            {"dos quais duvidosos - bem reduzido sem alienacao", TextoValor(caixa.ReducoesSemAlienacao)});
    return linhas;
}

// Built as LinhasReceitas is, with the uses in place of the sources and the same need for matching
// indexes.
std::vector<TLinhaCartao> LinhasDespesas(const TResultadoCaixa& caixa) {
    const TResultadoCaixa& ref = CaixaDeReferencia();
    std::vector<TLinhaCartao> linhas;
    for (size_t i = 0; i < caixa.Aplicacoes.size(); ++i)
        linhas.push_back(
            {RotuloParcela(caixa.Aplicacoes[i], ref.Aplicacoes[i]), TextoValor(caixa.Aplicacoes[i].Valor)});
    linhas.push_back({"TOTAL DE DESPESAS", TextoValor(caixa.TotalAplicacoes), true});
    // The difference may fall to either side, so a negative one is shown as well, unlike the extra
    // line of the sources, which needs an amount above zero.
    if (caixa.DiferencaDividas.ComoNumero() != 0)
        linhas.push_back(
            {"divergencia entre R5, D2 e o saldo das dividas", TextoValor(caixa.DiferencaDividas)});
    return linhas;
}

namespace {

// Takes pointers so that the list does not copy the values; they are read before the function
// returns, so they need to live just for the call. The last item is highlighted as the total,
// hence it has to come last, and the list must have an item, because back() on an empty vector is
// undefined.
std::vector<TLinhaCartao> Linhas(std::initializer_list<std::pair<const char*, const TValor*>> itens) {
    std::vector<TLinhaCartao> linhas;
    for (const auto& [rotulo, valor] : itens) linhas.push_back({rotulo, TextoValor(*valor)});
    linhas.back().Destaque = true;
    return linhas;
}

}  // namespace

// The total is the one the declaration stores, not a sum of the lines above it.
std::vector<TLinhaCartao> LinhasRendimentos(const TResumoDoAno& r) {
    return Linhas({
        {"Recebidos de Pessoa Juridica pelo titular", &r.RendPJTitular},
        {"Recebidos de Pessoa Juridica pelos dependentes", &r.RendPJDependentes},
        {"Recebidos de Pessoa Fisica/Exterior pelo titular", &r.RendPFTitular},
        {"Recebidos de Pessoa Fisica/Exterior pelos dependentes", &r.RendPFDependentes},
        {"Recebidos acumuladamente pelo titular", &r.RendAcmTitular},
        {"Recebidos acumuladamente pelos dependentes", &r.RendAcmDependentes},
        {"Resultado tributavel da Atividade Rural", &r.RendAtividadeRural},
        {"TOTAL", &r.TotalRendimentos},
    });
}

// The two lines on income received accumulatively come from RendAcm; the others, total included,
// come from the declaration's summary.
std::vector<TLinhaCartao> LinhasDeducoes(const TResumoDoAno& r) {
    return Linhas({
        {"Previdencia oficial e complementar (ate o limite do patrocinador)", &r.PrevidenciaOficial},
        {"Previdencia oficial (rendimentos recebidos acumuladamente)", &r.PrevidenciaOficialAcm},
        {"Previdencia complementar (o que excede o limite do patrocinador)", &r.PrevidenciaComplementar},
        {"Dependentes", &r.Dependentes},
        {"Despesas com instrucao", &r.DespesasInstrucao},
        {"Despesas medicas", &r.DespesasMedicas},
        {"Pensao alimenticia judicial", &r.PensaoJudicial},
        {"Pensao alimenticia por escritura publica", &r.PensaoEscritura},
        {"Pensao alimenticia judicial (rendimentos recebidos acumuladamente)", &r.PensaoJudicialAcm},
        {"Livro caixa", &r.LivroCaixa},
        {"TOTAL", &r.TotalDeducoes},
    });
}

// The effective rate is a TValor like the amounts and passes through the same formatting, so its
// percent sign is in the caption.
std::vector<TLinhaCartao> LinhasImpostoDevido(const TResumoDoAno& r) {
    return Linhas({
        {"Base de calculo", &r.BaseCalculo},
        {"Imposto devido", &r.ImpostoDevido},
        {"Deducao de incentivo", &r.DeducaoIncentivo},
        {"Imposto devido I", &r.ImpostoDevidoI},
        {"Imposto devido RRA", &r.ImpostoDevidoRRA},
        {"Aliquota efetiva (%)", &r.AliquotaEfetiva},
        {"Total do imposto devido", &r.ImpostoDevido},
    });
}

// The parts come from ImpostoPago and the total from CalculoImposto, so the lines are not added up
// here.
std::vector<TLinhaCartao> LinhasImpostoPago(const TResumoDoAno& r) {
    return Linhas({
        {"Imposto retido na fonte do titular", &r.RetidoFonteTitular},
        {"Imposto retido na fonte dos dependentes", &r.RetidoFonteDependentes},
        {"Carne-Leao do titular", &r.CarneLeaoTitular},
        {"Carne-Leao dos dependentes", &r.CarneLeaoDependentes},
        {"Imposto complementar", &r.ImpostoComplementar},
        {"Imposto pago no exterior", &r.ImpostoPagoExterior},
        {"Total de imposto pago", &r.TotalImpostoPago},
    });
}

// Asks in order for no data, tax to pay, tax to refund and neither. A balance to pay is tested
// before a refund, so it wins if both are above zero.
TCartaoResultado CartaoResultado(const TAnoDaSerie& ano) {
    const TResumoDoAno& r = ano.Resumo;
    if (!ano.ComDados())
        return {"Resultado da apuracao", kTraco, TTomTexto::ttSecundario,
                "Sem declaracao com dados neste exercicio.", TTomTexto::ttSecundario};
    if (r.SaldoImpostoPagar.ComoNumero() > 0) {
        // CalcularQuotas fills both through its parameters. Two quotas or more give the number and
        // the amount of each; one, or the initial zero, reads "Quota unica."
        int quotas = 0;
        TValor valorQuota;
        CalcularQuotas(r.SaldoImpostoPagar, quotas, valorQuota);
        const std::string parcelas =
            quotas > 1 ? Formato("Ate %d parcelas de %s.", quotas, valorQuota.Formatar().c_str())
                       : std::string("Quota unica.");
        return {"Saldo de imposto A PAGAR", TextoValor(r.SaldoImpostoPagar), TTomTexto::ttErro, parcelas,
                TTomTexto::ttTexto};
    }
    if (r.ImpostoRestituir.ComoNumero() > 0)
        return {"Imposto A RESTITUIR", TextoValor(r.ImpostoRestituir), TTomTexto::ttSucesso,
                "Nao ha imposto a pagar neste exercicio.", TTomTexto::ttSecundario};
    return {"Resultado da apuracao", "Sem saldo", TTomTexto::ttSecundario, "Nada a pagar e nada a restituir.",
            TTomTexto::ttSecundario};
}

// A balance not informed ends early with dashes and the default tones, before its sign is looked
// at.
TCartaoSaldo CartaoSaldo(const TAnoDaSerie& ano) {
    const TValor& s = ano.Caixa.Sobra;
    TCartaoSaldo c;
    c.Rotulo = "Saldo disponivel para consumo";
    c.Saldo = TextoValor(s);
    if (!s.Informado) {
        c.Media = kTraco;
        c.Veredito = "Sem dados para calcular neste exercicio.";
        return c;
    }
    c.Media = TextoValor(ano.Caixa.SobraMensal());
    // Zero counts as covered: 0,00 gets the favourable verdict and -0,01 already gets the deficit.
    if (s.ComoNumero() >= 0) {
        c.TomValores = TTomTexto::ttSucesso;
        c.Veredito = "Recursos comprovados cobrem os dispendios do ano.";
    } else {
        c.TomValores = TTomTexto::ttErro;
        c.Veredito =
            "VARIACAO PATRIMONIAL A DESCOBERTO: os dispendios superam os recursos\r\n"
            "comprovados. E o que a fiscalizacao procura.";
        c.TomVeredito = TTomTexto::ttErro;
    }
    return c;
}

// Turns a finding's key into words for the user: "bens#12" becomes "Bens · 12", "caixa" becomes
// "Caixa", and a key that begins with "manual#" becomes just "Marcacao".
std::string TextoOnde(const std::string& chave) {
    if (chave.empty()) return kTraco;
    const size_t p = chave.find('#');
    // Without a '#', p is npos and substr takes the whole key as the prefix. With several, the
    // first one splits the key and the others stay in the suffix.
    std::string prefixo = chave.substr(0, p);
    // A marking's key names it by the program's own identifier, which tells
    // the user nothing; the key itself stays as it is for silencing.
    if (prefixo == "manual") return "Marcacao";
    const std::string sufixo = p == std::string::npos ? std::string() : chave.substr(p + 1);
    static const std::pair<const char*, const char*> nomes[] = {
        {"bens", "Bens"},
        {"dividas", "Dividas"},
        {"pagamentos", "Pagamentos"},
        {"dependentes", "Dependentes"},
        {"rendPJ", "Rend. PJ"},
        {"caixa", "Caixa"},
        {"comparativo", "Comparativo"},
        {"recibo", "Transmissao"},
        {"declaracao", "Declaracao"},
        {"documentos", "Documentos"},
    };
    // A prefix missing from the table is left as it came, so a new kind of key still shows
    // something.
    for (const auto& [de, para] : nomes)
        if (prefixo == de) {
            prefixo = para;
            break;
        }
    return sufixo.empty() ? prefixo : prefixo + " · " + sufixo;
}

// Gives what follows "manual#", as "ab12" from "manual#ab12", and an empty text for other keys.
// The comparison also holds for a key shorter than the prefix: compare looks at the characters
// there are and finds it different.
std::string ChaveManual(const TOcorrencia& oc) {
    const std::string prefixo = "manual#";
    if (oc.Chave.compare(0, prefixo.size(), prefixo) != 0) return {};
    return oc.Chave.substr(prefixo.size());
}

// Follows the order of ColunasPendencias. Here an informed zero also becomes a dash, unlike in
// TextoValor.
std::array<std::string, 6> CelulasPendencia(const TOcorrencia& oc) {
    return {SeveridadeTexto(oc.Severidade),
            oc.Codigo,
            oc.Silenciada ? "silenciada" : "aberta",
            TextoOnde(oc.Chave),
            oc.Titulo + ". " + oc.Mensagem,
            oc.Valor.Informado && oc.Valor.Valor != 0 ? oc.Valor.Formatar() : std::string(kTraco)};
}

// Positions are shared with CelulasPendencia, so the two change together.
const std::array<TColunaSerie, 6>& ColunasPendencias() {
    static const std::array<TColunaSerie, 6> colunas{{
        {"Severidade", 90, false},
        {"Codigo", 130, false},
        {"Situacao", 90, false},
        {"Onde", 110, false},
        {"O que foi encontrado", 620, false},
        {"Valor", 120, true},
    }};
    return colunas;
}

// Returns the sentence, the tab's title and a flag that is true just when there are findings to
// list. The null test comes first because the later ones read the year; a year without data is
// told apart from one checked with nothing found.
TCabecalhoPendencias CabecalhoPendencias(const TAnoDaSerie* ano, int quantidadeRegras) {
    if (ano == nullptr) return {"Selecione um ano na lista acima.", "Pendencias", false};
    if (!ano->ComDados())
        return {Formato("Ano-base %d: %s — nada a conferir.", ano->AnoBase, TextoSituacaoAno(*ano).c_str()),
                "Pendencias", false};
    const int linhas = ano->Regras.Quantidade();
    if (linhas > 0)
        return {Formato("Ano-base %d: %s.", ano->AnoBase, ano->Regras.Resumo().c_str()),
                Formato("Pendencias (%d)", linhas), true};
    return {Formato("Ano-base %d: nenhuma pendencia nas %d conferencias do catalogo.", ano->AnoBase,
                    quantidadeRegras),
            "Pendencias", false};
}

std::string TextoErroRelatorio(const TErroDominio& erro) {
    return erro.Mensagem + "\r\n\r\n" + erro.Detalhe;
}

std::string PerguntaAbrirRelatorio(const std::string& caminho) {
    return "Relatorio gerado em:\r\n" + caminho +
           "\r\n\r\nDeseja abrir agora? Use Ctrl+P no visualizador para imprimir.";
}

std::string TextoSemImpressora() {
    return "Nenhuma impressora instalada neste computador.\r\n\r\nUse os botoes de cada relatorio para gerar "
           "os "
           "PDFs.";
}

// Tells full, failed and partial printing apart: of 7 reports, 7 sent confirms, 0 sent asks
// whether to open the folder, and 3 sent reports the count without asking. The folder is joined
// outside Formato, so its length is not bound by that buffer.
std::string TextoImpressao(int enviados, int total, int anoBase, const std::string& pasta, bool& perguntar) {
    // Cleared first, so the caller's earlier value does not survive in the branches that ask
    // nothing.
    perguntar = false;
    if (enviados == total)
        return Formato("%d relatorios do ano-base %d enviados para a impressora padrao.", enviados, anoBase) +
               "\r\n\r\nOs PDFs ficaram em:\r\n" + pasta;
    if (enviados == 0) {
        perguntar = true;
        return Formato(
                   "Os %d relatorios foram gerados, mas o Windows nao conseguiu envia-los direto para a "
                   "impressora.",
                   total) +
               "\r\n\r\nDeseja abrir a pasta para imprimir pelo visualizador?";
    }
    return Formato("%d de %d relatorios foram enviados para a impressora.", enviados, total) +
           "\r\n\r\nTodos os PDFs estao em:\r\n" + pasta;
}

std::string PromptSilenciar(const std::string& titulo) {
    return titulo + "\r\n\r\nEscreva por que este apontamento pode ficar como esta:";
}

std::string TextoSilenciada() {
    return "Pendencia silenciada com a nota registrada.\r\n\r\nSe o valor que a originou mudar — numa "
           "retificacao, por exemplo — ela REABRE sozinha. Silenciar diz \"eu analisei este numero\", e nao "
           "\"nao quero mais ver isto\".";
}

// Speaks of findings made by the rules, whose keys lack the prefix ChaveManual looks for.
std::string TextoNaoConcluivel() {
    return "Este apontamento foi encontrado pela conferencia automatica, e nao pode ser concluido a "
           "mao.\r\n\r\n"
           "Ele desaparece sozinho quando o valor que o originou for corrigido na declaracao. Se voce "
           "analisou e "
           "concluiu que esta correto, use \"Silenciar com nota\".";
}

// The name is joined outside Formato, so a long one is not cut.
std::string AjudaMarcacao(const std::string& nome, const TAnoDaSerie& ano) {
    return nome + Formato(" — ano-base %d (exercicio %d)", ano.AnoBase, ano.Exercicio);
}

}  // namespace quenvar
