#include "infra/db.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "domain/tipos.hpp"
#include "infra/escrita_atomica.hpp"
#include "infra/fs.hpp"
#include "infra/pastas.hpp"

namespace quenvar {

namespace {

// Schema version 1.
const char* const kEsquemaV1[] = {
    "CREATE TABLE IF NOT EXISTS armazem (  chave         TEXT PRIMARY KEY,  conteudo      TEXT NOT NULL,  "
    "atualizado_em TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS preco_item (  item     TEXT PRIMARY KEY,  centavos INTEGER NOT NULL DEFAULT "
    "0,  "
    "ativo    INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS honorario (  cpf         TEXT NOT NULL,  exercicio   INTEGER NOT NULL,  "
    "centavos    "
    "INTEGER,  observacao  TEXT NOT NULL DEFAULT '',  PRIMARY KEY (cpf, exercicio))",
    "CREATE TABLE IF NOT EXISTS fechamento (  cpf         TEXT NOT NULL,  exercicio   INTEGER NOT NULL,  "
    "fechado_em  "
    "TEXT,  centavos    INTEGER,  observacao  TEXT NOT NULL DEFAULT '',  PRIMARY KEY (cpf, exercicio))",
    "CREATE TABLE IF NOT EXISTS pagamento_honorario (  id         INTEGER PRIMARY KEY AUTOINCREMENT,  cpf    "
    "    TEXT "
    "NOT NULL,  exercicio  INTEGER NOT NULL,  pago_em    TEXT NOT NULL,  centavos   INTEGER NOT NULL,  forma "
    "     "
    "TEXT NOT NULL DEFAULT '',  observacao TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS ix_pagamento_declaracao ON pagamento_honorario (cpf, exercicio)",
};

// Schema version 2: the update-event log.
const char* const kEsquemaV2[] = {
    "CREATE TABLE IF NOT EXISTS evento_atualizacao (  id            INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "chave_idem    "
    "TEXT NOT NULL UNIQUE,  evento        TEXT NOT NULL,  de_versao     TEXT NOT NULL DEFAULT '',  "
    "para_versao   "
    "TEXT NOT NULL DEFAULT '',  canal         TEXT NOT NULL DEFAULT '',  arquitetura   TEXT NOT NULL DEFAULT "
    "'',  "
    "codigo_saida  INTEGER NOT NULL DEFAULT 0,  ocorrido_em   TEXT NOT NULL,  enviado_em    TEXT)",
    "CREATE INDEX IF NOT EXISTS ix_evento_pendente ON evento_atualizacao (enviado_em, id)",
};

// Every object of a database's schema: its name in lower case, its kind,
// the statement that made it and the table it is on (what tells a trigger,
// whose names are of a name space of their own, or an index of another's).
// SQLite reads an entry's kind without case, so "TRIGGER" is a trigger too.
const char* const kObjetosDoEsquema =
    "SELECT lower(name), lower(type), coalesce(sql, ''), lower(tbl_name) FROM sqlite_master";

// Oldest library that understands ON CONFLICT(...) DO UPDATE.
constexpr int kVersaoMinimaSqlite = 3024000;

// The reason shown to the user: the library's text is English, so the
// failures an office meets (another program holding the file, a full or
// read-only disk, a damaged file) are told in Portuguese with the code; the
// rest keep the library's text, which names what a support person needs.
std::string MotivoSqlite(int rc, const std::string& detalhe) {
    const std::string codigo = " (SQLite " + std::to_string(rc) + ")";
    // A write refused because the file left its name after it was opened.
    if (rc == SQLITE_READONLY_DBMOVED)
        return "o arquivo foi movido ou trocado por outro depois de aberto" + codigo;
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "o arquivo esta em uso por outro programa" + codigo;
        case SQLITE_FULL:
            return "disco cheio" + codigo;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "sem permissao de gravacao no arquivo" + codigo;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return "o arquivo esta danificado" + codigo;
        case SQLITE_IOERR:
            return "erro de leitura ou gravacao no disco" + codigo;
        case SQLITE_CANTOPEN:
            return "nao foi possivel abrir o arquivo" + codigo;
        default:
            return detalhe + codigo;
    }
}

[[noreturn]] void LancarErro(int rc, const std::string& detalhe) {
    std::string codigo = "banco_erro";
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            codigo = "banco_ocupado";
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            codigo = "banco_invalido";
            break;
        case SQLITE_CONSTRAINT:
            codigo = "banco_restricao";
            break;
        default:
            break;
    }
    throw EBancoErro(codigo, "Falha no banco de dados: " + MotivoSqlite(rc, detalhe), rc);
}

[[noreturn]] void LancarErro(sqlite3* conexao, int rc) {
    LancarErro(rc, conexao ? sqlite3_errmsg(conexao) : sqlite3_errstr(rc));
}

// Whether caminho still names the entry info was taken from.
bool AindaNoNome(const std::filesystem::path& caminho, const struct stat& info) {
    struct stat agora {};
    return ::lstat(caminho.c_str(), &agora) == 0 && agora.st_dev == info.st_dev &&
           agora.st_ino == info.st_ino;
}

// Takes group and other permissions away from an entry of the user's own
// and adds none: the owner's stay as they were, so a read-only entry stays
// read-only. An entry of another owner, or a link, is left as it is, and so
// is one aceitar (when given) refuses. The entry is held by a handle that
// reads and writes nothing, so closing it drops none of the locks SQLite
// holds on the file, and its mode is changed through that handle: what
// changes is what was looked at, even when the name is given to another
// entry in between.
void TornarPrivado(const std::filesystem::path& caminho,
                   const std::function<bool(const struct stat&)>& aceitar = {}) {
    const int fd = ::open(caminho.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISLNK(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0 && (!aceitar || aceitar(info))) {
        const mode_t modo = info.st_mode & 0700;
        // Without /proc, by its name, while that still names the entry held.
        if (::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), modo) != 0 && errno == ENOENT &&
            AindaNoNome(caminho, info))
            ::chmod(caminho.c_str(), modo);
    }
    ::close(fd);
}

