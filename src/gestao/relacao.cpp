/*
 * Builds the rows of a declarant list and turns them into the texts, icons and colours that a
 * window shows. Carregar chooses an exercise, reads its index, keeps one entry per taxpayer and
 * hands each to MontarLinha, which reads and evaluates that declaration. The free functions work
 * on the finished rows: PassaNoFiltro decides which are visible, two counters split a situation's
 * rows by it, and the cell functions format them. Group names and membership are not stored in the
 * rows but asked of the group repository on each call.
 */
#include "gestao/relacao.hpp"

#include <cstdio>

#include "gestao/avaliacao.hpp"
#include "infra/db.hpp"
#include "infra/exercicio.hpp"

namespace quenvar {

// The header's extern declarations give this constant and the next external linkage; a const
// pointer at namespace scope would otherwise be private to this file.
const char* const kSemInstalacao = "Nenhuma instalacao do programa da Receita encontrada";
const char* const kStatusSemInstalacao =
    "Informe a pasta do programa da Receita em Configuracoes para comecar.";

namespace {

const char* const kSomenteLeitura = "Somente leitura: nenhum arquivo do programa da Receita foi modificado.";

// Without the characters of code 32 or less at both ends (bytes of UTF-8
// sequences are above 127 and stay).
std::string ApararControles(std::string_view texto) {
    // The unsigned cast matters where char is signed: an accented letter's bytes would be
    // negative, pass the <= 32 test and be cut off. For "  Ana " inicio stops at 2 and fim at 5,
    // leaving "Ana"; a blank text ends with both equal and gives an empty string.
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= 32) ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= 32) --fim;
    return std::string(texto.substr(inicio, fim - inicio));
}

std::string OuTravessao(const std::string& texto) {
    return texto.empty() ? "\xE2\x80\x94" : texto;
}

}  // namespace

std::string TextoExercicioRelacao(int exercicio) {
    // The fixed text and two ints of up to 11 characters need less than 50 bytes, so snprintf
    // never truncates here.
    char buf[96];
    std::snprintf(buf, sizeof buf, "Exercicio %d  \xC2\xB7  ano-base %d", exercicio,
                  AnoBaseDoExercicio(exercicio));
    return buf;
}

std::string TextoStatusRelacao(int pendentes) {
    if (pendentes <= 0) return kSomenteLeitura;
    return std::to_string(pendentes) + " declaracao(oes) com pendencia. " + kSomenteLeitura;
}

// Works on a reader of its own, so a list that is already loaded keeps its rows and its exercise.
TEstadoBase EstadoDaBase(std::shared_ptr<IFileSystem> fs, std::string_view raiz) {
    TLeitorRfb leitor(std::move(fs), raiz);
    const int exercicio = EscolherExercicio(leitor.Exercicios());
    if (exercicio == 0) return {kStatusSemInstalacao, -1};
    std::vector<TItemIndice> itens;
    TErroDominio erro;
    if (!leitor.LerIndice(exercicio, itens, erro)) return {erro.Mensagem, -1};
    // Counted after the same reduction that Carregar applies, so a taxpayer listed twice counts
    // once and the number agrees with the rows of the list.
    return {TextoExercicioRelacao(exercicio), static_cast<int>(UmaEntradaPorContribuinte(itens).size())};
}

// ---- Load ----

TRelacaoDeclarantes::TRelacaoDeclarantes(std::shared_ptr<IFileSystem> fs,
                                         std::shared_ptr<IArmazemTexto> armazem, std::string_view raiz,
                                         std::shared_ptr<TParametrosRegras> parametros)
    : fs_(std::move(fs)),
      leitor_(std::make_unique<TLeitorRfb>(fs_, raiz)),
      motor_(std::make_unique<TMotorRegras>(std::move(parametros))),
      silenciamentos_(std::make_unique<TRepositorioSilenciamentos>(armazem, "silenciamentos.json")),
      marcacoes_(std::make_unique<TRepositorioMarcacoes>(armazem, "marcacoes.json")),
      grupos_(std::make_unique<TRepositorioGrupos>(armazem, "grupos.json")) {}

