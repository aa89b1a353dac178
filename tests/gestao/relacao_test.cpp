/*
 * Checks the list of taxpayers that TRelacaoDeclarantes builds for the newest exercise, and the
 * free functions that filter its rows and turn them into cells, tabs and status texts. The first
 * group of tests generates installations, loads the list with Carregar and compares its rows with
 * the generator's record, with the index read separately or with the office portfolio. One test
 * walks a single list through states of its folder, from no installation to a broken index and
 * back to a readable one. The last group needs no folders: it makes rows by hand and checks
 * filter, texts, colours and group selection against tables of cases.
 */
#include "gestao/relacao.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "apoio/armazem_memoria.hpp"
#include "gerador/gerador.hpp"
#include "gestao/servico.hpp"
#include "infra/config.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TAmbientePgd;
using teste::TArmazemEmMemoria;
using teste::TFileSystemRegistrado;

// Noon of the given day as the raw number that the clock callbacks return.
double Momento(int ano, int mes, int dia) {
    return TDataHora::DeCampos(ano, mes, dia, 12).Valor;
}

// ---- Generated installations of three exercises ----

class RelacaoGerada : public ::testing::Test {
  protected:
    // Leaves the list built but not loaded, so that a test can still change the files or the store
    // before it calls Carregar.
    void SetUp() override {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2023, 2024, 2025};
        opcoes.Declarantes = 60;
        // The tests lean on what this office happens to hold, such as three transmitted
        // declarations without findings and a taxpayer listed twice. Another seed or count may
        // leave them without a candidate row.
        opcoes.Semente = 5;
        gerado = GerarInstalacoes(Pasta(), opcoes);
        // The list shows the newest exercise, so the declarants of 2023 and 2024 are left out. A
        // CPF that came twice would keep its last declarant.
        for (const TDeclaranteGerado& d : gerado.Declarantes)
            if (d.Exercicio == 2025) porCpf[d.Cpf] = d;
        relacao = NovaRelacao();
    }

    fs::path Pasta() const { return ambiente.Raiz() / "rfb"; }
    // Lists made here share one file system and one store, so a second list sees what a test
    // stored after the first. The clock stands still at 1 June 2025, which keeps findings that
    // depend on the date from changing with the day the tests run.
    std::unique_ptr<TRelacaoDeclarantes> NovaRelacao() {
        auto r = std::make_unique<TRelacaoDeclarantes>(sistema, armazem, Pasta().string());
        r->Relogio = [] { return Momento(2025, 6, 1); };
        return r;
    }
    // The cases whose row must carry tax figures. A receipt without its file counts among them:
    // the tests expect data on that row too.
    static bool Lida(const TDeclaranteGerado& d) {
        return d.Caso == TCasoGerado::cgLida || d.Caso == TCasoGerado::cgDuplicada ||
               d.Caso == TCasoGerado::cgRetificadora || d.Caso == TCasoGerado::cgReciboSemArquivo;
    }
    // Points into the list's own rows, or is null when the CPF has none. Loading again or
    // replacing relacao ends the pointer's use, so a test that does either keeps a copy of the CPF
    // and asks again.
    const TLinhaContribuinte* Linha(const std::string& cpf) const {
        for (const auto& l : relacao->Linhas())
            if (l.Cpf.Digitos == cpf) return &l;
        return nullptr;
    }
    // The first row of a declaration read with data that satisfies pred.
    template <typename P>
    const TLinhaContribuinte* Procurar(P pred) const {
        // A row whose CPF the generator did not write for 2025 makes at() throw, which fails the
        // test instead of skipping the row.
        for (const auto& l : relacao->Linhas())
            if (Lida(porCpf.at(l.Cpf.Digitos)) && pred(l)) return &l;
        return nullptr;
    }

    // Declared first and so destroyed last, after the list and the file system that work on its
    // folders.
    TAmbientePgd ambiente;
    TResultadoGerador gerado;
    std::map<std::string, TDeclaranteGerado> porCpf;  // 2025
    // Held by shared pointers because the lists, the separate readers and the portfolio service of
    // one test all work over the same two objects.
    std::shared_ptr<TFileSystemRegistrado> sistema = std::make_shared<TFileSystemRegistrado>();
    std::shared_ptr<TArmazemEmMemoria> armazem = std::make_shared<TArmazemEmMemoria>();
    std::unique_ptr<TRelacaoDeclarantes> relacao;
};

