/*
 * Checks TRepositorioGrupos, which keeps named groups and the CPFs linked to them in one JSON
 * document held by a store under a key. The repository reads the document when it is first needed,
 * and each change starts from the stored text, alters it and writes the whole document back. The
 * in-memory store stands in for the disk: its public textos map shows what was written, gravacoes
 * counts the writes, and two flags make reads or writes fail. Several repositories over one store
 * play the part of several program instances.
 */
#include "infra/grupos.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apoio/armazem_memoria.hpp"

namespace quenvar {
namespace {

using teste::TArmazemEmMemoria;

// The unreadable-document test builds the name of the kept copy from this key plus ".ilegivel".
const char* const kChave = "grupos.json";

// Filling the store this way does not count as a write, so a test can expect gravacoes to be 0
// until the repository itself saves.
std::shared_ptr<TArmazemEmMemoria> ArmazemCom(const std::string& texto) {
    return teste::ArmazemEmMemoriaCom(kChave, texto);
}

// Keeps the order Grupos() returns, so comparing the result checks sorting as well as content. It
// also makes the repository load, which some tests use to provoke or repeat a read.
std::vector<std::string> Nomes(TRepositorioGrupos& repo) {
    std::vector<std::string> nomes;
    for (const auto& g : repo.Grupos()) nomes.push_back(g.Nome);
    return nomes;
}

TEST(TRepositorioGrupos, PrimeiroGrupoGravaODocumentoCompleto) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos repo(armazem, kChave);
    const std::string id = repo.Criar("  Família Souza ", 255);
    // The identifier comes from the trimmed name and the new counter value: the spaces around
    // "Família Souza" play no part, and the first group gets number 1.
    EXPECT_EQ(id, GerarIdGrupo("Família Souza", 1));
    repo.Associar("123.456.789-09", id);
    // Compares the whole text on purpose: member order, two-space indentation and the missing
    // final line break are all part of the stored format. The CPF typed with dots and a dash is
    // stored as digits only.
    EXPECT_EQ(armazem->textos[kChave],
              "{\n"
              "  \"versao\": 1,\n"
              "  \"sequencia\": 1,\n"
              "  \"grupos\": [\n"
              "    {\n"
              "      \"id\": \"" +
                  id +
                  "\",\n"
                  "      \"nome\": \"Família Souza\",\n"
                  "      \"observacao\": \"\",\n"
                  "      \"cor\": 255\n"
                  "    }\n"
                  "  ],\n"
                  "  \"associacoes\": [\n"
                  "    {\n"
                  "      \"cpf\": \"12345678909\",\n"
                  "      \"grupo\": \"" +
                  id +
                  "\"\n"
                  "    }\n"
                  "  ]\n"
                  "}");
    // A membership is listed as the CPF digits, a bar and the group identifier.
    EXPECT_EQ(repo.Associacoes(), std::vector<std::string>{"12345678909|" + id});
    EXPECT_TRUE(repo.EstaAssociado("12345678909", id));
    EXPECT_EQ(repo.Sequencia(), 1);
}

TEST(TRepositorioGrupos, NomeVazioOuRepetidoNaoGravaNada) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos repo(armazem, kChave);
    repo.Criar("Família Souza", 0);
    // Taken after the one valid creation, so the final comparison counts only what the refused
    // names wrote.
    const int gravacoes = armazem->gravacoes;
    struct Caso {
        const char* nome;
        const char* codigo;
        const char* mensagem;
    };
    // Names are compared without regard to case, accents or extra spaces: "  familia   SOUZA " and
    // "Família Souza" are the same name. The message quotes the stored spelling, not the typed
    // one. A blank name raises the same exception type, told apart by its code.
    const Caso casos[] = {
        {"  familia   SOUZA ", "grupo_duplicado", "Ja existe um grupo chamado \"Família Souza\"."},
        {"FAMÍLIA SOUZA", "grupo_duplicado", "Ja existe um grupo chamado \"Família Souza\"."},
        {"   ", "grupo_vazio", "O nome do grupo nao pode ser vazio."},
        {"", "grupo_vazio", "O nome do grupo nao pode ser vazio."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            repo.Criar(c.nome, 1);
            // Unlike FAIL, this does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "criou";
        } catch (const EGrupoDuplicado& e) {
            EXPECT_EQ(e.Codigo, c.codigo);
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
    EXPECT_EQ(armazem->gravacoes, gravacoes);
    EXPECT_EQ(repo.Grupos().size(), 1u);
    // A refused name must not use up a number either.
    EXPECT_EQ(repo.Sequencia(), 1);
}

TEST(TRepositorioGrupos, GruposOrdenadosPeloNomeNormalizado) {
    TRepositorioGrupos repo(std::make_shared<TArmazemEmMemoria>(), kChave);
    const std::string zeta = repo.Criar("Zeta", 0);
    const std::string alfa = repo.Criar("alfa", 0);
    const std::string beta = repo.Criar("Beta", 0);
    // In UTF-8 the first byte of "Á" is greater than any ASCII letter, so plain byte order would
    // put this name last. The normalised name puts it first.
    repo.Criar("Ábaco", 0);
    EXPECT_EQ(Nomes(repo), (std::vector<std::string>{"Ábaco", "alfa", "Beta", "Zeta"}));
    EXPECT_EQ(repo.IndiceDoGrupo(beta), 2);
    // The lookup goes by identifier, and "beta" is only a group's name. A miss gives -1 here and a
    // null pointer from GrupoPorId.
    EXPECT_EQ(repo.IndiceDoGrupo("beta"), -1);
    EXPECT_EQ(repo.GrupoPorId(zeta)->Nome, "Zeta");
    EXPECT_EQ(repo.GrupoPorId("nenhum"), nullptr);

    // Linked in the reverse of name order, so the results below can only come from sorting by
    // group, not from the order of the calls.
    repo.Associar("12345678909", zeta);
    repo.Associar("12345678909", beta);
    repo.Associar("12345678909", alfa);
    EXPECT_EQ(repo.GruposDoCpf("123.456.789-09"), (std::vector<std::string>{alfa, beta, zeta}));
    EXPECT_EQ(repo.NomesDosGrupos("12345678909"), "alfa, Beta, Zeta");
    EXPECT_EQ(repo.NomesDosGrupos("11144477735"), "");
    EXPECT_TRUE(repo.GruposDoCpf("").empty());
}

TEST(TRepositorioGrupos, AssociacoesSoGravamQuandoMudam) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos repo(armazem, kChave);
    const std::string id = repo.Criar("Socios", 0);
    repo.Associar("111.444.777-35", id);
    repo.Associar("12345678909", id);
    int gravacoes = armazem->gravacoes;

    repo.Associar("12345678909", id);  // already there: one membership, saved again
    // The pre-increment moves the baseline forward too, so the later checks count from this write.
    EXPECT_EQ(armazem->gravacoes, ++gravacoes);
    EXPECT_EQ(repo.QuantidadeNoGrupo(id), 2);
    EXPECT_EQ(repo.CpfsDoGrupo(id), (std::vector<std::string>{"11144477735", "12345678909"}));

    // Neither call has anything to change: the group does not exist, and the CPF is not in the
    // group. Both are ignored without an exception and without a write.
    repo.Associar("12345678909", "grupo-inexistente-9");
    repo.Desassociar("99999999999", id);
    EXPECT_EQ(armazem->gravacoes, gravacoes);
    EXPECT_FALSE(repo.EstaAssociado("12345678909", "grupo-inexistente-9"));

    repo.Desassociar("123.456.789-09", id);
    EXPECT_EQ(armazem->gravacoes, gravacoes + 1);
    EXPECT_FALSE(repo.EstaAssociado("12345678909", id));
    EXPECT_EQ(repo.CpfsDoGrupo(id), std::vector<std::string>{"11144477735"});
}

TEST(TRepositorioGrupos, CarregaODocumentoComDefaults) {
    auto armazem = ArmazemCom(R"({
      "sequencia": 7,
      "grupos": [
        {"id": "beta-2", "nome": "Beta", "observacao": "nota", "cor": 16711680},
        {"id": "sem-nome-3", "observacao": "x"},
        {"nome": "sem id"},
        "texto solto",
        {"id": "alfa-1", "nome": "alfa", "observacao": 5, "cor": "azul"}
      ],
      "associacoes": [
        {"cpf": "123.456.789-09", "grupo": "sem-nome-3"},
        {"cpf": "12345678909", "grupo": "beta-2"},
        {"cpf": "12345678909", "grupo": "BETA-2"},
        {"grupo": "alfa-1"},
        7
      ]
    })");
    // Of the five group entries only two have both an identifier and a name, and the others are
    // dropped. Optional members of the wrong type take their defaults, so the number in
    // "observacao" becomes empty text and "azul" becomes colour 0.
    TRepositorioGrupos repo(armazem, kChave);
    ASSERT_EQ(repo.Grupos().size(), 2u);
    // Stored second but sorted first, because loading orders the groups by name.
    EXPECT_EQ(repo.Grupos()[0].Id, "alfa-1");
    EXPECT_EQ(repo.Grupos()[0].Observacao, "");
    EXPECT_EQ(repo.Grupos()[0].Cor, 0);
    EXPECT_EQ(repo.Grupos()[1].Observacao, "nota");
    EXPECT_EQ(repo.Grupos()[1].Cor, 16711680);
    EXPECT_EQ(repo.Sequencia(), 7);
    // Memberships of a dropped group or without a CPF stay stored; an entry
    // differing only in case counts once.
    EXPECT_EQ(repo.Associacoes(),
              (std::vector<std::string>{"12345678909|beta-2", "12345678909|sem-nome-3", "|alfa-1"}));
    // Only groups that exist give a name, so the membership of "sem-nome-3" adds nothing here
    // although it is kept.
    EXPECT_EQ(repo.NomesDosGrupos("12345678909"), "Beta");
    EXPECT_EQ(repo.CpfsDoGrupo("alfa-1"), std::vector<std::string>{""});

