#include "ui/shell.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <cctype>
#include <cerrno>

#include "ui/dialogos.hpp"
#include "ui/qt_texto.hpp"

extern char** environ;

namespace quenvar {

namespace {

std::shared_ptr<IShell>& Instalado() {
    static std::shared_ptr<IShell> shell;
    return shell;
}

std::vector<pid_t>& Filhos() {
    static std::vector<pid_t> filhos;
    return filhos;
}

// Collects the children that already ended, so none stays a zombie (the
// openers started while no event loop could watch them).
void ColherFilhos() {
    auto& filhos = Filhos();
    for (auto it = filhos.begin(); it != filhos.end();) {
        int estado = 0;
        const pid_t r = ::waitpid(*it, &estado, WNOHANG);
        if (r == *it || r < 0)
            it = filhos.erase(it);
        else
            ++it;
    }
}

bool Iniciar(const std::string& programa, const std::vector<std::string>& argumentos, pid_t& pid,
             int saidaPara = -1) {
    std::vector<std::string> textos;
    textos.push_back(programa);
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (saidaPara >= 0)
        posix_spawn_file_actions_adddup2(&acoes, saidaPara, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int r = ::posix_spawnp(&pid, programa.c_str(), &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    return r == 0;
}

bool EhLetraOuDigito(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// How long after its start an opener's failure is still told. xdg-open may
// take seconds to find that no program opens the file (the desktop's own
// lookups, a D-Bus call that times out), so the window is wide; on a bare
// desktop it may instead run the viewer itself for as long as the user reads,
// and the viewer's exit status, much later, says nothing about the opening.
constexpr int kJanelaDeFalhaMs = 60000;
// The checks while a failure is still told, then while only collecting.
constexpr int kPassoMs = 100;
constexpr int kPassoLongoMs = 2000;

// Watches a started opener from the event loop, so the window never waits
// for it: the child is collected whenever it ends, and aoFalhar runs when it
// ended with a failure status inside the window above.
void VigiarAbertura(pid_t pid, std::function<void()> aoFalhar) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        Filhos().push_back(pid);
        return;
    }
    auto* timer = new QTimer(app);
    QElapsedTimer desde;
    desde.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, desde, aoFalhar = std::move(aoFalhar)]() mutable {
        int estado = 0;
        const pid_t r = ::waitpid(pid, &estado, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            if (aoFalhar && desde.hasExpired(kJanelaDeFalhaMs)) {
                aoFalhar = nullptr;
                timer->setInterval(kPassoLongoMs);
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        // Taken out first: the warning runs a dialogue's own event loop.
        const std::function<void()> avisar = std::move(aoFalhar);
        aoFalhar = nullptr;
        const bool falhou = r == pid && WIFEXITED(estado) && WEXITSTATUS(estado) != 0;
        if (falhou && avisar) avisar();
    });
    timer->start(kPassoMs);
}

}  // namespace

bool TShellDesktop::Abrir(const std::string& alvo, std::function<void()> aoFalhar) {
    if (alvo.empty()) return false;
    ColherFilhos();
    pid_t pid = 0;
    if (!Iniciar("xdg-open", {alvo}, pid)) return false;
    // xdg-open hands the file to the desktop and ends, or ends failing when
    // no program opens the file; that may take seconds, so it is watched
    // rather than waited for.
    VigiarAbertura(pid, std::move(aoFalhar));
    return true;
}

bool TShellDesktop::Imprimir(const std::filesystem::path& arquivo) {
    // lp ends as soon as the print system took the job (or refused it: no
    // default printer, the print service down), so its exit status says
    // whether the file was accepted.
    ColherFilhos();
    pid_t pid = 0;
    if (!Iniciar("lp", {"--", arquivo.string()}, pid)) return false;
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

bool TShellDesktop::HaImpressora() {
    // lpstat -e lists the installed destinations, one a line.
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) return false;
    pid_t pid = 0;
    const bool iniciado = Iniciar("lpstat", {"-e"}, pid, canal[1]);
    ::close(canal[1]);
    std::string saida;
    if (iniciado) {
        std::array<char, 512> buf{};
        ssize_t n = 0;
        while ((n = ::read(canal[0], buf.data(), buf.size())) > 0)
            saida.append(buf.data(), static_cast<size_t>(n));
        int estado = 0;
        ::waitpid(pid, &estado, 0);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) saida.clear();
    }
    ::close(canal[0]);
    for (const char c : saida)
        if (!std::isspace(static_cast<unsigned char>(c))) return true;
    return false;
}

std::filesystem::path TShellDesktop::PastaDoExecutavel() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::current_path(ec) / "quenvar";
    return exe.parent_path() / "";
}

IShell& Shell() {
    auto& instalado = Instalado();
    if (!instalado) instalado = std::make_shared<TShellDesktop>();
    return *instalado;
}

void DefinirShell(std::shared_ptr<IShell> shell) {
    Instalado() = std::move(shell);
}

bool ImprimirArquivo(const std::filesystem::path& caminho) {
    std::error_code ec;
    if (caminho.empty() || !std::filesystem::is_regular_file(caminho, ec)) return false;
    try {
        return Shell().Imprimir(caminho);
    } catch (...) {
        return false;
    }
}

bool HaImpressora() {
    try {
        return Shell().HaImpressora();
    } catch (...) {
        return false;
    }
}