// Works out the expected rows from the index with a reader of its own, then compares them one by
// one, taking from the generator what the index does not tell.
TEST_F(RelacaoGerada, UmaLinhaPorContribuinteDoExercicioMaisNovo) {
    relacao->Carregar();
    EXPECT_EQ(relacao->Exercicio(), 2025);
    // The two escaped bytes are the middle dot in UTF-8. The base year is the exercise minus one.
    EXPECT_EQ(relacao->TextoExercicio(), "Exercicio 2025  \xC2\xB7  ano-base 2024");

    // One row per CPF in the order of each CPF's first entry, with the fields
    // of the entry the reader would open.
    std::vector<TItemIndice> indice;
    TErroDominio erro;
    ASSERT_TRUE(TLeitorRfb(sistema, Pasta().string()).LerIndice(2025, indice, erro)) << erro.Mensagem;
    // Holds positions in indice, not entries, so that row i can be compared with the entry it must
    // speak for.
    std::vector<size_t> esperadas;
    std::set<std::string> vistos;
    // insert reports true just for the first sight of a CPF, which fixes the order of the rows.
    // The position stored is that of the preferred entry: a CPF at positions 2 and 7 whose best
    // candidate is 7 stays in the place of 2 but shows the fields of 7.
    for (const TItemIndice& item : indice)
        if (vistos.insert(item.Cpf.Digitos).second)
            esperadas.push_back(CandidatosDoCpf(indice, item.Cpf).front());
    const auto& linhas = relacao->Linhas();
    ASSERT_LT(esperadas.size(), indice.size());  // the office has a taxpayer listed twice
    // Must stop the test on a mismatch, since the loop uses one index for both vectors.
    ASSERT_EQ(linhas.size(), esperadas.size());

    int pendentes = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinhaContribuinte& l = linhas[i];
        const TItemIndice& entrada = indice[esperadas[i]];
        const TDeclaranteGerado& d = porCpf.at(l.Cpf.Digitos);
        SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
        EXPECT_EQ(l.Cpf, entrada.Cpf);
        EXPECT_EQ(l.Nome, entrada.Nome);
        EXPECT_EQ(l.Opcao, entrada.TipoDeclaracao);
        EXPECT_EQ(l.Tipo, entrada.TipoDeclaracaoAES);
        EXPECT_EQ(l.Resultado, entrada.ResultadoDeclaracao);
        // An entry without a receipt gives an empty text, and a number made of ten zeros must not
        // reach the row as if it were a receipt.
        EXPECT_EQ(l.Recibo, entrada.TemRecibo() ? entrada.NumReciboTransmitido : "");
        EXPECT_NE(l.Recibo, "0000000000");

        // Transmitted takes both the number and a receipt, while the delivery date on the next
        // line depends on the receipt alone. A number without a receipt leaves the row
        // untransmitted and without a date.
        EXPECT_EQ(l.Transmitida, !d.NumRecibo.empty() && !d.Recibos.empty());
        EXPECT_EQ(l.Entrega.empty(), d.Recibos.empty());
        if (!l.Entrega.empty()) {
            EXPECT_TRUE(TDataHora::DeTexto(l.Entrega).Informada) << l.Entrega;
        }
        // At least one of the two tax figures is informed exactly when the declaration was read.
        // This is how a row read is told from one that was not.
        EXPECT_EQ(l.ImpostoRestituir.Informado || l.SaldoImpostoPagar.Informado, Lida(d));
        // A file there but unreadable is never clean: its pending items say
        // why and the row waits with the pending ones, transmitted or not.
        const std::string motivo = d.Caso == TCasoGerado::cgXmlInvalido ? "Arquivo incompleto"
                                   : d.Caso == TCasoGerado::cgIlegivel  ? "Sem permissao para ler o arquivo"
                                                                        : "";
        EXPECT_EQ(l.Ilegivel(), !motivo.empty());
        // No rule runs on a declaration that was not read, so the count of findings is zero.
        // Column 6 then shows the reason in the error colour, or the plain text without colour
        // when the file is missing or empty.
        if (!Lida(d)) {
            EXPECT_EQ(l.Regras.Quantidade(), 0);
            EXPECT_EQ(TextoDaCelula(l, 6, relacao->Grupos()), motivo.empty() ? "sem pendencias" : motivo);
            EXPECT_EQ(CorDoChip(l, 6), motivo.empty() ? TCorChip::ccNenhuma : TCorChip::ccErro);
        }
        // A file that cannot be read overrides the usual rule: the row goes to the pending ones
        // even if it was transmitted and has no finding.
        EXPECT_EQ(l.Situacao, motivo.empty() ? SituacaoDeclaracao(l.Transmitida, l.Regras.TemPendencias())
                                             : TSituacaoDeclaracao::sdComPendencias);
        // A row adds one however many findings it has, and an unreadable one adds one without
        // having any.
        if (l.Regras.TemPendencias() || !motivo.empty()) ++pendentes;
    }
    EXPECT_EQ(relacao->Pendentes(), pendentes);
    // Without a pending row in the office, the comparison above could pass on zero and prove
    // little.
    EXPECT_GT(pendentes, 0);
    EXPECT_EQ(relacao->TextoStatus(),
              std::to_string(pendentes) +
                  " declaracao(oes) com pendencia. Somente leitura: nenhum arquivo do "
                  "programa da Receita foi modificado.");
}

