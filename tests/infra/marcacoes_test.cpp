/*
 * Checks TRepositorioMarcacoes, which keeps the markings of tax declarations, found by CPF and
 * year, in one JSON document held by a store. An instance loads the document on first use and
 * answers lookups from its own copy, while each change reads the stored text again, applies itself
 * and writes everything back. Most tests use an in-memory store that exposes its texts, counts
 * writes and can be told to fail. The last one goes through a real folder. A second repository
 * over the same store is the usual way to see what was really saved.
 */
#include "infra/marcacoes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "apoio/armazem_memoria.hpp"

namespace quenvar {
namespace {

using teste::TArmazemEmMemoria;

// The unreadable copies are looked up by literal names built on this one, so changing it means
// changing those too.
const char* const kChave = "marcacoes.json";

std::shared_ptr<TArmazemEmMemoria> ArmazemCom(const std::string& texto) {
    return teste::ArmazemEmMemoriaCom(kChave, texto);
}

// Fixes the year at 2025, the severity, the empty deadline and the creation time, so that a test
// varies only the title and the CPF. Returns the new identifier, which many tests check as
// evidence of the counter.
std::string Adicionar(TRepositorioMarcacoes& repo, const std::string& titulo,
                      const std::string& cpf = "12345678909") {
    return repo.Adicionar(cpf, 2025, titulo, "", "", TSeveridade::svAtencao, TDataHora::Vazia(), 45000.5);
}

TEST(TRepositorioMarcacoes, GravaODocumentoCompletoEmOrdem) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioMarcacoes repo(armazem, kChave);
    // Title, detail and responsible person are passed with outer spaces and the CPF with
    // punctuation, to show that all four are cleaned before being stored.
    EXPECT_EQ(repo.Adicionar("123.456.789-09", 2025, "  Conferir recibo  ", " detalhe ", " Fiscal ",
                             TSeveridade::svImpeditiva, TDataHora::DeCampos(2025, 3, 5), 45717.25),
              "m1");
    // The exact text fixes the format: member order, severity as a word, the creation time as a
    // plain number and the deadline as day/month/year.
    EXPECT_EQ(armazem->textos[kChave],
              "{\n"
              "  \"versao\": 1,\n"
              "  \"sequencia\": 1,\n"
              "  \"marcacoes\": [\n"
              "    {\n"
              "      \"id\": \"m1\",\n"
              "      \"cpf\": \"12345678909\",\n"
              "      \"exercicio\": 2025,\n"
              "      \"titulo\": \"Conferir recibo\",\n"
              "      \"detalhe\": \"detalhe\",\n"
              "      \"severidade\": \"impeditiva\",\n"
              "      \"responsavel\": \"Fiscal\",\n"
              "      \"concluida\": false,\n"
              "      \"criada_em\": 45717.25,\n"
              "      \"prazo\": \"05/03/2025\"\n"
              "    }\n"
              "  ]\n"
              "}");
    repo.Concluir("m1");
    EXPECT_EQ(Adicionar(repo, "Sem prazo"), "m2");

    // A fresh instance knows only what the store holds, so the completion and both markings must
    // have been written.
    TRepositorioMarcacoes outro(armazem, kChave);
    const auto todas = outro.DaDeclaracao("12345678909", 2025);
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_TRUE(todas[0].Concluida);
    EXPECT_EQ(todas[0].Prazo, TDataHora::DeCampos(2025, 3, 5));
    // A marking without a deadline is written with an empty text, and reading that text back must
    // give a date that is not informed.
    EXPECT_FALSE(todas[1].Prazo.Informada);
    EXPECT_EQ(outro.Sequencia(), 2);
    EXPECT_NE(armazem->textos[kChave].find("\"prazo\": \"\""), std::string::npos);
}

TEST(TRepositorioMarcacoes, TituloEmBrancoERecusadoSemGravar) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioMarcacoes repo(armazem, kChave);
    try {
        // Tabs count as blank too, not only spaces.
        Adicionar(repo, " \t ");
        FAIL() << "esperava a recusa";
    } catch (const EQuenvar& e) {
        EXPECT_STREQ(e.what(), "A marcacao precisa de um titulo.");
    }
    EXPECT_EQ(armazem->gravacoes, 0);
    // The refusal used no number, so the first accepted marking is still m1.
    EXPECT_EQ(Adicionar(repo, "Titulo"), "m1");
}