// The database holds the platform's API key and the vault's keychain: a new
// file is the user's alone from the start.
void CriarArquivoPrivado(const std::filesystem::path& caminho) {
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Whether the connection's file still holds the name it was opened by.
bool NoLugar(sqlite3* conexao) {
    int movido = 1;
    return sqlite3_file_control(conexao, "main", SQLITE_FCNTL_HAS_MOVED, &movido) == SQLITE_OK && movido == 0;
}

// An existing database of the program's, with its side files, is made the
// user's alone. SQLite gives the journal the database file's permissions.
// Only the file the connection holds is the program's: when its name was
// given to another file since it was opened (another program writing its
// own quenvar.db there), nothing is changed.
void TornarBancoPrivado(const std::filesystem::path& caminho, sqlite3* conexao) {
    TornarPrivado(caminho,
                  [&](const struct stat& info) { return NoLugar(conexao) && AindaNoNome(caminho, info); });
    for (const char* sufixo : {"-journal", "-wal", "-shm"})
        TornarPrivado(caminho.string() + sufixo, [&](const struct stat&) { return NoLugar(conexao); });
}

// Whether the program may write at caminho: the system lets it, and the
// entry's mode keeps a write permission (its owner's, when the entry is the
// user's own), so that a file the user made read-only is taken as such even
// by a user the system lets write anything.
bool PermiteGravar(const std::filesystem::path& caminho) {
    struct stat info {};
    if (::stat(caminho.c_str(), &info) != 0) return false;
    const mode_t escrita = info.st_uid == ::geteuid() ? S_IWUSR : 0222;
    return (info.st_mode & escrita) != 0 && ::access(caminho.c_str(), W_OK) == 0;
}

using TConexaoAvulsa = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Runs sql on conexao, with parametro (when given) as its first parameter,
// handing each row to linha; raises on failure.
template <typename FLinha>
void PercorrerLinhas(sqlite3* conexao, const char* sql, FLinha linha,
                     const std::string* parametro = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(conexao, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK && parametro)
        rc = sqlite3_bind_text(stmt, 1, parametro->c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) linha(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    const std::string detalhe = sqlite3_errmsg(conexao);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) LancarErro(rc, detalhe);
}

// The schema version of the database at conexao, past its header: the log
// may hold a later one.
int64_t LerVersao(sqlite3* conexao) {
    int64_t versao = 0;
    PercorrerLinhas(conexao, "PRAGMA user_version",
                    [&versao](sqlite3_stmt* stmt) { versao = sqlite3_column_int64(stmt, 0); });
    return versao;
}

// What a name of a database's schema is: its kind ("table", "index", ...),
// the statement that made it (as FormaDoComando gives it), whether it is a
// virtual table and whether a trigger, or an index of a name the schema does
// not use, is on it, and, for a table, its columns in lower case.
struct TObjetoBanco {
    std::string tipo;
    std::string sql;
    bool virtual_ = false;
    bool comAlheio = false;
    std::set<std::string> colunas;
};
using TObjetosPorNome = std::map<std::string, TObjetoBanco>;

std::string TextoDaColuna(sqlite3_stmt* stmt, int coluna) {
    const auto* valor = reinterpret_cast<const char*>(sqlite3_column_text(stmt, coluna));
    return valor ? valor : "";
}

// A statement as SQLite reads it, for comparing two of them: its tokens
// with one blank between them and comments left out; names and keywords in
// lower case, as SQLite reads them without case, and string literals as
// written. Blanks cannot simply be dropped: "chave TEXT" and "chaveTEXT"
// would then read alike, and the second is a column of another name.
std::string FormaDoComando(std::string_view sql) {
    std::string forma;
    auto juntar = [&forma](std::string_view token) {
        if (!forma.empty()) forma += ' ';
        forma += token;
    };
    auto daPalavra = [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '$' || c >= 0x80;
    };
    size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        size_t fim = i + 1;
        if (std::isspace(c) != 0) {
            i = fim;
            continue;
        }
        if (sql.compare(i, 2, "--") == 0 || sql.compare(i, 2, "/*") == 0) {
            const bool linha = sql[i + 1] == '-';
            const size_t achado = sql.find(linha ? "\n" : "*/", i + 2);
            i = achado == std::string_view::npos ? sql.size() : achado + (linha ? 1 : 2);
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // Quoted up to the closing mark; a doubled mark is the mark
            // itself (none in brackets).
            const char fecho = c == '[' ? ']' : static_cast<char>(c);
            while (fim < sql.size()) {
                if (sql[fim] != fecho) {
                    ++fim;
                } else if (fecho != ']' && fim + 1 < sql.size() && sql[fim + 1] == fecho) {
                    fim += 2;
                } else {
                    ++fim;
                    break;
                }
            }
            const std::string_view token = sql.substr(i, fim - i);
            juntar(c == '\'' ? std::string(token) : Minusculas(token));
        } else if (daPalavra(c)) {
            while (fim < sql.size() && daPalavra(static_cast<unsigned char>(sql[fim]))) ++fim;
            juntar(Minusculas(sql.substr(i, fim - i)));
        } else {
            juntar(sql.substr(i, 1));
        }
        i = fim;
    }
    return forma;
}

