/*
 * Checks how the reader finds and reads one taxpayer's declaration for an exercise, from the
 * installation folder and its index to the XML file chosen and the receipt reported. The tests
 * build real folders under a TAmbientePgd, either with the generator or by hand through
 * InstalacaoMontada, then compare what TLeitorRfb answers with what was written. File systems
 * handed to the reader record, refuse or count accesses, so the tests can check how an answer was
 * reached as well as the answer. The free functions that rank index entries and pick a file are
 * tested on plain values first. The last tests cover loads, the TCarga scope in which the reader
 * keeps indexes and listings, by comparing text portraits taken with and without one.
 */
#include "rfb/leitor.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoio/ambiente_pgd.hpp"
#include "gerador/gerador.hpp"
#include "rfb/recibo.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::CriarPastaPgd;
using teste::Escrever;
using teste::TAmbientePgd;
using teste::TFileSystemRegistrado;

// Both numbers carry valid CPF check digits: for kCpfA the weighted sums leave 0 and 9, for kCpfB
// they leave 3 and 5. Tests that need an unusable CPF build one explicitly.
const std::string kCpfA = "12345678909";
const std::string kCpfB = "11144477735";

// Declaration files small enough to read in a test: the name tells which file
// was read.
std::string ComDados(const std::string& nome) {
    // The bens element is the whole difference from SemDados, and it is what turns a reading from
    // slVazia into slOk. The name is pasted in without escaping, so it must not hold quotes,
    // ampersands or angle brackets.
    return "<classe><bens tipoItens=\"a.bens.Bem\" totalItens=\"1\"/><resumo><identificadorDeclaracao "
           "nome=\"" +
           nome + "\"/></resumo></classe>";
}
std::string SemDados(const std::string& nome) {
    // Well-formed XML with the expected root but nothing declared, so the reader still returns a
    // model, marked slVazia.
    return "<classe><resumo><identificadorDeclaracao nome=\"" + nome + "\"/></resumo></classe>";
}

// One index line as raw text. Nothing is parsed or checked here, so tests can write an empty CPF,
// a short one or a receipt number with blanks around it.
struct TEntrada {
    std::string cpf;
    std::string recibo;
    std::string criacao;
};

// Empty fields are still written as empty attributes, so a draft appears as
// numReciboTransmitido="" and not as a missing attribute. Entries keep their order, which matters
// because the reader breaks ties by position.
std::string TextoIndice(const std::vector<TEntrada>& entradas) {
    std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<classe>\n";
    for (const auto& e : entradas)
        texto += "  <item cpf=\"" + e.cpf + "\" numReciboTransmitido=\"" + e.recibo + "\" dataCriacao=\"" +
                 e.criacao + "\"/>\n";
    return texto + "</classe>\n";
}

// A receipt whose RC record holds the number and the date-time ddmmyyyyhhnnss.
std::string Recibo(std::string numero, const std::string& data) {
    // The number fills a fixed field of 11 characters, so the date stays in its column:
    // "1111111111" has 10 digits and gains one space, while anything longer than 11 would be cut.
    // The parameter is taken by value, so the caller's text is untouched.
    numero.resize(11, ' ');
    return "HDIRPF2025\r\nRC" + numero + "000" + data + "\r\nT9\r\n";
}

// The name carries the exercise and the year before it: kCpfA, 2025 and "ORIGI" give
// 12345678909-IRPF-A-2025-2024-ORIGI.REC. The last part lets one taxpayer have several receipts
// for the same exercise.
std::string NomeRecibo(const std::string& cpf, int exercicio, const std::string& fim) {
    return cpf + "-IRPF-A-" + std::to_string(exercicio) + "-" + std::to_string(exercicio - 1) + "-" + fim +
           ".REC";
}

// The CPF and date go through the same DeTexto conversions the tests use for requests, so a
// punctuated CPF such as 123.456.789-09 compares equal to the plain digits. An empty date text
// stands for an entry without a date.
TItemIndice Item(const std::string& cpf, const std::string& recibo, const std::string& criacao) {
    TItemIndice item;
    item.Cpf = TCpf::DeTexto(cpf);
    item.NumReciboTransmitido = recibo;
    item.DataCriacao = TDataHora::DeTexto(criacao);
    return item;
}

// ---- Generated installations: every reading situation ----

class InstalacoesGeradas : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so the installations are generated again
    // every time and a test may rename files without disturbing the others. The seed is fixed, and
    // the counts below rely on 12 taxpayers being enough to produce every situation they look for.
    void SetUp() override {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = 12;
        opcoes.Semente = 7;
        gerado = GerarInstalacoes(ambiente.Raiz() / "rfb", opcoes);
    }

    // Declared first so that it is constructed before, and destroyed after, the other members that
    // work on its folder.
    TAmbientePgd ambiente;
    TResultadoGerador gerado;
    std::shared_ptr<TFileSystemRegistrado> sistema = std::make_shared<TFileSystemRegistrado>();
};

// Reads each generated declaration and derives the expected outcome from the generator's own
// record of it. The checks run from the general to the specific: situation and reason, then
// receipt, then the model's contents, with early exits where a case has nothing further to
// compare.
TEST_F(InstalacoesGeradas, LeCadaDeclaranteConformeASituacao) {
    TLeitorRfb leitor(sistema, (ambiente.Raiz() / "rfb").string());
    // Exercises are listed newest first, although the generator was asked for 2024 before 2025.
    EXPECT_EQ(leitor.Exercicios(), (std::vector<int>{2025, 2024}));

    std::set<TCasoGerado> vistos;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio) + " " + NomeCasoGerado(d.Caso));
        vistos.insert(d.Caso);
        const TLeituraDeclaracao r = leitor.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));

        // Cases not named in the switch, the rectified ones among them, must read normally, so
        // slOk is the starting value.
        TSituacaoLeitura esperada = TSituacaoLeitura::slOk;
        switch (d.Caso) {
            case TCasoGerado::cgVazia:
                esperada = TSituacaoLeitura::slVazia;
                break;
            // A receipt file without an index entry does not make a declaration. The index
            // decides, so the outcome is the same as when the declaration's file is missing.
            case TCasoGerado::cgSemArquivo:
            case TCasoGerado::cgReciboSemIndice:
                esperada = TSituacaoLeitura::slNaoEncontrada;
                break;
            case TCasoGerado::cgXmlInvalido:
                esperada = TSituacaoLeitura::slXmlInvalido;
                break;
            case TCasoGerado::cgIlegivel:
                esperada = TSituacaoLeitura::slErroLeitura;
                break;
            default:
                break;
        }
        EXPECT_EQ(r.Situacao, esperada);
        // The generator cuts the invalid file in half and takes the read
        // permission of the unreadable one.
        const TMotivoLeitura motivo = d.Caso == TCasoGerado::cgXmlInvalido ? TMotivoLeitura::mlIncompleto
                                      : d.Caso == TCasoGerado::cgIlegivel  ? TMotivoLeitura::mlSemPermissao
                                                                           : TMotivoLeitura::mlNenhum;
        EXPECT_EQ(r.Motivo, motivo);
        EXPECT_EQ(r.Ilegivel(), motivo != TMotivoLeitura::mlNenhum);
        // An empty declaration still comes with its model, although Ok() is false for it. Callers
        // must therefore test the pointer or Ok() according to what they need.
        const bool comModelo = esperada == TSituacaoLeitura::slOk || esperada == TSituacaoLeitura::slVazia;
        // This is an assertion that stops the test, because the checks at the end of the loop
        // dereference the model.
        ASSERT_EQ(r.Declaracao != nullptr, comModelo);
        EXPECT_EQ(r.Ok(), esperada == TSituacaoLeitura::slOk);
        if (d.Caso == TCasoGerado::cgReciboSemIndice) continue;  // no index entry, nothing else to report

        // The receipt: the file the generator says is the declaration's own.
        EXPECT_EQ(r.TemArquivoRec, !d.Recibos.empty());
        // Both parts are needed: a number in the index and at least one receipt file. A draft has
        // no number, so it is false there even if a file exists.
        EXPECT_EQ(r.ReciboConfere, !d.NumRecibo.empty() && !d.Recibos.empty());
        // A missing number is reported as ten zeros, not as an empty text.
        EXPECT_EQ(r.NumRecibo, d.NumRecibo.empty() ? "0000000000" : d.NumRecibo);
        if (d.Recibos.empty()) {
            EXPECT_FALSE(r.DataRecibo.Informada);
        } else {
            // The expected date is parsed straight from the receipt the generator lists last,
            // which for a rectified declaration is the rectifying one. Reading it through a
            // separate file system keeps the expectation independent of the choice made by the
            // reader under test.
            TRecibo proprio;
            TErroDominio erro;
            ASSERT_TRUE(TReciboParser().InterpretarBytes(TFileSystemWindows().ReadAllBytes(d.Recibos.back()),
                                                         proprio, erro));
            EXPECT_EQ(r.DataRecibo, proprio.DataHora);
            EXPECT_TRUE(r.DataRecibo.Informada);
        }

        // The empty, missing and failed cases end here. What follows needs a model with data.
        if (!r.Ok()) continue;
        // The file read is the one the generator marks: its receipt number and totals.
        EXPECT_EQ(r.Declaracao->Identificacao.numReciboTransmitido, d.NumRecibo);
        EXPECT_EQ(r.Declaracao->Bens.Quantidade(), d.Bens);
        EXPECT_EQ(r.Declaracao->TotalBensAtual().Valor, d.TotalBensAtual);
        EXPECT_EQ(r.Declaracao->TotalRendimentos().Valor, d.TotalRendimentos);
    }
    // The set collects distinct cases, so this fails if the generated data stops covering one of
    // the nine situations, even when every individual reading passed.
    EXPECT_EQ(vistos.size(), 9u);
}

