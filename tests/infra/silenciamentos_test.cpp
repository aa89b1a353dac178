/*
 * Exercises TRepositorioSilenciamentos over an in-memory store, where the exact stored text, the
 * number of writes and forced failures can all be observed. A test starts from an empty store or
 * from a given text, acts through one or two repositories that share it, then checks the stored
 * JSON or what a repository reads back. Building another repository over the same store and key
 * shows what was really stored, not just what the first one holds in memory. Records are told
 * apart by the CPF's digits, the year and the exact signature.
 */
#include "infra/silenciamentos.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apoio/armazem_memoria.hpp"

namespace quenvar {
namespace {

using teste::TArmazemEmMemoria;

// The test of unreadable documents spells this name out with ".ilegivel" after it, so the two must
// change together.
const char* const kChave = "silenciamentos.json";

// Puts the text in the store without going through a repository, so it may be something Silenciar
// would never write. This is not counted in gravacoes, which a test below expects to be 0 after
// seeding.
std::shared_ptr<TArmazemEmMemoria> ArmazemCom(const std::string& texto) {
    return teste::ArmazemEmMemoriaCom(kChave, texto);
}

// Three calls leave two records: the second matches the first once the CPF's punctuation is
// dropped, and overwrites its justification, author and moment; the third differs only in the
// signature's case and is added as a new one.
TEST(TRepositorioSilenciamentos, SilenciarDuasVezesGuardaUmRegistroComOsUltimosValores) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioSilenciamentos repo(armazem, kChave);
    repo.Silenciar("123.456.789-09", 2025, "R-TRANS-001|recibo|", "primeira", "Ana", 45000.5);
    repo.Silenciar("12345678909", 2025, "R-TRANS-001|recibo|", " segunda ", "Bia", 45001.25);
    repo.Silenciar("12345678909", 2025, "r-trans-001|recibo|", "outra caixa", "Bia", 45002);
    // Compared as raw text, this fixes the field order, the two-space indentation and the absence
    // of a final line break. The spaces around "segunda" are kept, and the whole number 45002 is
    // stored as 45002.0.
    EXPECT_EQ(armazem->textos[kChave],
              "[\n"
              "  {\n"
              "    \"cpf\": \"12345678909\",\n"
              "    \"exercicio\": 2025,\n"
              "    \"assinatura\": \"R-TRANS-001|recibo|\",\n"
              "    \"justificativa\": \" segunda \",\n"
              "    \"autor\": \"Bia\",\n"
              "    \"silenciado_em\": 45001.25\n"
              "  },\n"
              "  {\n"
              "    \"cpf\": \"12345678909\",\n"
              "    \"exercicio\": 2025,\n"
              "    \"assinatura\": \"r-trans-001|recibo|\",\n"
              "    \"justificativa\": \"outra caixa\",\n"
              "    \"autor\": \"Bia\",\n"
              "    \"silenciado_em\": 45002.0\n"
              "  }\n"
              "]");

    TRepositorioSilenciamentos outro(armazem, kChave);
    for (const char* cpf : {"12345678909", "123.456.789-09"}) {
        SCOPED_TRACE(cpf);
        const auto lista = outro.DoContribuinte(cpf, 2025);
        // Stops the test on a wrong size, as indexing a shorter vector below would be undefined
        // behaviour.
        ASSERT_EQ(lista.size(), 2u);
        EXPECT_EQ(lista[0].Justificativa, " segunda ");
        EXPECT_DOUBLE_EQ(lista[0].SilenciadoEm, 45001.25);
    }
    EXPECT_TRUE(outro.DoContribuinte("12345678909", 2024).empty());
}

TEST(TRepositorioSilenciamentos, LeiturasERemocoesSemEfeitoNaoGravam) {
    // Compact and with fields left out, so a needless rewrite would show in the text as well as in
    // the count of writes.
    const std::string texto = R"([{"cpf": "12345678909", "exercicio": 2025, "assinatura": "A"}])";
    auto armazem = ArmazemCom(texto);
    TRepositorioSilenciamentos repo(armazem, kChave);
    EXPECT_TRUE(repo.DoContribuinte("98765432100", 2025).empty());
    // Each of these misses the stored record by one part of its key: the signature's case here,
    // the year in the next call.
    repo.Remover("12345678909", 2025, "a");
    repo.Remover("12345678909", 2024, "A");
    EXPECT_EQ(armazem->gravacoes, 0);
    EXPECT_EQ(armazem->textos[kChave], texto);
}

TEST(TRepositorioSilenciamentos, RemoverMantemAOrdemDosOutros) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioSilenciamentos repo(armazem, kChave);
    for (const char* a : {"A", "B", "C"}) repo.Silenciar("12345678909", 2025, a, "", "", 0);
    // The punctuated CPF must find the record stored under bare digits.
    repo.Remover("123.456.789-09", 2025, "B");
    const auto lista = TRepositorioSilenciamentos(armazem, kChave).DoContribuinte("12345678909", 2025);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Assinatura, "A");
    EXPECT_EQ(lista[1].Assinatura, "C");
}

