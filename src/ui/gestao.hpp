#pragma once
// The office-management window: an MDI child that shows, for the newest
// installed exercise, the whole portfolio of declarants in six sections
// (dashboard, declarants, fees, price table, billing and reports), and lets
// the office price its fee items, agree values, close declarations, register
// and reverse payments and write the three office reports. The figures and
// texts come from the office-management service and gestao/painel; the window
// only places them and stores the office's decisions through the service's
// repository.

#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gestao/modelos.hpp"
#include "gestao/servico.hpp"
#include "infra/fs.hpp"
#include "relatorio/relatorio.hpp"
#include "ui/desenho.hpp"
#include "ui/raiz.hpp"

class QLabel;
class QPushButton;
class QTreeWidget;
class QShowEvent;
class QCloseEvent;

namespace quenvar {

class TDivisorDeLista;
class TResumoDaBarra;

constexpr int QuantidadeSecoesGestao = 6;

class TFormGestao : public QWidget {
    Q_OBJECT
  public:
    // Builds the designed controls only, over the program's root; Preparar
    // makes the window usable.
    explicit TFormGestao(TRaizPrograma programa, QWidget* dono = nullptr);
    ~TFormGestao() override;
    // The designed size: the size the children's frame gives it when cascading.
    QSize sizeHint() const override;

    // A new window over the program's root, prepared; when preparing raises,
    // the half-built window is freed and the exception passes on. The window
    // frees itself when closed.
    static TFormGestao* Criar(QWidget* dono, const TRaizPrograma& programa);
    // Creates the service and builds the menu, the sections and the colours.
    void Preparar();

    // Controls, named as in the designed layout.
    QWidget* Topo = nullptr;
    QLabel* LblTitulo = nullptr;
    QLabel* LblExercicio = nullptr;
    QWidget* Rodape = nullptr;
    QLabel* LblStatus = nullptr;
    QWidget* Menu = nullptr;
    QWidget* Conteudo = nullptr;
    std::array<QPushButton*, QuantidadeSecoesGestao> BotoesMenu{};
    QPushButton* BtnReler = nullptr;
    std::array<QWidget*, QuantidadeSecoesGestao> Paineis{};

    // Section 0: the dashboard.
    QWidget* AreaCartoes = nullptr;
    std::array<TPainelCartao*, 7> Cartoes{};
    std::array<QLabel*, 7> LblValorCartao{};
    std::array<QLabel*, 7> LblLegendaCartao{};
    QLabel* LblAtencao = nullptr;
    QTreeWidget* GradeAtencao = nullptr;
    // Section 1: the declarants.
    QTreeWidget* GradeContribuintes = nullptr;
    // Section 2: the fees.
    QTreeWidget* GradeHonorarios = nullptr;
    QTreeWidget* GradeItensHonorario = nullptr;
    QLabel* LblResumoHonorarios = nullptr;
    QPushButton* BtnCombinarValor = nullptr;
    QPushButton* BtnVoltarATabela = nullptr;
    QPushButton* BtnDemonstrativo = nullptr;
    // Section 3: the price table.
    QTreeWidget* GradePrecos = nullptr;
    QLabel* LblDicaPrecos = nullptr;
    QPushButton* BtnDefinirValor = nullptr;
    QPushButton* BtnCobrarOuNao = nullptr;
    // Section 4: the billing.
    QTreeWidget* GradeCobranca = nullptr;
    QTreeWidget* GradeRecebimentos = nullptr;
    QLabel* LblResumoCobranca = nullptr;
    QPushButton* BtnFecharDeclaracao = nullptr;
    QPushButton* BtnReabrir = nullptr;
    QPushButton* BtnRegistrarRecebimento = nullptr;
    QPushButton* BtnEstornarRecebimento = nullptr;
    // Section 5: the reports.
    QPushButton* BtnGerarCarteira = nullptr;
    QPushButton* BtnGerarHonorarios = nullptr;
    QPushButton* BtnGerarDemonstrativo = nullptr;

    TPaleta Paleta;
    TCarteira Linhas;
    TResumoCarteira Resumo;
    bool Carregado = false;
    int Secao = 0;

    // Lets pending messages run during a load; replaced by the tests.
    std::function<void()> ProcessarMensagens;
    // The moment of closings, of today's date and of the reports; the local
    // time when unset.
    std::function<double()> Relogio;
    // The clock that paces the progress painting during a load; the steady
    // clock when unset.
    std::function<std::chrono::steady_clock::time_point()> Cronometro;

    TServicoGestao& Servico() { return *servico_; }
    // True while a load runs; the menu and the sections are then disabled
    // and the window refuses to close.
    bool Carregando() const { return carregando_; }

    void Carregar();
    void AtualizarResumo();
    void AtualizarPaineis();
    void MostrarSecao(int secao);
    void MostrarStatus(const std::string& texto);
    // The progress of a load, "Lendo n de N — name", before each declarant.
    void AoProgresso(int atual, int total, const std::string& nome);
    // The longest the progress text goes unpainted while declarants are read.
    static constexpr std::chrono::milliseconds IntervaloDoProgresso{100};

    void PreencherPainel();
    void PreencherContribuintes();
    void PreencherHonorarios();
    void MostrarItensHonorario();
    void PreencherTabelaPrecos();
    void PreencherCobranca();
    void MostrarRecebimentos();
    // The selected item's Data, or -1 when none is selected.
    static int64_t IndiceDaGrade(const QTreeWidget* grade);
    // That index when it lies within Linhas, else -1.
    int LinhaSelecionada(const QTreeWidget* grade) const;
    // Selects the item whose Data is indice, when the list holds one.
    static void Reescolher(QTreeWidget* grade, int64_t indice);

    // Fee and billing actions.
    void AoDefinirValor();
    void AoCobrarOuNao();
    void AoCombinarValor();
    void AoVoltarATabela();
    void AoFecharDeclaracao();
    void AoReabrir();
    void AoRegistrarRecebimento();
    void AoEstornarRecebimento();

    // Office reports.
    std::string NomeDoEscritorio();
    TContextoRelatorio ContextoDoEscritorio();
    void GravarRelatorio(IRelatorio& relatorio);
    void AoGerarCarteira();
    void AoGerarHonorarios();
    void AoGerarDemonstrativo();

  protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

  private:
    void CriarMenu();
    void CriarPaineis();
    void CriarSecaoPainel();
    void CriarSecaoContribuintes();
    void CriarSecaoHonorarios();
    void CriarSecaoTabela();
    void CriarSecaoCobranca();
    void CriarSecaoRelatorios();
    void AplicarTema();
    // The least heights of the sections' lists, in the fonts they were given.
    void AjustarAlturas();
    double Agora() const;
    TItemHonorario ItemSelecionado(bool& escolhido) const;

    TRaizPrograma programa_;
    std::shared_ptr<IFileSystem> FS;
    std::unique_ptr<TServicoGestao> servico_;
    TDivisorDeLista* divisorHonorarios_ = nullptr;
    TDivisorDeLista* divisorCobranca_ = nullptr;
    TResumoDaBarra* resumoHonorarios_ = nullptr;
    TResumoDaBarra* resumoCobranca_ = nullptr;
    bool carregando_ = false;
    std::chrono::steady_clock::time_point progressoPintado_{};
};

}  // namespace quenvar
