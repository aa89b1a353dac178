/*
 * Checks how settings kept as INI text in a store are parsed, normalized, changed and written
 * back. A settings object reads the store on its first getter, while a setter reads the text
 * again, changes its own keys and writes the whole document. The tests therefore compare the
 * stored text with one expected layout, and often build a second object over the same store to see
 * what was really kept. In-memory stores count reads and writes and can be told to fail; two tests
 * use a real SQLite database instead.
 */
#include "infra/config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "apoio/armazem_memoria.hpp"

namespace quenvar {
namespace {

// Builds the exact document a save must produce: nine keys in a fixed order, CRLF line ends, a
// blank line between sections, and a key with an empty value rather than a missing one. The
// arguments are adjacent strings of one type, so two swapped values still compile and show up only
// as a failed comparison.
std::string TextoCompleto(const std::string& raiz, const std::string& versao, const std::string& tema,
                          const std::string& servidor, const std::string& chave, const std::string& nome,
                          const std::string& nuvem, const std::string& canal, const std::string& origem) {
    return "[PGD]\r\nRaiz=" + raiz + "\r\n\r\n[App]\r\nVersao=" + versao + "\r\nTema=" + tema +
           "\r\n\r\n[Plataforma]\r\nServidor=" + servidor + "\r\nChaveApi=" + chave + "\r\nNome=" + nome +
           "\r\n\r\n[Cofre]\r\nNuvem=" + nuvem + "\r\n\r\n[Atualizacao]\r\nCanal=" + canal +
           "\r\nOrigem=" + origem + "\r\n";
}

// Fixes the reading rules of the parser. Section and key match without case, and the first line
// that has the key and an equals sign wins, even when its section is split in two. The default
// stands for an absent key, not an empty one: "Tema=" gives "".
TEST(LerValorIni, Casos) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* secao;
        const char* chave;
        const char* esperado;
    };
    // In "colchete aberto" the line "[App" has no closing bracket, so it opens no section and
    // Raiz=r still belongs to PGD. In "igual no valor" the first equals sign splits the line, so
    // ChaveApi=a=b= gives "a=b=". In "cr sozinho" a lone CR ends a line, or Versao would be
    // swallowed by the value of Tema.
    const Caso casos[] = {
        {"simples", "[PGD]\r\nRaiz=C:\\A", "PGD", "Raiz", "C:\\A"},
        {"caixa e espacos", "  [pgd]  \n  rAiZ  =  C:\\A  \n", "PGD", "Raiz", "C:\\A"},
        {"cr sozinho", "[App]\rTema=escuro\rVersao=1.0.0", "App", "Versao", "1.0.0"},
        {"texto vazio", "   \r\n", "PGD", "Raiz", "padrao"},
        {"outra secao", "[App]\nRaiz=x", "PGD", "Raiz", "padrao"},
        {"sem igual", "[PGD]\nRaiz\nRaiz=y", "PGD", "Raiz", "y"},
        {"primeira ganha", "[PGD]\nRaiz=a\nRaiz=b", "PGD", "Raiz", "a"},
        {"secao repetida", "[PGD]\nX=1\n[App]\nTema=t\n[PGD]\nRaiz=r", "PGD", "Raiz", "r"},
        {"colchete aberto", "[PGD]\n[App\nRaiz=r", "PGD", "Raiz", "r"},
        {"comentarios", "[PGD]\n;Raiz=a\n#Raiz=b\nRaiz=c", "PGD", "Raiz", "c"},
        {"sem comentario na linha", "[PGD]\nRaiz=C:\\A ; x", "PGD", "Raiz", "C:\\A ; x"},
        {"aspas ficam", "[PGD]\nRaiz=\"C:\\A\"", "PGD", "Raiz", "\"C:\\A\""},
        {"igual no valor", "[Plataforma]\nChaveApi=a=b=", "Plataforma", "ChaveApi", "a=b="},
        {"valor vazio", "[App]\nTema=", "App", "Tema", ""},
        {"nome da secao sem aparar", "[ PGD ]\nRaiz=r", "PGD", "Raiz", "padrao"},
        {"antes de qualquer secao", "Raiz=r\n[PGD]", "PGD", "Raiz", "padrao"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(LerValorIni(c.texto, c.secao, c.chave, "padrao"), c.esperado);
    }
}

// The text is trimmed and compared without case against a short list of true words; what is not on
// it is false, including "yes", "2" and "verdadeiro". An unknown word therefore turns a setting
// off rather than failing.
TEST(TextoParaBooleano, Casos) {
    struct Caso {
        const char* texto;
        bool valor;
    };
    const Caso casos[] = {{"1", true},  {" SIM ", true}, {"True", true}, {"\tsim\r", true},    {"yes", false},
                          {"2", false}, {"", false},     {"0", false},   {"verdadeiro", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaBooleano(c.texto), c.valor);
    }
}

// Building the object must not touch the store, which is why the counter is checked before the
// first getter. A missing document still counts as loaded, with defaults.
TEST(TConfigApp, SemConfigUsaPadroesEOPrimeiroSetterEscreveTudo) {
    auto armazem = std::make_shared<teste::TArmazemEmMemoria>();
    TConfigApp config(armazem);
    EXPECT_FALSE(config.Carregado());
    EXPECT_EQ(armazem->leituras, 0);
    EXPECT_EQ(config.RaizPGD(), "");
    EXPECT_EQ(config.Canal(), "estavel");
    EXPECT_FALSE(config.BackupNaNuvem());
    EXPECT_FALSE(config.PlataformaConfigurada());
    EXPECT_EQ(config.Origem(), "");
    EXPECT_TRUE(config.Carregado());

    config.DefinirVersao(" 0.2.1 ");
    // The channel is stored empty although Canal() answered "estavel": that default is applied
    // when the value is asked for and is not written. The theme differs, since its default "claro"
    // does go into the text.
    EXPECT_EQ(armazem->textos["config.ini"], TextoCompleto("", "0.2.1", "claro", "", "", "", "0", "", ""));
    // A setter reads the stored text afresh before changing its key.
    EXPECT_EQ(armazem->leituras, 2);
}

TEST(TConfigApp, NormalizaAoCarregar) {
    auto armazem = teste::ArmazemEmMemoriaCom(
        "config.ini",
        "[pgd]\nraiz=C:\\Dados\\\\\n[plataforma]\nservidor = srv/api//\nCHAVEAPI=k1\nNome=\n"
        "[Cofre]\nNuvem= SIM \n[Atualizacao]\nCanal= Previa \nOrigem= Loja \n[App]\nTema=\n");
    TConfigApp config(armazem);
    // The folder loses one trailing separator and no more: two backslashes at the end become one.
    // The server address loses every trailing slash, so "srv/api//" becomes "srv/api".
    EXPECT_EQ(config.RaizPGD(), "C:\\Dados\\");
    EXPECT_EQ(config.Servidor(), "srv/api");
    EXPECT_EQ(config.ChaveApi(), "k1");
    EXPECT_EQ(config.Nome(), "");
    // A server and a key are enough for the platform to count as configured; the name is empty
    // here.
    EXPECT_TRUE(config.PlataformaConfigurada());
    EXPECT_TRUE(config.BackupNaNuvem());
    EXPECT_EQ(config.Canal(), "previa");
    EXPECT_EQ(config.Origem(), "loja");
    EXPECT_EQ(armazem->leituras, 1);

    config.DefinirBackupNaNuvem(false);
    // The theme stays empty because the stored text had the key with no value; "claro" replaces
    // only a key that is absent. The other values go back in normalized form, such as "previa" for
    // " Previa ".
    EXPECT_EQ(armazem->textos["config.ini"],
              TextoCompleto("C:\\Dados\\", "", "", "srv/api", "k1", "", "0", "previa", "loja"));
}

// A save rebuilds the document from the known keys, so comments, the section [Outra] and the
// second Raiz are lost. The unknown channel is the exception: it reads as "estavel" but "beta" is
// written back, so a save for another reason does not erase it.
TEST(TConfigApp, SalvarDescartaOQueNaoConheceEMantemCanalDesconhecido) {
    auto armazem = teste::ArmazemEmMemoriaCom("config.ini",
                                              "; "
                                              "comentario\n[Outra]\nX=1\n[PGD]\nRaiz=/a/\nRaiz=/"
                                              "b\n[Atualizacao]\nCanal=beta\n[Cofre]\nNuvem=yes\n");
    TConfigApp config(armazem);
    EXPECT_EQ(config.Canal(), "estavel");
    EXPECT_FALSE(config.BackupNaNuvem());
    // Setting the folder to its own value is just a way to trigger a write through a setter.
    config.DefinirRaizPGD(config.RaizPGD());
    EXPECT_EQ(armazem->textos["config.ini"], TextoCompleto("/a", "", "claro", "", "", "", "0", "beta", ""));
}

TEST(TConfigApp, Setters) {
    struct Caso {
        const char* nome;
        std::function<void(TConfigApp&)> definir;
        // Reads the result as text, so one table can hold folder, flag and combined cases; it runs
        // on the object that was changed and on a fresh one.
        std::function<std::string(TConfigApp&)> ler;
        const char* esperado;
    };
    const Caso casos[] = {
        {"raiz", [](TConfigApp& c) { c.DefinirRaizPGD("  /pgd/irpf/ "); },
         [](TConfigApp& c) { return c.RaizPGD(); }, "/pgd/irpf"},
        {"raiz windows", [](TConfigApp& c) { c.DefinirRaizPGD("C:\\Arquivos\\"); },
         [](TConfigApp& c) { return c.RaizPGD(); }, "C:\\Arquivos"},
        {"servidor", [](TConfigApp& c) { c.DefinirServidor(" https://srv/api/// "); },
         [](TConfigApp& c) { return c.Servidor(); }, "https://srv/api"},
        {"canal previa", [](TConfigApp& c) { c.DefinirCanal(" PREVIA "); },
         [](TConfigApp& c) { return c.Canal(); }, "previa"},
        {"canal outro", [](TConfigApp& c) { c.DefinirCanal("beta"); },
         [](TConfigApp& c) { return c.Canal(); }, "estavel"},
        {"nuvem", [](TConfigApp& c) { c.DefinirBackupNaNuvem(true); },
         [](TConfigApp& c) { return std::string(c.BackupNaNuvem() ? "sim" : "nao"); }, "sim"},
        {"plataforma",
         [](TConfigApp& c) { c.DefinirPlataforma("https://srv/", " chave ", " Escrit\xC3\xB3rio Silva "); },
         [](TConfigApp& c) { return c.Servidor() + "|" + c.ChaveApi() + "|" + c.Nome(); },
         "https://srv|chave|Escrit\xC3\xB3rio Silva"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto armazem = std::make_shared<teste::TArmazemEmMemoria>();
        TConfigApp config(armazem);
        c.definir(config);
        // One setter means one write, also for DefinirPlataforma, which changes three keys: they
        // must reach the store together.
        EXPECT_EQ(armazem->gravacoes, 1);
        EXPECT_EQ(c.ler(config), c.esperado);
        TConfigApp relida(armazem);  // what was stored reads back the same
        EXPECT_EQ(c.ler(relida), c.esperado);
    }
}

// A value holding a line break could otherwise start a section or key of its own when the text is
// read again.
TEST(TConfigApp, QuebrasDeLinhaNaoInjetamChavesNemSecoes) {
    auto armazem = teste::ArmazemEmMemoriaCom("config.ini", "[PGD]\nRaiz=/pgd\n");
    TConfigApp config(armazem);
    config.DefinirPlataforma("https://srv\r\n[PGD]\r\nRaiz=/invasor", "k\ney\x01", "Nome\rTema=escuro\x7F");
    const std::string texto = armazem->textos["config.ini"];
    // Each CR and each LF becomes one space, so "\r\n" leaves two. The control characters at the
    // end of the key and of the name leave no trailing space.
    EXPECT_EQ(texto, TextoCompleto("/pgd", "", "claro", "https://srv  [PGD]  Raiz=/invasor", "k ey",
                                   "Nome Tema=escuro", "0", "", ""));
    TConfigApp relida(armazem);
    EXPECT_EQ(relida.RaizPGD(), "/pgd");
    EXPECT_EQ(relida.ChaveApi(), "k ey");
    // "Tema=escuro" stays inside the value of Nome, so the real theme is unchanged.
    EXPECT_EQ(LerValorIni(texto, "App", "Tema", ""), "claro");
}

// A save writes DEL and other control characters as spaces; what was read
// must already be what the save writes, or a save changes a setting (a
// channel "previa" + DEL read as "estavel" became "previa").
TEST(TConfigApp, SalvarNaoMudaNadaDoQueFoiLido) {
    struct Caso {
        const char* nome;
        std::string ini;
    };
    const Caso casos[] = {
        {"del-no-fim-do-canal", "[Atualizacao]\nCanal=PREVIA\x7F\n"},
        {"del-no-fim-do-servidor", "[Plataforma]\nServidor=https://srv/\x7F\nNome=a\x7F\x7F\n"},
        {"del-no-meio", "[App]\nVersao=0.2\x7F.1\n[PGD]\nRaiz=/a/\x7F\n"},
        {"achado-do-fuzzer", teste::LerBytes(std::filesystem::path(QUENVAR_DADOS_TESTE) / "infra" /
                                             "config-del-no-fim-do-canal.ini")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto armazem = teste::ArmazemEmMemoriaCom("config.ini", c.ini);
        TConfigApp lida(armazem);
        // The values are compared before and after instead of with fixed texts, so the case loaded
        // from a file needs no expected values here. The theme is not among them.
        const std::vector<std::string> antes = {
            lida.RaizPGD(), lida.Versao(), lida.Servidor(), lida.ChaveApi(),
            lida.Nome(),    lida.Canal(),  lida.Origem(),   lida.BackupNaNuvem() ? "1" : "0"};
        lida.Salvar();
        TConfigApp relida(armazem);
        const std::vector<std::string> depois = {
            relida.RaizPGD(), relida.Versao(), relida.Servidor(), relida.ChaveApi(),
            relida.Nome(),    relida.Canal(),  relida.Origem(),   relida.BackupNaNuvem() ? "1" : "0"};
        EXPECT_EQ(antes, depois);
    }
}

TEST(TConfigApp, LeituraQueFalhaNaoApagaOQueEstaGuardado) {
    const std::string guardado = "[PGD]\r\nRaiz=/pgd\r\n[Plataforma]\r\nChaveApi=segredo\r\n";
    auto armazem = teste::ArmazemEmMemoriaCom("config.ini", guardado);
    armazem->falharLeitura = true;
    TConfigApp config(armazem);
    EXPECT_THROW(config.ChaveApi(), EQuenvar);
    // A failed read must not mark the object as loaded, or its defaults would pass for stored
    // settings.
    EXPECT_FALSE(config.Carregado());
    // The setter needs the stored text first, so it fails before writing; going on with defaults
    // would have erased the key "segredo".
    EXPECT_THROW(config.DefinirVersao("0.3.0"), EQuenvar);
    EXPECT_EQ(armazem->gravacoes, 0);
    EXPECT_EQ(armazem->textos["config.ini"], guardado);

    // Once the store answers again, the stored values are the ones kept.
    armazem->falharLeitura = false;
    config.DefinirVersao("0.3.0");
    EXPECT_EQ(armazem->textos["config.ini"],
              TextoCompleto("/pgd", "0.3.0", "claro", "", "segredo", "", "0", "", ""));
}

// Salvar on an object that has read nothing yet writes the stored settings
// back, never the defaults; when the read fails nothing is written.
TEST(TConfigApp, SalvarAntesDeLerNaoApagaOQueEstaGuardado) {
    const std::string guardado =
        "[PGD]\r\nRaiz=/pgd\r\n[Plataforma]\r\nServidor=https://srv\r\nChaveApi=k\r\n";
    auto armazem = teste::ArmazemEmMemoriaCom("config.ini", guardado);
    armazem->falharLeitura = true;
    // The temporary has read nothing, so Salvar itself must load before it can write.
    EXPECT_THROW(TConfigApp(armazem).Salvar(), EQuenvar);
    EXPECT_EQ(armazem->gravacoes, 0);

    armazem->falharLeitura = false;
    TConfigApp(armazem).Salvar();
    EXPECT_EQ(armazem->textos["config.ini"],
              TextoCompleto("/pgd", "", "claro", "https://srv", "k", "", "0", "", ""));
}

// Every getter of a settings object, in one text.
std::string TodosOsValores(TConfigApp& c) {
    return c.RaizPGD() + "|" + c.Versao() + "|" + c.Servidor() + "|" + c.ChaveApi() + "|" + c.Nome() + "|" +
           (c.BackupNaNuvem() ? "1" : "0") + "|" + c.Canal();
}

// A setter whose save fails leaves the object showing what the store holds,
// also when the object had read the settings before.
TEST(TConfigApp, GravacaoQueFalhaDeixaOObjetoComoOArmazem) {
    const std::string guardado = TextoCompleto("/antes", "0.2.0", "claro", "https://antes", "chave-antes",
                                               "Antes", "0", "estavel", "");
    const std::string esperado = "/antes|0.2.0|https://antes|chave-antes|Antes|0|estavel";
    struct Caso {
        const char* nome;
        std::function<void(TConfigApp&)> definir;
    };
    const Caso casos[] = {
        {"raiz", [](TConfigApp& c) { c.DefinirRaizPGD("/depois"); }},
        {"versao", [](TConfigApp& c) { c.DefinirVersao("0.3.0"); }},
        {"servidor", [](TConfigApp& c) { c.DefinirServidor("https://depois"); }},
        {"plataforma",
         [](TConfigApp& c) { c.DefinirPlataforma("https://depois", "chave-depois", "Depois"); }},
        {"nuvem", [](TConfigApp& c) { c.DefinirBackupNaNuvem(true); }},
        {"canal", [](TConfigApp& c) { c.DefinirCanal("previa"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto armazem = teste::ArmazemEmMemoriaCom("config.ini", guardado);
        TConfigApp config(armazem);
        // This call also loads the object before writes start to fail, so a setter has old values
        // in memory that it could leave wrongly changed.
        ASSERT_EQ(TodosOsValores(config), esperado);
        armazem->falharGravacao = true;
        EXPECT_THROW(c.definir(config), EQuenvar);
        EXPECT_EQ(TodosOsValores(config), esperado);
        EXPECT_EQ(armazem->textos["config.ini"], guardado);
    }

    // The database refuses the write: the transaction is rolled back and the
    // object shows the stored folder, not the one that failed.
    teste::TAmbienteDados ambiente;
    TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
    auto armazem = std::make_shared<TArmazemSqlite>(banco);
    TConfigApp(armazem).DefinirRaizPGD("/antes");
    // The trigger fires on updates, so the row has to exist already, which the write just above
    // ensures. RAISE(ABORT) undoes the statement but leaves an open transaction open; the rollback
    // checked at the end is the program's own work.
    banco.Executar(
        "CREATE TRIGGER recusa BEFORE UPDATE ON armazem BEGIN SELECT RAISE(ABORT, 'recusada'); END");
    TConfigApp config(armazem);
    ASSERT_EQ(config.RaizPGD(), "/antes");
    EXPECT_THROW(config.DefinirRaizPGD("/depois"), EBancoErro);
    EXPECT_EQ(config.RaizPGD(), "/antes");
    EXPECT_FALSE(banco.TransacaoAtiva());
}

// A setter changes its own keys only: what another object (another running
// copy) stored meanwhile survives. A whole save still writes every key from
// the saving object, so the later save wins.
TEST(TConfigApp, SetterGuardaOQueOutroObjetoGravouESalvarInteiroVence) {
    auto armazem = teste::ArmazemEmMemoriaCom("config.ini", "[PGD]\nRaiz=/antiga\n");
    TConfigApp a(armazem);
    TConfigApp b(armazem);
    // Both objects must load now. From here b holds an empty platform in memory, and its later
    // setters would erase a's key if they wrote from memory.
    EXPECT_EQ(a.RaizPGD(), "/antiga");
    EXPECT_EQ(b.RaizPGD(), "/antiga");
    a.DefinirPlataforma("https://srv", "chave-nova", "Escritorio");
    b.DefinirRaizPGD("/nova");
    b.DefinirCanal("previa");
    TConfigApp c(armazem);
    EXPECT_EQ(c.ChaveApi(), "chave-nova");
    EXPECT_EQ(c.RaizPGD(), "/nova");
    EXPECT_EQ(c.Canal(), "previa");

    a.Salvar();  // a's values, read before b's changes: the later save wins
    TConfigApp d(armazem);
    EXPECT_EQ(d.RaizPGD(), "/antiga");
    EXPECT_EQ(d.Canal(), "estavel");
    // The key survives because a set it itself, not because a whole save merges with the store.
    EXPECT_EQ(d.ChaveApi(), "chave-nova");
}

TEST(TConfigApp, SobreOArmazemDoBanco) {
    teste::TAmbienteDados ambiente;
    TBancoQuenvar banco(ambiente.Raiz() / "quenvar.db");
    auto armazem = std::make_shared<TArmazemSqlite>(banco);
    TConfigApp(armazem).DefinirPlataforma("https://srv/", "k", "Escrit\xC3\xB3rio");
    TConfigApp config(armazem);
    EXPECT_TRUE(config.PlataformaConfigurada());
    EXPECT_EQ(config.Nome(), "Escrit\xC3\xB3rio");
    // Seven characters are the five of "[PGD]" plus CR and LF, so this also shows that the
    // database keeps the line ends unchanged.
    EXPECT_EQ(banco.ValorTexto("SELECT substr(conteudo, 1, 7) FROM armazem WHERE chave = 'config.ini'", ""),
              "[PGD]\r\n");
}

}  // namespace
}  // namespace quenvar
