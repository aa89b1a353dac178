/*
 * Checks the rule catalogue one rule at a time: which findings a rule raises for a hand-built
 * declaration, and the texts, keys and signatures they carry. A test case hands AvaliarRegra a
 * rule id, a function that fills an empty declaration and its context, and optionally a JSON text
 * of parameters. AvaliarRegra builds a new catalogue, runs the rule with that id and returns its
 * findings for comparison. Cash results, asset pairs and manual markings are written straight into
 * the context, so the rules are tested apart from whatever normally computes them. No declaration
 * or catalogue is shared between cases, so their order does not matter.
 */
#include "regras/catalogo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apoio_regras.hpp"

namespace quenvar {
namespace {

using teste::Dinheiro;
using teste::NovoBem;
using teste::ParametrosDe;

using TMontagem = std::function<void(TDeclaracao&, TContextoAvaliacao&)>;

// Returns what one rule finds in a declaration filled by montar. An empty parametros means
// parameters without a file, so the rule runs on its defaults. An id that is not in the catalogue
// is recorded as a failure; without that, a mistyped id would pass unnoticed in the cases that
// expect no finding.
std::vector<TOcorrencia> AvaliarRegra(const std::string& id, const TMontagem& montar,
                                      const std::string& parametros = {}) {
    // Declared here because ctx, and the asset pairs some cases add, point into it; it has to
    // outlive the evaluation.
    TDeclaracao d;
    TContextoAvaliacao ctx;
    // Set before montar runs, so that the builder gets a context already tied to its declaration.
    ctx.Declaracao = &d;
    montar(d, ctx);
    for (const auto& regra : CriarCatalogoRegras(ParametrosDe(parametros))) {
        if (regra->Id() != id) continue;
        std::vector<TOcorrencia> lista(1);  // a leftover that the rule must drop
        regra->Avaliar(ctx, lista);
        return lista;
    }
    // ADD_FAILURE does not stop the test: the caller goes on with an empty list, and its own size
    // check may then fail as well.
    ADD_FAILURE() << "regra desconhecida " << id;
    return {};
}

TEST(CriarCatalogoRegras, DezesseisRegrasNaOrdemDeAvaliacao) {
    // The evaluation order is part of what is checked: a new, removed or moved rule needs the same
    // change here.
    const char* const ids[] = {"R-CONS-BEM-001", "R-CONS-BEM-002",  "R-CONS-BEM-003", "R-CONS-DIV-001",
                               "R-CONS-DIV-002", "R-CONS-PGTO-001", "R-CONS-DEP-001", "R-CONS-REND-001",
                               "R-FISC-VPD-001", "R-FISC-CONS-001", "R-FISC-MED-001", "R-FISC-OPC-001",
                               "R-TRANS-001",    "R-TRANS-002",     "R-DOC-001",      "R-MAN-001"};
    // Null parameters must be accepted, and with them the rules in the list must be active.
    const auto regras = CriarCatalogoRegras(nullptr);
    // Has to be an ASSERT: the loop below uses the same index on ids, and a longer catalogue would
    // read past its end.
    ASSERT_EQ(regras.size(), std::size(ids));
    for (size_t i = 0; i < regras.size(); ++i) {
        EXPECT_EQ(regras[i]->Id(), ids[i]);
        EXPECT_TRUE(regras[i]->Ativa());
        // Starts with two leftovers, so an empty list afterwards proves that the rule cleared it
        // even when it had nothing to evaluate.
        std::vector<TOcorrencia> lista(2);
        regras[i]->Avaliar(TContextoAvaliacao{}, lista);  // no declaration: nothing to check
        EXPECT_TRUE(lista.empty());
    }
}

// Each rule at its threshold: the formatted values of the findings expected,
// none when the rule must stay silent.
TEST(Regras, DisparamSoAlemDoLimite) {
    // valores holds one entry per expected finding. An entry of "" still expects a finding, one
    // whose value formats as empty text, while an empty list expects silence. An empty parametros
    // leaves the rule on its defaults.
    struct Caso {
        const char* nome;
        const char* regra;
        TMontagem montar;
        const char* parametros;
        std::vector<std::string> valores;
    };
    // Two assets whose current values are compared with the declared total. The inner lambda
    // copies its amounts, as those of the builders below do, because it runs after the outer call
    // has returned. Passing {} as the total leaves it uninformed, which is not the same as zero:
    // the rule then stays silent.
    auto bensSomando = [](TValor total, TValor b1, TValor b2) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            NovoBem(d, "01", "1", {}, b1);
            NovoBem(d, "02", "2", {}, b2);
            d.Bens.totalExercicioAtual = total;
        };
    };
    // One asset that goes from de to para. With the default minimum, a fall of exactly 100,00
    // (1.000,00 to 900,00) is reported and one of 99,99 is not.
    auto bemCaindo = [](const char* grupo, TValor de, TValor para, bool reavaliado = false) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            NovoBem(d, grupo, "7", de, para).atualizadoValorBem = reavaliado;
        };
    };
    // The rule compares the fall of the debt with what was paid: from 1.000,00 to 500,00 with
    // 200,00 paid leaves 300,00 unexplained, and with 500,00 paid nothing is left.
    auto divida = [](TValor de, TValor para, TValor pago) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            auto& item = d.Dividas.Adicionar();
            item.valorExercicioAnterior = de;
            item.valorExercicioAtual = para;
            item.valorPgtoAnual = pago;
        };
    };
    // A single debt is enough here: soma is its current value and total is what the form declares.
    auto dividasSomando = [](TValor total, TValor soma) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            d.Dividas.Adicionar().valorExercicioAtual = soma;
            d.Dividas.totalExercicioAtual = total;
        };
    };
    // The first payment has a valid CPF without a mask and must raise nothing, so the single
    // finding expected in the failing cases can only come from ni.
    auto pagamentoA = [](const char* ni) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            d.Pagamentos.Adicionar().niBeneficiario = "12345678909";
            d.Pagamentos.Adicionar().niBeneficiario = ni;
        };
    };
    // A blank CPF counts as missing, and a masked one is accepted when its check digits are right.
    auto dependente = [](const char* cpf) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) { d.Dependentes.Adicionar().cpfDependente = cpf; };
    };
    // Each source pays 500,00, so two of them make 1.000,00: a summary of 999,99 differs by 0,01.
    // With no source, or with an uninformed summary, there is nothing to compare and the rule is
    // silent.
    auto rendPJ = [](TValor resumo, int itens) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            for (int i = 0; i < itens; ++i) d.RendPJ.Titular.Adicionar().rendRecebidoPJ = Dinheiro(500);
            d.Resumo.CalculoImposto.rendPJRecebidoTitular = resumo;
        };
    };
    // Keeps the two cash fields consistent: a negative surplus also becomes the uncovered amount
    // with its sign changed, and otherwise that amount is zero. Dinheiro(0, -1) is -0,01, giving
    // 0,01 uncovered. The declarant counts as one person besides the dependents, so two dependents
    // make a family of three.
    auto sobra = [](TValor valor, int dependentes) {
        return [=](TDeclaracao& d, TContextoAvaliacao& ctx) {
            for (int i = 0; i < dependentes; ++i) d.Dependentes.Adicionar();
            ctx.Caixa.Sobra = valor;
            ctx.Caixa.Descoberto = valor.ComoNumero() < 0 ? TValor::Zero() - valor : TValor::Zero();
        };
    };
    // The rule looks at the ratio of the two amounts: 31.000,00 of 100.000,00 is 31% and is
    // reported, while exactly 30% is not. Zero income must give no finding, since there is no
    // ratio to take.
    auto medicas = [](TValor despesas, TValor renda) {
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            d.Resumo.RendimentosTributaveisDeducoes.despesasMedicas = despesas;
            d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos = renda;
        };
    };
    // Legal deductions chosen; the simplified discount would refund ganho more.
    auto opcao = [](TValor ganho) {
        // Both refunds start from 1.000,00, so the difference is exactly ganho. The default
        // minimum is exclusive: a gain of 1,00 is silent and 1,01 is reported.
        return [=](TDeclaracao& d, TContextoAvaliacao&) {
            d.Identificacao.tipoDeclaracao = TOpcaoTributacao::otDeducoesLegais;
            d.Comparativo.impRestituirCompleta = Dinheiro(1000);
            d.Comparativo.impRestituirSimplificada = Dinheiro(1000) + ganho;
        };
    };
    // The rule needs both a real receipt number and a missing file; a number made only of zeros
    // counts as no receipt.
    auto recibo = [](const char* numero, bool temArquivo) {
        return [=](TDeclaracao& d, TContextoAvaliacao& ctx) {
            d.Identificacao.numReciboTransmitido = numero;
            ctx.TemArquivoRec = temArquivo;
        };
    };
    // The reference date is always in May 2025, whatever the exercicio, so a case can pair a late
    // date with a year that has no deadline. The hour takes part too: 30 May at 8h is reported and
    // 29 May at 23h is not.
    auto prazo = [](int exercicio, int dia, int hora, const char* recibo = "") {
        return [=](TDeclaracao& d, TContextoAvaliacao& ctx) {
            d.Identificacao.exercicio = exercicio;
            d.Identificacao.numReciboTransmitido = recibo;
            ctx.DataReferencia = TDataHora::DeCampos(2025, 5, dia, hora).Valor;
        };
    };
    // Gives a deadline to 2025 only. The case for 2024 therefore has none and must stay silent
    // even on 31 May.
    const char* const kPrazo =
        R"({"regras": {"R-TRANS-002": {"prazo_por_exercicio": {"2025": "2025-05-30"}}}})";
    // One text serves four rules, since a case evaluates only the rule it names. The tolerance is
    // in cents, so 100 is 1,00, and it is inclusive: a difference of 1,00 is silent and 1,01 is
    // reported.
    const char* const kTolerancia100 = R"({"regras": {"R-CONS-BEM-001": {"tolerancia_centavos": 100},
        "R-CONS-DIV-001": {"tolerancia_centavos": 100}, "R-CONS-DIV-002": {"tolerancia_centavos": 100},
        "R-CONS-REND-001": {"tolerancia_centavos": 100}}})";
    // Names the empty list, so that a case expecting silence is not confused with one expecting
    // {""}.
    const std::vector<std::string> nada;

    // Most groups pair a value on each side of a limit. The sum rule reports sum minus total with
    // its sign: 1.000,00 + 499,99 - 1.500,00 gives -0,01. Parameters that cannot be used must
    // leave the default in force: a valor_minimo written as the text "500" still reports a fall of
    // 499,99. The consumption floor is monthly and per person, so 18.216,00 a year for one person
    // is 12 x 1.518,00; 18.215,00 is reported even with a configured floor of -1, and a floor of 0
    // turns the rule off.
    const Caso casos[] = {
        {"bem-001 diferenca de um centavo",
         "R-CONS-BEM-001",
         bensSomando(Dinheiro(1500), Dinheiro(1000), Dinheiro(500, 1)),
         "",
         {"0,01"}},
        {"bem-001 a menor",
         "R-CONS-BEM-001",
         bensSomando(Dinheiro(1500), Dinheiro(1000), Dinheiro(499, 99)),
         "",
         {"-0,01"}},
        {"bem-001 fecha", "R-CONS-BEM-001", bensSomando(Dinheiro(1500), Dinheiro(1000), Dinheiro(500)), "",
         nada},
        {"bem-001 sem total", "R-CONS-BEM-001", bensSomando({}, Dinheiro(1000), Dinheiro(500)), "", nada},
        {"bem-001 tolerancia 1,00 no limite", "R-CONS-BEM-001",
         bensSomando(Dinheiro(1500), Dinheiro(1001), Dinheiro(500)), kTolerancia100, nada},
        {"bem-001 tolerancia 1,00 passada",
         "R-CONS-BEM-001",
         bensSomando(Dinheiro(1500), Dinheiro(1001), Dinheiro(500, 1)),
         kTolerancia100,
         {"1,01"}},
        {"bem-001 tolerancia negativa fica no padrao", "R-CONS-BEM-001",
         bensSomando(Dinheiro(1500), Dinheiro(1000), Dinheiro(500)),
         R"({"regras": {"R-CONS-BEM-001": {"tolerancia_centavos": -1}}})", nada},
        {"bem-002 caiu exatamente 100",
         "R-CONS-BEM-002",
         bemCaindo("01", Dinheiro(1000), Dinheiro(900)),
         "",
         {"100,00"}},
        {"bem-002 caiu 99,99", "R-CONS-BEM-002", bemCaindo("01", Dinheiro(1000), Dinheiro(900, 1)), "", nada},
        {"bem-002 grupo financeiro", "R-CONS-BEM-002", bemCaindo("04", Dinheiro(1000), Dinheiro(0)), "",
         nada},
        {"bem-002 reavaliado", "R-CONS-BEM-002", bemCaindo("01", Dinheiro(1000), Dinheiro(0), true), "",
         nada},
        {"bem-002 grupo isento", "R-CONS-BEM-002", bemCaindo("01", Dinheiro(1000), Dinheiro(0)),
         R"({"regras": {"R-CONS-BEM-002": {"grupos_isentos": ["02", "01"]}}})", nada},
        {"bem-002 isencao 1 nao e 01",
         "R-CONS-BEM-002",
         bemCaindo("01", Dinheiro(1000), Dinheiro(0)),
         R"({"regras": {"R-CONS-BEM-002": {"grupos_isentos": ["1", 1]}}})",
         {"1.000,00"}},
        {"bem-002 valor minimo 500", "R-CONS-BEM-002", bemCaindo("01", Dinheiro(1000), Dinheiro(500, 1)),
         R"({"regras": {"R-CONS-BEM-002": {"valor_minimo": 500}}})", nada},
        {"bem-002 valor minimo em texto fica no padrao",
         "R-CONS-BEM-002",
         bemCaindo("01", Dinheiro(1000), Dinheiro(500, 1)),
         R"({"regras": {"R-CONS-BEM-002": {"valor_minimo": "500"}}})",
         {"499,99"}},
        {"div-001 pagou 200",
         "R-CONS-DIV-001",
         divida(Dinheiro(1000), Dinheiro(500), Dinheiro(200)),
         "",
         {"300,00"}},
        {"div-001 pagou 500", "R-CONS-DIV-001", divida(Dinheiro(1000), Dinheiro(500), Dinheiro(500)), "",
         nada},
        {"div-001 sobra um real na tolerancia", "R-CONS-DIV-001",
         divida(Dinheiro(1000), Dinheiro(500), Dinheiro(499)), kTolerancia100, nada},
        {"div-002 um centavo",
         "R-CONS-DIV-002",
         dividasSomando(Dinheiro(100), Dinheiro(100, 1)),
         "",
         {"0,01"}},
        {"div-002 fecha", "R-CONS-DIV-002", dividasSomando(Dinheiro(100), Dinheiro(100)), "", nada},
        {"div-002 na tolerancia", "R-CONS-DIV-002", dividasSomando(Dinheiro(100), Dinheiro(101)),
         kTolerancia100, nada},
        {"pgto-001 cpf errado", "R-CONS-PGTO-001", pagamentoA("123.456.789-00"), "", {""}},
        {"pgto-001 cnpj errado", "R-CONS-PGTO-001", pagamentoA("11.222.333/0001-80"), "", {""}},
        {"pgto-001 cnpj certo", "R-CONS-PGTO-001", pagamentoA("11.222.333/0001-81"), "", nada},
        {"pgto-001 sem numero", "R-CONS-PGTO-001", pagamentoA(""), "", nada},
        {"pgto-001 so mascara", "R-CONS-PGTO-001", pagamentoA("   .   .   -  "), "", nada},
        {"dep-001 sem cpf", "R-CONS-DEP-001", dependente(" "), "", {""}},
        {"dep-001 digito errado", "R-CONS-DEP-001", dependente("12345678900"), "", {""}},
        {"dep-001 cpf certo", "R-CONS-DEP-001", dependente("123.456.789-09"), "", nada},
        {"rend-001 um centavo", "R-CONS-REND-001", rendPJ(Dinheiro(999, 99), 2), "", {"0,01"}},
        {"rend-001 fecha", "R-CONS-REND-001", rendPJ(Dinheiro(1000), 2), "", nada},
        {"rend-001 resumo ausente", "R-CONS-REND-001", rendPJ({}, 2), "", nada},
        {"rend-001 sem fontes", "R-CONS-REND-001", rendPJ(Dinheiro(5), 0), "", nada},
        {"rend-001 na tolerancia", "R-CONS-REND-001", rendPJ(Dinheiro(999), 2), kTolerancia100, nada},
        {"vpd-001 descoberto", "R-FISC-VPD-001", sobra(Dinheiro(0, -1), 0), "", {"0,01"}},
        {"vpd-001 sobra zero", "R-FISC-VPD-001", sobra(Dinheiro(0), 0), "", nada},
        {"cons-001 abaixo do piso de tres pessoas",
         "R-FISC-CONS-001",
         sobra(Dinheiro(54647, 99), 2),
         "",
         {"54.647,99"}},
        {"cons-001 no piso", "R-FISC-CONS-001", sobra(Dinheiro(54648), 2), "", nada},
        {"cons-001 com descoberto", "R-FISC-CONS-001", sobra(Dinheiro(-10), 2), "", nada},
        {"cons-001 piso zero desliga", "R-FISC-CONS-001", sobra(Dinheiro(0), 0),
         R"({"regras": {"R-FISC-CONS-001": {"piso_mensal_por_pessoa": 0}}})", nada},
        {"cons-001 piso negativo fica no padrao",
         "R-FISC-CONS-001",
         sobra(Dinheiro(18215), 0),
         R"({"regras": {"R-FISC-CONS-001": {"piso_mensal_por_pessoa": -1}}})",
         {"18.215,00"}},
        {"cons-001 piso enorme fica no padrao", "R-FISC-CONS-001", sobra(Dinheiro(18216), 0),
         R"({"regras": {"R-FISC-CONS-001": {"piso_mensal_por_pessoa": 1e300}}})", nada},
        {"med-001 31 por cento",
         "R-FISC-MED-001",
         medicas(Dinheiro(31000), Dinheiro(100000)),
         "",
         {"31.000,00"}},
        {"med-001 30 por cento", "R-FISC-MED-001", medicas(Dinheiro(30000), Dinheiro(100000)), "", nada},
        {"med-001 sem renda", "R-FISC-MED-001", medicas(Dinheiro(30000), Dinheiro(0)), "", nada},
        {"med-001 sem despesa informada", "R-FISC-MED-001", medicas({}, Dinheiro(100)), "", nada},
        {"med-001 maximo 50", "R-FISC-MED-001", medicas(Dinheiro(31000), Dinheiro(100000)),
         R"({"regras": {"R-FISC-MED-001": {"percentual_maximo_sobre_rendimentos": 50}}})", nada},
        {"opc-001 ganho 1,01", "R-FISC-OPC-001", opcao(Dinheiro(1, 1)), "", {"1,01"}},
        {"opc-001 ganho 1,00", "R-FISC-OPC-001", opcao(Dinheiro(1)), "", nada},
        {"opc-001 minimo negativo fica no padrao", "R-FISC-OPC-001", opcao(Dinheiro(0, 50)),
         R"({"regras": {"R-FISC-OPC-001": {"diferenca_minima": -100}}})", nada},
        {"trans-001 sem arquivo", "R-TRANS-001", recibo("1234567890", false), "", {""}},
        {"trans-001 com arquivo", "R-TRANS-001", recibo("1234567890", true), "", nada},
        {"trans-001 recibo zerado", "R-TRANS-001", recibo("0000000000", false), "", nada},
        {"trans-002 no dia do prazo", "R-TRANS-002", prazo(2025, 30, 8), kPrazo, {""}},
        {"trans-002 vespera", "R-TRANS-002", prazo(2025, 29, 23), kPrazo, nada},
        {"trans-002 outro exercicio", "R-TRANS-002", prazo(2024, 31, 8), kPrazo, nada},
        {"trans-002 transmitida", "R-TRANS-002", prazo(2025, 31, 8, "1234567890"), kPrazo, nada},
        {"trans-002 sem prazo configurado", "R-TRANS-002", prazo(2025, 31, 8), "", nada},
        {"doc-001 dois documentos",
         "R-DOC-001",
         [](TDeclaracao&, TContextoAvaliacao& ctx) { ctx.DocumentosPendentes = 2; },
         "",
         {""}},
        {"doc-001 nenhum", "R-DOC-001", [](TDeclaracao&, TContextoAvaliacao&) {}, "", nada},
    };
    for (const auto& c : casos) {
        // The cases share the assertions below, so the trace is what tells which one failed.
        SCOPED_TRACE(c.nome);
        const auto lista = AvaliarRegra(c.regra, c.montar, c.parametros);
        // Protects the indexing of valores below. As an ASSERT it leaves the whole test, so the
        // cases after a wrong count do not run.
        ASSERT_EQ(lista.size(), c.valores.size());
        for (size_t i = 0; i < lista.size(); ++i) {
            EXPECT_EQ(lista[i].Codigo, c.regra);
            EXPECT_EQ(lista[i].Valor.Formatar(), c.valores[i]);
            EXPECT_FALSE(lista[i].Silenciada);
        }
    }
}