TEST(TRepositorioMarcacoes, LeituraDosMembros) {
    auto armazem = ArmazemCom(R"({"sequencia": 5, "marcacoes": [
        {"id": "m1", "cpf": "123.456.789-09", "exercicio": 2025, "titulo": "Sem severidade"},
        {"id": "m2", "cpf": "12345678909", "exercicio": 2025, "severidade": "Impeditiva ", "concluida": true},
        {"id": "m3", "cpf": "12345678909", "exercicio": 2025, "severidade": "alta", "prazo": "10/06/2025"},
        {"cpf": "12345678909", "exercicio": 2025, "titulo": "Sem id"},
        7,
        {"id": "m4", "cpf": "12345678909", "exercicio": "2025", "severidade": 2, "concluida": "true"}
    ]})");
    // Entries without an identifier and entries that are not objects are skipped, and the rest
    // keep their stored order.
    TRepositorioMarcacoes repo(armazem, kChave);
    const auto todas = repo.DaDeclaracao("12345678909", 2025);
    ASSERT_EQ(todas.size(), 3u);
    // The three severities show three rules: a missing one becomes svAtencao, a known word is
    // matched without regard to case or outer spaces, and an unknown word such as "alta" becomes
    // svInformacao.
    EXPECT_EQ(todas[0].Severidade, TSeveridade::svAtencao);
    EXPECT_EQ(todas[1].Severidade, TSeveridade::svImpeditiva);
    EXPECT_EQ(todas[2].Severidade, TSeveridade::svInformacao);
    EXPECT_EQ(todas[2].Prazo, TDataHora::DeCampos(2025, 6, 10));
    // Wrong JSON types count as missing.
    const auto m4 = repo.DaDeclaracao("12345678909", 0);
    ASSERT_EQ(m4.size(), 1u);
    EXPECT_EQ(m4[0].Severidade, TSeveridade::svAtencao);
    EXPECT_FALSE(m4[0].Concluida);

    // m2 is left out because it is completed. The CPF may be given with punctuation here as well.
    const auto pendentes = repo.Pendentes("123.456.789-09", 2025);
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].Id, "m1");
    EXPECT_EQ(pendentes[0].Titulo, "Sem severidade");
    EXPECT_EQ(pendentes[1].Id, "m3");
    // The position counts only the markings that were kept: the entry without an identifier and
    // the number 7 take no place. Identifiers are matched exactly, so "M4" is not found.
    EXPECT_EQ(repo.IndiceDoId("m4"), 3);
    EXPECT_EQ(repo.IndiceDoId("M4"), -1);

    // The next save drops the marking without id and writes the unknown
    // severity as "info".
    repo.Concluir("m1");
    const std::string texto = armazem->textos[kChave];
    EXPECT_EQ(texto.find("Sem id"), std::string::npos);
    EXPECT_NE(texto.find("\"severidade\": \"info\""), std::string::npos);
}

TEST(TRepositorioMarcacoes, ConcluirIdDesconhecidoNaoGrava) {
    auto armazem = ArmazemCom(R"({"sequencia": 1, "marcacoes": [{"id": "m1", "titulo": "x"}]})");
    TRepositorioMarcacoes repo(armazem, kChave);
    // Nothing matches either identifier, so there is nothing to save and no exception.
    repo.Concluir("m9");
    repo.Concluir("");
    EXPECT_EQ(armazem->gravacoes, 0);
}

