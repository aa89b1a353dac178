/*
 * Checks the office portfolio that TServicoGestao builds: one row per taxpayer of the newest
 * exercise, joining index, declaration, findings, groups and billing. A suite of generated
 * installations is shared by the larger tests, each with its own database, store and service, and
 * the expected rows come from the generator's record. CarregarCarteira fills the rows,
 * ResumirCarteira adds them up, and AtualizarCobranca redoes the billing on rows already loaded.
 * Smaller tests write their own installation to check failures, unreadable files and entries
 * without CPF.
 */
#include "gestao/servico.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "apoio/armazem_memoria.hpp"
#include "gerador/gerador.hpp"
#include "infra/config.hpp"
#include "apoio/ambiente_pgd.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TAmbientePgd;
using teste::TArmazemEmMemoria;
using teste::TFileSystemRegistrado;

// Whole reais to an amount kept in cents: 10 becomes 1000.
TValor Reais(int64_t reais) {
    return TValor::DeCentavos(reais * 100);
}

// Noon of the given day as a raw number. The unnamed namespace keeps it apart from functions of
// the same name in other tests.
double Momento(int ano, int mes, int dia) {
    return TDataHora::DeCampos(ano, mes, dia, 12).Valor;
}

// A service over a fresh database and store whose reader is given the
// installations' folder.
struct TMontagem {
    // The members below have their initializers run before this body, so file system, database and
    // store are ready when the service is made from them.
    explicit TMontagem(const fs::path& pasta) {
        servico = std::make_unique<TServicoGestao>(sistema, banco, armazem, pasta.string());
        // A fixed clock, so that findings which depend on the date are the same on each run.
        servico->Relogio = [] { return Momento(2025, 6, 1); };
    }
    std::shared_ptr<TFileSystemRegistrado> sistema = std::make_shared<TFileSystemRegistrado>();
    TBancoQuenvar banco{":memory:"};
    std::shared_ptr<TArmazemEmMemoria> armazem = std::make_shared<TArmazemEmMemoria>();
    // Declared last and so destroyed first, while the database and the store it works on still
    // exist.
    std::unique_ptr<TServicoGestao> servico;
};

// ---- A generated office: hundreds of declarants in every reading situation ----

class CarteiraGerada : public ::testing::Test {
  protected:
    // The installations are generated once for the suite; each test gets its
    // own database, store and service.
    static void SetUpTestSuite() {
        ambiente = new TAmbientePgd();
        TOpcoesGerador opcoes;
        // With two exercises installed, the tests also show that the newest one is chosen.
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = 240;
        opcoes.Semente = 11;
        // Generating 240 declarants is the costly step, which is why the result is kept for the
        // whole suite. The folder is shared with it: a test that changes the installations must
        // put them back.
        gerado = new TResultadoGerador(GerarInstalacoes(ambiente->Raiz() / "rfb", opcoes));
    }
    static void TearDownTestSuite() {
        delete gerado;
        delete ambiente;
    }
    // A receipt without an index entry gives no row, so that case is left out and esperados
    // matches the portfolio position by position.
    void SetUp() override {
        for (const TDeclaranteGerado& d : gerado->Declarantes)
            if (d.Exercicio == 2025 && d.Caso != TCasoGerado::cgReciboSemIndice) esperados.push_back(d);
        montagem = std::make_unique<TMontagem>(ambiente->Raiz() / "rfb");
    }

    // The cases that must end with a declaration read. The fixture of the list of taxpayers has
    // the same rule; a new case of the generator has to be placed in both.
    static bool Lida(const TDeclaranteGerado& d) {
        return d.Caso == TCasoGerado::cgLida || d.Caso == TCasoGerado::cgDuplicada ||
               d.Caso == TCasoGerado::cgRetificadora || d.Caso == TCasoGerado::cgReciboSemArquivo;
    }
    // Gives the declarant of that case after skipping pular others: 0 is the first, 1 the second.
    // The counter goes down just on a match, because the case is tested before it. Too few
    // declarants of the case throw, so a test does not go on with the wrong one.
    const TDeclaranteGerado& Primeiro(TCasoGerado caso, int pular = 0) const {
        for (const auto& d : esperados)
            if (d.Caso == caso && pular-- == 0) return d;
        throw std::runtime_error("caso ausente");
    }
    TServicoGestao& Servico() { return *montagem->servico; }

    // Static because SetUpTestSuite runs without an object; inline so that the definition can stay
    // in the class.
    static inline TAmbientePgd* ambiente = nullptr;
    static inline TResultadoGerador* gerado = nullptr;
    std::vector<TDeclaranteGerado> esperados;  // 2025, in index order, one per taxpayer
    std::unique_ptr<TMontagem> montagem;
};