// With two receipts for one declaration, the date reported must come from the one whose number the
// index holds. The generator lists the original first and the rectifying receipt second.
TEST_F(InstalacoesGeradas, RetificadaInformaDataDoReciboDoIndice) {
    TLeitorRfb leitor(sistema, (ambiente.Raiz() / "rfb").string());
    int vistos = 0;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        if (d.Caso != TCasoGerado::cgRetificadora) continue;
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio));
        ++vistos;
        ASSERT_EQ(d.Recibos.size(), 2u);
        TRecibo original, retificador;
        TErroDominio erro;
        TFileSystemWindows local;
        ASSERT_TRUE(TReciboParser().InterpretarBytes(local.ReadAllBytes(d.Recibos[0]), original, erro));
        ASSERT_TRUE(TReciboParser().InterpretarBytes(local.ReadAllBytes(d.Recibos[1]), retificador, erro));
        // If both receipts had the same date, the comparison below would pass whichever one the
        // reader had chosen.
        ASSERT_NE(original.DataHora, retificador.DataHora);

        const TLeituraDeclaracao r = leitor.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.NumRecibo, retificador.Numero);
        EXPECT_EQ(r.DataRecibo, retificador.DataHora);
        EXPECT_TRUE(r.Declaracao->Identificacao.declaracaoRetificadora);
    }
    // The loop skips all other cases, so without this count the test would pass on data holding no
    // rectified declaration.
    EXPECT_GT(vistos, 0);
}

// ---- The index of an exercise ----

// Stand for an entry at the index's name that is not a file: a folder, a
// FIFO, a link that leads nowhere.
const char* const kIndicePasta = "<pasta>";
// These markers are recognised by address, not by text, so a table row has to use the constant
// itself. An equal literal written in the row could be taken for file contents.
const char* const kIndiceFifo = "<fifo>";
const char* const kIndiceQuebrado = "<link quebrado>";

// Each row puts one thing at the index's name, then checks LerIndice and, when that fails, what
// LerDeclaracao makes of the same failure. The separation that matters is between an index that is
// absent, where the declaration is simply not found, and one that is present but unusable.
TEST(TLeitorRfbIndice, ErrosDoIndice) {
    struct Caso {
        const char* nome;
        const char* indice;  // nullptr: no index file; kIndicePasta...: that entry at its name
        // The index is written normally and then set to mode 000.
        bool travado;
        int exercicio;
        // An empty code means that the index must be read successfully.
        const char* codigo;
        const char* mensagem;
        // When true, the error detail must contain the full path of the index.
        bool detalheComCaminho;
        TSituacaoLeitura situacao;  // of a taxpayer's declaration of that exercise
    };
    using S = TSituacaoLeitura;
    // E-FS-001 covers both an exercise that is not installed and an installation without an index,
    // so the message tells them apart. A folder, a FIFO and a dangling link give E-FS-002, since
    // something does stand at the name. An empty file and one cut short give E-XML-001, while
    // well-formed XML with another root gives E-XML-002.
    const Caso casos[] = {
        {"lido", "<classe><item cpf=\"12345678909\"/><item cpf=\"11144477735\"/></classe>", false, 2025, "",
         "", false, S::slNaoEncontrada},
        {"exercicio nao instalado", "<classe/>", false, 2019, "E-FS-001",
         "O exercicio 2019 nao esta instalado nesta maquina.", false, S::slNaoEncontrada},
        {"sem indice", nullptr, false, 2025, "E-FS-001",
         "O exercicio 2025 esta instalado, mas sem base de declaracoes.", true, S::slNaoEncontrada},
        {"indice travado", "<classe/>", true, 2025, "E-FS-002",
         "Nao foi possivel ler o indice de declaracoes.", true, S::slErroLeitura},
        {"raiz errada", "<declaracoes/>", false, 2025, "E-XML-002",
         "O indice nao tem a raiz <classe> esperada.", false, S::slXmlInvalido},
        {"nao e XML", "", false, 2025, "E-XML-001", "Nao foi possivel interpretar o iddeclaracoes.xml.",
         false, S::slXmlInvalido},
        {"cortado ao meio", "<classe><item cpf=\"12345678909\"/><item cpf=\"111", false, 2025, "E-XML-001",
         "Nao foi possivel interpretar o iddeclaracoes.xml.", false, S::slXmlInvalido},
        {"pasta no nome do indice", kIndicePasta, false, 2025, "E-FS-002",
         "Nao foi possivel ler o indice de declaracoes.", true, S::slErroLeitura},
        {"fifo no nome do indice", kIndiceFifo, false, 2025, "E-FS-002",
         "Nao foi possivel ler o indice de declaracoes.", true, S::slErroLeitura},
        {"link para o nada no nome do indice", kIndiceQuebrado, false, 2025, "E-FS-002",
         "Nao foi possivel ler o indice de declaracoes.", true, S::slErroLeitura},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        // These are pointer comparisons, which is why nullptr and the three markers can share one
        // field with real file contents.
        const bool arquivo = c.indice != nullptr && c.indice != kIndicePasta && c.indice != kIndiceFifo &&
                             c.indice != kIndiceQuebrado;
        // Passing false leaves the index out, so the name is free for the folder, FIFO or link
        // created below; mkfifo would fail on a name already taken.
        const fs::path raiz = CriarPastaPgd(ambiente.Raiz() / "rfb", "IRPF2025", arquivo);
        const fs::path indice = raiz / "aplicacao" / "dados" / "iddeclaracoes.xml";
        if (arquivo) {
            Escrever(indice, c.indice);
        } else if (c.indice == kIndicePasta) {
            fs::create_directory(indice);
        } else if (c.indice == kIndiceFifo) {
            // An ordinary open of a FIFO for reading waits until some process writes to it. A
            // reader that opened this entry like a plain file would hang the test instead of
            // returning E-FS-002.
            ASSERT_EQ(::mkfifo(indice.c_str(), 0600), 0);
        } else if (c.indice == kIndiceQuebrado) {
            // The target is never created, so the link exists while following it leads nowhere.
            fs::create_symlink(indice.parent_path() / "sumiu.xml", indice);
        }
        if (c.travado) fs::permissions(indice, fs::perms::none);

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), (ambiente.Raiz() / "rfb").string());
        std::vector<TItemIndice> lista;
        TErroDominio erro;
        // The error starts out dirty. In the successful row the expected code is empty, so
        // LerIndice has to clear what an earlier call left behind and not just avoid writing to
        // it.
        erro.Codigo = "sobra";
        EXPECT_EQ(leitor.LerIndice(c.exercicio, lista, erro), std::string(c.codigo).empty());
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_EQ(erro.Mensagem, c.mensagem);
        if (c.detalheComCaminho) {
            EXPECT_NE(erro.Detalhe.find(indice.string()), std::string::npos) << erro.Detalhe;
        }
        if (!erro.Ocorreu()) {
            EXPECT_EQ(lista.size(), 2u);
        }
        // No index: a declaration is simply not found. An index that is there
        // but cannot be read names that failure instead, within a load too.
        if (erro.Ocorreu()) {
            const bool ilegivel = c.situacao != S::slNaoEncontrada;
            const TLeituraDeclaracao fora = leitor.LerDeclaracao(c.exercicio, TCpf::DeTexto(kCpfA));
            // The load starts after the first reading, so the same failure is seen once outside a
            // load and once inside one. It ends with this block, before the reader it refers to is
            // destroyed.
            const TLeitorRfb::TCarga carga(leitor);
            const TLeituraDeclaracao naCarga = leitor.LerDeclaracao(c.exercicio, TCpf::DeTexto(kCpfA));
            for (const TLeituraDeclaracao* r : {&fora, &naCarga}) {
                EXPECT_EQ(r->Situacao, c.situacao);
                EXPECT_EQ(r->Motivo, ilegivel ? TMotivoLeitura::mlIndiceIlegivel : TMotivoLeitura::mlNenhum);
                EXPECT_EQ(TextoMotivoLeitura(r->Motivo), ilegivel ? "Indice de declaracoes ilegivel" : "");
                // The detail must begin with the index message, not merely contain it. When the
                // declaration is just not found, the message must not be there at the start.
                EXPECT_EQ(r->Detalhe.find(c.mensagem) == 0, ilegivel) << r->Detalhe;
                EXPECT_TRUE(r->Local.Arquivo.empty());
            }
        }
    }
}

// ---- Candidates and the file of each ----

