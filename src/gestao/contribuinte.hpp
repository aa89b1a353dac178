#pragma once
// One taxpayer over five consecutive exercises, as the taxpayer window shows
// it: the loading of the five declarations with their cash analysis, tax
// figures and pending items, and the texts of the window's series grid, cash
// and tax cards and pending-items list. Nothing here knows about widgets.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analise/modelos.hpp"
#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "infra/armazem.hpp"
#include "infra/fs.hpp"
#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"
#include "regras/motor.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

class TDeclaracao;

// The tax-calculation figures of one declaration, copied from the model, so an
// amount absent from the declaration stays not informed.
struct TResumoDoAno {
    TValor RendPJTitular;
    TValor RendPJDependentes;
    TValor RendPFTitular;
    TValor RendPFDependentes;
    TValor RendAcmTitular;
    TValor RendAcmDependentes;
    TValor RendAtividadeRural;
    TValor TotalRendimentos;
    TValor PrevidenciaOficial;
    TValor PrevidenciaOficialAcm;
    TValor PrevidenciaComplementar;
    TValor Dependentes;
    TValor DespesasInstrucao;
    TValor DespesasMedicas;
    TValor PensaoJudicial;
    TValor PensaoJudicialAcm;
    TValor PensaoEscritura;
    TValor LivroCaixa;
    TValor TotalDeducoes;
    TValor BaseCalculo;
    TValor ImpostoDevido;
    TValor DeducaoIncentivo;
    TValor ImpostoDevidoI;
    TValor ImpostoDevidoRRA;
    TValor AliquotaEfetiva;
    TValor ImpostoRestituir;
    TValor SaldoImpostoPagar;
    TValor RetidoFonteTitular;
    TValor RetidoFonteDependentes;
    TValor CarneLeaoTitular;
    TValor CarneLeaoDependentes;
    TValor ImpostoComplementar;
    TValor ImpostoPagoExterior;
    TValor TotalImpostoPago;
};

TResumoDoAno ResumoDoAno(const TDeclaracao& decl);

// One exercise of the series. A value-initialised record is the all-zero year
// (situation 0, nothing informed); a year without a declaration with data
// keeps only its exercise, base year, reading situation and receipt fields.
struct TAnoDaSerie {
    int Exercicio = 0;
    int AnoBase = 0;
    TSituacaoLeitura Situacao = TSituacaoLeitura::slOk;
    TMotivoLeitura Motivo = TMotivoLeitura::mlNenhum;  // why the file could not be read
    bool ReciboConfere = false;
    std::string DataRecibo;  // "dd/mm/yyyy hh:nn:ss"; empty when absent
    std::string NumRecibo;
    TResultadoDeclaracao Resultado = TResultadoDeclaracao::rdNaoInformado;
    TValor Bens;
    TValor Dividas;
    TValor PatrimonioLiquido;
    TValor Variacao;
    TValor RendaTotal;
    TResultadoCaixa Caixa;
    TResumoDoAno Resumo;
    TResultadoRegras Regras;

    bool ComDados() const { return Situacao == TSituacaoLeitura::slOk; }
    // The file is there but could not be read: not a year to import.
    bool Ilegivel() const {
        return Situacao == TSituacaoLeitura::slErroLeitura || Situacao == TSituacaoLeitura::slXmlInvalido;
    }
};

constexpr int AnosDaSerie = 5;
// Index 0 is the newest exercise, index i that exercise minus i.
using TSerieContribuinte = std::array<TAnoDaSerie, AnosDaSerie>;

// Reads one taxpayer's five exercises through its own reader and evaluates the
// pending-item rules with the office's silencings and manual markings.
class TCarregadorContribuinte {
  public:
    // raiz is the reader's extra root (the settings' folder, blank when none);
    // without parametros the engine reads the rule parameters file.
    TCarregadorContribuinte(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IArmazemTexto> armazem,
                            std::string_view raiz = {},
                            std::shared_ptr<TParametrosRegras> parametros = nullptr);
    ~TCarregadorContribuinte();
    TCarregadorContribuinte(const TCarregadorContribuinte&) = delete;
    TCarregadorContribuinte& operator=(const TCarregadorContribuinte&) = delete;

    // The exercise and the four before it, newest first. Reading failures are
    // carried in each year's Situacao; only the store behind the repositories
    // may raise.
    TSerieContribuinte Carregar(const TCpf& cpf, int exercicio);

    TLeitorRfb& Leitor() { return *leitor_; }
    TMotorRegras& Motor() { return *motor_; }
    TRepositorioSilenciamentos& Silenciamentos() { return *silenciamentos_; }
    TRepositorioMarcacoes& Marcacoes() { return *marcacoes_; }

    // The moment deadlines are compared with; the local time when unset.
    std::function<double()> Relogio;

  private:
    std::unique_ptr<TLeitorRfb> leitor_;
    std::unique_ptr<TMotorRegras> motor_;
    std::unique_ptr<TRepositorioSilenciamentos> silenciamentos_;
    std::unique_ptr<TRepositorioMarcacoes> marcacoes_;
};

// ---- Texts of the window --------------------------------------------------

// Which palette colour a text or chip takes.
enum class TTomTexto { ttTexto, ttSecundario, ttSucesso, ttAtencao, ttErro };

