// The generator of installation folders, checked through the readers that
// tests, the demo and the benchmarks will point at its output.
#include "gerador/gerador.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "domain/tipos.hpp"
#include "infra/fs.hpp"
#include "regras/motor.hpp"
#include "rfb/declaracao_xml.hpp"
#include "rfb/indice_xml.hpp"
#include "rfb/leitor.hpp"
#include "rfb/recibo.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TPastaTemporaria;

// Two consecutive years let the tests follow one taxpayer from 2024 to 2025. The seed is the one
// thing that differs between callers, so differences in output come from it.
TOpcoesGerador Opcoes(uint64_t semente) {
    TOpcoesGerador o;
    o.Exercicios = {2025, 2024};
    o.Declarantes = 12;
    o.Semente = semente;
    return o;
}

// Relative path -> bytes of every file (size only for a file without read permission).
std::map<std::string, std::string> Conteudo(const fs::path& raiz) {
    // Two snapshots are equal when the same relative paths hold the same bytes. Keys are relative
    // because each run writes under its own temporary folder. Directories are skipped, so an extra
    // empty folder would go unnoticed.
    std::map<std::string, std::string> r;
    TFileSystemWindows sistema;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), raiz).string();
        // The decision rests on the permission bits and not on a failed read, so a privileged
        // user, who could open the file anyway, gets the same snapshot as everyone else. The size
        // can be asked for without opening the file.
        const bool legivel = (fs::status(e.path()).permissions() & fs::perms::owner_read) != fs::perms::none;
        r[rel] =
            legivel ? sistema.ReadAllText(e.path()) : "tamanho " + std::to_string(fs::file_size(e.path()));
    }
    return r;
}

TEST(GeradorDePastas, MesmaSementeEscreveOsMesmosBytes) {
    TPastaTemporaria a("quenvar-gerador-a"), b("quenvar-gerador-b"), c("quenvar-gerador-c");
    GerarInstalacoes(a.Caminho(), Opcoes(5));
    GerarInstalacoes(b.Caminho(), Opcoes(5));
    GerarInstalacoes(c.Caminho(), Opcoes(6));
    const auto conteudoA = Conteudo(a.Caminho());
    EXPECT_GE(conteudoA.size(), 2u * 12u);  // at least an index and a file per taxpayer
    EXPECT_EQ(conteudoA, Conteudo(b.Caminho()));
    EXPECT_NE(conteudoA, Conteudo(c.Caminho()));
}

TEST(GeradorDePastas, NaoEscreveSobrePastaExistente) {
    TPastaTemporaria pasta("quenvar-gerador");
    GerarInstalacoes(pasta.Caminho(), Opcoes(1));
    const auto antes = Conteudo(pasta.Caminho());
    // The new request mixes a free year with one that already exists, and lists the free one
    // first. A generator that checked each year just before writing it would leave IRPF2023
    // behind, so the check has to cover every year before the first write. The different seed
    // makes overwritten content visible in the final comparison.
    TOpcoesGerador outra = Opcoes(2);
    outra.Exercicios = {2023, 2024};
    EXPECT_THROW(GerarInstalacoes(pasta.Caminho(), outra), std::runtime_error);
    EXPECT_FALSE(fs::exists(pasta.Caminho() / "IRPF2023"));
    EXPECT_EQ(Conteudo(pasta.Caminho()), antes);
}

TEST(GeradorDePastas, CpfsTemDigitosVerificadores) {
    // Each check digit is a weighted sum modulo 11; a remainder below 2 gives 0, any other gives
    // 11 minus it. For 123456789 the weights 10 down to 2 give 210, remainder 1, digit 0. Weights
    // 11 down to 2 over the ten digits then give 255, remainder 2, digit 9. The first example thus
    // covers the special case of 0, and the second, ending in 35, the ordinary one.
    EXPECT_EQ(CompletarCpf("123456789"), "12345678909");
    EXPECT_EQ(CompletarCpf("111444777"), "11144477735");
}