TEST(CandidatosDoCpf, ComReciboDepoisDataMaisRecente) {
    struct Caso {
        const char* nome;
        std::vector<TItemIndice> indice;
        // Positions in the index, in the order the reader should try them.
        std::vector<size_t> ordem;
    };
    // The rows show the ranking one key at a time: a real receipt number first, then the later
    // date, then the position in the index. In the first row position 1 has a receipt and is dated
    // 1 March, so it precedes the draft of 10 March at position 0, giving {1, 0}. In the second
    // row ten zeros count as no receipt; otherwise position 0 would come first.
    const Caso casos[] = {
        {"transmitida antiga antes do rascunho novo",
         {Item(kCpfA, "", "10/03/2025"), Item(kCpfA, "1234567890", "01/03/2025")},
         {1, 0}},
        {"dez zeros nao e recibo",
         {Item(kCpfA, "0000000000", "10/03/2025"), Item(kCpfA, "", "11/03/2025")},
         {1, 0}},
        {"com data antes de sem data", {Item(kCpfA, "", ""), Item(kCpfA, "", "01/03/2025")}, {1, 0}},
        {"data mais recente primeiro",
         {Item(kCpfA, "", "01/03/2025 08:00:00"), Item(kCpfA, "", "01/03/2025 09:00:00"),
          Item(kCpfA, "", "28/02/2025")},
         {1, 0, 2}},
        {"empates mantem a ordem do indice",
         {Item(kCpfA, "1", "01/03/2025"), Item(kCpfA, "2", "01/03/2025"), Item(kCpfA, "3", "")},
         {0, 1, 2}},
        {"so o CPF pedido", {Item(kCpfB, "1", ""), Item("123.456.789-09", "", ""), Item(kCpfB, "", "")}, {1}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CandidatosDoCpf(c.indice, TCpf::DeTexto(kCpfA)), c.ordem);
    }
}

// The index really holds an empty CPF and a "123", equal to some of those requested, and still
// nothing matches: a request must be well formed before it is compared. TCpf{"123"} sets the
// digits directly, bypassing DeTexto, and "1234567890a" has the right length but ends in a letter,
// so checking the length alone would not be enough.
TEST(CandidatosDoCpf, CpfVazioOuMalFormadoNaoCasaNada) {
    const std::vector<TItemIndice> indice = {Item("", "", ""), Item("123", "", ""), Item(kCpfA, "", "")};
    for (const TCpf& cpf : {TCpf{}, TCpf::DeTexto("123"), TCpf{"123"}, TCpf{"1234567890a"}}) {
        SCOPED_TRACE(cpf.Digitos);
        EXPECT_TRUE(CandidatosDoCpf(indice, cpf).empty());
    }
}

// Reduces an index to one position per taxpayer. The entry kept is the one CandidatosDoCpf would
// put first, but it stands where that taxpayer first appeared: with A as a draft, B, then A
// transmitted, the result is {2, 1}.
TEST(UmaEntradaPorContribuinte, AQueOLeitorTentaPrimeiroNoLugarDaPrimeira) {
    TItemIndice malFormado;
    // The digits are set directly so that both entries carry the same malformed text. The second
    // also gets a receipt, which would win if ranking applied; since the reader does not search
    // for such a CPF, position 0 stays.
    malFormado.Cpf = TCpf{"123"};
    // Takes the item by value, so the original stays without a receipt and both versions can sit
    // in one row.
    const auto recibo = [](TItemIndice item) {
        item.NumReciboTransmitido = "1234567890";
        return item;
    };
    struct Caso {
        const char* nome;
        std::vector<TItemIndice> indice;
        // Entries without a CPF are not merged with one another, because nothing says they belong
        // to the same taxpayer. Two of them and one for kCpfA therefore give three positions.
        std::vector<size_t> escolhidas;
    };
    const Caso casos[] = {
        {"sem repeticao, na ordem do indice", {Item(kCpfB, "", ""), Item(kCpfA, "", "")}, {0, 1}},
        {"a transmitida, no lugar da primeira entrada",
         {Item(kCpfA, "", "10/03/2025"), Item(kCpfB, "", ""), Item(kCpfA, "1234567890", "01/03/2025")},
         {2, 1}},
        {"a mais recente entre rascunhos",
         {Item(kCpfA, "", "01/03/2025"), Item(kCpfA, "", "05/03/2025"), Item(kCpfA, "", "")},
         {1}},
        {"sem CPF, uma cada", {Item("", "", ""), Item("", "", ""), Item(kCpfA, "", "")}, {0, 1, 2}},
        {"CPF que o leitor nao busca fica com a primeira", {malFormado, recibo(malFormado)}, {0}},
        {"indice vazio", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(UmaEntradaPorContribuinte(c.indice), c.escolhidas);
    }
}

// The receipt number, with surrounding blanks removed, is compared with what follows the hyphen in
// the file name. With no match, the first file of the list is used, so "5555555555" gets the first
// one even though that file bears another number.
TEST(EscolherArquivo, OQueTerminaNoNumeroDoReciboSenaoOPrimeiro) {
    // The last name ends in .XML in capitals and is expected back exactly so: the letter case of
    // the extension does not prevent a match and is preserved in the result.
    const std::vector<fs::path> arquivos = {"/d/12345678909-1234567890.xml", "/d/12345678909-2025.xml",
                                            "/d/12345678909-9876543210.XML"};
    struct Caso {
        const char* recibo;
        const char* arquivo;
    };
    const Caso casos[] = {
        {"9876543210", "/d/12345678909-9876543210.XML"},
        {" 9876543210 ", "/d/12345678909-9876543210.XML"},
        {"2025", "/d/12345678909-2025.xml"},
        {"", "/d/12345678909-1234567890.xml"},
        {"5555555555", "/d/12345678909-1234567890.xml"},
        {"567890", "/d/12345678909-1234567890.xml"},  // only a whole number after the hyphen
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recibo);
        EXPECT_EQ(EscolherArquivo(arquivos, c.recibo), fs::path(c.arquivo));
    }
    // The same kinds of file in the opposite order show that the fallback goes by position in the
    // list and not by the form of the name.
    EXPECT_EQ(EscolherArquivo({"/d/12345678909-2025.xml", "/d/12345678909-1234567890.xml"}, ""),
              fs::path("/d/12345678909-2025.xml"));
    EXPECT_TRUE(EscolherArquivo({}, "1").empty());
}

// One installation of 2025 written by hand under <raiz>/rfb.
class InstalacaoMontada {
  public:
    // raiz_ is built from base_, so base_ must stay declared first; members are initialised in
    // declaration order, whatever the order written here.
    explicit InstalacaoMontada(const TAmbientePgd& ambiente)
        : base_(ambiente.Raiz() / "rfb"), raiz_(CriarPastaPgd(base_, "IRPF2025")) {}

    // Writes the whole index again, so a second call replaces the entries and does not add to
    // them. The load tests use this to change the index under a running reader.
    void Indice(const std::vector<TEntrada>& entradas) const {
        Escrever(Dados() / "iddeclaracoes.xml", TextoIndice(entradas));
    }
    // The suffix is the receipt number for a transmitted file or the exercise for a draft, as in
    // 12345678909-2025.xml. The path is returned so that a test can lock the file, refuse it or
    // compare it with the one the reader reports.
    fs::path Xml(const std::string& cpf, const std::string& sufixo, const std::string& texto) const {
        const fs::path arquivo = Dados() / cpf / (cpf + "-" + sufixo + ".xml");
        Escrever(arquivo, texto);
        return arquivo;
    }
    // Receipts live beside the application folder, in one folder shared by all taxpayers, so the
    // file name alone says whose they are.
    void Rec(const std::string& nome, const std::string& texto) const {
        Escrever(raiz_ / "transmitidas" / nome, texto);
    }
    fs::path Dados() const { return raiz_ / "aplicacao" / "dados"; }
    // The folder given to the reader is the one above the installation; the reader has to find
    // IRPF2025 inside it.
    std::string Base() const { return base_.string(); }

  private:
    fs::path base_;
    fs::path raiz_;
};

