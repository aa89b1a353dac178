/*
 * Checks the five-year view of one taxpayer, from files on disk to the exact words shown. The
 * loader tests generate whole installations, in some cases damage a file or store a marking, and
 * then call Carregar; the change has to come before the load that should see it. The text tests
 * need no files: they fill a year, a cash result or a finding by hand and compare strings, rows
 * and tones. In a series, index 0 is the exercise asked for and each next index goes one year
 * back. A gap or an unreadable file must stay distinct from an amount of zero throughout.
 */
#include "gestao/contribuinte.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "apoio/armazem_memoria.hpp"
#include "domain/declaracao.hpp"
#include "gerador/gerador.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TAmbientePgd;
using teste::TArmazemEmMemoria;
using teste::TFileSystemRegistrado;

// The dash shown where a cell has no value. It takes several bytes in UTF-8, so it is kept as a
// string and compared whole.
const std::string kTraco = "—";

// Whole reais to an amount, by way of cents: Reais(60) is 6000 cents, or 60,00.
TValor Reais(int64_t reais) {
    return TValor::DeCentavos(reais * 100);
}

// Generated installations of the given exercises under a temporary home, and a
// loader whose reader looks there.
struct TMontagem {
    TMontagem(std::vector<int> exercicios, bool situacoes, int declarantes = 12) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = std::move(exercicios);
        opcoes.Declarantes = declarantes;
        // A fixed seed keeps the generated taxpayers the same on each run, which matters to tests
        // that pick a declarant by position.
        opcoes.Semente = 5;
        opcoes.Situacoes = situacoes;
        // The generator writes under the same rfb folder that is handed to the loader below; if
        // the two paths differed, each year would look missing.
        gerado = GerarInstalacoes(ambiente.Raiz() / "rfb", opcoes);
        carregador =
            std::make_unique<TCarregadorContribuinte>(sistema, armazem, (ambiente.Raiz() / "rfb").string());
        // The clock is pinned to 1 June 2025, so results do not depend on the day the tests run.
        carregador->Relogio = [] { return TDataHora::DeCampos(2025, 6, 1, 12).Valor; };
    }
    // Finds a declarant by position among those of one exercise, in the order they were generated.
    // The reference points into gerado and is good for as long as this object lives. A missing one
    // throws, so a wrong setup fails at once instead of testing an empty record.
    const TDeclaranteGerado& Declarante(int exercicio, size_t indice = 0) const {
        size_t n = 0;
        // The counter sits after the && and therefore advances just on entries of the wanted
        // exercise: index 1 means the second of that year, whatever comes between.
        for (const auto& d : gerado.Declarantes)
            if (d.Exercicio == exercicio && n++ == indice) return d;
        throw std::runtime_error("declarante ausente");
    }

    // Members are built in this order and destroyed in reverse. The temporary home comes first
    // because the constructor body generates files inside it, and it outlives the loader that
    // reads them.
    TAmbientePgd ambiente;
    TResultadoGerador gerado;
    std::shared_ptr<TFileSystemRegistrado> sistema = std::make_shared<TFileSystemRegistrado>();
    std::shared_ptr<TArmazemEmMemoria> armazem = std::make_shared<TArmazemEmMemoria>();
    std::unique_ptr<TCarregadorContribuinte> carregador;
};

TEST(TCarregadorContribuinte, CincoAnosComDadosNewestFirst) {
    TMontagem m({2021, 2022, 2023, 2024, 2025}, false, 3);
    // Any declarant of 2025 would do, provided the same CPF was generated in all five exercises;
    // the assertion on ComDados in the loop catches it if not.
    const TDeclaranteGerado& d = m.Declarante(2025, 1);
    const TSerieContribuinte serie = m.carregador->Carregar(TCpf::DeTexto(d.Cpf), 2025);

    for (int i = 0; i < AnosDaSerie; ++i) {
        SCOPED_TRACE(i);
        const TAnoDaSerie& ano = serie[i];
        EXPECT_EQ(ano.Exercicio, 2025 - i);
        EXPECT_EQ(ano.AnoBase, 2024 - i);
        ASSERT_TRUE(ano.ComDados());
        // The expected totals come from the generator's own record of that CPF and exercise, not
        // from a second reading of the XML, so a mistake in the reader cannot cancel itself out.
        TDeclaranteGerado esperado;
        for (const auto& g : m.gerado.Declarantes)
            if (g.Cpf == d.Cpf && g.Exercicio == ano.Exercicio) esperado = g;
        EXPECT_EQ(ano.Bens, TValor::De(esperado.TotalBensAtual));
        EXPECT_EQ(ano.Dividas, TValor::De(esperado.TotalDividasAtual));
        // Net worth is compared in raw units, as both generated totals are integers in the unit of
        // TValor::De; no rounding enters.
        EXPECT_EQ(ano.PatrimonioLiquido.ComoNumero(), esperado.TotalBensAtual - esperado.TotalDividasAtual);
        EXPECT_TRUE(ano.Caixa.TemDados);
        EXPECT_TRUE(ano.Caixa.Sobra.Informado);
        // A receipt matches just when the declaration carries its number and receipt files were
        // generated too; either one alone is not enough.
        EXPECT_EQ(ano.ReciboConfere, !esperado.NumRecibo.empty() && !esperado.Recibos.empty());
        const auto celulas = CelulasSerie(ano);
        EXPECT_EQ(celulas[0], std::to_string(2024 - i));
        EXPECT_EQ(celulas[1], std::to_string(2025 - i));
        EXPECT_EQ(celulas[3], ano.Bens.Formatar());
        // Column 10 tells the outcome of the rules, so a year with data has some text there even
        // when nothing was found.
        EXPECT_NE(celulas[10], kTraco);
    }
    EXPECT_EQ(AnosComDados(serie), 5);
    // Each index and each declaration is read once, though every year is
    // also the previous year of the one after it.
    const auto& lidos = m.sistema->arquivosLidos;
    // A set drops repeats, so equal sizes mean no path was opened twice.
    EXPECT_EQ(std::set<fs::path>(lidos.begin(), lidos.end()).size(), lidos.size());
    // Five indexes plus five declarations make 10. The bound is a minimum, so other files may be
    // read as long as none repeats; it also stops the check above from passing on an empty list.
    EXPECT_GE(lidos.size(), 10u);
    EXPECT_EQ(TextoPeriodo(serie), "Anos-base 2020 a 2024  ·  exercicios 2021 a 2025  ·  5 de 5 com dados");
    EXPECT_EQ(TextoAvisoSerie(serie), "Serie completa: os 5 anos-base tem declaracao com dados.");
}