TEST(TRepositorioMarcacoes, NovoIdSegueOMaiorEntreContadorEIdsEmUso) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* esperado;
    };
    // The new number is one more than the larger of the counter and the highest identifier made of
    // "m" and digits alone. With counter 1 and m7 stored the result is m8, while "x5" and "m1a"
    // are ignored. A negative counter counts as 0. The largest 64-bit counter has no successor and
    // is passed over, so m2 leads to m3. An identifier too long for the integer type is ignored in
    // the same way.
    const Caso casos[] = {
        {"contador atrasado", R"({"sequencia": 1, "marcacoes": [{"id": "m7"}, {"id": "m2"}]})", "m8"},
        {"contador adiante", R"({"sequencia": 9, "marcacoes": [{"id": "m7"}]})", "m10"},
        {"sem contador", R"({"marcacoes": [{"id": "m3"}, {"id": "x5"}, {"id": "m1a"}]})", "m4"},
        {"contador negativo", R"({"sequencia": -4, "marcacoes": []})", "m1"},
        {"contador enorme", R"({"sequencia": 9223372036854775807, "marcacoes": [{"id": "m2"}]})", "m3"},
        {"id enorme", R"({"sequencia": 1, "marcacoes": [{"id": "m99999999999999999999"}]})", "m2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRepositorioMarcacoes repo(ArmazemCom(c.texto), kChave);
        EXPECT_EQ(Adicionar(repo, "Nova"), c.esperado);
    }
}

// Two windows over the same store: each change starts from what is stored.
TEST(TRepositorioMarcacoes, DuasInstanciasAlternadasNaoPerdemNada) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioMarcacoes a(armazem, kChave);
    TRepositorioMarcacoes b(armazem, kChave);
    // Both instances load the empty document now, so from here on each holds a copy that the other
    // one makes out of date.
    EXPECT_TRUE(a.DaDeclaracao("12345678909", 2025).empty());
    EXPECT_TRUE(b.DaDeclaracao("12345678909", 2025).empty());
    EXPECT_EQ(Adicionar(a, "Da janela A"), "m1");
    // m2 and not m1: b read the marking of a before choosing the number.
    EXPECT_EQ(Adicionar(b, "Da janela B"), "m2");
    // Only b created m2, so a finds it only by reading the store again before the change.
    a.Concluir("m2");
    EXPECT_EQ(Adicionar(b, "Outra de B"), "m3");

    TRepositorioMarcacoes leitor(armazem, kChave);
    const auto todas = leitor.DaDeclaracao("12345678909", 2025);
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[0].Titulo, "Da janela A");
    EXPECT_EQ(todas[1].Titulo, "Da janela B");
    EXPECT_TRUE(todas[1].Concluida);
    EXPECT_EQ(todas[2].Id, "m3");
    EXPECT_EQ(leitor.Sequencia(), 3);
}

// Keeps the order of the markings, so comparisons also check that lookups return them in stored
// order.
std::vector<std::string> Titulos(const std::vector<TMarcacaoGravada>& marcacoes) {
    std::vector<std::string> titulos;
    for (const auto& m : marcacoes) titulos.push_back(m.Titulo);
    return titulos;
}