// Of several entries for one CPF, the first that reads with data wins; else
// the first entry's outcome stands.
TEST(TLeitorRfbCandidatos, PrimeiroQueLeComDadosSenaoOPrimeiro) {
    enum TArquivo { Dados, Vazio, Invalido, Travado, Nenhum };
    struct Caso {
        const char* nome;
        // First and second refer to the order of attempts, not to the order in the index. The
        // entry dated 5 March stands second there and is tried first.
        TArquivo primeiro, segundo;
        TSituacaoLeitura situacao;
        const char* lido;  // nome of the declaration returned; "" for none
    };
    const Caso casos[] = {
        {"primeiro recusado, segundo lido", Invalido, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"primeiro travado, segundo lido", Travado, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"primeiro lido", Dados, Dados, TSituacaoLeitura::slOk, "primeira"},
        {"dois vazios: o primeiro com seu modelo", Vazio, Vazio, TSituacaoLeitura::slVazia, "primeira"},
        {"vazio e depois com dados", Vazio, Dados, TSituacaoLeitura::slOk, "segunda"},
        {"travado e depois vazio: vale o primeiro", Travado, Vazio, TSituacaoLeitura::slErroLeitura, ""},
        {"recusado e depois travado", Invalido, Travado, TSituacaoLeitura::slXmlInvalido, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        // Both with receipts; the later creation is tried first.
        inst.Indice({{kCpfA, "1111111111", "01/03/2025"}, {kCpfA, "2222222222", "05/03/2025"}});
        // A locked file gets the same broken text as an invalid one. If its mode were ignored, the
        // outcome would be slXmlInvalido, so slErroLeitura shows that the permission is what
        // stopped the reading.
        const auto escrever = [&](TArquivo tipo, const std::string& recibo, const std::string& nome) {
            if (tipo == Nenhum) return;
            const std::string texto = tipo == Dados   ? ComDados(nome)
                                      : tipo == Vazio ? SemDados(nome)
                                                      : "<classe><bens";
            const fs::path arquivo = inst.Xml(kCpfA, recibo, texto);
            if (tipo == Travado) fs::permissions(arquivo, fs::perms::none);
        };
        // Receipt 2222222222 belongs to the later entry, so this file is the first one tried. The
        // two names tell afterwards which file the model came from.
        escrever(c.primeiro, "2222222222", "primeira");
        escrever(c.segundo, "1111111111", "segunda");

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_EQ(r.Situacao, c.situacao);
        // A model is expected exactly when the row names one, which includes the empty
        // declarations and excludes the failed ones.
        ASSERT_EQ(r.Declaracao != nullptr, std::string(c.lido) != "");
        if (r.Declaracao) {
            EXPECT_EQ(r.Declaracao->Identificacao.nome, c.lido);
        }
    }
}

// A file that cannot be read says why, in the reader's own words: the office
// acts differently on a file the declaration program holds, one the user may
// not read, one cut short and one that is not XML at all.
TEST(TLeitorRfbMotivo, CadaFalhaDizPorQue) {
    // The accented name matters: in UTF-8 the ç takes two bytes, so a cut one byte after its start
    // leaves half a character at the end of the text.
    const std::string inteira = ComDados("Jose da Conceição");
    struct Caso {
        const char* nome;
        std::string texto;
        int recusa;  // errno of every read; 0: none
        bool semPermissao;
        TSituacaoLeitura situacao;
        TMotivoLeitura motivo;
        const char* textoMotivo;
    };
    // Text that stops early is mlIncompleto, whether it ends in a tag, inside a character or
    // before the first byte. The row with crossed tags does reach its closing root, so it counts
    // as damaged, mlXmlInvalido, and so does a well-formed document with another root. Plain text
    // that never looks like XML is mlNaoXml.
    const Caso casos[] = {
        {"lida", inteira, 0, false, TSituacaoLeitura::slOk, TMotivoLeitura::mlNenhum, ""},
        {"em uso pelo programa", inteira, EBUSY, false, TSituacaoLeitura::slErroLeitura,
         TMotivoLeitura::mlEmUso, "Arquivo em uso pelo PGD"},
        {"sem permissao de leitura", inteira, 0, true, TSituacaoLeitura::slErroLeitura,
         TMotivoLeitura::mlSemPermissao, "Sem permissao para ler o arquivo"},
        {"erro do disco", inteira, EIO, false, TSituacaoLeitura::slErroLeitura,
         TMotivoLeitura::mlFalhaLeitura, "Erro ao ler o arquivo"},
        {"cortada ao meio", inteira.substr(0, inteira.size() / 2), 0, false, TSituacaoLeitura::slXmlInvalido,
         TMotivoLeitura::mlIncompleto, "Arquivo incompleto"},
        {"cortada dentro de uma letra", inteira.substr(0, inteira.find("ç") + 1), 0, false,
         TSituacaoLeitura::slXmlInvalido, TMotivoLeitura::mlIncompleto, "Arquivo incompleto"},
        {"vazia", "", 0, false, TSituacaoLeitura::slXmlInvalido, TMotivoLeitura::mlIncompleto,
         "Arquivo incompleto"},
        {"texto comum", "Declaracao de Jose\r\nBens: 1\r\n", 0, false, TSituacaoLeitura::slXmlInvalido,
         TMotivoLeitura::mlNaoXml, "Arquivo nao e XML"},
        {"danificada por dentro", "<classe><bens></resumo></classe>\r\n", 0, false,
         TSituacaoLeitura::slXmlInvalido, TMotivoLeitura::mlXmlInvalido, "Arquivo ilegivel"},
        {"outro documento", "<?xml version=\"1.0\"?><outra/>", 0, false, TSituacaoLeitura::slXmlInvalido,
         TMotivoLeitura::mlXmlInvalido, "Arquivo ilegivel"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        // The entry has no receipt, so this is a draft and its file is named by the exercise.
        inst.Indice({{kCpfA, "", "01/03/2025"}});
        const fs::path arquivo = inst.Xml(kCpfA, "2025", c.texto);
        if (c.semPermissao) fs::permissions(arquivo, fs::perms::none);
        auto sistema = std::make_shared<TFileSystemRegistrado>();
        // File modes cannot produce EBUSY or EIO, so the file system is told to refuse this one
        // path with the given errno. Other files, the index included, are read normally.
        if (c.recusa != 0) sistema->Recusar(arquivo, c.recusa);

        // The reader is a temporary destroyed at the end of this statement, so everything checked
        // below has to be held by the result itself.
        const TLeituraDeclaracao r =
            TLeitorRfb(sistema, inst.Base()).LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_EQ(r.Situacao, c.situacao);
        EXPECT_EQ(r.Motivo, c.motivo);
        EXPECT_EQ(TextoMotivoLeitura(r.Motivo), c.textoMotivo);
        EXPECT_EQ(r.Ilegivel(), c.motivo != TMotivoLeitura::mlNenhum);
        // The system's or the XML reader's own words are kept for the curious.
        EXPECT_EQ(r.Detalhe.empty(), c.motivo == TMotivoLeitura::mlNenhum) << r.Detalhe;
        // The path is reported on failure as well as on success, so a message can say which file
        // has the problem.
        EXPECT_EQ(r.Local.Arquivo, arquivo);
    }
}

// A declaration whose name holds something that cannot be read, or whose
// folder the user may not list, is there: it fails with the reason, and only
// a name that nothing has is a declaration not found.
TEST(TLeitorRfbMotivo, EntradaQueNaoSeLeNaoEDeclaracaoAusente) {
    // What the test places at the exact name where the declaration's file should be.
    enum TNome { Arquivo, Nada, Pasta, Fifo, Laco, Quebrado, EloParaPasta };
    struct Caso {
        const char* nome;
        const char* recibo;  // "": a draft, named by the exercise
        TNome entrada;       // what is at the declaration's name
        bool pastaFechada;   // the taxpayer's folder with mode 000
        TSituacaoLeitura situacao;
        TMotivoLeitura motivo;
    };
    using S = TSituacaoLeitura;
    using M = TMotivoLeitura;
    // The situations are tried for a transmitted declaration, which has a receipt number to build
    // its name from, and for a draft, which is found by listing. Both routes must agree that an
    // existing but unreadable entry is slErroLeitura. Only the two rows with nothing at the name
    // give slNaoEncontrada.
    const Caso casos[] = {
        {"transmitida lida", "1234567890", Arquivo, false, S::slOk, M::mlNenhum},
        {"nada com o nome", "1234567890", Nada, false, S::slNaoEncontrada, M::mlNenhum},
        {"pasta com o nome", "1234567890", Pasta, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"fifo com o nome", "1234567890", Fifo, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"link em laco", "1234567890", Laco, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"link para o nada", "1234567890", Quebrado, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"link para uma pasta", "1234567890", EloParaPasta, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"transmitida em pasta fechada", "1234567890", Arquivo, true, S::slErroLeitura, M::mlSemPermissao},
        {"rascunho em pasta fechada", "", Arquivo, true, S::slErroLeitura, M::mlSemPermissao},
        {"pasta vazia", "", Nada, false, S::slNaoEncontrada, M::mlNenhum},
        {"pasta com o nome do rascunho", "", Pasta, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"fifo com o nome do rascunho", "", Fifo, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"rascunho em laco", "", Laco, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"rascunho que leva ao nada", "", Quebrado, false, S::slErroLeitura, M::mlFalhaLeitura},
        {"rascunho que leva a uma pasta", "", EloParaPasta, false, S::slErroLeitura, M::mlFalhaLeitura},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // root lists and reads what the modes forbid.
        if (c.pastaFechada && ::geteuid() == 0) continue;
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        inst.Indice({{kCpfA, c.recibo, "01/03/2025"}});
        const std::string sufixo = *c.recibo ? c.recibo : "2025";
        const fs::path pasta = inst.Dados() / kCpfA;
        const fs::path nome = pasta / (kCpfA + "-" + sufixo + ".xml");
        // The taxpayer's folder is created in every row, so the rows with nothing inside test an
        // empty folder and not a missing one.
        fs::create_directories(pasta);
        switch (c.entrada) {
            case Arquivo:
                inst.Xml(kCpfA, sufixo, ComDados("lida"));
                break;
            case Nada:
                break;
            case Pasta:
                fs::create_directory(nome);
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(nome.c_str(), 0600), 0);
                break;
            case Laco:
                // The link points to itself, so following it fails with a loop error and not with
                // the error for a missing file.
                fs::create_symlink(nome, nome);
                break;
            case Quebrado:
                fs::create_symlink(pasta / "sumiu.xml", nome);
                break;
            case EloParaPasta:
                // The link resolves, but to a folder, so testing that the target exists would not
                // be enough to call it a declaration file.
                fs::create_symlink(ambiente.Raiz(), nome);
                break;
        }
        // Done after the entry is in place, because nothing can be created inside a folder with
        // mode 000.
        if (c.pastaFechada) fs::permissions(pasta, fs::perms::none);

        const TLeituraDeclaracao r = TLeitorRfb(std::make_shared<TFileSystemRegistrado>(), inst.Base())
                                         .LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_EQ(r.Situacao, c.situacao);
        EXPECT_EQ(r.Motivo, c.motivo);
        EXPECT_EQ(r.Detalhe.empty(), c.motivo == M::mlNenhum) << r.Detalhe;
        // The file named is the one at the declaration's name, even when it
        // could not be opened; a folder that cannot be listed names none.
        const bool nomeado =
            c.situacao == S::slOk || (c.motivo != M::mlNenhum && (*c.recibo || !c.pastaFechada));
        // The two closed-folder rows differ here. The transmitted one is still named, since its
        // path follows from the receipt number, while the draft has recibo "" and no listing to
        // find it by, so nomeado is false and the path is empty.
        EXPECT_EQ(r.Local.Arquivo, nomeado ? nome : fs::path()) << r.Local.Arquivo;
    }
}

// Where the declaration lives follows the reader's choice: of an original
// and its rectifying declaration in one folder, the entry tried first (the
// later one) and the file named by its receipt, even though the original's
// file comes first in the listing; when that file cannot be read, the
// original that was read instead.
TEST(TLeitorRfbLocal, OArquivoQueOLeitorLe) {
    TAmbientePgd ambiente;
    InstalacaoMontada inst(ambiente);
    // The rectifying entry comes second in the index but has the later date, 5 April against 1
    // March, so it must be tried first.
    inst.Indice({{kCpfA, "1111111111", "01/03/2025"}, {kCpfA, "2222222222", "05/04/2025"}});
    const fs::path original = inst.Xml(kCpfA, "1111111111", ComDados("original"));
    const fs::path retificadora = inst.Xml(kCpfA, "2222222222", ComDados("retificadora"));
    // The rectifying receipt is written before the original, yet the original is expected first in
    // the list below.
    inst.Rec(NomeRecibo(kCpfA, 2025, "RETIF"), Recibo("2222222222", "20042025100000"));
    inst.Rec(NomeRecibo(kCpfA, 2025, "ORIGI"), Recibo("1111111111", "10032025100000"));
    auto sistema = std::make_shared<TFileSystemRegistrado>();
    TLeitorRfb leitor(sistema, inst.Base());
    const TCpf cpf = TCpf::DeTexto(kCpfA);

    const TLocalDeclaracao local = leitor.LocalizarDeclaracao(2025, cpf);
    EXPECT_EQ(local.Instalacao.Exercicio, 2025);
    ASSERT_TRUE(local.TemEntrada);
    EXPECT_EQ(local.Entrada.NumReciboTransmitido, "2222222222");
    EXPECT_EQ(local.Pasta, inst.Dados() / kCpfA);
    EXPECT_EQ(local.Arquivo, retificadora);
    ASSERT_EQ(local.Recibos.size(), 2u);
    EXPECT_EQ(local.Recibos[0].filename(), NomeRecibo(kCpfA, 2025, "ORIGI"));
    const TLeituraDeclaracao lida = leitor.LerDeclaracao(2025, cpf);
    ASSERT_TRUE(lida.Ok());
    EXPECT_EQ(lida.Declaracao->Identificacao.nome, "retificadora");
    // Locating and reading must name the same file; otherwise a caller could open a declaration
    // other than the one shown.
    EXPECT_EQ(lida.Local.Arquivo, local.Arquivo);

    // The same reader must notice the refusal at once, as no load is open. Locating falls back to
    // the other entry, so it cannot work from names alone: it has to find out whether the file can
    // be read.
    sistema->Recusar(retificadora, EBUSY);
    const TLocalDeclaracao emUso = leitor.LocalizarDeclaracao(2025, cpf);
    EXPECT_EQ(emUso.Entrada.NumReciboTransmitido, "1111111111");
    EXPECT_EQ(emUso.Arquivo, original);

    // Nothing to name: an exercise not installed, a CPF outside the index.
    const TLocalDeclaracao semExercicio = leitor.LocalizarDeclaracao(2024, cpf);
    // Exercise 0 stands for no installation. For a CPF outside the index, below, the installation
    // is still filled in and only the entry and the file are missing.
    EXPECT_EQ(semExercicio.Instalacao.Exercicio, 0);
    EXPECT_FALSE(semExercicio.TemEntrada);
    const TLocalDeclaracao foraDoIndice = leitor.LocalizarDeclaracao(2025, TCpf::DeTexto(kCpfB));
    EXPECT_EQ(foraDoIndice.Instalacao.Exercicio, 2025);
    EXPECT_FALSE(foraDoIndice.TemEntrada);
    EXPECT_TRUE(foraDoIndice.Arquivo.empty());
}

// An entry without a usable CPF would make the data folder itself the
// taxpayer's folder; nothing is read for it.
TEST(TLeitorRfbCandidatos, CpfVazioOuInvalidoNaoEncontraNada) {
    TAmbientePgd ambiente;
    InstalacaoMontada inst(ambiente);
    inst.Indice({{"", "", "01/03/2025"}, {"123", "", "02/03/2025"}, {kCpfA, "", "03/03/2025"}});
    // This is the name an empty CPF would lead to: an empty folder name leaves the data folder
    // itself, and the file name becomes "-2025.xml". The file is valid, so a reader that went
    // there would return a model.
    Escrever(inst.Dados() / "-2025.xml", ComDados("pasta de dados"));
    inst.Xml(kCpfA, "2025", ComDados("certa"));

    auto sistema = std::make_shared<TFileSystemRegistrado>();
    TLeitorRfb leitor(sistema, inst.Base());
    // Some requests go through DeTexto and others set the digits directly. The last one looks like
    // a relative path, which must not be joined to the data folder.
    for (const TCpf& cpf : {TCpf{}, TCpf::DeTexto("123"), TCpf{"123"}, TCpf{"../../../x"}}) {
        SCOPED_TRACE(cpf.Digitos);
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, cpf);
        EXPECT_EQ(r.Situacao, TSituacaoLeitura::slNaoEncontrada);
        EXPECT_EQ(r.Declaracao, nullptr);
        EXPECT_FALSE(r.TemArquivoRec);
    }
    // Not finding anything is not enough: the reader must not even have listed the data folder as
    // though it belonged to a taxpayer.
    EXPECT_EQ(std::count(sistema->pastasListadas.begin(), sistema->pastasListadas.end(), inst.Dados()), 0);

    // The unusable entries must not prevent the good one in the same index from being read.
    const TLeituraDeclaracao certa = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
    ASSERT_TRUE(certa.Ok());
    EXPECT_EQ(certa.Declaracao->Identificacao.nome, "certa");
}