    // Any change rewrites the whole document, which shows what survives loading and saving.
    repo.Criar("Gama", 0);
    const std::string salvo = armazem->textos[kChave];
    EXPECT_EQ(salvo.find("sem-nome-3\",\n      \"observacao"), std::string::npos);  // the group is gone
    EXPECT_NE(salvo.find("\"grupo\": \"sem-nome-3\""), std::string::npos);          // its membership is not
    EXPECT_NE(salvo.find("\"sequencia\": 8"), std::string::npos);
}

TEST(TRepositorioGrupos, CadaMudancaReleODocumento) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos a(armazem, kChave);
    TRepositorioGrupos b(armazem, kChave);
    EXPECT_TRUE(b.Grupos().empty());  // b has read the empty store
    const std::string alfa = a.Criar("Alfa", 0);
    // b still holds an empty list at this point. It has to read again before adding, or it would
    // write Alfa out of the document and hand out number 1 a second time.
    const std::string beta = b.Criar("Beta", 0);
    EXPECT_NE(alfa, beta);
    b.Associar("12345678909", alfa);
    // Only b created this group, so a can link to it only after reading the document again.
    a.Associar("11144477735", beta);

    TRepositorioGrupos c(armazem, kChave);
    EXPECT_EQ(Nomes(c), (std::vector<std::string>{"Alfa", "Beta"}));
    EXPECT_TRUE(c.EstaAssociado("12345678909", alfa));
    EXPECT_TRUE(c.EstaAssociado("11144477735", beta));
    EXPECT_EQ(c.Sequencia(), 2);
    // The same name created by the other instance is refused too.
    EXPECT_THROW(a.Criar("beta", 0), EGrupoDuplicado);
}