// The lookup by declaration follows the instance's own changes, new
// declarations included, and what another instance stored before a change.
TEST(TRepositorioMarcacoes, ConsultaPorDeclaracaoAcompanhaMudancasERecargas) {
    using V = std::vector<std::string>;
    auto armazem = ArmazemCom(R"({"sequencia": 2, "marcacoes": [
        {"id": "m1", "cpf": "11111111111", "exercicio": 2025, "titulo": "A1"},
        {"id": "m2", "cpf": "22222222222", "exercicio": 2025, "titulo": "B1"}]})");
    TRepositorioMarcacoes a(armazem, kChave);
    TRepositorioMarcacoes b(armazem, kChave);
    EXPECT_EQ(Titulos(a.DaDeclaracao("11111111111", 2025)), V{"A1"});
    EXPECT_EQ(Titulos(b.DaDeclaracao("22222222222", 2025)), V{"B1"});
    // Asked before this declaration has any marking. The empty answer must not be remembered once
    // C1 is added below.
    EXPECT_TRUE(a.DaDeclaracao("33333333333", 2025).empty());

    EXPECT_EQ(Adicionar(a, "A2", "11111111111"), "m3");
    // Added with punctuation and looked up by digits alone, so both forms must lead to the same
    // declaration.
    EXPECT_EQ(Adicionar(a, "C1", "333.333.333-33"), "m4");
    EXPECT_EQ(Titulos(a.DaDeclaracao("11111111111", 2025)), (V{"A1", "A2"}));
    EXPECT_EQ(Titulos(a.DaDeclaracao("33333333333", 2025)), V{"C1"});
    // The year is part of the lookup: the same CPF in another year has nothing.
    EXPECT_TRUE(a.DaDeclaracao("11111111111", 2024).empty());
    a.Concluir("m1");
    // Completing a marking takes it out of Pendentes but not out of DaDeclaracao.
    EXPECT_EQ(Titulos(a.DaDeclaracao("11111111111", 2025)), (V{"A1", "A2"}));
    const auto pendentes = a.Pendentes("11111111111", 2025);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].Id, "m3");

    // b looked up before a's changes; its own changes read them in, also one
    // that moves no marking.
    b.Concluir("m3");
    EXPECT_EQ(Titulos(b.DaDeclaracao("11111111111", 2025)), (V{"A1", "A2"}));
    EXPECT_TRUE(b.Pendentes("11111111111", 2025).empty());
    EXPECT_EQ(Adicionar(b, "B2", "22222222222"), "m5");
    EXPECT_EQ(Titulos(b.DaDeclaracao("22222222222", 2025)), (V{"B1", "B2"}));
    EXPECT_EQ(Titulos(b.DaDeclaracao("33333333333", 2025)), V{"C1"});
    // Positions follow the order of the document, m1 to m5, whichever instance added each one.
    EXPECT_EQ(b.IndiceDoId("m5"), 4);
}

TEST(TRepositorioMarcacoes, SalvarAntesDeLerNaoApagaODocumento) {
    auto armazem = ArmazemCom(R"({"sequencia": 1, "marcacoes": [{"id": "m1", "cpf": "12345678909",
        "exercicio": 2025, "titulo": "Guardada"}]})");
    // The temporary repository has read nothing when it is told to save, so it must load first or
    // it would write an empty document.
    TRepositorioMarcacoes(armazem, kChave).Salvar();
    TRepositorioMarcacoes leitor(armazem, kChave);
    EXPECT_EQ(Titulos(leitor.DaDeclaracao("12345678909", 2025)), std::vector<std::string>{"Guardada"});
    EXPECT_EQ(leitor.Sequencia(), 1);
}

TEST(TRepositorioMarcacoes, DocumentoIlegivelEGuardadoAntesDeSerSubstituido) {
    // The first three are broken JSON, an array at the top level and an object where the list
    // should be. The last has correct JSON syntax but broken UTF-8: the byte C3 needs a
    // continuation byte after it, and 28 is not one.
    const char* const textos[] = {
        "isto nao e json",
        "[1, 2]",
        R"({"sequencia": 3, "marcacoes": {"id": "m1"}})",
        "{\"marcacoes\": [{\"id\": \"m1\", \"titulo\": \"\xC3\x28\"}]}",
    };
    for (const char* texto : textos) {
        SCOPED_TRACE(texto);
        auto armazem = ArmazemCom(texto);
        TRepositorioMarcacoes repo(armazem, kChave);
        EXPECT_TRUE(repo.DaDeclaracao("12345678909", 2025).empty());
        // Looking only gives an empty result. The stored text stays as it is until a change
        // replaces it.
        EXPECT_EQ(armazem->gravacoes, 0);

        // Numbering starts again at 1, also for the text that holds a counter of 3: nothing is
        // taken from a document judged unreadable.
        EXPECT_EQ(Adicionar(repo, "Primeira"), "m1");
        EXPECT_EQ(armazem->textos["marcacoes.json.ilegivel"], texto);
        EXPECT_NE(repo.Aviso().find("marcacoes.json.ilegivel"), std::string::npos);
        EXPECT_NE(armazem->textos[kChave].find("Primeira"), std::string::npos);

        // Once replaced, the document is readable and nothing more is kept.
        EXPECT_EQ(Adicionar(repo, "Segunda"), "m2");
        // The notice belongs to the save that set a text aside, and the next ordinary save clears
        // it.
        EXPECT_TRUE(repo.Aviso().empty());
        // Two texts: the current document and the single kept copy.
        EXPECT_EQ(armazem->textos.size(), 2u);
    }
}

