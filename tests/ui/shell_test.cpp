// The shell helpers: the help page's location and URL, opening and printing
// through the desktop, and the F1 key of the windows. The desktop is the fake
// shell, so nothing is started; the help page lives in a temporary folder
// that stands for the program's folder.
#include "ui/shell.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>

#include "apoio/fs_falso.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/variavel_ambiente.hpp"
#include "dialogos_falsos.hpp"
#include "infra/fs.hpp"
#include "shell_falso.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TDialogosDeTeste;
using teste::TFsFalso;
using teste::TPastaTemporaria;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

const std::string kAvisoAjuda =
    "Nao encontrei o arquivo de ajuda (ajuda.html).\r\n\r\nEle deveria estar na pasta do programa:\r\n";

TEST(ShellAjuda, CodificaUrlBytePorByte) {
    struct Caso {
        const char* texto;
        const char* url;
    };
    const Caso casos[] = {
        {"C:/Meus Arquivos/ajuda.html", "C:/Meus%20Arquivos/ajuda.html"},
        {"relat\xC3\xB3rios", "relat%C3%B3rios"},
        {"AZaz09-._~/:", "AZaz09-._~/:"},
        {"a#b%c\\d?e&f+g", "a%23b%25c%5Cd%3Fe%26f%2Bg"},
        {"\x01\x7F", "%01%7F"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CodificarUrl(c.texto), c.url);
    }
}

TEST(ShellAjuda, MontaUrlDeArquivoComAncora) {
    struct Caso {
        const char* caminho;
        const char* ancora;
        const char* url;
    };
    const Caso casos[] = {
        {"C:\\Prog\\ajuda.html", "#relacao", "file:///C:/Prog/ajuda.html#relacao"},
        {"C:\\Prog\\ajuda.html", "relacao", "file:///C:/Prog/ajuda.html#relacao"},
        {"C:\\Prog\\ajuda.html", "   ", "file:///C:/Prog/ajuda.html"},
        {"C:\\Prog\\ajuda.html", "", "file:///C:/Prog/ajuda.html"},
        {"C:\\Prog\\ajuda.html", " \t#cofre\r\n", "file:///C:/Prog/ajuda.html#cofre"},
        {"C:\\Prog\\ajuda.html", "#", "file:///C:/Prog/ajuda.html"},
        {"C:\\Meus Programas\\ajuda.html", "gest\xC3\xA3o",
         "file:///C:/Meus%20Programas/ajuda.html#gest%C3%A3o"},
        // A Unix path gives its own leading slash to the three of "file:///".
        {"/opt/quenvar/../installer/ajuda.html", "ficha",
         "file:///opt/quenvar/../installer/ajuda.html#ficha"},
        {"", "relacao", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caminho) + " | " + c.ancora);
        EXPECT_EQ(UrlDeArquivo(c.caminho, c.ancora), c.url);
    }
}

TEST(ShellAjuda, LocalizaAPaginaNaPastaDoProgramaDepoisNaIrmaInstaller) {
    TFsFalso fsNomes;
    // Nowhere: every place is asked, in order, with the separator added once.
    EXPECT_EQ(LocalizarAjuda(fsNomes, "/opt/quenvar"), "");
    EXPECT_EQ(fsNomes.Perguntados,
              (std::vector<std::string>{"/opt/quenvar/ajuda.html", "/opt/quenvar/../installer/ajuda.html",
                                        "/opt/quenvar/../share/quenvar/ajuda.html"}));

    // Installed under a prefix: found in the prefix's data folder.
    fsNomes.Existentes = {"/usr/local/bin/../share/quenvar/ajuda.html"};
    EXPECT_EQ(LocalizarAjuda(fsNomes, "/usr/local/bin"), "/usr/local/bin/../share/quenvar/ajuda.html");

    // Only in the sibling folder: the path keeps its parent-folder step.
    fsNomes.Existentes = {"/opt/quenvar/../installer/ajuda.html"};
    EXPECT_EQ(LocalizarAjuda(fsNomes, "/opt/quenvar/"), "/opt/quenvar/../installer/ajuda.html");

    // The sibling folder comes before the prefix's data folder, and the
    // program's own folder before both.
    fsNomes.Existentes.insert("/opt/quenvar/../share/quenvar/ajuda.html");
    EXPECT_EQ(LocalizarAjuda(fsNomes, "/opt/quenvar/"), "/opt/quenvar/../installer/ajuda.html");
    fsNomes.Existentes.insert("/opt/quenvar/ajuda.html");
    fsNomes.Perguntados.clear();
    EXPECT_EQ(LocalizarAjuda(fsNomes, "/opt/quenvar/"), "/opt/quenvar/ajuda.html");
    EXPECT_EQ(fsNomes.Perguntados.size(), 1u);
}