// With a single exercise installed, the other four must be gaps: no amounts, no findings and a
// neutral tone, since a year nobody has on this computer is not an error.
TEST(TCarregadorContribuinte, SoOExercicioAbertoDeixaQuatroLacunas) {
    TMontagem m({2025}, false, 2);
    const TDeclaranteGerado& d = m.Declarante(2025);
    const TSerieContribuinte serie = m.carregador->Carregar(TCpf::DeTexto(d.Cpf), 2025);

    ASSERT_TRUE(serie[0].ComDados());
    // The wealth step ran without a previous declaration and the rules were evaluated.
    EXPECT_FALSE(serie[0].Regras.Resumo().empty());
    EXPECT_NE(CelulasSerie(serie[0])[10], kTraco);
    for (int i = 1; i < AnosDaSerie; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(serie[i].Situacao, TSituacaoLeitura::slNaoEncontrada);
        EXPECT_FALSE(serie[i].Bens.Informado);
        EXPECT_TRUE(serie[i].Regras.Ocorrencias.empty());
        const auto celulas = CelulasSerie(serie[i]);
        EXPECT_EQ(celulas[2], "Sem dados neste computador");
        // Columns 0 and 1 hold the years and 2 the situation, which a gap still shows; the dashes
        // run from 3 to 11.
        for (int c = 3; c < 12; ++c) EXPECT_EQ(celulas[c], kTraco) << "coluna " << c;
        EXPECT_EQ(TomSituacaoAno(serie[i]), TTomTexto::ttSecundario);
    }
    EXPECT_EQ(TextoPeriodo(serie), "Anos-base 2020 a 2024  ·  exercicios 2021 a 2025  ·  1 de 5 com dados");
    EXPECT_EQ(
        TextoAvisoSerie(serie),
        "Exercicios sem dados aparecem como lacuna, nunca como zero. Para preencher, importe a declaracao "
        "daquele ano no programa da Receita.");
}

// A declaration whose assets add up beyond any amount (a damaged file) is a
// year whose file could not be read, with that reason, as in the declarant
// list: the other years keep their figures and the window opens.
TEST(TCarregadorContribuinte, AnoComValoresForaDaFaixaDizPorQueEOsOutrosSeguem) {
    // Damages first the exercise being opened and then the one before it. The second case matters
    // because 2024 also serves as the previous year of 2025, which must keep its own figures and
    // rules.
    for (const int enorme : {2025, 2024}) {
        SCOPED_TRACE(enorme);
        // A new installation for each round, because the XML is overwritten on disk and the damage
        // would otherwise carry over to the next one.
        TMontagem m({2023, 2024, 2025}, false, 2);
        const TDeclaranteGerado& d = m.Declarante(2025);
        for (const TDeclaranteGerado& outro : m.gerado.Declarantes)
            if (outro.Cpf == d.Cpf && outro.Exercicio == enorme)
                teste::Escrever(outro.ArquivoXml,
                                teste::ComBensForaDaFaixa(teste::LerTexto(outro.ArquivoXml)));
        const TSerieContribuinte serie = m.carregador->Carregar(TCpf::DeTexto(d.Cpf), 2025);
        // Just the three generated exercises are walked; indexes 3 and 4, for 2022 and 2021, are
        // plain gaps.
        for (int i = 0; i < 3; ++i) {
            const TAnoDaSerie& ano = serie[i];
            SCOPED_TRACE(ano.Exercicio);
            if (ano.Exercicio == enorme) {
                EXPECT_TRUE(ano.Ilegivel());
                EXPECT_EQ(TextoSituacaoAno(ano), "Valores fora da faixa");
                EXPECT_FALSE(ano.Bens.Informado);
                EXPECT_EQ(CelulasSerie(ano)[3], kTraco);
            } else {
                EXPECT_TRUE(ano.ComDados());
                EXPECT_TRUE(ano.Bens.Informado);
                EXPECT_FALSE(ano.Regras.Resumo().empty());
            }
        }
        // The sentence is searched for inside the notice instead of compared whole, because the
        // two missing exercises add their own advice on importing.
        EXPECT_NE(TextoAvisoSerie(serie).find("O arquivo do exercicio " + std::to_string(enorme) +
                                              " esta neste computador, mas nao pode ser lido: Valores fora "
                                              "da faixa."),
                  std::string::npos)
            << TextoAvisoSerie(serie);
    }
}