// The objects of the database at conexao whose names are in nomes (all of
// them when nomes is empty), with the columns of each plain table. Only a
// plain table's columns are read: those of a view or of a virtual table
// can fail to be read (a view over a table dropped since, a module this
// library lacks), and no name of the program's may be either.
TObjetosPorNome LerObjetos(sqlite3* conexao, const std::set<std::string>& nomes = {}) {
    TObjetosPorNome objetos;
    PercorrerLinhas(conexao, kObjetosDoEsquema, [&](sqlite3_stmt* stmt) {
        const std::string tipo = TextoDaColuna(stmt, 1);
        const std::string tabela = TextoDaColuna(stmt, 3);
        // An index another program made on a table of a name the schema
        // uses counts as a trigger on it. One SQLite makes for a key has no
        // statement, and is the table's own.
        const bool alheio = tipo == "trigger" ||
                            (tipo == "index" && !nomes.empty() && nomes.count(TextoDaColuna(stmt, 0)) == 0 &&
                             !TextoDaColuna(stmt, 2).empty());
        const std::string nome = alheio ? tabela : TextoDaColuna(stmt, 0);
        if (!nomes.empty() && nomes.count(nome) == 0) return;
        TObjetoBanco& objeto = objetos[nome];
        if (alheio) {
            objeto.comAlheio = true;
            return;
        }
        // Two objects whose names differ only in case are no object of
        // the schema's kind.
        objeto.tipo = objeto.tipo.empty() || objeto.tipo == tipo ? tipo : "?";
        objeto.sql = FormaDoComando(TextoDaColuna(stmt, 2));
        objeto.virtual_ = objeto.virtual_ || objeto.sql.rfind("create virtual table ", 0) == 0;
    });
    for (auto& par : objetos) {
        // A plain reference: not every compiler lets a lambda take a
        // structured binding.
        TObjetoBanco& objeto = par.second;
        if (objeto.tipo != "table" || objeto.virtual_) continue;
        PercorrerLinhas(
            conexao, "SELECT lower(name) FROM pragma_table_info(?1)",
            [&objeto](sqlite3_stmt* stmt) { objeto.colunas.insert(TextoDaColuna(stmt, 0)); }, &par.first);
    }
    return objetos;
}

// The schema's tables and indexes, as the schema's own statements make
// them in a database in memory.
TObjetosPorNome ObjetosDoEsquema() {
    sqlite3* aberta = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &aberta, SQLITE_OPEN_READWRITE, nullptr);
    TConexaoAvulsa memoria(aberta, &sqlite3_close);
    if (rc != SQLITE_OK) LancarErro(memoria.get(), rc);
    auto executar = [&memoria](const auto& comandos) {
        for (const char* sql : comandos) {
            const int rcComando = sqlite3_exec(memoria.get(), sql, nullptr, nullptr, nullptr);
            if (rcComando != SQLITE_OK) LancarErro(memoria.get(), rcComando);
        }
    };
    executar(kEsquemaV1);
    executar(kEsquemaV2);
    TObjetosPorNome objetos = LerObjetos(memoria.get());
    for (auto it = objetos.begin(); it != objetos.end();)
        it = it->first.rfind("sqlite_", 0) == 0 ? objetos.erase(it) : std::next(it);
    return objetos;
}

// Whether the database at conexao has a table or a view of its own (not
// one of SQLite's).
bool TemTabelas(sqlite3* conexao) {
    bool tem = false;
    PercorrerLinhas(conexao,
                    "SELECT 1 FROM sqlite_master WHERE lower(type) IN ('table', 'view') AND "
                    "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' LIMIT 1",
                    [&tem](sqlite3_stmt*) { tem = true; });
    return tem;
}

// Whether the database at conexao, of schema version versao, is the program's:
// each object of a name the schema uses is of the schema's kind (a plain table
// for a table). Up to this program's version each such object is the very one
// the schema's statement makes, as SQLite reads the two statements
// (FormaDoComando), and no trigger, nor an index of another name, is on it: the
// program's statements would fail on another's (a column that must be filled, a
// key to update by, a unique index, a collation or a function of another
// program's), would change rows the other program keeps (a key compared without
// case), or would run the other program's triggers. A table of a later version
// has the schema's columns at least. At versions 1 and 2, one of the schema's
// tables at least is there: only a file at version 0 gets the version 1 tables
// made, so one at version 1 with none of them would be left unusable. At
// version 0, the default of any SQLite file, a file with tables of its own is
// the program's only with one of the schema's among them: the program's first
// statement makes one, so a version 0 file of the program's holds no other. A
// later version is opened without a statement run. A table dropped by hand from
// the program's database does not make it another program's. Reads only.
bool EhDoPrograma(sqlite3* conexao, int64_t versao) {
    if (versao < 0) return false;
    static const TObjetosPorNome esquema = ObjetosDoEsquema();
    std::set<std::string> nomes;
    for (const auto& [nome, objeto] : esquema) nomes.insert(nome);
    const TObjetosPorNome arquivo = LerObjetos(conexao, nomes);
    const bool maisNova = versao > TBancoQuenvar::VersaoAtual;
    bool algumaDoEsquema = false;
    for (const auto& [nome, objeto] : esquema) {
        const auto it = arquivo.find(nome);
        if (it == arquivo.end()) continue;
        if (it->second.tipo != objeto.tipo || it->second.virtual_) return false;
        algumaDoEsquema = algumaDoEsquema || objeto.tipo == "table";
        if (!maisNova) {
            if (it->second.sql != objeto.sql || it->second.comAlheio) return false;
            continue;
        }
        for (const std::string& coluna : objeto.colunas)
            if (it->second.colunas.count(coluna) == 0) return false;
    }
    if (maisNova) return true;
    if (versao == 0) return algumaDoEsquema || !TemTabelas(conexao);
    return algumaDoEsquema;
}

// The URI of the file at caminho, with parametros after "?". Every byte
// but a few plain ones is escaped: "?", "#" and "%" would end or change
// the path.
std::string UriDoArquivo(const std::filesystem::path& caminho, const char* parametros) {
    std::string uri = "file:";
    for (const unsigned char c : caminho.string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("/._-~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            uri += escape;
        }
    }
    return uri + "?" + parametros;
}