// Generates one set of installations for the whole suite, because writing it for each test would
// repeat the same work. The tests share the folder and the result, so they must only read them; a
// test that changed a file would make the others depend on run order.
class SaidaDoGerador : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pasta_ = new TPastaTemporaria("quenvar-gerador");
        resultado_ = new TResultadoGerador(GerarInstalacoes(pasta_->Caminho(), Opcoes(11)));
    }
    static void TearDownTestSuite() {
        delete resultado_;
        delete pasta_;
    }
    // Returns a reference into the shared result, valid until the suite is torn down. An unknown
    // year throws, which fails the calling test at once instead of letting it go on with a wrong
    // folder.
    static const TInstalacaoGerada& Instalacao(int exercicio) {
        for (const auto& i : resultado_->Instalacoes)
            if (i.Exercicio == exercicio) return i;
        throw std::logic_error("exercicio nao gerado");
    }
    static TPastaTemporaria* pasta_;
    static TResultadoGerador* resultado_;
    TFileSystemWindows sistema_;
};
// GoogleTest calls the suite setup before the first test of the fixture, so these are null until
// then and must not be used by static initialisers.
TPastaTemporaria* SaidaDoGerador::pasta_ = nullptr;
TResultadoGerador* SaidaDoGerador::resultado_ = nullptr;

TEST_F(SaidaDoGerador, IndicesTemUmaEntradaPorDeclaranteSalvoAsSituacoes) {
    ASSERT_EQ(resultado_->Instalacoes.size(), 2u);
    std::set<std::string> codificacoes;
    for (const TInstalacaoGerada& inst : resultado_->Instalacoes) {
        SCOPED_TRACE(inst.Exercicio);
        EXPECT_EQ(inst.Raiz.filename(), "IRPF" + std::to_string(inst.Exercicio));
        EXPECT_TRUE(sistema_.DirectoryExists(inst.Raiz / "transmitidas"));
        EXPECT_TRUE(sistema_.DirectoryExists(inst.Raiz / "gravadas"));
        // Collected over both years so that the end of the test can require one index in each
        // encoding; with a single encoding the parser's conversion would be half tested.
        codificacoes.insert(inst.CodificacaoIndice);
        std::vector<TItemIndice> itens;
        TErroDominio erro;
        ASSERT_TRUE(TIndiceXmlParser().Interpretar(sistema_.ReadAllText(inst.ArquivoIndice), itens, erro))
            << erro.Detalhe;
        for (const TDeclaranteGerado& d : resultado_->Declarantes) {
            if (d.Exercicio != inst.Exercicio) continue;
            SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
            // Name and year are compared as well as the CPF, so an index decoded with the wrong
            // encoding would lose its accented names and miss the count.
            const auto entradas = std::count_if(itens.begin(), itens.end(), [&](const TItemIndice& i) {
                return i.Cpf.Digitos == d.Cpf && i.Nome == d.Nome && i.Exercicio == d.Exercicio;
            });
            // A duplicated taxpayer has a transmitted entry and a draft. One whose receipt has no
            // index entry must be absent, and every other situation gives exactly one.
            const long esperadas =
                d.Caso == TCasoGerado::cgDuplicada ? 2 : (d.Caso == TCasoGerado::cgReciboSemIndice ? 0 : 1);
            EXPECT_EQ(entradas, esperadas);
            // Matches by CPF alone, unlike the count above, so an entry with a wrong name or year
            // still has its other fields examined.
            for (const TItemIndice& i : itens) {
                if (i.Cpf.Digitos != d.Cpf) continue;
                // The rectifying draft listed beside a transmitted original differs from it.
                if (d.Caso == TCasoGerado::cgDuplicada && !i.TemRecibo()) {
                    EXPECT_TRUE(i.DeclaracaoRetificadora);
                    // The draft refers to the transmitted original by its receipt number, and its
                    // taxation option must differ, so the two entries can be told apart by
                    // content. The remaining checks describe the original and are skipped for it.
                    EXPECT_EQ(i.NumReciboDecRetif, d.NumRecibo);
                    EXPECT_NE(i.TipoDeclaracao, OpcaoTributacaoDeTexto(d.TipoDeclaracao));
                    continue;
                }
                // Otherwise the entry mirrors the declaration it lists.
                EXPECT_EQ(i.NumReciboTransmitido, d.NumRecibo.empty() ? "0000000000" : d.NumRecibo);
                EXPECT_EQ(i.DeclaracaoRetificadora, d.Caso == TCasoGerado::cgRetificadora);
                EXPECT_EQ(i.TipoDeclaracao, OpcaoTributacaoDeTexto(d.TipoDeclaracao));
                EXPECT_EQ(i.TipoDeclaracaoAES, TTipoDeclaracao::tdAjusteAnual);
                EXPECT_EQ(i.ResultadoDeclaracao, ResultadoDeclaracaoDeTexto(d.Resultado));
                EXPECT_EQ(i.Transmitida, !d.NumRecibo.empty());
                // Works in both directions: an empty declaration has no result, and any other
                // declaration must have one.
                EXPECT_EQ(i.ResultadoDeclaracao == TResultadoDeclaracao::rdNaoInformado,
                          d.Caso == TCasoGerado::cgVazia);
            }
        }
    }
    EXPECT_EQ(codificacoes, (std::set<std::string>{"ISO-8859-1", "UTF-8"}));
}

