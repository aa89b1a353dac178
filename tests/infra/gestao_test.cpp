/*
 * Checks TRepositorioGestao over a TBancoQuenvar: item prices, agreed fees, payments and
 * settlements, the last three kept by CPF and exercise. The fixture tests write through the
 * repository and read back through it or with plain SQL. A settlement read joins two things stored
 * apart, the closing and the payments, so either may exist without the other. The race test works
 * on a database file that several forked processes open, and compares what each reported with what
 * was stored. The last test needs no database and only parses date text.
 */
#include "infra/gestao.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ambiente_dados.hpp"

namespace quenvar {
namespace {

// Digits only, the form in which records come back. Some tests pass the same number with
// punctuation to show that both spellings reach one record.
const std::string kCpf = "12345678909";

// Gives the bare number the repository takes for a moment, with midnight as the default time.
double Momento(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
    return TDataHora::DeCampos(ano, mes, dia, hora, minuto, segundo).Valor;
}

// GoogleTest builds a new fixture for each test, so every test starts on an empty in-memory
// database. banco must stay declared before repo, which is constructed from it and destroyed
// first.
class RepositorioGestao : public ::testing::Test {
  protected:
    TBancoQuenvar banco{":memory:"};
    TRepositorioGestao repo{banco};
};

TEST_F(RepositorioGestao, BancoNovoTemPrecosZeradosEFechamentoEmAberto) {
    const TTabelaPrecos tabela = repo.CarregarPrecos();
    for (int i = 0; i < QuantidadeItensHonorario; ++i) {
        SCOPED_TRACE(i);
        // No price has been stored yet, so these are defaults: zero price, item active.
        EXPECT_EQ(tabela.Precos[static_cast<size_t>(i)], TValor::Zero());
        EXPECT_TRUE(tabela.Ativos[static_cast<size_t>(i)]);
    }
    // With nothing stored the record still carries the CPF and exercise asked for.
    // FechadoEm.Informada is what tells an open declaration from a closed one.
    const TFechamento f = repo.LerFechamento(kCpf, 2025);
    EXPECT_EQ(f.Cpf, kCpf);
    EXPECT_EQ(f.Exercicio, 2025);
    EXPECT_EQ(SituacaoParaTexto(SituacaoFechamento(f)), "Em aberto");
    EXPECT_EQ(f.Pago, TValor::Zero());
    EXPECT_FALSE(f.FechadoEm.Informada);
    EXPECT_FALSE(f.UltimoPagamento.Informada);
    EXPECT_FALSE(repo.LerHonorario(kCpf, 2025).Informado);
    EXPECT_EQ(repo.TotalPago(kCpf, 2025), TValor::Zero());
}

TEST_F(RepositorioGestao, PrecoGravadoUmaLinhaPorItem) {
    repo.GravarPreco(TItemHonorario::ihDependente, TValor::DeCentavos(5000), false);
    // The row is read directly to pin the stored form: a text key, whole centavos and 0 or 1 for
    // the flag.
    EXPECT_EQ(banco.ValorTexto("SELECT item || ',' || centavos || ',' || ativo FROM preco_item", ""),
              "dependente,5000,0");
    repo.GravarPreco(TItemHonorario::ihDependente, TValor::DeCentavos(5500), true);
    // The second write for the same item replaced the first; a plain insert would leave two rows.
    EXPECT_EQ(banco.ValorInteiro("SELECT COUNT(*) FROM preco_item", -1), 1);
    const TTabelaPrecos tabela = repo.CarregarPrecos();
    EXPECT_EQ(tabela.Precos[static_cast<size_t>(TItemHonorario::ihDependente)], TValor::DeCentavos(5500));
    EXPECT_TRUE(tabela.Ativos[static_cast<size_t>(TItemHonorario::ihDependente)]);

    // Keys match without regard to case; keys of no item are ignored.
    banco.Executar(
        "INSERT INTO preco_item (item, centavos, ativo) VALUES ('BEM', 1234, 0), ('bens', 999, 1)");
    const TTabelaPrecos lida = repo.CarregarPrecos();
    EXPECT_EQ(lida.Precos[static_cast<size_t>(TItemHonorario::ihBem)], TValor::DeCentavos(1234));
    EXPECT_FALSE(lida.Ativos[static_cast<size_t>(TItemHonorario::ihBem)]);
    // ihDivida has no row, so it keeps the default zero whatever the unknown key holds.
    EXPECT_EQ(lida.Precos[static_cast<size_t>(TItemHonorario::ihDivida)], TValor::Zero());
}

TEST_F(RepositorioGestao, HonorarioCombinadoComESemValor) {
    // Written with punctuation and read back with digits only, so the CPF is reduced to one form
    // before it is used as a key.
    repo.GravarHonorario("123.456.789-09", 2025, TValor::DeCentavos(50000), "combinado em marco");
    EXPECT_EQ(repo.LerHonorario(kCpf, 2025), TValor::DeCentavos(50000));
    EXPECT_EQ(repo.LerObservacaoHonorario(kCpf, 2025), "combinado em marco");
    EXPECT_FALSE(repo.LerHonorario(kCpf, 2024).Informado);

    // Without a value the column is NULL and the note stays, unchanged.
    repo.GravarHonorario(kCpf, 2025, TValor::Vazio(), "  a definir  ");
    // The row was replaced, not deleted. The fallback of -1 would fail the check if there were no
    // row.
    EXPECT_EQ(banco.ValorInteiro("SELECT centavos IS NULL FROM honorario", -1), 1);
    // A row without a value and no row at all look alike here; only the note tells them apart.
    EXPECT_FALSE(repo.LerHonorario(kCpf, 2025).Informado);
    EXPECT_EQ(repo.LerObservacaoHonorario(kCpf, 2025), "  a definir  ");

    repo.ExcluirHonorario(kCpf, 2025);
    EXPECT_EQ(repo.LerObservacaoHonorario(kCpf, 2025), "");
    EXPECT_EQ(banco.ValorInteiro("SELECT COUNT(*) FROM honorario", -1), 0);
    // Checks that the calls above left no transaction open, which would hold up later writes.
    EXPECT_FALSE(banco.TransacaoAtiva());
}

TEST_F(RepositorioGestao, PagamentosAntesEDepoisDoFechamento) {
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(10000), Momento(2025, 3, 1, 9), "Pix", "");
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(5000), Momento(2025, 4, 10, 14, 30), "Dinheiro",
                            "");
    // The same CPF in another exercise: if the filter by exercise were lost, the total below would
    // be 22000 and not 15000.
    repo.RegistrarPagamento(kCpf, 2024, TValor::DeCentavos(7000), Momento(2024, 5, 1), "Pix", "outro ano");