// Goes through the rows in index order and checks each against its generated declarant, its
// progress call and, when it was read, the figures of a separate reading.
TEST_F(CarteiraGerada, UmaLinhaPorContribuinteComASituacaoDaLeitura) {
    // Only assets and debts are priced, so each fee follows from the generator's counts.
    for (int i = 0; i < QuantidadeItensHonorario; ++i)
        Servico().Gestao().GravarPreco(static_cast<TItemHonorario>(i), TValor::Zero(), false);
    Servico().Gestao().GravarPreco(TItemHonorario::ihBem, Reais(10), true);
    Servico().Gestao().GravarPreco(TItemHonorario::ihDivida, Reais(20), true);

    // Filled by the callback during the load and compared afterwards, one call per row.
    std::vector<std::pair<int, int>> progresso;
    std::vector<std::string> nomes;
    Servico().OnProgresso = [&](int atual, int total, const std::string& nome) {
        progresso.push_back({atual, total});
        nomes.push_back(nome);
    };
    TCarteira linhas;
    TErroDominio erro;
    ASSERT_TRUE(Servico().CarregarCarteira(linhas, erro)) << erro.Mensagem;
    EXPECT_FALSE(erro.Ocorreu());
    EXPECT_EQ(Servico().Exercicio(), 2025);
    // Both sizes must hold before the loop, which uses one index for rows, progress calls and
    // expected declarants.
    ASSERT_EQ(linhas.size(), esperados.size());
    ASSERT_EQ(progresso.size(), esperados.size());

    std::set<TCasoGerado> vistos;
    // A reader over a file system of its own, so the figures checked below do not come from the
    // service under test.
    TLeitorRfb conferencia(std::make_shared<TFileSystemRegistrado>(), (ambiente->Raiz() / "rfb").string());
    for (size_t i = 0; i < esperados.size(); ++i) {
        const TDeclaranteGerado& d = esperados[i];
        const TLinhaCarteira& l = linhas[i];
        SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
        vistos.insert(d.Caso);
        // Progress counts from 1: the first of 240 rows reports 1 and 240, the last one 240 and
        // 240.
        EXPECT_EQ(progresso[i], std::make_pair(static_cast<int>(i) + 1, static_cast<int>(esperados.size())));
        EXPECT_EQ(nomes[i], d.Nome);
        EXPECT_EQ(l.Cpf.Digitos, d.Cpf);
        EXPECT_EQ(l.Nome, d.Nome);
        EXPECT_EQ(l.Exercicio, 2025);
        // The index entry that speaks for the taxpayer: of a transmitted original
        // and a rectifying draft with the other option, the original.
        EXPECT_EQ(l.TipoDeclaracao, OpcaoTributacaoDeTexto(d.TipoDeclaracao));
        EXPECT_EQ(l.Resultado, ResultadoDeclaracaoDeTexto(d.Resultado));
        // A number in the index is not enough; the receipt has to be there as well.
        EXPECT_EQ(l.Transmitida, !d.NumRecibo.empty() && !d.Recibos.empty());
        EXPECT_EQ(l.TemDeclaracao, Lida(d));
        // A row that was not read keeps its place with what the index says, but gets no figures.
        if (!Lida(d)) {
            EXPECT_NE(l.Leitura, TSituacaoLeitura::slOk);
            // The tax figures and the cash left over must be uninformed rather than zero, since a
            // zero would read as a result of the declaration.
            EXPECT_FALSE(l.ImpostoRestituir.Informado);
            EXPECT_FALSE(l.SaldoImpostoPagar.Informado);
            EXPECT_FALSE(l.SobraCaixa.Informado);
            EXPECT_EQ(l.Descoberto, TValor::Zero());
            EXPECT_EQ(l.Pendencias, 0);
            // A file there but unreadable says why and waits with the pending
            // rows; a declaration missing or empty has nothing to say.
            const std::string motivo = d.Caso == TCasoGerado::cgXmlInvalido ? "Arquivo incompleto"
                                       : d.Caso == TCasoGerado::cgIlegivel
                                           ? "Sem permissao para ler o arquivo"
                                           : "";
            EXPECT_EQ(l.ResumoPendencias, motivo);
            EXPECT_EQ(l.Ilegivel(), !motivo.empty());
            EXPECT_EQ(l.Situacao, motivo.empty() ? SituacaoDeclaracao(l.Transmitida, false)
                                                 : TSituacaoDeclaracao::sdComPendencias);
            // No declaration means no fee at all, not a fee of zero, and such a row is not offered
            // for closing.
            EXPECT_FALSE(l.Honorario.Total.Informado);
            EXPECT_TRUE(l.Honorario.Linhas.empty());
            EXPECT_FALSE(l.ProntaParaFechar());
            // What follows compares with the declaration's contents, which this row does not have.
            continue;
        }
        EXPECT_EQ(l.Leitura, TSituacaoLeitura::slOk);
        // The fee priced from what the declaration the reader prefers holds.
        EXPECT_EQ(l.Honorario.Contagens[static_cast<size_t>(TItemHonorario::ihBem)], d.Bens);
        // The counts are an array indexed by the numeric value of the fee item.
        EXPECT_EQ(l.Honorario.Contagens[static_cast<size_t>(TItemHonorario::ihDivida)], d.Dividas);
        // With the two prices set above, a declaration with 3 assets and 1 debt costs 3 times 10
        // plus 20, that is 50 reais.
        EXPECT_EQ(l.Honorario.Total, Reais(10 * d.Bens + 20 * d.Dividas));
        EXPECT_FALSE(l.Honorario.ValorCombinado.Informado);
        // A declaration that was read has a summary text even without findings; an empty one is
        // left to rows that were not read for want of a file or of contents.
        EXPECT_FALSE(l.ResumoPendencias.empty());
        EXPECT_EQ(l.Situacao, SituacaoDeclaracao(l.Transmitida, l.Pendencias > 0));
        // The pending count includes the impeditive findings, so it cannot be the smaller of the
        // two.
        EXPECT_GE(l.Pendencias, l.Impeditivas);

        // Tax and cash figures as the declaration itself gives them.
        const TLeituraDeclaracao r = conferencia.LerDeclaracao(2025, l.Cpf);
        // The lines below follow the declaration's pointer, so a failed reading has to end the
        // test here.
        ASSERT_TRUE(r.Ok());
        const TResultadoCaixa caixa = TAnalisadorCaixa().Analisar(*r.Declaracao);
        EXPECT_EQ(l.ImpostoRestituir, r.Declaracao->Resumo.CalculoImposto.impostoRestituir);
        EXPECT_EQ(l.SaldoImpostoPagar, r.Declaracao->Resumo.CalculoImposto.saldoImpostoPagar);
        EXPECT_EQ(l.SobraCaixa, caixa.Sobra);
        EXPECT_EQ(l.Descoberto, caixa.Descoberto);
        // For a declaration that was read, the uncovered amount is informed even when it is zero.
        EXPECT_TRUE(l.Descoberto.Informado);
    }
    EXPECT_EQ(vistos.size(), 8u);  // every situation that has an index entry
}