TConexaoAvulsa AbrirPorUri(const std::string& uri) {
    sqlite3* aberta = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &aberta, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    TConexaoAvulsa conexao(aberta, &sqlite3_close);
    if (rc != SQLITE_OK) LancarErro(conexao.get(), rc);
    sqlite3_extended_result_codes(conexao.get(), 1);
    return conexao;
}

// A read-only connection of its own to the file at caminho that takes the
// file as unchanging: it takes no lock and makes no -wal nor -shm, which
// SQLite could not remove beside a file that does not allow writing.
TConexaoAvulsa AbrirImutavel(const std::filesystem::path& caminho) {
    return AbrirPorUri(UriDoArquivo(caminho, "immutable=1"));
}

// A read-only connection of its own to the file at caminho that reads the
// log beside it and never copies it into the file: closed, it leaves the
// file, its log and its journal as they were. It does not roll back a
// journal left by a writer that died (SQLITE_READONLY_ROLLBACK).
TConexaoAvulsa AbrirSoLeitura(const std::filesystem::path& caminho) {
    TConexaoAvulsa conexao = AbrirPorUri(UriDoArquivo(caminho, "mode=ro"));
    sqlite3_db_config(conexao.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return conexao;
}

// Whether a log or a journal is beside the connection's database: what
// another program's SQLite left there, or the program's own. A connection
// that can write would roll the journal back into the file, or copy the
// log into it, at its first read or at its close. They are looked for
// where SQLite keeps them: beside the file a link at the name leads to.
bool TemAoLado(sqlite3* conexao, const char* sufixo) {
    const char* arquivo = sqlite3_db_filename(conexao, "main");
    if (!arquivo || !*arquivo) return false;
    struct stat info {};
    return ::lstat((std::string(arquivo) + sufixo).c_str(), &info) == 0;
}

bool TemLogOuDiario(sqlite3* conexao) {
    return TemAoLado(conexao, "-wal") || TemAoLado(conexao, "-journal");
}

// A folder of the program's own, only its user's, under the system's
// temporary folder; removed with what it holds.
class TPastaPrivada {
  public:
    TPastaPrivada() {
        std::string modelo = (std::filesystem::temp_directory_path() / "quenvar-banco-XXXXXX").string();
        if (!::mkdtemp(modelo.data()))
            throw EArquivo("Nao foi possivel criar uma pasta temporaria: " + MotivoDoSistema(errno), errno);
        caminho_ = modelo;
    }
    ~TPastaPrivada() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    TPastaPrivada(const TPastaPrivada&) = delete;
    TPastaPrivada& operator=(const TPastaPrivada&) = delete;
    const std::filesystem::path& Caminho() const { return caminho_; }

  private:
    std::filesystem::path caminho_;
};

// The schema version of the file at arquivo (the name SQLite gives it), and
// whether it is the program's, as they will be once the journal beside it
// is rolled back. A writer that died in the middle of a change may have
// left the file alone unreadable; any writer that opens it rolls the
// journal back first, so that is what the file holds. Read from a copy of
// both in a folder of the program's own, where SQLite rolls the copy back:
// the file and its journal stay as they are. The journal is copied first: a
// reader rolling it back meanwhile leaves a file the journal still fits,
// while a file copied first could be followed by a journal already gone.
std::pair<int64_t, bool> LerRevertida(const std::string& arquivo) {
    const TFileSystemWindows sistema;
    const std::vector<uint8_t> diario = sistema.ReadAllBytes(arquivo + "-journal");
    const std::vector<uint8_t> banco = sistema.ReadAllBytes(arquivo);
    auto texto = [](const std::vector<uint8_t>& bytes) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    const TPastaPrivada pasta;
    const std::filesystem::path copia = pasta.Caminho() / "quenvar.db";
    GravarArquivoAtomico(copia.string() + "-journal", texto(diario), 0600);
    GravarArquivoAtomico(copia, texto(banco), 0600);
    sqlite3* aberta = nullptr;
    const int rc = sqlite3_open_v2(copia.c_str(), &aberta, SQLITE_OPEN_READWRITE, nullptr);
    const TConexaoAvulsa conexao(aberta, &sqlite3_close);
    if (rc != SQLITE_OK) LancarErro(conexao.get(), rc);
    sqlite3_extended_result_codes(conexao.get(), 1);
    const int64_t versao = LerVersao(conexao.get());
    return {versao, EhDoPrograma(conexao.get(), versao)};
}

// The schema version the header of the connection's file gives
// (user_version, a signed big-endian number at byte 60). Read through the
// connection's own file handle and before any statement: a statement on a
// file in write-ahead-log mode makes its -wal and -shm files, and a handle
// of the program's own on the file would drop the connection's locks when
// closed (the system keeps them per process). Empty when the file is empty,
// is not a SQLite database or is in memory; the first statement then tells
// what it is. A header behind a log not yet copied into it shows an older
// version, never a newer one.
std::optional<int32_t> LerVersaoDoCabecalho(sqlite3* conexao) {
    sqlite3_file* arquivo = nullptr;
    if (sqlite3_file_control(conexao, "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK || !arquivo ||
        !arquivo->pMethods)
        return std::nullopt;
    unsigned char bytes[100] = {};
    if (arquivo->pMethods->xRead(arquivo, bytes, sizeof bytes, 0) != SQLITE_OK ||
        std::memcmp(bytes, "SQLite format 3", 16) != 0)
        return std::nullopt;
    const uint32_t versao = (uint32_t{bytes[60]} << 24) | (uint32_t{bytes[61]} << 16) |
                            (uint32_t{bytes[62]} << 8) | uint32_t{bytes[63]};
    return static_cast<int32_t>(versao);
}

bool MesmoNome(std::string_view a, std::string_view b) {
    return Minusculas(a) == Minusculas(b);
}

// Pauses between attempts on a busy lock: short, so that a waiting copy
// finds the lock free between two changes of the others.
constexpr int kPausasMs[] = {1, 1, 2, 2, 5, 5, 10};

int64_t AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The message of a database that cannot be opened: which file, why, and
// what the user can do.
std::string TextoNaoAbriu(const std::string& caminho, const std::string& porque,
                          const std::string& conselho) {
    return "Nao foi possivel abrir o banco de dados do Quenvar (" + caminho + ").\r\n\r\n" + porque +
           "\r\n\r\n" + conselho;
}

// What the user is told of a database of the program's, or of a folder for
// a new one, that may not be written.
std::string TextoSomenteLeitura(const std::string& caminho) {
    return "O banco de dados do Quenvar (" + caminho +
           ") esta somente para leitura: o arquivo ou a pasta dele nao permite gravacao.\r\n\r\nLibere a "
           "gravacao no arquivo e na pasta dele e abra o Quenvar de novo.";
}

// Raised before the file is opened, to be told as it is.
struct ESomenteLeitura : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// ---------------------------------------------------------------------------
// Waiting for another copy

TEsperaOcupado::TEsperaOcupado(int limiteMs, std::function<std::string()> marca,
                               std::function<int64_t()> relogioMs)
    : limiteMs_(limiteMs), marca_(std::move(marca)), relogioMs_(std::move(relogioMs)) {}

int TEsperaOcupado::Pausa(int tentativa) {
    const int64_t agora = relogioMs_();
    std::string marca = marca_();
    if (tentativa == 0 || marca != ultimaMarca_) {
        ultimaMarca_ = std::move(marca);
        ultimaMudanca_ = agora;
    } else if (agora - ultimaMudanca_ >= limiteMs_) {
        return 0;
    }
    constexpr int ultima = static_cast<int>(std::size(kPausasMs)) - 1;
    return kPausasMs[tentativa < ultima ? tentativa : ultima];
}

std::string MarcaDosArquivos(const std::filesystem::path& caminho) {
    std::string marca;
    for (const char* sufixo : {"", "-wal"}) {
        struct stat info {};
        if (::stat((caminho.string() + sufixo).c_str(), &info) != 0) {
            marca += "-;";
            continue;
        }
        marca += std::to_string(info.st_ino) + "," + std::to_string(info.st_size) + "," +
                 std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ";";
    }
    return marca;
}

// ---------------------------------------------------------------------------
// TConsulta

TConsulta::TConsulta(TBancoQuenvar& banco, std::string_view sql) : banco_(banco), sql_(sql) {
    // A statement prepared before and given back is taken again; its
    // parameters are cleared so that nothing of the last use carries over.
    stmt_ = banco_.TomarPreparada(sql_);
    if (stmt_) {
        sqlite3_clear_bindings(stmt_);
        return;
    }
    const char* resto = nullptr;
    const int rc =
        sqlite3_prepare_v2(banco_.Conexao(), sql.data(), static_cast<int>(sql.size()), &stmt_, &resto);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        LancarErro(banco_.Conexao(), rc);
    }
    // Only the first statement would run: a second one is refused rather
    // than silently skipped.
    const size_t usados = static_cast<size_t>(resto - sql.data());
    sqlite3_stmt* outro = nullptr;
    const int rcResto =
        sqlite3_prepare_v2(banco_.Conexao(), resto, static_cast<int>(sql.size() - usados), &outro, nullptr);
    if (outro || rcResto != SQLITE_OK) {
        sqlite3_finalize(outro);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        LancarErro(SQLITE_MISUSE, "mais de um comando em uma so consulta");
    }
}

TConsulta::~TConsulta() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    banco_.DevolverPreparada(sql_, stmt_);
}

