// The program's entry point: either the command-line update mode, which
// applies a downloaded installer and ends without a window, one of the
// informative options (help, version, installation check), which need no
// display, or the windowed run, which announces itself through the
// single-instance lock, builds the program's root (the database, the text
// store over it and the other pieces that live as long as the run) and runs
// the main window over it until it closes.

#include <stdlib.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/raiz.hpp"
#include "atualizacao/aplicar_atualizacao.hpp"
#include "atualizacao/atualizador.hpp"
#include "atualizacao/fluxo.hpp"
#include "infra/escrita_atomica.hpp"
#include "infra/pastas.hpp"
#include "ui/aplicacao.hpp"
#include "ui/desenho.hpp"
#include "ui/janelas.hpp"
#include "ui/principal.hpp"
#include "ui/shell.hpp"

namespace {

// Seconds the update mode waits for the running copy to close.
constexpr int32_t EsperaDaCopia = 60;

// Checks an installed copy without opening a window or touching the user's
// data: the help page is found from the program's folder as F1 finds it, and
// the desktop's icon theme, searched in the installation's share/icons,
// holds the program's icon in every size. Prints what it found; 0 when both
// are there.
int VerificarInstalacao() {
    const std::string pasta = QCoreApplication::applicationDirPath().toStdString();
    const std::string ajuda = quenvar::CaminhoDaAjuda();
    std::printf("ajuda: %s\n", ajuda.empty() ? "(nao encontrada)" : ajuda.c_str());

    // As a desktop looks: the installation's icons first, then the system's,
    // where the hicolor theme's index lies.
    QStringList caminhos{QString::fromStdString(pasta + "/../share/icons")};
    caminhos += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                          QStandardPaths::LocateDirectory);
    QIcon::setThemeSearchPaths(caminhos);
    QIcon::setThemeName("hicolor");
    const QIcon icone = QIcon::fromTheme(QString::fromUtf8(QUENVAR_ID_APLICATIVO));
    const auto tamanhos = icone.availableSizes();
    bool iconeCompleto = !tamanhos.isEmpty();
    std::string lista;
    for (const int lado : {QUENVAR_TAMANHOS_ICONE}) {
        const bool tem = std::find(tamanhos.begin(), tamanhos.end(), QSize(lado, lado)) != tamanhos.end();
        iconeCompleto = iconeCompleto && tem && icone.pixmap(lado).width() == lado;
        lista += " " + std::to_string(lado) + (tem ? "" : "(falta)");
    }
    std::printf("icone: %s%s\n", QUENVAR_ID_APLICATIVO, lista.c_str());
    return !ajuda.empty() && iconeCompleto ? 0 : 1;
}

// What the command line asks for, besides the update mode.
enum class TPedido { Janela, Ajuda, Versao, VerificarInstalacao, Desconhecido };

// The first argument that is not an option of the program makes the whole
// line unknown: the program opens no file, and starting a window for a typo
// would hide it.
TPedido LerPedido(const std::vector<std::string>& argumentos, std::string& desconhecido) {
    TPedido pedido = TPedido::Janela;
    for (size_t i = 1; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        if (a == "--help" || a == "-h") {
            pedido = TPedido::Ajuda;
        } else if (a == "--version") {
            if (pedido != TPedido::Ajuda) pedido = TPedido::Versao;
        } else if (a == "--verificar-instalacao") {
            if (pedido == TPedido::Janela) pedido = TPedido::VerificarInstalacao;
        } else {
            desconhecido = a;
            return TPedido::Desconhecido;
        }
    }
    return pedido;
}

const char* const TextoAjuda =
    "Uso: quenvar [opcao]\n"
    "\n"
    "Sem opcao, abre o Quenvar.\n"
    "\n"
    "Opcoes:\n"
    "  -h, --help                 mostra este texto e sai\n"
    "      --version              mostra a versao e sai\n"
    "      --verificar-instalacao confere se a ajuda e o icone do programa\n"
    "                             instalado estao no lugar, sem abrir janela\n"
    "      --aplicar-atualizacao CAMINHO\n"
    "                             aplica o instalador baixado e abre o Quenvar\n"
    "                             de novo (usada pelo proprio Quenvar)\n";

const char* const TextoSemTela =
    "quenvar: o Quenvar precisa de uma sessao grafica e nao encontrou nenhuma tela.\n"
    "Abra-o de dentro da area de trabalho (a variavel DISPLAY ou WAYLAND_DISPLAY indica a tela).\n";

bool Definida(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor && *valor;
}

