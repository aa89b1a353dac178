#include "infra/db.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ambiente_dados.hpp"
#include "domain/tipos.hpp"
#include "infra/armazem.hpp"

// A moment of a test's own just before the next change of a file's mode by
// name in this process, once: where the open has read what the database
// holds and is about to make it the user's alone. Every other call is the
// system's own.
std::function<void()> gAntesDoProximoChmod;

extern "C" int chmod(const char* caminho, mode_t modo) noexcept {
    using TChmod = int (*)(const char*, mode_t);
    static const auto sistema = reinterpret_cast<TChmod>(::dlsym(RTLD_NEXT, "chmod"));
    if (gAntesDoProximoChmod) std::exchange(gAntesDoProximoChmod, nullptr)();
    return sistema(caminho, modo);
}

namespace quenvar {
namespace {

using teste::CriarBancoBruto;
using teste::EscreverBytes;
using teste::LerBytes;
using teste::TAmbienteDados;
namespace fs = std::filesystem;

bool TemObjeto(TBancoQuenvar& banco, const std::string& nome) {
    auto consulta = banco.NovaConsulta("SELECT count(*) FROM sqlite_master WHERE name = :n");
    consulta->DefinirTexto("n", nome);
    return consulta->Proxima() && consulta->Inteiro(0) == 1;
}

// The tables of an older program version, with a few rows in them.
const char* const kBancoVersao1 =
    "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL);"
    "CREATE TABLE preco_item (item TEXT PRIMARY KEY, centavos INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT "
    "NULL "
    "DEFAULT 1);"
    "CREATE TABLE honorario (cpf TEXT NOT NULL, exercicio INTEGER NOT NULL, centavos INTEGER, observacao "
    "TEXT NOT "
    "NULL DEFAULT '', PRIMARY KEY (cpf, exercicio));"
    "CREATE TABLE fechamento (cpf TEXT NOT NULL, exercicio INTEGER NOT NULL, fechado_em TEXT, centavos "
    "INTEGER, "
    "observacao TEXT NOT NULL DEFAULT '', PRIMARY KEY (cpf, exercicio));"
    "CREATE TABLE pagamento_honorario (id INTEGER PRIMARY KEY AUTOINCREMENT, cpf TEXT NOT NULL, exercicio "
    "INTEGER "
    "NOT NULL, pago_em TEXT NOT NULL, centavos INTEGER NOT NULL, forma TEXT NOT NULL DEFAULT '', observacao "
    "TEXT "
    "NOT NULL DEFAULT '');"
    "CREATE INDEX ix_pagamento_declaracao ON pagamento_honorario (cpf, exercicio);"
    "INSERT INTO armazem VALUES ('config.ini', '[PGD]', '2023-04-01 10:00:00');"
    "INSERT INTO preco_item VALUES ('declaracao', 15000, 1);"
    "INSERT INTO pagamento_honorario (cpf, exercicio, pago_em, centavos) VALUES ('12345678909', 2024, "
    "'2024-05-02 09:00:00', 7550);"
    "PRAGMA user_version = 1;";

// The table schema version 2 adds, as the program makes it.
const char* const kEventoVersao2 =
    "CREATE TABLE evento_atualizacao (id INTEGER PRIMARY KEY AUTOINCREMENT, chave_idem TEXT NOT NULL UNIQUE, "
    "evento TEXT NOT NULL, de_versao TEXT NOT NULL DEFAULT '', para_versao TEXT NOT NULL DEFAULT '', canal "
    "TEXT NOT NULL DEFAULT '', arquitetura TEXT NOT NULL DEFAULT '', codigo_saida INTEGER NOT NULL DEFAULT "
    "0, ocorrido_em TEXT NOT NULL, enviado_em TEXT);"
    "CREATE INDEX ix_evento_pendente ON evento_atualizacao (enviado_em, id);";

// The program's database at version 2, with the rows of kBancoVersao1.
const std::string kBancoVersao2 = std::string(kBancoVersao1) + kEventoVersao2 + "PRAGMA user_version = 2;";

TEST(TBancoQuenvar, NovoUsuarioGanhaPastaEEsquemaCompleto) {
    TAmbienteDados ambiente;
    const fs::path esperado = ambiente.Raiz() / "appdata" / "Quenvar" / "quenvar.db";
    EXPECT_EQ(CaminhoBanco(), esperado);
    ASSERT_FALSE(fs::exists(esperado.parent_path()));

    const auto aberto = AbrirBancoDoUsuario();
    TBancoQuenvar& banco = *aberto;
    EXPECT_EQ(banco.Caminho(), esperado);
    EXPECT_TRUE(fs::is_regular_file(esperado));
    EXPECT_EQ(banco.VersaoEsquema(), 2);
    for (const char* nome : {"armazem", "preco_item", "honorario", "fechamento", "pagamento_honorario",
                             "ix_pagamento_declaracao", "evento_atualizacao", "ix_evento_pendente"}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(TemObjeto(banco, nome));
    }
}

unsigned Modo(const fs::path& caminho) {
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) return 01000;  // absent
    return info.st_mode & 0777;
}

// The database holds the API key and the vault's keychain: whatever the
// umask, a new data folder is the user's alone and so are the database and
// its log files; an existing open folder, database and side files are
// tightened at start.
TEST(TBancoQuenvar, PastaEBancoSoDoUsuario) {
    TAmbienteDados ambiente;
    const mode_t mascara = ::umask(0);
    const fs::path pasta = ambiente.Raiz() / "appdata" / "Quenvar";
    const char* const laterais[] = {"quenvar.db-wal", "quenvar.db-shm"};
    {
        const auto aberto = AbrirBancoDoUsuario();
        TBancoQuenvar& banco = *aberto;
        EXPECT_EQ(Modo(pasta), 0700u);
        EXPECT_EQ(Modo(pasta / "quenvar.db"), 0600u);
        banco.Executar("INSERT INTO armazem (chave, conteudo, atualizado_em) VALUES ('k', 'v', '')");
        for (const char* lateral : laterais) {
            SCOPED_TRACE(lateral);
            EXPECT_EQ(Modo(pasta / lateral), 0600u);
        }
    }

    ::chmod(pasta.c_str(), 0755);
    ::chmod((pasta / "quenvar.db").c_str(), 0644);
    for (const char* lateral : {"quenvar.db-journal", "quenvar.db-wal", "quenvar.db-shm"}) {
        EscreverBytes(pasta / lateral, "");
        ::chmod((pasta / lateral).c_str(), 0666);
    }
    const auto reaberto = AbrirBancoDoUsuario();
    ::umask(mascara);
    EXPECT_EQ(Modo(pasta), 0700u);
    EXPECT_EQ(Modo(pasta / "quenvar.db"), 0600u);
    for (const char* lateral : {"quenvar.db-journal", "quenvar.db-wal", "quenvar.db-shm"}) {
        SCOPED_TRACE(lateral);
        EXPECT_EQ(Modo(pasta / lateral), 0600u);
    }
    EXPECT_EQ(reaberto->ValorTexto("SELECT conteudo FROM armazem WHERE chave = 'k'", ""), "v");
}

// Under an open umask the missing folders on the way to the database are
// made the user's alone, whether they lead to the data folder or to a
// database opened at a path of its own.
TEST(TBancoQuenvar, PastasQueFaltamSoDoUsuarioComQualquerUmask) {
    struct Caso {
        const char* nome;
        const char* appData;  // relative to the test's folder; nullptr: the database at banco
        const char* banco;    // relative to the test's folder
    };
    const Caso casos[] = {
        {"pasta de dados", "sem/appdata", "sem/appdata/Quenvar/quenvar.db"},
        {"banco avulso", nullptr, "outra/pasta/quenvar.db"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path banco = ambiente.Raiz() / c.banco;
        const mode_t mascara = ::umask(0);
        if (c.appData) {
            teste::TVariavelAmbiente appData("APPDATA", (ambiente.Raiz() / c.appData).string());
            AbrirBancoDoUsuario();
        } else {
            TBancoQuenvar avulso(banco);
        }
        ::umask(mascara);
        EXPECT_EQ(Modo(banco), 0600u);
        for (fs::path p = banco.parent_path(); p != ambiente.Raiz(); p = p.parent_path()) {
            SCOPED_TRACE(p.string());
            EXPECT_EQ(Modo(p), 0700u);
        }
    }
}

TEST(TBancoQuenvar, MigraCadaVersaoAntigaSemPerderLinhas) {
    struct Caso {
        const char* nome;
        std::string sql;  // how the file is made; "-" leaves no file at all
        int versaoFinal;
        bool temEvento;
        int linhasArmazem;  // -1: the table is missing
        bool emLog;         // ends in write-ahead-log mode
    };
    const Caso casos[] = {
        {"sem arquivo", "-", 2, true, 0, true},
        {"arquivo vazio", "", 2, true, 0, true},
        {"versao 1", kBancoVersao1, 2, true, 1, true},
        {"versao 1 sem armazem", std::string(kBancoVersao1) + "DROP TABLE armazem;", 2, true, -1, true},
        {"migracao interrompida",
         "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL);"
         "INSERT INTO armazem VALUES ('grupos.json', '[]', '2023-04-01 10:00:00');",
         2, true, 1, true},
        {"versao 2 de antes do log", std::string(kBancoVersao1) + kEventoVersao2 + "PRAGMA user_version = 2;",
         2, true, 1, true},
        {"versao futura", "CREATE TABLE outra (x); PRAGMA user_version = 3;", 3, false, -1, false},
        // What the user added beside the tables, and cannot be read now,
        // is not looked at.
        {"versao 2 com uma visao quebrada e uma tabela de modulo ausente",
         std::string(kBancoVersao1) + kEventoVersao2 +
             "CREATE TABLE t (a); CREATE VIEW v AS SELECT a FROM t; DROP TABLE t;"
             "PRAGMA writable_schema = ON;"
             "INSERT INTO sqlite_master VALUES ('table', 'busca', 'busca', 0, "
             "'CREATE VIRTUAL TABLE busca USING modulo_ausente (a)');"
             "PRAGMA writable_schema = OFF; PRAGMA user_version = 2;",
         2, true, 1, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
        if (c.sql != "-") CriarBancoBruto(arquivo, c.sql);

        TBancoQuenvar banco(arquivo);
        EXPECT_EQ(banco.VersaoEsquema(), c.versaoFinal);
        EXPECT_EQ(TemObjeto(banco, "evento_atualizacao"), c.temEvento);
        EXPECT_EQ(TemObjeto(banco, "ix_evento_pendente"), c.temEvento);
        if (c.linhasArmazem < 0) {
            EXPECT_FALSE(TemObjeto(banco, "armazem"));
        } else {
            EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM armazem", -1), c.linhasArmazem);
        }
        EXPECT_EQ(banco.ValorTexto("PRAGMA journal_mode", ""), c.emLog ? "wal" : "delete");
        // The file's own header says so too (bytes 18 and 19: 2 in the log
        // mode, 1 in the rollback journal's).
        const std::string cabecalho = LerBytes(arquivo).substr(18, 2);
        EXPECT_EQ(cabecalho, c.emLog ? std::string("\x02\x02") : std::string("\x01\x01"));
    }
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Conteudo(const fs::path& pasta) {
    std::map<std::string, std::string> arquivos;
    for (const auto& entrada : fs::directory_iterator(pasta))
        arquivos[entrada.path().filename().string()] = LerBytes(entrada.path());
    return arquivos;
}

// What differs in the folder from antes, file by file (made, gone, or the
// first byte that changed), but for the file named ignorar; empty when
// every file is as it was.
std::string Mudancas(std::map<std::string, std::string> antes, const fs::path& pasta,
                     const std::string& ignorar = "") {
    auto agora = Conteudo(pasta);
    antes.erase(ignorar);
    agora.erase(ignorar);
    std::string mudancas;
    for (const auto& [nome, bytes] : agora) {
        const auto it = antes.find(nome);
        if (it == antes.end()) {
            mudancas += nome + " criado; ";
        } else if (it->second != bytes) {
            size_t i = 0;
            while (i < bytes.size() && i < it->second.size() && bytes[i] == it->second[i]) ++i;
            mudancas += nome + " mudou no byte " + std::to_string(i) + "; ";
        }
    }
    for (const auto& [nome, bytes] : antes)
        if (agora.count(nome) == 0) mudancas += nome + " sumiu; ";
    return mudancas;
}

// A database of a later schema version, a newer copy's or another
// program's, or another program's at this program's version (none of its
// tables), is opened without a change to it or its folder: no log mode, no
// change counter moved, no side file, while it is open or after.
TEST(TBancoQuenvar, BancoMaisNovoOuDeOutroProgramaFicaComoEstava) {
    const std::string outroPrograma =
        "CREATE TABLE contato (nome TEXT PRIMARY KEY, fone TEXT);"
        "INSERT INTO contato VALUES ('Ana', '5555-0000');"
        "PRAGMA user_version = 7;";
    const std::string maisNovo = std::string(kBancoVersao1) + "PRAGMA user_version = 3;";
    const struct Caso {
        const char* nome;
        std::string sql;
    } casos[] = {
        {"outro programa", outroPrograma},
        {"outro programa em log", "PRAGMA journal_mode = WAL;" + outroPrograma},
        {"versao mais nova", maisNovo},
        {"versao mais nova em log", "PRAGMA journal_mode = WAL;" + maisNovo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path pasta = ambiente.Raiz() / "dados";
        CriarBancoBruto(pasta / "quenvar.db", c.sql);
        const auto antes = Conteudo(pasta);
        ASSERT_EQ(antes.size(), 1u);
        {
            TBancoQuenvar banco(pasta / "quenvar.db");
            EXPECT_EQ(Mudancas(antes, pasta), "");
        }
        EXPECT_EQ(Mudancas(antes, pasta), "");
    }
}

// A newer copy of the program holds the database open, with its later
// version still in the log: the database is used as it is, not taken for
// another program's, and neither its header nor its mode changes.
TEST(TBancoQuenvar, BancoDeUmaCopiaMaisNovaAbertaEUsadoComoEsta) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    CriarBancoBruto(arquivo, "PRAGMA journal_mode = WAL;" + std::string(kBancoVersao1) + kEventoVersao2 +
                                 "PRAGMA user_version = 2;");
    ::chmod(arquivo.c_str(), 0644);
    sqlite3* maisNova = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &maisNova), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(maisNova,
                           "PRAGMA wal_autocheckpoint = 0; CREATE TABLE nova (x); PRAGMA user_version = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string cabecalho = LerBytes(arquivo).substr(0, 100);
    ASSERT_EQ(cabecalho[63], 2);
    try {
        TBancoQuenvar banco(arquivo);
        EXPECT_EQ(banco.VersaoEsquema(), 3);
        EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM armazem", -1), 1);
    } catch (const EQuenvar& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(LerBytes(arquivo).substr(0, 100), cabecalho);
    EXPECT_EQ(Modo(arquivo), 0644u);
    sqlite3_close(maisNova);
}

// The mode of every file of a folder.
std::map<std::string, unsigned> Modos(const fs::path& pasta) {
    std::map<std::string, unsigned> modos;
    for (const auto& entrada : fs::directory_iterator(pasta))
        modos[entrada.path().filename().string()] = Modo(entrada.path());
    return modos;
}

// Fills tabela with 300 rows of valores (an expression of the row's number
// i): enough that a change to them all spills into the file before its
// transaction ends.
std::string TrezentasLinhas(const std::string& tabela, const std::string& valores) {
    return "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO " +
           tabela + " SELECT " + valores + " FROM n;";
}

// Leaves at arquivo a database made by sql whose last change, pendente, a
// program killed while writing left unfinished: only in the log beside the
// file (with the log's index, -shm), or, with diario, partly copied into
// the file, with the journal that undoes it.
void CriarBancoInterrompido(const fs::path& arquivo, const std::string& sql, const std::string& pendente,
                            bool diario) {
    const fs::path origem = arquivo.parent_path().parent_path() / "interrompido";
    fs::create_directories(origem);
    const fs::path base = origem / "banco.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(base.c_str(), &db), SQLITE_OK);
    const std::string antes = diario ? "PRAGMA journal_mode = DELETE;" + sql + "PRAGMA cache_size = 1; BEGIN;"
                                     : "PRAGMA journal_mode = WAL;" + sql +
                                           "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint = 0;";
    ASSERT_EQ(sqlite3_exec(db, (antes + pendente).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    const std::vector<std::string> sufixos =
        diario ? std::vector<std::string>{"", "-journal"} : std::vector<std::string>{"", "-wal", "-shm"};
    for (const auto& sufixo : sufixos) {
        ASSERT_TRUE(fs::exists(base.string() + sufixo)) << sufixo;
        fs::copy_file(base.string() + sufixo, arquivo.string() + sufixo);
    }
    sqlite3_close(db);
    fs::remove_all(origem);
}

// Tables of the user's own, enough that the schema takes more pages than
// the file's first: a writer killed while adding a table then leaves the
// file alone unreadable ("invalid rootpage") until its journal is rolled
// back.
std::string TabelasDoUsuario() {
    std::string sql;
    for (int i = 0; i < 80; ++i)
        sql += "CREATE TABLE nota_" + std::to_string(i) + " (cpf TEXT, exercicio INTEGER, texto TEXT);";
    return sql;
}

// A change a writer killed while making it leaves half written: a table
// added, and the rows of another rewritten.
const char* const kTabelaNovaPendente =
    "CREATE TABLE nota_nova (x); UPDATE contato SET fone = hex(randomblob(150));";

// Whether sql runs on the file at arquivo read alone, without the journal
// beside it: by default, whether its schema reads.
bool SeLeSemODiario(const fs::path& arquivo, const char* sql = "SELECT count(*) FROM sqlite_master") {
    const fs::path copia = arquivo.parent_path().parent_path() / "sem-diario.db";
    fs::copy_file(arquivo, copia, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    const bool le = sqlite3_open_v2(copia.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    fs::remove(copia);
    return le;
}

// What the user is told of the program's database at arquivo, or of its
// folder, that may not be written.
std::string TextoSomenteLeitura(const fs::path& arquivo) {
    return "O banco de dados do Quenvar (" + arquivo.string() +
           ") esta somente para leitura: o arquivo ou a pasta dele nao permite gravacao.\r\n\r\nLibere a "
           "gravacao no arquivo e na pasta dele e abra o Quenvar de novo.";
}

// A file that is not the program's database (another program's, with a
// table or an index of the schema's name made otherwise or with a trigger on
// it, at version 1 or 2 with none of the schema's tables, at version 0 with
// tables of its own, or of a version the program never writes; one left
// with its last change in its log or its journal, at the name or where a
// link at the name leads) is refused as another program's, and one of the
// program's that the user made read-only fails saying so: both keep their
// bytes and their mode, and have nothing left beside them. A log's index
// (-shm) may change, as it does under any reader.
TEST(TBancoQuenvar, ArquivoAlheioOuSomenteLeituraFicaComoEstava) {
    // The kind of the schema's entry of that name written as another
    // program may write it.
    auto emMaiusculas = [](const std::string& nome) {
        return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET type = upper(type) WHERE name = '" +
               nome + "'; PRAGMA writable_schema = OFF;";
    };
    const std::string armazemAlheio =
        "CREATE TABLE armazem (id INTEGER PRIMARY KEY, nome TEXT);"
        "INSERT INTO armazem VALUES (1, 'Ana');";
    const std::string contato =
        "CREATE TABLE contato (nome TEXT PRIMARY KEY, fone TEXT);"
        "INSERT INTO contato VALUES ('Ana', '5555-0000');";
    const struct Caso {
        const char* nome;
        std::string sql;
        unsigned modo;
        unsigned modoPasta;
        bool somenteLeitura;            // the program's own: the open fails saying so; else another program's
        const char* interrompido = "";  // a change left in the log ("log") or the journal ("diario")
        bool ligacao = false;           // the name is a link to the file, in a folder of its own
        const char* pendente = "UPDATE contato SET fone = hex(randomblob(150)); DELETE FROM contato;";
    } casos[] = {
        {"armazem alheio na versao 2", armazemAlheio + "PRAGMA user_version = 2;", 0600, 0700, false},
        {"armazem alheio na versao 1", armazemAlheio + "PRAGMA user_version = 1;", 0600, 0700, false},
        {"armazem alheio na versao 0", armazemAlheio, 0600, 0700, false},
        {"armazem alheio numa versao mais nova", armazemAlheio + "PRAGMA user_version = 3;", 0600, 0700,
         false},
        {"indice com o nome do armazem", "CREATE TABLE t (a); CREATE INDEX armazem ON t (a);", 0664, 0755,
         false},
        {"visao armazem com as colunas dele",
         "CREATE TABLE t (chave, conteudo, atualizado_em); CREATE VIEW armazem AS SELECT * FROM t;"
         "PRAGMA user_version = 2;",
         0600, 0700, false},
        {"tabela virtual armazem com as colunas dele",
         "CREATE VIRTUAL TABLE armazem USING fts5 (chave, conteudo, atualizado_em); PRAGMA user_version = 1;",
         0600, 0700, false},
        {"evento alheio na versao 1",
         std::string(kBancoVersao1) + "CREATE TABLE evento_atualizacao (id INTEGER PRIMARY KEY, nome TEXT);",
         0600, 0700, false},
        {"versao negativa", contato + "PRAGMA user_version = -1;", 0600, 0700, false},
        {"versao negativa sem tabelas", "PRAGMA user_version = -1;", 0600, 0700, false},
        {"outro programa na versao deste com 0664", contato + "PRAGMA user_version = 2;", 0664, 0755, false},
        {"outro programa na versao 1", contato + "PRAGMA user_version = 1;", 0600, 0700, false},
        {"outro programa na versao 0", contato, 0664, 0755, false},
        {"armazem com uma coluna a mais",
         "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL, "
         "dono TEXT NOT NULL); PRAGMA user_version = 2;",
         0600, 0700, false},
        // Read without its blanks, a statement of other columns or of
        // another default would read as the program's.
        {"armazem com as colunas coladas ao tipo",
         "CREATE TABLE armazem (chaveTEXT PRIMARY KEY, conteudoTEXT NOT NULL, atualizado_emTEXT NOT NULL);"
         "PRAGMA user_version = 2;",
         0644, 0755, false},
        {"honorario com outro texto por padrao",
         "CREATE TABLE honorario (cpf TEXT NOT NULL, exercicio INTEGER NOT NULL, centavos INTEGER, "
         "observacao TEXT NOT NULL DEFAULT ' ', PRIMARY KEY (cpf, exercicio)); PRAGMA user_version = 2;",
         0644, 0755, false},
        {"armazem sem chave",
         "CREATE TABLE armazem (chave TEXT, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL);"
         "PRAGMA user_version = 2;",
         0600, 0700, false},
        // The program's columns, but not its tables.
        {"armazem com a chave comparada sem caixa",
         "CREATE TABLE armazem (chave TEXT PRIMARY KEY COLLATE NOCASE, conteudo TEXT NOT NULL, "
         "atualizado_em TEXT NOT NULL); INSERT INTO armazem VALUES ('Config.ini', 'outro', '2024-01-01');"
         "PRAGMA user_version = 2;",
         0600, 0700, false},
        {"armazem com uma coluna gerada",
         "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL, "
         "origem TEXT GENERATED ALWAYS AS (NULL) NOT NULL); PRAGMA user_version = 1;",
         0600, 0700, false},
        {"pagamento com a chave de outro tipo",
         "CREATE TABLE pagamento_honorario (id INT PRIMARY KEY, cpf TEXT NOT NULL, exercicio INTEGER NOT "
         "NULL, "
         "pago_em TEXT NOT NULL, centavos INTEGER NOT NULL, forma TEXT NOT NULL DEFAULT '', observacao TEXT "
         "NOT NULL DEFAULT ''); PRAGMA user_version = 2;",
         0600, 0700, false},
        {"indice do programa numa tabela alheia na versao 0",
         "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT NULL);"
         "CREATE TABLE nota (cpf, exercicio); CREATE INDEX ix_pagamento_declaracao ON nota (cpf, exercicio);",
         0664, 0755, false},
        {"gatilho alheio no armazem",
         kBancoVersao2 + "CREATE TABLE cliente (nome TEXT); INSERT INTO cliente VALUES ('Ana');"
                         "CREATE TRIGGER limpar AFTER INSERT ON armazem BEGIN DELETE FROM cliente; END;",
         0664, 0755, false},
        // The program's upsert of a fee would fail on a second year of one
        // client.
        {"indice unico alheio nos honorarios",
         kBancoVersao2 + "CREATE UNIQUE INDEX ix_um_por_cliente ON honorario (cpf);", 0664, 0755, false},
        // SQLite reads the kind of a schema entry without case.
        {"gatilho alheio com o tipo em maiusculas",
         kBancoVersao2 +
             "CREATE TABLE cliente (nome TEXT); INSERT INTO cliente VALUES ('Ana');"
             "CREATE TRIGGER limpar AFTER INSERT ON armazem BEGIN DELETE FROM cliente; END;" +
             emMaiusculas("limpar"),
         0664, 0755, false},
        {"indice unico alheio com o tipo em maiusculas",
         kBancoVersao2 + "CREATE UNIQUE INDEX ix_um_por_cliente ON honorario (cpf);" +
             emMaiusculas("ix_um_por_cliente"),
         0664, 0755, false},
        {"outro programa na versao 0 com o tipo em maiusculas", contato + emMaiusculas("contato"), 0664, 0755,
         false},
        {"indice alheio no armazem na versao 1",
         std::string(kBancoVersao1) + "CREATE INDEX ix_data ON armazem (atualizado_em);", 0664, 0755, false},
        {"outro programa com uma mudanca so no log", contato + "PRAGMA user_version = 2;", 0664, 0755, false,
         "log"},
        {"outro programa com uma mudanca a desfazer", contato + "PRAGMA user_version = 2;", 0664, 0755, false,
         "diario"},
        // SQLite keeps a log and a journal beside the file a link leads to.
        {"ligacao para outro programa com uma mudanca so no log", contato + "PRAGMA user_version = 2;", 0664,
         0755, false, "log", true},
        {"ligacao para outro programa com uma mudanca a desfazer", contato + "PRAGMA user_version = 2;", 0664,
         0755, false, "diario", true},
        // The file alone holds none of the program's tables.
        {"armazem alheio so no log de uma versao mais nova", contato + "PRAGMA user_version = 3;", 0664, 0755,
         false, "log", false, "CREATE TABLE armazem (id INTEGER PRIMARY KEY, nome TEXT);"},
        // A writer killed while adding a table leaves the file alone
        // unreadable: what it is, the file tells once rolled back.
        {"outro programa com uma tabela nova a desfazer",
         contato + TabelasDoUsuario() + "PRAGMA user_version = 2;", 0664, 0755, false, "diario", false,
         kTabelaNovaPendente},
        {"armazem alheio em log com 0664",
         "PRAGMA journal_mode = WAL;" + armazemAlheio + "PRAGMA user_version = 2;", 0664, 0755, false},
        {"versao 1 somente leitura", kBancoVersao1, 0444, 0700, true},
        {"versao mais nova somente leitura", std::string(kBancoVersao1) + "PRAGMA user_version = 3;", 0444,
         0700, true},
        {"versao 2 em log somente leitura", "PRAGMA journal_mode = WAL;" + kBancoVersao2, 0444, 0700, true},
        {"versao 2 com uma tabela nova a desfazer somente leitura",
         kBancoVersao2 + contato + TabelasDoUsuario(), 0444, 0700, true, "diario", false,
         kTabelaNovaPendente},
        {"pasta somente leitura", kBancoVersao2, 0600, 0555, true},
        // Without its owner's write permission, even where the system lets
        // this user write anything.
        {"versao 2 sem gravacao para o dono", kBancoVersao2, 0464, 0700, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        // Marks of a URI in the path, which a read-only file is opened by.
        const fs::path arquivo = ambiente.Raiz() / "dados 100% #1?" / "quenvar.db";
        const fs::path real = c.ligacao ? ambiente.Raiz() / "outro" / "contatos.db" : arquivo;
        const fs::path pasta = real.parent_path();
        const std::string interrompido = c.interrompido;
        if (interrompido.empty()) {
            CriarBancoBruto(real, c.sql);
        } else {
            fs::create_directories(pasta);
            CriarBancoInterrompido(real, c.sql + TrezentasLinhas("contato", "'n' || i, hex(randomblob(100))"),
                                   c.pendente, interrompido == "diario");
            if (std::string_view(c.pendente) == kTabelaNovaPendente) {
                EXPECT_FALSE(SeLeSemODiario(real));
            }
        }
        if (c.ligacao) {
            fs::create_directories(arquivo.parent_path());
            fs::create_symlink(fs::path("..") / "outro" / "contatos.db", arquivo);
        }
        for (const auto& entrada : fs::directory_iterator(pasta)) ::chmod(entrada.path().c_str(), c.modo);
        ::chmod(pasta.c_str(), c.modoPasta);
        const auto antes = Conteudo(pasta);
        const auto modos = Modos(pasta);
        ASSERT_EQ(antes.size(), interrompido.empty() ? 1u : interrompido == "log" ? 3u : 2u);
        try {
            TBancoQuenvar banco(arquivo);
            ADD_FAILURE() << "abriu um banco que nao podia usar";
        } catch (const EBancoIndisponivel& e) {
            EXPECT_EQ(std::string(e.what()),
                      c.somenteLeitura
                          ? TextoSomenteLeitura(arquivo)
                          : "Nao foi possivel abrir o banco de dados do Quenvar (" + arquivo.string() +
                                ").\r\n\r\nO arquivo nao e um banco de dados do Quenvar: as tabelas dele "
                                "sao de outro programa, e nada foi gravado nele.\r\n\r\nMova ou renomeie "
                                "esse arquivo e abra o Quenvar de novo.");
        } catch (const EQuenvar& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(Mudancas(antes, pasta, real.filename().string() + "-shm"), "");
        EXPECT_EQ(Modos(pasta), modos);
        EXPECT_EQ(Modo(pasta), c.modoPasta);
        ::chmod(pasta.c_str(), 0700);
    }
}

// A copy of the program killed while writing leaves its database with a
// change committed only to the log, or half made with the journal that
// undoes it: the next start opens it as the program's, with what was
// committed.
TEST(TBancoQuenvar, BancoDeUmaCopiaInterrompidaAbreComOQueFoiConfirmado) {
    const std::string outraLinha = "INSERT INTO armazem VALUES ('grupos.json', '[]', '2024-01-01 10:00:00');";
    const struct Caso {
        const char* nome;
        bool diario;
        int64_t linhas;
        std::string pendente = "";  // before the change to preco_item
    } casos[] = {
        {"mudanca confirmada so no log", false, 2},
        {"mudanca a desfazer pelo diario", true, 1},
        // The file alone is unreadable until the journal is rolled back.
        {"tabela nova a desfazer pelo diario", true, 1, "CREATE TABLE nota_nova (x);"},
    };
    const std::string tabelasDoUsuario = TabelasDoUsuario();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path arquivo = ambiente.Raiz() / "dados" / "quenvar.db";
        fs::create_directories(arquivo.parent_path());
        CriarBancoInterrompido(
            arquivo, kBancoVersao2 + tabelasDoUsuario + TrezentasLinhas("preco_item", "'item' || i, i, 1"),
            c.pendente + outraLinha + "UPDATE preco_item SET centavos = 0; DELETE FROM preco_item;",
            c.diario);
        if (!c.pendente.empty()) {
            EXPECT_FALSE(SeLeSemODiario(arquivo));
        }
        // Where a copy of the file may be rolled back, to be read.
        const fs::path temporaria = ambiente.Raiz() / "tmp";
        fs::create_directories(temporaria);
        const teste::TVariavelAmbiente tmpdir("TMPDIR", temporaria.string());
        try {
            TBancoQuenvar banco(arquivo);
            EXPECT_TRUE(fs::is_empty(temporaria));
            EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM sqlite_master WHERE name = 'nota_nova'", -1),
                      0);
            EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM armazem", -1), c.linhas);
            EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM preco_item", -1), c.diario ? 301 : 0);
        } catch (const EQuenvar& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Another program killed while committing a change that gave its file the
// program's tables, once the file's first page (its schema and version) and
// the pages the change added were written, leaves the file alone looking
// like the program's database, with the journal that undoes the change. The program's first read rolls the
// journal back, as any reader's would; the file is then the other
// program's again, and is refused before anything more is written to it.
TEST(TBancoQuenvar, DiarioQueDevolveOArquivoAOutroProgramaERecusado) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "dados";
    const fs::path arquivo = pasta / "quenvar.db";
    fs::create_directories(pasta);
    const std::string contatos = "CREATE TABLE contato (nome TEXT PRIMARY KEY, fone TEXT);" +
                                 TrezentasLinhas("contato", "'n' || i, hex(randomblob(100))") +
                                 "PRAGMA user_version = 2;";
    const std::string mudanca =
        kBancoVersao2 + TrezentasLinhas("armazem", "'k' || i, hex(randomblob(200)), '2024'");
    CriarBancoInterrompido(arquivo, contatos, mudanca, true);
    // The pages the commit had written.
    const fs::path feito = ambiente.Raiz() / "feito.db";
    CriarBancoBruto(feito, "PRAGMA journal_mode = DELETE;" + contatos + mudanca);
    const std::string bytesFeitos = LerBytes(feito);
    // The page's size is at bytes 16 and 17 of the header.
    const std::string pagina =
        bytesFeitos.substr(0, static_cast<size_t>(static_cast<unsigned char>(bytesFeitos[16])) << 8 |
                                  static_cast<unsigned char>(bytesFeitos[17]));
    {
        const auto tamanho = fs::file_size(arquivo);
        std::fstream saida(arquivo, std::ios::in | std::ios::out | std::ios::binary);
        saida.write(pagina.data(), static_cast<std::streamsize>(pagina.size()));
        saida.seekp(static_cast<std::streamoff>(tamanho));
        saida.write(bytesFeitos.data() + tamanho, static_cast<std::streamsize>(bytesFeitos.size() - tamanho));
    }
    ::chmod(arquivo.c_str(), 0664);
    // The fixture shows the fault only when the file alone is taken for the
    // program's.
    ASSERT_TRUE(SeLeSemODiario(arquivo, "SELECT 1 FROM armazem LIMIT 1"));
    ASSERT_TRUE(fs::exists(arquivo.string() + "-journal"));
    try {
        TBancoQuenvar banco(arquivo);
        ADD_FAILURE() << "abriu um banco de outro programa";
    } catch (const EBancoIndisponivel& e) {
        EXPECT_NE(std::string(e.what()).find("as tabelas dele sao de outro programa"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Modo(arquivo), 0664u);
    EXPECT_FALSE(fs::exists(arquivo.string() + "-wal"));
    EXPECT_EQ(LerBytes(arquivo).substr(18, 2), std::string("\x01\x01"));
    sqlite3* outro = nullptr;
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &outro), SQLITE_OK);
    int64_t linhas = -1;
    sqlite3_exec(
        outro, "SELECT count(*) FROM contato",
        [](void* saida, int, char** valores, char**) {
            *static_cast<int64_t*>(saida) = std::stoll(valores[0]);
            return 0;
        },
        &linhas, nullptr);
    const bool semArmazem =
        sqlite3_exec(outro, "SELECT 1 FROM armazem", nullptr, nullptr, nullptr) != SQLITE_OK;
    sqlite3_close(outro);
    EXPECT_EQ(linhas, 300);
    EXPECT_TRUE(semArmazem);
}

// Another program may give the database's name to a file of its own while
// the program is opening its database, with or without a log beside it:
// the open fails saying so, and the file now at the name keeps its bytes,
// its mode, and its log's bytes. Closing may leave beside it only what
// SQLite makes there for any reader: an empty log and the log's index.
TEST(TBancoQuenvar, ArquivoPostoNoLugarDoBancoDuranteAAberturaFicaComoEstava) {
    const std::string contato = "CREATE TABLE contato (nome TEXT PRIMARY KEY, fone TEXT);";
    const struct Caso {
        const char* nome;
        bool nossoEmLog;
        bool alheioComLog;  // the other file's last change still only in its log
    } casos[] = {
        {"o nosso com diario, por um arquivo sem log", false, false},
        {"o nosso em log, por um arquivo sem log", true, false},
        {"o nosso em log, por um arquivo com uma mudanca so no log", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path pasta = ambiente.Raiz() / "dados";
        const fs::path arquivo = pasta / "quenvar.db";
        static fs::path alheio;  // static: the hook below is a plain function
        alheio = ambiente.Raiz() / "outro" / "quenvar.db";
        CriarBancoBruto(arquivo, (c.nossoEmLog ? "PRAGMA journal_mode = WAL;" : "") + kBancoVersao2);
        if (c.alheioComLog) {
            fs::create_directories(alheio.parent_path());
            CriarBancoInterrompido(alheio, contato, "INSERT INTO contato VALUES ('Ana', '5555-0000');",
                                   false);
        } else {
            CriarBancoBruto(alheio, contato);
        }
        ::chmod(arquivo.c_str(), 0664);
        std::map<std::string, std::string> antes;
        for (const auto& entrada : fs::directory_iterator(alheio.parent_path())) {
            ::chmod(entrada.path().c_str(), 0664);
            if (entrada.path().filename() != "quenvar.db-shm")
                antes[entrada.path().filename().string()] = LerBytes(entrada.path());
        }

        // SQLite looks for a journal and a log beside the file at the first
        // read after the open: the other program's files take the names
        // there.
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        ASSERT_NE(vfs, nullptr);
        static int (*olhar)(sqlite3_vfs*, const char*, int, int*);
        olhar = vfs->xAccess;
        vfs->xAccess = [](sqlite3_vfs* v, const char* nome, int flags, int* saida) {
            if (!alheio.empty()) {
                const fs::path destino = fs::path(nome).parent_path() / "quenvar.db";
                for (const char* sufixo : {"-wal", "-shm", ""})
                    ::rename((alheio.string() + sufixo).c_str(), (destino.string() + sufixo).c_str());
                alheio.clear();
            }
            return olhar(v, nome, flags, saida);
        };
        try {
            TBancoQuenvar banco(arquivo);
            ADD_FAILURE() << "usou um banco que ja nao esta no seu nome";
        } catch (const EQuenvar& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Nao foi possivel abrir o banco de dados do Quenvar (" + arquivo.string() +
                          ").\r\n\r\nO arquivo foi movido ou trocado por outro depois de aberto, e nada "
                          "foi gravado nele.\r\n\r\nConfira se outro programa usa esse arquivo e abra o "
                          "Quenvar de novo.");
        }
        vfs->xAccess = olhar;
        ASSERT_TRUE(alheio.empty()) << "o arquivo alheio nunca tomou o nome";
        for (const auto& entrada : fs::directory_iterator(pasta)) {
            const std::string nome = entrada.path().filename().string();
            SCOPED_TRACE(nome);
            EXPECT_EQ(Modo(entrada.path()), 0664u);
            if (antes.count(nome)) {
                EXPECT_EQ(LerBytes(entrada.path()), antes[nome]);
            } else {
                EXPECT_TRUE(nome == "quenvar.db-shm" ||
                            (nome == "quenvar.db-wal" && fs::file_size(entrada) == 0));
            }
        }
        EXPECT_TRUE(fs::exists(arquivo));
    }
}

// Another program writes its own database over ours, in place, between the
// open's first read of what the file holds and its first change to it: the
// other program's file must not get the program's mode, log or tables. Either
// it waits for the open to finish with the program's file, or the open finds
// its file and leaves it as that program wrote it.
TEST(TBancoQuenvar, BancoReescritoPorOutroProgramaDuranteAAberturaNaoMuda) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    const fs::path alheio = ambiente.Raiz() / "outro" / "contatos.db";
    CriarBancoBruto(arquivo, kBancoVersao1);
    CriarBancoBruto(alheio,
                    "CREATE TABLE contato (nome TEXT PRIMARY KEY, fone TEXT);"
                    "INSERT INTO contato VALUES ('Ana', '5555-0000');");
    ::chmod(arquivo.c_str(), 0644);
    bool chegou = false, reescrito = false;
    std::string escrito;
    gAntesDoProximoChmod = [&] {
        chegou = true;
        sqlite3* origem = nullptr;
        sqlite3* destino = nullptr;
        sqlite3_open(alheio.c_str(), &origem);
        sqlite3_open(arquivo.c_str(), &destino);
        sqlite3_backup* copia = sqlite3_backup_init(destino, "main", origem, "main");
        reescrito = copia && sqlite3_backup_step(copia, -1) == SQLITE_DONE;
        sqlite3_backup_finish(copia);
        sqlite3_close(destino);
        sqlite3_close(origem);
        escrito = LerBytes(arquivo);
    };
    try {
        TBancoQuenvar banco(arquivo);
        EXPECT_FALSE(reescrito) << "o esquema foi gravado no banco de outro programa";
        EXPECT_EQ(banco.VersaoEsquema(), 2);
        EXPECT_EQ(banco.ValorTexto("SELECT conteudo FROM armazem WHERE chave = 'config.ini'", ""), "[PGD]");
    } catch (const EBancoIndisponivel& e) {
        EXPECT_TRUE(reescrito) << e.what();
        EXPECT_TRUE(LerBytes(arquivo) == escrito) << "o arquivo do outro programa mudou";
        EXPECT_EQ(Modo(arquivo), 0644u);
    }
    gAntesDoProximoChmod = nullptr;
    EXPECT_TRUE(chegou);
}

// The data folder is made the user's alone by taking permissions away, never
// by adding one: a folder the user made read-only stays so, and the
// database in it is told to be read-only.
TEST(TBancoQuenvar, PastaDeDadosSomenteLeituraNaoGanhaGravacao) {
    TAmbienteDados ambiente;
    AbrirBancoDoUsuario();
    const fs::path pasta = CaminhoBanco().parent_path();
    ::chmod(pasta.c_str(), 0555);
    const auto antes = Conteudo(pasta);
    try {
        AbrirBancoDoUsuario();
        ADD_FAILURE() << "abriu o banco numa pasta somente leitura";
    } catch (const EBancoIndisponivel& e) {
        EXPECT_NE(std::string(e.what()).find("(" + CaminhoBanco().string() + ") esta somente para leitura"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Modo(pasta), 0500u);
    EXPECT_EQ(Mudancas(antes, pasta), "");
    ::chmod(pasta.c_str(), 0700);
}

TEST(TBancoQuenvar, VersaoAntigaMantemAsLinhasDoEscritorio) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    CriarBancoBruto(arquivo, kBancoVersao1);
    {
        TBancoQuenvar banco(arquivo);
        EXPECT_EQ(banco.ValorTexto("SELECT conteudo FROM armazem WHERE chave = 'config.ini'", ""), "[PGD]");
        EXPECT_EQ(banco.ValorInteiro("SELECT centavos FROM preco_item WHERE item = 'declaracao'", 0), 15000);
        EXPECT_EQ(banco.ValorInteiro("SELECT centavos FROM pagamento_honorario", 0), 7550);
    }
    // Opening again changes nothing.
    TBancoQuenvar banco(arquivo);
    EXPECT_EQ(banco.VersaoEsquema(), 2);
    EXPECT_EQ(banco.ValorInteiro("SELECT count(*) FROM pagamento_honorario", 0), 1);
}

TEST(TBancoQuenvar, ArquivoEstranhoFalhaSemSerTocado) {
    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> preparar;
    };
    const Caso casos[] = {
        {"texto comum",
         [](const fs::path& a) {
             std::string texto;
             for (int i = 0; i < 200; ++i) texto += "isto nao e um banco de dados\n";
             EscreverBytes(a, texto);
         }},
        {"cabecalho estragado",
         [](const fs::path& a) {
             CriarBancoBruto(a, kBancoVersao1);
             std::string bytes = LerBytes(a);
             bytes.replace(0, 6, "XXXXXX");
             EscreverBytes(a, bytes);
         }},
        {"arquivo truncado",
         [](const fs::path& a) {
             CriarBancoBruto(a, kBancoVersao1);
             EscreverBytes(a, LerBytes(a).substr(0, 2000));
         }},
        // SQLite itself takes a file of one byte for an empty one.
        {"um so byte", [](const fs::path& a) { EscreverBytes(a, "x"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteDados ambiente;
        const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
        c.preparar(arquivo);
        const std::string antes = LerBytes(arquivo);
        try {
            TBancoQuenvar banco(arquivo);
            ADD_FAILURE() << "abriu um arquivo que nao e banco";
        } catch (const EBancoIndisponivel& e) {
            ADD_FAILURE() << "erro de abertura em vez de erro do banco: " << e.what();
        } catch (const EBancoErro& e) {
            EXPECT_EQ(e.Codigo, "banco_invalido");
        }
        EXPECT_EQ(LerBytes(arquivo), antes);
    }
}

TEST(TBancoQuenvar, PaginaEstragadaFalhaNaLeituraEmVezDeDevolverVazio) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    CriarBancoBruto(
        arquivo,
        "CREATE TABLE armazem (chave TEXT PRIMARY KEY, conteudo TEXT NOT NULL, atualizado_em TEXT NOT "
        "NULL);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO armazem SELECT 'chave' || i, hex(zeroblob(250)), '' FROM n;"
        "PRAGMA user_version = 2;");
    std::string bytes = LerBytes(arquivo);
    ASSERT_GT(bytes.size(), 12288u);
    bytes.replace(4096, 8192, std::string(8192, 'Z'));  // the table's and its key index's first pages
    EscreverBytes(arquivo, bytes);

    TBancoQuenvar banco(arquivo);
    TArmazemSqlite armazem(banco);
    try {
        armazem.Ler("chave150");
        ADD_FAILURE() << "a leitura de um banco estragado nao falhou";
    } catch (const EBancoErro& e) {
        EXPECT_EQ(e.Codigo, "banco_invalido");
    }
    EXPECT_FALSE(banco.TransacaoAtiva());
}

// A first open in a folder the user made read-only says so and leaves no
// new file there, even for a user the system lets write anything.
TEST(TBancoQuenvar, PastaSomenteLeituraSemBancoFicaVazia) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "dados";
    fs::create_directories(pasta);
    ::chmod(pasta.c_str(), 0555);
    const fs::path arquivo = pasta / "quenvar.db";
    try {
        TBancoQuenvar banco(arquivo);
        ADD_FAILURE() << "abriu um banco numa pasta somente para leitura";
    } catch (const EBancoIndisponivel& e) {
        EXPECT_EQ(std::string(e.what()), TextoSomenteLeitura(arquivo));
    }
    EXPECT_TRUE(fs::is_empty(pasta));
    ::chmod(pasta.c_str(), 0700);
}

TEST(TBancoQuenvar, PastaImpossivelDaErroDeBancoIndisponivel) {
    TAmbienteDados ambiente;
    // A file stands where the data folder should be created.
    EscreverBytes(ambiente.Raiz() / "appdata" / "Quenvar", "x");
    const std::string caminho = CaminhoBanco().string();
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        try {
            AbrirBancoDoUsuario();
            ADD_FAILURE() << "abriu o banco";
        } catch (const EBancoIndisponivel& e) {
            const std::string mensagem = e.what();
            EXPECT_EQ(e.Codigo, "banco_indisponivel");
            EXPECT_EQ(mensagem.rfind(
                          "Nao foi possivel abrir o banco de dados do Quenvar (" + caminho + ").\r\n\r\n", 0),
                      0u);
            EXPECT_NE(mensagem.find("\r\n\r\nConfira se a biblioteca SQLite do sistema (libsqlite3) esta "
                                    "instalada e se a pasta de dados do usuario permite escrita."),
                      std::string::npos);
        }
    }
}

TEST(TBancoQuenvar, BancoEmMemoriaNaoCriaPasta) {
    TAmbienteDados ambiente;
    const fs::path antes = fs::current_path();
    fs::current_path(ambiente.Raiz());
    {
        TBancoQuenvar banco(":memory:");
        EXPECT_EQ(banco.VersaoEsquema(), 2);
        EXPECT_TRUE(TemObjeto(banco, "armazem"));
    }
    EXPECT_TRUE(fs::is_empty(ambiente.Raiz()));
    fs::current_path(antes);
}

TEST(TBancoQuenvar, DuasConexoesGravamAlternadamente) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    TBancoQuenvar a(arquivo);
    TBancoQuenvar b(arquivo);
    // Readers and the writer of the copies do not wait for each other.
    EXPECT_EQ(a.ValorTexto("PRAGMA journal_mode", ""), "wal");
    TArmazemSqlite armA(a);
    TArmazemSqlite armB(b);

    for (int volta = 0; volta < 3; ++volta) {
        SCOPED_TRACE(volta);
        const std::string texto = "volta " + std::to_string(volta);
        armA.Gravar("a.json", texto);
        EXPECT_FALSE(a.TransacaoAtiva());
        EXPECT_EQ(armB.Ler("a.json"), texto);
        EXPECT_FALSE(b.TransacaoAtiva());  // the read left no lock behind
        armB.Gravar("b.json", texto);
        EXPECT_EQ(armA.Ler("b.json"), texto);
        EXPECT_TRUE(armA.Existe("b.json"));
        EXPECT_FALSE(a.TransacaoAtiva());
    }
    armB.Excluir("a.json");
    EXPECT_FALSE(armA.Existe("a.json"));
}

// The wait for another copy's lock: the time-out runs from the last change
// seen in the files, so a queue of short changes is waited through and a
// copy that holds the lock without changing anything is given up on.
TEST(TEsperaOcupado, ContaOTempoDesdeAUltimaMudanca) {
    struct Passo {
        int64_t agora;
        const char* marca;
        bool tentaDeNovo;
    };
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;  // one wait, from its first failed attempt
    };
    const Caso casos[] = {
        {"outra copia parada", {{0, "a", true}, {99, "a", true}, {100, "a", false}}},
        {"fila de mudancas curtas",
         {{0, "a", true}, {90, "b", true}, {180, "c", true}, {270, "d", true}, {369, "d", true}}},
        {"para depois da ultima mudanca",
         {{0, "a", true}, {90, "b", true}, {189, "b", true}, {190, "b", false}}},
        {"volta ao que era tambem e mudanca",
         {{0, "a", true}, {90, "b", true}, {180, "a", true}, {279, "a", true}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        int64_t agora = 0;
        std::string marca;
        TEsperaOcupado espera(
            100, [&] { return marca; }, [&] { return agora; });
        // A new wait starts its own count, whatever the last one saw.
        agora = -1000;
        marca = c.passos[0].marca;
        ASSERT_GT(espera.Pausa(0), 0);
        for (int i = 0; i < 40; ++i) espera.Pausa(i + 1);
        for (size_t i = 0; i < c.passos.size(); ++i) {
            SCOPED_TRACE(i);
            agora = c.passos[i].agora;
            marca = c.passos[i].marca;
            const int pausa = espera.Pausa(static_cast<int>(i));
            EXPECT_EQ(pausa > 0, c.passos[i].tentaDeNovo);
            EXPECT_LE(pausa, 10);
        }
    }
}

// The fingerprint of the files changes with every commit of any copy,
// whichever of the files it touches.
TEST(TEsperaOcupado, MarcaMudaACadaAlteracao) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    TBancoQuenvar a(arquivo);
    TBancoQuenvar b(arquivo);
    std::string antes = MarcaDosArquivos(arquivo);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        b.Executar("INSERT INTO preco_item (item, centavos) VALUES ('item" + std::to_string(i) + "', 1)");
        const std::string depois = MarcaDosArquivos(arquivo);
        EXPECT_NE(depois, antes);
        antes = depois;
    }
    a.Executar("PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_NE(MarcaDosArquivos(arquivo), antes);
}

TEST(TBancoQuenvar, EscritaQueFalhaNaoDeixaTransacaoNemMeiaLinha) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    TBancoQuenvar a(arquivo);
    TBancoQuenvar b(arquivo);
    const char* inserir =
        "INSERT INTO evento_atualizacao (chave_idem, evento, ocorrido_em) VALUES (:k, :e, '2024-01-01 "
        "00:00:00')";
    auto consulta = a.NovaConsulta(inserir);
    consulta->DefinirTexto("k", "upd-1").DefinirTexto(":e", "ofertada");
    consulta->Executar();
    a.Confirmar();
    consulta->DefinirTexto("e", "baixada");
    try {
        consulta->Executar();
        ADD_FAILURE() << "a chave repetida foi aceita";
    } catch (const EBancoErro& e) {
        EXPECT_EQ(e.Codigo, "banco_restricao");
    }
    EXPECT_FALSE(a.TransacaoAtiva());
    EXPECT_EQ(b.ValorTexto("SELECT group_concat(evento) FROM evento_atualizacao", ""), "ofertada");
    // The other connection can write at once.
    b.Executar("UPDATE evento_atualizacao SET enviado_em = '2024-01-02 00:00:00'");
    EXPECT_EQ(a.ValorTexto("SELECT enviado_em FROM evento_atualizacao", ""), "2024-01-02 00:00:00");

    EXPECT_THROW(consulta->DefinirTexto("inexistente", "x"), EBancoErro);
    EXPECT_THROW(a.Executar("SELEC 1"), EBancoErro);
    // A second statement is refused, not skipped; a trailing comment is fine.
    EXPECT_THROW(a.Executar("DELETE FROM evento_atualizacao; DROP TABLE armazem"), EBancoErro);
    EXPECT_THROW(a.Executar("DELETE FROM evento_atualizacao; lixo"), EBancoErro);
    EXPECT_EQ(a.ValorInteiro("SELECT count(*) FROM evento_atualizacao", 0), 1);
    a.Executar("DELETE FROM preco_item; -- nada a apagar");
}

TEST(TBancoQuenvar, ValoresDeConsultaComPadrao) {
    TBancoQuenvar banco(":memory:");
    EXPECT_EQ(banco.ValorInteiro("SELECT NULL", 7), 7);
    EXPECT_EQ(banco.ValorInteiro("SELECT 1 WHERE 0", 7), 7);
    EXPECT_EQ(banco.ValorInteiro("SELECT 42", 7), 42);
    EXPECT_EQ(banco.ValorTexto("SELECT NULL", "padrao"), "padrao");
    EXPECT_EQ(banco.ValorTexto("SELECT 'Jo\xC3\xA3o'", "padrao"), "Jo\xC3\xA3o");
    EXPECT_FALSE(banco.TransacaoAtiva());
}

// Statements prepared on the connection: a load of many rows prepares each
// text once, and nothing of one use (parameters, a half-read row) reaches the
// next.
int PreparadasNaConexao(TBancoQuenvar& banco) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(banco.Conexao(), nullptr); s;
         s = sqlite3_next_stmt(banco.Conexao(), s))
        ++n;
    return n;
}

TEST(TBancoQuenvar, ConsultasReaproveitamOComandoPreparadoSemHerdarNada) {
    TBancoQuenvar banco(":memory:");
    banco.Executar("CREATE TABLE t (k TEXT, v INTEGER)");
    banco.Executar("INSERT INTO t VALUES ('a', 1), ('b', 2), ('b', 3)");
    const char* const sql = "SELECT v FROM t WHERE k = :k ORDER BY v";
    const int antes = PreparadasNaConexao(banco);
    for (int i = 0; i < 1000; ++i) {
        TConsulta c(banco, sql);
        c.DefinirTexto(":k", i % 2 ? "a" : "b");
        ASSERT_TRUE(c.Proxima());
        EXPECT_EQ(c.Inteiro(0), i % 2 ? 1 : 2);  // left with a row unread on "b"
    }
    EXPECT_EQ(PreparadasNaConexao(banco), antes + 1);

    // The next use starts without the last one's parameter.
    {
        TConsulta c(banco, sql);
        EXPECT_FALSE(c.Proxima());
    }
    // Two queries of one text at once each walk their own rows.
    TConsulta a(banco, sql);
    a.DefinirTexto(":k", "b");
    ASSERT_TRUE(a.Proxima());
    {
        TConsulta b(banco, sql);
        b.DefinirTexto(":k", "a");
        ASSERT_TRUE(b.Proxima());
        EXPECT_EQ(b.Inteiro(0), 1);
        EXPECT_FALSE(b.Proxima());
    }
    ASSERT_TRUE(a.Proxima());
    EXPECT_EQ(a.Inteiro(0), 3);
    EXPECT_FALSE(a.Proxima());
    // A text of more than one statement is still refused when it comes again.
    for (int i = 0; i < 2; ++i) EXPECT_THROW(TConsulta(banco, "SELECT 1; SELECT 2"), EBancoErro);
}

TEST(Dinheiro, CentavosComEmpateParaOPar) {
    struct Caso {
        TValor valor;
        int64_t centavos;
    };
    const Caso casos[] = {
        {TValor::Vazio(), 0},      {TValor::De(50), 0},        {TValor::De(150), 2},
        {TValor::De(1250), 12},    {TValor::De(1350), 14},     {TValor::De(-1350), -14},
        {TValor::De(-1250), -12},  {TValor::De(123456), 1235}, {TValor::De(49), 0},
        {TValor::De(51), 1},       {TValor::De(-51), -1},      {TValor::De(-100), -1},
        {TValor{12345, false}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.Valor);
        EXPECT_EQ(DinheiroParaCentavos(c.valor), c.centavos);
    }
    EXPECT_EQ(CentavosParaDinheiro(-250), TValor::De(-25000));
    EXPECT_EQ(CentavosParaDinheiro(1234), TValor::De(123400));
    EXPECT_EQ(CentavosParaDinheiro(0), TValor::Zero());
}

TEST(Dinheiro, CampoNuloOuAusenteEhValorAusente) {
    TBancoQuenvar banco(":memory:");
    auto consulta = banco.NovaConsulta("SELECT NULL AS a, 1234 AS b, -5 AS c, 9223372036854775807 AS d");
    ASSERT_TRUE(consulta->Proxima());
    EXPECT_EQ(CampoParaDinheiro(*consulta, "a"), TValor::Vazio());
    EXPECT_EQ(CampoParaDinheiro(*consulta, "B"), TValor::De(123400));
    EXPECT_EQ(CampoParaDinheiro(*consulta, "c"), TValor::De(-500));
    EXPECT_EQ(CampoParaDinheiro(*consulta, "d"), TValor::Vazio());  // too large for the money type
    EXPECT_EQ(CampoParaDinheiro(*consulta, "inexistente"), TValor::Vazio());
}

TEST(Dinheiro, CentavosIdaEVoltaPeloBanco) {
    TBancoQuenvar banco(":memory:");
    auto gravar = banco.NovaConsulta("INSERT INTO preco_item (item, centavos) VALUES (:i, :c)");
    gravar->DefinirTexto("i", "declaracao")
        .DefinirInteiro("c", DinheiroParaCentavos(TValor::DeTexto("1.234,56")));
    gravar->Executar();
    auto ler = banco.NovaConsulta("SELECT centavos FROM preco_item WHERE item = :i");
    ler->DefinirTexto("i", "declaracao");
    ASSERT_TRUE(ler->Proxima());
    EXPECT_EQ(CampoParaDinheiro(*ler, "centavos").Formatar(), "1.234,56");
    EXPECT_FALSE(ler->Proxima());
}

TEST(MomentoBanco, FormatoDoBanco) {
    EXPECT_EQ(FormatarMomentoBanco(TDataHora::DeCampos(2024, 3, 7, 9, 5, 1).Valor), "2024-03-07 09:05:01");
    EXPECT_EQ(FormatarMomentoBanco(TDataHora::DeCampos(1999, 12, 31).Valor), "1999-12-31 00:00:00");
}

}  // namespace
}  // namespace quenvar