TEST_F(SaidaDoGerador, DeclaracoesSeLeemConformeASituacao) {
    std::set<TCasoGerado> casos;
    std::set<std::string> grupos, codificacoesLidas;
    for (const TDeclaranteGerado& d : resultado_->Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio) + " " + NomeCasoGerado(d.Caso) + " " +
                     d.Codificacao);
        // Recorded before any of the early exits below, so situations that end without a parsed
        // declaration still count towards the nine required at the end.
        casos.insert(d.Caso);
        const fs::path pasta = Instalacao(d.Exercicio).Raiz / "aplicacao" / "dados" / d.Cpf;
        // An item with nothing but the CPF is enough to build the search mask, such as
        // 12345678909-*.xml. The file is therefore looked up by the name pattern that index
        // entries produce, not by the path the generator reported.
        TItemIndice item;
        item.Cpf = TCpf::DeTexto(d.Cpf);
        const auto arquivos = sistema_.ListFiles(pasta, item.MascaraXml());
        if (d.Caso == TCasoGerado::cgSemArquivo) {
            EXPECT_TRUE(arquivos.empty());
            EXPECT_TRUE(d.ArquivoXml.empty());
            continue;
        }
        // Only membership is required, so another file matching the mask is tolerated. The
        // assertion stops the test here because the checks below open this path.
        ASSERT_NE(std::find(arquivos.begin(), arquivos.end(), d.ArquivoXml), arquivos.end());
        if (d.Caso == TCasoGerado::cgIlegivel) {
            EXPECT_EQ(fs::status(d.ArquivoXml).permissions() & fs::perms::all, fs::perms::none);
            // The superuser can read a file whatever its permission bits say, so under root, as in
            // many containers, the read would succeed and the exception cannot be expected.
            if (::geteuid() != 0) {
                EXPECT_THROW(sistema_.ReadAllText(d.ArquivoXml), EArquivo);
            }
            continue;
        }
        TDeclaracao declaracao;
        TErroDominio erro;
        const bool lida =
            TDeclaracaoXmlParser().Interpretar(sistema_.ReadAllText(d.ArquivoXml), declaracao, erro);
        // The damage must be of the kind the parser reports as unreadable XML. The declaration is
        // not compared after that, since a failed parse gives no fields to rely on.
        if (d.Caso == TCasoGerado::cgXmlInvalido) {
            EXPECT_FALSE(lida);
            EXPECT_EQ(erro.Codigo, "E-XML-001");
            continue;
        }
        ASSERT_TRUE(lida) << erro.Detalhe;
        EXPECT_EQ(declaracao.Vazia, d.Caso == TCasoGerado::cgVazia);
        EXPECT_EQ(declaracao.Identificacao.cpf.Digitos, d.Cpf);
        EXPECT_EQ(declaracao.Identificacao.nome, d.Nome);
        EXPECT_EQ(declaracao.Identificacao.exercicio, d.Exercicio);
        // Unlike the index, the declaration is expected to give an empty number when nothing was
        // transmitted, so the two are compared without translating zeros.
        EXPECT_EQ(declaracao.Identificacao.numReciboTransmitido, d.NumRecibo);
        EXPECT_EQ(declaracao.Identificacao.tipoDeclaracao, OpcaoTributacaoDeTexto(d.TipoDeclaracao));
        EXPECT_EQ(declaracao.Identificacao.resultadoDeclaracao, ResultadoDeclaracaoDeTexto(d.Resultado));
        // An empty declaration still identifies its taxpayer, which is why this exit comes after
        // the identification checks and before the counts and totals.
        if (d.Caso == TCasoGerado::cgVazia) continue;
        codificacoesLidas.insert(d.Codificacao);
        EXPECT_EQ(declaracao.Bens.Quantidade(), d.Bens);
        EXPECT_EQ(declaracao.Dividas.Quantidade(), d.Dividas);
        EXPECT_EQ(declaracao.Pagamentos.Quantidade(), d.Pagamentos);
        EXPECT_EQ(declaracao.Dependentes.Quantidade(), d.Dependentes);
        EXPECT_EQ(declaracao.TotalBensAtual().Valor, d.TotalBensAtual);
        EXPECT_EQ(declaracao.TotalBensAnterior().Valor, d.TotalBensAnterior);
        EXPECT_EQ(declaracao.TotalDividasAtual().Valor, d.TotalDividasAtual);
        EXPECT_EQ(declaracao.TotalDividasAnterior().Valor, d.TotalDividasAnterior);
        EXPECT_EQ(declaracao.TotalRendimentos().Valor, d.TotalRendimentos);
        EXPECT_TRUE(declaracao.Bens.TotaisConferem());
        EXPECT_TRUE(declaracao.Dividas.TotalConfere());
        // Kept as a list, so order and repetition must match what the generator recorded. The set
        // filled afterwards only gathers which groups occur anywhere in the output.
        std::vector<std::string> gruposLidos;
        for (const TBemItem& b : declaracao.Bens.Itens()) {
            gruposLidos.push_back(b.grupo);
            EXPECT_NE(b.Grupo(), TGrupoBem::gbNaoIdentificado);
        }
        EXPECT_EQ(gruposLidos, d.GruposBens);
        grupos.insert(d.GruposBens.begin(), d.GruposBens.end());
        EXPECT_EQ(declaracao.RendPJ.Titular.Quantidade(), d.FontesPagadoras);
        EXPECT_EQ(declaracao.Identificacao.declaracaoRetificadora, d.Caso == TCasoGerado::cgRetificadora);
    }
    EXPECT_EQ(casos.size(), 9u);  // every situation in the output
    EXPECT_EQ(grupos, (std::set<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "99"}));
    // UTF-8 with and without a byte order mark count as two encodings, because the decoder takes a
    // different path for each.
    EXPECT_EQ(codificacoesLidas, (std::set<std::string>{"ISO-8859-1", "UTF-8", "UTF-8 BOM", "windows-1252"}));
}