TEST(ShellAjuda, AbreAPaginaPelaUrlComAncoraDaPastaDoPrograma) {
    TPastaTemporaria pasta;
    const fs::path pagina = pasta.Escrever("prog/ajuda.html", "<html></html>");
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "prog" / "";

    AbrirAjuda("relacao");
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_EQ(shell->Abertos[0], UrlDeArquivo(pagina.string(), "relacao"));
    EXPECT_EQ(shell->Abertos[0].substr(0, 8), "file:///");
    EXPECT_EQ(shell->Abertos[0].substr(shell->Abertos[0].size() - 19), "/ajuda.html#relacao");

    // The main window's empty topic opens the page at its start.
    shell->Abertos.clear();
    AbrirAjuda("");
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_EQ(shell->Abertos[0].find('#'), std::string::npos);
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

TEST(ShellAjuda, PaginaSoNaPastaInstallerAbreComOPassoDePastaAcima) {
    TPastaTemporaria pasta;
    pasta.Escrever("installer/ajuda.html", "<html></html>");
    fs::create_directories(pasta.Caminho() / "bin");
    TShellDeTeste shell;
    shell->Pasta = pasta.Caminho() / "bin" / "";

    EXPECT_TRUE(AbrirPaginaDeAjuda("cofre"));
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_NE(shell->Abertos[0].find("/bin/../installer/ajuda.html#cofre"), std::string::npos)
        << shell->Abertos[0];
}

TEST(ShellAjuda, QuandoAUrlFalhaAbreOCaminhoSimples) {
    TPastaTemporaria pasta;
    const fs::path pagina = pasta.Escrever("ajuda.html", "<html></html>");
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "";

    // The URL is refused, the plain path opens: success, no warning.
    shell->RespostasAbrir = {false, true};
    AbrirAjuda("ficha");
    ASSERT_EQ(shell->Abertos.size(), 2u);
    EXPECT_EQ(shell->Abertos[1], pagina.string());
    EXPECT_TRUE(dialogos->Chamadas.empty());

    // Both refused: the page is there but the desktop could not open it, so
    // the warning names the page and the opener, not a missing page.
    shell->Abertos.clear();
    shell->RespostasAbrir.clear();
    shell->AbrirResponde = false;
    EXPECT_FALSE(AbrirPaginaDeAjuda("ficha"));
    EXPECT_EQ(shell->Abertos.size(), 2u);
    AbrirAjuda("ficha");
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Ajuda do Quenvar");
    EXPECT_EQ(avisos[0].Texto, TextoFalhaAoAbrir(pagina.string()));
    EXPECT_NE(avisos[0].Texto.find("xdg-open"), std::string::npos);
}

// The desktop's opener may end failing a while after it started: the URL's
// failure still falls back to the plain path, and the plain path's failure
// still tells the user, however late it comes.
TEST(ShellAjuda, FalhaTardiaDaUrlTentaOCaminhoEDepoisAvisa) {
    TPastaTemporaria pasta;
    const fs::path pagina = pasta.Escrever("ajuda.html", "<html></html>");
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "";

    AbrirAjuda("ficha");
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_TRUE(dialogos->Chamadas.empty());

    shell->FalharDepois(0);
    ASSERT_EQ(shell->Abertos.size(), 2u);
    EXPECT_EQ(shell->Abertos[1], pagina.string());
    EXPECT_TRUE(dialogos->Chamadas.empty());

    shell->FalharDepois(1);
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Ajuda do Quenvar");
    EXPECT_EQ(avisos[0].Texto, TextoFalhaAoAbrir(pagina.string()));
    EXPECT_EQ(shell->Abertos.size(), 2u);
}

TEST(ShellAjuda, SemPaginaAvisaNomeandoAPastaDoPrograma) {
    TPastaTemporaria pasta;
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "";

    EXPECT_FALSE(AbrirPaginaDeAjuda("relacao"));
    AbrirAjuda("relacao");
    EXPECT_TRUE(shell->Abertos.empty());
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Ajuda do Quenvar");
    EXPECT_EQ(avisos[0].Texto, kAvisoAjuda + (pasta.Caminho() / "").string() +
                                   "\r\n\r\nReinstalar o Quenvar recoloca o arquivo no lugar.");
    EXPECT_EQ(dialogos->Chamadas.size(), 1u);
}

std::string LerArquivo(const fs::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(ShellAjuda, PaginaTemUmaSecaoPorTopicoEViajaComOPrograma) {
    const fs::path fonte = fs::path(QUENVAR_RAIZ) / "resources" / "ajuda" / "ajuda.html";
    const std::string pagina = LerArquivo(fonte);
    ASSERT_FALSE(pagina.empty()) << fonte;
    EXPECT_NE(pagina.find("<meta charset=\"utf-8\">"), std::string::npos);
    for (const char* topico :
         {"relacao", "ficha", "pendencias", "cofre", "gestao", "cadastro", "atualizacao"}) {
        SCOPED_TRACE(topico);
        EXPECT_NE(pagina.find("id=\"" + std::string(topico) + "\""), std::string::npos);
    }
    // The build puts a copy beside the program, where F1 looks first.
    EXPECT_EQ(LerArquivo(fs::path(QUENVAR_BINARIOS) / "src" / "app" / "ajuda.html"), pagina);
}

TEST(ShellArquivos, ImprimeSoArquivoExistente) {
    TPastaTemporaria pasta;
    const fs::path pdf = pasta.Escrever("relat\xC3\xB3rio.pdf", "%PDF-1.4");
    TShellDeTeste shell;

    EXPECT_FALSE(ImprimirArquivo(pasta.Caminho() / "sumiu.pdf"));
    EXPECT_FALSE(ImprimirArquivo(pasta.Caminho()));  // a folder is not a printable file
    EXPECT_FALSE(ImprimirArquivo(fs::path()));
    EXPECT_TRUE(shell->Impressos.empty());

    EXPECT_TRUE(ImprimirArquivo(pdf));
    ASSERT_EQ(shell->Impressos.size(), 1u);
    EXPECT_EQ(shell->Impressos[0], pdf);

    shell->ImprimirResponde = false;
    EXPECT_FALSE(ImprimirArquivo(pdf));
}

// A desktop whose every call fails by raising.
class TShellQueLanca : public teste::TShellFalso {
  public:
    bool Abrir(const std::string&, std::function<void()>) override { throw std::runtime_error("abrir"); }
    bool Imprimir(const fs::path&) override { throw std::runtime_error("imprimir"); }
    bool HaImpressora() override { throw std::runtime_error("impressoras"); }
};

TEST(ShellArquivos, FalhasDoShellViramFalsoSemExcecao) {
    TPastaTemporaria pasta;
    const fs::path pdf = pasta.Escrever("a.pdf", "%PDF-1.4");
    DefinirShell(std::make_shared<TShellQueLanca>());
    EXPECT_FALSE(HaImpressora());
    EXPECT_FALSE(AbrirNoShell("/tmp"));
    EXPECT_FALSE(ImprimirArquivo(pdf));
    DefinirShell(nullptr);
}

TEST(ShellArquivos, AbreEConsultaImpressoraPeloShell) {
    TShellDeTeste shell;
    EXPECT_TRUE(AbrirNoShell("/tmp/relat\xC3\xB3rio.pdf"));
    EXPECT_EQ(shell->Abertos, (std::vector<std::string>{"/tmp/relat\xC3\xB3rio.pdf"}));
    shell->AbrirResponde = false;
    EXPECT_FALSE(AbrirNoShell("/tmp/x.pdf"));

    EXPECT_TRUE(HaImpressora());
    shell->Impressora = false;
    EXPECT_FALSE(HaImpressora());
}

TEST(ShellArquivos, AbrirQueFalhaAvisaNomeandoOArquivo) {
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    EXPECT_TRUE(AbrirOuAvisar("/tmp/relat\xC3\xB3rio.pdf"));
    EXPECT_TRUE(dialogos->Chamadas.empty());

    shell->AbrirResponde = false;
    EXPECT_FALSE(AbrirOuAvisar("/tmp/relat\xC3\xB3rio.pdf"));
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Quenvar");
    EXPECT_EQ(avisos[0].Texto.rfind("Nao foi possivel abrir:\r\n/tmp/relat\xC3\xB3rio.pdf\r\n", 0), 0u);

    // Started, then its opener ends failing: the same warning, when it comes.
    shell->AbrirResponde = true;
    EXPECT_TRUE(AbrirOuAvisar("/tmp/carteira.pdf"));
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Avisar).size(), 1u);
    shell->FalharDepois(shell->Abertos.size() - 1);
    const auto depois = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_EQ(depois[1].Texto, TextoFalhaAoAbrir("/tmp/carteira.pdf"));
}