// A year whose declaration is on this computer but cannot be read (another
// entry at its name, a folder the user may not list, an index that cannot be
// read) names why in its row and the notice, and is never a year to import.
TEST(TCarregadorContribuinte, AnoQueNaoSeLeDizPorQueEmVezDeMandarImportar) {
    // Each value is one way of making exercise 2024 unreadable: two replace the declaration with a
    // folder, one closes the taxpayer's folder, and two spoil the index of the whole exercise.
    enum TDano { PastaNoNome, PastaNoRascunho, PastaFechada, IndiceCortado, PastaNoIndice };
    struct Caso {
        const char* nome;
        TDano dano;  // done to exercise 2024
        std::string situacao;
        std::string conselho;
    };
    const Caso casos[] = {
        {"pasta no lugar do arquivo", PastaNoNome, "Erro ao ler o arquivo",
         "Tente de novo; se o erro continuar, verifique o arquivo e o disco."},
        {"pasta no lugar do rascunho", PastaNoRascunho, "Erro ao ler o arquivo",
         "Tente de novo; se o erro continuar, verifique o arquivo e o disco."},
        {"pasta do contribuinte fechada", PastaFechada, "Sem permissao para ler o arquivo",
         "Verifique as permissoes de leitura do arquivo."},
        {"indice cortado ao meio", IndiceCortado, "Indice de declaracoes ilegivel",
         "Verifique o arquivo iddeclaracoes.xml do programa da Receita daquele exercicio."},
        {"pasta no lugar do indice", PastaNoIndice, "Indice de declaracoes ilegivel",
         "Verifique o arquivo iddeclaracoes.xml do programa da Receita daquele exercicio."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // root lists what the modes forbid.
        if (c.dano == PastaFechada && ::geteuid() == 0) continue;
        // The sixth taxpayer's declarations are drafts, the first's were sent.
        TMontagem m({2021, 2022, 2023, 2024, 2025}, false, 6);
        const TDeclaranteGerado& d = m.Declarante(2025, c.dano == PastaNoRascunho ? 5 : 0);
        fs::path arquivo;
        for (const TDeclaranteGerado& outro : m.gerado.Declarantes)
            if (outro.Cpf == d.Cpf && outro.Exercicio == 2024) {
                arquivo = outro.ArquivoXml;
                // Checks the premise of the case: the chosen taxpayer has no receipt number
                // exactly when a draft is meant. If the generator changed its order, this would
                // fail here instead of testing the wrong kind of file.
                EXPECT_EQ(outro.NumRecibo.empty(), c.dano == PastaNoRascunho);
            }
        // Stops before the damage is done if no 2024 file was found, as the steps below remove and
        // replace whatever this path names.
        ASSERT_FALSE(arquivo.empty());
        if (c.dano == PastaNoNome || c.dano == PastaNoRascunho) {
            // The file has to go first, since a directory cannot be created over it. The name then
            // exists but cannot be read as a file, which differs from a missing declaration.
            fs::remove(arquivo);
            fs::create_directory(arquivo);
        } else if (c.dano == PastaFechada) {
            // Closes the folder that holds the declaration, not the file itself, so the loader is
            // stopped while listing it.
            fs::permissions(arquivo.parent_path(), fs::perms::none);
        } else {
            // The index lies one level above the taxpayer's folder, hence two steps up from the
            // XML.
            const fs::path indice = arquivo.parent_path().parent_path() / "iddeclaracoes.xml";
            if (c.dano == IndiceCortado) {
                const std::string texto = teste::LerTexto(indice);
                // Half of the text leaves a file that opens normally but whose XML breaks off in
                // the middle.
                teste::Escrever(indice, texto.substr(0, texto.size() / 2));
            } else {
                fs::remove(indice);
                fs::create_directory(indice);
            }
        }

        const TSerieContribuinte serie = m.carregador->Carregar(TCpf::DeTexto(d.Cpf), 2025);
        // Index 1 is exercise 2024, the one damaged; the other four must still load, as the count
        // below confirms.
        EXPECT_TRUE(serie[1].Ilegivel());
        EXPECT_EQ(TextoSituacaoAno(serie[1]), c.situacao);
        EXPECT_EQ(CelulasSerie(serie[1])[2], c.situacao);
        EXPECT_EQ(TomSituacaoAno(serie[1]), TTomTexto::ttErro);
        EXPECT_EQ(AnosComDados(serie), 4);
        // All the other years have data, so the notice has the sentence about gaps and the reason
        // for 2024 but no invitation to import anything.
        EXPECT_EQ(
            TextoAvisoSerie(serie),
            "Exercicios sem dados aparecem como lacuna, nunca como zero.\r\nO arquivo do exercicio 2024 "
            "esta neste computador, mas nao pode ser lido: " +
                c.situacao + ". " + c.conselho);
    }
}

// Generates declarants in varied states and compares the situation text of each with what its
// state should produce. For states that are readable, the expected text is worked out from a
// separate reading of the same declaration.
TEST(TCarregadorContribuinte, CadaSituacaoDeLeituraTemSeuTexto) {
    TMontagem m({2025}, true, 24);
    // A second reader over the same files, independent of the loader, that supplies the receipt
    // data expected in the default branch.
    TLeitorRfb leitor(m.sistema, (m.ambiente.Raiz() / "rfb").string());
    std::set<TCasoGerado> vistos;
    for (const TDeclaranteGerado& d : m.gerado.Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
        vistos.insert(d.Caso);
        const TSerieContribuinte serie = m.carregador->Carregar(TCpf::DeTexto(d.Cpf), 2025);
        const TAnoDaSerie& ano = serie[0];
        std::string esperado;
        switch (d.Caso) {
            case TCasoGerado::cgVazia:
                esperado = "Declaracao em branco";
                break;
            // Without a file, or with a receipt that no index entry leads to, the taxpayer counts
            // as not found; a receipt alone is not a declaration.
            case TCasoGerado::cgSemArquivo:
            case TCasoGerado::cgReciboSemIndice:
                esperado = "Sem dados neste computador";
                break;
            case TCasoGerado::cgXmlInvalido:
                esperado = "Arquivo incompleto";
                break;
            case TCasoGerado::cgIlegivel:
                esperado = "Sem permissao para ler o arquivo";
                break;
            default: {
                const TLeituraDeclaracao leitura = leitor.LerDeclaracao(2025, TCpf::DeTexto(d.Cpf));
                // The order counts: a receipt that does not match means a draft even if a date was
                // read, and a matching one without a date drops the date from the text.
                if (!leitura.ReciboConfere)
                    esperado = "Em elaboracao";
                else if (leitura.DataRecibo.Informada)
                    esperado = "Transmitida em " + leitura.DataRecibo.FormatarData();
                else
                    esperado = "Transmitida";
                EXPECT_EQ(ano.DataRecibo, leitura.DataRecibo.FormatarDataHora());
                EXPECT_EQ(ano.NumRecibo, leitura.NumRecibo);
            }
        }
        EXPECT_EQ(TextoSituacaoAno(ano), esperado);
        EXPECT_EQ(CelulasSerie(ano)[2], esperado);
        // This takes in blank and unreadable declarations as well as missing ones: none may show a
        // cash surplus, and the cell in column 9 stays a dash.
        if (!ano.ComDados()) {
            EXPECT_FALSE(ano.Caixa.Sobra.Informado);
            EXPECT_EQ(CelulasSerie(ano)[9], kTraco);
        }
    }
    // Guards the loop itself: all nine states must have come up among the 24 declarants, otherwise
    // some branch above would have gone untested in silence.
    EXPECT_EQ(vistos.size(), 9u);
}

TEST(TCarregadorContribuinte, MarcacoesESilenciamentosGravadosEntramNasPendencias) {
    TMontagem m({2024, 2025}, false, 2);
    const TDeclaranteGerado& d = m.Declarante(2025);
    const TCpf cpf = TCpf::DeTexto(d.Cpf);
    // The id returned here is what ties the stored marking to its finding, whose key is built as
    // manual# followed by that id.
    const std::string id = m.carregador->Marcacoes().Adicionar(
        d.Cpf, 2025, "Falta o informe do banco", "", "Ana", TSeveridade::svImpeditiva, TDataHora::Vazia(), 0);
    // A marking of another exercise stays out of this year.
    m.carregador->Marcacoes().Adicionar(d.Cpf, 2024, "Outro ano", "", "", TSeveridade::svAtencao,
                                        TDataHora::Vazia(), 0);

    TSerieContribuinte serie = m.carregador->Carregar(cpf, 2025);
    // Points into the findings of the current series, so it may be used only until serie is
    // assigned again further down. The signature is read from it before that happens.
    const TOcorrencia* manual = nullptr;
    for (const auto& oc : serie[0].Regras.Ocorrencias)
        if (oc.Chave == "manual#" + id) manual = &oc;
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->Titulo, "Falta o informe do banco");
    EXPECT_EQ(ChaveManual(*manual), id);
    EXPECT_FALSE(manual->Silenciada);
    for (const auto& oc : serie[1].Regras.Ocorrencias) EXPECT_NE(oc.Titulo, "Falta o informe do banco");

    // Silencing the finding by its signature marks it on the next load; the
    // count of the tab still includes it.
    const int antes = serie[0].Regras.Quantidade();
    m.carregador->Silenciamentos().Silenciar(d.Cpf, 2025, manual->Assinatura, "visto", "", 0);
    // The new load is what applies the silencing; the findings loaded earlier are not updated by
    // it.
    serie = m.carregador->Carregar(cpf, 2025);
    ASSERT_EQ(serie[0].Regras.Quantidade(), antes);
    // The finding is looked up again by key because the earlier pointer belonged to the series
    // just replaced.
    bool silenciada = false;
    for (const auto& oc : serie[0].Regras.Ocorrencias)
        if (oc.Chave == "manual#" + id) silenciada = oc.Silenciada;
    EXPECT_TRUE(silenciada);
    EXPECT_EQ(CabecalhoPendencias(&serie[0], 16).Aba, "Pendencias (" + std::to_string(antes) + ")");

    // A concluded marking is gone after the next load.
    m.carregador->Marcacoes().Concluir(id);
    serie = m.carregador->Carregar(cpf, 2025);
    // Exactly one finding fewer: concluding the marking removes its own entry and leaves those
    // raised by the rules.
    EXPECT_EQ(serie[0].Regras.Quantidade(), antes - 1);
}

