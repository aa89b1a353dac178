#pragma once
// The office-profile frame: the office's registration on the maker's
// platform, with the identity the platform holds (read only) and the fields
// the office edits (trade name, registrations, phones, address, site and the
// person responsible). It reads and writes the profile through the profile
// service and says which required address fields are still missing. The
// settings window places it on its office page.

#include <QFrame>
#include <memory>
#include <string>

#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "sync/intf.hpp"
#include "sync/perfil.hpp"
#include "ui/desenho.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quenvar {

class TQuadroCadastro : public QFrame {
    Q_OBJECT
  public:
    // Talks to the platform through http with the server and API key of the
    // settings in armazem.
    TQuadroCadastro(QWidget* dono, std::shared_ptr<IHttpClient> http, std::shared_ptr<IArmazemTexto> armazem);
    ~TQuadroCadastro() override;

    // Reads the profile from the platform and shows it; without a server
    // and an API key nothing is requested and saving stays disabled. A
    // platform error is shown in the status line; other errors pass on.
    void Carregar();
    // Puts Cadastro into the edits and the completeness status.
    void MostrarCadastro();
    // The status line in the error or the success colour, painted at once.
    void MostrarEstado(const std::string& texto, bool erro);
    // A platform client over Http with the stored server and API key.
    std::unique_ptr<TClienteApi> NovoCliente();
    // Focus on the edit that a platform error code names ("uf", "cep",
    // "responsavel_email"); other codes change nothing.
    void FocarCampo(const std::string& codigo);
    // The edits' texts over a copy of Cadastro.
    TCadastroEscritorio CadastroDigitado() const;

    // Controls, named as in the designed layout.
    QLabel* LblTitulo = nullptr;
    QLabel* LblIdentidade = nullptr;
    QLabel* LblFantasia = nullptr;
    QLineEdit* EdFantasia = nullptr;
    QLabel* LblRegistro = nullptr;
    QLineEdit* EdRegistro = nullptr;
    QLabel* LblIe = nullptr;
    QLineEdit* EdIe = nullptr;
    QLabel* LblIm = nullptr;
    QLineEdit* EdIm = nullptr;
    QLabel* LblTelefone = nullptr;
    QLineEdit* EdTelefone = nullptr;
    QLabel* LblCelular = nullptr;
    QLineEdit* EdCelular = nullptr;
    QLabel* LblCep = nullptr;
    QLineEdit* EdCep = nullptr;
    QLabel* LblLogradouro = nullptr;
    QLineEdit* EdLogradouro = nullptr;
    QLabel* LblNumero = nullptr;
    QLineEdit* EdNumero = nullptr;
    QLabel* LblComplemento = nullptr;
    QLineEdit* EdComplemento = nullptr;
    QLabel* LblBairro = nullptr;
    QLineEdit* EdBairro = nullptr;
    QLabel* LblCidade = nullptr;
    QLineEdit* EdCidade = nullptr;
    QLabel* LblUf = nullptr;
    QLineEdit* EdUf = nullptr;
    QLabel* LblIbge = nullptr;
    QLineEdit* EdIbge = nullptr;
    QLabel* LblSite = nullptr;
    QLineEdit* EdSite = nullptr;
    QLabel* LblRespNome = nullptr;
    QLineEdit* EdRespNome = nullptr;
    QLabel* LblRespEmail = nullptr;
    QLineEdit* EdRespEmail = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QLabel* LblEstado = nullptr;

    TPaleta Paleta;
    std::shared_ptr<IHttpClient> Http;
    std::unique_ptr<TConfigApp> Config;
    // The profile as last read or written.
    TCadastroEscritorio Cadastro;

  public slots:
    // "Salvar cadastro": sends the edited fields and shows the answer; on a
    // platform error the edits keep what was typed.
    void AoSalvar();

  private:
    void ConstruirLayout();
    void AplicarTema();

    std::shared_ptr<IArmazemTexto> armazem_;
};

}  // namespace quenvar
