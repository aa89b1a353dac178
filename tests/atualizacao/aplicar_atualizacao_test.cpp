/*
 * Checks the mode that applies a downloaded update, from the command-line switch to the note left
 * behind about the attempt. The fixture points the environment at a throwaway folder and writes
 * shell scripts there under installer names, so real processes are started and their exit codes
 * read back. An accepted path goes through the wait for open copies, the run, the note and the
 * restart callback, and the tests tell the outcomes apart by which of these left a trace. The
 * instance lock and the note file are shared state on disk, so cases that reuse a folder clear the
 * note first.
 */
#include "atualizacao/aplicar_atualizacao.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "atualizacao/atualizador.hpp"
#include "atualizacao/chaves_teste.hpp"
#include "infra/falha_escrita.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
namespace t = teste;

// Binary mode keeps the "\r\n" of the notes visible to the comparisons. A file that cannot be
// opened reads as an empty string, not as an error.
std::string LerTexto(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An update folder and a runtime folder of the test's own, set through the
// environment and put back afterwards.
class TModoAtualizacao : public ::testing::Test {
  protected:
    // The old values are saved before either variable is changed, since TearDown depends on them.
    // Only the update folder is created here; the runtime folder "run" is just named.
    void SetUp() override {
        raiz_ = t::NovaPastaTemporaria("quenvar-aplicar");
        for (const char* nome : {"LOCALAPPDATA", "XDG_RUNTIME_DIR"}) {
            const char* v = getenv(nome);
            antigos_.emplace_back(nome, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("LOCALAPPDATA", (raiz_ / "local").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (raiz_ / "run").c_str(), 1);
        pasta_ = raiz_ / "local" / "Quenvar" / "update";
        fs::create_directories(pasta_);
    }
    void TearDown() override {
        // A variable that was unset before is removed again, because leaving it set to an empty
        // string would be a different state for later tests.
        for (const auto& [nome, valor] : antigos_) {
            if (valor)
                setenv(nome.c_str(), valor->c_str(), 1);
            else
                unsetenv(nome.c_str());
        }
        fs::remove_all(raiz_);
    }

    // An installer stand-in: records its arguments and folder, then ends as told.
    fs::path Instalador(const std::string& nome, const std::string& fim,
                        fs::perms modo = fs::perms::owner_all) {
        const fs::path p = pasta_ / nome;
        std::ofstream f(p, std::ios::binary);
        // The script writes its arguments on the first line and its working folder on the second,
        // and runs fim last so that fim decides the exit code. A missing argumentos.txt therefore
        // means the script never ran.
        f << "#!/bin/sh\necho \"$@\" > \"" << (raiz_ / "argumentos.txt").string() << "\"\npwd >> \""
          << (raiz_ / "argumentos.txt").string() << "\"\n"
          << fim << "\n";
        // The file must be closed before it is started: buffered text would be missing, and Linux
        // refuses to execute a file that is still open for writing.
        f.close();
        fs::permissions(p, modo);
        return p;
    }

    fs::path raiz_;
    fs::path pasta_;
    // An empty optional marks a variable that did not exist, as opposed to one that was set to an
    // empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> antigos_;
};

TEST(ArgumentoAplicarAtualizacao, AchaAChaveSemConsiderarCaixa) {
    struct Caso {
        std::vector<std::string> args;
        bool achou;
        const char* caminho;
    };
    // The first switch wins when it is repeated, so the third argument "a" is taken and "b"
    // ignored. A switch with nothing after it still counts as found, with an empty path.
    const Caso casos[] = {
        {{"quenvar", "--aplicar-atualizacao", "/u/Quenvar-Setup-1.0.0.exe"},
         true,
         "/u/Quenvar-Setup-1.0.0.exe"},
        {{"quenvar", "--APLICAR-ATUALIZACAO", "a", "--aplicar-atualizacao", "b"}, true, "a"},
        {{"quenvar", "--aplicar-atualizacao"}, true, ""},
        {{"quenvar", "--outra", "x"}, false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.back());
        // Starts with a value no case expects, which shows that the path is also cleared when the
        // switch is absent.
        std::string caminho = "x";
        EXPECT_EQ(ArgumentoAplicarAtualizacao(c.args, caminho), c.achou);
        EXPECT_EQ(caminho, c.caminho);
    }
}

TEST_F(TModoAtualizacao, ValidaOCaminhoDoInstalador) {
    // The two names differ only in the case of the extension and live side by side, so this needs
    // a file system that tells case apart.
    const fs::path bom = Instalador("Quenvar-Setup-0.3.1.exe", "exit 0");
    Instalador("Quenvar-Setup-0.3.1.EXE", "exit 0");
    fs::create_directories(pasta_ / "sub");
    t::GravarArquivo(pasta_ / "sub" / "Quenvar-Setup-0.3.1.exe", {1});
    t::GravarArquivo(raiz_ / "Quenvar-Setup-0.3.1.exe", {1});
    fs::create_symlink(raiz_ / "Quenvar-Setup-0.3.1.exe", pasta_ / "Quenvar-Setup-0.4.0.exe");
    fs::create_directory(pasta_ / "Quenvar-Setup-0.5.0.exe");
    const std::string antivirus =
        "o instalador nao esta mais na pasta — provavelmente um antivirus o removeu depois do download";
    struct Caso {
        std::string caminho;
        std::string motivo;
    };
    // Each reason also shows which check comes first. The .msi and the lower-case name do not
    // exist on disk, yet they are refused for their name and not as missing. The path through
    // "sub/.." is accepted because it resolves to the update folder itself.
    const Caso casos[] = {
        {bom.string(), ""},
        {"  " + bom.string() + " ", ""},
        {(pasta_ / "Quenvar-Setup-0.3.1.EXE").string(), ""},
        {(pasta_ / "sub" / ".." / "Quenvar-Setup-0.3.1.exe").string(), ""},
        {"   ", "caminho vazio"},
        {(pasta_ / "Quenvar-Setup-0.3.1.msi").string(), "caminho nao aponta para um .exe"},
        {(pasta_ / "quenvar-setup-0.3.1.exe").string(), "nome fora do padrao Quenvar-Setup-"},
        {(pasta_ / "sub" / "Quenvar-Setup-0.3.1.exe").string(), "caminho fora da pasta de atualizacao"},
        {(raiz_ / "Quenvar-Setup-0.3.1.exe").string(), "caminho fora da pasta de atualizacao"},
        {(pasta_ / "Quenvar-Setup-9.9.9.exe").string(), antivirus},
        {(pasta_ / "Quenvar-Setup-0.4.0.exe").string(), antivirus},  // a link is not the installer
        {(pasta_ / "Quenvar-Setup-0.5.0.exe").string(), antivirus},  // nor is a folder
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        EXPECT_EQ(ValidarCaminhoInstalador(c.caminho), c.motivo);
    }
    // A relative path counts from the current folder.
    const fs::path antes = fs::current_path();
    fs::current_path(pasta_);
    EXPECT_EQ(ValidarCaminhoInstalador("Quenvar-Setup-0.3.1.exe"), "");
    fs::current_path(raiz_);
    EXPECT_EQ(ValidarCaminhoInstalador("Quenvar-Setup-0.3.1.exe"), "caminho fora da pasta de atualizacao");
    // The current folder belongs to the whole process, and TearDown deletes the one set above, so
    // it has to be put back before the test ends.
    fs::current_path(antes);
}

TEST_F(TModoAtualizacao, ResultadosDoModo) {
    struct Caso {
        const char* nome;
        std::string arquivo;
        std::string fim;
        fs::perms modo;
        bool ok;
        int32_t codigo;
        std::string erro;
        bool rodou;
        const char* nota;
    };
    const auto exec = fs::perms::owner_all;
    // A script killed by signal 9 is reported the shell's way, 128 + 9 = 137. A file without
    // execute permission never starts, and the code is the system error EACCES, which is 13 in the
    // expected note. A name with only two version numbers, 0.3, still installs but leaves no note,
    // shown by the null nota.
    const Caso casos[] = {
        {"sucesso", "Quenvar-Setup-0.3.1.exe", "exit 0", exec, true, 0, "", true, "0.3.1\r\n0\r\n"},
        {"falhou", "Quenvar-Setup-0.3.1.exe", "exit 2", exec, false, 2, "o instalador voltou 2", true,
         "0.3.1\r\n2\r\n"},
        {"morto", "Quenvar-Setup-0.3.1.exe", "kill -9 $$", exec, false, 137, "o instalador voltou 137", true,
         "0.3.1\r\n137\r\n"},
        {"nao-executavel", "Quenvar-Setup-0.3.1.exe", "exit 0",
         fs::perms::owner_read | fs::perms::owner_write, false, EACCES,
         "o instalador voltou " + std::to_string(EACCES), false, "0.3.1\r\n13\r\n"},
        {"sem-versao-no-nome", "Quenvar-Setup-0.3.exe", "exit 0", exec, true, 0, "", true, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes what the previous case left, otherwise the checks for absent files below would
        // see its note or its arguments.
        ApagarUltimaTentativa();
        fs::remove(raiz_ / "argumentos.txt");
        const fs::path inst = Instalador(c.arquivo, c.fim, c.modo);
        int reinicios = 0;
        const TResultadoAplicacao r = AplicarAtualizacao(inst.string(), 5, [&] { ++reinicios; });
        EXPECT_EQ(r.Ok, c.ok);
        EXPECT_EQ(r.Codigo, c.codigo);
        EXPECT_EQ(r.Erro, c.erro);
        // The program is restarted exactly once whether the installer succeeded, failed or could
        // not be started.
        EXPECT_EQ(reinicios, 1);
        if (c.rodou) {
            // The second recorded line proves that the installer runs with the update folder as
            // its working folder.
            EXPECT_EQ(LerTexto(raiz_ / "argumentos.txt"), "/SILENT /NORESTART\n" + pasta_.string() + "\n");
        } else {
            EXPECT_FALSE(fs::exists(raiz_ / "argumentos.txt"));
        }
        if (c.nota) {
            EXPECT_EQ(LerTexto(pasta_ / "ultima-tentativa.txt"), c.nota);
        } else {
            EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt"));
        }
        fs::remove(inst);
    }
}

// A note that cannot be written must not keep the program from coming back.
TEST_F(TModoAtualizacao, NotaQueNaoSeGravaAindaReiniciaOPrograma) {
    // A non-empty folder under the note's name cannot be replaced by a file, so saving the note
    // fails even for a user with full rights.
    fs::create_directories(pasta_ / "ultima-tentativa.txt" / "ocupada");
    const fs::path inst = Instalador("Quenvar-Setup-0.3.1.exe", "exit 0");
    int reinicios = 0;
    const TResultadoAplicacao r = AplicarAtualizacao(inst.string(), 5, [&] { ++reinicios; });
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Codigo, 0);
    EXPECT_EQ(reinicios, 1);
    EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt.tmp"));
    // Called directly, the same failure throws, so it is AplicarAtualizacao that absorbs it above.
    EXPECT_THROW(GravarUltimaTentativa("0.3.1", 0), EAtualizacao);
}

TEST_F(TModoAtualizacao, CaminhoRecusadoEncerraSemNadaFazer) {
    const fs::path fora = raiz_ / "Quenvar-Setup-0.3.1.exe";
    Instalador("Quenvar-Setup-0.3.1.exe", "exit 0");
    // The copy keeps the execute permission, so the script could run from outside and would leave
    // argumentos.txt if the path were not refused.
    fs::copy_file(pasta_ / "Quenvar-Setup-0.3.1.exe", fora);
    for (const std::string& caminho : {std::string(""), fora.string()}) {
        SCOPED_TRACE(caminho);
        int reinicios = 0;
        const TResultadoAplicacao r = AplicarAtualizacao(caminho, 5, [&] { ++reinicios; });
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Codigo, -1);
        EXPECT_FALSE(r.Erro.empty());
        // A refused path does not restart the program, unlike a failed installer or a copy that
        // stays open.
        EXPECT_EQ(reinicios, 0);
        EXPECT_FALSE(fs::exists(raiz_ / "argumentos.txt"));
        EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt"));
    }
}

TEST_F(TModoAtualizacao, CopiaQueNaoFechaImpedeOInstalador) {
    const fs::path inst = Instalador("Quenvar-Setup-0.3.1.exe", "exit 0");
    {
        // The inner block sets how long the lock is held: both objects release it at the closing
        // brace, and only then can the wait after the block succeed.
        TInstanciaUnica aberta;
        ASSERT_TRUE(aberta.Ativa());
        // A second normal copy may start beside it.
        TInstanciaUnica segunda;
        EXPECT_TRUE(segunda.Ativa());
        // A wait of 0 gives up at once, and the lock counts as taken even though its holders are
        // in this same process.
        EXPECT_FALSE(AguardarFimDaInstancia(0));
        int reinicios = 0;
        const TResultadoAplicacao r = AplicarAtualizacao(inst.string(), 0, [&] { ++reinicios; });
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Codigo, -1);
        EXPECT_EQ(r.Erro, "o aplicativo continuou aberto");
        // The installer is skipped but the program still comes back, so the user is not left
        // without it.
        EXPECT_EQ(reinicios, 1);
        EXPECT_FALSE(fs::exists(raiz_ / "argumentos.txt"));
        EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt"));
    }
    EXPECT_TRUE(AguardarFimDaInstancia(1));
    EXPECT_EQ(ArquivoInstanciaUnica(), raiz_ / "run" / "Quenvar.SingleInstance.lock");
}

// The files a process holds open, as /proc shows them.
std::vector<std::string> ArquivosAbertos(const std::string& listagem) {
    std::vector<std::string> arquivos;
    size_t inicio = 0;
    while (inicio < listagem.size()) {
        size_t fim = listagem.find('\n', inicio);
        // The last line may lack a line break; taking the end of the text as its end keeps it from
        // being lost.
        if (fim == std::string::npos) fim = listagem.size();
        const std::string linha = listagem.substr(inicio, fim - inicio);
        // In the long listing a descriptor reads like "3 -> /tmp/a", which yields "/tmp/a" by
        // skipping the four characters of the arrow. Lines without an arrow, such as the total,
        // are passed over.
        const size_t seta = linha.find(" -> ");
        if (seta != std::string::npos) arquivos.push_back(linha.substr(seta + 4));
        inicio = fim + 1;
    }
    return arquivos;
}

TEST_F(TModoAtualizacao, InstaladorNaoHerdaATravaDaInstancia) {
    TInstanciaUnica aberta;
    ASSERT_TRUE(aberta.Ativa());
    const std::string trava = ArquivoInstanciaUnica().string();
    // This process holds the lock...
    bool seguraATrava = false;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that disappears during the walk gives an empty path
        // instead of an exception.
        std::error_code ec;
        seguraATrava = seguraATrava || fs::read_symlink(fd.path(), ec).string() == trava;
    }
    ASSERT_TRUE(seguraATrava);
    // ...and the installer it starts does not: it could otherwise keep the
    // next update waiting for a copy that is long gone.
    const fs::path listagem = raiz_ / "abertos.txt";
    // In the script $$ is the shell's own process number, so the listing covers what the installer
    // process inherited.
    const fs::path inst =
        Instalador("Quenvar-Setup-0.3.1.exe", "ls -l /proc/$$/fd/ > \"" + listagem.string() + "\"");
    int32_t codigo = -1;
    ASSERT_TRUE(ExecutarInstalador(inst, codigo));
    const auto arquivos = ArquivosAbertos(LerTexto(listagem));
    // An empty listing would make the count below zero without proving anything.
    EXPECT_FALSE(arquivos.empty());
    EXPECT_EQ(std::count(arquivos.begin(), arquivos.end(), trava), 0);
}

