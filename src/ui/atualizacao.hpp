#pragma once
// The update offer: the modal dialog TFormAtualizacao that presents a newer
// version with its notes and the three answers, and the Qt side of the update
// flow (boxes, browser, hourglass and the end of the program) that the core's
// flow drives through IInterfaceAtualizacao.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "atualizacao/fluxo.hpp"
#include "ui/desenho.hpp"
#include "ui/raiz.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quenvar {

class TFormAtualizacao : public QDialog {
    Q_OBJECT
  public:
    explicit TFormAtualizacao(QWidget* dono = nullptr);
    ~TFormAtualizacao() override;

    // The dialog filled from the manifest, not shown; owned by the caller.
    static std::unique_ptr<TFormAtualizacao> Criar(QWidget* dono, const TManifestoAtualizacao& manifesto);
    // Fills the texts and shows or hides the notice and the skip button.
    void Mostrar(const TManifestoAtualizacao& manifesto);

    // Controls, named as in the designed layout.
    QLabel* LblTitulo = nullptr;
    QLabel* LblVersao = nullptr;
    QLabel* LblObrigatoria = nullptr;
    QLabel* LblNotasTitulo = nullptr;
    QPlainTextEdit* MemoNotas = nullptr;
    QLabel* LblTamanho = nullptr;
    QPushButton* BtnAtualizar = nullptr;
    QPushButton* BtnDepois = nullptr;
    QPushButton* BtnPular = nullptr;

    TPaleta Paleta;

  public slots:
    // Esc and the close box answer "Depois", as the cancel button does.
    void reject() override;

  private:
    void ConstruirLayout();
    void AplicarAparencia();
};

// The answer of a finished offer dialog: its result 1, 2 or 3, else nothing.
std::optional<TRespostaOferta> RespostaDoDialogo(int resultado);

// The flow's window side over Qt: the offer dialog parented to the owner
// window, the process-wide dialogue layer for the boxes, the shell for the
// browser and the hourglass cursor.
class TInterfaceAtualizacaoQt : public IInterfaceAtualizacao {
  public:
    explicit TInterfaceAtualizacaoQt(QWidget* dono);

    std::optional<TRespostaOferta> Oferecer(const TManifestoAtualizacao& manifesto) override;
    void Informar(const std::string& texto) override;
    void Avisar(const std::string& texto) override;
    void AbrirEndereco(const std::string& url) override;
    void IndicarEspera(bool ocupado) override;
    void Encerrar() override;

    // Runs the filled dialog and gives its result; exec() unless replaced
    // (the tests answer without showing it).
    std::function<int(TFormAtualizacao&)> Executar;
    // Ends the program; QCoreApplication::exit(0) unless replaced. Every
    // running event loop ends, the modal ones included, so the main window
    // closes and the process releases its single-instance lock.
    std::function<void()> AoEncerrar;

  private:
    QWidget* dono_ = nullptr;
    bool ocupado_ = false;
};

// The flow's pieces with the root's store, database and HTTP clients where
// unset.
TAmbienteAtualizacao AmbienteDoPrograma(const TRaizPrograma& raiz, TAmbienteAtualizacao ambiente = {});

// The check from a window: the flow of the core over ambiente with the offer
// dialog parented to dono; returns the one-line status for the caller.
std::string VerificarAtualizacoes(QWidget* dono, const std::shared_ptr<ICripto>& cripto, bool manual,
                                  const TAmbienteAtualizacao& ambiente);

}  // namespace quenvar