// One declaration cut in half and another replaced by plain text: neither
// row passes for a clean transmitted declaration.
TEST_F(RelacaoGerada, DeclaracaoQueNaoPodeSerLidaNuncaPareceLimpa) {
    // The first load is there to choose the rows to damage and to take the counts that the second
    // load is compared with.
    relacao->Carregar();
    std::vector<const TLinhaContribuinte*> limpas;
    // Takes transmitted rows of the plain case without findings. None of them counts as pending
    // yet, so each damaged file must raise the counts by exactly one.
    for (const TLinhaContribuinte& l : relacao->Linhas())
        if (porCpf.at(l.Cpf.Digitos).Caso == TCasoGerado::cgLida && l.Transmitida &&
            !l.Regras.TemPendencias())
            limpas.push_back(&l);
    ASSERT_GE(limpas.size(), 3u);
    // Copies the CPFs because the pointers in limpas fall with the next Carregar.
    const std::string cortada = limpas[0]->Cpf.Digitos;
    const std::string texto = limpas[1]->Cpf.Digitos;
    const std::string enorme = limpas[2]->Cpf.Digitos;
    // A filter left at its defaults hides no row, so the count below is that of the whole tab.
    const TFiltroRelacao todos;
    const int pendentesAntes = relacao->Pendentes();
    const int abaAntes =
        ContarNaSituacao(relacao->Linhas(), TSituacaoDeclaracao::sdComPendencias, todos, relacao->Grupos());
    const fs::path arquivoCortado = porCpf.at(cortada).ArquivoXml;
    // Half of the text ends before the root element closes, which is what the reader must tell as
    // an incomplete file, apart from one that is no XML at all.
    const std::string inteiro = teste::LerTexto(arquivoCortado);
    teste::Escrever(arquivoCortado, inteiro.substr(0, inteiro.size() / 2));
    teste::Escrever(porCpf.at(texto).ArquivoXml, "Declaracao de ajuste anual\r\nNome: FULANO\r\n");
    // Whole XML whose assets add up beyond any amount: the list goes on.
    const fs::path arquivoEnorme = porCpf.at(enorme).ArquivoXml;
    teste::Escrever(arquivoEnorme, teste::ComBensForaDaFaixa(teste::LerTexto(arquivoEnorme)));

    relacao->Carregar();
    const std::pair<std::string, std::string> esperados[] = {
        {cortada, "Arquivo incompleto"}, {texto, "Arquivo nao e XML"}, {enorme, "Valores fora da faixa"}};
    for (const auto& [cpf, motivo] : esperados) {
        SCOPED_TRACE(motivo);
        const TLinhaContribuinte* l = Linha(cpf);
        ASSERT_NE(l, nullptr);
        // Damaging the XML does not touch the receipt: the row stays transmitted and still has to
        // wait with the pending ones.
        EXPECT_TRUE(l->Transmitida);
        EXPECT_EQ(TextoDaCelula(*l, 6, relacao->Grupos()), motivo);
        EXPECT_EQ(CorDoChip(*l, 6), TCorChip::ccErro);
        EXPECT_EQ(l->Situacao, TSituacaoDeclaracao::sdComPendencias);
    }
    // None of the three rows was pending before, so the list's own count and that of the tab both
    // grow by three.
    EXPECT_EQ(relacao->Pendentes(), pendentesAntes + 3);
    EXPECT_EQ(
        ContarNaSituacao(relacao->Linhas(), TSituacaoDeclaracao::sdComPendencias, todos, relacao->Grupos()),
        abaAntes + 3);
    // With 0 as the start, rfind looks at the first position alone: it gives 0 when the text
    // begins with the phrase and npos otherwise.
    EXPECT_EQ(relacao->TextoStatus().rfind(
                  std::to_string(pendentesAntes + 3) + " declaracao(oes) com pendencia.", 0),
              0u);
}

TEST_F(RelacaoGerada, AvaliaComoACarteiraDoEscritorio) {
    // The office portfolio evaluates the same declarations with its own
    // engine; both lists must agree on findings and situation.
    TBancoQuenvar banco(":memory:");
    TServicoGestao servico(sistema, banco, armazem, Pasta().string());
    // The same instant as in NovaRelacao. With different clocks, a finding that depends on the
    // date could appear in one list and not in the other.
    servico.Relogio = [] { return Momento(2025, 6, 1); };
    TCarteira carteira;
    TErroDominio erro;
    ASSERT_TRUE(servico.CarregarCarteira(carteira, erro)) << erro.Mensagem;
    relacao->Carregar();

    int comparadas = 0;
    for (const TLinhaCarteira& c : carteira) {
        SCOPED_TRACE(c.Cpf.Digitos);
        const TLinhaContribuinte* l = Linha(c.Cpf.Digitos);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Situacao, c.Situacao);
        EXPECT_EQ(l->Regras.Impeditivas, c.Impeditivas);
        // The portfolio's count of pending items is the impeditive findings plus the warnings: 2
        // and 3 make 5. Observations and silenced findings stay out of it.
        EXPECT_EQ(l->Regras.Impeditivas + l->Regras.Atencoes, c.Pendencias);
        if (c.Ilegivel()) {
            EXPECT_EQ(TextoDaCelula(*l, 6, relacao->Grupos()), c.ResumoPendencias);
        }
        // A row that was not read has no figures to compare, and its summary in the portfolio is
        // the reading reason or nothing.
        if (c.TemDeclaracao) {
            EXPECT_EQ(l->Regras.Resumo(), c.ResumoPendencias);
            EXPECT_EQ(l->ImpostoRestituir, c.ImpostoRestituir);
            EXPECT_EQ(l->SaldoImpostoPagar, c.SaldoImpostoPagar);
            ++comparadas;
        }
    }
    // Makes sure that the comparison above really ran on declarations that were read.
    EXPECT_GT(comparadas, 10);
}

