#pragma once
// The program's SQLite database (quenvar.db in the user data folder): the
// connection the program opens once at start, the schema and its migrations, the statement
// routines every user of the database goes through, and money as integer
// cents.
//
// The connection runs in autocommit: a read never leaves a transaction open
// behind it, and each write is its own short transaction that SQLite rolls
// back when the statement fails. Several running copies of the program share
// the file: it is kept in write-ahead-log mode, where readers never wait for
// a writer nor a writer for readers, and a copy that meets another's write
// lock waits its turn (see TEsperaOcupado).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "domain/comum.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quenvar {

// The database cannot be opened at all (library unusable, folder not
// writable, file not creatable, the program's database read-only, another
// program's file at the database's name).
class EBancoIndisponivel : public EQuenvar {
  public:
    explicit EBancoIndisponivel(const std::string& mensagem) : EQuenvar("banco_indisponivel", mensagem) {}
};

// A statement failed. Codigo is "banco_ocupado" (another copy holds the
// lock and changes nothing for the whole busy time-out), "banco_invalido" (not a database, or a
// damaged one), "banco_restricao" (constraint violated) or "banco_erro";
// CodigoSqlite keeps the library's extended result code.
class EBancoErro : public EQuenvar {
  public:
    EBancoErro(std::string codigo, const std::string& mensagem, int codigoSqlite)
        : EQuenvar(std::move(codigo), mensagem), CodigoSqlite(codigoSqlite) {}
    int CodigoSqlite = 0;
};

class TBancoQuenvar;

// How long a statement waits for another copy's lock. The time-out counts
// from the last change another copy committed, not from the first attempt:
// behind any number of copies making short changes a change waits its turn
// however long the queue, while a copy that holds the lock and changes
// nothing for the whole time-out makes it fail. SQLite's own busy time-out
// counts from the first attempt and lets pollers lose to the copies that
// keep taking the lock, so a change failed under a load of short ones.
class TEsperaOcupado {
  public:
    // marca: a fingerprint of the database files that changes whenever a
    // copy commits; relogioMs: a steady clock in milliseconds.
    TEsperaOcupado(int limiteMs, std::function<std::string()> marca, std::function<int64_t()> relogioMs);

    // For the tentativa-th failed attempt of one wait (0 for the first): the
    // pause in milliseconds before the next attempt, or 0 to give up.
    int Pausa(int tentativa);

  private:
    int limiteMs_;
    std::function<std::string()> marca_;
    std::function<int64_t()> relogioMs_;
    std::string ultimaMarca_;
    int64_t ultimaMudanca_ = 0;
};

// The files of a database that change when a copy commits (the database and
// its write-ahead log), as a text that changes with them: their sizes and
// modification times.
std::string MarcaDosArquivos(const std::filesystem::path& caminho);

// One prepared statement with named parameters (":nome"). Reads walk the
// rows with Proxima; when the rows end, or the object goes, the statement is
// reset so that it holds no lock on the file.
class TConsulta {
  public:
    TConsulta(TBancoQuenvar& banco, std::string_view sql);
    ~TConsulta();
    TConsulta(const TConsulta&) = delete;
    TConsulta& operator=(const TConsulta&) = delete;

    // nome with or without the leading ":"; an unknown name raises
    // EBancoErro.
    TConsulta& DefinirTexto(std::string_view nome, std::string_view valor);
    TConsulta& DefinirInteiro(std::string_view nome, int64_t valor);
    TConsulta& DefinirNulo(std::string_view nome);

    // Runs the statement to its end (writes); the statement may then be run
    // again with new parameters.
    void Executar();
    // Steps to the next row; false when there is none (the statement is then
    // reset).
    bool Proxima();
    // Resets the statement, releasing what it holds; parameters stay.
    void Fechar();

    // Fields of the current row, by position (from 0) or by column name.
    int Colunas() const;
    // -1 when the statement has no column of that name.
    int IndiceColuna(std::string_view nome) const;
    bool Nulo(int coluna) const;
    int64_t Inteiro(int coluna) const;
    std::string Texto(int coluna) const;

  private:
    int IndiceParametro(std::string_view nome) const;
    void Verificar(int rc) const;

    TBancoQuenvar& banco_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool temLinha_ = false;
};

class TBancoQuenvar {
  public:
    // The schema version this program writes.
    static constexpr int VersaoAtual = 2;
    // How long a statement waits while another copy holds the lock and
    // commits nothing, before failing (see TEsperaOcupado).
    static constexpr int EsperaOcupadoMs = 5000;