TEST(ResumoDoAno, CopiaCadaCampoDoModelo) {
    TDeclaracao decl;
    // Short names for the parts of the declaration that feed the summary. They are references, so
    // the assignments below fill decl itself.
    auto& rtd = decl.Resumo.RendimentosTributaveisDeducoes;
    auto& calc = decl.Resumo.CalculoImposto;
    auto& pago = decl.ImpostoPago;
    auto& acm = decl.RendAcm;
    int64_t n = 0;
    // Every source field gets its own amount, so a swapped copy shows.
    auto proximo = [&] { return Reais(++n); };
    // The amounts follow the order of these lines, and the numbers at the right are the ones the
    // table below expects. A new line in the middle shifts every later amount, so the comments and
    // the table have to move with it.
    rtd.rendRecebidoPJTitular = proximo();                    // 1
    rtd.rendRecebidoPJDependentes = proximo();                // 2
    // The holder and the dependants are filled through different fields, totalPessoaFisica here
    // and totalAlugueis next. The summary has to use the total of the record to get both right;
    // copying one fixed field would miss one of them.
    decl.RendPFTitular.totalPessoaFisica = proximo();         // 3
    decl.RendPFDependentes.totalAlugueis = proximo();         // 4
    acm.totaisRendRecebidoTitular = proximo();                // 5
    acm.totaisRendRecebidoDependente = proximo();             // 6
    rtd.rendTributavelAR = proximo();                         // 7
    rtd.totalRendimentos = proximo();                         // 8
    rtd.previdenciaOficial = proximo();                       // 9
    // Holder and dependant amounts for this contribution share a single summary field, so 10 + 11
    // must come out as 21 in the table.
    acm.totaisContribuicaoPrevOficialTitular = proximo();     // 10
    acm.totaisContribuicaoPrevOficialDependente = proximo();  // 11
    rtd.previdencia = proximo();                              // 12
    rtd.dependentes = proximo();                              // 13
    rtd.despesasInstrucao = proximo();                        // 14
    rtd.despesasMedicas = proximo();                          // 15
    rtd.pensaoAlimenticia = proximo();                        // 16
    acm.totaisPensaoAlimenticiaTitular = proximo();           // 17
    rtd.pensaoCartoral = proximo();                           // 18
    rtd.livroCaixa = proximo();                               // 19
    rtd.totalDeducoes = proximo();                            // 20
    calc.baseCalculo = proximo();                             // 21
    calc.impostoDevido = proximo();                           // 22
    calc.deducaoIncentivo = proximo();                        // 23
    // Here the names differ between the two sides: imposto is copied to ImpostoDevidoI, while
    // impostoDevido goes to ImpostoDevido.
    calc.imposto = proximo();                                 // 24
    calc.impostoDevidoRRA = proximo();                        // 25
    calc.aliquotaEfetiva = proximo();                         // 26
    calc.impostoRestituir = proximo();                        // 27
    calc.saldoImpostoPagar = proximo();                       // 28
    pago.impostoRetidoFonteTitular = proximo();               // 29
    pago.impostoRetidoFonteDependentes = proximo();           // 30
    pago.carneLeaoTitular = proximo();                        // 31
    pago.carneLeaoDependentes = proximo();                    // 32
    pago.impostoComplementar = proximo();                     // 33
    pago.impostoPagoExterior = proximo();                     // 34
    calc.totalImpostoPago = proximo();                        // 35

    const TResumoDoAno r = ResumoDoAno(decl);
    struct Caso {
        const char* nome;
        // A pointer to a member lets one loop read a different field of the same summary for each
        // row.
        TValor TResumoDoAno::*campo;
        int64_t reais;
    };
    const Caso casos[] = {
        {"RendPJTitular", &TResumoDoAno::RendPJTitular, 1},
        {"RendPJDependentes", &TResumoDoAno::RendPJDependentes, 2},
        {"RendPFTitular", &TResumoDoAno::RendPFTitular, 3},
        {"RendPFDependentes", &TResumoDoAno::RendPFDependentes, 4},
        {"RendAcmTitular", &TResumoDoAno::RendAcmTitular, 5},
        {"RendAcmDependentes", &TResumoDoAno::RendAcmDependentes, 6},
        {"RendAtividadeRural", &TResumoDoAno::RendAtividadeRural, 7},
        {"TotalRendimentos", &TResumoDoAno::TotalRendimentos, 8},
        {"PrevidenciaOficial", &TResumoDoAno::PrevidenciaOficial, 9},
        {"PrevidenciaOficialAcm", &TResumoDoAno::PrevidenciaOficialAcm, 21},
        {"PrevidenciaComplementar", &TResumoDoAno::PrevidenciaComplementar, 12},
        {"Dependentes", &TResumoDoAno::Dependentes, 13},
        {"DespesasInstrucao", &TResumoDoAno::DespesasInstrucao, 14},
        {"DespesasMedicas", &TResumoDoAno::DespesasMedicas, 15},
        {"PensaoJudicial", &TResumoDoAno::PensaoJudicial, 16},
        {"PensaoJudicialAcm", &TResumoDoAno::PensaoJudicialAcm, 17},
        {"PensaoEscritura", &TResumoDoAno::PensaoEscritura, 18},
        {"LivroCaixa", &TResumoDoAno::LivroCaixa, 19},
        {"TotalDeducoes", &TResumoDoAno::TotalDeducoes, 20},
        {"BaseCalculo", &TResumoDoAno::BaseCalculo, 21},
        {"ImpostoDevido", &TResumoDoAno::ImpostoDevido, 22},
        {"DeducaoIncentivo", &TResumoDoAno::DeducaoIncentivo, 23},
        {"ImpostoDevidoI", &TResumoDoAno::ImpostoDevidoI, 24},
        {"ImpostoDevidoRRA", &TResumoDoAno::ImpostoDevidoRRA, 25},
        {"AliquotaEfetiva", &TResumoDoAno::AliquotaEfetiva, 26},
        {"ImpostoRestituir", &TResumoDoAno::ImpostoRestituir, 27},
        {"SaldoImpostoPagar", &TResumoDoAno::SaldoImpostoPagar, 28},
        {"RetidoFonteTitular", &TResumoDoAno::RetidoFonteTitular, 29},
        {"RetidoFonteDependentes", &TResumoDoAno::RetidoFonteDependentes, 30},
        {"CarneLeaoTitular", &TResumoDoAno::CarneLeaoTitular, 31},
        {"CarneLeaoDependentes", &TResumoDoAno::CarneLeaoDependentes, 32},
        {"ImpostoComplementar", &TResumoDoAno::ImpostoComplementar, 33},
        {"ImpostoPagoExterior", &TResumoDoAno::ImpostoPagoExterior, 34},
        {"TotalImpostoPago", &TResumoDoAno::TotalImpostoPago, 35},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Reads the field the row points to and compares it with the amount given to its source;
        // the trace names the field when it fails.
        EXPECT_EQ(r.*c.campo, Reais(c.reais));
    }
    // An amount absent from the declaration stays absent.
    EXPECT_FALSE(ResumoDoAno(TDeclaracao()).BaseCalculo.Informado);
}

