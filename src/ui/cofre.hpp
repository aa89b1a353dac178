#pragma once
// The backup-vault window: for one taxpayer, the last five exercises with
// their situation, receipt and the files a backup would take; the vault's
// state on this computer; and the vault's commands: configuring it (with the
// recovery code shown once), a new recovery code, a new password, the
// encrypted backup of the selected exercise to a folder or to the platform,
// and the restore of a backup file into a folder. The declaration program's
// folders are only read.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cofre/chaveiro.hpp"
#include "cripto/intf.hpp"
#include "domain/tipos.hpp"
#include "infra/config.hpp"
#include "infra/fs.hpp"
#include "rfb/leitor.hpp"
#include "sync/backup.hpp"
#include "ui/desenho.hpp"
#include "ui/raiz.hpp"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace quenvar {

// The masked input query for the vault password, prompt "Senha do cofre:",
// starting empty. False when cancelled or when the answer is blank; the
// answer itself is returned as typed.
bool PedirSenha(const std::string& titulo, std::string& senha);

class TFormCofre : public QDialog {
    Q_OBJECT
  public:
    // The window over the program's root: its store, file access,
    // cryptography and platform clients.
    explicit TFormCofre(TRaizPrograma raiz, QWidget* dono = nullptr);
    ~TFormCofre() override;

    // Creates the window for the taxpayer and initialises it; when that
    // raises, nothing is left behind and the exception passes on.
    static std::unique_ptr<TFormCofre> Criar(QWidget* dono, const TRaizPrograma& raiz, const TCpf& cpf,
                                             const std::string& nome, int exercicio);
    // The entry point of the taxpayer window: creates the window, shows it
    // modally and frees it; returns the dialog's result.
    static int Mostrar(QWidget* dono, const TRaizPrograma& raiz, const TCpf& cpf, const std::string& nome,
                       int exercicio);

    void Inicializar(const TCpf& cpf, const std::string& nome, int exercicio);

    // Controls, named as in the designed layout.
    QLabel* LblTitulo = nullptr;
    QLabel* LblEstado = nullptr;
    QLabel* LblAviso = nullptr;
    QWidget* Rodape = nullptr;
    QPushButton* BtnFechar = nullptr;
    QPushButton* BtnTrocarSenha = nullptr;
    QPushButton* BtnRestaurar = nullptr;
    QPushButton* BtnNuvem = nullptr;
    QPushButton* BtnBackup = nullptr;
    QPushButton* BtnConfigurar = nullptr;
    QTreeWidget* Grade = nullptr;

    // The moment used for the vault's creation date and the backup's header
    // (days since 30 December 1899, local time); the clock unless replaced.
    std::function<double()> Relogio;

    const TCpf& Cpf() const { return cpf_; }
    const std::string& Nome() const { return nome_; }
    int Exercicio() const { return exercicio_; }
    TChaveiro& Chaveiro() { return servico_.Chaveiro(); }

    // Operations the handlers run; public so that the caller and the tests
    // can drive the window without a mouse.
    void AjustarRodape();
    void PreencherGrade();
    void AtualizarEstado();
    // The exercise of the selected row; without a selection it tells the user.
    bool ExercicioSelecionado(int& exercicio);
    // Opens the vault with the password asked for; false when cancelled or
    // refused (the user has been told why).
    bool AbrirChave(TBytes& chave);
    // The selected exercise's declaration files with its index receipt;
    // false, after telling the user, without a selection or without files
    // (acao names what would be done with them: "copiar", "enviar").
    bool ArquivosDoSelecionado(const char* acao, int& exercicio, std::string& recibo,
                               std::vector<std::filesystem::path>& arquivos);
    // The encrypted backup file image of the exercise; false when the vault
    // was not opened.
    bool MontarBackup(int exercicio, const std::string& recibo,
                      const std::vector<std::filesystem::path>& arquivos, TBytes& dados);

  public slots:
    void AoConfigurar();
    void AoTrocarSenha();
    void AoFazerBackup();
    void AoEnviarParaNuvem();
    void AoRestaurar();

  private:
    void ConstruirLayout();
    void AplicarAparencia();
    double Agora() const;
    void Configurar();
    void TrocarSenha();
    void FazerBackup();
    void EnviarParaNuvem();
    void Restaurar();

    TRaizPrograma raiz_;
    std::shared_ptr<IFileSystem> FS;
    TPaleta Paleta;
    TCpf cpf_;
    std::string nome_;
    int exercicio_ = 0;
    TServicoBackup servico_;
    std::unique_ptr<TLeitorRfb> Leitor;
    std::unique_ptr<TConfigApp> Config;
};

}  // namespace quenvar
