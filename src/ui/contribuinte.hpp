#pragma once
// The taxpayer window: one declarant over five consecutive exercises, shown
// as an MDI child of the main window. A band with the name and the period,
// the action bar with the report commands, the five-year series grid and
// four tabs for the selected year: cash analysis, tax calculation, pending
// items (with silencing, reopening and manual markings) and the wealth chart.
// The loading and every text come from the core (gestao/contribuinte).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/tipos.hpp"
#include "gestao/contribuinte.hpp"
#include "infra/fs.hpp"
#include "relatorio/servico.hpp"
#include "ui/desenho.hpp"
#include "ui/grafico_logica.hpp"
#include "ui/raiz.hpp"

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace quenvar {

class TGraficoEvolucao;
class TGrupoResumo;
class TPainelCartao;

// The chart's five points, oldest first: point k is the series' year 4 - k,
// a year without data being a gap.
TSerieGrafico PontosDoGrafico(const TSerieContribuinte& serie);

class TFormContribuinte : public QWidget {
    Q_OBJECT
  public:
    // The window initialised for the taxpayer and the exercise, owned by the
    // caller (the main window hands it to its MDI area). An exception of the
    // initialisation passes on and nothing is left behind.
    static std::unique_ptr<TFormContribuinte> Criar(QWidget* dono, const TRaizPrograma& raiz, const TCpf& cpf,
                                                    const std::string& nome, int exercicio);

    // The window over the program's root; nothing is loaded yet.
    explicit TFormContribuinte(TRaizPrograma raiz, QWidget* dono = nullptr);
    ~TFormContribuinte() override;

    // The designed size, inside the MDI area's client space when arranged there.
    QSize sizeHint() const override;

    // Builds the run-time layout and loads the five years.
    void Inicializar(const TCpf& cpf, const std::string& nome, int exercicio);

    TPaleta Paleta;
    TCpf Cpf;
    std::string Nome;
    // The newest exercise of the series (the one the caller opened).
    int Exercicio = 0;
    // The findings shown in the pending-items list, row i being element i.
    std::vector<TOcorrencia> LinhasPendencias;
    // Index 0 is Exercicio, index i is Exercicio - i.
    TSerieContribuinte Serie{};

    // The moment of the loads (deadlines) and of the stored silencings and
    // markings; the local time when unset. Set before Inicializar.
    std::function<double()> Relogio;
    // Runs the marking dialog modally and gives its result; replaced by the
    // tests so that nothing blocks.
    std::function<int(QDialog&)> ExecutarModal;

    TCarregadorContribuinte& Carregador() { return *carregador_; }

    // Controls, named as in the designed layout.
    QWidget* Faixa = nullptr;
    QLabel* LblNome = nullptr;
    QLabel* LblCpf = nullptr;
    QLabel* LblPeriodo = nullptr;
    QLabel* LblAviso = nullptr;
    QWidget* BarraAcoes = nullptr;
    QPushButton* BtnFechar = nullptr;
    QPushButton* BtnRelPreparacao = nullptr;
    QPushButton* BtnImprimirTudo = nullptr;
    QPushButton* BtnCofre = nullptr;
    QPushButton* BtnRelCaixa = nullptr;
    QPushButton* BtnRelPatrimonio = nullptr;
    QSplitter* DivisorSerie = nullptr;
    TPainelCartao* CartaoSerie = nullptr;
    QTreeWidget* GradeSerie = nullptr;
    QWidget* PainelAbas = nullptr;
    QTabWidget* Abas = nullptr;

    // "Analise de caixa".
    QLabel* LblTituloCaixa = nullptr;
    TPainelCartao* CartaoSaldo = nullptr;
    QLabel* LblRotuloSaldo = nullptr;
    QLabel* LblSaldo = nullptr;
    QLabel* LblRotuloMedia = nullptr;
    QLabel* LblMedia = nullptr;
    QLabel* LblVeredito = nullptr;
    QScrollArea* RolagemReceitas = nullptr;
    QSplitter* DivisorCaixa = nullptr;
    QScrollArea* RolagemDespesas = nullptr;
    TGrupoResumo* GrupoReceitas = nullptr;
    TGrupoResumo* GrupoDespesas = nullptr;

    // "Calculo do imposto".
    TPainelCartao* CartaoResultado = nullptr;
    QLabel* LblTituloResultado = nullptr;
    QLabel* LblValorResultado = nullptr;
    QLabel* LblMensagemResultado = nullptr;
    QScrollArea* RolagemImpostoEsquerda = nullptr;
    QSplitter* DivisorImposto = nullptr;
    QScrollArea* RolagemImpostoDireita = nullptr;
    TGrupoResumo* GrupoRendimentos = nullptr;
    TGrupoResumo* GrupoDeducoes = nullptr;
    TGrupoResumo* GrupoImpostoDevido = nullptr;
    TGrupoResumo* GrupoImpostoPago = nullptr;

    // "Pendencias".
    QWidget* AbaPendencias = nullptr;
    QWidget* BarraPendencias = nullptr;
    QLabel* LblResumoPendencias = nullptr;
    QPushButton* BtnReabrir = nullptr;
    QPushButton* BtnSilenciar = nullptr;
    QPushButton* BtnConcluir = nullptr;
    QPushButton* BtnNovaMarcacao = nullptr;
    QTableWidget* ListaPendencias = nullptr;

    // "Evolucao patrimonial".
    TGraficoEvolucao* Grafico = nullptr;

    // Operations the handlers run; public so that the caller and the tests
    // can drive the window without a mouse.
    // The selected year; without a selected row it says so and gives false.
    bool AnoSelecionado(TAnoDaSerie& ano);
    // The selected row's index, -1 when none.
    int IndiceSelecionado() const;
    void SelecionarAno(int indice);
    // Reads the five years again, keeping the selected row.
    void Recarregar();
    void MostrarCaixa();
    // Place the balance and the result cards' texts for the cards' widths:
    // a figure too wide for its place is set smaller, a sentence is cut.
    void DisporCartaoSaldo();
    void DisporCartaoResultado();
    void MostrarPendencias();
    void MostrarGrafico();
    bool OcorrenciaSelecionada(TOcorrencia& oc);
    void GerarRelatorio(TTipoRelatorio tipo);
    void ImprimirTudo();
    void Silenciar();
    void Reabrir();
    void Concluir();
    void NovaMarcacao();

  public slots:
    void AoClicarFechar();
    void AoClicarRelCaixa();
    void AoClicarRelPatrimonio();
    void AoClicarRelPreparacao();
    void AoClicarImprimirTudo();
    void AoClicarCofre();
    void AoSilenciar();
    void AoReabrir();
    void AoConcluir();
    void AoNovaMarcacao();

  private:
    void ConstruirLayout();
    void ConstruirAbaCaixa();
    void ConstruirAbaImposto();
    void ConstruirAbaPendencias();
    // The least heights of the series card and the cash cards, measured
    // once the grid holds its rows.
    void AjustarAlturas();
    void AplicarAparencia();
    void CarregarSerie();
    void PreencherGrade();
    void AoSelecionarAno();
    TGrupoResumo* CriarGrupo(QWidget* pai, const char* titulo);
    QColor CorDoTom(TTomTexto tom) const;
    double Agora() const;
    // The backup-vault command: the vault window, modal.
    void AbrirCofre();

    TRaizPrograma raiz_;
    std::shared_ptr<IFileSystem> FS;
    std::unique_ptr<TCarregadorContribuinte> carregador_;
};

}  // namespace quenvar