    TFechamento aberto = repo.LerFechamento(kCpf, 2025);
    EXPECT_EQ(aberto.Pago, TValor::DeCentavos(15000));
    EXPECT_EQ(aberto.UltimoPagamento.FormatarData(), "10/04/2025");
    EXPECT_FALSE(aberto.FechadoEm.Informada);

    // Closed at 30000 with 15000 already received, so the situation is received in part. Payments
    // made before the closing count towards it.
    repo.GravarFechamento(kCpf, 2025, TValor::DeCentavos(30000), Momento(2025, 4, 20, 8, 15), "fechado");
    const TFechamento fechado = repo.LerFechamento(kCpf, 2025);
    EXPECT_EQ(fechado.FechadoEm.FormatarDataHora(), "20/04/2025 08:15:00");
    EXPECT_EQ(fechado.Valor, TValor::DeCentavos(30000));
    EXPECT_EQ(fechado.Observacao, "fechado");
    EXPECT_EQ(fechado.Pago, TValor::DeCentavos(15000));
    EXPECT_EQ(fechado.UltimoPagamento.FormatarDataHora(), "10/04/2025 14:30:00");
    EXPECT_EQ(SituacaoFechamento(fechado), TSituacaoFechamento::sfRecebidaEmParte);

    // Reopening keeps the payments, still reported as received.
    repo.ExcluirFechamento(kCpf, 2025);
    aberto = repo.LerFechamento(kCpf, 2025);
    EXPECT_FALSE(aberto.FechadoEm.Informada);
    EXPECT_EQ(aberto.Pago, TValor::DeCentavos(15000));
    EXPECT_EQ(aberto.UltimoPagamento.FormatarData(), "10/04/2025");
    EXPECT_EQ(repo.ListarPagamentos(kCpf, 2025).size(), 2u);
}