// ---- The receipt reported ----

TEST(TLeitorRfbRecibo, DataDeUmReciboENumeroDoIndice) {
    struct TRec {
        const char* fim;  // of the file name
        const char* texto;
    };
    struct Caso {
        const char* nome;
        const char* reciboIndice;
        std::vector<TRec> recibos;
        // The rows fix what confere means: the index has a nonzero number and some readable
        // receipt exists. It stays true for 3333333333, which no file bears, and is false for ten
        // zeros even with two receipts present.
        bool confere, temArquivo;
        const char* data;
        const char* numero;
    };
    // The table keeps pointers into these two strings, so they must outlive it.
    const std::string original = Recibo("1111111111", "25042025153000");
    const std::string retificador = Recibo("2222222222", "20052025153000");
    // The date is chosen in two steps: the receipt whose number is the index's, else the most
    // recent one. With 1111111111 in the index the April receipt wins although May is newer; with
    // 3333333333 neither matches, so 20/05/2025 is reported. A receipt whose RC record is too
    // short to parse is passed over.
    const Caso casos[] = {
        {"retificada: o do indice, nao o primeiro arquivo",
         "2222222222",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         true,
         true,
         "20/05/2025 15:30:00",
         "2222222222"},
        {"o do indice mesmo sendo o mais antigo",
         "1111111111",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         true,
         true,
         "25/04/2025 15:30:00",
         "1111111111"},
        // The number reported is always the index's, whichever file gave the date.
        {"nenhum confere: o mais recente",
         "3333333333",
         {{"RETIF", retificador.c_str()}, {"ORIGI", original.c_str()}},
         true,
         true,
         "20/05/2025 15:30:00",
         "3333333333"},
        {"indice sem numero: o mais recente, sem conferir",
         "0000000000",
         {{"ORIGI", original.c_str()}, {"RETIF", retificador.c_str()}},
         false,
         true,
         "20/05/2025 15:30:00",
         "0000000000"},
        {"recibo ilegivel e ignorado",
         "2222222222",
         {{"A", "RC curto\r\n"}, {"B", original.c_str()}},
         true,
         true,
         "25/04/2025 15:30:00",
         "2222222222"},
        {"numero no indice, nenhum arquivo", " 1234567890 ", {}, false, false, "", "1234567890"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        inst.Indice({{kCpfA, c.reciboIndice, "01/03/2025"}});
        // The file is named by the exercise although the index gives a receipt number. The reader
        // therefore does not find the name built from the receipt and takes the one XML file the
        // folder has.
        inst.Xml(kCpfA, "2025", ComDados("x"));
        for (const auto& rec : c.recibos) inst.Rec(NomeRecibo(kCpfA, 2025, rec.fim), rec.texto);
        // Another exercise's and another taxpayer's receipts do not count.
        inst.Rec(NomeRecibo(kCpfA, 2024, "ORIGI"), Recibo("9999999999", "01012030000000"));
        // Both foreign receipts are dated 2030, later than all the others, so counting either one
        // would change the date in the rows that take the most recent. The last row would also
        // report a receipt where it expects none.
        inst.Rec(NomeRecibo(kCpfB, 2025, "ORIGI"), Recibo("9999999999", "01012030000000"));

        TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.ReciboConfere, c.confere);
        EXPECT_EQ(r.TemArquivoRec, c.temArquivo);
        // A date that is not informed is turned into an empty text so that it can be compared with
        // the row without receipts.
        EXPECT_EQ(r.DataRecibo.Informada ? r.DataRecibo.FormatarDataHora() : "", c.data);
        EXPECT_EQ(r.NumRecibo, c.numero);
    }
}

