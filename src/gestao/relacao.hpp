#pragma once
// The declarant list of the newest installed exercise: one row per entry of
// the declaration program's index, with the declaration's result, its
// transmission and its pending items; the search filter, the cell texts and
// the counts the list window shows. Nothing here writes to the declaration
// program's folders.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "infra/armazem.hpp"
#include "infra/fs.hpp"
#include "infra/grupos.hpp"
#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"
#include "regras/motor.hpp"
#include "regras/parametros.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

// One row of the list: one index entry and what reading its declaration gave.
struct TLinhaContribuinte {
    TCpf Cpf;
    std::string Nome;
    TOpcaoTributacao Opcao = TOpcaoTributacao::otNaoInformada;
    TTipoDeclaracao Tipo = TTipoDeclaracao::tdNaoInformado;
    TResultadoDeclaracao Resultado = TResultadoDeclaracao::rdNaoInformado;
    std::string Recibo;        // the index's transmitted receipt number
    TValor ImpostoRestituir;   // absent when the declaration was not read with data
    TValor SaldoImpostoPagar;  // absent likewise
    bool Transmitida = false;  // the index has a receipt number and its file exists
    std::string Entrega;       // receipt date-time "dd/mm/yyyy hh:nn:ss"; empty without one
    TSituacaoDeclaracao Situacao = TSituacaoDeclaracao::sdEmAndamento;
    TResultadoRegras Regras;  // empty when the declaration was not read with data
    // How reading the declaration ended and, when its file could not be
    // read, why.
    TSituacaoLeitura Leitura = TSituacaoLeitura::slNaoEncontrada;
    TMotivoLeitura Motivo = TMotivoLeitura::mlNenhum;

    // The declaration's file exists but could not be read.
    bool Ilegivel() const {
        return Leitura == TSituacaoLeitura::slErroLeitura || Leitura == TSituacaoLeitura::slXmlInvalido;
    }
    // Findings to look at, or a file that could not be read: the rows the
    // status line counts.
    bool PrecisaAtencao() const { return Regras.TemPendencias() || Ilegivel(); }
};

// "Exercicio %d  ·  ano-base %d".
std::string TextoExercicioRelacao(int exercicio);
// The status line after a load: the number of rows with pending items, and
// that nothing of the declaration program was modified.
std::string TextoStatusRelacao(int pendentes);

extern const char* const kSemInstalacao;        // band text without an installation
extern const char* const kStatusSemInstalacao;  // status text without an installation

// What the declaration program's folders hold now, as the main window's
// status bar tells it when the settings change: the exercise that the list
// would show with its number of taxpayers; without an installation, the
// status text that asks for the folder; with an index that cannot be read,
// the reader's message. Contribuintes is -1 when there is nothing to count.
struct TEstadoBase {
    std::string Texto;
    int Contribuintes = -1;
};
// raiz as for TLeitorRfb. Reads only the index of the newest exercise.
TEstadoBase EstadoDaBase(std::shared_ptr<IFileSystem> fs, std::string_view raiz);

// Reads the exercise and builds the rows. Owns the reader, the rules engine
// and the three repositories for as long as the list is open; one cash
// analyser, one wealth analyser and the one engine serve a whole load.
class TRelacaoDeclarantes {
  public:
    // raiz as for TLeitorRfb (the settings' folder, blank when none); without
    // parametros the engine reads the rule parameter file itself.
    TRelacaoDeclarantes(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IArmazemTexto> armazem,
                        std::string_view raiz = {}, std::shared_ptr<TParametrosRegras> parametros = nullptr);
    ~TRelacaoDeclarantes();
    TRelacaoDeclarantes(const TRelacaoDeclarantes&) = delete;
    TRelacaoDeclarantes& operator=(const TRelacaoDeclarantes&) = delete;

    // Empties the rows, searches the installations again, takes the newest
    // exercise and builds one row per index entry, in index order. Without an
    // installation or with an unreadable index the rows stay empty and the
    // texts say why. Repository failures raise; the rows built so far stay.
    void Carregar();

    // The exercise of the last load; 0 when no installation was found.
    int Exercicio() const { return exercicio_; }
    // Valid until the next load.
    const std::vector<TLinhaContribuinte>& Linhas() const { return linhas_; }
    const std::string& TextoExercicio() const { return textoExercicio_; }
    const std::string& TextoStatus() const { return textoStatus_; }
    // Rows with impeditive or attention findings or an unreadable file,
    // transmitted ones included.
    int Pendentes() const { return pendentes_; }
    // What an empty list says in its centre when the exercise's index could
    // not be read: that it could not, where it is and the reader's reason.
    // Empty when the index was read (or no exercise is installed).
    const std::string& TextoFalhaIndice() const { return textoFalhaIndice_; }