void TConsulta::Verificar(int rc) const {
    if (rc != SQLITE_OK) LancarErro(banco_.Conexao(), rc);
}

int TConsulta::IndiceParametro(std::string_view nome) const {
    std::string chave(nome);
    if (chave.empty() || chave[0] != ':') chave.insert(chave.begin(), ':');
    const int indice = stmt_ ? sqlite3_bind_parameter_index(stmt_, chave.c_str()) : 0;
    if (indice == 0) LancarErro(SQLITE_RANGE, "parametro desconhecido " + chave);
    return indice;
}

TConsulta& TConsulta::DefinirTexto(std::string_view nome, std::string_view valor) {
    const int indice = IndiceParametro(nome);
    Fechar();
    Verificar(sqlite3_bind_text64(stmt_, indice, valor.data(), valor.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

TConsulta& TConsulta::DefinirInteiro(std::string_view nome, int64_t valor) {
    const int indice = IndiceParametro(nome);
    Fechar();
    Verificar(sqlite3_bind_int64(stmt_, indice, valor));
    return *this;
}

TConsulta& TConsulta::DefinirNulo(std::string_view nome) {
    const int indice = IndiceParametro(nome);
    Fechar();
    Verificar(sqlite3_bind_null(stmt_, indice));
    return *this;
}

void TConsulta::Executar() {
    Fechar();
    while (Proxima()) {
    }
}

bool TConsulta::Proxima() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        temLinha_ = true;
        return true;
    }
    temLinha_ = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt_);
        return false;
    }
    const std::string detalhe = sqlite3_errmsg(banco_.Conexao());
    sqlite3_reset(stmt_);
    LancarErro(rc, detalhe);
}

void TConsulta::Fechar() {
    temLinha_ = false;
    if (stmt_) sqlite3_reset(stmt_);
}

int TConsulta::Colunas() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

int TConsulta::IndiceColuna(std::string_view nome) const {
    for (int i = 0; i < Colunas(); ++i) {
        const char* coluna = sqlite3_column_name(stmt_, i);
        if (coluna && MesmoNome(coluna, nome)) return i;
    }
    return -1;
}

