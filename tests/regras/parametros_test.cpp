/*
 * Checks how rule parameters are read from JSON and which file supplies them. Every getter takes
 * the caller's default, and most cases feed it a missing, mistyped or out-of-range member to see
 * whether that default comes back. Inline JSON goes through CarregarTexto, while the file tests
 * write into a temporary folder and use Carregar, PrimeiroExistente or CaminhoPadrao. The last
 * test joins both halves: an engine built without parameters finds the file in the working folder
 * and obeys it.
 */
#include "regras/parametros.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "domain/declaracao.hpp"
#include "regras/motor.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TPastaTemporaria;

// EXPECT is used because ASSERT cannot be used in a function that returns a value; after a failed
// load the caller still goes on with the object.
TParametrosRegras ParametrosDe(const std::string& json) {
    TParametrosRegras p;
    EXPECT_TRUE(p.CarregarTexto(json));
    return p;
}

TEST(TParametrosRegras, ValoresValidosEValoresQueFicamNoPadrao) {
    const TParametrosRegras p = ParametrosDe(R"({"regras": {
        "R-FISC-OPC-001": {"ativa": false},
        "R-BOM": {"ativa": true, "severidade": " Impeditiva ", "titulo": "Meu titulo", "valor_minimo": 250.5,
                  "tolerancia_centavos": 0, "grupos_isentos": ["1", 1, "01"]},
        "R-TIPO": {"ativa": "false", "severidade": 2, "titulo": 7, "valor_minimo": "500",
                   "tolerancia_centavos": true, "grupos_isentos": "01"},
        "R-FAIXA": {"severidade": "alta", "titulo": "  ", "valor_minimo": -1, "tolerancia_centavos": 1e13},
        "R-NAO-OBJETO": 5
    }})");
    EXPECT_FALSE(p.Ativa("R-FISC-OPC-001", true));
    EXPECT_TRUE(p.Ativa("R-CONS-BEM-001", true));
    // The rule has an entry but no severity in it, so the default applies: fallback works member
    // by member, not for the rule as a whole.
    EXPECT_EQ(p.Severidade("R-FISC-OPC-001", TSeveridade::svAtencao), TSeveridade::svAtencao);

    // The defaults passed for this rule differ from what the file says, so a getter that ignored
    // the file would be caught.
    EXPECT_TRUE(p.Ativa("R-BOM", false));
    // The text is trimmed and compared without regard to case, so " Impeditiva " is recognised.
    EXPECT_EQ(p.Severidade("R-BOM", TSeveridade::svInformacao), TSeveridade::svImpeditiva);
    EXPECT_EQ(p.Titulo("R-BOM", "padrao"), "Meu titulo");
    EXPECT_DOUBLE_EQ(p.Numero("R-BOM", "valor_minimo", 100), 250.5);
    // Zero is a real setting, not an absent one; otherwise the default 7 would come back.
    EXPECT_DOUBLE_EQ(p.Numero("R-BOM", "tolerancia_centavos", 7), 0);
    EXPECT_TRUE(p.GrupoIsento("R-BOM", "01"));
    EXPECT_FALSE(p.GrupoIsento("R-BOM", "02"));

    // A value of the wrong JSON type keeps the default.
    EXPECT_TRUE(p.Ativa("R-TIPO", true));
    EXPECT_EQ(p.Severidade("R-TIPO", TSeveridade::svAtencao), TSeveridade::svAtencao);
    EXPECT_EQ(p.Titulo("R-TIPO", "padrao"), "padrao");
    EXPECT_DOUBLE_EQ(p.Numero("R-TIPO", "valor_minimo", 100), 100);
    // A JSON true must not be read as the number 1, hence the default 0.
    EXPECT_DOUBLE_EQ(p.Numero("R-TIPO", "tolerancia_centavos", 0), 0);
    // A bare string is not taken as a list of one group, so it exempts nothing.
    EXPECT_FALSE(p.GrupoIsento("R-TIPO", "01"));

    // Out of range: negative or huge numbers and a blank title keep the
    // default; an unknown severity text is information, not the default.
    EXPECT_EQ(p.Severidade("R-FAIXA", TSeveridade::svImpeditiva), TSeveridade::svInformacao);
    EXPECT_EQ(p.Titulo("R-FAIXA", "padrao"), "padrao");
    EXPECT_DOUBLE_EQ(p.Numero("R-FAIXA", "valor_minimo", 100), 100);
    EXPECT_DOUBLE_EQ(p.Numero("R-FAIXA", "tolerancia_centavos", 0), 0);

    // An entry that is not an object looks the same as a missing one: both give null, so callers
    // need a single check.
    EXPECT_EQ(p.Regra("R-NAO-OBJETO"), nullptr);
    EXPECT_EQ(p.Regra("R-NENHUMA"), nullptr);
    EXPECT_NE(p.Regra("R-BOM"), nullptr);
}