// "—" for an absent amount, else the money text.
std::string TextoValor(const TValor& valor);
// The number of years whose declaration has data.
int AnosComDados(const TSerieContribuinte& serie);
// What a reading situation means to the user: "Transmitida" or "Em
// elaboracao" for a declaration read, else "Declaracao em branco", "Sem
// dados neste computador", "Arquivo em uso pelo PGD" or "Arquivo ilegivel".
std::string TextoSituacaoLeitura(TSituacaoLeitura situacao, bool reciboConfere);
// "Transmitida em dd/mm/yyyy", "Em elaboracao", "Sem dados neste computador"...;
// for a file that could not be read, the reader's reason.
std::string TextoSituacaoAno(const TAnoDaSerie& ano);
// Colour of the situation chip: error for a file that could not be read,
// secondary for any other year without data, success when the receipt
// matches, attention otherwise.
TTomTexto TomSituacaoAno(const TAnoDaSerie& ano);

// Titles, widths and right alignment of the series grid's twelve columns.
struct TColunaSerie {
    const char* Titulo;
    int Largura;
    bool Direita;
};
const std::array<TColunaSerie, 12>& ColunasSerie();
// The twelve cell texts of one year's row.
std::array<std::string, 12> CelulasSerie(const TAnoDaSerie& ano);

std::string TextoPeriodo(const TSerieContribuinte& serie);
// The notice under the period: the gap notice, and for a year whose file is
// there but could not be read, the reason its row shows and what to do
// instead of importing it.
std::string TextoAvisoSerie(const TSerieContribuinte& serie);
// The wealth chart's title: "Patrimonio de <oldest> a <newest>  ·  n de 5
// exercicios com dados".
std::string TituloGraficoSerie(const TSerieContribuinte& serie);

// One line of a summary card.
struct TLinhaCartao {
    std::string Rotulo;
    std::string Valor;
    bool Destaque = false;
    friend bool operator==(const TLinhaCartao&, const TLinhaCartao&) = default;
};

// "Analise de caixa - ano-base %d (exercicio %d)", or the hint to select a
// year when ano is null.
std::string TituloCaixa(const TAnoDaSerie* ano);
std::vector<TLinhaCartao> LinhasReceitas(const TResultadoCaixa& caixa);
std::vector<TLinhaCartao> LinhasDespesas(const TResultadoCaixa& caixa);
std::vector<TLinhaCartao> LinhasRendimentos(const TResumoDoAno& resumo);
std::vector<TLinhaCartao> LinhasDeducoes(const TResumoDoAno& resumo);
std::vector<TLinhaCartao> LinhasImpostoDevido(const TResumoDoAno& resumo);
std::vector<TLinhaCartao> LinhasImpostoPago(const TResumoDoAno& resumo);

struct TCartaoResultado {
    std::string Titulo;
    std::string Valor;
    TTomTexto TomValor = TTomTexto::ttSecundario;
    std::string Mensagem;
    TTomTexto TomMensagem = TTomTexto::ttSecundario;
};
// The tax result card: to pay wins over a refund; a year without data says so.
TCartaoResultado CartaoResultado(const TAnoDaSerie& ano);

struct TCartaoSaldo {
    std::string Rotulo;
    std::string Saldo;
    std::string Media;
    TTomTexto TomValores = TTomTexto::ttSecundario;  // of the balance and the monthly mean
    std::string Veredito;
    TTomTexto TomVeredito = TTomTexto::ttSecundario;
};
TCartaoSaldo CartaoSaldo(const TAnoDaSerie& ano);

// ---- Pending items --------------------------------------------------------

// The "Onde" cell: the part of the key before its first "#" in words, then
// " · " and the rest when there is a rest; "—" for an empty key, and
// "Marcacao" for a manual marking, whatever its identifier.
std::string TextoOnde(const std::string& chave);
// The marking identifier of a manual marking's finding; empty for a finding
// of an automatic rule.
std::string ChaveManual(const TOcorrencia& oc);
// Severidade, Codigo, Situacao, Onde, O que foi encontrado, Valor.
std::array<std::string, 6> CelulasPendencia(const TOcorrencia& oc);
const std::array<TColunaSerie, 6>& ColunasPendencias();

struct TCabecalhoPendencias {
    std::string Resumo;
    std::string Aba;
    bool AcoesHabilitadas = false;
};
// The summary line, the tab caption and whether the actions apply, for the
// selected year (null when none) and the number of rules of the engine.
TCabecalhoPendencias CabecalhoPendencias(const TAnoDaSerie* ano, int quantidadeRegras);

// ---- Report, print and marking messages ------------------------------------

std::string TextoErroRelatorio(const TErroDominio& erro);
std::string PerguntaAbrirRelatorio(const std::string& caminho);
std::string TextoSemImpressora();
// The outcome of "Imprimir tudo": perguntar is true when the text is a
// question offering to open the reports folder.
std::string TextoImpressao(int enviados, int total, int anoBase, const std::string& pasta, bool& perguntar);
std::string PromptSilenciar(const std::string& titulo);
std::string TextoSilenciada();
std::string TextoNaoConcluivel();
std::string AjudaMarcacao(const std::string& nome, const TAnoDaSerie& ano);

}  // namespace quenvar
