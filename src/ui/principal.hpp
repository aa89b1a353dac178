#pragma once
// The program's main window: an MDI frame with the tool bar, the "Janelas"
// menu, the three-panel status bar and, behind the child windows, a pale
// picture scaled to cover the client area. It keeps the program's root, what
// lives as long as the run, hands it to the declarant list and the windows
// chosen from it, and runs the automatic update check at its
// first show and then whenever its 30-minute timer finds that 24 hours have
// passed since the last one.

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <functional>
#include <memory>
#include <string>

#include "cripto/intf.hpp"
#include "domain/tipos.hpp"
#include "ui/desenho.hpp"
#include "ui/icones.hpp"
#include "ui/raiz.hpp"

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;

namespace quenvar {

// The client area of the frame: paints the background picture scaled to
// cover it, the overflow cut equally on both sides; without a picture (or
// with one of no width) the area's own background stays.
class TAreaMdi : public QMdiArea {
    Q_OBJECT
  public:
    explicit TAreaMdi(QWidget* dono = nullptr);
    void DefinirFundo(const QImage& fundo);
    const QImage& Fundo() const { return fundo_; }

  protected:
    void paintEvent(QPaintEvent* evento) override;

  private:
    QImage fundo_;
};

// The 1380 x 752 background: a pale, washed-out office desk drawn here.
QImage DesenharFundoTela();

// The program's icon, drawn at 16, 24, 32, 48, 64, 128 and 256 pixels.
QIcon IconePrograma();

class TFormPrincipal : public QMainWindow {
    Q_OBJECT
  public:
    // The frame over the program's root, which it hands to every window it
    // opens.
    explicit TFormPrincipal(TRaizPrograma raiz, QWidget* dono = nullptr);
    ~TFormPrincipal() override;

    // Panel 0 := texto; panel 1 := the declarant count (empty below zero).
    void MostrarStatus(const std::string& texto, int contagem);

    // The update bookkeeping and check, replaceable by the tests; by default
    // they run the update flow with its own dialogs.
    std::function<void(const std::shared_ptr<ICripto>&)> ConferirVersao;
    std::function<std::string(QWidget* dono, const std::shared_ptr<ICripto>&)> VerificarAtualizacoes;
    // The clock of the update timer (local date-time, days since 1899-12-30).
    std::function<double()> Relogio;
    // The windows the frame opens: a taxpayer's window for the declarant
    // chosen in the list, the office-management window and the settings
    // dialog (run modally and freed).
    std::function<void(TFormPrincipal* dono, const TCpf& cpf, const std::string& nome, int exercicio)>
        AbrirFicha;
    std::function<void(TFormPrincipal* dono)> AbrirGestao;
    // True when the settings were saved.
    std::function<bool(TFormPrincipal* dono)> AbrirConfiguracoes;

    // Controls, named as in the designed layout.
    QToolBar* Barra = nullptr;
    QToolButton* BtnAbrirDeclaracao = nullptr;
    QToolButton* BtnGestao = nullptr;
    QToolButton* BtnConfiguracoes = nullptr;
    QToolButton* BtnSair = nullptr;
    QLabel* StatusMensagem = nullptr;
    QLabel* StatusContagem = nullptr;
    QLabel* StatusVersao = nullptr;
    QTimer* TimerAtualizacao = nullptr;
    QAction* MiCascata = nullptr;
    QAction* MiLadoALado = nullptr;
    QAction* MiOrganizar = nullptr;
    TAreaMdi* Area = nullptr;

    TRaizPrograma Raiz;
    TPaleta Paleta;
    TListaImagens IconesBarra;
    bool PrimeiraExibicao = true;
    double UltimaVerificacao = 0;

  public slots:
    void AoClicarAbrirDeclaracao();
    void AoClicarGestao();
    void AoClicarConfiguracoes();
    void AoClicarCascata();
    void AoClicarLadoALado();
    void AoClicarOrganizar();
    void AoClicarSair();
    void AoTempoDeVerificarAtualizacao();

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void AplicarAparencia();
    void CarregarFundo();
    void VerificarAtualizacaoInicial();
    // The work of the list and office buttons, run inside the guard.
    void AbrirRelacao();
    void AbrirGestaoUnica();
    // The status bar after the settings changed: what the folders hold now.
    void MostrarEstadoDaBase();
    double Agora() const;
};

}  // namespace quenvar