TEST(TParametrosRegras, PrazoPorExercicio) {
    struct Caso {
        const char* texto;  // value of member "2025", as JSON
        int exercicio;
        TDataHora esperado;
    };
    // The year asked for needs its own member, so 2024 gets no date from 2025. Dashes and slashes
    // both work and a time after the day is ignored, but month and day need two digits each.
    // 2025-02-30 has the right shape and fails only because that day does not exist; a sign, a
    // letter or a plain JSON number also gives an empty date.
    const Caso casos[] = {
        {R"("2025-05-30")", 2025, TDataHora::DeCampos(2025, 5, 30)},
        {R"("2025-05-30")", 2024, TDataHora::Vazia()},
        {R"("2025/05/30")", 2025, TDataHora::DeCampos(2025, 5, 30)},
        {R"("2025-05-30T18:00")", 2025, TDataHora::DeCampos(2025, 5, 30)},
        {R"("2025-5-30")", 2025, TDataHora::Vazia()},
        {R"("2025-02-30")", 2025, TDataHora::Vazia()},
        {R"("20x5-05-30")", 2025, TDataHora::Vazia()},
        {R"("2025-+5-30")", 2025, TDataHora::Vazia()},
        {"20250530", 2025, TDataHora::Vazia()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The prefix leaves four objects open (the root, regras, the rule and its years), which
        // the four braces after the value close.
        const TParametrosRegras p =
            ParametrosDe(std::string(R"({"regras": {"R-TRANS-002": {"prazo_por_exercicio": {"2025": )") +
                         c.texto + "}}}}");
        EXPECT_EQ(p.Prazo("R-TRANS-002", c.exercicio), c.esperado);
    }
    // A list where the object of years belongs gives no deadline and does not make the load fail.
    const TParametrosRegras semObjeto =
        ParametrosDe(R"({"regras": {"R-TRANS-002": {"prazo_por_exercicio": []}}})");
    EXPECT_FALSE(semObjeto.Prazo("R-TRANS-002", 2025).Informada);
}

TEST(TParametrosRegras, ArquivoQueNaoServeDeixaTudoNoPadrao) {
    TPastaTemporaria pasta;
    // The text starts with the UTF-8 byte order mark (EF BB BF), so loading this file also shows
    // that the mark is accepted.
    const fs::path bom =
        pasta.Escrever("bom.json", "\xEF\xBB\xBF{\"regras\": {\"R-DOC-001\": {\"ativa\": false}}}");
    struct Caso {
        const char* nome;
        fs::path caminho;
    };
    // Each row fails at a different point: nothing to parse, valid JSON whose root is a list, JSON
    // cut short, a folder in place of a file, and two paths that lead to no file.
    const Caso casos[] = {
        {"vazio", pasta.Escrever("vazio.json", "")},
        {"lista", pasta.Escrever("lista.json", R"([{"regras": {"R-DOC-001": {"ativa": false}}}])")},
        {"invalido", pasta.Escrever("invalido.json", R"({"regras": {"R-DOC-001": )")},
        {"pasta", pasta.Caminho()},
        {"ausente", pasta.Caminho() / "nao-existe.json"},
        {"caminho vazio", fs::path()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TParametrosRegras p;
        // The good file goes first because it turns the rule off; only then does a later answer of
        // true prove that the old parameters were dropped.
        ASSERT_TRUE(p.Carregar(bom));
        EXPECT_FALSE(p.Ativa("R-DOC-001", true));
        // A failed load leaves no parameters from before.
        EXPECT_FALSE(p.Carregar(c.caminho));
        EXPECT_TRUE(p.Json.is_null());
        EXPECT_TRUE(p.Ativa("R-DOC-001", true));
    }
}

// A file saved in another encoding spoils only the texts that hold bytes
// which are not UTF-8; every other parameter of the file still applies.
TEST(TParametrosRegras, BytesQueNaoSaoUtf8SoEstragamOTextoQueOsContem) {
    struct Caso {
        const char* nome;
        const char* titulo;  // as written in the file
        const char* lido;
    };
    // Each offending byte becomes its own U+FFFD (EF BF BD), rather than one per broken character:
    // C0 80 gives two, F4 90 80 80 gives four and the cut E2 82 gives two. Valid text around them
    // stays as it was.
    const Caso casos[] = {
        {"utf-8 valido", "A\xC3\xA7\xC3\xA3o \xF0\x9F\x93\x8C", "A\xC3\xA7\xC3\xA3o \xF0\x9F\x93\x8C"},
        {"windows-1252", "A\xE7\xE3o", "A\xEF\xBF\xBD\xEF\xBF\xBDo"},
        {"forma longa", "x\xC0\x80y", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"surrogate", "x\xED\xA0\x80y", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"acima de U+10FFFF", "x\xF4\x90\x80\x80", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"caractere cortado", "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    TPastaTemporaria pasta;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string texto = std::string(R"({"regras": {"R-DOC-001": {"ativa": false, "titulo": ")") +
                                  c.titulo +
                                  R"("}, "R-FISC-MED-001": {"percentual_maximo_sobre_rendimentos": 40}}})";
        TParametrosRegras p;
        ASSERT_TRUE(p.Carregar(pasta.Escrever("parametros.json", texto)));
        EXPECT_FALSE(p.Ativa("R-DOC-001", true));
        EXPECT_EQ(p.Titulo("R-DOC-001", "padrao"), c.lido);
        // This rule comes after the damaged title, so 40 instead of the default 30 shows that
        // reading went on past it.
        EXPECT_DOUBLE_EQ(p.Numero("R-FISC-MED-001", "percentual_maximo_sobre_rendimentos", 30), 40);
    }
}

TEST(TParametrosRegras, PrimeiroArquivoExistenteNaOrdem) {
    TPastaTemporaria pasta;
    // The search order is config inside the program's folder, then config beside that folder
    // (app/config for app/bin), then config in the working folder. All three files exist at first,
    // and each removal uncovers the next candidate until an empty path is left.
    const fs::path programa = pasta.Caminho() / "app" / "bin";
    const fs::path trabalho = pasta.Caminho() / "trabalho";
    const fs::path noPrograma = pasta.Escrever("app/bin/config/regras_pendencia.json", "{}");
    const fs::path aoLado = pasta.Escrever("app/config/regras_pendencia.json", "{}");
    const fs::path naPastaDeTrabalho = pasta.Escrever("trabalho/config/regras_pendencia.json", "{}");

    EXPECT_EQ(TParametrosRegras::PrimeiroExistente(programa, trabalho), noPrograma);
    fs::remove(noPrograma);
    EXPECT_EQ(TParametrosRegras::PrimeiroExistente(programa, trabalho), aoLado);
    fs::remove(aoLado);
    EXPECT_EQ(TParametrosRegras::PrimeiroExistente(programa, trabalho), naPastaDeTrabalho);
    fs::remove(naPastaDeTrabalho);
    EXPECT_EQ(TParametrosRegras::PrimeiroExistente(programa, trabalho), fs::path());
}

// Nothing sits beside the test program, so the working folder's file is the
// one found, and an engine created without parameters reads it.
TEST(TParametrosRegras, CaminhoPadraoEMotorSemParametros) {
    TPastaTemporaria pasta;
    const fs::path arquivo =
        pasta.Escrever("config/regras_pendencia.json", R"({"regras": {"R-DOC-001": {"ativa": false}}})");
    // Has to come before CaminhoPadrao and before the engine is created, since both look in the
    // folder current at that moment.
    pasta.TornarPastaDeTrabalho();
    // The expected path is made canonical because the temporary folder may be reached through a
    // symbolic link, and two spellings of one path compare as different.
    EXPECT_EQ(TParametrosRegras::CaminhoPadrao(), fs::weakly_canonical(arquivo));

    TMotorRegras motor;
    EXPECT_FALSE(motor.Parametros().Ativa("R-DOC-001", true));
    TDeclaracao d;
    TContextoAvaliacao ctx;
    ctx.Declaracao = &d;
    // Two pending documents give no finding here because the file has R-DOC-001 switched off.
    ctx.DocumentosPendentes = 2;
    ctx.Caixa.Sobra = TValor::DeCentavos(100000000);
    EXPECT_EQ(motor.Avaliar(ctx).Quantidade(), 0);
}

}  // namespace
}  // namespace quenvar