TRelacaoDeclarantes::~TRelacaoDeclarantes() = default;

void TRelacaoDeclarantes::Carregar() {
    // The results of the previous load go first, because each early return below leaves the rows
    // empty and the count at 0.
    linhas_.clear();
    pendentes_ = 0;
    textoFalhaIndice_.clear();
    // Must come before Exercicios(), so that the choice rests on a new search of the
    // installations.
    leitor_->Recarregar();
    exercicio_ = EscolherExercicio(leitor_->Exercicios());
    if (exercicio_ == 0) {
        textoExercicio_ = kSemInstalacao;
        textoStatus_ = kStatusSemInstalacao;
        return;
    }
    textoExercicio_ = TextoExercicioRelacao(exercicio_);

    // One load: the index is parsed once and each folder listed once.
    const TLeitorRfb::TCarga carga(*leitor_);
    std::vector<TItemIndice> itens;
    TErroDominio erro;
    if (!leitor_->LerIndice(exercicio_, itens, erro)) {
        // The status line gets only the reader's message; the longer text with the path is kept
        // apart for the centre of the empty list.
        textoStatus_ = erro.Mensagem;
        textoFalhaIndice_ = TextoFalhaDoIndice(leitor_->ArquivoIndice(exercicio_), erro);
        return;
    }
    // Until the loop ends the status line is not final: a failure inside it
    // must not leave the texts of a previous load.
    textoStatus_.clear();
    // One row per taxpayer: the entry the reader would open speaks for it.
    const std::vector<size_t> escolhidas = UmaEntradaPorContribuinte(itens);
    linhas_.reserve(escolhidas.size());
    for (const size_t posicao : escolhidas) {
        linhas_.push_back(MontarLinha(itens[posicao]));
        // Counts by PrecisaAtencao and not by Situacao, so a transmitted row with findings counts
        // too. Updated row by row, the count matches the rows built so far if a later one raises.
        if (linhas_.back().PrecisaAtencao()) ++pendentes_;
    }
    textoStatus_ = TextoStatusRelacao(pendentes_);
}

// Starts from the index fields, so a declaration that cannot be read still gives a row with its
// CPF, name and result.
TLinhaContribuinte TRelacaoDeclarantes::MontarLinha(const TItemIndice& item) {
    TLinhaContribuinte linha;
    linha.Cpf = item.Cpf;
    linha.Nome = item.Nome;
    linha.Opcao = item.TipoDeclaracao;
    linha.Tipo = item.TipoDeclaracaoAES;
    linha.Resultado = item.ResultadoDeclaracao;
    // The declaration program writes ten zeros for a declaration never sent:
    // that is no receipt, shown as the empty column.
    linha.Recibo = item.TemRecibo() ? item.NumReciboTransmitido : std::string();

    // The model belongs to leitura and goes with it, also when a step raises.
    TLeituraDeclaracao leitura = leitor_->LerDeclaracao(exercicio_, item.Cpf);
    // Comes from the reading and not from the receipt number above: a row can show a number and
    // still not count as transmitted.
    linha.Transmitida = leitura.ReciboConfere;
    linha.Entrega = leitura.DataRecibo.FormatarDataHora();
    linha.Leitura = leitura.Situacao;
    linha.Motivo = leitura.Motivo;
    if (leitura.Ok()) {
        const TAvaliacaoDeclaracao avaliacao =
            AvaliarDeclaracao(leitura, linha.Cpf.Digitos, exercicio_, Relogio ? Relogio() : AgoraLocal(), *motor_,
                              *marcacoes_, *silenciamentos_);
        // The reading succeeded but the evaluation reports values out of range. Leitura is
        // overwritten so that Ilegivel() becomes true, which the choice of Situacao below depends
        // on; the amounts stay absent and Regras empty.
        if (avaliacao.ForaDaFaixa) {
            linha.Leitura = TSituacaoLeitura::slXmlInvalido;
            linha.Motivo = TMotivoLeitura::mlForaDaFaixa;
        } else {
            // Refers into the model held by leitura, which ends with this call; the row therefore
            // takes the amounts themselves.
            const TCalculoImposto& calculo = leitura.Declaracao->Resumo.CalculoImposto;
            linha.ImpostoRestituir = calculo.impostoRestituir;
            linha.SaldoImpostoPagar = calculo.saldoImpostoPagar;
            linha.Regras = avaliacao.Regras;
        }
    }
    // A file that could not be read is never clean: its row waits with the
    // pending ones, transmitted or not, until the file reads again.
    linha.Situacao = linha.Ilegivel() ? TSituacaoDeclaracao::sdComPendencias
                                      : SituacaoDeclaracao(linha.Transmitida, linha.Regras.TemPendencias());
    return linha;
}