// Whether the platform Qt will take has a screen to open: the X11 and Wayland
// platforms (Qt's choice when QT_QPA_PLATFORM is empty) need their display
// variable; any other platform named there (offscreen, vnc) brings its own.
bool HaSessaoGrafica() {
    const char* lista = std::getenv("QT_QPA_PLATFORM");
    if (!lista || !*lista) return Definida("DISPLAY") || Definida("WAYLAND_DISPLAY");
    // A list of platforms tried in turn ("wayland;xcb"), each with options after ':'.
    const std::string texto = lista;
    size_t inicio = 0;
    while (inicio <= texto.size()) {
        const size_t fim = std::min(texto.find(';', inicio), texto.size());
        const std::string item = texto.substr(inicio, fim - inicio);
        const std::string nome = item.substr(0, item.find(':'));
        if (nome == "xcb") {
            if (Definida("DISPLAY")) return true;
        } else if (nome.rfind("wayland", 0) == 0) {
            if (Definida("WAYLAND_DISPLAY")) return true;
        } else if (!nome.empty()) {
            return true;
        }
        inicio = fim + 1;
    }
    return false;
}

QtMessageHandler tratadorDoQt = nullptr;

// While the application object is built: a fatal message there means no
// platform could open a screen (a DISPLAY naming no running server). Other
// messages go where they went.
void SemTelaDoQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem) {
    if (tipo != QtFatalMsg) {
        if (tratadorDoQt)
            tratadorDoQt(tipo, contexto, mensagem);
        else
            std::fprintf(stderr, "%s\n", mensagem.toLocal8Bit().constData());
        return;
    }
    const char* tela = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "quenvar: o Quenvar precisa de uma sessao grafica e nao conseguiu abrir a tela "
                 "(DISPLAY=%s, WAYLAND_DISPLAY=%s).\n",
                 tela ? tela : "", wayland ? wayland : "");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv, argv + argc);
    std::string instalador;
    if (quenvar::ArgumentoAplicarAtualizacao(argumentos, instalador)) {
        try {
            return quenvar::AplicarAtualizacao(instalador, EsperaDaCopia).Codigo;
        } catch (const std::exception&) {
            return 255;
        }
    }

    // The informative options answer before any application object exists,
    // so they work without a display and never start a second copy.
    std::string desconhecido;
    switch (LerPedido(argumentos, desconhecido)) {
        case TPedido::Ajuda:
            std::fputs(TextoAjuda, stdout);
            return 0;
        case TPedido::Versao:
            std::printf("Quenvar %s\n", quenvar::VersaoPrograma);
            return 0;
        case TPedido::Desconhecido:
            std::fprintf(stderr,
                         "quenvar: opcao desconhecida: %s\nUse \"quenvar --help\" para ver as opcoes.\n",
                         desconhecido.c_str());
            return 2;
        case TPedido::VerificarInstalacao: {
            // The icon is drawn to check its sizes, which needs a graphical
            // application, but never a screen: the offscreen platform serves.
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            QGuiApplication app(argc, argv);
            return VerificarInstalacao();
        }
        case TPedido::Janela:
            break;
    }

    if (!HaSessaoGrafica()) {
        std::fputs(TextoSemTela, stderr);
        return 1;
    }

    // Held until the process ends; another copy's update mode waits for it.
    // A lock that cannot be taken is not an error: the run goes on.
    const quenvar::TInstanciaUnica instancia;
    // What writes killed in an earlier run left in the program's own folders;
    // a folder that cannot be named is left for the next start. The earlier
    // versions an undo had to keep beside files saved since are told below.
    std::vector<std::filesystem::path> guardados =
        quenvar::LimparEscritasInterrompidas(quenvar::PastaDados());
    try {
        const auto outros = quenvar::LimparEscritasInterrompidas(quenvar::PastaAtualizacao());
        guardados.insert(guardados.end(), outros.begin(), outros.end());
    } catch (const std::exception&) {
    }

    // Its event delivery shows what a handler let escape instead of ending
    // the process. Qt ends a process whose display cannot be opened with an
    // abort and an English text: told here, in the program's words.
    tratadorDoQt = qInstallMessageHandler(SemTelaDoQt);
    const auto localDoUsuario = quenvar::PrepararLocalDoSistema();
    quenvar::TAplicacao app(argc, argv);
    quenvar::ConcluirLocalDoSistema(localDoUsuario);
    qInstallMessageHandler(tratadorDoQt);
    QApplication::setApplicationName("Quenvar");
    QApplication::setWindowIcon(quenvar::IconePrograma());
    // Without the translation Qt's own buttons stay in English; no error.
    quenvar::InstalarIdiomaDoPrograma(app);
    quenvar::AplicarAparenciaDoPrograma();
    if (!guardados.empty())
        QMessageBox::information(nullptr, "Quenvar",
                                 QString::fromStdString(quenvar::AvisoVersoesGuardadas(guardados)));

    // Released after the main window, at the end of main.
    quenvar::TRaizPrograma raiz;
    try {
        raiz = quenvar::MontarRaizPrograma();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Quenvar", QString::fromUtf8(e.what()));
        return 1;
    }

    int codigo = 0;
    try {
        quenvar::TFormPrincipal principal(raiz);
        quenvar::LigarJanelas(principal);
        principal.show();
        codigo = app.exec();
    } catch (const std::exception& e) {
        // Building the main window failed: told, as a failed start is.
        QMessageBox::critical(nullptr, "Quenvar", QString::fromUtf8(e.what()));
        codigo = 1;
    }
    return codigo;
}