TEST(TextosDaSerie, SituacaoDescobertoEResultado) {
    TAnoDaSerie ano;
    ano.Exercicio = 2025;
    ano.AnoBase = 2024;
    struct Caso {
        TSituacaoLeitura situacao;
        TMotivoLeitura motivo;
        bool confere;
        const char* data;
        const char* texto;
        TTomTexto tom;
    };
    const TMotivoLeitura nenhum = TMotivoLeitura::mlNenhum;
    // A file there but unreadable takes the error colour and the reader's
    // reason: it is never mistaken for a year without data.
    const Caso casos[] = {
        {TSituacaoLeitura::slOk, nenhum, true, "30/04/2025 18:22:05", "Transmitida em 30/04/2025",
         TTomTexto::ttSucesso},
        {TSituacaoLeitura::slOk, nenhum, true, "", "Transmitida", TTomTexto::ttSucesso},
        {TSituacaoLeitura::slOk, nenhum, false, "30/04/2025 18:22:05", "Em elaboracao", TTomTexto::ttAtencao},
        {TSituacaoLeitura::slVazia, nenhum, true, "", "Declaracao em branco", TTomTexto::ttSecundario},
        {TSituacaoLeitura::slNaoEncontrada, nenhum, false, "", "Sem dados neste computador",
         TTomTexto::ttSecundario},
        {TSituacaoLeitura::slErroLeitura, TMotivoLeitura::mlEmUso, false, "", "Arquivo em uso pelo PGD",
         TTomTexto::ttErro},
        {TSituacaoLeitura::slErroLeitura, TMotivoLeitura::mlSemPermissao, false, "",
         "Sem permissao para ler o arquivo", TTomTexto::ttErro},
        {TSituacaoLeitura::slXmlInvalido, TMotivoLeitura::mlIncompleto, false, "", "Arquivo incompleto",
         TTomTexto::ttErro},
        {TSituacaoLeitura::slXmlInvalido, TMotivoLeitura::mlNaoXml, false, "", "Arquivo nao e XML",
         TTomTexto::ttErro},
        {TSituacaoLeitura::slXmlInvalido, nenhum, false, "", "Arquivo ilegivel", TTomTexto::ttErro},
        {static_cast<TSituacaoLeitura>(9), nenhum, false, "", "—", TTomTexto::ttSecundario},
    };
    // One year object is reused, so each row sets all four inputs. The date counts just when the
    // receipt matches and is cut to its day part; a blank declaration stays blank even with a
    // matching receipt; and a situation outside the known values falls back to a neutral dash.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        ano.Situacao = c.situacao;
        ano.Motivo = c.motivo;
        ano.ReciboConfere = c.confere;
        ano.DataRecibo = c.data;
        EXPECT_EQ(TextoSituacaoAno(ano), c.texto);
        EXPECT_EQ(TomSituacaoAno(ano), c.tom);
    }

    // The last row left an unknown situation behind, so the year is made readable again before its
    // cells are checked.
    ano.Situacao = TSituacaoLeitura::slOk;
    ano.Caixa.Sobra = Reais(100);
    // A shortfall of zero reads as nao instead of 0,00. Once there is one, column 9 shows it as a
    // positive amount while column 8 keeps the negative surplus: 1.234,00 against -1.234,00.
    ano.Caixa.Descoberto = TValor::Zero();
    EXPECT_EQ(CelulasSerie(ano)[9], "nao");
    ano.Caixa.Sobra = Reais(-1234);
    ano.Caixa.Descoberto = Reais(1234);
    EXPECT_EQ(CelulasSerie(ano)[9], "1.234,00");
    EXPECT_EQ(CelulasSerie(ano)[8], "-1.234,00");
    // An absent amount of a year with data is a dash, never a zero.
    EXPECT_EQ(CelulasSerie(ano)[3], kTraco);
    ano.Resultado = TResultadoDeclaracao::rdAPagar;
    ano.Resumo.SaldoImpostoPagar = Reais(500);
    // The cell must equal the shared caption for results, so the expected text is obtained from
    // that function instead of being repeated here. The amount to refund is still absent at this
    // point.
    EXPECT_EQ(CelulasSerie(ano)[11], ResultadoDeclaracaoTexto(ano.Resultado, ano.Resumo.ImpostoRestituir,
                                                              ano.Resumo.SaldoImpostoPagar));
    // Headers and cells are separate lists joined by position: column 5 here has to describe cell
    // 5 of CelulasSerie, so a column added to one must be added to the other at the same place.
    EXPECT_EQ(ColunasSerie()[5].Titulo, std::string("Patrimonio liquido"));
    EXPECT_TRUE(ColunasSerie()[9].Direita);
    EXPECT_FALSE(ColunasSerie()[10].Direita);
}