// Follows two rows through three states: as generated, with markings added, and with the marking
// of one of them silenced. The pending count has to go up and come back with them.
TEST_F(RelacaoGerada, MarcacoesESilenciamentosDoExercicioMudamASituacao) {
    relacao->Carregar();
    // This row may already have warnings, but no impeditive finding, so the one seen later can
    // come just from the marking.
    const TLinhaContribuinte* transmitida =
        Procurar([](const TLinhaContribuinte& l) { return l.Transmitida && !l.Regras.TemImpeditivas(); });
    const TLinhaContribuinte* limpa =
        Procurar([](const TLinhaContribuinte& l) { return !l.Transmitida && !l.Regras.TemPendencias(); });
    ASSERT_NE(transmitida, nullptr);
    ASSERT_NE(limpa, nullptr);
    // The CPFs outlive the list, which is replaced twice below and takes its rows with it.
    const std::string cpfTransmitida = transmitida->Cpf.Digitos;
    const std::string cpfLimpa = limpa->Cpf.Digitos;
    // The count as it must be once the transmitted row has its marking. With 10 pending and that
    // row without findings this is 11; the other row's marking then makes 12, and silencing that
    // one brings it back to 11. If the row already had a warning, it is in the 10 and adds
    // nothing.
    const int pendentesAntes = relacao->Pendentes() + (transmitida->Regras.TemPendencias() ? 0 : 1);
    EXPECT_EQ(limpa->Situacao, TSituacaoDeclaracao::sdEmAndamento);

    // Open markings count as findings; a concluded one and one of another
    // exercise do not.
    TRepositorioMarcacoes marcacoes(armazem, "marcacoes.json");
    // An impeditive marking on a transmitted row colours its chip and adds to the count, yet the
    // row must keep its transmitted situation.
    marcacoes.Adicionar(cpfTransmitida, 2025, "Falta o informe do banco", "", "", TSeveridade::svImpeditiva,
                        {}, 0);
    // The id is kept because the key of the finding made from the marking is built on it.
    const std::string idLimpa =
        marcacoes.Adicionar(cpfLimpa, 2025, "Conferir aluguel", "", "Ana", TSeveridade::svAtencao, {}, 0);
    marcacoes.Concluir(
        marcacoes.Adicionar(cpfLimpa, 2025, "Ja resolvido", "", "", TSeveridade::svImpeditiva, {}, 0));
    marcacoes.Adicionar(cpfLimpa, 2024, "Do ano anterior", "", "", TSeveridade::svImpeditiva, {}, 0);

    // A new list rather than another load of the old one, so that the store is opened after the
    // markings were written.
    relacao = NovaRelacao();
    relacao->Carregar();
    const TLinhaContribuinte* t = Linha(cpfTransmitida);
    const TLinhaContribuinte* p = Linha(cpfLimpa);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(p, nullptr);
    // Findings move a row to the pending ones just while it is not transmitted; the exception is a
    // file that cannot be read.
    EXPECT_EQ(t->Situacao, TSituacaoDeclaracao::sdTransmitida);
    EXPECT_TRUE(t->Regras.TemImpeditivas());
    EXPECT_EQ(CorDoChip(*t, 6), TCorChip::ccErro);
    EXPECT_EQ(p->Situacao, TSituacaoDeclaracao::sdComPendencias);
    EXPECT_EQ(p->Regras.Impeditivas, 0);
    EXPECT_EQ(p->Regras.Atencoes, 1);
    EXPECT_EQ(CorDoChip(*p, 6), TCorChip::ccAtencao);
    EXPECT_EQ(relacao->Pendentes(), pendentesAntes + 1);

    // Silencing the marking's finding for this exercise brings the row back.
    std::string assinatura;
    // Silencing works by signature, not by key, so the finding is looked up by the key "manual#"
    // followed by the marking's id and its signature is taken from there.
    for (const TOcorrencia& o : p->Regras.Ocorrencias)
        if (o.Chave == "manual#" + idLimpa) assinatura = o.Assinatura;
    // Silencing an empty signature would let the test go on without touching the finding.
    ASSERT_FALSE(assinatura.empty());
    TRepositorioSilenciamentos(armazem, "silenciamentos.json")
        .Silenciar(cpfLimpa, 2025, assinatura, "ok", "Ana", 0);
    // From here until the next Linha call, p still points into the list just replaced and must not
    // be used.
    relacao = NovaRelacao();
    relacao->Carregar();
    p = Linha(cpfLimpa);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Situacao, TSituacaoDeclaracao::sdEmAndamento);
    // A silenced finding is still counted, apart from the impeditive ones and the warnings, but no
    // longer makes the row pending.
    EXPECT_EQ(p->Regras.Silenciadas, 1);
    EXPECT_EQ(relacao->Pendentes(), pendentesAntes);
}

