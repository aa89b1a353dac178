/*
 * Exercises the text stores, one keeping each key as a file in a folder and one as a row in the
 * database, along with the lookup of the user's folders and the import of old files into the
 * database. A shared contract runs against both stores; the other tests pin where they differ,
 * such as the folder store ending each line in CR LF while the database returns the exact text.
 * Each test that writes or changes variables first creates a TAmbienteDados, since the default
 * folder and the database path are derived from the environment it sets. Expected file contents
 * are checked as raw bytes, apart from the store's own reading.
 */
#include "infra/armazem.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "domain/tipos.hpp"
#include "infra/pastas.hpp"
#include "infra/falha_escrita.hpp"

namespace quenvar {
namespace {

using teste::EscreverBytes;
using teste::LerBytes;
using teste::TAmbienteDados;
namespace fs = std::filesystem;

// Sorted because the order of directory_iterator is unspecified and the callers compare the whole
// list at once. Subfolders are listed by name too, but not entered.
std::vector<std::string> NomesNaPasta(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

TEST(PastaDados, SegueAsVariaveisDeAmbiente) {
    struct Caso {
        const char* nome;
        const char* appData;  // nullptr: unset
        const char* xdg;      // nullptr: unset
        std::string esperado;
    };
    TAmbienteDados ambiente;
    const std::string home = (ambiente.Raiz() / "home").string();
    // The order of choice is APPDATA, then XDG_DATA_HOME, then .local/share under HOME. An empty
    // or relative value counts as unset, so "./AppData" with "/dados/xdg" gives
    // /dados/xdg/Quenvar/. The result ends in one separator, whether or not the variable did.
    const Caso casos[] = {
        {"appdata", "/u/AppData/Roaming", nullptr, "/u/AppData/Roaming/Quenvar/"},
        {"appdata com barra", "/u/AppData/Roaming/", "/x", "/u/AppData/Roaming/Quenvar/"},
        {"appdata vazio e xdg", "", "/dados/xdg", "/dados/xdg/Quenvar/"},
        {"sem nenhum", nullptr, nullptr, home + "/.local/share/Quenvar/"},
        {"xdg relativo", nullptr, "relativo/xdg", home + "/.local/share/Quenvar/"},
        {"appdata relativo", "AppData/Roaming", nullptr, home + "/.local/share/Quenvar/"},
        {"appdata relativo e xdg", "./AppData", "/dados/xdg", "/dados/xdg/Quenvar/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both variables are set or cleared on each pass, or a value from one row would leak into
        // the next: the "/x" of the second row would spoil the fallback to HOME in the fourth.
        if (c.appData)
            ::setenv("APPDATA", c.appData, 1);
        else
            ::unsetenv("APPDATA");
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(PastaDados().string(), c.esperado);
    }
}

TEST(PastaDocumentos, LidaDoArquivoDoDesktop) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* esperado;  // empty: none
    };
    // $HOME is replaced only when it stands alone or is followed by a slash, so "$HOMEx" yields
    // nothing. A path that is still relative is refused, and a later assignment replaces an
    // earlier one. The row with escapes also covers leading spaces, a backslash before a quote and
    // a CR at the end of the line.
    const Caso casos[] = {
        {"home", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", "/home/ana/Documentos"},
        {"absoluta", "XDG_DOCUMENTS_DIR=\"/dados/docs\"", "/dados/docs"},
        {"so o home", "XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ana"},
        {"escapes e espacos", "  XDG_DOCUMENTS_DIR=\"$HOME/Meus \\\"Docs\\\"\"\r\n",
         "/home/ana/Meus \"Docs\""},
        {"a ultima vale", "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
        {"comentada", "# XDG_DOCUMENTS_DIR=\"/a\"\n", ""},
        {"relativa", "XDG_DOCUMENTS_DIR=\"Documentos\"\n", ""},
        {"outra variavel", "XDG_DOCUMENTS_DIRX=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", ""},
        {"$HOME colado", "XDG_DOCUMENTS_DIR=\"$HOMEx\"\n", ""},
        {"vazio", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(DocumentosDeUserDirs(c.texto, "/home/ana").string(), c.esperado);
    }
}

TEST(TArmazemAppData, ChaveNuncaSaiDaPasta) {
    TAmbienteDados ambiente;
    const TArmazemAppData armazem(ambiente.Raiz() / "base");
    // Joining with an empty name adds a final separator, and path comparison tells "base" from
    // "base/", so this requires the folder to end in one.
    EXPECT_EQ(armazem.Pasta(), ambiente.Raiz() / "base" / "");
    struct Caso {
        const char* chave;
        const char* relativo;
    };
    // Each ".." becomes "_", which keeps the depth but cannot climb: "sub/../../x" turns into
    // sub/_/_/x, and "...json" into "_.json" because its first two dots are replaced. A key that
    // starts at a root or a drive keeps only its last name, so "C:\temp\x.json" is just x.json.
    // Backslashes separate folders as slashes do.
    const Caso casos[] = {
        {"config.ini", "config.ini"},   {"../x.json", "_/x.json"},    {"..\\..\\x.json", "_/_/x.json"},
        {"C:\\temp\\x.json", "x.json"}, {"/x.json", "x.json"},        {"/etc/passwd", "passwd"},
        {"\\x.json", "x.json"},         {"a/b.json", "a/b.json"},     {"a\\b.json", "a/b.json"},
        {"...json", "_.json"},          {"sub/../../x", "sub/_/_/x"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(armazem.CaminhoDaChave(c.chave), armazem.Pasta() / c.relativo);
    }
}

// What both stores promise for any key.
void ConfereContrato(IArmazemTexto& armazem) {
    // Needs a store without these keys. Reading an absent key gives empty text and deleting it
    // does nothing, so callers need no check beforehand.
    EXPECT_FALSE(armazem.Existe("grupos.json"));
    EXPECT_EQ(armazem.Ler("grupos.json"), "");
    armazem.Excluir("grupos.json");

    // The texts here end in CR LF on purpose: the folder store would add it otherwise, and the two
    // stores would no longer return the same text.
    armazem.Gravar("grupos.json", "[1]\r\n");
    EXPECT_TRUE(armazem.Existe("grupos.json"));
    EXPECT_EQ(armazem.Ler("grupos.json"), "[1]\r\n");
    armazem.Gravar("grupos.json", "{\"a\": \"Jos\xC3\xA9\"}\r\n");
    EXPECT_EQ(armazem.Ler("grupos.json"), "{\"a\": \"Jos\xC3\xA9\"}\r\n");
    EXPECT_FALSE(armazem.Existe("marcacoes.json"));

    // An empty document and an absent one read the same, so Existe is what tells them apart.
    armazem.Gravar("vazio.json", "");
    EXPECT_TRUE(armazem.Existe("vazio.json"));
    EXPECT_EQ(armazem.Ler("vazio.json"), "");

    armazem.Excluir("grupos.json");
    EXPECT_FALSE(armazem.Existe("grupos.json"));
    EXPECT_EQ(armazem.Ler("grupos.json"), "");
}

TEST(IArmazemTexto, AsDuasImplementacoesCumpremOContrato) {
    TAmbienteDados ambiente;
    {
        SCOPED_TRACE("pasta");
        TArmazemAppData armazem(ambiente.Raiz() / "pasta");
        ConfereContrato(armazem);
    }
    {
        SCOPED_TRACE("banco");
        // Declared before the store that works on it, so the database is destroyed after the
        // store.
        TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
        TArmazemSqlite armazem(banco);
        ConfereContrato(armazem);
    }
}

TEST(TArmazemAppData, LinhasEmCrLfEMarcaDeOrdem) {
    TAmbienteDados ambiente;
    TArmazemAppData armazem(ambiente.Raiz());
    // Two lines go in with a single LF between them, and both come out ended by CR LF, the last
    // one included.
    armazem.Gravar("a.json", "a\nb");
    EXPECT_EQ(LerBytes(ambiente.Raiz() / "a.json"), "a\r\nb\r\n");
    EXPECT_EQ(armazem.Ler("a.json"), "a\r\nb\r\n");
    // A lone CR is a line break as well, the blank line survives, and a text already ending in a
    // break gets no second one.
    armazem.Gravar("a.json", "x\ry\r\n\r\nz\r\n");
    EXPECT_EQ(armazem.Ler("a.json"), "x\r\ny\r\n\r\nz\r\n");

    struct Caso {
        const char* nome;
        std::string bytes;
        std::string texto;
    };
    // The UTF-16 rows give their length because a plain literal would stop at the first zero byte.
    // In the big-endian row, D83D and DE00 form one surrogate pair, U+1F600, which becomes four
    // UTF-8 bytes. The empty file stays empty: no line ending is added to it.
    const Caso casos[] = {
        {"utf-8 com marca", "\xEF\xBB\xBF{\"n\":\"\xC3\xA7\"}", "{\"n\":\"\xC3\xA7\"}\r\n"},
        {"utf-16le", std::string("\xFF\xFE{\0\xE7\0}\0\n\0", 10), "{\xC3\xA7}\r\n"},
        {"utf-16be", std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), "a\xF0\x9F\x98\x80\r\n"},
        {"sem marca", "a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"vazio", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Written around the store, so the decoding and the line endings seen next come from Ler
        // and not from Gravar.
        EscreverBytes(ambiente.Raiz() / "legado.json", c.bytes);
        EXPECT_EQ(armazem.Ler("legado.json"), c.texto);
    }
}

TEST(TArmazemAppData, SubpastaPastaComNomeDeChaveEGravacaoSubstituta) {
    TAmbienteDados ambiente;
    TArmazemAppData armazem(ambiente.Raiz() / "dados");
    armazem.Gravar("sub/a.json", "1");
    EXPECT_TRUE(fs::is_regular_file(ambiente.Raiz() / "dados" / "sub" / "a.json"));
    // The same document is reached with either separator, since both keys map to one path.
    EXPECT_EQ(armazem.Ler("sub\\a.json"), "1\r\n");

    // A folder with the key's name is not a document.
    fs::create_directories(ambiente.Raiz() / "dados" / "pasta.json");
    // For such a key, reading and deleting behave as if it were absent, and the folder survives
    // the deletion; only writing reports an error, as EArmazem.
    EXPECT_FALSE(armazem.Existe("pasta.json"));
    EXPECT_EQ(armazem.Ler("pasta.json"), "");
    armazem.Excluir("pasta.json");
    EXPECT_TRUE(fs::is_directory(ambiente.Raiz() / "dados" / "pasta.json"));
    try {
        armazem.Gravar("pasta.json", "x");
        ADD_FAILURE() << "gravou sobre uma pasta";
    } catch (const EArmazem& e) {
        EXPECT_EQ(e.Codigo, "armazem_gravacao");
    }

    // Replacing a document leaves only the document: no temporary file.
    armazem.Gravar("b.json", "antigo");
    armazem.Gravar("b.json", "novo");
    EXPECT_EQ(NomesNaPasta(ambiente.Raiz() / "dados"),
              (std::vector<std::string>{"b.json", "pasta.json", "sub"}));
    EXPECT_EQ(armazem.Ler("b.json"), "novo\r\n");
}

TEST(TArmazemAppData, GravacaoQueFalhaNaoEstragaODocumento) {
    TAmbienteDados ambiente;
    TArmazemAppData armazem(ambiente.Raiz() / "dados");
    // Gives the failing write below an earlier version that it could destroy.
    armazem.Gravar("c.json", "bom");
    // The disk fills up midway through the new text: the stored document
    // stays whole and no temporary file is left.
    EXPECT_EQ(teste::CodigoSobLimiteDeArquivo([&] { armazem.Gravar("c.json", std::string(4096, 'n')); }),
              "armazem_gravacao");
    EXPECT_EQ(armazem.Ler("c.json"), "bom\r\n");
    EXPECT_EQ(teste::EntradasDaPasta(ambiente.Raiz() / "dados"), std::vector<std::string>{"c.json"});
}

TEST(TArmazemSqlite, TextoExatoChavesComCaixaEUmaLinhaPorChave) {
    TAmbienteDados ambiente;
    TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
    // The store's clock reads this variable by reference, so assigning to it later moves the time
    // of the next write. It is declared before the store so that it outlives the clock.
    double agora = TDataHora::DeCampos(2024, 5, 1, 8, 0, 0).Valor;
    TArmazemSqlite armazem(banco, [&agora] { return agora; });

    armazem.Gravar("config.ini", "a\nb");
    EXPECT_EQ(armazem.Ler("config.ini"), "a\nb");  // returned exactly as stored
    // Keys differ by letter case here, so "Config.ini" is a second document and writing it leaves
    // the first alone.
    EXPECT_FALSE(armazem.Existe("Config.ini"));
    armazem.Gravar("Config.ini", "outro");
    EXPECT_EQ(armazem.Ler("config.ini"), "a\nb");

    agora = TDataHora::DeCampos(2024, 5, 2, 17, 30, 5).Valor;
    armazem.Gravar("config.ini", "segundo");
    auto consulta =
        banco.NovaConsulta("SELECT conteudo, atualizado_em FROM armazem WHERE chave = 'config.ini'");
    // One row with the second text and the second time shows that the rewrite updated the row
    // instead of adding another. The three writes of this test leave two rows, one for each
    // spelling of the key.
    ASSERT_TRUE(consulta->Proxima());
    EXPECT_EQ(consulta->Texto(0), "segundo");
    EXPECT_EQ(consulta->Texto(1), "2024-05-02 17:30:05");
    EXPECT_FALSE(consulta->Proxima());
    EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM armazem", 0), 2);
}

TEST(TArmazemAppData, SemPastaUsaAPastaDeDados) {
    TAmbienteDados ambiente;
    // Both stores are built without a folder and resolve it through PastaDados, so what one writes
    // the other reads. The environment has to be set up before them, or they would point at the
    // real user folder.
    TArmazemAppData um;
    TArmazemAppData outro;
    EXPECT_EQ(um.Pasta(), PastaDados());
    um.Gravar("config.ini", "[App]");
    EXPECT_EQ(outro.Ler("config.ini"), "[App]\r\n");
    EXPECT_FALSE(fs::exists(CaminhoBanco()));  // a folder store never opens the database
}

TEST(MigrarArquivosLegados, ImportaUmaVezEMarcaOsArquivos) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "dados";
    // Two files to import, beside a file with another extension and two folders, one of them named
    // like a document, which have to stay as they are.
    EscreverBytes(pasta / "config.ini", "[PGD]\nRaiz=/pgd");
    EscreverBytes(pasta / "GRUPOS.JSON", "\xEF\xBB\xBF[]");
    EscreverBytes(pasta / "notas.txt", "nada");
    fs::create_directories(pasta / "logs");
    fs::create_directories(pasta / "pasta.json");
    TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
    TArmazemSqlite armazem(banco);

    // The result counts the imported files. GRUPOS.JSON is stored under its lowercase key, with
    // the byte order mark dropped and the line ending added, while the renamed file keeps its
    // original case.
    EXPECT_EQ(MigrarArquivosLegados(banco, pasta), 2);
    EXPECT_EQ(armazem.Ler("config.ini"), "[PGD]\r\nRaiz=/pgd\r\n");
    EXPECT_EQ(armazem.Ler("grupos.json"), "[]\r\n");
    EXPECT_FALSE(armazem.Existe("GRUPOS.JSON"));
    EXPECT_EQ(NomesNaPasta(pasta), (std::vector<std::string>{"GRUPOS.JSON.migrado", "config.ini.migrado",
                                                             "logs", "notas.txt", "pasta.json"}));

    // The first run renamed both files with the .migrado ending, so a second run finds nothing to
    // import and the two rows remain. A missing folder also counts as nothing to do, not as an
    // error.
    EXPECT_EQ(MigrarArquivosLegados(banco, pasta), 0);
    EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM armazem", 0), 2);
    EXPECT_EQ(MigrarArquivosLegados(banco, ambiente.Raiz() / "inexistente"), 0);
}

TEST(MigrarArquivosLegados, NuncaSobrescreveOQueJaExiste) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "dados";
    TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
    TArmazemSqlite armazem(banco);
    // Stored first, under the lowercase key that Marcacoes.json maps to, so the file meets a
    // document that already exists.
    armazem.Gravar("marcacoes.json", "novo");
    EscreverBytes(pasta / "Marcacoes.json", "velho");
    // An older copy already set aside keeps its place and its content.
    EscreverBytes(pasta / "chaveiro.json", "chaveiro atual");
    EscreverBytes(pasta / "chaveiro.json.migrado", "chaveiro antigo");

    // Only chaveiro.json is counted. Marcacoes.json is neither imported nor renamed, so its old
    // text can still be found in the folder.
    EXPECT_EQ(MigrarArquivosLegados(banco, pasta), 1);
    EXPECT_EQ(armazem.Ler("marcacoes.json"), "novo");
    EXPECT_EQ(LerBytes(pasta / "Marcacoes.json"), "velho");
    EXPECT_EQ(armazem.Ler("chaveiro.json"), "chaveiro atual\r\n");
    EXPECT_EQ(LerBytes(pasta / "chaveiro.json.migrado"), "chaveiro antigo");
    // The name it would be moved to is taken, so the imported file stays where it was.
    EXPECT_TRUE(fs::exists(pasta / "chaveiro.json"));

    // The file left behind is seen again on this run, but its key is now in the database, so it is
    // skipped and the count is 0.
    EXPECT_EQ(MigrarArquivosLegados(banco, pasta), 0);
    EXPECT_EQ(armazem.Ler("chaveiro.json"), "chaveiro atual\r\n");
}

}  // namespace
}  // namespace quenvar