// Gives four taxpayers different billing, checks what their rows make of it and adds up by hand
// the totals that the summary must reach.
TEST_F(CarteiraGerada, ResumoComHonorariosFechamentosEPagamentos) {
    // A reference to the service's own repository, so what is written here is what the load uses.
    TRepositorioGestao& gestao = Servico().Gestao();
    for (int i = 0; i < QuantidadeItensHonorario; ++i)
        gestao.GravarPreco(static_cast<TItemHonorario>(i), TValor::Zero(), false);
    gestao.GravarPreco(TItemHonorario::ihBem, Reais(10), true);
    gestao.GravarPreco(TItemHonorario::ihDivida, Reais(20), true);

    // Both are plain readings; the second skips one to be another taxpayer.
    const TDeclaranteGerado& combinada = Primeiro(TCasoGerado::cgLida, 0);
    const TDeclaranteGerado& parcial = Primeiro(TCasoGerado::cgLida, 1);
    const TDeclaranteGerado& duplicada = Primeiro(TCasoGerado::cgDuplicada);
    const TDeclaranteGerado& invalida = Primeiro(TCasoGerado::cgXmlInvalido);
    // An agreed fee without a closing: it takes the place of the fee worked out from prices, so
    // the row asks for 500.
    gestao.GravarHonorario(combinada.Cpf, 2025, Reais(500), "combinado");
    gestao.GravarHonorario(parcial.Cpf, 2025, Reais(700), "");
    // Agreed at 700 but closed at 480. The closing wins, and with 100 paid 380 remain.
    gestao.GravarFechamento(parcial.Cpf, 2025, Reais(480), Momento(2025, 5, 2), "");
    gestao.RegistrarPagamento(parcial.Cpf, 2025, Reais(100), Momento(2025, 5, 3), "Pix", "");
    // The taxpayer listed twice: one closing and two payments, counted once.
    gestao.GravarFechamento(duplicada.Cpf, 2025, Reais(300), Momento(2025, 5, 2), "");
    gestao.RegistrarPagamento(duplicada.Cpf, 2025, Reais(200), Momento(2025, 5, 3), "Pix", "");
    gestao.RegistrarPagamento(duplicada.Cpf, 2025, Reais(100), Momento(2025, 5, 4), "Pix", "");
    // A payment with no closing, on a row whose declaration cannot be read.
    gestao.RegistrarPagamento(invalida.Cpf, 2025, Reais(50), Momento(2025, 5, 3), "Dinheiro", "");
    // Billing of another exercise stays out.
    gestao.GravarFechamento(combinada.Cpf, 2024, Reais(999), Momento(2024, 5, 2), "");

    TCarteira linhas;
    TErroDominio erro;
    ASSERT_TRUE(Servico().CarregarCarteira(linhas, erro)) << erro.Mensagem;
    ASSERT_EQ(linhas.size(), esperados.size());

    // Adds up what each row should charge: the closed value, else the agreed one, else the priced
    // one.
    TValor previsto = TValor::Zero();
    int transmitidas = 0, emElaboracao = 0;
    for (size_t i = 0; i < esperados.size(); ++i) {
        const TDeclaranteGerado& d = esperados[i];
        const TLinhaCarteira& l = linhas[i];
        SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
        const bool transmitida = !d.NumRecibo.empty() && !d.Recibos.empty();
        transmitidas += transmitida;
        // In preparation means read and not yet transmitted. A row neither read nor transmitted is
        // in none of the two counts.
        emElaboracao += Lida(d) && !transmitida;
        // The chosen taxpayers come before the general branch, because three of them were read too
        // and would otherwise be expected at the priced fee.
        if (d.Cpf == combinada.Cpf) {
            EXPECT_EQ(l.Honorario.ObservacaoCombinado, "combinado");
            EXPECT_EQ(l.HonorarioACobrar(), Reais(500));
            previsto += Reais(500);
        } else if (d.Cpf == parcial.Cpf) {
            EXPECT_EQ(l.SituacaoCobranca(), TSituacaoFechamento::sfRecebidaEmParte);
            EXPECT_EQ(l.HonorarioACobrar(), Reais(480));
            EXPECT_EQ(l.SaldoAReceber(), Reais(380));
            previsto += Reais(480);
        } else if (d.Cpf == duplicada.Cpf) {
            // Payments of 200 and 100 add up to 300, the whole closed value, and the date is that
            // of the later one, 4 May.
            EXPECT_EQ(l.Fechamento.Pago, Reais(300));
            EXPECT_EQ(l.Fechamento.UltimoPagamento.FormatarData(), "04/05/2025");
            EXPECT_EQ(l.SituacaoCobranca(), TSituacaoFechamento::sfQuitada);
            previsto += Reais(300);
        } else if (d.Cpf == invalida.Cpf) {
            // What was paid stays on the row though there is no declaration. It counts as received
            // but adds nothing to the expected fees.
            EXPECT_FALSE(l.TemDeclaracao);
            EXPECT_EQ(l.Leitura, TSituacaoLeitura::slXmlInvalido);
            EXPECT_EQ(l.Fechamento.Pago, Reais(50));
            EXPECT_FALSE(l.ProntaParaFechar());
        } else if (Lida(d)) {
            // Without a closing or a payment the fee is open, and the prices decide it.
            EXPECT_EQ(l.SituacaoCobranca(), TSituacaoFechamento::sfEmAberto);
            previsto += Reais(10 * d.Bens + 20 * d.Dividas);
        }
    }
    const TResumoCarteira r = ResumirCarteira(linhas, Servico().Exercicio());
    EXPECT_EQ(r.Exercicio, 2025);
    EXPECT_EQ(r.Total, static_cast<int>(esperados.size()));
    EXPECT_EQ(r.Transmitidas, transmitidas);
    EXPECT_EQ(r.EmElaboracao, emElaboracao);
    EXPECT_GT(r.Transmitidas, 0);
    EXPECT_GT(r.EmElaboracao, 0);
    EXPECT_EQ(r.HonorarioPrevisto, previsto);
    // The partial and the duplicated taxpayer. The closing of 2024 and the payment without a
    // closing do not count.
    EXPECT_EQ(r.Fechadas, 2);
    EXPECT_EQ(r.HonorarioFechado, Reais(480 + 300));
    // The 50 paid without a closing are part of the sum, which gives 450, while the balance on the
    // next line comes just from the closing paid in part: 480 minus 100.
    EXPECT_EQ(r.Recebido, Reais(100 + 300 + 50));
    EXPECT_EQ(r.SaldoAReceber, Reais(380));
    EXPECT_EQ(r.RecebidasEmParte, 1);
    EXPECT_EQ(r.Quitadas, 2);  // the duplicated taxpayer and the open fee paid without a value
    // Counted again from the rows: transmitted, read, nothing impeditive and nothing billed yet.
    // Warnings do not hold a declaration back.
    int prontas = 0;
    for (const auto& l : linhas)
        prontas += l.Transmitida && l.TemDeclaracao && l.Impeditivas == 0 &&
                   l.SituacaoCobranca() == TSituacaoFechamento::sfEmAberto;
    EXPECT_EQ(r.ProntasParaFechar, prontas);
}