// A store that cannot be read ends the load with an exception. An index that cannot be read is
// different: it leaves an empty list and a text.
TEST_F(RelacaoGerada, FalhaDoArmazemPassaAdiante) {
    armazem->falharLeitura = true;
    EXPECT_THROW(relacao->Carregar(), EQuenvar);
}

// ---- Without installations, with a broken index ----

TEST(RelacaoSemDados, SemInstalacaoEIndiceIlegivelDeixamALista) {
    TAmbientePgd ambiente;
    auto sistema = std::make_shared<TFileSystemRegistrado>();
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    const fs::path pasta = ambiente.Raiz() / "rfb";
    // The folder exists but holds no installation, which is the state of a first start with
    // nothing to list.
    fs::create_directories(pasta);

    TRelacaoDeclarantes relacao(sistema, armazem, pasta.string());
    relacao.Carregar();
    // Exercise 0 stands for no installation found.
    EXPECT_EQ(relacao.Exercicio(), 0);
    EXPECT_TRUE(relacao.Linhas().empty());
    EXPECT_EQ(relacao.TextoExercicio(), "Nenhuma instalacao do programa da Receita encontrada");
    EXPECT_EQ(relacao.TextoStatus(), "Informe a pasta do programa da Receita em Configuracoes para comecar.");
    // What the main window's status bar says of the folders, state by state.
    const auto estado = [&] { return EstadoDaBase(sistema, pasta.string()); };
    // Each call of estado looks at the folder again, so the same lambda follows the changes made
    // further down.
    EXPECT_EQ(estado().Texto, relacao.TextoStatus());
    // The count is -1 when there is nothing to count from, which keeps an unknown number apart
    // from an office with zero taxpayers.
    EXPECT_EQ(estado().Contribuintes, -1);

    // A good load, then the index breaks: the next load shows no old rows.
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 5;
    // The size check below counts on five declarants making exactly five rows, with none listed
    // twice.
    opcoes.Situacoes = false;
    const TResultadoGerador gerado = GerarInstalacoes(pasta, opcoes);
    relacao.Carregar();
    EXPECT_EQ(relacao.Linhas().size(), 5u);
    EXPECT_EQ(relacao.Exercicio(), 2025);
    EXPECT_EQ(estado().Texto, "Exercicio 2025  \xC2\xB7  ano-base 2024");
    EXPECT_EQ(estado().Contribuintes, 5);

    // The text breaks off inside an attribute, so the index exists but cannot be parsed.
    teste::Escrever(gerado.Instalacoes.at(0).ArquivoIndice, "<classe><item cpf=");
    relacao.Carregar();
    // The exercise is still known, because the installation is there; just its rows and the count
    // of pending ones are gone.
    EXPECT_EQ(relacao.Exercicio(), 2025);
    EXPECT_TRUE(relacao.Linhas().empty());
    EXPECT_EQ(relacao.Pendentes(), 0);
    TErroDominio erro;
    std::vector<TItemIndice> itens;
    // Reads the same index separately to get the error whose message the list has to pass on word
    // for word.
    ASSERT_FALSE(TLeitorRfb(sistema, pasta.string()).LerIndice(2025, itens, erro));
    EXPECT_EQ(relacao.TextoStatus(), erro.Mensagem);
    EXPECT_FALSE(erro.Mensagem.empty());
    EXPECT_EQ(estado().Texto, erro.Mensagem);
    EXPECT_EQ(estado().Contribuintes, -1);
    // The centre of the list says that the index could not be read and
    // where, not that the office has no taxpayer.
    const std::string falha = relacao.TextoFalhaIndice();
    // The text has two lines: a fixed sentence with the path, then the reader's message and its
    // detail with a space between them.
    EXPECT_EQ(falha, "Nao foi possivel ler o indice de declaracoes do programa da Receita: " +
                         gerado.Instalacoes.at(0).ArquivoIndice.string() + "\n" + erro.Mensagem + " " +
                         erro.Detalhe);
    // The load failed, so the list has no rows and the filter hides none. All three tabs must
    // still give the failure rather than say that no taxpayer was found.
    for (int aba = 0; aba < 3; ++aba) EXPECT_EQ(TextoVazioDaAba(SituacaoDaAba(aba), true, 0, falha), falha);

    // A missing index names its path once.
    fs::remove(gerado.Instalacoes.at(0).ArquivoIndice);
    relacao.Carregar();
    EXPECT_EQ(relacao.TextoFalhaIndice(),
              "Nao foi possivel ler o indice de declaracoes do programa da Receita: " +
                  gerado.Instalacoes.at(0).ArquivoIndice.string() +
                  "\nO exercicio 2025 esta instalado, mas sem base de declaracoes.");

    // A load that reads the index again has nothing to say.
    teste::Escrever(gerado.Instalacoes.at(0).ArquivoIndice, "<classe/>");
    // An empty root is a valid index without entries. The failure of the earlier loads must not
    // survive a load that worked.
    relacao.Carregar();
    EXPECT_EQ(relacao.TextoFalhaIndice(), "");
}