// ---- Where the facade looks ----

TEST(TLeitorRfb, PastaDadaEReleituraDasInstalacoes) {
    // The test follows one environment through several changes of folder, so the order of the
    // steps matters: each expected list depends on the installations created so far.
    TAmbientePgd ambiente;
    const fs::path base = ambiente.Raiz() / "configurada";
    const fs::path propria = CriarPastaPgd(base, "IRPF2024");
    // The settings name a folder the reader must not look at:
    // only the folder it is given counts.
    const fs::path alheia = CriarPastaPgd(ambiente.Raiz() / "alheia", "IRPF2021");
    ambiente.Armazem()->Gravar("config.ini", "[PGD]\r\nRaiz=" + alheia.string() + "\r\n");

    // The installation folder itself, with a trailing delimiter.
    TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), propria.string() + "/");
    EXPECT_EQ(leitor.Exercicios(), std::vector<int>{2024});

    // Blank: the default places only.
    TLeitorRfb semPasta(std::make_shared<TFileSystemWindows>(), "   ");
    // Blanks count as no folder. The list is empty because nothing has been installed in the
    // default places yet; the installation created further down would appear here.
    EXPECT_EQ(semPasta.RaizExtra(), "");
    EXPECT_EQ(semPasta.Exercicios(), std::vector<int>{});

    // A folder holding installations, trimmed.
    CriarPastaPgd(base, "IRPF2023");
    TLeitorRfb outro(std::make_shared<TFileSystemWindows>(), "  " + base.string() + "  ");
    EXPECT_EQ(outro.RaizExtra(), base.string());
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2024, 2023}));

    // Found once; a later installation appears only after Recarregar.
    CriarPastaPgd(ambiente.Home() / "ProgramasRFB", "IRPF2025");
    // The folders found by the first search are kept, so the new installation under the home
    // folder is not seen, and LerIndice refuses 2025 for the same reason.
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2024, 2023}));
    std::vector<TItemIndice> lista;
    TErroDominio erro;
    EXPECT_FALSE(outro.LerIndice(2025, lista, erro));
    outro.Recarregar();
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2025, 2024, 2023}));
    // The installation made by the helper comes with a readable index, so this succeeds as soon as
    // the exercise is known.
    EXPECT_TRUE(outro.LerIndice(2025, lista, erro)) << erro.Mensagem;

    // Another folder (the settings changed) is searched at once.
    outro.DefinirRaiz(alheia.string());
    EXPECT_EQ(outro.RaizExtra(), alheia.string());
    // 2024 and 2023 belonged to the previous folder and are gone, 2021 comes from the new one, and
    // 2025 stays because it lies in a default place. No call to Recarregar was needed.
    EXPECT_EQ(outro.Exercicios(), (std::vector<int>{2025, 2021}));
}

// ---- Loads ----

// The local file system that also counts the reads of each file and the
// listings of each folder.
class TFileSystemContado : public TFileSystemRegistrado {
  public:
    std::vector<fs::path> ListFiles(const fs::path& pasta, std::string_view mascara) const override {
        // A path not seen before starts from zero in the map. The count goes up before the base is
        // called, so a listing that fails is counted too.
        ++listagens[pasta];
        return TFileSystemRegistrado::ListFiles(pasta, mascara);
    }
    std::vector<fs::path> ListEntries(const fs::path& pasta, std::string_view mascara) const override {
        ++entradasListadas[pasta];
        return TFileSystemRegistrado::ListEntries(pasta, mascara);
    }
    std::vector<uint8_t> ReadAllBytes(const fs::path& caminho) const override {
        // Counted before the read, so a locked index counts as an attempt even though no bytes
        // come back.
        ++leituras[caminho];
        return TFileSystemRegistrado::ReadAllBytes(caminho);
    }
    std::string ReadAllText(const fs::path& caminho) const override {
        // Not through the base's ReadAllText, which would count the read twice.
        ++leituras[caminho];
        // The qualified name calls the base version directly and skips the override above, so this
        // read is counted once.
        const std::vector<uint8_t> bytes = TFileSystemRegistrado::ReadAllBytes(caminho);
        return std::string(bytes.begin(), bytes.end());
    }

    // Mutable because the overridden methods are const. The keys are the paths exactly as the
    // reader passed them, so a lookup must spell the path the same way.
    mutable std::map<fs::path, int> listagens;
    mutable std::map<fs::path, int> entradasListadas;  // by ListEntries
    mutable std::map<fs::path, int> leituras;
};

// Without the receipts' date no receipt is opened, and everything else the
// reading gives is what the full reading gives.
TEST_F(InstalacoesGeradas, SemDataDoReciboNenhumReciboEAberto) {
    // Two readers work on the same tree: one opens receipts, the other is told not to and has its
    // reads counted.
    auto contado = std::make_shared<TFileSystemContado>();
    TLeitorRfb completo(sistema, (ambiente.Raiz() / "rfb").string());
    TLeitorRfb semData(contado, (ambiente.Raiz() / "rfb").string());
    int comData = 0;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio));
        const TLeituraDeclaracao a = completo.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));
        // The last argument turns off the receipt date. Whether a receipt exists and ReciboConfere
        // must still be right, which leaves the file names and the index as their sources.
        const TLeituraDeclaracao b = semData.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf), false);
        EXPECT_EQ(b.Situacao, a.Situacao);
        EXPECT_EQ(b.TemArquivoRec, a.TemArquivoRec);
        EXPECT_EQ(b.ReciboConfere, a.ReciboConfere);
        EXPECT_EQ(b.NumRecibo, a.NumRecibo);
        EXPECT_FALSE(b.DataRecibo.Informada);
        comData += a.DataRecibo.Informada ? 1 : 0;
        ASSERT_EQ(b.Declaracao != nullptr, a.Declaracao != nullptr);
        if (a.Declaracao) {
            EXPECT_EQ(b.Declaracao->Identificacao.cpf, a.Declaracao->Identificacao.cpf);
        }
    }
    // If no declaration had a receipt date, having none in the second reading would prove nothing.
    EXPECT_GT(comData, 0);
    for (const auto& [arquivo, vezes] : contado->leituras) {
        SCOPED_TRACE(arquivo.string());
        // The extension is compared in capitals, so a receipt named .rec would be caught too.
        EXPECT_NE(Maiusculas(arquivo.extension().string()), ".REC");
    }
}

// A transmitted declaration is opened by the name its receipt gives, without
// listing the taxpayer's folder; a draft, or a transmitted file named
// otherwise, is found by the listing as before.
TEST_F(InstalacoesGeradas, ArquivoDoReciboAbertoSemListarAPasta) {
    // Points into the generated list, which is not changed afterwards, so the pointer stays valid
    // and can be compared with loop elements by address.
    const TDeclaranteGerado* renomeado = nullptr;
    for (const TDeclaranteGerado& d : gerado.Declarantes)
        if (d.Exercicio == 2025 && d.Caso == TCasoGerado::cgLida && !d.NumRecibo.empty()) {
            renomeado = &d;
            break;
        }
    ASSERT_NE(renomeado, nullptr);
    // Only the extension changes to capitals. On a file system that distinguishes case, the name
    // built from the receipt no longer exists, and the reader has to fall back on listing the
    // folder.
    fs::rename(renomeado->ArquivoXml,
               renomeado->ArquivoXml.parent_path() / (renomeado->ArquivoXml.stem().string() + ".XML"));

    auto contado = std::make_shared<TFileSystemContado>();
    TLeitorRfb leitor(contado, (ambiente.Raiz() / "rfb").string());
    int diretas = 0, listadas = 0;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        if (d.Caso != TCasoGerado::cgLida) continue;
        SCOPED_TRACE(d.Cpf + " " + std::to_string(d.Exercicio));
        // Cleared before each reading, so the counts belong to this declaration alone.
        contado->listagens.clear();
        const TLeituraDeclaracao r = leitor.LerDeclaracao(d.Exercicio, TCpf::DeTexto(d.Cpf));
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Declaracao->Identificacao.numReciboTransmitido, d.NumRecibo);
        // Only folders named by the CPF are added up. Listing the receipts folder is expected and
        // does not count here.
        int pastaListada = 0;
        for (const auto& [pasta, vezes] : contado->listagens)
            pastaListada += pasta.filename() == d.Cpf ? vezes : 0;
        // The renamed declaration still has a receipt number, so it is excluded by address. It and
        // the drafts must cost exactly one listing of the folder, the others none.
        const bool direta = !d.NumRecibo.empty() && &d != renomeado;
        EXPECT_EQ(pastaListada, direta ? 0 : 1);
        (direta ? diretas : listadas) += 1;
    }
    EXPECT_GT(diretas, 0);
    EXPECT_GE(listadas, 2);  // the renamed file and at least one draft
}

