#pragma once
// The declarant list: the modal window that lists every declarant of the
// newest installed exercise in three tabs by work situation, with the search
// and group filters, the client-group commands and the per-declarant reports.
// Choosing a row gives the declarant's CPF, name and exercise to the caller.

#include <QDialog>
#include <QPixmap>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/tipos.hpp"
#include "gestao/relacao.hpp"
#include "infra/fs.hpp"
#include "relatorio/servico.hpp"
#include "ui/desenho.hpp"
#include "ui/raiz.hpp"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QKeyEvent;

namespace quenvar {

template <class T>
class TGradeQuenvar;
// The grid of one situation tab, over the list's rows.
using TGradeRelacao = TGradeQuenvar<TLinhaContribuinte>;

class TFormRelacao : public QDialog {
    Q_OBJECT
  public:
    // Builds the window over the program's root and loads the exercise; an
    // exception of the load (for example from the store) passes on and
    // nothing is left behind.
    explicit TFormRelacao(TRaizPrograma raiz, QWidget* dono = nullptr);
    ~TFormRelacao() override;

    // The exercise shown; 0 when no installation exists.
    int Exercicio = 0;
    // The chosen declarant, valid after an accepted run.
    TCpf Cpf;
    std::string Nome;

    std::string TextoStatus() const;
    // Rows of every situation that pass the current filter.
    int ContarVisiveis();

    // Controls, named as in the designed layout.
    QWidget* Faixa = nullptr;
    QLabel* ImgLogo = nullptr;
    QLabel* LblExercicio = nullptr;
    QWidget* BarraBusca = nullptr;
    QComboBox* CbCampo = nullptr;
    QComboBox* CbGrupo = nullptr;
    QLineEdit* EdBusca = nullptr;
    QPushButton* BtnAtualizar = nullptr;
    QTabWidget* Abas = nullptr;
    QWidget* Rodape = nullptr;
    QLabel* LblLegendaTipo = nullptr;
    QLabel* ImgCompleta = nullptr;
    QLabel* LblCompleta = nullptr;
    QLabel* ImgSimplificada = nullptr;
    QLabel* LblSimplificada = nullptr;
    QLabel* LblStatus = nullptr;
    QPushButton* BtnAbrir = nullptr;
    QPushButton* BtnRelatorios = nullptr;
    QPushButton* BtnAgrupar = nullptr;
    QPushButton* BtnCriarGrupo = nullptr;
    QPushButton* BtnFechar = nullptr;
    QMenu* MenuRelatorios = nullptr;
    QMenu* MenuGrupos = nullptr;
    QMenu* MenuLinha = nullptr;
    QAction* MiAbrir = nullptr;

    // The three declaration-type icons the grids show.
    std::vector<QPixmap> IconesTipo;
    // The grid of each situation (index 0: in progress, 1: transmitted,
    // 2: with pending items).
    std::array<TGradeRelacao*, 3> Grades{};

    TRelacaoDeclarantes& Relacao() { return *relacao_; }

    // Operations the handlers run; public so that the caller and the tests
    // can drive the window without a mouse.
    void Recarregar();
    void AplicarFiltro();
    bool PassaNoFiltro(const TLinhaContribuinte& linha);
    TFiltroRelacao FiltroAtual() const;
    std::string GrupoEscolhido() const;
    TSituacaoDeclaracao SituacaoDaAbaAtual() const;
    TGradeRelacao* GradeAtual() const;
    const TLinhaContribuinte* LinhaSelecionada() const;
    void AbrirSelecionado();
    int ContarNaSituacao(TSituacaoDeclaracao situacao);
    void PreencherGrupos();
    void MontarMenuGrupos();
    void MostrarMenuGrupos(const QPoint& ponto);
    void MostrarMenuRelatorios(const QPoint& ponto);
    void CriarGrupo();
    void AlternarGrupo(const std::string& grupoId);
    void GerarRelatorio(TTipoRelatorio tipo);
    void ImprimirOsTres();
    // Shows or hides the row menu's items for the current selection.
    void AoAbrirMenuDaLinha();

    // When set, menus are built but not shown (the window tests).
    bool SemPopups = false;
    // Called after every refill of the tabs (a filter changed, a reload), so
    // that a caller showing the list's count and status keeps them current.
    std::function<void()> OnFiltroAplicado;

  public slots:
    void AoClicarAtualizar();
    void AoDigitarBusca();
    void AoTrocarAba(int aba);
    void AoClicarAbrir();
    void AoClicarFechar();
    void AoClicarRelatorios();
    void AoClicarAgrupar();
    void AoClicarCriarGrupo();

  private:
    void Preparar();
    void CarregarLinhas();
    TGradeRelacao* CriarAba(TSituacaoDeclaracao situacao);
    void AtualizarTextoVazio(TSituacaoDeclaracao situacao);
    void AplicarAparencia();
    void CarregarLogo();
    void EscolherRelatorio(int tag);
    void MostrarMenu(QMenu* menu, const QPoint& ponto);
    void ConstruirLayout();
    void ConstruirMenus();

    TRaizPrograma raiz_;
    std::shared_ptr<IFileSystem> FS;
    TPaleta Paleta;
    std::unique_ptr<TRelacaoDeclarantes> relacao_;
};

}  // namespace quenvar