TEST_F(CarteiraGerada, GruposMarcacoesESilenciamentosDoContribuinte) {
    // The third plain reading, a declarant that must have a row after it: the checks on the next
    // row look at i + 1.
    const TDeclaranteGerado& alvo = Primeiro(TCasoGerado::cgLida, 2);
    const std::string familia = Servico().Grupos().Criar("Familia Souza", 1);
    const std::string campanha = Servico().Grupos().Criar("alfa", 2);
    Servico().Grupos().Associar(alvo.Cpf, familia);
    Servico().Grupos().Associar(alvo.Cpf, campanha);

    TCarteira antes;
    TErroDominio erro;
    ASSERT_TRUE(Servico().CarregarCarteira(antes, erro));
    // The target comes from the expected rows, so the search below ends at its row.
    size_t i = 0;
    while (antes[i].Cpf.Digitos != alvo.Cpf) ++i;
    // The names are sorted without regard to case. By plain bytes the capital F would come before
    // the small a.
    EXPECT_EQ(antes[i].Grupos, "alfa, Familia Souza");
    EXPECT_EQ(antes[i + 1].Grupos, "");

    // An impeditive marking counts; silencing every rule finding of the row
    // leaves only the marking.
    TRepositorioMarcacoes marcacoes(montagem->armazem, "marcacoes.json");
    marcacoes.Adicionar(alvo.Cpf, 2025, "Falta informe", "", "", TSeveridade::svImpeditiva,
                        TDataHora::Vazia(), Momento(2025, 5, 1));
    // Written to the same store and document name that a service opens, so that the next one finds
    // the findings silenced.
    TRepositorioSilenciamentos silenciamentos(montagem->armazem, "silenciamentos.json");
    TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), (ambiente->Raiz() / "rfb").string());
    const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(alvo.Cpf));
    ASSERT_TRUE(r.Ok());
    // Evaluates the declaration with the inputs and the date the service uses, so that the
    // findings come out with the same signatures. Another date could give findings that the
    // silencing below would miss.
    TContextoAvaliacao ctx;
    ctx.Declaracao = r.Declaracao.get();
    ctx.TemArquivoRec = r.TemArquivoRec;
    ctx.DataReferencia = Momento(2025, 6, 1);
    ctx.Caixa = TAnalisadorCaixa().Analisar(*r.Declaracao);
    ctx.Patrimonio = TAnalisadorPatrimonio().Analisar(r.Declaracao.get(), nullptr);
    // Silences each finding of the rules by its signature. The marking was not put in the context,
    // so it is not among them and stays active.
    for (const TOcorrencia& o : TMotorRegras().Avaliar(ctx).Ocorrencias)
        silenciamentos.Silenciar(alvo.Cpf, 2025, o.Assinatura, "conferido", "teste", Momento(2025, 5, 1));

    // The service's repositories read their documents once: a new service sees the changes.
    TServicoGestao outro(montagem->sistema, montagem->banco, montagem->armazem,
                         (ambiente->Raiz() / "rfb").string());
    TCarteira depois;
    ASSERT_TRUE(outro.CarregarCarteira(depois, erro));
    EXPECT_EQ(depois[i].Impeditivas, 1);
    // Just the marking is left: one pending item, and that one impeditive.
    EXPECT_EQ(depois[i].Pendencias, 1);
    EXPECT_EQ(depois[i].ResumoPendencias, "1 impeditiva(s)");
    EXPECT_FALSE(depois[i].ProntaParaFechar());
    // Another taxpayer keeps its findings.
    EXPECT_EQ(depois[i + 1].Pendencias, antes[i + 1].Pendencias);
}