// A dash for a value that is not informed keeps it apart from one that is informed as zero.
std::string RetratoValor(const TValor& v) {
    return v.Informado ? std::to_string(v.Valor) : "-";
}

std::string RetratoData(const TDataHora& d) {
    return d.Informada ? d.FormatarDataHora() : "-";
}

// Everything a caller can see of one load, the model included, as one text
// that two loads of the same declaration must share.
std::string Retrato(const TLeituraDeclaracao& r) {
    // Fields go out in a fixed order with labels, so when two portraits differ the failure message
    // shows where.
    std::ostringstream s;
    s << "situacao=" << static_cast<int>(r.Situacao) << " ok=" << r.Ok() << " confere=" << r.ReciboConfere
      << " rec=" << r.TemArquivoRec << " num=" << r.NumRecibo << " data=" << RetratoData(r.DataRecibo);
    // Without a model the portrait ends here; everything after this line dereferences it.
    if (!r.Declaracao) return s.str() + " sem modelo";
    const TDeclaracao& d = *r.Declaracao;
    const TIdentificadorDeclaracao& id = d.Identificacao;
    s << "\n  id=" << id.cpf.Digitos << "|" << id.nome << "|" << id.exercicio << "|"
      << id.numReciboTransmitido << "|" << id.numReciboDecRetif << "|" << id.declaracaoRetificadora << "|"
      << RetratoData(id.dataCriacao) << " vazia=" << d.Vazia << " salvo=" << RetratoData(d.DataHoraSalvamento)
      << " municipio=" << d.Contribuinte.nomeMunicipio;
    s << "\n  bens=" << d.Bens.Quantidade();
    for (const TBemItem& b : d.Bens.Itens())
        s << " [" << b.grupo << "/" << b.codigo << " " << b.discriminacao << " "
          << RetratoValor(b.valorExercicioAnterior) << " " << RetratoValor(b.valorExercicioAtual) << "]";
    s << "\n  dividas=" << d.Dividas.Quantidade();
    for (const TDividaItem& i : d.Dividas.Itens()) s << " " << RetratoValor(i.valorExercicioAtual);
    s << " pagamentos=" << d.Pagamentos.Quantidade();
    for (const TPagamentoItem& i : d.Pagamentos.Itens())
        s << " " << i.nomeBeneficiario << " " << RetratoValor(i.valorPago);
    s << " dependentes=" << d.Dependentes.Quantidade();
    for (const TDependenteItem& i : d.Dependentes.Itens()) s << " " << i.nome;
    s << "\n  totais=" << RetratoValor(d.TotalBensAnterior()) << " " << RetratoValor(d.TotalBensAtual())
      << " " << RetratoValor(d.TotalDividasAnterior()) << " " << RetratoValor(d.TotalDividasAtual()) << " "
      << RetratoValor(d.TotalRendimentos());
    return s.str();
}

std::string RetratoIndice(TLeitorRfb& leitor, int exercicio) {
    std::vector<TItemIndice> lista;
    TErroDominio erro;
    // The error fields go into the text as well, so an index that fails must fail with the same
    // code, message and detail inside a load as outside.
    const bool lido = leitor.LerIndice(exercicio, lista, erro);
    std::ostringstream s;
    s << "lido=" << lido << " erro=" << erro.Codigo << "|" << erro.Mensagem << "|" << erro.Detalhe;
    for (const TItemIndice& i : lista)
        s << "\n  " << i.Cpf.Digitos << "|" << i.Nome << "|" << i.Exercicio << "|" << i.NumReciboTransmitido
          << "|" << i.DeclaracaoRetificadora << "|" << RetratoData(i.DataCriacao);
    return s.str();
}

const char* const kIndiceNome = "iddeclaracoes.xml";

// A load must answer exactly what reading everything again answers, in every
// reading situation, for CPFs that are not in the index and for exercises
// whose index is missing, broken or locked; and it must read each index once
// and list each folder once.
TEST(TLeitorRfbCarga, DaOMesmoResultadoQueLerSemCarga) {
    // The test first records what a reader without a load answers to a long series of requests. A
    // second reader then answers the same series twice within one load, and the texts are
    // compared. Access counts from both file systems finally show that the load really saved work.
    TAmbientePgd ambiente;
    const fs::path base = ambiente.Raiz() / "rfb";
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2023, 2024, 2025};
    opcoes.Declarantes = 14;
    opcoes.Semente = 3;
    const TResultadoGerador gerado = GerarInstalacoes(base, opcoes);
    // Exercises whose index cannot serve: broken, missing and locked.
    Escrever(CriarPastaPgd(base, "IRPF2022") / "aplicacao" / "dados" / kIndiceNome, "<classe><item");
    CriarPastaPgd(base, "IRPF2021", false);
    const fs::path travado = CriarPastaPgd(base, "IRPF2020") / "aplicacao" / "dados" / kIndiceNome;
    fs::permissions(travado, fs::perms::none);

    struct TPedido {
        int exercicio;
        TCpf cpf;
    };
    std::vector<TPedido> pedidos;
    std::set<TCasoGerado> casos;
    for (const TDeclaranteGerado& d : gerado.Declarantes) {
        casos.insert(d.Caso);
        pedidos.push_back({d.Exercicio, TCpf::DeTexto(d.Cpf)});
    }
    ASSERT_EQ(casos.size(), 9u);  // every reading situation is there
    const std::string cpfGerado = gerado.Declarantes.front().Cpf;
    // Eight years times four CPFs add 32 requests. 2019 and 2026 are not installed at all, and the
    // four CPFs are a generated one, one not taken from the generator, an empty one and a
    // malformed one.
    for (int ano = 2019; ano <= 2026; ++ano)
        for (const TCpf& cpf : {TCpf::DeTexto(cpfGerado), TCpf::DeTexto(kCpfA), TCpf{}, TCpf{"123"}})
            pedidos.push_back({ano, cpf});
    // Exercises interleaved, so that the load holds several at once.
    std::vector<TPedido> intercalados;
    // Even positions first, then odd ones, so requests 0 to 4 are asked as 0, 2, 4, 1, 3. Each is
    // asked once, but the reader returns to taxpayers and exercises after visiting others.
    for (size_t i = 0; i < pedidos.size(); i += 2) intercalados.push_back(pedidos[i]);
    for (size_t i = 1; i < pedidos.size(); i += 2) intercalados.push_back(pedidos[i]);

    auto semCargaFs = std::make_shared<TFileSystemContado>();
    TLeitorRfb semCarga(semCargaFs, base.string());
    std::vector<std::string> esperados;
    std::set<std::string> distintos;
    for (const TPedido& p : intercalados) {
        esperados.push_back(Retrato(semCarga.LerDeclaracao(p.exercicio, p.cpf)));
        distintos.insert(esperados.back());
    }
    // Guards the comparison itself: if Retrato returned nearly the same text for everything,
    // equality further down would mean little.
    EXPECT_GT(distintos.size(), gerado.Declarantes.size() / 2);  // the portraits tell declarations apart
    std::map<int, std::string> indicesEsperados;
    for (int ano = 2019; ano <= 2026; ++ano) indicesEsperados[ano] = RetratoIndice(semCarga, ano);

    auto comCargaFs = std::make_shared<TFileSystemContado>();
    TLeitorRfb comCarga(comCargaFs, base.string());
    {
        const TLeitorRfb::TCarga carga(comCarga);
        EXPECT_TRUE(comCarga.EmCarga());
        // Twice: the second round is answered from what the first kept.
        for (int volta = 0; volta < 2; ++volta) {
            for (size_t i = 0; i < intercalados.size(); ++i) {
                SCOPED_TRACE("volta " + std::to_string(volta) + ", " +
                             std::to_string(intercalados[i].exercicio) + " " + intercalados[i].cpf.Digitos);
                // The expected texts are matched by position, so this loop must follow the same
                // order as the one that recorded them.
                EXPECT_EQ(Retrato(comCarga.LerDeclaracao(intercalados[i].exercicio, intercalados[i].cpf)),
                          esperados[i]);
            }
            for (const auto& [ano, esperado] : indicesEsperados) {
                SCOPED_TRACE(ano);
                EXPECT_EQ(RetratoIndice(comCarga, ano), esperado);
            }
        }
    }
    EXPECT_FALSE(comCarga.EmCarga());

    // Within the load each index was read once and each folder listed once,
    // a folder without the declaration's file once more for its other
    // entries; without it they were read again for every declaration.
    for (int ano : {2020, 2022, 2023, 2024, 2025}) {
        SCOPED_TRACE(ano);
        const fs::path indice = base / ("IRPF" + std::to_string(ano)) / "aplicacao" / "dados" / kIndiceNome;
        EXPECT_EQ(comCargaFs->leituras[indice], 1);
        EXPECT_GT(semCargaFs->leituras[indice], 1);
    }
    // Without this, a load that listed nothing would pass the loop below without checking
    // anything.
    EXPECT_FALSE(comCargaFs->listagens.empty());
    for (const auto& [pasta, vezes] : comCargaFs->listagens) {
        SCOPED_TRACE(pasta.string());
        EXPECT_EQ(vezes, 1);
    }
    EXPECT_FALSE(comCargaFs->entradasListadas.empty());  // a declaration without its file
    for (const auto& [pasta, vezes] : comCargaFs->entradasListadas) {
        SCOPED_TRACE(pasta.string());
        EXPECT_EQ(vezes, 1);
    }
}