// The texts of the findings, with the figures they quote.
TEST(Regras, MensagensChavesETitulos) {
    // chave tells where the finding belongs: a form alone ("bens") or a form and one item. For
    // assets the item part is the indice text; for debts, payments and dependents it is the
    // position in the list, counted from zero.
    struct Caso {
        const char* regra;
        TMontagem montar;
        const char* titulo;
        TSeveridade severidade;
        const char* chave;
        const char* mensagem;
    };
    // These cases run without parameters, so the titles and severities are the rules' own
    // defaults. Each must give exactly one finding; extra items are there to be counted in a
    // message or to be passed over by the rule.
    const Caso casos[] = {
        {"R-CONS-BEM-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // 1.000,00 + 250,50 is 1.250,50 against a total of 1.250,00, hence the 0,50 quoted.
             // The message also quotes the number of items.
             NovoBem(d, "01", "1", {}, Dinheiro(1000));
             NovoBem(d, "02", "2", {}, Dinheiro(250, 50));
             d.Bens.totalExercicioAtual = Dinheiro(1250);
         },
         "A soma dos bens nao fecha com o total da ficha", TSeveridade::svImpeditiva, "bens",
         "A soma dos 2 itens da ficha de bens da 1.250,50, mas o total declarado e 1.250,00. Divergencia de "
         "0,50."},
        {"R-CONS-BEM-002",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // The leading blank in the indice is deliberate: the key must keep it, giving "bens#
             // 3".
             NovoBem(d, "01", " 3", Dinheiro(200000), Dinheiro(150000), "Apartamento na Rua das Flores");
         },
         "Bem reduziu de valor sem alienacao declarada", TSeveridade::svAtencao, "bens# 3",
         "Apartamento na Rua das Flores caiu de 200.000,00 para 150.000,00 sem alienacao declarada. Bem e "
         "lancado "
         "a custo de aquisicao: so muda por venda ou benfeitoria."},
        {"R-CONS-BEM-003",
         [](TDeclaracao& d, TContextoAvaliacao& ctx) {
             // The pairs below hold the addresses of these items, so the references must stay
             // valid while more assets are added to the list.
             TBemItem& novo = NovoBem(d, "02", "4", {}, Dinheiro(80000), "Carro");
             TBemItem& datado = NovoBem(d, "02", "5", {}, Dinheiro(1), "Moto");
             // The acquisition date is what must keep this asset out of the findings; otherwise it
             // is a new one like the first.
             datado.dataAquisicao = TDataHora::DeCampos(2024, 3, 1);
             TBemItem& mantido = NovoBem(d, "01", "6", Dinheiro(5), Dinheiro(5), "Casa");
             auto par = [&](const TBemItem* atual, const TBemItem* anterior, TMovimentoBem movimento) {
                 TParBens p;
                 p.BemAtual = atual;
                 p.BemAnterior = anterior;
                 p.Movimento = movimento;
                 ctx.Patrimonio.Pares.push_back(p);
             };
             // Of the four pairs only the second may be reported: the first is not an acquisition,
             // the third has a date, and the last has no current asset, which the rule has to
             // check before reading it.
             par(&mantido, &mantido, TMovimentoBem::mvMantido);
             par(&novo, nullptr, TMovimentoBem::mvAquisicao);
             par(&datado, nullptr, TMovimentoBem::mvAquisicao);
             par(nullptr, &mantido, TMovimentoBem::mvAquisicao);
         },
         "Bem adquirido no exercicio sem data de aquisicao", TSeveridade::svInformacao, "bens#4",
         "Carro entrou no patrimonio neste exercicio, mas a discriminacao nao traz data de aquisicao."},
        {"R-CONS-DIV-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // An empty debt raises nothing and moves the one under test to position 1, hence the
             // key "dividas#1".
             d.Dividas.Adicionar();
             auto& item = d.Dividas.Adicionar();
             item.discriminacao = "Financiamento";
             item.valorExercicioAnterior = Dinheiro(1000);
             item.valorExercicioAtual = Dinheiro(500);
             item.valorPgtoAnual = Dinheiro(200);
         },
         "Reducao de divida que nenhum pagamento declarado explica", TSeveridade::svAtencao, "dividas#1",
         "Financiamento caiu de 1.000,00 para 500,00, mas so 200,00 foi declarado como pago. Sobram 300,00 "
         "sem "
         "explicacao."},
        {"R-CONS-DIV-002",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             d.Dividas.Adicionar().valorExercicioAtual = Dinheiro(300);
             d.Dividas.totalExercicioAtual = Dinheiro(299);
         },
         "A soma das dividas nao fecha com o total da ficha", TSeveridade::svImpeditiva, "dividas",
         "A soma dos itens da ficha de dividas da 300,00, mas o total declarado e 299,00."},
        {"R-CONS-PGTO-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // A payment without a number is passed over but still counts in the position, so the
             // next one is "pagamentos#1".
             d.Pagamentos.Adicionar();
             auto& p = d.Pagamentos.Adicionar();
             p.nomeBeneficiario = "Clinica";
             // The blanks around the number must not appear in the message, although the mask
             // does.
             p.niBeneficiario = " 11.222.333/0001-80 ";
         },
         "CPF ou CNPJ de beneficiario invalido", TSeveridade::svImpeditiva, "pagamentos#1",
         "O pagamento a Clinica traz 11.222.333/0001-80, que nao passa na conferencia do digito "
         "verificador."},
        {"R-CONS-DEP-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // Ana's CPF is valid, so the single finding must be Bruno's, at position 1. A wrong
             // check digit keeps the title "Dependente sem CPF"; only the message tells it from a
             // missing number, as the next case shows.
             auto& a = d.Dependentes.Adicionar();
             a.nome = "Ana";
             a.cpfDependente = "123.456.789-09";
             auto& b = d.Dependentes.Adicionar();
             b.nome = "Bruno";
             b.cpfDependente = "123.456.789-00";
         },
         "Dependente sem CPF", TSeveridade::svImpeditiva, "dependentes#1",
         "O CPF de Bruno nao passa na conferencia do digito verificador."},
        {"R-CONS-DEP-001",
         [](TDeclaracao& d, TContextoAvaliacao&) { d.Dependentes.Adicionar().nome = "Caio"; },
         "Dependente sem CPF", TSeveridade::svImpeditiva, "dependentes#0",
         "Caio esta declarado como dependente sem CPF. A Receita exige CPF para dependente de qualquer "
         "idade."},
        {"R-CONS-REND-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             d.RendPJ.Titular.Adicionar().rendRecebidoPJ = Dinheiro(60000);
             d.Resumo.CalculoImposto.rendPJRecebidoTitular = Dinheiro(50000);
         },
         "Rendimentos de PJ divergem do resumo do calculo", TSeveridade::svAtencao, "rendPJ",
         "As fontes pagadoras do titular somam 60.000,00, mas o resumo do calculo usa 50.000,00."},
        {"R-FISC-VPD-001",
         [](TDeclaracao&, TContextoAvaliacao& ctx) {
             // The message quotes these fields as they are, so the case must keep them consistent
             // by hand: 12.500,00 - 10.000,00 leaves 2.500,00 uncovered.
             ctx.Caixa.TotalRecursos = Dinheiro(10000);
             ctx.Caixa.TotalAplicacoes = Dinheiro(12500);
             ctx.Caixa.Sobra = Dinheiro(-2500);
             ctx.Caixa.Descoberto = Dinheiro(2500);
         },
         "Variacao patrimonial a descoberto", TSeveridade::svImpeditiva, "caixa",
         "Os recursos declarados (10.000,00) nao explicam as aplicacoes do periodo (12.500,00). Faltam "
         "2.500,00. E "
         "indicio de omissao de rendimentos e um dos criterios de selecao para malha."},
        {"R-FISC-CONS-001",
         [](TDeclaracao& d, TContextoAvaliacao& ctx) {
             // Two dependents and the declarant make 3 people, and 3 x 18.216,00 gives the floor
             // of 54.648,00 quoted in the message.
             d.Dependentes.Adicionar();
             d.Dependentes.Adicionar();
             ctx.Caixa.Sobra = Dinheiro(20000);
         },
         "Sobra para consumo abaixo do piso", TSeveridade::svAtencao, "caixa",
         "Sobraram 20.000,00 para o consumo do ano de uma familia de 3 pessoa(s). O piso configurado e "
         "54.648,00. "
         "Sobra baixa demais costuma indicar rendimento nao declarado ou despesa lancada a maior."},
        {"R-FISC-MED-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             d.Resumo.RendimentosTributaveisDeducoes.despesasMedicas = Dinheiro(31000);
             d.Resumo.RendimentosTributaveisDeducoes.totalRendimentos = Dinheiro(100000);
         },
         "Despesas medicas acima do padrao", TSeveridade::svAtencao, "pagamentos",
         "As despesas medicas somam 31.000,00, ou 31,0% dos rendimentos tributaveis (100.000,00). Acima de "
         "30% a "
         "ficha costuma ser verificada \xE2\x80\x94 confirme que ha recibo para cada lancamento."},
        {"R-FISC-OPC-001",
         [](TDeclaracao& d, TContextoAvaliacao&) {
             // Uses the balances to pay instead of the refunds, and leaves the option unset. The
             // message then says "Nao informado" and takes the complete form as the other option:
             // 900,00 - 400,00 is 500,00 better.
             d.Comparativo.saldoPagarSimplificada = Dinheiro(900);
             d.Comparativo.saldoPagarCompleta = Dinheiro(400);
         },
         "A outra opcao de tributacao era mais vantajosa", TSeveridade::svInformacao, "comparativo",
         "A declaracao esta como Nao informado. Pela outra opcao o resultado seria 500,00 melhor."},
        {"R-TRANS-001",
         [](TDeclaracao& d, TContextoAvaliacao&) { d.Identificacao.numReciboTransmitido = " 1234567890"; },
         "Declaracao com recibo, mas sem o arquivo .REC", TSeveridade::svImpeditiva, "recibo",
         "O indice traz o recibo  1234567890, mas nao ha arquivo .REC correspondente em transmitidas\\. Sem "
         "ele "
         "nao ha prova de entrega."},
        {"R-DOC-001", [](TDeclaracao&, TContextoAvaliacao& ctx) { ctx.DocumentosPendentes = 3; },
         "Documentos novos do contribuinte ainda nao analisados", TSeveridade::svAtencao, "documentos",
         "O contribuinte enviou 3 documento(s) pelo portal que ainda nao foram sincronizados ou analisados."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        const auto lista = AvaliarRegra(c.regra, c.montar);
        // Exactly one finding, which also makes reading lista[0] below valid.
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_EQ(lista[0].Titulo, c.titulo);
        EXPECT_EQ(lista[0].Severidade, c.severidade);
        EXPECT_EQ(lista[0].Chave, c.chave);
        EXPECT_EQ(lista[0].Mensagem, c.mensagem);
        // The signature joins code, key and formatted value with bars, as in
        // "R-CONS-BEM-001|bens|0,50". The value comes from the finding itself, so this checks only
        // how the parts are joined; the amounts are checked in the threshold test.
        EXPECT_EQ(lista[0].Assinatura,
                  std::string(c.regra) + "|" + c.chave + "|" + lista[0].Valor.Formatar());
    }
}