// Loads the portfolio, takes the installations away and changes the billing. The update must work
// from what the rows already hold.
TEST_F(CarteiraGerada, AtualizarCobrancaNaoLeAsDeclaracoes) {
    TCarteira linhas;
    TErroDominio erro;
    ASSERT_TRUE(Servico().CarregarCarteira(linhas, erro));
    // A copy taken before the update, which changes the rows in place.
    const TCarteira carregadas = linhas;
    const TDeclaranteGerado& alvo = Primeiro(TCasoGerado::cgLida, 0);
    const TDeclaranteGerado& semLeitura = Primeiro(TCasoGerado::cgSemArquivo);

    // The declaration program's folders are out of reach: nothing can be read again.
    const fs::path pasta = ambiente->Raiz() / "rfb";
    const fs::path fora = ambiente->Raiz() / "rfb-fora";
    fs::rename(pasta, fora);
    // Moves the folder back when the test ends, also when an ASSERT leaves early. The other tests
    // of the suite read the same installations.
    struct TDevolver {
        fs::path de, para;
        ~TDevolver() { fs::rename(de, para); }
    } devolver{fora, pasta};
    Servico().Gestao().GravarPreco(TItemHonorario::ihBem, Reais(7), true);
    Servico().Gestao().GravarHonorario(alvo.Cpf, 2025, Reais(321), "novo");
    Servico().Gestao().GravarFechamento(alvo.Cpf, 2025, Reais(300), Momento(2025, 6, 2), "");
    // Fees are priced again from the counts kept in each row, and agreed values, closings and
    // payments are read again from the database.
    Servico().AtualizarCobranca(linhas);

    ASSERT_EQ(linhas.size(), carregadas.size());
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinhaCarteira& l = linhas[i];
        const TLinhaCarteira& antes = carregadas[i];
        SCOPED_TRACE(l.Cpf.Digitos);
        EXPECT_EQ(l.TemDeclaracao, antes.TemDeclaracao);
        EXPECT_EQ(l.Transmitida, antes.Transmitida);
        EXPECT_EQ(l.Pendencias, antes.Pendencias);
        EXPECT_EQ(l.SobraCaixa, antes.SobraCaixa);
        EXPECT_EQ(l.Honorario.Contagens, antes.Honorario.Contagens);
        const int bens = l.Honorario.Contagens[static_cast<size_t>(TItemHonorario::ihBem)];
        // Assets cost nothing in the fresh database, so the whole difference is the new price: a
        // row with 3 assets goes up by 21 reais.
        EXPECT_EQ(l.Honorario.Total.ComoNumero() - antes.Honorario.Total.ComoNumero(), Reais(7).Valor * bens);
        if (l.Cpf.Digitos == alvo.Cpf) {
            EXPECT_EQ(l.Honorario.ValorCombinado, Reais(321));
            // Agreed at 321 and closed at 300: the closed value is the one to charge.
            EXPECT_EQ(l.HonorarioACobrar(), Reais(300));
        }
        if (l.Cpf.Digitos == semLeitura.Cpf) {
            EXPECT_EQ(l.Honorario.Total, TValor::Zero());  // now an informed zero
            // Having a fee, even zero, does not make a row ready; the declaration has to have been
            // read.
            EXPECT_FALSE(l.ProntaParaFechar());
        }
    }
}

