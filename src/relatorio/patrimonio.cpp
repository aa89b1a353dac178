/*
 * Draws a taxpayer's net wealth over the years as a chart and a table and, when an analysis was
 * supplied, the assets by group and their movements. Conteudo runs the four sections in that
 * order. DefinirAnalise and DefinirIlegiveis have to be called before the report is written: the
 * first switches on the last two sections, the second supplies the reasons for unreadable years.
 * The number helpers at the top compute percentages in 128-bit integer arithmetic, so large
 * amounts lose no precision, and write decimals with a comma.
 */
#include "relatorio/patrimonio.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "domain/bens.hpp"
#include "relatorio/caixa.hpp"

namespace quenvar {

namespace {

constexpr auto Esq = TAlinhamentoColuna::alEsquerda;
constexpr auto Dir = TAlinhamentoColuna::alDireita;

// An unsigned 128-bit number as two 64-bit halves: the share multiplies an
// amount by 1000 before dividing, which can exceed 64 bits, and a native
// 128-bit type is missing on 32-bit x86.
struct TDuplo {
    // Alto counts units of 2^64: the value is Alto * 2^64 + Baixo.
    uint64_t Alto = 0;
    uint64_t Baixo = 0;
};

// Multiplies the two 32-bit halves separately, then joins the products 32 bits apart. For a = 2^63
// the upper product is 2^31 * 1000, which leaves Alto = 500 and Baixo = 0, that is 500 * 2^64.
TDuplo VezesMil(uint64_t a) {
    const uint64_t parteBaixa = (a & 0xFFFFFFFFu) * 1000;  // below 2^42
    const uint64_t parteAlta = (a >> 32) * 1000;           // below 2^42
    TDuplo r;
    r.Baixo = (parteAlta << 32) + parteBaixa;
    // Unsigned addition wraps, so a sum smaller than one of its terms means a carry into the upper
    // half.
    r.Alto = (parteAlta >> 32) + (r.Baixo < parteBaixa ? 1 : 0);
    return r;
}

// Long division bit by bit; d is at most 2^63, so the remainder doubled still
// fits in 64 bits.
TDuplo Dividir(TDuplo n, uint64_t d, uint64_t& resto) {
    // Each step brings down one bit of n, highest first, and sets the quotient bit where d fits.
    // For 7 / 2 the last three remainders are 1, 1 and 1 and the quotient bits 0, 1, 1, giving 3
    // with resto 1. d must not be zero: every quotient bit would be set.
    TDuplo q;
    resto = 0;
    for (int i = 127; i >= 0; --i) {
        const uint64_t bit = i >= 64 ? (n.Alto >> (i - 64)) & 1 : (n.Baixo >> i) & 1;
        resto = (resto << 1) | bit;
        if (resto >= d) {
            resto -= d;
            if (i >= 64)
                q.Alto |= uint64_t{1} << (i - 64);
            else
                q.Baixo |= uint64_t{1} << i;
        }
    }
    return q;
}

// Takes the digits off from the right, so each new one goes in front. The loop tests at its end so
// that zero still gives "0".
std::string DecimalDe(TDuplo n) {
    std::string digitos;
    do {
        uint64_t resto = 0;
        n = Dividir(n, 10, resto);
        digitos.insert(digitos.begin(), static_cast<char>('0' + resto));
    } while (n.Alto != 0 || n.Baixo != 0);
    return digitos;
}

// Magnitude of v. The subtraction is done unsigned because negating the smallest int64_t would
// overflow; here it gives 2^63.
uint64_t Modulo(int64_t v) {
    return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

// Works in tenths of a percent: 2 of 3 is 2000 / 3 = 666 with resto 2, rounded up to 667 and
// written "66,7"; 1 of 3 stays at 333, "33,3".
std::string Participacao(const TValor& grupo, const TValor& total) {
    const int64_t g = grupo.ComoNumero();
    const int64_t t = total.ComoNumero();
    if (t == 0) return "0,0";
    const uint64_t divisor = Modulo(t);
    uint64_t resto = 0;
    TDuplo decimos = Dividir(VezesMil(Modulo(g)), divisor, resto);
    // Half away from zero, as the share is written: the magnitude is rounded
    // and the sign put back. resto < divisor <= 2^63, so doubling it fits.
    if (resto * 2 >= divisor) {
        ++decimos.Baixo;
        // Baixo is zero after the increment when it was at its maximum; the carry then belongs to
        // the upper half.
        if (decimos.Baixo == 0) ++decimos.Alto;
    }
    // The sign depends on the rounded result, so a tiny negative share such as -1 of 10000 gives
    // "0,0" and not "-0,0".
    const bool negativo = ((g < 0) != (t < 0)) && (decimos.Alto != 0 || decimos.Baixo != 0);
    uint64_t unidade = 0;
    // The last digit of the tenths is the decimal: 667 splits into 66 and 7.
    const TDuplo inteiro = Dividir(decimos, 10, unidade);
    return (negativo ? "-" : "") + DecimalDe(inteiro) + "," + std::to_string(unidade);
}

// Rounds before printing, because printf alone resolves an exact tie such as 12.25 to the even
// digit, "12.2".
std::string DecimalComVirgula(double numero, int casas) {
    const double escala = std::pow(10.0, casas);
    const double arredondado = std::round(numero * escala) / escala;
    char buf[64];
    // A small negative number rounds to minus zero, which would print with a sign; -0.04 with 1
    // decimal becomes "0,0".
    std::snprintf(buf, sizeof buf, "%.*f", casas, arredondado == 0 ? 0.0 : arredondado);
    std::string texto = buf;
    for (char& c : texto)
        if (c == '.') c = ',';
    return texto;
}

TRelatorioPatrimonio::TRelatorioPatrimonio(TContextoRelatorio ctx, TSerieAnos serie, TOpcoesPdf opcoes)
    : TRelatorioBase(std::move(ctx), std::move(opcoes)), FSerie(std::move(serie)) {}

void TRelatorioPatrimonio::DefinirIlegiveis(TIlegiveisDaSerie ilegiveis) {
    FIlegiveis = std::move(ilegiveis);
}

// The flag, not the content, enables the sections: an analysis without asset pairs still prints
// the composition, while Movimentacao stays out.
void TRelatorioPatrimonio::DefinirAnalise(TResultadoPatrimonio r) {
    FPatrimonio = std::move(r);
    FTemAnalise = true;
}

std::string TRelatorioPatrimonio::Titulo() const {
    return "Evolução patrimonial";
}

std::string TRelatorioPatrimonio::NomeArquivo() const {
    return "evolucao-patrimonial-" + Contexto().Cpf.Digitos + "-" + std::to_string(Contexto().Exercicio);
}

// The series description is appended to the base class's footer, so what that footer says is kept.
std::string TRelatorioPatrimonio::Rodape() const {
    return TRelatorioBase::Rodape() + "  |  " + FSerie.Descricao();
}

void TRelatorioPatrimonio::Conteudo(TRelatorioPdf& pdf) {
    CamposContribuinte(pdf, Contexto());
    Grafico(pdf);
    TabelaSerie(pdf);
    Composicao(pdf);
    Movimentacao(pdf);
}

// Builds the bars and both lines in one pass and gives each line a point per bar, because the
// writer pairs points with bars by index. An empty series leaves out the section title too.
void TRelatorioPatrimonio::Grafico(TRelatorioPdf& pdf) const {
    if (FSerie.Pontos.empty()) return;
    pdf.Secao("Evolução do patrimônio líquido", "em reais");
    std::vector<TBarraGrafico> barras;
    TSerieLinha variacao{"variação do patrimônio", CorVariacaoPatrimonio, {}};
    TSerieLinha descoberto{"variação a descoberto", CorVariacaoDescoberto, {}};
    for (size_t i = 0; i < FSerie.Pontos.size(); ++i) {
        const TPontoSerie& p = FSerie.Pontos[i];
        TBarraGrafico barra;
        barra.Rotulo = std::to_string(p.AnoBase);
        // The value is copied even for a year without data; the writer ignores it when SemDados is
        // set.
        barra.SemDados = p.Lacuna || !p.PatrimonioLiquido.Informado;
        barra.Valor = p.PatrimonioLiquido.Valor;
        barra.Sufixo = p.DaFotoInterna ? " *" : "";
        // Not "sem dados", which the note below sends to be imported: the
        // file is there, and the table names why it could not be read.
        if (barra.SemDados && FIlegiveis.count(p.Exercicio) != 0) barra.TextoSemDados = "arquivo ilegível";
        barras.push_back(barra);

        // Starts as a point without data. The change needs two consecutive known years: 100, 130,
        // gap, 150 gives a single point of 30 at the second year.
        TPontoLinha ponto{0, true};
        if (i > 0 && p.PatrimonioLiquido.Informado && FSerie.Pontos[i - 1].PatrimonioLiquido.Informado)
            ponto = {(p.PatrimonioLiquido - FSerie.Pontos[i - 1].PatrimonioLiquido).Valor, false};
        variacao.Pontos.push_back(ponto);
        descoberto.Pontos.push_back(p.Descoberto.Informado ? TPontoLinha{p.Descoberto.Valor, false}
                                                           : TPontoLinha{0, true});
    }
    // 44 is the height of the plot in mm, without labels and legend.
    pdf.Grafico(barras, {variacao, descoberto}, 44);
    pdf.Espaco(1);
    pdf.Paragrafo(
        "As duas linhas estão na mesma escala das barras: variação a descoberto rente ao eixo significa que "
        "ela "
        "é pequena diante do patrimônio, e não que seja zero — os valores exatos estão na tabela abaixo e na "
        "análise de caixa.");
    pdf.Espaco(1);
}

void TRelatorioPatrimonio::TabelaSerie(TRelatorioPdf& pdf) const {
    pdf.Secao("Série de " + std::to_string(FSerie.Quantidade()) + " anos-base");
    pdf.DefinirColunas({NovaColuna("Ano-base", 18, Esq), NovaColuna("Exerc.", 16, Esq),
                        NovaColuna("Origem", 28, Esq), NovaColuna("Bens", 30, Dir),
                        NovaColuna("Dívidas", 28, Dir), NovaColuna("Patrimônio líquido", 32, Dir),
                        NovaColuna("Renda total", 28, Dir)});
    pdf.CabecalhoTabela();
    for (const TPontoSerie& p : FSerie.Pontos) {
        std::vector<std::string> celulas{std::to_string(p.AnoBase), std::to_string(p.Exercicio)};
        celulas.push_back(OrigemNaSerie(p, FIlegiveis));
        // A gap keeps its years and origin and gets four dashes, so the row still fills the seven
        // columns.
        if (p.Lacuna) {
            celulas.insert(celulas.end(), {"-", "-", "-", "-"});
        } else {
            celulas.insert(celulas.end(), {ValorOuTraco(p.Bens), ValorOuTraco(p.Dividas),
                                           ValorOuTraco(p.PatrimonioLiquido), ValorOuTraco(p.Renda)});
        }
        pdf.Linha(celulas, false, true);
    }
    pdf.Espaco(2);
    pdf.Paragrafo(FSerie.Descricao() + ".");
    // A gap whose file is there but could not be read is named by its reason
    // and is not sent to be imported.
    if (TemLacunaSemArquivo(FSerie, FIlegiveis)) {
        pdf.Paragrafo(
            "Exercício sem declaração com dados aparece como \"sem dados\" e não como zero. Para preencher, "
            "importe a declaração daquele ano no programa da Receita e gere o relatório de novo.");
    }
    // "Origem" is the title of the table's third column, so the note and the heading have to be
    // renamed together.
    if (const std::string nota = NotaDosIlegiveis(FSerie, FIlegiveis, "Origem"); !nota.empty())
        pdf.Paragrafo(nota);
    pdf.Paragrafo(
        "* Ponto reconstruído da coluna \"exercício anterior\" da declaração do ano seguinte: traz "
        "patrimônio, "
        "não traz renda.");
}

void TRelatorioPatrimonio::Composicao(TRelatorioPdf& pdf) const {
    if (!FTemAnalise) return;
    pdf.Secao("Composição do patrimônio por grupo de bem");
    pdf.DefinirColunas(
        {NovaColuna("Grupo", 90, Esq), NovaColuna("Valor", 40, Dir), NovaColuna("Participação", 34, Dir)});
    pdf.CabecalhoTabela();
    // The group number indexes TotaisPorGrupo directly, which therefore needs at least ten
    // entries. Groups adding up to zero get no row.
    for (int g = 1; g <= 9; ++g) {
        const TValor& total = FPatrimonio.TotaisPorGrupo[static_cast<size_t>(g)];
        if (total.EhZero()) continue;
        pdf.Linha({GrupoBemTexto(static_cast<TGrupoBem>(g)), ValorOuTraco(total),
                   Participacao(total, FPatrimonio.BensAtual) + "%"},
                  false, true);
    }
    // The 100,0% is fixed text. The rounded rows may add up to slightly less or more: three equal
    // groups show 33,3% each, 99,9% together.
    pdf.LinhaTotal({"TOTAL DE BENS", ValorOuTraco(FPatrimonio.BensAtual), "100,0%"});
    pdf.Espaco(2);
    // Has no printed heading; the set lines up the amounts and keeps the last column for the
    // variation.
    pdf.DefinirColunas({NovaColuna("", 86, Esq), NovaColuna("Valor", 40, Dir), NovaColuna("", 10, Esq),
                        NovaColuna("", 44, Esq)});
    pdf.Linha({"Dívidas e ônus reais", ValorOuTraco(FPatrimonio.DividasAtual), "", ""}, false, true);
    pdf.LinhaTotal({"PATRIMÔNIO LÍQUIDO", ValorOuTraco(FPatrimonio.PatrimonioAtual), "",
                    "variação: " + ValorOuTraco(FPatrimonio.VariacaoPatrimonial)});
}

// Without pairs the whole section is left out, its totals and confidence notes included.
void TRelatorioPatrimonio::Movimentacao(TRelatorioPdf& pdf) const {
    if (!FTemAnalise || FPatrimonio.Pares.empty()) return;
    pdf.Secao("Movimentação dos bens no exercício");
    pdf.DefinirColunas({NovaColuna("Gr/Cod", 16, Esq), NovaColuna("Discriminação", 56, Esq),
                        NovaColuna("Anterior", 26, Dir), NovaColuna("Atual", 26, Dir),
                        NovaColuna("Classificação", 40, Esq), NovaColuna("Confiança", 16, Dir)});
    pdf.CabecalhoTabela();
    for (const TParBens& par : FPatrimonio.Pares) {
        // A pair may lack either side: a new asset has no BemAnterior, one that is gone no
        // BemAtual. The current asset gives the key when there is one, and a missing side shows
        // "-".
        const TBemItem* chave = par.BemAtual ? par.BemAtual : par.BemAnterior;
        pdf.Linha({chave ? chave->Chave() : "", par.Discriminacao(),
                   par.BemAnterior ? ValorOuTraco(par.BemAnterior->valorExercicioAtual) : "-",
                   par.BemAtual ? ValorOuTraco(par.BemAtual->valorExercicioAtual) : "-",
                   TextoMovimento(par.Movimento), par.BemAtual ? DecimalComVirgula(par.Confianca, 2) : "-"},
                  false, true);
    }
    pdf.Espaco(2);
    // These totals come from the analysis and are not summed from the rows above.
    pdf.DefinirColunas({NovaColuna("", 86, Esq), NovaColuna("Valor", 40, Dir), NovaColuna("", 54, Esq)});
    pdf.Linha({"Aquisições no exercício", ValorOuTraco(FPatrimonio.Aquisicoes), ""}, false, true);
    pdf.Linha({"Baixas e alienações", ValorOuTraco(FPatrimonio.Baixas), ""}, false, true);
    pdf.Linha({"Valorizações e aportes", ValorOuTraco(FPatrimonio.Valorizacoes), ""}, false, true);
    pdf.Linha({"Reduções", ValorOuTraco(FPatrimonio.Reducoes), ""}, false, true);
    pdf.Espaco(2);
    if (FPatrimonio.QtdReducoesSemAlienacao > 0) {
        pdf.Paragrafo(
            std::to_string(FPatrimonio.QtdReducoesSemAlienacao) +
            " bem(ns) reduziram de valor sem alienação declarada, somando " +
            TValor::Formatar(FPatrimonio.ReducoesSemAlienacao) +
            ". Bem entra a custo de aquisição e só muda por alienação ou benfeitoria — revise antes "
            "de transmitir.");
    }
    if (FPatrimonio.ParesDuvidosos < 1) {
        pdf.Paragrafo("Todos os bens foram ligados ao ano anterior com confiança acima do mínimo.");
    } else {
        // The 0,80 and 1,00 in this text are written out and do not follow the analysis's limit by
        // themselves.
        pdf.Paragrafo(std::to_string(FPatrimonio.ParesDuvidosos) +
                      " bem(ns) foram ligados ao ano anterior com confiança abaixo do mínimo e precisam de "
                      "conferência. A coluna \"Confiança\" traz o grau: 1,00 é certeza; abaixo de 0,80 o "
                      "aplicativo não decide sozinho.");
    }
    pdf.Paragrafo(
        "A declaração não traz chave estável que ligue o mesmo bem em dois exercícios: a ligação é "
        "reconstruída "
        "a partir do código do bem, do identificador (CNPJ, conta, matrícula), do saldo do ano anterior que "
        "a "
        "própria declaração carrega e da descrição. A coluna \"Confiança\" diz o quanto dessa reconstrução é "
        "segura.");
}

}  // namespace quenvar