// ---- Filter, cells and texts over rows made by hand ----

TLinhaContribuinte NovaLinha(const std::string& cpf, const std::string& nome) {
    // What is not set here keeps its default. The filter test depends on that: a row made this way
    // counts as in progress.
    TLinhaContribuinte l;
    l.Cpf = TCpf::DeTexto(cpf);
    l.Nome = nome;
    return l;
}

// Runs two rows through a table of filters, then counts three rows per tab under the same kind of
// filter.
TEST(RelacaoFiltro, NomeCpfEGrupo) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos grupos(armazem, "grupos.json");
    const std::string familia = grupos.Criar("Familia", 0);
    grupos.Associar("11144477735", familia);

    const TLinhaContribuinte silva = NovaLinha("11144477735", "MARIA DA SILVA");
    const TLinhaContribuinte jose = NovaLinha("12345678909", "JOS\xC3\x89 SOUZA");
    struct Caso {
        const char* texto;
        TCampoBusca campo;
        std::string grupo;
        bool passaSilva;
        bool passaJose;
    };
    // Blank text passes everything, and spaces around the text are dropped. Names match in part
    // and without regard to case, but accents count: "jose" misses the name written with the
    // accent, which the bytes C3 89 stand for. CPF text may match anywhere, as 111.444 at the
    // start of 111.444.777-35 and 789-09 at the end of 123.456.789-09. Text without digits finds
    // no CPF. Group and text must both pass, and an unknown group passes nobody.
    const Caso casos[] = {
        {"", TCampoBusca::cbNome, "", true, true},
        {" \t\r\n", TCampoBusca::cbCpf, "", true, true},
        {"silva", TCampoBusca::cbNome, "", true, false},
        {"  Da Sil\t", TCampoBusca::cbNome, "", true, false},
        {"jose", TCampoBusca::cbNome, "", false, false},
        {"jos\xC3\x89", TCampoBusca::cbNome, "", false, true},
        {"111.444", TCampoBusca::cbCpf, "", true, false},
        {"789-09", TCampoBusca::cbCpf, "", false, true},
        {"abc", TCampoBusca::cbCpf, "", false, false},
        {"111", TCampoBusca::cbNome, "", false, false},
        {"", TCampoBusca::cbNome, familia, true, false},
        {"souza", TCampoBusca::cbNome, familia, false, false},
        {"", TCampoBusca::cbNome, "grupo-que-nao-existe", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " grupo " + c.grupo);
        const TFiltroRelacao filtro{c.grupo, c.texto, c.campo};
        EXPECT_EQ(PassaNoFiltro(silva, filtro, grupos), c.passaSilva);
        EXPECT_EQ(PassaNoFiltro(jose, filtro, grupos), c.passaJose);
    }

    // Counts per situation follow the filter.
    std::vector<TLinhaContribuinte> linhas{silva, jose, NovaLinha("52998224725", "ANA SILVA")};
    // Leaves the two rows named Silva in progress and this one alone among the transmitted.
    linhas[1].Situacao = TSituacaoDeclaracao::sdTransmitida;
    const TFiltroRelacao porSilva{"", "silva", TCampoBusca::cbNome};
    EXPECT_EQ(ContarNaSituacao(linhas, TSituacaoDeclaracao::sdEmAndamento, porSilva, grupos), 2);
    EXPECT_EQ(ContarNaSituacao(linhas, TSituacaoDeclaracao::sdTransmitida, porSilva, grupos), 0);
    EXPECT_EQ(ContarNaSituacao(linhas, TSituacaoDeclaracao::sdTransmitida, {}, grupos), 1);
    // Just one of the three rows belongs to the group, and it is in progress.
    EXPECT_EQ(ContarNaSituacao(linhas, TSituacaoDeclaracao::sdEmAndamento, {familia, "", {}}, grupos), 1);
    // What the filter hides, per situation.
    EXPECT_EQ(OcultasPeloFiltro(linhas, TSituacaoDeclaracao::sdTransmitida, porSilva, grupos), 1);
    // Hidden is what the tab holds minus what passes: two rows in progress and both named Silva
    // give 0, while the group lets one of the two through and gives 1. A tab without rows has none
    // to hide.
    EXPECT_EQ(OcultasPeloFiltro(linhas, TSituacaoDeclaracao::sdEmAndamento, porSilva, grupos), 0);
    EXPECT_EQ(OcultasPeloFiltro(linhas, TSituacaoDeclaracao::sdEmAndamento, {familia, "", {}}, grupos), 1);
    EXPECT_EQ(OcultasPeloFiltro(linhas, TSituacaoDeclaracao::sdComPendencias, porSilva, grupos), 0);
}