TEST_F(RepositorioGestao, FechamentoSemValorGravaZero) {
    // A closing without a value is stored as zero. With nothing paid it still reads as closed and
    // to be received, so a zero value alone does not make it settled.
    repo.GravarFechamento(kCpf, 2025, TValor::Vazio(), Momento(2025, 4, 20), "");
    const TFechamento f = repo.LerFechamento(kCpf, 2025);
    EXPECT_TRUE(f.FechadoEm.Informada);
    EXPECT_EQ(f.Valor, TValor::Zero());
    EXPECT_EQ(SituacaoFechamento(f), TSituacaoFechamento::sfFechadaAReceber);
}

TEST_F(RepositorioGestao, PagamentosListadosPorMomentoEDepoisPorId) {
    const double mesmo = Momento(2025, 5, 2, 10);
    // Inserted out of order on purpose: insertion order would put "segundo" first. The two
    // payments at the same moment can be told apart only by their ids.
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(300), mesmo, "Pix", "segundo");
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(100), Momento(2025, 5, 1), "Boleto", "primeiro");
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(200), mesmo, "Cheque", "terceiro");
    const TPagamentosHonorario lista = repo.ListarPagamentos(kCpf, 2025);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].Observacao, "primeiro");
    EXPECT_EQ(lista[1].Observacao, "segundo");
    EXPECT_EQ(lista[2].Observacao, "terceiro");
    EXPECT_LT(lista[1].Id, lista[2].Id);
    EXPECT_EQ(lista[0].Cpf, kCpf);
    EXPECT_EQ(lista[0].Exercicio, 2025);
    EXPECT_EQ(lista[0].Forma, "Boleto");
    EXPECT_EQ(lista[0].Valor, TValor::DeCentavos(100));
    EXPECT_EQ(lista[1].PagoEm.FormatarDataHora(), "02/05/2025 10:00:00");

    // An id that no row has: the deletion must remove nothing and raise nothing.
    repo.ExcluirPagamento(lista[1].Id + 1000);
    EXPECT_EQ(repo.ListarPagamentos(kCpf, 2025).size(), 3u);
    repo.ExcluirPagamento(lista[1].Id);
    const TPagamentosHonorario depois = repo.ListarPagamentos(kCpf, 2025);
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_EQ(depois[1].Observacao, "terceiro");
    // 100 + 200 remain after the payment of 300 is removed; with all three the total would be 600.
    EXPECT_EQ(repo.TotalPago(kCpf, 2025), TValor::DeCentavos(300));
}

// Texts reach the database as bound values: quotes and SQL in a note, a form
// of payment or a CPF change nothing else.
TEST_F(RepositorioGestao, TextosComAspasSaoGravadosComoVieram) {
    const std::string nota = "d'Avila'); DELETE FROM pagamento_honorario; --";
    repo.RegistrarPagamento(kCpf, 2025, TValor::DeCentavos(100), Momento(2025, 1, 2), "O'Brien", nota);
    repo.GravarHonorario(kCpf, 2025, TValor::DeCentavos(1), nota);
    repo.GravarFechamento(kCpf, 2025, TValor::DeCentavos(1), Momento(2025, 1, 3), nota);
    // at(0) raises on an empty list, so a payment that was not stored fails the test instead of
    // reading past the end.
    EXPECT_EQ(repo.ListarPagamentos(kCpf, 2025).at(0).Observacao, nota);
    EXPECT_EQ(repo.ListarPagamentos(kCpf, 2025).at(0).Forma, "O'Brien");
    EXPECT_EQ(repo.LerObservacaoHonorario(kCpf, 2025), nota);
    EXPECT_EQ(repo.LerFechamento(kCpf, 2025).Observacao, nota);
    // Pasted into the SQL text, this would make the condition true for every row and return the
    // 100 stored above. As a value it matches no CPF.
    EXPECT_EQ(repo.TotalPago("' OR '1'='1", 2025), TValor::Zero());
    EXPECT_EQ(repo.TotalPago("123.456.789-09", 2025), TValor::DeCentavos(100));
}

