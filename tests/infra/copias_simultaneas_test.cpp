// Several running copies of the program over one quenvar.db: each change of
// the silencings, markings and group memberships re-reads and writes its
// document as one unit, so no copy erases another's change.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "infra/grupos.hpp"
#include "infra/marcacoes.hpp"
#include "infra/silenciamentos.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TAmbienteDados;

constexpr int kCopias = 4;
constexpr int kAlteracoes = 25;

std::string Cpf(int copia, int i) {
    return std::to_string(10000000000LL + copia * 1000 + i);
}

TEST(CopiasSimultaneas, NenhumaAlteracaoSePerdeENenhumIdSeRepete) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    std::string grupo;
    {
        TBancoQuenvar banco(arquivo);
        grupo = TRepositorioGrupos(std::make_shared<TArmazemSqlite>(banco), "grupos.json").Criar("Todos", 0);
    }

    std::vector<pid_t> filhos;
    for (int copia = 0; copia < kCopias; ++copia) {
        const pid_t filho = ::fork();
        if (filho == 0) {
            int saida = 0;
            try {
                // Each copy waits its turn however slow the machine: the time-out
                // is not what this test shows.
                TBancoQuenvar banco(arquivo, teste::EsperaSemLimiteMs);
                auto armazem = std::make_shared<TArmazemSqlite>(banco);
                TRepositorioSilenciamentos silenciamentos(armazem, "silenciamentos.json");
                TRepositorioMarcacoes marcacoes(armazem, "marcacoes.json");
                TRepositorioGrupos grupos(armazem, "grupos.json");
                TConfigApp config(armazem);
                for (int i = 0; i < kAlteracoes; ++i) {
                    silenciamentos.Silenciar(Cpf(copia, i), 2025, "R-1|x|", "ok", "Ana", 45000);
                    marcacoes.Adicionar(Cpf(copia, i), 2025, "titulo", "", "", TSeveridade::svAtencao,
                                        TDataHora::Vazia(), 45000);
                    grupos.Associar(Cpf(copia, i), grupo);
                }
                // Each copy changes its own setting once; all of them stay.
                if (copia == 0) config.DefinirPlataforma("https://srv", "chave", "Escritorio");
                if (copia == 1) config.DefinirRaizPGD("/pgd");
                if (copia == 2) config.DefinirCanal("previa");
                if (copia == 3) config.DefinirBackupNaNuvem(true);
            } catch (...) {
                saida = 1;
            }
            ::_exit(saida);
        }
        filhos.push_back(filho);
    }
    for (const pid_t filho : filhos) {
        int estado = 0;
        ::waitpid(filho, &estado, 0);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    }

    TBancoQuenvar banco(arquivo);
    auto armazem = std::make_shared<TArmazemSqlite>(banco);
    TRepositorioSilenciamentos silenciamentos(armazem, "silenciamentos.json");
    TRepositorioMarcacoes marcacoes(armazem, "marcacoes.json");
    TRepositorioGrupos grupos(armazem, "grupos.json");
    int silenciados = 0;
    std::set<std::string> ids;
    for (int copia = 0; copia < kCopias; ++copia)
        for (int i = 0; i < kAlteracoes; ++i) {
            silenciados += static_cast<int>(silenciamentos.DoContribuinte(Cpf(copia, i), 2025).size());
            for (const auto& m : marcacoes.DaDeclaracao(Cpf(copia, i), 2025)) ids.insert(m.Id);
        }
    marcacoes.Carregar();
    EXPECT_EQ(silenciados, kCopias * kAlteracoes);
    EXPECT_EQ(marcacoes.Itens().size(), static_cast<size_t>(kCopias * kAlteracoes));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kCopias * kAlteracoes));
    EXPECT_EQ(grupos.QuantidadeNoGrupo(grupo), kCopias * kAlteracoes);
    TConfigApp config(armazem);
    EXPECT_EQ(config.ChaveApi(), "chave");
    EXPECT_EQ(config.RaizPGD(), "/pgd");
    EXPECT_EQ(config.Canal(), "previa");
    EXPECT_TRUE(config.BackupNaNuvem());
}

// A copy that holds the write lock past the busy time-out: the change fails
// with a coded error, nothing is written, and the repository reads the store
// again instead of showing the change.
TEST(CopiasSimultaneas, BancoOcupadoAlemDoTempoFalhaSemGravarNada) {
    TAmbienteDados ambiente;
    const fs::path arquivo = ambiente.Raiz() / "quenvar.db";
    // A short time-out: the other copy holds the lock until after every
    // attempt, however long the attempts take.
    TBancoQuenvar banco(arquivo, 50);
    auto armazem = std::make_shared<TArmazemSqlite>(banco);
    TRepositorioSilenciamentos repo(armazem, "silenciamentos.json");
    repo.Silenciar("11111111111", 2025, "R-1|x|", "antes", "Ana", 45000);

    TBancoQuenvar outra(arquivo);
    ASSERT_EQ(sqlite3_exec(outra.Conexao(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        repo.Silenciar("22222222222", 2025, "R-1|x|", "durante", "Ana", 45000);
        ADD_FAILURE() << "gravou com o banco ocupado";
    } catch (const EBancoErro& e) {
        EXPECT_EQ(e.Codigo, "banco_ocupado");
        EXPECT_NE(std::string(e.what()).find("outra copia"), std::string::npos);
    }
    EXPECT_THROW(TConfigApp(armazem).DefinirCanal("previa"), EBancoErro);
    EXPECT_FALSE(banco.TransacaoAtiva());
    sqlite3_exec(outra.Conexao(), "COMMIT", nullptr, nullptr, nullptr);

    EXPECT_TRUE(repo.DoContribuinte("22222222222", 2025).empty());
    EXPECT_EQ(repo.DoContribuinte("11111111111", 2025).size(), 1u);
    EXPECT_EQ(TConfigApp(armazem).Canal(), "estavel");
}

}  // namespace
}  // namespace quenvar