// A malformed element costs only its own values: 7 becomes a record of defaults, and in the object
// each field of the wrong type falls back alone ("2024" gives 0, 3 gives an empty signature) while
// the valid author is kept.
TEST(TRepositorioSilenciamentos, ElementoQueNaoEObjetoViraRegistroVazio) {
    auto armazem = ArmazemCom(R"([7, {"cpf": "12345678909", "exercicio": "2024", "assinatura": 3,
        "autor": "Ana", "silenciado_em": "ontem"}])");
    TRepositorioSilenciamentos repo(armazem, kChave);
    // Itens() is read directly below, so the load is asked for explicitly, unlike in the tests
    // that go through DoContribuinte.
    repo.Carregar();
    ASSERT_EQ(repo.Itens().size(), 2u);
    EXPECT_EQ(repo.Itens()[0].Cpf, "");
    EXPECT_EQ(repo.Itens()[1].Exercicio, 0);
    EXPECT_EQ(repo.Itens()[1].Assinatura, "");
    EXPECT_EQ(repo.Itens()[1].Autor, "Ana");
    repo.Silenciar("12345678909", 2025, "Z", "", "", 1);
    const auto salvo = nlohmann::json::parse(armazem->textos[kChave]);
    // The two malformed elements keep their places and are written back as full records, followed
    // by the new one.
    ASSERT_EQ(salvo.size(), 3u);
    EXPECT_EQ(salvo[0], nlohmann::json::parse(R"({"cpf": "", "exercicio": 0, "assinatura": "",
        "justificativa": "", "autor": "", "silenciado_em": 0.0})"));
    // An array with odd elements still counts as readable, so there is no warning.
    EXPECT_TRUE(repo.Aviso().empty());
}

TEST(TRepositorioSilenciamentos, DocumentoIlegivelEGuardadoAntesDeSerSubstituido) {
    // Three ways to be unreadable: valid JSON that is not an array, text that is not JSON, and an
    // array cut short.
    for (const char* texto : {"{\"cpf\": \"12345678909\"}", "nao e json", "[1,"}) {
        SCOPED_TRACE(texto);
        auto armazem = ArmazemCom(texto);
        TRepositorioSilenciamentos repo(armazem, kChave);
        EXPECT_TRUE(repo.DoContribuinte("12345678909", 2025).empty());
        repo.Silenciar("12345678909", 2025, "A", "j", "a", 1);
        // The copy must hold the original text exactly, since the main key now has only the new
        // record.
        EXPECT_EQ(armazem->textos["silenciamentos.json.ilegivel"], texto);
        EXPECT_NE(repo.Aviso().find("silenciamentos.json.ilegivel"), std::string::npos);
        const auto salvo = nlohmann::json::parse(armazem->textos[kChave]);
        ASSERT_TRUE(salvo.is_array());
        EXPECT_EQ(salvo.size(), 1u);
    }
}

// Two windows over the same store: each change starts from what is stored.
TEST(TRepositorioSilenciamentos, DuasInstanciasAlternadasNaoPerdemNada) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioSilenciamentos a(armazem, kChave);
    TRepositorioSilenciamentos b(armazem, kChave);
    // Both repositories read the store while it is empty; a change built on that early reading
    // would drop what the other stored since.
    EXPECT_TRUE(a.DoContribuinte("12345678909", 2025).empty());
    EXPECT_TRUE(b.DoContribuinte("12345678909", 2025).empty());
    a.Silenciar("12345678909", 2025, "A", "de a", "Ana", 1);
    b.Silenciar("12345678909", 2025, "B", "de b", "Bia", 2);
    a.Silenciar("12345678909", 2025, "C", "de a", "Ana", 3);
    b.Remover("12345678909", 2025, "A");
    // The store goes through A, then A B, then A B C, and ends as B C.
    const auto lista = TRepositorioSilenciamentos(armazem, kChave).DoContribuinte("12345678909", 2025);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Assinatura, "B");
    EXPECT_EQ(lista[1].Assinatura, "C");
}

// Joins signature and justification, as in "A:a", so one comparison checks which records came
// back, their order and whether an update took effect.
std::vector<std::string> Assinaturas(const std::vector<TSilenciamento>& lista) {
    std::vector<std::string> assinaturas;
    for (const auto& s : lista) assinaturas.push_back(s.Assinatura + ":" + s.Justificativa);
    return assinaturas;
}