TEST_F(SaidaDoGerador, BemApontaParaOMesmoBemDoAnoAnterior) {
    // Assets are added and dropped over the years, so an asset's place moves:
    // the previous place must name the same asset in last year's declaration.
    const auto legivel = [](const TDeclaranteGerado& d) {
        // Keeps the declarations that can be parsed and have at least one asset; the others would
        // fail the parse assertions below or add nothing to compare.
        return d.Bens > 0 && d.Caso != TCasoGerado::cgSemArquivo && d.Caso != TCasoGerado::cgXmlInvalido &&
               d.Caso != TCasoGerado::cgIlegivel && d.Caso != TCasoGerado::cgVazia;
    };
    // Maps a CPF to the path of its 2024 file, so each 2025 declaration can find its predecessor.
    // Taxpayers without a usable one are passed over.
    std::map<std::string, fs::path> de2024;
    for (const TDeclaranteGerado& d : resultado_->Declarantes)
        if (d.Exercicio == 2024 && legivel(d)) de2024[d.Cpf] = d.ArquivoXml;
    int apontados = 0, deslocados = 0;
    for (const TDeclaranteGerado& d : resultado_->Declarantes) {
        if (d.Exercicio != 2025 || !legivel(d) || !de2024.contains(d.Cpf)) continue;
        SCOPED_TRACE(d.Cpf);
        TDeclaracao atual, anterior;
        TErroDominio erro;
        ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(sistema_.ReadAllText(d.ArquivoXml), atual, erro));
        ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(sistema_.ReadAllText(de2024[d.Cpf]), anterior, erro));
        for (const TBemItem& b : atual.Bens.Itens()) {
            // An asset with no previous place is new this year and has nothing to be paired with.
            if (b.indiceAnterior.empty()) continue;
            const auto& itens = anterior.Bens.Itens();
            const auto doAno = std::find_if(itens.begin(), itens.end(),
                                            [&](const TBemItem& a) { return a.indice == b.indiceAnterior; });
            // Must stop the test when nothing was found, because the next lines dereference the
            // iterator.
            ASSERT_NE(doAno, itens.end()) << b.indiceAnterior;
            // The files' encodings differ from year to year, so the asset is
            // recognised by its kind and its carried value, not its text.
            EXPECT_EQ(doAno->grupo + doAno->codigo, b.grupo + b.codigo);
            // The value that closed last year has to open this one, which ties the two records
            // together even if another asset has the same kind.
            EXPECT_EQ(doAno->valorExercicioAtual, b.valorExercicioAnterior);
            ++apontados;
            // Adds 1 when the place changed: an asset now at 2 that was at 3 counts, one that
            // stayed at 2 does not. Without this count and the one above, the test could pass on
            // data where nothing was paired or nothing moved.
            deslocados += b.indice != b.indiceAnterior;
        }
    }
    EXPECT_GT(apontados, 0);
    EXPECT_GT(deslocados, 0);  // the case the pairing must survive
}