TEST(TRepositorioGrupos, IdentificadorNovoNuncaRepeteUmEmUso) {
    // A counter left behind: the next number would give an identifier in use.
    auto armazem = ArmazemCom(R"({"sequencia": 0, "grupos": [{"id": "alfa-1", "nome": "Alfa"}]})");
    // "Alfa!" is a different name from "Alfa", so it is not refused as a duplicate. Number 1 is
    // passed over because of the stored identifier, and the counter ends at 2.
    TRepositorioGrupos repo(armazem, kChave);
    const std::string id = repo.Criar("Alfa!", 0);
    EXPECT_EQ(id, GerarIdGrupo("Alfa!", 2));
    EXPECT_NE(id, "alfa-1");
    EXPECT_EQ(repo.Sequencia(), 2);
}

TEST(TRepositorioGrupos, DocumentoIlegivelEGuardadoAntesDeSerSubstituido) {
    // Four ways to be unreadable: broken JSON, a top level that is not an object, and "grupos" or
    // "associacoes" not being an array. One wrong list condemns the whole document.
    const std::string textos[] = {"{nao e json", "[1, 2]", R"({"grupos": {"id": "x"}})",
                                  R"({"associacoes": "12345678909|x"})"};
    for (const auto& texto : textos) {
        SCOPED_TRACE(texto);
        auto armazem = ArmazemCom(texto);
        TRepositorioGrupos repo(armazem, kChave);
        EXPECT_TRUE(repo.Grupos().empty());
        EXPECT_TRUE(repo.Associacoes().empty());
        // Reading alone changes nothing in the store. The bad text is set aside only when a change
        // is about to replace it.
        EXPECT_EQ(armazem->gravacoes, 0);
        repo.Criar("Alfa", 0);
        EXPECT_EQ(armazem->textos[std::string(kChave) + ".ilegivel"], texto);
        EXPECT_NE(repo.Aviso(), "");
        EXPECT_NE(armazem->textos[kChave].find("\"nome\": \"Alfa\""), std::string::npos);
    }
}