bool TConsulta::Nulo(int coluna) const {
    return !temLinha_ || coluna < 0 || coluna >= Colunas() ||
           sqlite3_column_type(stmt_, coluna) == SQLITE_NULL;
}

int64_t TConsulta::Inteiro(int coluna) const {
    return Nulo(coluna) ? 0 : sqlite3_column_int64(stmt_, coluna);
}

std::string TConsulta::Texto(int coluna) const {
    if (Nulo(coluna)) return {};
    const auto* dados = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, coluna));
    const int tamanho = sqlite3_column_bytes(stmt_, coluna);
    return dados ? std::string(dados, static_cast<size_t>(tamanho)) : std::string();
}

// ---------------------------------------------------------------------------
// TBancoQuenvar

void PrepararBibliotecaSqlite() {
    static const bool adequada = sqlite3_libversion_number() >= kVersaoMinimaSqlite;
    if (!adequada)
        throw EBancoIndisponivel(std::string("a biblioteca SQLite ") + sqlite3_libversion() +
                                 " e anterior a 3.24");
}

TBancoQuenvar::TBancoQuenvar(const std::filesystem::path& caminho, int esperaOcupadoMs)
    : caminho_(caminho),
      espera_(
          esperaOcupadoMs, [caminho] { return MarcaDosArquivos(caminho); }, AgoraMs) {
    const std::string texto = caminho.string();
    const std::filesystem::path pasta = caminho.has_parent_path() ? caminho.parent_path() : ".";
    try {
        PrepararBibliotecaSqlite();
        // A folder that cannot be created shows up as a failed open below.
        if (texto != ":memory:" && caminho.has_parent_path()) CriarPastasAusentes(pasta);
        if (texto != ":memory:") {
            // A new file is not made in a folder the user made read-only,
            // only to be refused there and left behind.
            struct stat info {};
            if (::lstat(texto.c_str(), &info) != 0 && errno == ENOENT && ::stat(pasta.c_str(), &info) == 0 &&
                !PermiteGravar(pasta))
                throw ESomenteLeitura(TextoSomenteLeitura(texto));
            CriarArquivoPrivado(caminho);
        }
        const int rc =
            sqlite3_open_v2(texto.c_str(), &conexao_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string detalhe = conexao_ ? sqlite3_errmsg(conexao_) : sqlite3_errstr(rc);
            sqlite3_close_v2(conexao_);
            conexao_ = nullptr;
            throw EBancoIndisponivel(MotivoSqlite(rc, detalhe));
        }
    } catch (const ESomenteLeitura& e) {
        throw EBancoIndisponivel(e.what());
    } catch (const std::exception& e) {
        throw EBancoIndisponivel(
            TextoNaoAbriu(texto, e.what(),
                          "Confira se a biblioteca SQLite do sistema (libsqlite3) esta "
                          "instalada e se a pasta de dados do usuario permite escrita."));
    }
    sqlite3_extended_result_codes(conexao_, 1);
    sqlite3_busy_handler(conexao_, &TBancoQuenvar::AoEncontrarOcupado, this);
    try {
        // A database of a later version than this program's (a newer copy's, or
        // another program's that numbers its own) is used as it is: no
        // statement runs on the connection now, so neither the file nor its
        // folder changes and its journal mode stays its own. Its tables are
        // read as any reader reads them, and one whose tables of the program's
        // names are not the program's is refused, as the statements of the
        // program would fail on it, and closing the connection would copy its
        // log into it. Alone, the file is read through a connection that takes
        // no lock and makes no side file; with a log or a journal beside it,
        // which may hold tables the file does not show yet, as below. Any other
        // file is read before anything is written to it or to its mode, and
        // refused unless it is the program's (see EhDoPrograma); so is one of a
        // negative version, which this program never writes, on its header
        // alone.
        const auto versaoCabecalho = LerVersaoDoCabecalho(conexao_);
        const bool emArquivo = texto != ":memory:";
        auto recusar = [&texto] {
            // Any statement of the program's would fail on it, in SQLite's
            // words, or change what is another program's.
            throw EBancoIndisponivel(
                TextoNaoAbriu(texto,
                              "O arquivo nao e um banco de dados do Quenvar: as tabelas "
                              "dele sao de outro programa, e nada foi gravado nele.",
                              "Mova ou renomeie esse arquivo e abra o Quenvar de novo."));
        };
        const bool gravavel = !emArquivo || (PermiteGravar(caminho) && PermiteGravar(pasta));
        // What SQLite left beside the file, looked for once: no statement
        // has run on this connection yet to make or remove either.
        const bool comLogOuDiario = emArquivo && TemLogOuDiario(conexao_);
        auto somenteLeitura = [&texto] { throw EBancoIndisponivel(TextoSomenteLeitura(texto)); };
        if (versaoCabecalho && *versaoCabecalho > VersaoAtual && !(gravavel && comLogOuDiario)) {
            bool doPrograma = true;
            try {
                const TConexaoAvulsa imutavel = AbrirImutavel(caminho);
                doPrograma = EhDoPrograma(imutavel.get(), *versaoCabecalho);
            } catch (const EBancoErro&) {
                // Read while a newer copy writes to it, the file may show a
                // page half written: what it is, the program's statements
                // tell.
            }
            if (!doPrograma) recusar();
            // Used as it is, it would be written to by the user's changes,
            // even where the system lets this user write anything.
            if (!gravavel) somenteLeitura();
            return;
        }
        // Another program may give the name to a file of its own while this
        // one is read: what was read is not at the name, and what SQLite
        // found beside the name (a log) is the other file's.
        auto trocado = [&] {
            if (emArquivo && !NoLugar(conexao_))
                throw EBancoIndisponivel(
                    TextoNaoAbriu(texto,
                                  "O arquivo foi movido ou trocado por outro depois de aberto, e nada "
                                  "foi gravado nele.",
                                  "Confira se outro programa usa esse arquivo e abra o Quenvar de novo."));
        };
        if (versaoCabecalho && *versaoCabecalho < 0) recusar();
        // SQLite takes a file of one byte for an empty database, which it
        // would then write over: no database of its own is so short.
        if (emArquivo && !versaoCabecalho) {
            struct stat info {};
            if (::stat(sqlite3_db_filename(conexao_, "main"), &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_size == 1)
                LancarErro(SQLITE_NOTADB, sqlite3_errstr(SQLITE_NOTADB));
        }
        {
            // Read through a connection of its own when this one could
            // write while reading: a file the user may not write, and one
            // with a log or a journal beside it, which this connection
            // would copy into the file or roll back. A journal to be rolled
            // back is left to the file alone to tell whose it is, and, once
            // rolled back, to what the file then holds.
            TConexaoAvulsa separada(nullptr, &sqlite3_close);
            if (!gravavel) {
                separada = AbrirImutavel(caminho);
            } else if (comLogOuDiario) {
                separada = AbrirSoLeitura(caminho);
                sqlite3_busy_handler(separada.get(), &TBancoQuenvar::AoEncontrarOcupado, this);
            }
            sqlite3* leitura = separada ? separada.get() : conexao_;
            int64_t versao = 0;
            bool doPrograma = false;
            bool semODiario = false;
            // A file a writer that died left unreadable alone, with the
            // journal that rolls it back, is read as it will be once rolled
            // back, without changing it (LerRevertida).
            auto ler = [&](sqlite3* conexao) {
                try {
                    versao = LerVersao(conexao);
                    doPrograma = EhDoPrograma(conexao, versao);
                } catch (const EBancoErro& e) {
                    const int codigo = e.CodigoSqlite & 0xff;
                    if ((codigo != SQLITE_CORRUPT && codigo != SQLITE_NOTADB) ||
                        !TemAoLado(conexao_, "-journal"))
                        throw;
                    const std::exception_ptr danificado = std::current_exception();
                    try {
                        const auto [revertida, doProgramaRevertido] =
                            LerRevertida(sqlite3_db_filename(conexao_, "main"));
                        versao = revertida;
                        doPrograma = doProgramaRevertido;
                    } catch (const std::exception&) {
                        std::rethrow_exception(danificado);
                    }
                }
            };
            try {
                // The log of a newer copy still running may hold a later
                // version than the header: that database is used as it is,
                // as is one of a later version with a log or a journal.
                ler(leitura);
            } catch (const EBancoErro& e) {
                trocado();
                if (!separada || e.CodigoSqlite != SQLITE_READONLY_ROLLBACK) throw;
                separada = AbrirImutavel(caminho);
                ler(separada.get());
                semODiario = true;
            }
            trocado();
            if (!doPrograma) recusar();
            if (semODiario) {
                // Rolled back by this connection's first read, as by any
                // reader's, the journal may give the file back to another
                // program: what it holds now is read before anything is
                // written.
                versao = LerVersao(conexao_);
                doPrograma = EhDoPrograma(conexao_, versao);
                trocado();
                if (!doPrograma) recusar();
            }
            if (versao > VersaoAtual) return;
        }
        if (emArquivo && !gravavel) somenteLeitura();
        // The mode stays in the file, so this changes it once. Where the
        // log cannot be used (an in-memory database) SQLite keeps its mode;
        // while a copy of an older version holds the file, the change waits
        // for a later start.
        try {
            ValorTexto("PRAGMA journal_mode = WAL", "");
        } catch (const EBancoErro& e) {
            if (e.Codigo != "banco_ocupado") throw;
        }
        // Another program may write its own database over this one in place
        // after that read: what the file holds is read again under the write
        // lock, which no other writer takes until the migration is committed,
        // before its permissions or its schema change. Only the change of the
        // log mode above, which SQLite makes outside any transaction, comes
        // before this second read.
        EmTransacao([&] {
            const int64_t versao = LerVersao(conexao_);
            if (!EhDoPrograma(conexao_, versao)) recusar();
            if (versao > VersaoAtual) return;
            if (emArquivo) TornarBancoPrivado(caminho, conexao_);
            Migrar();
        });
    } catch (...) {
        // No destructor runs for a constructor that fails: the statements
        // kept so far must go before the connection, or it stays open.
        DescartarPreparadas();
        // The log beside the name is another file's once the name was given
        // to it: closing must not copy it into this one, nor remove it.
        if (texto != ":memory:" && !NoLugar(conexao_))
            sqlite3_db_config(conexao_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(conexao_);
        conexao_ = nullptr;
        throw;
    }
}

int TBancoQuenvar::AoEncontrarOcupado(void* banco, int tentativa) {
    const int pausa = static_cast<TBancoQuenvar*>(banco)->espera_.Pausa(tentativa);
    if (pausa > 0) sqlite3_sleep(pausa);
    return pausa > 0 ? 1 : 0;
}

sqlite3_stmt* TBancoQuenvar::TomarPreparada(const std::string& sql) {
    const auto it = preparadas_.find(sql);
    if (it == preparadas_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second;
    preparadas_.erase(it);
    return stmt;
}

void TBancoQuenvar::DevolverPreparada(const std::string& sql, sqlite3_stmt* stmt) {
    // One kept statement per text, and only a bounded number of texts: the
    // program runs a fixed set of statements, so the bound is never reached
    // in use.
    if (!conexao_ || preparadas_.size() >= MaxPreparadas || preparadas_.count(sql) != 0) {
        sqlite3_finalize(stmt);
        return;
    }
    preparadas_.emplace(sql, stmt);
}

void TBancoQuenvar::DescartarPreparadas() {
    for (auto& [sql, stmt] : preparadas_) sqlite3_finalize(stmt);
    preparadas_.clear();
}

TBancoQuenvar::~TBancoQuenvar() {
    DescartarPreparadas();
    if (!conexao_) return;
    if (TransacaoAtiva()) sqlite3_exec(conexao_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(conexao_);
}

void TBancoQuenvar::Executar(std::string_view sql) {
    TConsulta consulta(*this, sql);
    consulta.Executar();
    Confirmar();
}

std::unique_ptr<TConsulta> TBancoQuenvar::NovaConsulta(std::string_view sql) {
    return std::make_unique<TConsulta>(*this, sql);
}

bool TBancoQuenvar::TransacaoAtiva() const {
    return conexao_ && sqlite3_get_autocommit(conexao_) == 0;
}

void TBancoQuenvar::Confirmar() {
    if (transacoes_ > 0 || !TransacaoAtiva()) return;
    const int rc = sqlite3_exec(conexao_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) LancarErro(conexao_, rc);
}

void TBancoQuenvar::EmTransacao(const std::function<void()>& acao) {
    if (transacoes_ > 0) {
        acao();
        return;
    }
    auto ocupado = [](int rc) {
        throw EBancoErro("banco_ocupado",
                         "O banco de dados do Quenvar esta em uso por outra copia do programa e a alteracao "
                         "nao foi gravada. Tente de novo em alguns instantes.",
                         rc);
    };
    int rc = sqlite3_exec(conexao_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY) ocupado(rc);
    if (rc != SQLITE_OK) LancarErro(conexao_, rc);
    ++transacoes_;
    try {
        acao();
    } catch (...) {
        --transacoes_;
        sqlite3_exec(conexao_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    --transacoes_;
    rc = sqlite3_exec(conexao_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A commit that could not finish leaves the transaction open: undo it.
        if (TransacaoAtiva()) sqlite3_exec(conexao_, "ROLLBACK", nullptr, nullptr, nullptr);
        if ((rc & 0xff) == SQLITE_BUSY) ocupado(rc);
        LancarErro(conexao_, rc);
    }
}

int64_t TBancoQuenvar::ValorInteiro(std::string_view sql, int64_t padrao) {
    TConsulta consulta(*this, sql);
    if (!consulta.Proxima() || consulta.Nulo(0)) return padrao;
    return consulta.Inteiro(0);
}

std::string TBancoQuenvar::ValorTexto(std::string_view sql, std::string_view padrao) {
    TConsulta consulta(*this, sql);
    if (!consulta.Proxima() || consulta.Nulo(0)) return std::string(padrao);
    return consulta.Texto(0);
}

int TBancoQuenvar::VersaoEsquema() {
    return static_cast<int>(ValorInteiro("PRAGMA user_version", 0));
}

void TBancoQuenvar::DefinirVersaoEsquema(int versao) {
    Executar("PRAGMA user_version = " + std::to_string(versao));
}

// Every statement commits on its own and all of them are IF NOT EXISTS, so an
// interrupted migration keeps the old version number and finishes at the
// next start. A database newer than this program is left untouched.
void TBancoQuenvar::Migrar() {
    if (VersaoEsquema() > 1) return;
    if (VersaoEsquema() <= 0) {
        for (const char* sql : kEsquemaV1) Executar(sql);
        DefinirVersaoEsquema(1);
    }
    if (VersaoEsquema() > 1) return;
    for (const char* sql : kEsquemaV2) Executar(sql);
    DefinirVersaoEsquema(2);
}

// ---------------------------------------------------------------------------
// The user's database

std::filesystem::path CaminhoBanco() {
    return PastaDados() / "quenvar.db";
}

void ProtegerPastaDados(const std::filesystem::path& pasta) {
    const std::filesystem::path semBarra = pasta.has_filename() ? pasta : pasta.parent_path();
    if (semBarra.has_parent_path()) CriarPastasAusentes(semBarra.parent_path());
    if (::mkdir(semBarra.c_str(), 0700) == 0) return;
    TornarPrivado(semBarra);
}

std::unique_ptr<TBancoQuenvar> AbrirBancoDoUsuario() {
    ProtegerPastaDados(PastaDados());
    return std::make_unique<TBancoQuenvar>(CaminhoBanco());
}

// ---------------------------------------------------------------------------
// Money and time

int64_t DinheiroParaCentavos(const TValor& valor) {
    const int64_t quantia = TValor::ComoNumero(valor);
    int64_t centavos = quantia / 100;
    const int64_t resto = quantia % 100;
    const int64_t sinal = quantia < 0 ? -1 : 1;
    const int64_t absResto = resto < 0 ? -resto : resto;
    if (absResto > 50 || (absResto == 50 && centavos % 2 != 0)) centavos += sinal;
    return centavos;
}

TValor CentavosParaDinheiro(int64_t centavos) {
    // A stored number too large for the money type is not a readable amount.
    constexpr int64_t limite = std::numeric_limits<int64_t>::max() / 100;
    if (centavos > limite || centavos < -limite) return TValor::Vazio();
    return TValor::DeCentavos(centavos);
}

TValor CampoParaDinheiro(const TConsulta& consulta, std::string_view coluna) {
    const int indice = consulta.IndiceColuna(coluna);
    if (indice < 0 || consulta.Nulo(indice)) return TValor::Vazio();
    return CentavosParaDinheiro(consulta.Inteiro(indice));
}

std::string FormatarMomentoBanco(double dataHora) {
    int a, m, d, h, n, s;
    DecodificarDataHora(dataHora, a, m, d, h, n, s);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", a, m, d, h, n, s);
    return buf;
}

double AgoraLocal() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    double valor = 0;
    CodificarDataHora(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec % 60, valor);
    return valor;
}

}  // namespace quenvar