TEST(GeradorDePastas, EscritorioComoUmDeVerdade) {
    // Most declarations are clean, a few have one finding, and each kind of
    // finding the generated data can show is there.
    TPastaTemporaria pasta("quenvar-gerador-escritorio");
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 60;
    opcoes.Semente = 1;
    const TResultadoGerador gerado = GerarInstalacoes(pasta.Caminho(), opcoes);
    // The reader is given the parent folder that holds the installations, and the year is chosen
    // in each call.
    TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), pasta.Caminho().string());
    std::set<std::string> codigos;
    int lidas = 0, limpas = 0, impeditivas = 0;
    std::vector<uintmax_t> tamanhos;
    std::vector<int> bens, pagamentos, fontes;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(d.Cpf));
        // Declarations generated as missing, damaged or unreadable are expected to fail here. The
        // later demand for more than 50 readings keeps this from hiding a wider failure.
        if (!r.Ok()) continue;
        ++lidas;
        tamanhos.push_back(fs::file_size(d.ArquivoXml));
        bens.push_back(d.Bens);
        pagamentos.push_back(d.Pagamentos);
        fontes.push_back(d.FontesPagadoras);
        // Sheets the readers do not model are in every file, as in the program's own.
        const std::string texto = TFileSystemWindows().ReadAllText(d.ArquivoXml);
        // The space after the name matches the complete element name, so a longer name with the
        // same beginning does not count.
        for (const char* folha : {"<rendaVariavel ", "<atividadeRural ", "<ganhosCapital ", "<espolio "})
            EXPECT_NE(texto.find(folha), std::string::npos) << folha;
        TContextoAvaliacao ctx;
        // The context borrows the declaration, which belongs to r, so it must not be kept beyond
        // this turn of the loop.
        ctx.Declaracao = r.Declaracao.get();
        ctx.TemArquivoRec = r.TemArquivoRec;
        ctx.DataReferencia = TDataHora::DeCampos(2025, 5, 1, 12).Valor;  // within the deadline
        ctx.Caixa = TAnalisadorCaixa().Analisar(*r.Declaracao);
        // Just one year was generated, so the analysis receives no earlier declaration to compare
        // with.
        ctx.Patrimonio = TAnalisadorPatrimonio().Analisar(r.Declaracao.get(), nullptr);
        const TResultadoRegras regras = TMotorRegras().Avaliar(ctx);
        limpas += !regras.TemPendencias();
        impeditivas += regras.TemImpeditivas();
        for (const TOcorrencia& o : regras.Ocorrencias) codigos.insert(o.Codigo);
    }
    ASSERT_GT(lidas, 50);
    // Shares are compared in whole numbers to avoid rounding: at least 70% clean and at most 20%
    // with a blocking finding. With 55 readings that means 39 or more clean, since 390 reaches 385
    // and 380 does not, and no more than 11 blocked.
    EXPECT_GE(limpas * 10, lidas * 7);
    EXPECT_LE(impeditivas * 10, lidas * 2);
    for (const char* codigo : {"R-CONS-BEM-002", "R-CONS-DEP-001", "R-CONS-DIV-001", "R-CONS-PGTO-001",
                               "R-FISC-CONS-001", "R-FISC-MED-001", "R-FISC-VPD-001", "R-TRANS-001"})
        EXPECT_TRUE(codigos.contains(codigo)) << codigo;
    // A few assets, payments and paying sources for most clients, many for a few.
    for (std::vector<int>* contagens : {&bens, &pagamentos, &fontes}) {
        // Sorting puts the median in the middle and the maximum at the end. The lists cannot be
        // empty, as more than 50 readings were asserted above.
        std::sort(contagens->begin(), contagens->end());
        EXPECT_LE((*contagens)[contagens->size() / 2], 4);
        // The largest count must be at least twice the median. The floor of 1 keeps the demand
        // meaningful when the median is 0, where it still asks for 2.
        EXPECT_GE(contagens->back(), 2 * std::max(1, (*contagens)[contagens->size() / 2]));
    }
    // The size of the declaration program's own files: 30 to 60 KB for most.
    std::sort(tamanhos.begin(), tamanhos.end());
    // Looks at the value a tenth of the way up, so a few small files are allowed: with 55 sizes
    // the sixth smallest must reach 30,000 bytes. The upper limit has no such allowance and binds
    // the largest file.
    EXPECT_GE(tamanhos[tamanhos.size() / 10], 30'000u);
    EXPECT_LE(tamanhos.back(), 60'000u);
}

TEST_F(SaidaDoGerador, RecibosOriginaisERetificadores) {
    for (const TDeclaranteGerado& d : resultado_->Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio) + " " + NomeCasoGerado(d.Caso));
        const auto arquivos = sistema_.ListFiles(Instalacao(d.Exercicio).Raiz / "transmitidas",
                                                 MascaraRecibo(d.Cpf, d.Exercicio));
        // Compares whole lists of paths, so the order in which the generator records receipts must
        // match the order of the directory listing.
        EXPECT_EQ(arquivos, d.Recibos);
        const bool esperaRecibo = !d.NumRecibo.empty() && d.Caso != TCasoGerado::cgReciboSemArquivo;
        // A rectified declaration keeps the original receipt beside the new one, hence two. None
        // is expected when nothing was transmitted or when the situation is a receipt number
        // without its file.
        EXPECT_EQ(arquivos.size(), esperaRecibo ? (d.Caso == TCasoGerado::cgRetificadora ? 2u : 1u) : 0u);
        for (const fs::path& arquivo : arquivos) {
            TRecibo recibo;
            TErroDominio erro;
            ASSERT_TRUE(TReciboParser().InterpretarBytes(sistema_.ReadAllBytes(arquivo), recibo, erro))
                << erro.Detalhe;
            EXPECT_TRUE(recibo.Valido);
            int ano = 0, mes = 0, dia = 0, h = 0, m = 0, s = 0;
            DecodificarDataHora(recibo.DataHora.Valor, ano, mes, dia, h, m, s);
            EXPECT_EQ(ano, d.Exercicio);
            // The file name is what separates the two receipts of a rectified declaration. The
            // rectifying one carries the current number, while the original must carry another, or
            // the pair would not show that a new receipt was issued.
            const bool retificador = arquivo.filename().string().find("-RETIF.REC") != std::string::npos;
            if (d.Caso != TCasoGerado::cgRetificadora || retificador) {
                EXPECT_EQ(recibo.Numero, d.NumRecibo);
            }
            if (d.Caso == TCasoGerado::cgRetificadora && !retificador) {
                EXPECT_NE(recibo.Numero, d.NumRecibo);
            }
        }
    }
}

}  // namespace
}  // namespace quenvar
