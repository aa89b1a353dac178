/*
 * Checks CasarMascara on plain strings, and TFileSystemWindows against real entries in temporary
 * folders: regular files, folders, FIFOs, symbolic links and entries with no permissions. The file
 * system tests first build the folder, then compare what listing, probing, metadata and reading
 * return with what was put there. The listings differ in what they keep, so similar folders give
 * different results from one test to the next. Permission cases depend on the effective user,
 * because root passes the modes. FusoUtc changes the time zone of the whole process for the one
 * test that checks a local time.
 */
#include "infra/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "domain/tipos.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TPastaTemporaria;

// Keeps the order of the paths, so comparing the result with a literal list checks the sorting as
// well as the set of names.
std::vector<std::string> Nomes(const std::vector<fs::path>& caminhos) {
    std::vector<std::string> r;
    for (const auto& c : caminhos) r.push_back(c.filename().string());
    return r;
}

// A mask has to cover the whole name. "*" takes any run of bytes, even an empty one, and "?" takes
// exactly one, so "a*c" matches "ac" but "a?c" does not. An empty mask matches nothing, rather
// than everything.
TEST(CasarMascara, SegueCuringasSemDiferencaDeCaixaAscii) {
    struct Caso {
        const char* nome;
        const char* mascara;
        bool casa;
    };
    const Caso casos[] = {
        {"decl.xml", "*.XML", true},
        {"DECL.Xml", "*.xml", true},
        {".oculto", "*", true},
        {"qualquer", "", false},
        {"ac", "a?c", false},
        {"abc", "a?c", true},
        {"ac", "a*c", true},
        {"abc", "a*c", true},
        {"abxc", "a*c", true},
        {"ab", "*a", false},
        {"ação.xml", "AÇÃO.XML", false},  // only ASCII letters fold
        {"ação.xml", "AÇÃO.xml", false},
        {"ação.xml", "aÇÃo.xml", false},
        {"ação.xml", "A????O.XML", true},  // "?" is one byte of a UTF-8 character
        {"12345678909-IRPF-A-2025-2024-ORIGI.REC", "12345678909-IRPF-*-2025-*.REC", true},
        {"12345678909-IRPF-A-2024-2023-ORIGI.REC", "12345678909-IRPF-*-2025-*.REC", false},
        {"x", "**", true},
        {"", "*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*a*a*b", false},
    };
    for (const auto& c : casos) {
        // The first operand is made a std::string because two char pointers cannot be added.
        SCOPED_TRACE(std::string(c.nome) + " / " + c.mascara);
        EXPECT_EQ(CasarMascara(c.nome, c.mascara), c.casa);
    }
}

TEST(TFileSystemWindows, ListaArquivosRegularesOrdenadosSemDiferencaDeCaixa) {
    TPastaTemporaria pasta;
    for (const char* nome : {"b.xml", "A.xml", "c.XML", ".oculto.xml", "nota.txt"}) pasta.Escrever(nome, "x");
    // The folder, the FIFO and the dangling link all have names that match the mask, so only their
    // type can keep them out. The link elo.xml stays in the list because it leads to a regular
    // file, and it is listed under its own name.
    fs::create_directory(pasta.Caminho() / "pasta.xml");
    ASSERT_EQ(::mkfifo((pasta.Caminho() / "fifo.xml").c_str(), 0600), 0);
    fs::create_symlink(pasta.Caminho() / "b.xml", pasta.Caminho() / "elo.xml");
    fs::create_symlink(pasta.Caminho() / "sumiu.xml", pasta.Caminho() / "quebrado.xml");

    TFileSystemWindows sistema;
    const auto arquivos = sistema.ListFiles(pasta.Caminho(), "*.xml");
    EXPECT_EQ(Nomes(arquivos),
              (std::vector<std::string>{".oculto.xml", "A.xml", "b.xml", "c.XML", "elo.xml"}));
    ASSERT_FALSE(arquivos.empty());
    // The results are full paths below the folder given, ready to be opened, not bare names.
    EXPECT_EQ(arquivos[1], pasta.Caminho() / "A.xml");

    // A trailing delimiter on the folder gives the same paths.
    EXPECT_EQ(sistema.ListFiles(pasta.Caminho().string() + "/", "a.XML"),
              (std::vector<fs::path>{pasta.Caminho() / "A.xml"}));
    // An empty mask, a mask without matches and a missing folder all end in an empty list; an
    // exception here would fail the test.
    EXPECT_TRUE(sistema.ListFiles(pasta.Caminho(), "").empty());
    EXPECT_TRUE(sistema.ListFiles(pasta.Caminho(), "*.rec").empty());
    EXPECT_TRUE(sistema.ListFiles(pasta.Caminho() / "nao-existe", "*").empty());
}