// ---- Failures and small installations ----

std::string Recibo(std::string numero) {
    // Brings the number to exactly 11 characters: one of 10 digits gets a space at the end, and
    // what follows it in the line keeps its column. A longer one would be cut.
    numero.resize(11, ' ');
    return "HDIRPF2025\r\nRC" + numero + "00010042025153000\r\nT9\r\n";
}

TEST(TServicoGestao, SemInstalacaoFalhaComEGest001) {
    TAmbientePgd ambiente;
    // This folder is never created, so the service finds no installation in it.
    TMontagem m(ambiente.Raiz() / "nada");
    bool chamado = false;
    m.servico->OnProgresso = [&](int, int, const std::string&) { chamado = true; };
    // Starts with three rows so that the empty result shows the failure cleared them.
    TCarteira linhas(3);
    TErroDominio erro;
    EXPECT_FALSE(m.servico->CarregarCarteira(linhas, erro));
    EXPECT_EQ(erro.Codigo, "E-GEST-001");
    EXPECT_EQ(erro.Mensagem, "Nenhuma instalacao do programa da Receita foi encontrada.");
    EXPECT_EQ(erro.Detalhe, "Informe a pasta do programa da Receita em Configuracoes.");
    EXPECT_TRUE(linhas.empty());
    // No installation leaves the exercise at 0, and the progress callback is not called for a load
    // that never began.
    EXPECT_EQ(m.servico->Exercicio(), 0);
    EXPECT_FALSE(chamado);
}