// The lookup by declaration follows removals (which move the positions of
// the later records), updates, new declarations, and what another instance
// stored before a change.
TEST(TRepositorioSilenciamentos, ConsultaPorDeclaracaoAcompanhaMudancasERecargas) {
    using V = std::vector<std::string>;
    // The two declarations alternate, at positions 0 and 2 and at 1 and 3, so removing A moves
    // every other record.
    auto armazem = ArmazemCom(R"([
        {"cpf": "11111111111", "exercicio": 2025, "assinatura": "A", "justificativa": "a"},
        {"cpf": "22222222222", "exercicio": 2025, "assinatura": "B", "justificativa": "b"},
        {"cpf": "11111111111", "exercicio": 2025, "assinatura": "C", "justificativa": "c"},
        {"cpf": "22222222222", "exercicio": 2025, "assinatura": "D", "justificativa": "d"}])");
    TRepositorioSilenciamentos a(armazem, kChave);
    TRepositorioSilenciamentos b(armazem, kChave);
    // Looking up before any change matters: positions remembered here would be stale after the
    // removal, when B and D move from 1 and 3 to 0 and 2.
    EXPECT_EQ(Assinaturas(a.DoContribuinte("11111111111", 2025)), (V{"A:a", "C:c"}));
    EXPECT_EQ(Assinaturas(a.DoContribuinte("22222222222", 2025)), (V{"B:b", "D:d"}));
    EXPECT_EQ(Assinaturas(b.DoContribuinte("22222222222", 2025)), (V{"B:b", "D:d"}));

    a.Remover("11111111111", 2025, "A");
    EXPECT_EQ(Assinaturas(a.DoContribuinte("11111111111", 2025)), V{"C:c"});
    EXPECT_EQ(Assinaturas(a.DoContribuinte("22222222222", 2025)), (V{"B:b", "D:d"}));
    // An update keeps the record's place, so B still comes before D.
    a.Silenciar("222.222.222-22", 2025, "B", "b2", "Ana", 1);
    a.Silenciar("33333333333", 2025, "E", "e", "Ana", 2);
    EXPECT_EQ(Assinaturas(a.DoContribuinte("22222222222", 2025)), (V{"B:b2", "D:d"}));
    EXPECT_EQ(Assinaturas(a.DoContribuinte("33333333333", 2025)), V{"E:e"});
    EXPECT_TRUE(a.DoContribuinte("33333333333", 2024).empty());

    // b looked up before a's changes; its own changes read them in, also one
    // that moves no record.
    b.Silenciar("22222222222", 2025, "D", "d2", "Bia", 3);
    // Only a removed A, so its absence here shows that b's change started from the stored
    // document.
    EXPECT_EQ(Assinaturas(b.DoContribuinte("11111111111", 2025)), V{"C:c"});
    EXPECT_EQ(Assinaturas(b.DoContribuinte("22222222222", 2025)), (V{"B:b2", "D:d2"}));
    EXPECT_EQ(Assinaturas(b.DoContribuinte("33333333333", 2025)), V{"E:e"});
    b.Remover("22222222222", 2025, "B");
    EXPECT_EQ(Assinaturas(b.DoContribuinte("22222222222", 2025)), V{"D:d2"});
    EXPECT_EQ(Assinaturas(b.DoContribuinte("33333333333", 2025)), V{"E:e"});
}

TEST(TRepositorioSilenciamentos, SalvarAntesDeLerNaoApagaODocumento) {
    auto armazem = ArmazemCom(R"([{"cpf": "12345678909", "exercicio": 2025, "assinatura": "A"}])");
    // This repository has read nothing when it saves; writing its empty memory as it stands would
    // wipe out the stored record.
    TRepositorioSilenciamentos(armazem, kChave).Salvar();
    EXPECT_EQ(TRepositorioSilenciamentos(armazem, kChave).DoContribuinte("12345678909", 2025).size(), 1u);
}

TEST(TRepositorioSilenciamentos, FalhaDoArmazemChegaAoChamador) {
    auto armazem = ArmazemCom(R"([{"cpf": "12345678909", "exercicio": 2025, "assinatura": "A"}])");
    TRepositorioSilenciamentos repo(armazem, kChave);
    armazem->falharGravacao = true;
    EXPECT_THROW(repo.Silenciar("12345678909", 2025, "B", "", "", 0), EQuenvar);
    armazem->falharGravacao = false;
    // The silencing that was not stored is not shown as if it were.
    EXPECT_EQ(repo.DoContribuinte("12345678909", 2025).size(), 1u);
    armazem->falharLeitura = true;
    // The repository has already read its records, yet the removal still fails: a change reads the
    // store again first. The record must remain afterwards.
    EXPECT_THROW(repo.Remover("12345678909", 2025, "A"), EQuenvar);
    armazem->falharLeitura = false;
    EXPECT_EQ(repo.DoContribuinte("12345678909", 2025).size(), 1u);
}

}  // namespace
}  // namespace quenvar