TEST(Regras, PrazoVencidoCitaOExercicioEAData) {
    const auto lista = AvaliarRegra(
        "R-TRANS-002",
        [](TDeclaracao& d, TContextoAvaliacao& ctx) {
            // The receipt number stays empty, so the declaration counts as not transmitted.
            d.Identificacao.exercicio = 2025;
            // Two days past the deadline. The parameter is written with slashes here and with
            // dashes in the threshold test; both forms must be read, and the message shows the
            // date as day/month/year.
            ctx.DataReferencia = TDataHora::DeCampos(2025, 6, 1).Valor;
        },
        R"({"regras": {"R-TRANS-002": {"prazo_por_exercicio": {"2025": "2025/05/30"}}}})");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Mensagem,
              "A declaracao do exercicio 2025 nao foi transmitida e o prazo venceu em 30/05/2025.");
    EXPECT_EQ(lista[0].Chave, "recibo");
}

TEST(Regras, DescricoesCortadasSemPartirCaracteres) {
    // 59 ASCII bytes then "ção": the cut at 60 bytes falls inside the "ç".
    const std::string longa = std::string(59, 'x') + "\xC3\xA7\xC3\xA3o";
    const auto lista = AvaliarRegra("R-CONS-BEM-002", [&](TDeclaracao& d, TContextoAvaliacao&) {
        NovoBem(d, "01", "1", Dinheiro(1000), Dinheiro(0), longa);
    });
    ASSERT_EQ(lista.size(), 1u);
    // 68 is the 59 letters plus the 9 bytes of " caiu de ". Had the cut kept the first byte of the
    // split character, it would stand between them and the comparison would fail.
    EXPECT_EQ(lista[0].Mensagem.substr(0, 68), std::string(59, 'x') + " caiu de ");
}