// The billing read for a whole exercise at once is, for every declaration,
// what the reads of one declaration give: fee with and without value, notes,
// settlements open and closed, payments with and without a settlement,
// payments that cancel out, another exercise's records and no record at all.
TEST_F(RepositorioGestao, CobrancasDoExercicioIguaisAsLeiturasDeCadaDeclaracao) {
    // semNada receives no write and outroExercicio only writes for 2024, so both must look empty
    // when 2025 is read.
    const std::string semNada = "11111111111", soHonorario = "22222222222", semValor = "33333333333",
                      pagoAberto = "44444444444", fechadoPago = "55555555555",
                      fechadoSemPagamento = "66666666666", pagamentosAnulados = "77777777777",
                      outroExercicio = "88888888888";
    repo.GravarHonorario(soHonorario, 2025, TValor::DeCentavos(50000), "combinado");
    repo.GravarHonorario(semValor, 2025, TValor::Vazio(), "a combinar");
    repo.RegistrarPagamento(pagoAberto, 2025, TValor::DeCentavos(10000), Momento(2025, 3, 1, 9), "Pix", "");
    repo.RegistrarPagamento(pagoAberto, 2025, TValor::DeCentavos(5000), Momento(2025, 4, 2, 10), "Pix", "");
    repo.GravarHonorario(fechadoPago, 2025, TValor::DeCentavos(70000), "");
    repo.GravarFechamento(fechadoPago, 2025, TValor::DeCentavos(70000), Momento(2025, 5, 1), "fechado");
    repo.RegistrarPagamento(fechadoPago, 2025, TValor::DeCentavos(30000), Momento(2025, 5, 2, 8), "Boleto",
                            "");
    repo.GravarFechamento(fechadoSemPagamento, 2025, TValor::Vazio(), Momento(2025, 6, 1), "");
    repo.RegistrarPagamento(pagamentosAnulados, 2025, TValor::DeCentavos(1000), Momento(2025, 3, 1), "Pix",
                            "");
    // The two payments add up to zero but still exist. A read that took a zero sum for no payments
    // would disagree with the other one on the last payment.
    repo.RegistrarPagamento(pagamentosAnulados, 2025, TValor::DeCentavos(-1000), Momento(2025, 3, 2), "Pix",
                            "");
    repo.GravarHonorario(outroExercicio, 2024, TValor::DeCentavos(9000), "ano passado");
    repo.GravarFechamento(outroExercicio, 2024, TValor::DeCentavos(9000), Momento(2024, 6, 1), "");
    repo.RegistrarPagamento(outroExercicio, 2024, TValor::DeCentavos(9000), Momento(2024, 6, 2), "Pix", "");

    // Read once, after all the writes, then looked up by CPF; a later write would make the two
    // sides of the comparison differ.
    const TCobrancasExercicio cobrancas = repo.LerCobrancas(2025);
    for (const std::string& cpf : {semNada, soHonorario, semValor, pagoAberto, fechadoPago,
                                   fechadoSemPagamento, pagamentosAnulados, outroExercicio}) {
        SCOPED_TRACE(cpf);
        const TCobranca c = cobrancas.De(cpf);
        const TValor honorario = repo.LerHonorario(cpf, 2025);
        // Informado is compared on its own so that the check does not depend on whether == tells
        // an absent value from zero.
        EXPECT_EQ(c.Honorario.Informado, honorario.Informado);
        EXPECT_EQ(c.Honorario, honorario);
        EXPECT_EQ(c.ObservacaoHonorario, repo.LerObservacaoHonorario(cpf, 2025));
        const TFechamento f = repo.LerFechamento(cpf, 2025);
        EXPECT_EQ(c.Fechamento.Cpf, f.Cpf);
        EXPECT_EQ(c.Fechamento.Exercicio, f.Exercicio);
        EXPECT_EQ(c.Fechamento.FechadoEm.Informada, f.FechadoEm.Informada);
        EXPECT_EQ(c.Fechamento.FechadoEm.Valor, f.FechadoEm.Valor);
        EXPECT_EQ(c.Fechamento.Valor.Informado, f.Valor.Informado);
        EXPECT_EQ(c.Fechamento.Valor, f.Valor);
        EXPECT_EQ(c.Fechamento.Observacao, f.Observacao);
        EXPECT_EQ(c.Fechamento.Pago.Informado, f.Pago.Informado);
        EXPECT_EQ(c.Fechamento.Pago, f.Pago);
        EXPECT_EQ(c.Fechamento.UltimoPagamento.Informada, f.UltimoPagamento.Informada);
        EXPECT_EQ(c.Fechamento.UltimoPagamento.Valor, f.UltimoPagamento.Valor);
    }
    // The closed settlement counts its payment; the open one its two.
    EXPECT_EQ(cobrancas.De(fechadoPago).Fechamento.Pago, TValor::DeCentavos(30000));
    // Fixed totals are checked too, because the loop would also pass if both ways of reading were
    // wrong alike. Here 10000 + 5000 = 15000.
    EXPECT_EQ(cobrancas.De(pagoAberto).Fechamento.Pago, TValor::DeCentavos(15000));
    EXPECT_TRUE(cobrancas.De(pagoAberto).Fechamento.UltimoPagamento.Informada);
}