TEST(RelacaoCelulas, TextosCoresEImagens) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos grupos(armazem, "grupos.json");
    // Created in the reverse of alphabetical order, so that the cell "Familia, Prioritarios" shows
    // that the names are sorted.
    grupos.Associar("11144477735", grupos.Criar("Prioritarios", 0));
    grupos.Associar("11144477735", grupos.Criar("Familia", 0));

    TLinhaContribuinte l = NovaLinha("11144477735", "MARIA DA SILVA");
    l.Opcao = TOpcaoTributacao::otDescontoSimplificado;
    l.Tipo = TTipoDeclaracao::tdFinalEspolio;
    l.Resultado = TResultadoDeclaracao::rdARestituir;
    l.ImpostoRestituir = TValor::DeCentavos(123456);
    l.Recibo = "0123456789";
    l.Entrega = "31/12/2025 23:59:59";
    l.Regras.Impeditivas = 2;
    l.Regras.Atencoes = 3;

    // The row with next to nothing filled in shows what each column falls back to.
    const TLinhaContribuinte vazia = NovaLinha("52998224725", "ANA");
    const char* const travessao = "\xE2\x80\x94";
    struct Caso {
        int coluna;
        std::string cheia;
        std::string vazia;
    };
    // Columns 1 to 8 have text; -1, 0 and 9 must give an empty one and not fail. A missing receipt
    // or delivery shows the dash, a taxpayer without groups an empty cell. The 123456 cents set
    // above come out as 1.234,56.
    const Caso casos[] = {
        {-1, "", ""},
        {0, "", ""},
        {1, "E", TipoDeclaracaoLetra(TTipoDeclaracao::tdNaoInformado)},
        {2, "111.444.777-35", "529.982.247-25"},
        {3, "MARIA DA SILVA", "ANA"},
        {4, "Familia, Prioritarios", ""},
        {5, "A restituir 1.234,56", ResultadoDeclaracaoTexto(TResultadoDeclaracao::rdNaoInformado, {}, {})},
        {6, "2 impeditiva(s), 3 atencao", "sem pendencias"},
        {7, "0123456789", travessao},
        {8, "31/12/2025 23:59:59", travessao},
        {9, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        EXPECT_EQ(TextoDaCelula(l, c.coluna, grupos), c.cheia);
        EXPECT_EQ(TextoDaCelula(vazia, c.coluna, grupos), c.vazia);
    }

    struct Cor {
        TResultadoDeclaracao resultado;
        int impeditivas, atencoes, observacoes;
        TCorChip resultadoCor, pendenciasCor;
    };
    // Column 5 takes its colour from the result and column 6 from the worst finding. Observations
    // do not colour anything: four of them leave the chip as it is with none.
    const Cor cores[] = {
        {TResultadoDeclaracao::rdARestituir, 1, 0, 0, TCorChip::ccSucesso, TCorChip::ccErro},
        {TResultadoDeclaracao::rdAPagar, 0, 2, 0, TCorChip::ccAtencao, TCorChip::ccAtencao},
        {TResultadoDeclaracao::rdSemSaldo, 0, 0, 4, TCorChip::ccNenhuma, TCorChip::ccNenhuma},
        {TResultadoDeclaracao::rdNaoInformado, 0, 0, 0, TCorChip::ccNenhuma, TCorChip::ccNenhuma},
    };
    for (const Cor& c : cores) {
        SCOPED_TRACE(static_cast<int>(c.resultado));
        TLinhaContribuinte x;
        x.Resultado = c.resultado;
        x.Regras.Impeditivas = c.impeditivas;
        x.Regras.Atencoes = c.atencoes;
        x.Regras.Observacoes = c.observacoes;
        EXPECT_EQ(CorDoChip(x, 5), c.resultadoCor);
        EXPECT_EQ(CorDoChip(x, 6), c.pendenciasCor);
        // Columns without a chip, and those out of range, must come back without colour.
        for (int outra : {-1, 0, 4, 7, 9}) EXPECT_EQ(CorDoChip(x, outra), TCorChip::ccNenhuma);
    }

    // An option not informed has an image of its own, index 2, rather than sharing that of another
    // option.
    const std::pair<TOpcaoTributacao, int> imagens[] = {{TOpcaoTributacao::otDeducoesLegais, 0},
                                                        {TOpcaoTributacao::otDescontoSimplificado, 1},
                                                        {TOpcaoTributacao::otNaoInformada, 2}};
    for (const auto& [opcao, indice] : imagens) {
        TLinhaContribuinte x;
        x.Opcao = opcao;
        EXPECT_EQ(ImagemDoTipo(x), indice);
    }
}