TEST(Regras, MarcacaoManualUsaOsDadosDaMarcacao) {
    // Sets a severity and a title that differ from those of the markings, so the checks below show
    // that the marking's own data wins over the parameters.
    const char* const parametros =
        R"({"regras": {"R-MAN-001": {"severidade": "info", "titulo": "Outro titulo"}}})";
    const auto lista = AvaliarRegra(
        "R-MAN-001",
        [](TDeclaracao&, TContextoAvaliacao& ctx) {
            // With every field filled, the message is the detail followed by the person
            // responsible and the deadline, each set off by two spaces.
            ctx.Marcacoes.push_back({"m3", "Falta informe", "Conferir recibo", TSeveridade::svImpeditiva,
                                     "Fiscal", TDataHora::DeCampos(2025, 6, 10)});
            // Without a person or a date, the message must be the detail alone, with no empty
            // labels or trailing blanks.
            ctx.Marcacoes.push_back({"m4", "Outra", "So o detalhe", TSeveridade::svInformacao, "", {}});
        },
        parametros);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Titulo, "Falta informe");
    EXPECT_EQ(lista[0].Severidade, TSeveridade::svImpeditiva);
    EXPECT_EQ(lista[0].Chave, "manual#m3");
    EXPECT_EQ(lista[0].Mensagem, "Conferir recibo  Responsavel: Fiscal.  Prazo: 10/06/2025.");
    // A marking has no amount, so the signature ends in a bar with nothing after it.
    EXPECT_EQ(lista[0].Assinatura, "R-MAN-001|manual#m3|");
    EXPECT_EQ(lista[1].Mensagem, "So o detalhe");
    EXPECT_EQ(lista[1].Severidade, TSeveridade::svInformacao);
}

TEST(Regras, SeveridadeETituloDoArquivoDeParametros) {
    // The rule's default severity is svAtencao, so svImpeditiva can only come from the parameters.
    // The blanks and the capital letter in the text check that it is read regardless of both.
    const auto lista = AvaliarRegra(
        "R-DOC-001", [](TDeclaracao&, TContextoAvaliacao& ctx) { ctx.DocumentosPendentes = 1; },
        R"({"regras": {"R-DOC-001": {"severidade": " Impeditiva ", "titulo": "Documentos do portal"}}})");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Severidade, TSeveridade::svImpeditiva);
    EXPECT_EQ(lista[0].Titulo, "Documentos do portal");
}

}  // namespace
}  // namespace quenvar