// Eight running copies close the same declarations at the same moments, each
// at its own value: every declaration is closed once, keeps the value of the
// copy that closed it, and every other copy is told that value.
TEST(FecharSeAberta, CopiasSimultaneasFechamCadaDeclaracaoUmaVez) {
    constexpr int kCopias = 8;
    constexpr int kDeclaracoes = 200;
    teste::TAmbienteDados ambiente;
    // The block after this path opens and closes the database before any fork. The tables then
    // exist when the copies start, and no child inherits an open connection, which SQLite does not
    // allow to be used across a fork.
    const std::filesystem::path arquivo = ambiente.Raiz() / "quenvar.db";
    { TBancoQuenvar banco(arquivo); }
    // Adding i to this base keeps eleven digits for all 200 declarations. The LL suffix is needed
    // because the number does not fit in 32 bits.
    const auto cpf = [](int i) { return std::to_string(20000000000LL + i); };
    // Copy 0 closes at 100 centavos and copy 7 at 800, so a stored value identifies the copy that
    // wrote it.
    const auto valorDaCopia = [](int copia) { return TValor::DeCentavos(100 * (copia + 1)); };

    // Every copy waits on the start pipe until the parent closes it, so that
    // they all race from the first declaration on.
    int largada[2];
    ASSERT_EQ(::pipe(largada), 0);
    std::vector<pid_t> filhos;
    std::vector<int> saidas;
    for (int copia = 0; copia < kCopias; ++copia) {
        int canal[2];
        // The parent closes its write end before the next fork, so later copies do not inherit it.
        // Otherwise the end of one report would not be seen until those copies had ended as well.
        ASSERT_EQ(::pipe(canal), 0);
        const pid_t filho = ::fork();
        if (filho == 0) {
            ::close(largada[1]);
            ::close(canal[0]);
            // Nothing is ever written to the start pipe; the read returns when its last write end
            // closes. That is why the child first closes its own copy of that end: holding it, it
            // would wait for itself forever.
            char c;
            (void)!::read(largada[0], &c, 1);
            // Per declaration: 'A' + copy when this copy closed it, 'a' + copy
            // when it was told that copy's closing; '?' for anything else.
            std::string relato;
            // No exception may leave the child, or it would go on running the test program as a
            // second process. It leaves through _exit, which skips the exit handlers and buffers
            // inherited from the parent.
            try {
                // Each copy waits its turn however slow the machine: the time-out
                // is not what this test shows.
                TBancoQuenvar banco(arquivo, teste::EsperaSemLimiteMs);
                TRepositorioGestao repo(banco);
                for (int i = 0; i < kDeclaracoes; ++i) {
                    TFechamento fechado;
                    // When this returns false, fechado holds the closing already in place, and the
                    // code below reads its value to find out which copy made it.
                    if (repo.FecharSeAberta(cpf(i), 2025, valorDaCopia(copia), Momento(2025, 6, 1), "",
                                            fechado)) {
                        relato += static_cast<char>('A' + copia);
                        continue;
                    }
                    // Reverses valorDaCopia: 300 centavos gives 300 / 100 - 1 = 2, the letter 'c'.
                    // The checks on remainder and range come first, so a value no copy uses
                    // becomes '?' and not some unrelated letter.
                    const int64_t centavos = DinheiroParaCentavos(fechado.Valor);
                    const bool conhecido = FechamentoFechado(fechado) && centavos % 100 == 0 &&
                                           centavos >= 100 && centavos <= 100 * kCopias;
                    relato += conhecido ? static_cast<char>('a' + centavos / 100 - 1) : '?';
                }
            } catch (...) {
                // Replaces any partial report. Its four characters fail the length check in the
                // parent, which prints them.
                relato = "erro";
            }
            // A report of 200 bytes fits in a pipe, so a copy can finish writing while the parent
            // is still reading another one.
            const ssize_t n = ::write(canal[1], relato.data(), relato.size());
            ::_exit(n == static_cast<ssize_t>(relato.size()) ? 0 : 1);
        }
        ::close(canal[1]);
        filhos.push_back(filho);
        saidas.push_back(canal[0]);
    }
    ::close(largada[0]);
    ::close(largada[1]);

    std::vector<std::string> relatos;
    for (size_t copia = 0; copia < filhos.size(); ++copia) {
        std::string relato;
        char bloco[512];
        // Reads to the end of the report before waitpid, so that a child can never be stuck on a
        // full pipe while the parent waits for it to end.
        for (ssize_t n; (n = ::read(saidas[copia], bloco, sizeof bloco)) > 0;)
            relato.append(bloco, static_cast<size_t>(n));
        ::close(saidas[copia]);
        int estado = 0;
        ::waitpid(filhos[copia], &estado, 0);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
        // An assertion that stops the test, because the code below indexes every report by
        // declaration and would read past the end of a short one.
        ASSERT_EQ(relato.size(), static_cast<size_t>(kDeclaracoes)) << relato;
        relatos.push_back(relato);
    }

    // Opened only after every copy has ended, so it reads their final result.
    TBancoQuenvar banco(arquivo);
    TRepositorioGestao repo(banco);
    for (int i = 0; i < kDeclaracoes; ++i) {
        SCOPED_TRACE(cpf(i));
        std::string respostas;
        // Collects one letter per copy for this declaration, in copy order. If copy 2 closed it,
        // the expected string is "ccCccccc".
        for (const std::string& relato : relatos) respostas += relato[static_cast<size_t>(i)];
        int fecharam = 0;
        int quem = -1;
        for (const char r : respostas) {
            if (r >= 'A' && r < 'A' + kCopias) {
                ++fecharam;
                quem = r - 'A';
            }
        }
        // Stops the test unless exactly one copy closed the declaration: with none, quem would
        // still be -1 and the comparisons below would mean nothing.
        ASSERT_EQ(fecharam, 1) << respostas;
        for (const char r : respostas) EXPECT_TRUE(r == 'A' + quem || r == 'a' + quem) << respostas;
        const TFechamento gravado = repo.LerFechamento(cpf(i), 2025);
        // The winner's report must also agree with the database: the value stored is the one that
        // copy offered, not overwritten by a later attempt.
        EXPECT_EQ(gravado.Valor, valorDaCopia(quem));
    }
}