TEST(TRepositorioMarcacoes, NaoSobrescreveUmTextoGuardadoAntes) {
    auto armazem = ArmazemCom("segundo texto ruim");
    // The first name is taken, so the next bad text goes to the same name with ".2" added. The
    // notice must give the name actually used.
    armazem->textos["marcacoes.json.ilegivel"] = "primeiro texto ruim";
    TRepositorioMarcacoes repo(armazem, kChave);
    Adicionar(repo, "Nova");
    EXPECT_EQ(armazem->textos["marcacoes.json.ilegivel"], "primeiro texto ruim");
    EXPECT_EQ(armazem->textos["marcacoes.json.ilegivel.2"], "segundo texto ruim");
    EXPECT_NE(repo.Aviso().find("marcacoes.json.ilegivel.2"), std::string::npos);
}

TEST(TRepositorioMarcacoes, FalhaDeLeituraChegaAoChamadorENadaGrava) {
    auto armazem = ArmazemCom(R"({"sequencia": 1, "marcacoes": [{"id": "m1", "cpf": "12345678909",
        "exercicio": 2025, "titulo": "Guardada"}]})");
    armazem->falharLeitura = true;
    TRepositorioMarcacoes repo(armazem, kChave);
    EXPECT_THROW(repo.DaDeclaracao("12345678909", 2025), EQuenvar);
    // Adding reads first, so a failed read stops it before the write. Otherwise it would replace
    // the stored marking with a document holding only the new one.
    EXPECT_THROW(Adicionar(repo, "Nova"), EQuenvar);
    EXPECT_EQ(armazem->gravacoes, 0);
    // The failed read is not taken for an empty document.
    armazem->falharLeitura = false;
    EXPECT_EQ(repo.DaDeclaracao("12345678909", 2025).size(), 1u);
    // Number 2 shows that the stored counter was read after the failure and that the failed
    // attempt used no number.
    EXPECT_EQ(Adicionar(repo, "Nova"), "m2");
}

TEST(TRepositorioMarcacoes, FalhaDeGravacaoNaoDeixaAMarcacaoNaCopia) {
    auto armazem = ArmazemCom(R"({"sequencia": 1, "marcacoes": [{"id": "m1", "cpf": "12345678909",
        "exercicio": 2025, "titulo": "Guardada"}]})");
    TRepositorioMarcacoes repo(armazem, kChave);
    armazem->falharGravacao = true;
    // Both kinds of change are tried, adding and completing. After the failures the copy in memory
    // must show neither the new marking nor the completion.
    EXPECT_THROW(Adicionar(repo, "Perdida"), EQuenvar);
    EXPECT_THROW(repo.Concluir("m1"), EQuenvar);
    armazem->falharGravacao = false;
    const auto pendentes = repo.Pendentes("12345678909", 2025);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].Titulo, "Guardada");
    // The lost marking did not use up its number.
    EXPECT_EQ(Adicionar(repo, "Nova"), "m2");
}

TEST(TRepositorioMarcacoes, SobreOArmazemDePastaReal) {
    teste::TAmbienteDados ambiente;
    // The same shared store serves both repositories, but the text now passes through the disk.
    auto armazem = std::make_shared<TArmazemAppData>(ambiente.Raiz() / "dados");
    TRepositorioMarcacoes a(armazem, kChave);
    // Accented letters given as UTF-8 bytes must come back unchanged after writing and reading a
    // real file.
    const std::string titulo = "Declara\xC3\xA7\xC3\xA3o do c\xC3\xB4njuge";
    EXPECT_EQ(Adicionar(a, titulo), "m1");
    TRepositorioMarcacoes b(armazem, kChave);
    const auto pendentes = b.Pendentes("12345678909", 2025);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].Titulo, titulo);
}

}  // namespace
}  // namespace quenvar