// The span of years in the title covers the whole series, gaps included; just the count changes
// with the data. Exercises 2025 and 2022 have it at first, giving 2 of 5.
TEST(TextosDaSerie, TituloDoGraficoContaOsAnosComDados) {
    TSerieContribuinte serie{};
    for (int i = 0; i < AnosDaSerie; ++i) {
        serie[i].Exercicio = 2025 - i;
        serie[i].AnoBase = 2024 - i;
        serie[i].Situacao = TSituacaoLeitura::slNaoEncontrada;
    }
    serie[0].Situacao = TSituacaoLeitura::slOk;
    serie[3].Situacao = TSituacaoLeitura::slOk;
    EXPECT_EQ(TituloGraficoSerie(serie), "Patrimonio de 2020 a 2024  ·  2 de 5 exercicios com dados");
    for (TAnoDaSerie& ano : serie) ano.Situacao = TSituacaoLeitura::slOk;
    EXPECT_EQ(TituloGraficoSerie(serie), "Patrimonio de 2020 a 2024  ·  5 de 5 exercicios com dados");
}

// A year whose file is there but could not be read is never sent to be
// imported: the notice names it with its row's reason and what to do.
TEST(TextosDaSerie, AvisoNomeiaOArquivoIlegivelEmVezDeMandarImportar) {
    using S = TSituacaoLeitura;
    using M = TMotivoLeitura;
    // The notice depends on these two values per year, so the cases below are written as five of
    // them, newest first.
    struct Ano {
        S situacao;
        M motivo;
    };
    const Ano ok{S::slOk, M::mlNenhum};
    const Ano falta{S::slNaoEncontrada, M::mlNenhum};
    const Ano branco{S::slVazia, M::mlNenhum};
    const Ano cortado{S::slXmlInvalido, M::mlIncompleto};
    const Ano texto{S::slXmlInvalido, M::mlNaoXml};
    const Ano emUso{S::slErroLeitura, M::mlEmUso};
    const Ano proibido{S::slErroLeitura, M::mlSemPermissao};
    const std::string lacuna = "Exercicios sem dados aparecem como lacuna, nunca como zero.";
    const std::string importar =
        lacuna + " Para preencher, importe a declaracao daquele ano no programa da Receita.";
    // Used when gaps and unreadable files occur together. It speaks of an exercise with no
    // declaration on this computer, so the reader does not take the advice to import as meant for
    // the damaged one.
    const std::string importarOutros =
        lacuna +
        " Para preencher um exercicio sem declaracao neste computador, importe-a no programa da "
        "Receita.";
    const std::string gravar = "Abra a declaracao no programa da Receita e grave-a de novo.";
    struct Caso {
        std::array<Ano, AnosDaSerie> anos;  // exercises 2025 down to 2021
        std::string aviso;
    };
    // A blank declaration gets the same advice as a missing one. Two files with the same reason
    // share one sentence, as for 2025 and 2023. With different reasons the notice points to the
    // Situacao column and lists each remedy once: in the last row 2024 and 2022 both need saving
    // again, and that advice appears a single time.
    const Caso casos[] = {
        {{ok, ok, ok, ok, ok}, "Serie completa: os 5 anos-base tem declaracao com dados."},
        {{ok, falta, ok, branco, ok}, importar},
        {{cortado, ok, ok, ok, ok},
         lacuna +
             "\r\nO arquivo do exercicio 2025 esta neste computador, mas nao pode ser lido: Arquivo "
             "incompleto. " +
             gravar},
        {{ok, proibido, falta, ok, ok},
         importarOutros +
             "\r\nO arquivo do exercicio 2024 esta neste computador, mas nao pode ser lido: Sem permissao "
             "para ler o arquivo. Verifique as permissoes de leitura do arquivo."},
        {{cortado, ok, cortado, ok, ok},
         lacuna +
             "\r\nOs arquivos dos exercicios 2025 e 2023 estao neste computador, mas nao puderam ser lidos: "
             "Arquivo incompleto. " +
             gravar},
        {{emUso, cortado, ok, texto, falta},
         importarOutros +
             "\r\nOs arquivos dos exercicios 2025, 2024 e 2022 estao neste computador, mas nao puderam ser "
             "lidos: o motivo de cada um esta na coluna Situacao. Feche o programa da Receita e abra a ficha "
             "de novo. " +
             gravar},
    };
    for (const Caso& c : casos) {
        // A fresh series per case, numbered downwards from 2025 as the loader does, since the
        // notice prints these exercise numbers.
        TSerieContribuinte serie{};
        for (int i = 0; i < AnosDaSerie; ++i) {
            serie[i].Exercicio = 2025 - i;
            serie[i].AnoBase = 2024 - i;
            serie[i].Situacao = c.anos[i].situacao;
            serie[i].Motivo = c.anos[i].motivo;
        }
        EXPECT_EQ(TextoAvisoSerie(serie), c.aviso);
    }
}