TEST(TextoParaDataHora, LeOTextoDoBanco) {
    struct Caso {
        const char* texto;
        bool informada;
        const char* esperado;  // dd/mm/yyyy hh:nn:ss
    };
    // The date decides first: if it is short, malformed or not in the calendar, nothing is
    // informed. An incomplete time such as "08:15" is dropped and leaves midnight, but a complete
    // time out of range, such as "24:00:00", rejects the whole text. Slashes are taken like
    // hyphens, and 29 February is accepted in 2024, a leap year.
    const Caso casos[] = {
        {"2025-01-31 08:15:42", true, "31/01/2025 08:15:42"},
        {"2025-01-31", true, "31/01/2025 00:00:00"},
        {"2025/01/31 08:15:00", true, "31/01/2025 08:15:00"},
        {"2025-01-31 08:15", true, "31/01/2025 00:00:00"},
        {"2025-02-30 10:00:00", false, ""},
        {"2025-13-01", false, ""},
        {"2025-00-10", false, ""},
        {"0000-01-10", false, ""},
        {"2025-01-3", false, ""},
        {"", false, ""},
        {"2025-01-31 24:00:00", false, ""},
        {"2025-01-31 -1:00:00", false, ""},
        {"2025-xx-31", false, ""},
        {"2024-02-29 23:59:59", true, "29/02/2024 23:59:59"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const TDataHora d = TextoParaDataHora(c.texto);
        EXPECT_EQ(d.Informada, c.informada);
        // For rejected texts the expected string is empty and is not compared, so nothing is
        // required of how an absent date is formatted.
        if (c.informada) {
            EXPECT_EQ(d.FormatarDataHora(), c.esperado);
        }
    }
}

}  // namespace
}  // namespace quenvar