// What the same taxpayer's reading gives, with the index as LerIndice sees it.
std::string Estado(TLeitorRfb& leitor) {
    // Condenses a declaration and the index into one line for the tables below. The situation is
    // written as its number, with 0 for slOk, 2 for slNaoEncontrada and 4 for slXmlInvalido, so
    // reordering that enumeration would break the expected texts.
    const TLeituraDeclaracao r = leitor.LerDeclaracao(2025, TCpf::DeTexto(kCpfA));
    std::vector<TItemIndice> lista;
    TErroDominio erro;
    const bool lido = leitor.LerIndice(2025, lista, erro);
    return "situacao=" + std::to_string(static_cast<int>(r.Situacao)) +
           " nome=" + (r.Declaracao ? r.Declaracao->Identificacao.nome : "-") +
           " rec=" + std::to_string(r.TemArquivoRec) + " data=" + RetratoData(r.DataRecibo) +
           " indice=" + (lido ? std::to_string(lista.size()) : erro.Codigo);
}

// Outside a load every call reads anew: a file changed between two calls is
// seen. Within a load the index and the folder listings are kept until the
// load ends, while the files themselves are read again.
TEST(TLeitorRfbCarga, ForaDaCargaCadaChamadaLeDeNovo) {
    using TPasso = std::function<void(const InstalacaoMontada&)>;
    struct Caso {
        const char* nome;
        // Prepares the files before either reader is used.
        TPasso montar;
        // The single change made while the load is open.
        TPasso mudar;
        const char* antes;
        const char* naCarga;  // what a load that began before the change still answers
        const char* depois;
    };
    // These helpers return functions that run later, so they capture by value; references to their
    // parameters would no longer be valid by then.
    const auto xml = [](const char* sufixo, const char* nome) {
        return [=](const InstalacaoMontada& i) { i.Xml(kCpfA, sufixo, ComDados(nome)); };
    };
    const auto indice = [](std::vector<TEntrada> entradas) {
        return [=](const InstalacaoMontada& i) { i.Indice(entradas); };
    };
    const auto ambos = [](TPasso a, TPasso b) {
        return [=](const InstalacaoMontada& i) {
            a(i);
            b(i);
        };
    };
    // The middle text shows what a load keeps. A rewritten XML is seen at once, because contents
    // are read anew, but one that appears is not, because the kept listing lacks it. One that
    // disappears is still named by that listing, so reading it fails with situacao=3, while after
    // the load it is simply not found, situacao=2.
    const Caso casos[] = {
        {"o indice ganha a entrada do CPF", ambos(indice({{kCpfB, "", ""}}), xml("2025", "a")),
         indice({{kCpfB, "", ""}, {kCpfA, "", ""}}), "situacao=2 nome=- rec=0 data=- indice=1",
         "situacao=2 nome=- rec=0 data=- indice=1", "situacao=0 nome=a rec=0 data=- indice=2"},
        {"o indice muda o numero do recibo",
         ambos(indice({{kCpfA, "1111111111", ""}}),
               ambos(xml("1111111111", "um"), xml("2222222222", "dois"))),
         indice({{kCpfA, "2222222222", ""}}), "situacao=0 nome=um rec=0 data=- indice=1",
         "situacao=0 nome=um rec=0 data=- indice=1", "situacao=0 nome=dois rec=0 data=- indice=1"},
        {"o indice fica ilegivel", ambos(indice({{kCpfA, "", ""}}), xml("2025", "a")),
         [](const InstalacaoMontada& i) { Escrever(i.Dados() / kIndiceNome, "<classe"); },
         "situacao=0 nome=a rec=0 data=- indice=1", "situacao=0 nome=a rec=0 data=- indice=1",
         "situacao=4 nome=- rec=0 data=- indice=E-XML-001"},
        {"o XML e reescrito", ambos(indice({{kCpfA, "", ""}}), xml("2025", "antes")), xml("2025", "depois"),
         "situacao=0 nome=antes rec=0 data=- indice=1", "situacao=0 nome=depois rec=0 data=- indice=1",
         "situacao=0 nome=depois rec=0 data=- indice=1"},
        {"o XML aparece", indice({{kCpfA, "", ""}}), xml("2025", "novo"),
         "situacao=2 nome=- rec=0 data=- indice=1", "situacao=2 nome=- rec=0 data=- indice=1",
         "situacao=0 nome=novo rec=0 data=- indice=1"},
        {"o XML some", ambos(indice({{kCpfA, "", ""}}), xml("2025", "a")),
         [](const InstalacaoMontada& i) { fs::remove(i.Dados() / kCpfA / (kCpfA + "-2025.xml")); },
         "situacao=0 nome=a rec=0 data=- indice=1", "situacao=3 nome=- rec=0 data=- indice=1",
         "situacao=2 nome=- rec=0 data=- indice=1"},
        {"o recibo chega", ambos(indice({{kCpfA, "1111111111", ""}}), xml("2025", "a")),
         [](const InstalacaoMontada& i) {
             // The receipts folder was already listed within the load, so this file stays unseen
             // there, with rec=0. Afterwards it is found and gives 25/04/2025 15:30:00.
             i.Rec(NomeRecibo(kCpfA, 2025, "ORIGI"), Recibo("1111111111", "25042025153000"));
         },
         "situacao=0 nome=a rec=0 data=- indice=1", "situacao=0 nome=a rec=0 data=- indice=1",
         "situacao=0 nome=a rec=1 data=25/04/2025 15:30:00 indice=1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        InstalacaoMontada inst(ambiente);
        c.montar(inst);

        TLeitorRfb semCarga(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        TLeitorRfb comCarga(std::make_shared<TFileSystemRegistrado>(), inst.Base());
        EXPECT_EQ(Estado(semCarga), c.antes);
        {
            const TLeitorRfb::TCarga externa(comCarga);
            // This first reading must come before the change, since it is what fills the load with
            // the old index and listings.
            EXPECT_EQ(Estado(comCarga), c.antes);
            c.mudar(inst);
            // The reader without a load sees the change immediately, which shows that the old
            // answer from the other reader comes from what it kept and not from the disk.
            EXPECT_EQ(Estado(semCarga), c.depois);
            {
                // A nested load shares what the outer one keeps and does not end it.
                const TLeitorRfb::TCarga interna(comCarga);
                EXPECT_EQ(Estado(comCarga), c.naCarga);
            }
            // Closing the inner load must leave the outer one open, with its kept data intact.
            EXPECT_TRUE(comCarga.EmCarga());
            EXPECT_EQ(Estado(comCarga), c.naCarga);
        }
        EXPECT_FALSE(comCarga.EmCarga());
        // The same reader that answered from the old state now reads anew: ending the outermost
        // load discards what was kept.
        EXPECT_EQ(Estado(comCarga), c.depois);
        EXPECT_EQ(Estado(semCarga), c.depois);
    }
}

// Recarregar within a load forgets what the load kept, and a new load reads anew.
TEST(TLeitorRfbCarga, RecarregarEsqueceOQueACargaGuardou) {
    TAmbientePgd ambiente;
    InstalacaoMontada inst(ambiente);
    // The XML for kCpfA exists from the start, but the index names only the other taxpayer, so the
    // changes below are all changes of the index.
    inst.Indice({{kCpfB, "", ""}});
    inst.Xml(kCpfA, "2025", ComDados("a"));

    TLeitorRfb leitor(std::make_shared<TFileSystemRegistrado>(), inst.Base());
    {
        const TLeitorRfb::TCarga carga(leitor);
        EXPECT_EQ(Estado(leitor), "situacao=2 nome=- rec=0 data=- indice=1");
        inst.Indice({{kCpfA, "", ""}, {kCpfB, "", ""}});
        // The index on disk already has the new entry; the load still answers from the one it read
        // first.
        EXPECT_EQ(Estado(leitor), "situacao=2 nome=- rec=0 data=- indice=1");
        leitor.Recarregar();
        // Recarregar empties the load without closing it.
        EXPECT_TRUE(leitor.EmCarga());
        EXPECT_EQ(Estado(leitor), "situacao=0 nome=a rec=0 data=- indice=2");
        inst.Indice({{kCpfB, "", ""}});
        // After reloading, the load keeps data again: the entry has just been removed from disk
        // and is still answered.
        EXPECT_EQ(Estado(leitor), "situacao=0 nome=a rec=0 data=- indice=2");
    }
    {
        const TLeitorRfb::TCarga nova(leitor);
        // Nothing passes from one load to the next, so the index without kCpfA is what this one
        // reads.
        EXPECT_EQ(Estado(leitor), "situacao=2 nome=- rec=0 data=- indice=1");
    }
    // An unbalanced end does not undo a later load.
    leitor.EncerrarCarga();
    // This end has no matching start. If it were counted below zero, the next load would only
    // bring the count back to zero and would not be seen as open.
    EXPECT_FALSE(leitor.EmCarga());
    {
        const TLeitorRfb::TCarga outra(leitor);
        EXPECT_TRUE(leitor.EmCarga());
    }
}

}  // namespace
}  // namespace quenvar