TEST(TextosDoCaixa, LinhasDosCartoes) {
    // A year without data names every source and use with a dash.
    const TResultadoCaixa vazio;
    const auto receitas = LinhasReceitas(vazio);
    // The size is asserted before any row is indexed, as going on with a shorter list would read
    // past its end.
    ASSERT_EQ(receitas.size(), 6u);
    EXPECT_EQ(receitas[0].Rotulo.substr(0, 5), "R1 - ");
    for (const auto& l : receitas) EXPECT_EQ(l.Valor, kTraco);
    EXPECT_EQ(receitas.back(), (TLinhaCartao{"TOTAL DE RECEITAS", kTraco, true}));
    const auto despesas = LinhasDespesas(vazio);
    ASSERT_EQ(despesas.size(), 7u);
    EXPECT_EQ(despesas[5].Rotulo.substr(0, 5), "D6 - ");

    struct Caso {
        int64_t reducoes;
        int64_t diferenca;
        size_t linhasReceitas;
        size_t linhasDespesas;
    };
    // The doubtful-reduction row appears for a positive amount alone: 1 gives 7 rows and -5 stays
    // at 6. The debt difference adds its row for either sign, so both -3 and 3 give 8.
    const Caso casos[] = {{0, 0, 6, 7}, {1, 0, 7, 7}, {-5, 0, 6, 7}, {0, -3, 6, 8}, {0, 3, 6, 8}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.reducoes) + " " + std::to_string(c.diferenca));
        TResultadoCaixa caixa;
        caixa.ReducoesSemAlienacao = Reais(c.reducoes);
        caixa.DiferencaDividas = Reais(c.diferenca);
        const auto r = LinhasReceitas(caixa);
        const auto d = LinhasDespesas(caixa);
        ASSERT_EQ(r.size(), c.linhasReceitas);
        ASSERT_EQ(d.size(), c.linhasDespesas);
        if (c.linhasReceitas == 7) {
            // The extra row comes after the total and is not marked as one; it details part of the
            // amounts above and adds nothing to them.
            EXPECT_EQ(r.back(),
                      (TLinhaCartao{"dos quais duvidosos - bem reduzido sem alienacao", "1,00", false}));
        }
        if (c.linhasDespesas == 8) {
            EXPECT_EQ(d.back().Rotulo, "divergencia entre R5, D2 e o saldo das dividas");
            EXPECT_EQ(d.back().Valor, Reais(c.diferenca).Formatar());
        }
    }

    TResumoDoAno resumo;
    // Just one component is given. The total must still be 700,00, with the absent ones left out
    // of the sum instead of making it absent.
    resumo.ImpostoDevido = Reais(700);
    const auto devido = LinhasImpostoDevido(resumo);
    ASSERT_EQ(devido.size(), 7u);
    EXPECT_EQ(devido[1], (TLinhaCartao{"Imposto devido", "700,00", false}));
    EXPECT_EQ(devido.back(), (TLinhaCartao{"Total do imposto devido", "700,00", true}));
    EXPECT_EQ(LinhasRendimentos(resumo).size(), 8u);
    EXPECT_EQ(LinhasDeducoes(resumo).size(), 11u);
    EXPECT_EQ(LinhasImpostoPago(resumo).back().Rotulo, "Total de imposto pago");
    // A null year means that nothing is selected in the list, and the title asks for a choice.
    EXPECT_EQ(TituloCaixa(nullptr), "Analise de caixa - selecione um ano na lista acima");
    TAnoDaSerie ano;
    ano.Exercicio = 2025;
    ano.AnoBase = 2024;
    EXPECT_EQ(TituloCaixa(&ano), "Analise de caixa - ano-base 2024 (exercicio 2025)");
}

TEST(TextosDoCaixa, CartaoDeResultado) {
    struct Caso {
        const char* nome;
        bool comDados;
        TValor pagar;
        TValor restituir;
        TCartaoResultado esperado;
    };
    // The order of decision shows in the rows. A year without data hides even a balance of 50,00.
    // Next, any amount to pay wins over a refund. For the quotas, 60,00 holds one whole 50,00 and
    // is paid at once, while 500,00 would give ten, is held to eight, and 500 / 8 = 62,50.
    const Caso casos[] = {
        {"sem dados",
         false,
         Reais(50),
         TValor(),
         {"Resultado da apuracao", "—", TTomTexto::ttSecundario, "Sem declaracao com dados neste exercicio.",
          TTomTexto::ttSecundario}},
        {"quota unica",
         true,
         Reais(60),
         TValor(),
         {"Saldo de imposto A PAGAR", "60,00", TTomTexto::ttErro, "Quota unica.", TTomTexto::ttTexto}},
        {"oito quotas",
         true,
         Reais(500),
         TValor(),
         {"Saldo de imposto A PAGAR", "500,00", TTomTexto::ttErro, "Ate 8 parcelas de 62,50.",
          TTomTexto::ttTexto}},
        {"pagar vence restituir",
         true,
         Reais(60),
         Reais(10),
         {"Saldo de imposto A PAGAR", "60,00", TTomTexto::ttErro, "Quota unica.", TTomTexto::ttTexto}},
        {"restituir",
         true,
         TValor::Zero(),
         Reais(10),
         {"Imposto A RESTITUIR", "10,00", TTomTexto::ttSucesso, "Nao ha imposto a pagar neste exercicio.",
          TTomTexto::ttSecundario}},
        {"sem saldo",
         true,
         TValor(),
         TValor(),
         {"Resultado da apuracao", "Sem saldo", TTomTexto::ttSecundario, "Nada a pagar e nada a restituir.",
          TTomTexto::ttSecundario}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TAnoDaSerie ano;
        // The amounts are set in both situations, so the row without data proves that the card
        // looks at the situation before the figures.
        ano.Situacao = c.comDados ? TSituacaoLeitura::slOk : TSituacaoLeitura::slNaoEncontrada;
        ano.Resumo.SaldoImpostoPagar = c.pagar;
        ano.Resumo.ImpostoRestituir = c.restituir;
        const TCartaoResultado r = CartaoResultado(ano);
        EXPECT_EQ(r.Titulo, c.esperado.Titulo);
        EXPECT_EQ(r.Valor, c.esperado.Valor);
        EXPECT_EQ(r.TomValor, c.esperado.TomValor);
        EXPECT_EQ(r.Mensagem, c.esperado.Mensagem);
        EXPECT_EQ(r.TomMensagem, c.esperado.TomMensagem);
    }
}

TEST(TextosDoCaixa, CartaoDeSaldo) {
    // The situation of the year is left untouched throughout this test; what moves the card from
    // one state to another is the surplus alone, first absent, then zero, then negative.
    TAnoDaSerie ano;
    TCartaoSaldo c = CartaoSaldo(ano);
    EXPECT_EQ(c.Rotulo, "Saldo disponivel para consumo");
    EXPECT_EQ(c.Saldo, kTraco);
    EXPECT_EQ(c.Media, kTraco);
    EXPECT_EQ(c.TomValores, TTomTexto::ttSecundario);
    EXPECT_EQ(c.Veredito, "Sem dados para calcular neste exercicio.");

    // Zero is a known result and belongs to the good side: resources cover spending exactly, so
    // there is no warning.
    ano.Caixa.Sobra = TValor::Zero();
    c = CartaoSaldo(ano);
    EXPECT_EQ(c.Saldo, "0,00");
    EXPECT_EQ(c.TomValores, TTomTexto::ttSucesso);
    EXPECT_EQ(c.Veredito, "Recursos comprovados cobrem os dispendios do ano.");
    EXPECT_EQ(c.TomVeredito, TTomTexto::ttSecundario);

    ano.Caixa.Sobra = Reais(-1200);
    c = CartaoSaldo(ano);
    EXPECT_EQ(c.Saldo, "-1.200,00");
    // The average is per month: -1.200,00 / 12 = -100,00.
    EXPECT_EQ(c.Media, "-100,00");
    EXPECT_EQ(c.TomValores, TTomTexto::ttErro);
    EXPECT_EQ(c.TomVeredito, TTomTexto::ttErro);
    EXPECT_EQ(
        c.Veredito,
        "VARIACAO PATRIMONIAL A DESCOBERTO: os dispendios superam os recursos\r\ncomprovados. E o que a "
        "fiscalizacao procura.");
}

TEST(TextosDasPendencias, OndeChaveManualECelulas) {
    // A key is split at its first #, so dividas#2#x keeps 2#x as the item. The area is matched
    // without regard to case, an empty item adds no separator, and a marking hides its id because
    // that means nothing to the user.
    const std::pair<const char*, const char*> onde[] = {
        {"", "—"},
        {"bens#3", "Bens · 3"},
        {"rendPJ", "Rend. PJ"},
        {"manual#m7", "Marcacao"},
        {"manual", "Marcacao"},
        {"documentos", "Documentos"},
        {"recibo", "Transmissao"},
        {"Bens#1", "Bens · 1"},
        {"dividas#2#x", "Dividas · 2#x"},
        {"caixa#", "Caixa"},
    };
    for (const auto& [chave, texto] : onde) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(TextoOnde(chave), texto);
    }

    TOcorrencia oc;
    oc.Chave = "manual#m12";
    EXPECT_EQ(ChaveManual(oc), "m12");
    // Shorter than the prefix by design: the result must be empty, with no part of the text taken
    // as an id.
    oc.Chave = "manua";
    EXPECT_EQ(ChaveManual(oc), "");
    // The prefix counts at the start of the key alone; found further on, it does not make a rule's
    // finding a marking.
    oc.Chave = "bens#manual#1";
    EXPECT_EQ(ChaveManual(oc), "");

    oc = TOcorrencia{};
    oc.Codigo = "R-CAIXA-001";
    oc.Titulo = "Sobra negativa";
    oc.Mensagem = "Os gastos superam os recursos";
    oc.Chave = "caixa";
    oc.Severidade = TSeveridade::svImpeditiva;
    // In this list a zero amount is shown as a dash, unlike the balance card, where zero is a
    // result and prints as 0,00.
    oc.Valor = TValor::Zero();
    EXPECT_EQ(CelulasPendencia(oc),
              (std::array<std::string, 6>{"Impeditiva", "R-CAIXA-001", "aberta", "Caixa",
                                          "Sobra negativa. Os gastos superam os recursos", "—"}));
    // Silencing changes the state cell; the finding keeps its row and its amount.
    oc.Silenciada = true;
    oc.Valor = Reais(-50);
    EXPECT_EQ(CelulasPendencia(oc)[2], "silenciada");
    EXPECT_EQ(CelulasPendencia(oc)[5], "-50,00");
}