// Every entry whose name matches, whatever it is and wherever it leads: a
// name that holds something other than a file is not a name that nothing has.
TEST(TFileSystemWindows, ListEntriesDaTodaEntradaQueCasa) {
    TPastaTemporaria pasta;
    for (const char* nome : {"a.xml", "B.XML", "nota.txt"}) pasta.Escrever(nome, "x");
    fs::create_directory(pasta.Caminho() / "pasta.xml");
    ASSERT_EQ(::mkfifo((pasta.Caminho() / "fifo.xml").c_str(), 0600), 0);
    fs::create_symlink(pasta.Caminho() / "sumiu.xml", pasta.Caminho() / "quebrado.xml");
    // A link to itself can never be resolved, so it shows up only if the listing takes the entry
    // without needing its target.
    fs::create_symlink(pasta.Caminho() / "laco.xml", pasta.Caminho() / "laco.xml");
    fs::create_symlink(pasta.Caminho() / "pasta.xml", pasta.Caminho() / "elo.xml");
    // Mode 000 on a folder denies reading what is inside it, not seeing its name in the parent.
    // That is why it is expected in the first listing and gives an empty list when it is the
    // folder being listed.
    const fs::path fechada = pasta.Caminho() / "fechada.xml";
    fs::create_directory(fechada);
    fs::permissions(fechada, fs::perms::none);

    TFileSystemWindows sistema;
    const auto entradas = sistema.ListEntries(pasta.Caminho(), "*.xml");
    // "a.xml" before "B.XML" shows that the order ignores case; by byte value the capital B would
    // come first.
    EXPECT_EQ(Nomes(entradas),
              (std::vector<std::string>{"a.xml", "B.XML", "elo.xml", "fechada.xml", "fifo.xml", "laco.xml",
                                        "pasta.xml", "quebrado.xml"}));
    ASSERT_FALSE(entradas.empty());
    EXPECT_EQ(entradas[0], pasta.Caminho() / "a.xml");
    EXPECT_TRUE(sistema.ListEntries(pasta.Caminho(), "").empty());
    EXPECT_TRUE(sistema.ListEntries(pasta.Caminho() / "nao-existe", "*").empty());
    // A regular file or a dangling link given as the folder yields an empty list, the same as a
    // folder that does not exist.
    EXPECT_TRUE(sistema.ListEntries(pasta.Caminho() / "a.xml", "*").empty());
    EXPECT_TRUE(sistema.ListEntries(pasta.Caminho() / "quebrado.xml", "*").empty());
    // root lists what the modes forbid.
    if (::geteuid() != 0) {
        EXPECT_TRUE(sistema.ListEntries(fechada, "*").empty());
    }
}

TEST(TFileSystemWindows, ListaSubpastasSemOcultasNemArquivos) {
    TPastaTemporaria pasta;
    for (const char* nome : {"irpf2024", "IRPF2025", ".oculta", "Aplicacao"})
        fs::create_directory(pasta.Caminho() / nome);
    // The name fits among the other folders, so it can be left out only for being a file.
    pasta.Escrever("IRPF2023", "um arquivo, nao uma pasta");

    TFileSystemWindows sistema;
    // Hidden folders are dropped here, although ListFiles keeps hidden files. Ignoring case puts
    // irpf2024 before IRPF2025; byte order would reverse them.
    EXPECT_EQ(Nomes(sistema.ListDirectories(pasta.Caminho())),
              (std::vector<std::string>{"Aplicacao", "irpf2024", "IRPF2025"}));
    EXPECT_TRUE(sistema.ListDirectories(pasta.Caminho() / "nao-existe").empty());
}