    TLeitorRfb& Leitor() { return *leitor_; }
    TMotorRegras& Motor() { return *motor_; }
    TRepositorioSilenciamentos& Silenciamentos() { return *silenciamentos_; }
    TRepositorioMarcacoes& Marcacoes() { return *marcacoes_; }
    TRepositorioGrupos& Grupos() { return *grupos_; }

    // The moment deadlines are compared with; the local time when unset.
    std::function<double()> Relogio;

  private:
    TLinhaContribuinte MontarLinha(const TItemIndice& item);

    std::shared_ptr<IFileSystem> fs_;
    std::unique_ptr<TLeitorRfb> leitor_;
    std::unique_ptr<TMotorRegras> motor_;
    std::unique_ptr<TRepositorioSilenciamentos> silenciamentos_;
    std::unique_ptr<TRepositorioMarcacoes> marcacoes_;
    std::unique_ptr<TRepositorioGrupos> grupos_;
    std::vector<TLinhaContribuinte> linhas_;
    int exercicio_ = 0;
    int pendentes_ = 0;
    std::string textoExercicio_;
    std::string textoStatus_;
    std::string textoFalhaIndice_;
};

// ---- Filter ----

enum class TCampoBusca { cbNome = 0, cbCpf = 1 };

struct TFiltroRelacao {
    std::string GrupoId;  // empty: every group
    std::string Texto;    // as typed
    TCampoBusca Campo = TCampoBusca::cbNome;
};

// A row passes when it belongs to the chosen group and, for a search text
// that is not blank, the text (trimmed of characters of code 32 or less)
// occurs in the name with ASCII letters compared without case, or, by CPF,
// its digits occur in the CPF's digits (a text without digits matches none).
bool PassaNoFiltro(const TLinhaContribuinte& linha, const TFiltroRelacao& filtro, TRepositorioGrupos& grupos);
// Rows of that situation that pass the filter.
int ContarNaSituacao(const std::vector<TLinhaContribuinte>& linhas, TSituacaoDeclaracao situacao,
                     const TFiltroRelacao& filtro, TRepositorioGrupos& grupos);
// Rows of that situation that the filter hides.
int OcultasPeloFiltro(const std::vector<TLinhaContribuinte>& linhas, TSituacaoDeclaracao situacao,
                      const TFiltroRelacao& filtro, TRepositorioGrupos& grupos);

// ---- Tabs and cells ----

constexpr int kColunasRelacao = 9;

// Tab 0 in progress, 1 transmitted, 2 with pending items; any other index
// counts as in progress.
TSituacaoDeclaracao SituacaoDaAba(int aba);
int AbaDaSituacao(TSituacaoDeclaracao situacao);
// "Em andamento (12)".
std::string TituloDaAba(TSituacaoDeclaracao situacao, int quantidade);
// What an empty tab says, the first that applies: the index failure
// (falhaIndice, when not empty); that the filter hides the tab's ocultas
// rows; the checks made, for the pending-items tab; that the exercise has no
// declarant, for the others when the list is empty; otherwise nothing.
std::string TextoVazioDaAba(TSituacaoDeclaracao situacao, bool semLinhas, int ocultas = 0,
                            const std::string& falhaIndice = {});
// The centre text of a list whose index could not be read: that it could
// not, the index file's path, then the reader's message and detail.
std::string TextoFalhaDoIndice(const std::filesystem::path& arquivo, const TErroDominio& erro);

// The cell texts of columns 1 to 8; empty for the icon column 0 and for a
// column outside 0..8. The pending-items column of a row whose file could
// not be read gives the reader's reason.
std::string TextoDaCelula(const TLinhaContribuinte& linha, int coluna, TRepositorioGrupos& grupos);
// The type icon: 0 legal deductions, 1 simplified discount, 2 otherwise.
int ImagemDoTipo(const TLinhaContribuinte& linha);

enum class TCorChip { ccNenhuma, ccSucesso, ccAtencao, ccErro };
// Column 5: success for a refund, attention for tax to pay; column 6: error
// with impeditive findings or an unreadable file, else attention with
// attention findings; no chip otherwise.
TCorChip CorDoChip(const TLinhaContribuinte& linha, int coluna);

// ---- Group filter ----

struct TItemGrupoFiltro {
    std::string Texto;    // "Todos os grupos" or "%s (%d)" with the member count
    std::string GrupoId;  // empty for "Todos os grupos"
};

// "Todos os grupos", then one item per group in the repository's order.
std::vector<TItemGrupoFiltro> ItensDoFiltroDeGrupos(TRepositorioGrupos& grupos);
// The selection kept by position after the items were rebuilt: the old index
// when it is still inside, otherwise the first item.
int IndiceMantido(int anterior, int quantidade);

}  // namespace quenvar