// ---- Filter ----

bool PassaNoFiltro(const TLinhaContribuinte& linha, const TFiltroRelacao& filtro,
                   TRepositorioGrupos& grupos) {
    if (!filtro.GrupoId.empty() && !grupos.EstaAssociado(linha.Cpf.Digitos, filtro.GrupoId)) return false;
    const std::string texto = ApararControles(filtro.Texto);
    if (texto.empty()) return true;
    if (filtro.Campo == TCampoBusca::cbCpf) {
        const std::string digitos = SomenteDigitos(texto);
        // The emptiness test is needed because find("") succeeds at position 0, so a text such as
        // "abc" would match every CPF. "123.456" is searched as "123456", anywhere in the number.
        return !digitos.empty() && linha.Cpf.Digitos.find(digitos) != std::string::npos;
    }
    return Maiusculas(linha.Nome).find(Maiusculas(texto)) != std::string::npos;
}

int ContarNaSituacao(const std::vector<TLinhaContribuinte>& linhas, TSituacaoDeclaracao situacao,
                     const TFiltroRelacao& filtro, TRepositorioGrupos& grupos) {
    int n = 0;
    for (const TLinhaContribuinte& linha : linhas)
        if (linha.Situacao == situacao && PassaNoFiltro(linha, filtro, grupos)) ++n;
    return n;
}

// Complement of ContarNaSituacao: with 12 rows in a situation and 9 passing the filter, this gives
// 3. TextoVazioDaAba takes such a number as ocultas.
int OcultasPeloFiltro(const std::vector<TLinhaContribuinte>& linhas, TSituacaoDeclaracao situacao,
                      const TFiltroRelacao& filtro, TRepositorioGrupos& grupos) {
    int n = 0;
    for (const TLinhaContribuinte& linha : linhas)
        if (linha.Situacao == situacao && !PassaNoFiltro(linha, filtro, grupos)) ++n;
    return n;
}

// ---- Tabs and cells ----

TSituacaoDeclaracao SituacaoDaAba(int aba) {
    switch (aba) {
        case 1:
            return TSituacaoDeclaracao::sdTransmitida;
        case 2:
            return TSituacaoDeclaracao::sdComPendencias;
        default:
            return TSituacaoDeclaracao::sdEmAndamento;
    }
}

int AbaDaSituacao(TSituacaoDeclaracao situacao) {
    // Inverts SituacaoDaAba only while in progress, transmitted and with pending items have the
    // enum values 1, 2 and 3; reordering the enum or the tabs means changing both functions.
    return static_cast<int>(situacao) - 1;
}

std::string TituloDaAba(TSituacaoDeclaracao situacao, int quantidade) {
    return SituacaoDeclaracaoTexto(situacao) + " (" + std::to_string(quantidade) + ")";
}

std::string TextoFalhaDoIndice(const std::filesystem::path& arquivo, const TErroDominio& erro) {
    std::string texto =
        "Nao foi possivel ler o indice de declaracoes do programa da Receita: " + arquivo.string() + "\n" +
        erro.Mensagem;
    // The detail of a missing index is that same path.
    if (!erro.Detalhe.empty() && erro.Detalhe != arquivo.string()) texto += " " + erro.Detalhe;
    return texto;
}