TEST_F(TModoAtualizacao, NotaCriaAPastaSoParaOUsuario) {
    // SetUp already made the folder with default permissions, so it is removed to let the note
    // create it.
    fs::remove_all(pasta_);
    GravarUltimaTentativa("0.3.1", 0);
    struct stat st {};
    ASSERT_EQ(stat(pasta_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(LerTexto(pasta_ / "ultima-tentativa.txt"), "0.3.1\r\n0\r\n");
}

// A disk that fills up while the note is written leaves the earlier note
// whole and nothing beside it.
TEST_F(TModoAtualizacao, NotaQueFalhaNoMeioMantemAAnterior) {
    GravarUltimaTentativa("0.3.1", 0);
    // The new note would take 200 + 2 + 1 + 2 = 205 bytes, past the limit of 20, while the earlier
    // one has only 10.
    EXPECT_EQ(t::CodigoSobLimiteDeArquivo([] { GravarUltimaTentativa(std::string(200, '9'), 1); }, 20),
              "atualizacao");
    EXPECT_EQ(LerTexto(pasta_ / "ultima-tentativa.txt"), "0.3.1\r\n0\r\n");
    EXPECT_EQ(t::EntradasDaPasta(pasta_), std::vector<std::string>{"ultima-tentativa.txt"});
}

TEST_F(TModoAtualizacao, NotaDaUltimaTentativa) {
    // Values that differ from the expected ones show that a missing note resets both outputs.
    std::string versao = "x";
    int32_t codigo = 7;
    EXPECT_FALSE(LerUltimaTentativa(versao, codigo));
    EXPECT_EQ(versao, "");
    EXPECT_EQ(codigo, 0);
    // An empty version writes no file at all, whatever the code.
    GravarUltimaTentativa("", 3);
    EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt"));
    GravarUltimaTentativa("0.3.1", -5);
    EXPECT_TRUE(LerUltimaTentativa(versao, codigo));
    EXPECT_EQ(versao, "0.3.1");
    EXPECT_EQ(codigo, -5);
    struct Caso {
        const char* texto;
        bool ok;
        const char* versao;
        int32_t codigo;
    };
    // The version alone decides whether the note is valid. An unreadable or absent code becomes 0,
    // while a blank first line is refused although its code 2 is still handed back.
    const Caso casos[] = {
        {"0.3.1\r\nlixo\r\n", true, "0.3.1", 0},
        {"0.3.1", true, "0.3.1", 0},
        {"\r\n2\r\n", false, "", 2},
        {"", false, "", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // before it is read.
        std::ofstream(pasta_ / "ultima-tentativa.txt", std::ios::binary | std::ios::trunc) << c.texto;
        EXPECT_EQ(LerUltimaTentativa(versao, codigo), c.ok);
        EXPECT_EQ(versao, c.versao);
        EXPECT_EQ(codigo, c.codigo);
    }
    ApagarUltimaTentativa();
    EXPECT_FALSE(fs::exists(pasta_ / "ultima-tentativa.txt"));
}

}  // namespace
}  // namespace quenvar