TEST(TFileSystemWindows, DistingueArquivosDePastasEEspeciais) {
    TPastaTemporaria pasta;
    const fs::path arquivo = pasta.Escrever("a.xml", "x");
    const fs::path fifo = pasta.Caminho() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(arquivo, pasta.Caminho() / "elo");

    struct Caso {
        fs::path caminho;
        bool arquivo;
        bool pasta;
    };
    // A link answers for its target. The FIFO, the missing path and the empty path are neither
    // file nor folder, so two false answers do not prove that a name is free.
    const Caso casos[] = {
        {arquivo, true, false},
        {pasta.Caminho(), false, true},
        {fifo, false, false},
        {pasta.Caminho() / "elo", true, false},
        {pasta.Caminho() / "nao-existe", false, false},
        {"", false, false},
    };
    TFileSystemWindows sistema;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.string());
        EXPECT_EQ(sistema.FileExists(c.caminho), c.arquivo);
        EXPECT_EQ(sistema.DirectoryExists(c.caminho), c.pasta);
    }
}

// Only a name that nothing has is absent; any entry at it, whatever it is
// and wherever it leads, is there and says why it cannot be opened.
TEST(TFileSystemWindows, OpenErrorSoDizAusenteDoQueNaoEsta) {
    TPastaTemporaria pasta;
    const fs::path arquivo = pasta.Escrever("a.xml", "x");
    const fs::path fifo = pasta.Caminho() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(pasta.Caminho() / "sumiu", pasta.Caminho() / "quebrado");
    fs::create_symlink(pasta.Caminho() / "laco", pasta.Caminho() / "laco");
    const fs::path fechada = pasta.Caminho() / "fechada";
    fs::create_directory(fechada);
    const fs::path trancado = pasta.Escrever("trancado.xml", "x");
    fs::permissions(trancado, fs::perms::none);
    fs::permissions(fechada, fs::perms::none);
    const bool raiz = ::geteuid() == 0;  // root opens what the modes forbid

    struct Caso {
        fs::path caminho;
        int erro;
    };
    // The dangling link gives ENOENT and not kNomeAusente, because the link itself occupies the
    // name. Inside the closed folder an ordinary user gets EACCES even though a.xml does not
    // exist: without search permission its absence cannot be known, while root can see it. The
    // FIFO has no writer, so an open that waited for one would hang the test.
    const Caso casos[] = {
        {arquivo, 0},
        {pasta.Caminho(), 0},
        {fifo, 0},
        {pasta.Caminho() / "nao-existe", kNomeAusente},
        {arquivo / "dentro", kNomeAusente},  // ENOTDIR
        {"", kNomeAusente},
        {pasta.Caminho() / "quebrado", ENOENT},
        {pasta.Caminho() / "laco", ELOOP},
        {trancado, raiz ? 0 : EACCES},
        {fechada, raiz ? 0 : EACCES},
        {fechada / "a.xml", raiz ? kNomeAusente : EACCES},
    };
    TFileSystemWindows sistema;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.string());
        EXPECT_EQ(sistema.OpenError(c.caminho), c.erro);
    }
}