std::string TextoVazioDaAba(TSituacaoDeclaracao situacao, bool semLinhas, int ocultas,
                            const std::string& falhaIndice) {
    // Comes first because a failed index also leaves no rows, and the later texts would then claim
    // that nothing is pending or that nobody was found.
    if (!falhaIndice.empty()) return falhaIndice;
    if (ocultas > 0)
        return "O filtro esconde " + std::to_string(ocultas) +
               " contribuinte(s) desta aba. Limpe a pesquisa ou escolha \"Todos os grupos\" para ve-los.";
    // Tested before semLinhas, so the pending-items tab lists the checks even when the exercise
    // has no rows at all.
    if (situacao == TSituacaoDeclaracao::sdComPendencias)
        return "Nenhuma pendencia nas declaracoes deste exercicio. Sao conferidas variacao patrimonial a "
               "descoberto, soma das fichas, bem que reduziu sem alienacao, divida quitada sem pagamento, "
               "CPF de "
               "dependente e opcao de tributacao.";
    if (semLinhas)
        return "Nenhum contribuinte encontrado na base do programa da Receita para este exercicio.";
    return {};
}

std::string TextoDaCelula(const TLinhaContribuinte& linha, int coluna, TRepositorioGrupos& grupos) {
    switch (coluna) {
        case 1:
            return TipoDeclaracaoLetra(linha.Tipo);
        case 2:
            return linha.Cpf.Formatado();
        case 3:
            return linha.Nome;
        case 4:
            return grupos.NomesDosGrupos(linha.Cpf.Digitos);
        case 5:
            return ResultadoDeclaracaoTexto(linha.Resultado, linha.ImpostoRestituir, linha.SaldoImpostoPagar);
        case 6:
            // Ilegivel() also selects the error chip in CorDoChip, so the reason and its colour go
            // together.
            return linha.Ilegivel() ? TextoMotivoLeitura(linha.Motivo) : linha.Regras.Resumo();
        case 7:
            return OuTravessao(linha.Recibo);
        case 8:
            return OuTravessao(linha.Entrega);
        default:
            return {};
    }
}

// Looks at Opcao, while the letter in column 1 comes from Tipo; the two are filled from different
// index fields.
int ImagemDoTipo(const TLinhaContribuinte& linha) {
    switch (linha.Opcao) {
        case TOpcaoTributacao::otDeducoesLegais:
            return 0;
        case TOpcaoTributacao::otDescontoSimplificado:
            return 1;
        default:
            return 2;
    }
}

TCorChip CorDoChip(const TLinhaContribuinte& linha, int coluna) {
    if (coluna == 5) {
        if (linha.Resultado == TResultadoDeclaracao::rdARestituir) return TCorChip::ccSucesso;
        if (linha.Resultado == TResultadoDeclaracao::rdAPagar) return TCorChip::ccAtencao;
    } else if (coluna == 6) {
        // Tested before the attention findings, so a row with both kinds gets the error colour.
        if (linha.Ilegivel() || linha.Regras.TemImpeditivas()) return TCorChip::ccErro;
        if (linha.Regras.Atencoes > 0) return TCorChip::ccAtencao;
    }
    return TCorChip::ccNenhuma;
}

// ---- Group filter ----

std::vector<TItemGrupoFiltro> ItensDoFiltroDeGrupos(TRepositorioGrupos& grupos) {
    // The empty GrupoId is what PassaNoFiltro takes as no restriction by group.
    std::vector<TItemGrupoFiltro> itens{{"Todos os grupos", {}}};
    // A copy: counting members may reload the repository's list.
    const std::vector<TGrupo> lista = grupos.Grupos();
    for (const TGrupo& g : lista)
        itens.push_back({g.Nome + " (" + std::to_string(grupos.QuantidadeNoGrupo(g.Id)) + ")", g.Id});
    return itens;
}

int IndiceMantido(int anterior, int quantidade) {
    // With 3 items, 2 stays 2, while 3 and -1 (no selection) become 0. That position exists in a
    // list from ItensDoFiltroDeGrupos, which has at least its first item.
    return anterior >= 0 && anterior < quantidade ? anterior : 0;
}

}  // namespace quenvar