TEST(TServicoGestao, IndiceIlegivelDevolveOErroDoLeitor) {
    struct Caso {
        const char* indice;
        const char* codigo;
    };
    // XML with another root, an empty file and, for the null pointer, no index at all. Each must
    // come back with the reader's own code and not with one of the service.
    const Caso casos[] = {{"<declaracoes/>", "E-XML-002"}, {"", "E-XML-001"}, {nullptr, "E-FS-001"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        TAmbientePgd ambiente;
        const fs::path raiz = teste::CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2025", c.indice != nullptr);
        // The older exercise is installed too, and the failure of 2025 must not make the service
        // fall back on it.
        teste::CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2024");
        if (c.indice) teste::Escrever(raiz / "aplicacao" / "dados" / "iddeclaracoes.xml", c.indice);
        TMontagem m(ambiente.Raiz() / "rfb");
        TCarteira linhas(2);
        TErroDominio erro;
        EXPECT_FALSE(m.servico->CarregarCarteira(linhas, erro));
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_TRUE(linhas.empty());
        // Unlike the case without installations, the exercise is known here and stays set after
        // the failure.
        EXPECT_EQ(m.servico->Exercicio(), 2025);
    }
}

// A transmitted declaration whose file cannot be read is shown as not read,
// never as ready to close with a fee of zero, and never as clean: its pending
// items give the reader's reason and the summary counts it among the rows
// with pending items.
TEST(TServicoGestao, TransmitidaIlegivelNaoFicaProntaParaFechar) {
    TAmbientePgd ambiente;
    const fs::path raiz = teste::CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2025");
    const fs::path dados = raiz / "aplicacao" / "dados";
    // Three transmitted declarations, all with option 1 and result IAR. The rows must show them as
    // simplified discount and tax to be refunded although the files cannot be read.
    teste::Escrever(dados / "iddeclaracoes.xml",
                    "<classe><item cpf=\"123.456.789-09\" nome=\"ANA\" exercicio=\"2025\" "
                    "numReciboTransmitido=\"1234567890\" tipoDeclaracao=\"1\" resultadoDeclaracao=\"IAR\"/>"
                    "<item cpf=\"111.444.777-35\" nome=\"BRUNO\" exercicio=\"2025\" "
                    "numReciboTransmitido=\"2234567890\" tipoDeclaracao=\"1\" resultadoDeclaracao=\"IAR\"/>"
                    "<item cpf=\"529.982.247-25\" nome=\"CARLA\" exercicio=\"2025\" "
                    "numReciboTransmitido=\"3234567890\" tipoDeclaracao=\"1\" resultadoDeclaracao=\"IAR\"/>"
                    "</classe>");
    struct Caso {
        const char* cpf;
        const char* recibo;
        const char* conteudo;
        const char* motivo;
    };
    // In the order of the index, because the checks pair row i with case i. The first text stops
    // inside a tag, the second is no XML, and the third parses but cannot be added up.
    const Caso casos[] = {
        {"12345678909", "1234567890", "<classe><bens tipoItens=\"a.bens.Bem\" tot", "Arquivo incompleto"},
        {"11144477735", "2234567890", "Declaracao de ajuste anual de BRUNO\r\n", "Arquivo nao e XML"},
        // Whole XML, but two assets whose sum no amount can hold: the row
        // says so instead of the load failing for the whole office.
        {"52998224725", "3234567890",
         "<classe><bens tipoItens=\"a.bens.Bem\">"
         "<item grupo=\"01\" codigo=\"11\" valorExercicioAtual=\"900.000.000.000.000,00\"/>"
         "<item grupo=\"01\" codigo=\"11\" valorExercicioAtual=\"900.000.000.000.000,00\"/>"
         "</bens></classe>",
         "Valores fora da faixa"},
    };
    for (const auto& c : casos) {
        const std::string cpf = c.cpf;
        teste::Escrever(dados / cpf / (cpf + "-" + c.recibo + ".xml"), c.conteudo);
        // The receipt carries the same number as the index and the XML's file name, which is what
        // makes the row count as transmitted.
        teste::Escrever(raiz / "transmitidas" / (cpf + "-IRPF-A-2025-2024-ORIGI.REC"), Recibo(c.recibo));
    }
    TMontagem m(ambiente.Raiz() / "rfb");

    TCarteira linhas;
    TErroDominio erro;
    ASSERT_TRUE(m.servico->CarregarCarteira(linhas, erro)) << erro.Mensagem;
    ASSERT_EQ(linhas.size(), 3u);
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinhaCarteira& l = linhas[i];
        SCOPED_TRACE(l.Nome);
        EXPECT_EQ(l.Cpf.Digitos, casos[i].cpf);
        EXPECT_EQ(l.TipoDeclaracao, TOpcaoTributacao::otDescontoSimplificado);
        EXPECT_EQ(l.Resultado, TResultadoDeclaracao::rdARestituir);
        EXPECT_TRUE(l.Transmitida);
        EXPECT_FALSE(l.TemDeclaracao);
        // All three end in the same reading state, the well-formed file with the impossible sum
        // too; the summary text is what tells them apart.
        EXPECT_EQ(l.Leitura, TSituacaoLeitura::slXmlInvalido);
        EXPECT_TRUE(l.Ilegivel());
        EXPECT_EQ(l.ResumoPendencias, casos[i].motivo);
        EXPECT_EQ(l.Situacao, TSituacaoDeclaracao::sdComPendencias);
        // Transmitted and without findings, such a row lacks just a declaration that was read to
        // be ready.
        EXPECT_FALSE(l.ProntaParaFechar());
    }
    const TResumoCarteira resumo = ResumirCarteira(linhas, 2025);
    EXPECT_EQ(resumo.ProntasParaFechar, 0);
    // The same three rows count both as pending and as transmitted; the two totals do not exclude
    // each other.
    EXPECT_EQ(resumo.ComPendencia, 3);
    EXPECT_EQ(resumo.Transmitidas, 3);
}