// While alive the local time zone is UTC; the previous one is restored at the end.
class FusoUtc {
  public:
    FusoUtc() {
        // The text is copied at once, since the setenv that follows may invalidate the pointer
        // getenv returned.
        const char* antes = std::getenv("TZ");
        if (antes != nullptr) antes_ = antes;
        // Tells an unset TZ from an empty one, as both leave antes_ empty.
        tinha_ = antes != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // A variable that was unset must be removed again, because an empty TZ is not the same as
    // none. tzset comes last so that the C library takes up the restored value.
    ~FusoUtc() {
        if (tinha_)
            ::setenv("TZ", antes_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore the zone a second time, possibly while the other object still relies on
    // UTC.
    FusoUtc(const FusoUtc&) = delete;
    FusoUtc& operator=(const FusoUtc&) = delete;

  private:
    std::string antes_;
    bool tinha_ = false;
};

TEST(TFileSystemWindows, InformaTamanhoEHoraLocalEmResolucaoDeDoisSegundos) {
    // Declared first so that it is destroyed last and covers every conversion to local time in the
    // test.
    const FusoUtc fuso;
    TPastaTemporaria pasta;
    const fs::path arquivo = pasta.Escrever("a.xml", "12345");
    std::tm quando{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    quando.tm_year = 2024 - 1900;
    quando.tm_mon = 2;
    quando.tm_mday = 15;
    quando.tm_hour = 14;
    quando.tm_min = 30;
    quando.tm_sec = 7;
    // timegm reads the fields as UTC, which matches the zone in force. The second entry is the
    // modification time, the one checked below.
    const timespec tempos[2] = {{::timegm(&quando), 0}, {::timegm(&quando), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0), 0);

    TFileSystemWindows sistema;
    const TFileInfo info = sistema.GetFileInfo(arquivo);
    EXPECT_TRUE(info.Exists);
    EXPECT_EQ(info.Size, 5);
    // The odd second is rounded down to a multiple of two: 7 / 2 gives 3, and 3 * 2 gives 6.
    EXPECT_EQ(TDataHora::De(info.Modified).FormatarDataHora(), "15/03/2024 14:30:06");

    const TFileInfo daPasta = sistema.GetFileInfo(pasta.Caminho());
    EXPECT_TRUE(daPasta.Exists);
    EXPECT_EQ(daPasta.Size, 0);

    // A missing path is reported through Exists with the other fields at zero, not by an
    // exception.
    const TFileInfo ausente = sistema.GetFileInfo(pasta.Caminho() / "nao-existe");
    EXPECT_FALSE(ausente.Exists);
    EXPECT_EQ(ausente.Size, 0);
    EXPECT_EQ(ausente.Modified, 0);
}

TEST(TFileSystemWindows, LeOsBytesSemConverter) {
    TPastaTemporaria pasta;
    // The byte order mark and the CRLF are what a text conversion would strip or rewrite.
    const std::string comBom = "\xEF\xBB\xBF<classe/>\r\n";
    const fs::path arquivo = pasta.Escrever("bom.xml", comBom);
    const fs::path vazio = pasta.Escrever("vazio.xml", "");

    TFileSystemWindows sistema;
    EXPECT_EQ(sistema.ReadAllText(arquivo), comBom);
    EXPECT_EQ(sistema.ReadAllBytes(arquivo), std::vector<uint8_t>(comBom.begin(), comBom.end()));
    EXPECT_TRUE(sistema.ReadAllBytes(vazio).empty());
    EXPECT_EQ(sistema.ReadAllText(vazio), "");

    const auto fluxo = sistema.OpenRead(arquivo);
    ASSERT_TRUE(fluxo);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*fluxo), {}), comBom);
}

TEST(TFileSystemWindows, LeArquivoAbertoParaEscritaPorOutro) {
    TPastaTemporaria pasta;
    const fs::path arquivo = pasta.Escrever("em-uso.xml", "antes");
    std::ofstream escritor(arquivo, std::ios::binary | std::ios::app);
    escritor << " e depois";
    // Without the flush the added text could still sit in the stream's buffer and be invisible to
    // the reader. The writer stays open during the read.
    escritor.flush();

    TFileSystemWindows sistema;
    EXPECT_EQ(sistema.ReadAllText(arquivo), "antes e depois");
}

TEST(TFileSystemWindows, RecusaComExcecaoOQueNaoEArquivoComum) {
    TPastaTemporaria pasta;
    const fs::path fifo = pasta.Caminho() / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // A FIFO without a writer must fail at once instead of blocking the read.
    const fs::path caminhos[] = {fifo, pasta.Caminho(), pasta.Caminho() / "nao-existe.xml"};
    TFileSystemWindows sistema;
    for (const auto& c : caminhos) {
        SCOPED_TRACE(c.string());
        EXPECT_THROW(sistema.ReadAllBytes(c), EArquivo);
        EXPECT_THROW(sistema.ReadAllText(c), EArquivo);
        EXPECT_THROW(sistema.OpenRead(c), EArquivo);
    }
    // The loop above already requires this path to raise, so the handler only has to check the
    // code and that the message names the file.
    try {
        sistema.ReadAllText(pasta.Caminho() / "nao-existe.xml");
    } catch (const EArquivo& e) {
        EXPECT_EQ(e.Codigo, "E-FS-002");
        EXPECT_NE(std::string(e.what()).find("nao-existe.xml"), std::string::npos);
    }
}

}  // namespace
}  // namespace quenvar
