/*
 * Runs the rule engine over one small declaration built to yield three known findings, then checks
 * their order, their counts and what silences and switched-off rules do to them. TCenario owns the
 * declaration and the context passed to Avaliar; silences enter through DefinirSilenciamentos and
 * are matched to findings by signature. The last test takes them through the repository and an
 * in-memory store instead of building them by hand.
 */
#include "regras/motor.hpp"

#include <gtest/gtest.h>

#include <string>

#include "apoio/armazem_memoria.hpp"
#include "apoio_regras.hpp"

namespace quenvar {
namespace {

using teste::Dinheiro;
using teste::NovoBem;
using teste::ParametrosDe;

// A declaration with one impeditive finding (assets 0,50 above their total),
// one attention finding (a dependant without CPF) and one information finding
// (the other option gains 10,00), with a comfortable cash surplus.
struct TCenario {
    TDeclaracao d;
    TContextoAvaliacao ctx;

    // The single asset is worth 1000,50 against a stated total of 1000,00, and that difference
    // becomes the value at the end of the finding's signature. Passing another difference
    // therefore yields the same finding under another signature.
    explicit TCenario(TValor diferencaBens = Dinheiro(0, 50)) {
        NovoBem(d, "01", "1", {}, Dinheiro(1000) + diferencaBens);
        d.Bens.totalExercicioAtual = Dinheiro(1000);
        d.Dependentes.Adicionar().nome = "Ana";
        d.Comparativo.impRestituirCompleta = Dinheiro(10);
        // The context points into this same object, so a copied scenario would still refer to the
        // declaration of the one it was copied from.
        ctx.Declaracao = &d;
        ctx.Caixa.Sobra = Dinheiro(1000000);
    }
};

// The scenario sets no CPF or year on its declaration, so in these tests only the signature
// decides whether a silence applies.
TSilenciamento Silenciamento(const std::string& assinatura, const std::string& justificativa) {
    TSilenciamento s;
    s.Cpf = "12345678909";
    s.Exercicio = 2025;
    s.Assinatura = assinatura;
    s.Justificativa = justificativa;
    return s;
}

TEST(TMotorRegras, DeclaracaoVaziaOuAusenteNaoTemOcorrencias) {
    TMotorRegras motor(ParametrosDe(""));
    TCenario cenario;
    // The same scenario yields three findings without this flag, so the zero below comes from the
    // flag and not from a lack of data.
    cenario.d.Vazia = true;
    const TResultadoRegras vazia = motor.Avaliar(cenario.ctx);
    EXPECT_EQ(vazia.Quantidade(), 0);
    EXPECT_EQ(vazia.Resumo(), "sem pendencias");
    cenario.ctx.Declaracao = nullptr;
    EXPECT_EQ(motor.Avaliar(cenario.ctx).Quantidade(), 0);
}

TEST(TMotorRegras, ContaPorSeveridadeNaOrdemDoCatalogo) {
    TMotorRegras motor(ParametrosDe(""));
    TCenario cenario;
    const TResultadoRegras r = motor.Avaliar(cenario.ctx);
    ASSERT_EQ(r.Quantidade(), 3);
    EXPECT_EQ(r.Ocorrencias[0].Codigo, "R-CONS-BEM-001");
    EXPECT_EQ(r.Ocorrencias[1].Codigo, "R-CONS-DEP-001");
    EXPECT_EQ(r.Ocorrencias[2].Codigo, "R-FISC-OPC-001");
    EXPECT_EQ(r.Impeditivas, 2);
    EXPECT_EQ(r.Atencoes, 0);
    EXPECT_EQ(r.Observacoes, 1);
    EXPECT_EQ(r.Silenciadas, 0);
    EXPECT_TRUE(r.TemImpeditivas());
    EXPECT_EQ(r.Resumo(), "2 impeditiva(s)");
}

// A silenced finding stays in the list with its severity but leaves that severity's count: 2
// impeditive become 1 plus 1 silenced, and the list still holds 3.
TEST(TMotorRegras, SilenciadaGuardaSeveridadeEContaAParte) {
    struct Caso {
        const char* nome;
        std::vector<TSilenciamento> silenciamentos;
        const char* sufixo;
    };
    const std::string assinatura = "R-CONS-BEM-001|bens|0,50";
    // Signatures are compared with case, so the lower-case entry is passed over and the first
    // exact match supplies the justification. An empty justification still silences but adds
    // nothing to the message.
    const Caso casos[] = {
        {"com justificativa",
         {Silenciamento(assinatura, "Cliente enviou comprovante")},
         "  [silenciada: Cliente enviou comprovante]"},
        {"sem justificativa", {Silenciamento(assinatura, "")}, ""},
        {"a primeira de duas vale",
         {Silenciamento("r-cons-bem-001|bens|0,50", "caixa diferente"), Silenciamento(assinatura, "primeira"),
          Silenciamento(assinatura, "segunda")},
         "  [silenciada: primeira]"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TMotorRegras motor(ParametrosDe(""));
        TCenario cenario;
        // Read before the silences are set, because a justification is appended to the message.
        const std::string original = motor.Avaliar(cenario.ctx).Ocorrencias[0].Mensagem;
        motor.DefinirSilenciamentos(c.silenciamentos);
        const TResultadoRegras r = motor.Avaliar(cenario.ctx);
        ASSERT_EQ(r.Quantidade(), 3);
        const TOcorrencia& o = r.Ocorrencias[0];
        EXPECT_TRUE(o.Silenciada);
        EXPECT_EQ(o.Severidade, TSeveridade::svImpeditiva);
        EXPECT_EQ(o.Mensagem, original + c.sufixo);
        EXPECT_EQ(r.Silenciadas, 1);
        EXPECT_EQ(r.Impeditivas, 1);
        EXPECT_EQ(r.Observacoes, 1);
    }
}

TEST(TMotorRegras, RegraDesligadaNaoProduzNada) {
    TMotorRegras motor(ParametrosDe(R"({"regras": {"R-CONS-BEM-001": {"ativa": false}}})"));
    // This silence fits the finding the rule would have given; with the rule off there is nothing
    // to silence, so the silenced count stays 0.
    motor.DefinirSilenciamentos({Silenciamento("R-CONS-BEM-001|bens|0,50", "ok")});
    TCenario cenario;
    const TResultadoRegras r = motor.Avaliar(cenario.ctx);
    ASSERT_EQ(r.Quantidade(), 2);
    EXPECT_EQ(r.Ocorrencias[0].Codigo, "R-CONS-DEP-001");
    EXPECT_EQ(r.Silenciadas, 0);
}

TEST(TResultadoRegras, Resumo) {
    struct Caso {
        int impeditivas, atencoes, observacoes, silenciadas;
        const char* resumo;
        bool pendencias;
    };
    // Observations are named only when there is nothing impeditive and nothing for attention, and
    // they do not count as pending. Silenced findings never reach the text: 7 of them alone read
    // as no pending items.
    const Caso casos[] = {
        {2, 3, 4, 1, "2 impeditiva(s), 3 atencao", true},
        {0, 1, 0, 0, "1 atencao", true},
        {1, 0, 5, 0, "1 impeditiva(s)", true},
        {0, 0, 0, 7, "sem pendencias", false},
        {0, 0, 2, 1, "2 observacao(oes)", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resumo);
        TResultadoRegras r;
        r.Impeditivas = c.impeditivas;
        r.Atencoes = c.atencoes;
        r.Observacoes = c.observacoes;
        r.Silenciadas = c.silenciadas;
        EXPECT_EQ(r.Resumo(), c.resumo);
        EXPECT_EQ(r.TemPendencias(), c.pendencias);
        EXPECT_EQ(r.TemImpeditivas(), c.impeditivas > 0);
    }
}

// The office silences a finding in one window; another window, reading the
// store afresh, sees it silenced until the finding's amount changes.
TEST(TMotorRegras, SilenciamentoSobreviveARecargaEAcabaQuandoOValorMuda) {
    // Both repositories below share this store, which is how the second one sees what the first
    // one saved.
    auto armazem = std::make_shared<teste::TArmazemEmMemoria>();
    TMotorRegras motor(ParametrosDe(""));
    TCenario antes;
    const TOcorrencia achado = motor.Avaliar(antes.ctx).Ocorrencias[0];
    // Saved under the punctuated CPF and looked up below by digits alone, so the repository has to
    // treat both forms as the same taxpayer.
    TRepositorioSilenciamentos(armazem, "silenciamentos.json")
        .Silenciar("123.456.789-09", 2025, achado.Assinatura, "Conferido", "Ana", 45800);

    TRepositorioSilenciamentos relido(armazem, "silenciamentos.json");
    motor.DefinirSilenciamentos(relido.DoContribuinte("12345678909", 2025));
    const TResultadoRegras mesmo = motor.Avaliar(antes.ctx);
    EXPECT_TRUE(mesmo.Ocorrencias[0].Silenciada);
    EXPECT_EQ(mesmo.Impeditivas, 1);

    // The engine keeps its silences; only the difference moves from 0,50 to 0,60. The new
    // signature matches none of them, so the finding is counted as impeditive again.
    TCenario depois(Dinheiro(0, 60));
    const TResultadoRegras mudou = motor.Avaliar(depois.ctx);
    EXPECT_EQ(mudou.Ocorrencias[0].Assinatura, "R-CONS-BEM-001|bens|0,60");
    EXPECT_FALSE(mudou.Ocorrencias[0].Silenciada);
    EXPECT_EQ(mudou.Impeditivas, 2);
    EXPECT_EQ(mudou.Silenciadas, 0);
}

}  // namespace
}  // namespace quenvar
