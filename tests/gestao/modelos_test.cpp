/*
 * Checks the status and fee rules of a single portfolio row, then the totals ResumirCarteira
 * builds from a list of such rows. The helpers produce a row that was read, with a computed fee of
 * 420 reais, or a closing with a given value and payment, and the tests change the fields their
 * cases depend on. The summary expectations follow from the row rules, except that its balance
 * takes in closed rows only. No state is shared between the tests.
 */
#include "gestao/modelos.hpp"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

// Takes whole reais and scales them to the centavos TValor is built from, so Reais(420) holds
// 42000.
TValor Reais(int64_t reais) {
    return TValor::DeCentavos(reais * 100);
}

TFechamento Fechado(int64_t valor, int64_t pago) {
    TFechamento f = NovoFechamento("12345678909", 2025);
    f.FechadoEm = TDataHora::DeCampos(2025, 5, 10);
    f.Valor = Reais(valor);
    f.Pago = Reais(pago);
    return f;
}

TLinhaCarteira Lida(bool transmitida, int impeditivas = 0, int atencoes = 0) {
    TLinhaCarteira l;
    l.Cpf = TCpf::DeTexto("12345678909");
    l.Exercicio = 2025;
    l.Transmitida = transmitida;
    l.TemDeclaracao = true;
    l.Leitura = TSituacaoLeitura::slOk;
    l.Impeditivas = impeditivas;
    // The total includes the blocking findings, so Lida(true, 1, 2) has 3 Pendencias, 1 of them
    // impeditiva.
    l.Pendencias = impeditivas + atencoes;
    l.Fechamento = NovoFechamento("12345678909", 2025);
    l.Honorario.Total = Reais(420);
    return l;
}

TEST(TLinhaCarteira, ProntaParaFechar) {
    struct Caso {
        const char* nome;
        TLinhaCarteira linha;
        bool pronta;
        bool emElaboracao;
    };
    TLinhaCarteira naoLida = Lida(true);
    naoLida.TemDeclaracao = false;
    naoLida.Leitura = TSituacaoLeitura::slErroLeitura;
    naoLida.Honorario = TResultadoHonorario{};
    TLinhaCarteira jaFechada = Lida(true);
    jaFechada.Fechamento = Fechado(480, 0);
    TLinhaCarteira comPagamento = Lida(true);
    // A payment on a row that is still open is enough to keep it from being ready to close.
    comPagamento.Fechamento.Pago = Reais(10);
    const Caso casos[] = {
        {"transmitida sem impeditiva", Lida(true, 0, 2), true, false},
        {"transmitida com impeditiva", Lida(true, 1), false, false},
        {"em elaboracao", Lida(false), false, true},
        {"transmitida, declaracao nao lida", naoLida, false, false},
        {"transmitida, ja fechada", jaFechada, false, false},
        {"transmitida, aberta com pagamento", comPagamento, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.linha.ProntaParaFechar(), c.pronta);
        EXPECT_EQ(c.linha.EmElaboracao(), c.emElaboracao);
    }
}

TEST(TLinhaCarteira, HonorarioACobrarESaldo) {
    struct Caso {
        const char* nome;
        TValor combinado;
        TFechamento fechamento;
        TValor aCobrar;
        TValor saldo;
    };
    TFechamento fechadoSemValor = Fechado(0, 0);
    fechadoSemValor.Valor = TValor::Vazio();
    TFechamento abertoComPagamento = NovoFechamento("12345678909", 2025);
    abertoComPagamento.Pago = Reais(100);
    // The amount to charge is the closed value if there is one, else the agreed value, else the
    // computed total. An agreed zero is a real price and wins over 420, while an empty one falls
    // through. The balance subtracts what was paid and stops at zero: 480 less 600 gives 0.
    const Caso casos[] = {
        {"calculado", TValor::Vazio(), NovoFechamento("12345678909", 2025), Reais(420), Reais(420)},
        {"combinado", Reais(500), NovoFechamento("12345678909", 2025), Reais(500), Reais(500)},
        {"combinado zero", Reais(0), NovoFechamento("12345678909", 2025), Reais(0), Reais(0)},
        {"fechado", Reais(500), Fechado(480, 100), Reais(480), Reais(380)},
        {"fechado sem valor", Reais(500), fechadoSemValor, Reais(500), Reais(500)},
        {"pago a mais", TValor::Vazio(), Fechado(480, 600), Reais(480), Reais(0)},
        {"aberto com pagamento", TValor::Vazio(), abertoComPagamento, Reais(420), Reais(320)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TLinhaCarteira l = Lida(true);
        l.Honorario.ValorCombinado = c.combinado;
        l.Fechamento = c.fechamento;
        EXPECT_EQ(l.HonorarioACobrar(), c.aCobrar);
        EXPECT_EQ(l.SaldoAReceber(), c.saldo);
    }
}

TEST(TLinhaCarteira, VpdSomenteComDescobertoPositivo) {
    TLinhaCarteira l;
    EXPECT_EQ(l.Descoberto, TValor::Zero());
    EXPECT_FALSE(l.TemVpd());
    l.Descoberto = Reais(1);
    EXPECT_TRUE(l.TemVpd());
    // An empty amount counts as no uncovered variation, just like zero.
    l.Descoberto = TValor::Vazio();
    EXPECT_FALSE(l.TemVpd());
}

TEST(TResumoCarteira, PercentualTransmitidasArredondaMetadesParaOPar) {
    struct Caso {
        int transmitidas, total, percentual;
    };
    // Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives
    // 38, 1 of 200 is 0.5 and gives 0. A total of zero must give 0 instead of dividing.
    const Caso casos[] = {{0, 0, 0},  {2, 8, 25}, {1, 8, 12},  {3, 8, 38},  {5, 8, 62}, {7, 8, 88},
                          {1, 3, 33}, {2, 3, 67}, {8, 8, 100}, {1, 200, 0}, {1, 40, 2}, {3, 40, 8}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.transmitidas) + " de " + std::to_string(c.total));
        TResumoCarteira r;
        r.Transmitidas = c.transmitidas;
        r.Total = c.total;
        EXPECT_EQ(r.PercentualTransmitidas(), c.percentual);
    }
}

