#pragma once
// The settings window: the folder of the declaration program's installations
// (with the installations found there), the platform environment and the
// sign-in that stores the office's API key, the cloud-backup switch, the
// update channel and the manual update check, the office logo (effective at
// once) and the office-profile frame. Only "Salvar configuracoes" stores the
// folder, the environment, the cloud switch and the channel.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "cripto/intf.hpp"
#include "infra/config.hpp"
#include "infra/fs.hpp"
#include "infra/marca.hpp"
#include "sync/intf.hpp"
#include "ui/desenho.hpp"
#include "ui/raiz.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace quenvar {

class TQuadroCadastro;

class TFormConfiguracoes : public QDialog {
    Q_OBJECT
  public:
    // The window over the program's root: its settings, file access,
    // cryptography and platform clients.
    explicit TFormConfiguracoes(TRaizPrograma raiz, QWidget* dono = nullptr);
    ~TFormConfiguracoes() override;

    // The window built and loaded, not shown; owned by the caller, who runs
    // it modally. An exception of the load passes on and nothing is left.
    static std::unique_ptr<TFormConfiguracoes> Executar(QWidget* dono, const TRaizPrograma& raiz);

    // Fills every page from the settings, the logo and the platform.
    void Carregar();
    // The logo field, the remove button and the preview.
    void MostrarLogo();
    // Lists in MemoAchados the installations found under the folder and in
    // the default places.
    void ListarInstalacoes(const std::string& pasta);

    // Replaceable pieces, for the tests: the device identifier
    // (IdentificadorDoDispositivo) and the manual update check (the update
    // flow with its offer dialog).
    std::function<std::string(ICripto&)> Dispositivo;
    std::function<std::string(QWidget* dono, const std::shared_ptr<ICripto>&)> VerificarAtualizacoes;

    // Controls, named as in the designed layout.
    QTabWidget* Abas = nullptr;
    QWidget* AbaEscritorio = nullptr;
    QScrollArea* RolagemEscritorio = nullptr;
    QLabel* LblLogo = nullptr;
    QLabel* LblLogoDica = nullptr;
    QLineEdit* EdLogo = nullptr;
    QPushButton* BtnEscolherLogo = nullptr;
    QPushButton* BtnRemoverLogo = nullptr;
    QLabel* PainelPreview = nullptr;
    QLabel* ImgLogo = nullptr;
    QWidget* AbaPlataforma = nullptr;
    QLabel* LblAmbiente = nullptr;
    QLabel* LblAmbienteDica = nullptr;
    QComboBox* CbAmbiente = nullptr;
    QPushButton* BtnEntrar = nullptr;
    QWidget* AbaReceita = nullptr;
    QLabel* LblTitulo = nullptr;
    QLabel* LblPgd = nullptr;
    QLineEdit* EdPgd = nullptr;
    QPushButton* BtnProcurar = nullptr;
    QPushButton* BtnDetectar = nullptr;
    QLabel* LblAchados = nullptr;
    QPlainTextEdit* MemoAchados = nullptr;
    QWidget* AbaDados = nullptr;
    QLabel* LblDados = nullptr;
    QLineEdit* EdDados = nullptr;
    QPushButton* BtnAbrirDados = nullptr;
    QLabel* LblRodape = nullptr;
    QCheckBox* ChkNuvem = nullptr;
    QLabel* LblNuvemDica = nullptr;
    QLabel* LblAtualizacao = nullptr;
    QPushButton* BtnVerificarAtualizacao = nullptr;
    QLabel* LblAtualizacaoEstado = nullptr;
    QCheckBox* ChkCanalPrevia = nullptr;
    QLabel* LblAtualizacaoDica = nullptr;
    QWidget* Rodape = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnCancelar = nullptr;

    TRaizPrograma Raiz;
    std::shared_ptr<IFileSystem> FS;
    TQuadroCadastro* Cadastro = nullptr;
    TPaleta Paleta;
    std::unique_ptr<TConfigApp> Config;
    std::unique_ptr<TMarcaEscritorio> Marca;

  public slots:
    void AoEscolherLogo();
    void AoRemoverLogo();
    void AoMudarPasta();
    void AoProcurar();
    void AoDetectar();
    void AoAbrirDados();
    void AoSalvar();
    void AoVerificarAtualizacao();
    void AoEntrarNaPlataforma();

  private:
    void ConstruirLayout();
    void AplicarTema();
    void MostrarAmbiente();
    std::shared_ptr<IHttpClient> CriarHttp();
    std::shared_ptr<ICripto> CriarCripto();
};

}  // namespace quenvar