// The desktop's own opener missing from PATH: starting it fails and the user
// is told, instead of a Yes that does nothing.
TEST(ShellArquivos, SemXdgOpenNoPathOAbrirFalhaEAvisa) {
    TPastaTemporaria vazia;
    const char* antes = std::getenv("PATH");
    const std::string pathAnterior = antes ? antes : "";
    ::setenv("PATH", vazia.Caminho().c_str(), 1);
    TDialogosDeTeste dialogos;
    DefinirShell(nullptr);
    const bool aberto = AbrirOuAvisar("/tmp/carteira-2025.pdf");
    ::setenv("PATH", pathAnterior.c_str(), 1);
    EXPECT_FALSE(aberto);
    ASSERT_EQ(dialogos->DoTipo(TTipoDialogo::Avisar).size(), 1u);
    EXPECT_NE(dialogos->Chamadas[0].Texto.find("/tmp/carteira-2025.pdf"), std::string::npos);
}

// Runs the event loop until pronto() answers true. The bound only turns a
// fault into a failure instead of a hang: the awaited event takes a fraction
// of a second, the bound is half a minute.
bool EsperarEventos(const std::function<bool()>& pronto) {
    QTimer despertador;  // wakes the loop while nothing else happens
    despertador.start(20);
    QElapsedTimer decorrido;
    decorrido.start();
    while (!pronto()) {
        if (decorrido.hasExpired(30000)) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The desktop's opener ends, at once or after a while (xdg-open may take
// seconds to find that no program opens the file), while the window goes on:
// a failure is told once whenever it comes, a success is not, and the ended
// opener is collected either way, not left a zombie. The fake opener writes
// its process id and, when it waits, ends only when the test lets it go; one
// that ends at once may be collected, and its failure told, in any pass of
// the event loop, even before the test has read its process id.
TEST(ShellArquivos, XdgOpenEVigiadoSemPrenderAJanelaEColhidoAoTerminar) {
    struct Caso {
        bool espera;
        int saida;
        size_t avisos;
    };
    const Caso casos[] = {{false, 0, 0}, {false, 3, 1}, {true, 0, 0}, {true, 4, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.espera) + " " + std::to_string(c.saida));
        TPastaTemporaria bin;
        const fs::path pid = bin.Caminho() / "pid";
        const fs::path solta = bin.Caminho() / "solta";
        std::string corpo = "#!/bin/sh\necho $$ > '" + pid.string() + "'\n";
        // Let go by the test, or by itself after a minute at least (3000
        // pauses of 0.02 s), so that a window that waits for it fails the
        // test below instead of hanging it; the test lets it go long before.
        if (c.espera)
            corpo += "n=0\nwhile [ ! -e '" + solta.string() +
                     "' ] && [ $n -lt 3000 ]; do sleep 0.02; n=$((n + 1)); done\n";
        corpo += "exit " + std::to_string(c.saida) + "\n";
        const fs::path script = bin.Escrever("xdg-open", corpo);
        fs::permissions(script, fs::perms::owner_all);
        const teste::TVariavelAmbiente path("PATH", bin.Caminho().string() + ":/usr/bin:/bin");
        TDialogosDeTeste dialogos;
        DefinirShell(nullptr);

        EXPECT_TRUE(AbrirOuAvisar("/tmp/carteira-2025.pdf"));
        std::string texto;
        ASSERT_TRUE(EsperarEventos([&] {
            texto = LerArquivo(pid);
            return !texto.empty() && texto.back() == '\n';
        }));
        const std::string processo = "/proc/" + texto.substr(0, texto.size() - 1);
        if (c.espera) {
            // Still there, waiting to be let go: the call came back without
            // waiting for it (a window that waited would have collected it),
            // and as it has not ended no failure can have been told.
            EXPECT_TRUE(fs::exists(processo)) << processo;
            EXPECT_TRUE(dialogos->Chamadas.empty());
            bin.Escrever("solta", "");
        }
        // Gone from /proc only when collected: a zombie keeps its entry. The
        // failure's warning comes when the opener is collected or later.
        EXPECT_TRUE(EsperarEventos([&] {
            return !fs::exists(processo) && dialogos->DoTipo(TTipoDialogo::Avisar).size() >= c.avisos;
        })) << processo;
        // What was queued with the collection has run too: a second warning
        // would be there now.
        QCoreApplication::processEvents();
        const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
        ASSERT_EQ(avisos.size(), c.avisos);
        EXPECT_EQ(dialogos->Chamadas.size(), c.avisos);
        if (c.avisos) {
            EXPECT_EQ(avisos[0].Texto, TextoFalhaAoAbrir("/tmp/carteira-2025.pdf"));
        }
    }
}

TEST(ShellTeclaAjuda, SoF1EhATeclaDeAjudaEEhConsumida) {
    int tecla = Qt::Key_F1;
    EXPECT_TRUE(EhTeclaAjuda(tecla));
    EXPECT_EQ(tecla, 0);
    for (const int outra : {int(Qt::Key_F2), int(Qt::Key_A), int(Qt::Key_Escape), 112, 0}) {
        SCOPED_TRACE(outra);
        tecla = outra;
        EXPECT_FALSE(EhTeclaAjuda(tecla));
        EXPECT_EQ(tecla, outra);
    }
}

// Sends a key press to a control as the focused control would receive it;
// true when some handler consumed it.
bool Pressionar(QWidget* controle, int tecla, const QString& texto = {}) {
    QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    const bool consumido = QApplication::sendEvent(controle, &evento);
    return consumido && evento.isAccepted();
}

TEST(ShellTeclaAjuda, F1EmQualquerControleAbreOTopicoDaJanela) {
    TPastaTemporaria pasta;
    pasta.Escrever("ajuda.html", "<html></html>");
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "";

    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    auto* painel = new QWidget(&janela);
    layout->addWidget(painel);
    auto* campo = new QLineEdit(painel);
    InstalarTeclaAjuda(&janela, "relacao");

    EXPECT_TRUE(Pressionar(campo, Qt::Key_F1));
    EXPECT_TRUE(Pressionar(&janela, Qt::Key_F1));
    ASSERT_EQ(shell->Abertos.size(), 2u);
    for (const auto& url : shell->Abertos)
        EXPECT_NE(url.find("ajuda.html#relacao"), std::string::npos) << url;

    // Other keys reach the control untouched.
    Pressionar(campo, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(campo->text(), QStringLiteral("a"));
    EXPECT_EQ(shell->Abertos.size(), 2u);
    EXPECT_TRUE(dialogos->Chamadas.empty());

    // Installing again changes the topic; F1 still opens the page once.
    InstalarTeclaAjuda(&janela, "gestao");
    EXPECT_TRUE(Pressionar(campo, Qt::Key_F1));
    ASSERT_EQ(shell->Abertos.size(), 3u);
    EXPECT_NE(shell->Abertos[2].find("ajuda.html#gestao"), std::string::npos) << shell->Abertos[2];
}

TEST(ShellTeclaAjuda, JanelaInternaUsaOProprioTopicoEJanelaSemTopicoNada) {
    TPastaTemporaria pasta;
    pasta.Escrever("ajuda.html", "<html></html>");
    TShellDeTeste shell;
    shell->Pasta = pasta.Caminho() / "";

    QWidget principal;
    InstalarTeclaAjuda(&principal, "");
    auto* ficha = new QWidget(&principal);  // a form shown inside the main window
    auto* campoFicha = new QLineEdit(ficha);
    InstalarTeclaAjuda(ficha, "ficha");
    auto* campoPrincipal = new QLineEdit(&principal);

    EXPECT_TRUE(Pressionar(campoFicha, Qt::Key_F1));
    EXPECT_TRUE(Pressionar(campoPrincipal, Qt::Key_F1));
    ASSERT_EQ(shell->Abertos.size(), 2u);
    EXPECT_NE(shell->Abertos[0].find("#ficha"), std::string::npos) << shell->Abertos[0];
    EXPECT_EQ(shell->Abertos[1].find('#'), std::string::npos) << shell->Abertos[1];

    // A dialogue of its own, without a topic, does not borrow its owner's.
    QDialog dialogo(&principal);
    auto* campoDialogo = new QLineEdit(&dialogo);
    Pressionar(campoDialogo, Qt::Key_F1);
    EXPECT_EQ(shell->Abertos.size(), 2u);
}

TEST(ShellTeclaAjuda, F1SemPaginaAvisaEConsomeATecla) {
    TPastaTemporaria pasta;
    TShellDeTeste shell;
    TDialogosDeTeste dialogos;
    shell->Pasta = pasta.Caminho() / "";

    QWidget janela;
    auto* campo = new QLineEdit(&janela);
    InstalarTeclaAjuda(&janela, "pendencias");
    EXPECT_TRUE(Pressionar(campo, Qt::Key_F1));
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Ajuda do Quenvar");
    EXPECT_NE(avisos[0].Texto.find((pasta.Caminho() / "").string()), std::string::npos);
}

}  // namespace
}  // namespace quenvar
