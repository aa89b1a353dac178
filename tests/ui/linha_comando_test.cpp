// The program's command line, run as a user runs it: the built program,
// started with no display at all (neither DISPLAY, WAYLAND_DISPLAY nor
// QT_QPA_PLATFORM), its home and data folders in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "atualizacao/fluxo.hpp"

extern char** environ;

namespace quenvar {
namespace {

namespace fs = std::filesystem;

struct TExecucao {
    int Codigo = -1;  // the exit code; 128 + the signal when killed
    std::string Saida;
    std::string Erro;
};

std::string Ler(const fs::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the program with the arguments in an environment without a display,
// plus the variables in extra ("NOME=valor").
TExecucao Rodar(const teste::TPastaTemporaria& pasta, const std::vector<std::string>& argumentos,
                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> ambiente;
    for (char** v = environ; *v; ++v) {
        const std::string par = *v;
        const std::string nome = par.substr(0, par.find('='));
        if (nome == "DISPLAY" || nome == "WAYLAND_DISPLAY" || nome == "QT_QPA_PLATFORM" || nome == "HOME" ||
            nome == "APPDATA" || nome.rfind("XDG_", 0) == 0)
            continue;
        ambiente.push_back(par);
    }
    const std::string casa = pasta.Caminho().string();
    for (const char* nome : {"HOME=", "APPDATA=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR="})
        ambiente.push_back(nome + casa);
    ambiente.insert(ambiente.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& e : ambiente) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> todos{QUENVAR_PROGRAMA};
    todos.insert(todos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path saida = pasta.Caminho() / "saida.txt";
    const fs::path erro = pasta.Caminho() / "erro.txt";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    TExecucao r;
    if (rc != 0) {
        ADD_FAILURE() << "o programa nao iniciou: " << std::strerror(rc);
        return r;
    }
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    r.Codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    r.Saida = Ler(saida);
    r.Erro = Ler(erro);
    return r;
}

TEST(LinhaDeComando, OpcoesRespondemSemTelaEmPortugues) {
    struct Caso {
        std::vector<std::string> argumentos;
        int codigo;
        const char* naSaida;  // a piece of stdout
        const char* noErro;   // a piece of stderr
    };
    const std::string versao = std::string("Quenvar ") + VersaoPrograma + "\n";
    const Caso casos[] = {
        {{"--help"}, 0, "Uso: quenvar [opcao]", ""},
        {{"-h"}, 0, "--verificar-instalacao", ""},
        {{"--version"}, 0, versao.c_str(), ""},
        {{"--version", "--help"}, 0, "Uso: quenvar", ""},
        {{"--versao"}, 2, "", "quenvar: opcao desconhecida: --versao\nUse \"quenvar --help\""},
        {{"--help", "relatorio.pdf"}, 2, "", "opcao desconhecida: relatorio.pdf"},
        {{"-platform", "xcb"}, 2, "", "opcao desconhecida: -platform"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.argumentos.front() + (c.argumentos.size() > 1 ? " " + c.argumentos[1] : ""));
        teste::TPastaTemporaria pasta;
        const TExecucao r = Rodar(pasta, c.argumentos);
        EXPECT_EQ(r.Codigo, c.codigo) << r.Erro;
        EXPECT_NE(r.Saida.find(c.naSaida), std::string::npos) << r.Saida;
        EXPECT_NE(r.Erro.find(c.noErro), std::string::npos) << r.Erro;
        EXPECT_EQ(c.codigo == 0 ? r.Erro : r.Saida, "");
        // Nothing was opened: no data folder, no database.
        EXPECT_FALSE(fs::exists(pasta.Caminho() / "Quenvar")) << pasta.Caminho();
    }
    EXPECT_EQ(Rodar(teste::TPastaTemporaria(), {"--version"}).Saida, versao);
}

// The installation check draws the icon offscreen by itself; from the build
// folder it finds the help page beside the program and no installed icons,
// which it reports instead of failing to start.
TEST(LinhaDeComando, VerificarInstalacaoNaoPrecisaDeTela) {
    teste::TPastaTemporaria pasta;
    const TExecucao r = Rodar(pasta, {"--verificar-instalacao"});
    EXPECT_TRUE(r.Codigo == 0 || r.Codigo == 1) << r.Codigo << "\n" << r.Erro;
    EXPECT_EQ(r.Saida.rfind("ajuda: ", 0), 0u) << r.Saida;
    EXPECT_NE(r.Saida.find("ajuda.html\n"), std::string::npos) << r.Saida;
    EXPECT_NE(r.Saida.find("\nicone: "), std::string::npos) << r.Saida;
}

// Started as a window where there is no screen to open, the program says so
// in Portuguese and ends with 1, before it creates anything of the user's.
TEST(LinhaDeComando, SemSessaoGraficaDizEmPortuguesESai1) {
    struct Caso {
        const char* nome;
        std::vector<std::string> ambiente;
    };
    const Caso casos[] = {
        {"sem variavel alguma", {}},
        {"plataforma X11 sem DISPLAY", {"QT_QPA_PLATFORM=xcb"}},
        {"lista de plataformas sem tela", {"QT_QPA_PLATFORM=wayland;xcb"}},
        // A display whose server is not running: Qt's own start fails.
        {"DISPLAY sem servidor", {"DISPLAY=:7391"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::TPastaTemporaria pasta;
        const TExecucao r = Rodar(pasta, {}, c.ambiente);
        EXPECT_EQ(r.Codigo, 1) << r.Erro;
        EXPECT_NE(r.Erro.find("o Quenvar precisa de uma sessao grafica"), std::string::npos) << r.Erro;
        EXPECT_EQ(r.Erro.find("This application failed to start"), std::string::npos) << r.Erro;
        EXPECT_EQ(r.Saida, "");
    }
}

// The update mode still takes its switch before anything else: a rejected
// installer path ends it at once with its own code, without a window and
// without the unknown-option message.
TEST(LinhaDeComando, ModoAtualizacaoContinuaSemTela) {
    teste::TPastaTemporaria pasta;
    const TExecucao r = Rodar(pasta, {"--aplicar-atualizacao", "/nao/existe/outro.exe"});
    EXPECT_EQ(r.Codigo, 255);
    EXPECT_EQ(r.Erro.find("desconhecida"), std::string::npos) << r.Erro;
}

}  // namespace
}  // namespace quenvar