// Index entries without a valid CPF are one row each, and none of them takes
// the billing stored under the empty key: the summary would count it per row.
TEST(TServicoGestao, EntradasSemCpfNaoDividemACobranca) {
    TAmbientePgd ambiente;
    const fs::path raiz = teste::CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2025");
    // The empty CPF and the one of three digits both end as an empty key, and so could pass for
    // one taxpayer.
    teste::Escrever(raiz / "aplicacao" / "dados" / "iddeclaracoes.xml",
                    "<classe><item cpf=\"\" nome=\"SEM CPF\" exercicio=\"2025\"/>"
                    "<item cpf=\"123\" nome=\"CPF CURTO\" exercicio=\"2025\"/>"
                    "<item cpf=\"123.456.789-09\" nome=\"ANA\" exercicio=\"2025\"/></classe>");
    TMontagem m(ambiente.Raiz() / "rfb");
    TRepositorioGestao& gestao = m.servico->Gestao();
    // The repository does accept billing under the empty key, which is what the rows without CPF
    // have to leave alone.
    gestao.GravarHonorario("", 2025, Reais(900), "sem dono");
    gestao.GravarFechamento("", 2025, Reais(800), Momento(2025, 5, 2), "");
    gestao.RegistrarPagamento("", 2025, Reais(700), Momento(2025, 5, 3), "Pix", "");
    gestao.RegistrarPagamento("12345678909", 2025, Reais(40), Momento(2025, 5, 3), "Pix", "");

    TCarteira linhas;
    TErroDominio erro;
    ASSERT_TRUE(m.servico->CarregarCarteira(linhas, erro)) << erro.Mensagem;
    // The two entries without CPF are not joined as a taxpayer listed twice.
    ASSERT_EQ(linhas.size(), 3u);
    // The billing refresh looks up the rows again and must keep the same rule as the load.
    m.servico->AtualizarCobranca(linhas);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(linhas[i].Nome);
        EXPECT_EQ(linhas[i].Cpf.Digitos, "");
        EXPECT_FALSE(linhas[i].Honorario.ValorCombinado.Informado);
        EXPECT_EQ(linhas[i].Honorario.ObservacaoCombinado, "");
        EXPECT_FALSE(linhas[i].Fechamento.FechadoEm.Informada);
        EXPECT_EQ(linhas[i].Fechamento.Pago, TValor::Zero());
    }
    // The row with a valid CPF gets its own payment as usual.
    EXPECT_EQ(linhas[2].Fechamento.Pago, Reais(40));
    const TResumoCarteira r = ResumirCarteira(linhas, 2025);
    EXPECT_EQ(r.Total, 3);
    EXPECT_EQ(r.Fechadas, 0);
    // The 700 paid under the empty key are not in the sum. Taken by both rows they would have made
    // it 1440.
    EXPECT_EQ(r.Recebido, Reais(40));
    // No declaration was read and no agreed or closed fee belongs to a row, so nothing is
    // expected.
    EXPECT_EQ(r.HonorarioPrevisto, TValor::Zero());
}

TEST(TServicoGestao, TextoDeProgresso) {
    // The three escaped bytes are the dash in UTF-8, between the position and the taxpayer's name.
    EXPECT_EQ(TextoProgresso(3, 240, "MARIA"), "Lendo 3 de 240 \xE2\x80\x94 MARIA");
}

}  // namespace
}  // namespace quenvar