    // Opens (creating when missing, with mode 0600), puts in write-ahead-log
    // mode and migrates the database at caminho when it is the program's: new
    // or empty, or at a schema version from 0 to VersaoAtual where each object
    // of a name the schema uses is the very table or index the schema's
    // statement makes (the blanks between its words, its comments and the case
    // of its names aside), with no trigger, nor an index of another name, on it
    // (at versions 1 and 2, with one of its tables at least; at version 0, with
    // one of them or no table at all). Such a file of the user's, and its
    // journal and log files, then lose group and other permissions and gain
    // none (SQLite makes new side files with the database's mode); when the
    // file or its folder does not allow writing (by its owner, for one of the
    // user's own, even where the system lets the user write anything),
    // EBancoIndisponivel says the database is read-only, and no new file is
    // made in such a folder. ":memory:" gives a private in-memory database. A
    // database of a later version than VersaoAtual (a newer copy's, or another
    // program's that numbers its own), told by the file's header or by the log
    // of a newer copy still running, is opened as it is, in its own journal
    // mode: the open writes nothing to it (but rolls back a journal that a
    // writer killed left beside it, as any reader does), makes nothing beside
    // it and changes no permission; one that does not allow writing is refused
    // as read-only. Any other database is another program's (of a negative
    // version, told by the header; or with an object of the schema's names that
    // is not the schema's, or otherwise not the program's as above, told by
    // reading its schema; or of a later version with such an object, read from
    // the file, and from its log or its journal too when the file allows
    // writing) and the open fails with EBancoIndisponivel, saying so, having
    // written nothing to it, to its log or to its journal, nor changed their
    // permissions; a link at caminho leads to the file read, and to the log and
    // the journal beside that file. Only a journal that takes a file that looks
    // like the program's back to another program's, left by that program killed
    // while committing, is rolled back, as by any reader, before the file is
    // refused. A file such a writer left unreadable alone is told by what it
    // holds once its journal is rolled back, read from a copy of both in a
    // private folder under the system's temporary one, removed after. Reading
    // the schema of one in write-ahead-log mode makes SQLite's -wal and -shm
    // beside it for that moment; they are gone when it is closed, unless
    // another program had left a log there, which then stays as it was, with
    // its index (-shm) made or updated as by any reader. A file swapped in for
    // the database while it is opened is refused too, with nothing written to
    // it; an empty log and its index may stay beside it. So is a file another
    // program writes over the database in place while it is opened: what the
    // file holds is read again under the write lock before its permissions or
    // its schema change (only the change to the log mode, which SQLite makes
    // outside a transaction, comes before that second read). What the program
    // writes through the connection of a database it opened goes to the file
    // all the same. Raises EBancoIndisponivel when the file cannot be opened; a
    // file that is not a database (one of a single byte, which SQLite takes for
    // an empty one, included) fails with EBancoErro and is left untouched.
    // esperaOcupadoMs is the busy time-out.
    explicit TBancoQuenvar(const std::filesystem::path& caminho, int esperaOcupadoMs = EsperaOcupadoMs);
    ~TBancoQuenvar();
    TBancoQuenvar(const TBancoQuenvar&) = delete;
    TBancoQuenvar& operator=(const TBancoQuenvar&) = delete;

    const std::filesystem::path& Caminho() const { return caminho_; }

    // Executes one statement (DDL or a write without parameters).
    void Executar(std::string_view sql);
    std::unique_ptr<TConsulta> NovaConsulta(std::string_view sql);
    // Commits an open transaction, if any (writes already commit on their
    // own in autocommit); inside EmTransacao it leaves the commit to it.
    void Confirmar();
    // Runs acao between BEGIN IMMEDIATE and COMMIT: the write lock is taken
    // before acao reads, waiting for the other copies' changes, so that no
    // other copy writes between its reads and its writes. Rolled back when
    // acao raises; a call inside another joins it. A lock held by another
    // copy that commits nothing for the busy time-out raises EBancoErro
    // "banco_ocupado" and nothing of acao is kept.
    void EmTransacao(const std::function<void()>& acao);
    // True while a transaction is open on the connection.
    bool TransacaoAtiva() const;

    // First field of the first row, or padrao when there is no row or the
    // field is NULL.
    int64_t ValorInteiro(std::string_view sql, int64_t padrao);
    std::string ValorTexto(std::string_view sql, std::string_view padrao);

    int VersaoEsquema();
    void DefinirVersaoEsquema(int versao);
    void Migrar();

    sqlite3* Conexao() const { return conexao_; }

  private:
    friend class TConsulta;
    // Prepared statements are kept by their text once a query ends and
    // taken again by the next query of the same text, so that a load of
    // thousands of rows prepares each statement once. A statement in use is
    // out of the map; two queries of one text at once each have their own.
    static constexpr size_t MaxPreparadas = 64;
    sqlite3_stmt* TomarPreparada(const std::string& sql);
    void DevolverPreparada(const std::string& sql, sqlite3_stmt* stmt);
    void DescartarPreparadas();

    // SQLite's busy handler: asks espera_ whether to try again, and pauses.
    static int AoEncontrarOcupado(void* banco, int tentativa);

    std::filesystem::path caminho_;
    TEsperaOcupado espera_;
    sqlite3* conexao_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> preparadas_;
    int transacoes_ = 0;
};

// Checks once that the linked SQLite library is recent enough (upsert needs
// 3.24); raises EBancoIndisponivel otherwise.
void PrepararBibliotecaSqlite();

// quenvar.db in the user data folder.
std::filesystem::path CaminhoBanco();
// Makes the data folder the user's alone: created with mode 0700 (missing
// parents too), or, when it exists and belongs to the user, stripped of
// group and other permissions. Never fails.
void ProtegerPastaDados(const std::filesystem::path& pasta);
// The user's database: the data folder made the user's alone
// (ProtegerPastaDados), then the database at CaminhoBanco opened, created
// and migrated as needed. Raises EBancoIndisponivel.
std::unique_ptr<TBancoQuenvar> AbrirBancoDoUsuario();

// Money as integer cents: ties go to the even cent; an absent amount is 0.
int64_t DinheiroParaCentavos(const TValor& valor);
TValor CentavosParaDinheiro(int64_t centavos);
// Absent when the query has no such column or the field is NULL.
TValor CampoParaDinheiro(const TConsulta& consulta, std::string_view coluna);

// Local time as the database keeps it: "yyyy-mm-dd hh:nn:ss".
std::string FormatarMomentoBanco(double dataHora);
// The current local time as a date-time value (days since 30 December 1899).
double AgoraLocal();

}  // namespace quenvar
