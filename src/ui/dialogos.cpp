/*
 * Turns the windows' requests into modal Qt boxes and hands back a bool, with any text or path
 * written into the caller's string. Strings pass through ParaQt on the way in and DeQt on the way
 * out, and the three choosers share Escolher, where an empty result means cancelled. The
 * process-wide instance lives in Instalado() and is made on the first call of Dialogos(). The
 * cursor classes hold no data: they push and pop Qt's stack of override cursors.
 */
#include "ui/dialogos.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "ui/qt_texto.hpp"

namespace quenvar {

namespace {

// Only the pair is replaced: "a\r\nb" becomes "a\nb", while a lone "\r" stays.
QString TextoDaCaixa(const std::string& texto) {
    QString t = ParaQt(texto);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// Null when no window of the program is active; the box then opens without a parent.
QWidget* JanelaAtiva() {
    return QApplication::activeWindow();
}

// Qt's translation names every kind of entry of its file dialog but the
// folder, which stays "Folder".
class TTiposDeArquivo : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Pasta") : QFileIconProvider::type(info);
    }
};

// A file or folder dialog as Qt's static choosers build it (the initial path
// split into folder and selected name); the chosen path, or empty on Cancel.
QString Escolher(const std::string& legenda, const std::string& inicial, const std::string& filtro,
                 QFileDialog::FileMode modo, QFileDialog::AcceptMode aceitar) {
    QFileDialog dialogo(JanelaAtiva(), ParaQt(legenda), ParaQt(inicial), ParaQt(filtro));
    PrepararDialogoDeArquivos(dialogo);
    dialogo.setFileMode(modo);
    dialogo.setAcceptMode(aceitar);
    // Qt honours ShowDirsOnly only in Directory mode, hence the condition.
    if (modo == QFileDialog::Directory) dialogo.setOption(QFileDialog::ShowDirsOnly);
    if (dialogo.exec() != QDialog::Accepted) return {};
    const QStringList escolhidos = dialogo.selectedFiles();
    return escolhidos.isEmpty() ? QString() : escolhidos.front();
}

// Returns the pointer itself by reference, so that DefinirDialogos can replace it and Dialogos()
// can fill it.
std::shared_ptr<IDialogos>& Instalado() {
    static std::shared_ptr<IDialogos> dialogos;
    return dialogos;
}

}  // namespace

void PrepararDialogoDeArquivos(QFileDialog& dialogo) {
    // The dialog does not take ownership of its icon provider, so this one is static and outlives
    // every dialog that uses it.
    static TTiposDeArquivo tipos;
    dialogo.setIconProvider(&tipos);
}

void TDialogosQt::Informar(const std::string& texto, const std::string& legenda) {
    QMessageBox::information(JanelaAtiva(), ParaQt(legenda), TextoDaCaixa(texto));
}

void TDialogosQt::Avisar(const std::string& texto, const std::string& legenda) {
    QMessageBox::warning(JanelaAtiva(), ParaQt(legenda), TextoDaCaixa(texto));
}

void TDialogosQt::Erro(const std::string& texto, const std::string& legenda) {
    QMessageBox::critical(JanelaAtiva(), ParaQt(legenda), TextoDaCaixa(texto));
}

bool TDialogosQt::Perguntar(const std::string& texto, const std::string& legenda) {
    // No is the default button, so pressing Enter at once declines.
    return QMessageBox::question(JanelaAtiva(), ParaQt(legenda), TextoDaCaixa(texto),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool TDialogosQt::PedirTexto(const std::string& legenda, const std::string& rotulo, std::string& valor,
                             bool senha) {
    // The flag tells Cancel from an empty answer: getText returns an empty string for both.
    bool ok = false;
    const QString texto =
        QInputDialog::getText(JanelaAtiva(), ParaQt(legenda), TextoDaCaixa(rotulo),
                              senha ? QLineEdit::Password : QLineEdit::Normal, ParaQt(valor), &ok);
    if (!ok) return false;
    valor = DeQt(texto);
    return true;
}

bool TDialogosQt::EscolherArquivoAbrir(const std::string& legenda, const std::string& filtro,
                                       std::string& caminho) {
    const QString escolhido =
        Escolher(legenda, caminho, filtro, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    if (escolhido.isEmpty()) return false;
    caminho = DeQt(escolhido);
    return true;
}

bool TDialogosQt::EscolherArquivoSalvar(const std::string& legenda, const std::string& filtro,
                                        std::string& caminho) {
    const QString escolhido =
        Escolher(legenda, caminho, filtro, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    if (escolhido.isEmpty()) return false;
    caminho = DeQt(escolhido);
    return true;
}

bool TDialogosQt::EscolherPasta(const std::string& legenda, std::string& pasta) {
    const QString escolhida = Escolher(legenda, pasta, "", QFileDialog::Directory, QFileDialog::AcceptOpen);
    if (escolhida.isEmpty()) return false;
    pasta = DeQt(escolhida);
    return true;
}

// The reference holds only while the instance stays installed; fetch it anew for each use rather
// than keep it.
IDialogos& Dialogos() {
    auto& instalado = Instalado();
    if (!instalado) instalado = std::make_shared<TDialogosQt>();
    return *instalado;
}

void DefinirDialogos(std::shared_ptr<IDialogos> dialogos) {
    Instalado() = std::move(dialogos);
}

void AvisarDocumentoGuardado(const std::string& aviso) {
    if (!aviso.empty()) Dialogos().Avisar(aviso);
}

// Objects may nest: each pushes one cursor and pops one, so the hourglass stays until the
// outermost is gone.
TCursorOcupado::TCursorOcupado() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TCursorOcupado::~TCursorOcupado() {
    QApplication::restoreOverrideCursor();
}

// Needs a living TCursorOcupado, whose cursor it pops and later pushes back. Inside two nested
// ones it uncovers the outer hourglass, not the arrow.
TCursorLivre::TCursorLivre() {
    QApplication::restoreOverrideCursor();
}

TCursorLivre::~TCursorLivre() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

}  // namespace quenvar