TEST(ResumirCarteira, ContaCadaLinhaESomaACobranca) {
    TCarteira linhas;
    linhas.push_back(Lida(true, 0, 2));  // ready to close, 420,00
    TLinhaCarteira combinada = Lida(true, 1);
    combinada.Honorario.ValorCombinado = Reais(500);
    combinada.Descoberto = Reais(1234);
    linhas.push_back(combinada);
    TLinhaCarteira parcial = Lida(true);
    parcial.Fechamento = Fechado(480, 100);
    linhas.push_back(parcial);
    TLinhaCarteira quitada = Lida(true);
    quitada.Fechamento = Fechado(300, 300);
    linhas.push_back(quitada);
    linhas.push_back(Lida(false));  // in progress, 420,00
    TLinhaCarteira naoLida;         // not read at all: a cleared fee
    // Counts as transmitted but not as ready, and adds nothing to the expected fees.
    naoLida.Transmitida = true;
    naoLida.Fechamento = NovoFechamento("", 2025);
    linhas.push_back(naoLida);

    const TResumoCarteira r = ResumirCarteira(linhas, 2025);
    EXPECT_EQ(r.Exercicio, 2025);
    EXPECT_EQ(r.Total, 6);
    EXPECT_EQ(r.Transmitidas, 5);
    EXPECT_EQ(r.EmElaboracao, 1);
    EXPECT_EQ(r.ComPendencia, 2);
    EXPECT_EQ(r.ComImpeditiva, 1);
    EXPECT_EQ(r.ComVpd, 1);
    EXPECT_EQ(r.SomaDescoberto, Reais(1234));
    EXPECT_EQ(r.ProntasParaFechar, 1);
    EXPECT_EQ(r.Fechadas, 2);
    EXPECT_EQ(r.RecebidasEmParte, 1);
    EXPECT_EQ(r.Quitadas, 1);
    // One term per row in insertion order, each being the amount to charge: computed, agreed,
    // closed, closed, computed. The unread row has no term.
    EXPECT_EQ(r.HonorarioPrevisto, Reais(420 + 500 + 480 + 300 + 420));
    EXPECT_EQ(r.HonorarioFechado, Reais(480 + 300));
    EXPECT_EQ(r.Recebido, Reais(400));
    // Only the part-paid closing contributes, 480 less 100. Open rows stay out, although
    // SaldoAReceber on such a row returns its whole fee.
    EXPECT_EQ(r.SaldoAReceber, Reais(380));
    EXPECT_EQ(r.PercentualTransmitidas(), 83);
}

TEST(ResumirCarteira, CarteiraVaziaTemZerosInformados) {
    TResumoCarteira r;
    // A stale count shows that the overload filling an existing summary overwrites it instead of
    // adding to it.
    r.Total = 9;
    ResumirCarteira({}, 2024, r);
    EXPECT_EQ(r.Total, 0);
    EXPECT_EQ(r.Exercicio, 2024);
    for (const TValor* v :
         {&r.HonorarioPrevisto, &r.HonorarioFechado, &r.Recebido, &r.SaldoAReceber, &r.SomaDescoberto})
        EXPECT_EQ(*v, TValor::Zero());
    EXPECT_EQ(r.PercentualTransmitidas(), 0);
}

}  // namespace
}  // namespace quenvar