TEST(TextosDasPendencias, Cabecalho) {
    // The second argument is the number of checks quoted in the text. With no year selected it is
    // not used, and the actions stay disabled.
    EXPECT_EQ(CabecalhoPendencias(nullptr, 16).Resumo, "Selecione um ano na lista acima.");
    EXPECT_FALSE(CabecalhoPendencias(nullptr, 16).AcoesHabilitadas);

    TAnoDaSerie ano;
    ano.AnoBase = 2022;
    ano.Situacao = TSituacaoLeitura::slNaoEncontrada;
    TCabecalhoPendencias c = CabecalhoPendencias(&ano, 16);
    EXPECT_EQ(c.Resumo, "Ano-base 2022: Sem dados neste computador — nada a conferir.");
    EXPECT_EQ(c.Aba, "Pendencias");
    EXPECT_FALSE(c.AcoesHabilitadas);

    // Same year, now readable but still without findings: the text changes, while the actions stay
    // off because there is no row to act on.
    ano.Situacao = TSituacaoLeitura::slOk;
    c = CabecalhoPendencias(&ano, 16);
    EXPECT_EQ(c.Resumo, "Ano-base 2022: nenhuma pendencia nas 16 conferencias do catalogo.");
    EXPECT_FALSE(c.AcoesHabilitadas);

    TOcorrencia aberta;
    aberta.Severidade = TSeveridade::svAtencao;
    // The findings and the counters are filled separately because no rule is evaluated here. They
    // have to agree: three findings, of which two are open and one is silenced.
    ano.Regras.Ocorrencias = {aberta, aberta, aberta};
    ano.Regras.Ocorrencias[2].Silenciada = true;
    ano.Regras.Atencoes = 2;
    ano.Regras.Silenciadas = 1;
    c = CabecalhoPendencias(&ano, 16);
    // The summary counts the two open findings, while the tab counts all three, so silencing one
    // does not make it vanish from the tab.
    EXPECT_EQ(c.Resumo, "Ano-base 2022: 2 atencao.");
    EXPECT_EQ(c.Aba, "Pendencias (3)");
    EXPECT_TRUE(c.AcoesHabilitadas);
}

TEST(TextosDosComandos, ImpressaoEMensagens) {
    struct Caso {
        int enviados;
        int total;
        bool pergunta;
        std::string texto;
    };
    // The question is asked just when nothing reached the printer. After a partial failure the
    // text gives the counts and the folder, with no question.
    const Caso casos[] = {
        {3, 3, false,
         "3 relatorios do ano-base 2024 enviados para a impressora padrao.\r\n\r\nOs PDFs ficaram "
         "em:\r\n/rel/"},
        {0, 2, true,
         "Os 2 relatorios foram gerados, mas o Windows nao conseguiu envia-los direto para a "
         "impressora.\r\n\r\n"
         "Deseja abrir a pasta para imprimir pelo visualizador?"},
        {1, 3, false,
         "1 de 3 relatorios foram enviados para a impressora.\r\n\r\nTodos os PDFs estao em:\r\n/rel/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Starts as the opposite of the expected answer, so a call that left the output untouched
        // would fail.
        bool pergunta = !c.pergunta;
        EXPECT_EQ(TextoImpressao(c.enviados, c.total, 2024, "/rel/", pergunta), c.texto);
        EXPECT_EQ(pergunta, c.pergunta);
    }
    TErroDominio erro;
    // Message and detail are kept apart by a blank line, with the Windows line ending used in the
    // other dialog texts.
    erro.Mensagem = "Falhou";
    erro.Detalhe = "disco cheio";
    EXPECT_EQ(TextoErroRelatorio(erro), "Falhou\r\n\r\ndisco cheio");
    EXPECT_EQ(PerguntaAbrirRelatorio("/r/a.pdf"),
              "Relatorio gerado em:\r\n/r/a.pdf\r\n\r\nDeseja abrir agora? Use Ctrl+P no visualizador para "
              "imprimir.");
    TAnoDaSerie ano;
    ano.Exercicio = 2025;
    ano.AnoBase = 2024;
    EXPECT_EQ(AjudaMarcacao("Maria", ano), "Maria — ano-base 2024 (exercicio 2025)");
    // Looks for one phrase instead of the whole text, so the rest of the wording can change
    // freely.
    EXPECT_NE(TextoSilenciada().find("Silenciar diz \"eu analisei este numero\", e nao"), std::string::npos);
}

}  // namespace
}  // namespace quenvar