std::string LocalizarAjuda(const IFileSystem& fs, const std::string& pasta) {
    std::string p = pasta;
    if (p.empty() || (p.back() != '/' && p.back() != '\\')) p += '/';
    const std::string aqui = p + "ajuda.html";
    if (fs.FileExists(aqui)) return aqui;
    const std::string irma = p + "../installer/ajuda.html";
    if (fs.FileExists(irma)) return irma;
    // An installed Linux program keeps it in the prefix's data folder.
    const std::string instalada = p + "../share/quenvar/ajuda.html";
    if (fs.FileExists(instalada)) return instalada;
    return {};
}

std::string CodificarUrl(std::string_view texto) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size());
    for (const char ch : texto) {
        const auto c = static_cast<unsigned char>(ch);
        if (EhLetraOuDigito(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 0x0F];
        }
    }
    return r;
}

std::string UrlDeArquivo(const std::string& caminho, const std::string& ancora) {
    if (caminho.empty()) return {};
    std::string p = caminho;
    for (char& c : p)
        if (c == '\\') c = '/';
    // A Unix path already begins with the slash that "file:///" holds.
    if (!p.empty() && p.front() == '/') p.erase(0, 1);
    std::string url = "file:///" + CodificarUrl(p);
    size_t ini = 0;
    size_t fim = ancora.size();
    auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (ini < fim && branco(ancora[ini])) ++ini;
    while (fim > ini && branco(ancora[fim - 1])) --fim;
    std::string a = ancora.substr(ini, fim - ini);
    if (!a.empty() && a.front() == '#') a.erase(0, 1);
    if (!a.empty()) url += "#" + CodificarUrl(a);
    return url;
}

bool AbrirNoShell(const std::string& alvo, std::function<void()> aoFalhar) {
    try {
        return Shell().Abrir(alvo, std::move(aoFalhar));
    } catch (...) {
        return false;
    }
}

std::string TextoFalhaAoAbrir(const std::string& alvo) {
    return "Nao foi possivel abrir:\r\n" + alvo +
           "\r\n\r\nO Quenvar entrega arquivos e paginas ao programa padrao do computador pelo xdg-open "
           "(pacote xdg-utils). Verifique se ele esta instalado e se ha um programa para abrir este "
           "tipo de arquivo.";
}

bool AbrirOuAvisar(const std::string& alvo) {
    const auto avisar = [alvo] { Dialogos().Avisar(TextoFalhaAoAbrir(alvo)); };
    if (AbrirNoShell(alvo, avisar)) return true;
    avisar();
    return false;
}

std::string CaminhoDaAjuda() {
    TFileSystemWindows fs;
    return LocalizarAjuda(fs, Shell().PastaDoExecutavel().string());
}

namespace {

// The URL first (it reaches the topic), then the plain path (the page's
// start), whether the URL's opener fails at once or afterwards.
bool AbrirAjudaEm(const std::string& caminho, const std::string& ancora, std::function<void()> aoFalhar) {
    if (caminho.empty()) return false;
    auto peloCaminho = [caminho, aoFalhar] { return AbrirNoShell(caminho, aoFalhar); };
    auto depoisDaUrl = [peloCaminho, aoFalhar] {
        if (!peloCaminho() && aoFalhar) aoFalhar();
    };
    if (AbrirNoShell(UrlDeArquivo(caminho, ancora), depoisDaUrl)) return true;
    return peloCaminho();
}

}  // namespace

bool AbrirPaginaDeAjuda(const std::string& ancora, std::function<void()> aoFalhar) {
    return AbrirAjudaEm(CaminhoDaAjuda(), ancora, std::move(aoFalhar));
}

void AbrirAjuda(const std::string& topico) {
    const std::string caminho = CaminhoDaAjuda();
    // A page that is there but could not be opened is not a missing page.
    const auto avisar = [caminho] { Dialogos().Avisar(TextoFalhaAoAbrir(caminho), "Ajuda do Quenvar"); };
    if (AbrirAjudaEm(caminho, topico, avisar)) return;
    if (!caminho.empty()) {
        avisar();
        return;
    }
    Dialogos().Avisar(
        "Nao encontrei o arquivo de ajuda (ajuda.html).\r\n\r\nEle deveria estar na pasta do programa:\r\n" +
            Shell().PastaDoExecutavel().string() + "\r\n\r\n" +
            "Reinstalar o Quenvar recoloca o arquivo no lugar.",
        "Ajuda do Quenvar");
}

bool EhTeclaAjuda(int& tecla) {
    if (tecla != Qt::Key_F1) return false;
    tecla = 0;
    return true;
}

namespace {

// The property that marks a window as having a help topic.
constexpr const char* kTopicoAjuda = "quenvarTopicoAjuda";

// The key preview of every window with a help topic: it sees each key press
// before the control with the focus does. F1 belongs to the innermost window
// with a topic around that control, so a form inside another window opens its
// own topic and the outer window never sees the key.
class TFiltroTeclaAjuda : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress || !alvo->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(alvo); w; w = w->parentWidget()) {
            const QVariant topico = w->property(kTopicoAjuda);
            if (topico.isValid()) {
                int tecla = static_cast<QKeyEvent*>(evento)->key();
                if (!EhTeclaAjuda(tecla)) return false;
                AbrirAjuda(DeQt(topico.toString()));
                return true;
            }
            if (w->isWindow()) break;
        }
        return false;
    }
};

}  // namespace

void InstalarTeclaAjuda(QWidget* janela, const std::string& topico) {
    if (!janela) return;
    janela->setProperty(kTopicoAjuda, ParaQt(topico));
    static QPointer<TFiltroTeclaAjuda> filtro;
    if (!filtro && qApp) {
        filtro = new TFiltroTeclaAjuda(qApp);
        qApp->installEventFilter(filtro);
    }
}

}  // namespace quenvar