TEST(TRepositorioGrupos, LeituraQueFalhaNaoDeixaOCarregamentoFeito) {
    auto armazem = ArmazemCom(R"({"grupos": [{"id": "alfa-1", "nome": "Alfa"}]})");
    armazem->falharLeitura = true;
    TRepositorioGrupos repo(armazem, kChave);
    EXPECT_THROW(repo.Grupos(), EQuenvar);
    // A change needs the read first, so it fails before reaching the write.
    EXPECT_THROW(repo.Criar("Beta", 0), EQuenvar);
    EXPECT_EQ(armazem->gravacoes, 0);
    armazem->falharLeitura = false;
    // The failed load is not remembered as an empty one: the same instance reads again and finds
    // the group.
    EXPECT_EQ(Nomes(repo), std::vector<std::string>{"Alfa"});
}

// Salvar on an instance that has read nothing yet writes the stored document
// back, never an empty one; when the read fails nothing is written.
TEST(TRepositorioGrupos, SalvarAntesDeLerNaoApagaODocumento) {
    auto armazem = ArmazemCom(
        R"({"sequencia": 4, "grupos": [{"id": "alfa-4", "nome": "Alfa", "observacao": "", "cor": 3}],)"
        R"( "associacoes": [{"cpf": "12345678909", "grupo": "alfa-4"}]})");
    armazem->falharLeitura = true;
    TRepositorioGrupos falha(armazem, kChave);
    EXPECT_THROW(falha.Salvar(), EQuenvar);
    EXPECT_EQ(armazem->gravacoes, 0);

    armazem->falharLeitura = false;
    TRepositorioGrupos repo(armazem, kChave);
    repo.Salvar();
    TRepositorioGrupos relido(armazem, kChave);
    EXPECT_EQ(Nomes(relido), std::vector<std::string>{"Alfa"});
    // The counter must survive as well as the lists, or later groups could receive old numbers.
    EXPECT_EQ(relido.Sequencia(), 4);
    EXPECT_TRUE(relido.EstaAssociado("123.456.789-09", "alfa-4"));
}

TEST(TRepositorioGrupos, GravacaoQueFalhaChegaAoChamador) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    armazem->falharGravacao = true;
    TRepositorioGrupos repo(armazem, kChave);
    EXPECT_THROW(repo.Criar("Alfa", 0), EQuenvar);
    EXPECT_TRUE(armazem->textos.empty());
    // The group that was never kept is not shown either.
    armazem->falharGravacao = false;
    // The creation threw, so its group must be gone from the instance's own list and not only from
    // the store.
    EXPECT_TRUE(Nomes(repo).empty());
    repo.Criar("Beta", 0);
    EXPECT_EQ(Nomes(repo), std::vector<std::string>{"Beta"});
}

}  // namespace
}  // namespace quenvar