TEST(RelacaoTextos, AbasStatusEExercicio) {
    // A tab number outside 0 to 2 falls back to the first tab's situation.
    const std::pair<int, TSituacaoDeclaracao> abas[] = {{0, TSituacaoDeclaracao::sdEmAndamento},
                                                        {1, TSituacaoDeclaracao::sdTransmitida},
                                                        {2, TSituacaoDeclaracao::sdComPendencias},
                                                        {3, TSituacaoDeclaracao::sdEmAndamento},
                                                        {-1, TSituacaoDeclaracao::sdEmAndamento}};
    for (const auto& [aba, situacao] : abas) {
        SCOPED_TRACE(aba);
        EXPECT_EQ(SituacaoDaAba(aba), situacao);
        // The way back holds just for real tabs: -1 gives the situation in progress, whose tab is
        // 0.
        if (aba >= 0 && aba <= 2) {
            EXPECT_EQ(AbaDaSituacao(situacao), aba);
        }
    }
    EXPECT_EQ(TituloDaAba(TSituacaoDeclaracao::sdEmAndamento, 12), "Em andamento (12)");
    EXPECT_EQ(TituloDaAba(TSituacaoDeclaracao::sdComPendencias, 0), "Com pendencias (0)");

    const std::string nenhum =
        "Nenhum contribuinte encontrado na base do programa da Receita para este exercicio.";
    // The flag tells a list without any row from a single empty tab. With other rows in the list
    // the first two tabs stay blank, while the pending tab explains itself in both cases.
    for (bool semLinhas : {true, false}) {
        const std::string pend = TextoVazioDaAba(TSituacaoDeclaracao::sdComPendencias, semLinhas);
        EXPECT_EQ(pend.rfind("Nenhuma pendencia nas declaracoes deste exercicio. Sao conferidas ", 0), 0u);
        EXPECT_EQ(TextoVazioDaAba(TSituacaoDeclaracao::sdEmAndamento, semLinhas), semLinhas ? nenhum : "");
        EXPECT_EQ(TextoVazioDaAba(TSituacaoDeclaracao::sdTransmitida, semLinhas), semLinhas ? nenhum : "");
    }
    // A tab the filter emptied says so, before what an empty tab says
    // otherwise; an index that could not be read comes before both.
    for (int aba = 0; aba < 3; ++aba) {
        SCOPED_TRACE(aba);
        const TSituacaoDeclaracao situacao = SituacaoDaAba(aba);
        EXPECT_EQ(TextoVazioDaAba(situacao, false, 2),
                  "O filtro esconde 2 contribuinte(s) desta aba. Limpe a pesquisa ou escolha \"Todos os "
                  "grupos\" para ve-los.");
        // Gives all three reasons at once, no rows, two hidden and a failed index, to show which
        // one wins.
        EXPECT_EQ(TextoVazioDaAba(situacao, true, 2, "indice"), "indice");
    }

    // With zero pending the first sentence is left out, not written with a 0.
    EXPECT_EQ(TextoStatusRelacao(0),
              "Somente leitura: nenhum arquivo do programa da Receita foi modificado.");
    EXPECT_EQ(TextoStatusRelacao(3),
              "3 declaracao(oes) com pendencia. Somente leitura: nenhum arquivo do programa "
              "da Receita foi modificado.");
    // The base year is a plain subtraction, even for the smallest exercise: 1 gives 0.
    EXPECT_EQ(TextoExercicioRelacao(1), "Exercicio 1  \xC2\xB7  ano-base 0");
}

TEST(RelacaoGrupos, ItensDoFiltroESelecaoPorPosicao) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    TRepositorioGrupos grupos(armazem, "grupos.json");
    const std::string b = grupos.Criar("Beta", 0);
    const std::string c = grupos.Criar("Gama", 0);
    grupos.Associar("11144477735", c);
    grupos.Associar("12345678909", c);

    auto itens = ItensDoFiltroDeGrupos(grupos);
    // Two groups make three items, because the first one stands for no group. Its empty id is what
    // the filter takes as every group.
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0].Texto, "Todos os grupos");
    EXPECT_EQ(itens[0].GrupoId, "");
    EXPECT_EQ(itens[1].Texto, "Beta (0)");
    EXPECT_EQ(itens[1].GrupoId, b);
    EXPECT_EQ(itens[2].Texto, "Gama (2)");

    // A group that sorts first moves the others down; the selection stays at
    // its position and so shows another group.
    grupos.Criar("Alfa", 0);
    // The items are a snapshot and have to be asked for again after a group is created. The order
    // is now all, Alfa, Beta, Gama.
    itens = ItensDoFiltroDeGrupos(grupos);
    ASSERT_EQ(itens.size(), 4u);
    // Position 2 was Gama before and is Beta now.
    const int mantido = IndiceMantido(2, static_cast<int>(itens.size()));
    EXPECT_EQ(mantido, 2);
    EXPECT_EQ(itens[mantido].GrupoId, b);

    // A position from 0 to the count minus one is kept; others go back to 0, the item for all
    // groups. With 4 items 3 stays, while 4 and -1 become 0.
    const std::tuple<int, int, int> posicoes[] = {{-1, 4, 0}, {0, 4, 0}, {3, 4, 3}, {4, 4, 0}, {2, 1, 0}};
    for (const auto& [anterior, quantidade, esperado] : posicoes)
        EXPECT_EQ(IndiceMantido(anterior, quantidade), esperado);
}

}  // namespace
}  // namespace quenvar
