#pragma once
// Every message box, question, input query and file or folder choice of the
// windows goes through IDialogos, so that tests replace the modal boxes by a
// scripted fake and never block. The process-wide instance is the Qt one
// unless a test installs another.

#include <exception>
#include <memory>
#include <string>

class QFileDialog;
class QWidget;

namespace quenvar {

class IDialogos {
  public:
    virtual ~IDialogos() = default;
    // Information, warning and error boxes with one OK button.
    virtual void Informar(const std::string& texto, const std::string& legenda = "Quenvar") = 0;
    virtual void Avisar(const std::string& texto, const std::string& legenda = "Quenvar") = 0;
    virtual void Erro(const std::string& texto, const std::string& legenda = "Quenvar") = 0;
    // A question with Yes and No; true only on Yes.
    virtual bool Perguntar(const std::string& texto, const std::string& legenda = "Quenvar") = 0;
    // The input query: valor is the initial text and, on OK, the typed one;
    // Cancel gives false and leaves valor as it was. senha masks the input.
    virtual bool PedirTexto(const std::string& legenda, const std::string& rotulo, std::string& valor,
                            bool senha = false) = 0;
    // File choices; filtro in Qt's form ("Arquivos PDF (*.pdf)"). caminho is
    // the initial path and, on OK, the chosen one; Cancel leaves it unchanged.
    virtual bool EscolherArquivoAbrir(const std::string& legenda, const std::string& filtro,
                                      std::string& caminho) = 0;
    virtual bool EscolherArquivoSalvar(const std::string& legenda, const std::string& filtro,
                                       std::string& caminho) = 0;
    // A folder choice; pasta is the initial folder and, on OK, the chosen one.
    virtual bool EscolherPasta(const std::string& legenda, std::string& pasta) = 0;
};

// The boxes of Qt, parented to the active window. Texts written with the
// Windows line break "\r\n" are shown with plain line breaks.
class TDialogosQt : public IDialogos {
  public:
    void Informar(const std::string& texto, const std::string& legenda = "Quenvar") override;
    void Avisar(const std::string& texto, const std::string& legenda = "Quenvar") override;
    void Erro(const std::string& texto, const std::string& legenda = "Quenvar") override;
    bool Perguntar(const std::string& texto, const std::string& legenda = "Quenvar") override;
    bool PedirTexto(const std::string& legenda, const std::string& rotulo, std::string& valor,
                    bool senha = false) override;
    bool EscolherArquivoAbrir(const std::string& legenda, const std::string& filtro,
                              std::string& caminho) override;
    bool EscolherArquivoSalvar(const std::string& legenda, const std::string& filtro,
                               std::string& caminho) override;
    bool EscolherPasta(const std::string& legenda, std::string& pasta) override;
};

// Gives a Qt file dialog the program's words where Qt's translation lacks
// them (the "Pasta" kind of a folder).
void PrepararDialogoDeArquivos(QFileDialog& dialogo);

// The process-wide dialogue layer (a TDialogosQt until another is installed).
IDialogos& Dialogos();
// Installs the process-wide layer; an empty pointer goes back to the Qt one.
void DefinirDialogos(std::shared_ptr<IDialogos> dialogos);

// Tells the user, in a warning box, where a repository kept a stored document
// it could not read before replacing it (the repository's Aviso(), filled
// only by the change that set the text aside); nothing when aviso is empty.
void AvisarDocumentoGuardado(const std::string& aviso);

// Runs a window's handler so that no exception reaches Qt's event loop: a
// failure of the store or of a service is shown as an error box instead, the
// rest of the handler does not run and the window stays usable.
template <typename F>
void Protegido(F&& acao) {
    try {
        acao();
    } catch (const std::exception& e) {
        Dialogos().Erro(e.what());
    }
}

// The hourglass cursor for the life of the object: long work in a handler
// holds one, and the arrow comes back when it ends, also on an exception.
class TCursorOcupado {
  public:
    TCursorOcupado();
    ~TCursorOcupado();
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;
};

// The arrow back for a question asked in the middle of long work; the
// hourglass returns when it goes, also when the question raises.
class TCursorLivre {
  public:
    TCursorLivre();
    ~TCursorLivre();
    TCursorLivre(const TCursorLivre&) = delete;
    TCursorLivre& operator=(const TCursorLivre&) = delete;
};

}  // namespace quenvar
