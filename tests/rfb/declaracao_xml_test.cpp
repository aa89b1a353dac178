/*
 * Tests how the declaration parser turns XML text into a TDeclaracao model. One group loads a full
 * Latin-1 sample from disk before each test and checks identification, lists, totals and tables
 * against known values. The other feeds short inline documents through Ler and pins the edge
 * rules: when a declaration counts as empty, which misplaced elements are ignored, how oversized
 * numbers, repeated parsing, bad XML and odd encodings come out. Amounts are mostly compared as
 * formatted text through Fmt, so an absent amount and a zero one give different results.
 */
#include "rfb/declaracao_xml.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace quenvar {
namespace {

// Reads in binary mode so the Latin-1 bytes and line endings reach the parser untouched. A file
// that can't be opened yields an empty string, not an exception, so the caller has to check for
// that. QUENVAR_DADOS_TESTE must be defined by the build as the test data directory.
std::string LerDado(const std::string& nome) {
    std::ifstream f(std::string(QUENVAR_DADOS_TESTE) + "/rfb/" + nome, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Keeps absence visible in comparisons: a missing amount gives "<ausente>", while one that was
// read as zero gives "0,00".
std::string Fmt(const TValor& v) {
    return v.Informado ? v.Formatar() : "<ausente>";
}

// GoogleTest builds a new fixture object for each test, so d is parsed afresh and no test sees
// changes made by another.
class DeclaracaoCompleta : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string texto = LerDado("declaracao-completa-latin1.xml");
        // A fatal failure in SetUp keeps the test body from running, so a missing sample file is
        // reported here instead of as dozens of wrong fields.
        ASSERT_FALSE(texto.empty());
        TErroDominio erro;
        // The parser fills d in place and returns whether it succeeded; Detalhe is printed only if
        // the check fails.
        ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(texto, d, erro)) << erro.Detalhe;
        EXPECT_FALSE(erro.Ocorreu());
    }
    TDeclaracao d;
};

// The accented literals are UTF-8 while the sample is Latin-1, so the name and address checks also
// prove that the text was converted on the way into the model.
TEST_F(DeclaracaoCompleta, LeRaizIdentificacaoEContribuinte) {
    EXPECT_EQ(d.UltimoCpfAutenticado.Digitos, "11144477735");
    EXPECT_EQ(d.DataHoraSalvamento.FormatarDataHora(), "10/04/2025 09:08:07");
    EXPECT_EQ(d.ClasseJava, "serpro.ppgd.irpf.DeclaracaoIRPF");

    const TIdentificadorDeclaracao& id = d.Identificacao;  // from resumo, not the root's stray copy
    EXPECT_EQ(id.cpf.Digitos, "12345678909");
    EXPECT_EQ(id.nome, "João da Conceição");
    EXPECT_EQ(id.exercicio, 2025);
    EXPECT_EQ(id.numReciboTransmitido, "1234567890");
    EXPECT_EQ(id.numeroReciboDecAnterior, "0987654321");
    EXPECT_EQ(id.tipoDeclaracao, TOpcaoTributacao::otDeducoesLegais);  // code texts are trimmed here
    EXPECT_EQ(id.tipoDeclaracaoAES, TTipoDeclaracao::tdAjusteAnual);
    EXPECT_EQ(id.resultadoDeclaracao, TResultadoDeclaracao::rdARestituir);
    EXPECT_FALSE(id.declaracaoRetificadora);
    EXPECT_TRUE(id.inNovaDeclaracao);
    EXPECT_TRUE(id.prepreenchida);
    EXPECT_EQ(id.dataCriacao.FormatarDataHora(), "01/03/2025 08:00:00");
    EXPECT_EQ(id.dataUltimoAcesso.FormatarData(), "10/04/2025");

    EXPECT_EQ(d.Contribuinte.dataNascimento.FormatarData(), "15/08/1970");
    EXPECT_EQ(d.Contribuinte.conjuge, "Não");
    EXPECT_EQ(d.Contribuinte.logradouro, "Rua São Benedito");
    EXPECT_EQ(d.Contribuinte.nomeMunicipio, "SÃO PAULO");
    EXPECT_EQ(d.Contribuinte.enderecoDiferente, "N");
    EXPECT_EQ(d.Contribuinte.complemento, "");

    // The count is a fatal check because the Item calls below would use positions that may not
    // exist.
    ASSERT_EQ(d.Dependentes.Quantidade(), 2);
    EXPECT_EQ(d.Dependentes.tipoItens, "serpro.ppgd.irpf.dependentes.Dependente");
    EXPECT_EQ(d.Dependentes.Item(0).nome, "Ana Conceição");
    EXPECT_EQ(d.Dependentes.Item(0).cpfDependente, "529.982.247-25");
    EXPECT_EQ(d.Dependentes.Item(0).indMoraComTitular, "S");
    EXPECT_EQ(d.Dependentes.Item(0).racaCor, "2");
    // A dependent without a usable birth date must report it as not informed, not as some default
    // date.
    EXPECT_FALSE(d.Dependentes.Item(1).dataNascimento.Informada);
}

// Item types are matched without regard to case: the type expected here is in capitals, while the
// inline documents further down use a.bens.Bem and are accepted too.
TEST_F(DeclaracaoCompleta, LeBensDoTipoCertoDividasEPagamentos) {
    // The first bens element has another item type and is skipped.
    EXPECT_EQ(d.Bens.tipoItens, "serpro.ppgd.irpf.BENS.BEM");
    // totalItens stays as text taken from the document and is separate from Quantidade(), which
    // counts the items really added. The emptiness rules tested below depend on that difference.
    EXPECT_EQ(d.Bens.totalItens, "2");
    EXPECT_EQ(Fmt(d.Bens.totalExercicioAtual), "310.500,50");
    ASSERT_EQ(d.Bens.Quantidade(), 2);  // the nested item is not one
    const TBemItem& imovel = d.Bens.Item(0);
    EXPECT_EQ(imovel.grupo, "01");
    EXPECT_EQ(imovel.discriminacao, "Apartamento nº 101, Edifício São João");
    EXPECT_EQ(imovel.nomeCartorio, "1º Cartório");
    EXPECT_EQ(imovel.dataAquisicao.FormatarData(), "10/05/2015");
    EXPECT_TRUE(imovel.atualizadoValorBem);  // "0" is not blank
    const TBemItem& conta = d.Bens.Item(1);
    // The whole key is compared, so a change in the order of its parts or in the separators shows
    // up here.
    EXPECT_EQ(conta.ChaveCasamento(), "06|01|cc=001/12345/98765");
    EXPECT_EQ(Fmt(conta.valorExercicioAtual), "110.500,50");
    EXPECT_FALSE(conta.atualizadoValorBem);

    ASSERT_EQ(d.Dividas.Quantidade(), 1);
    EXPECT_EQ(Fmt(d.Dividas.totalPgtoAnual), "12.000,00");
    EXPECT_EQ(d.Dividas.Item(0).discriminacao, "Empréstimo bancário");
    EXPECT_EQ(Fmt(d.Dividas.Item(0).valorPgtoAnual), "12.000,00");

    ASSERT_EQ(d.Pagamentos.Quantidade(), 2);
    EXPECT_EQ(Fmt(d.Pagamentos.totalDespesasMedicas), "3.500,00");
    // A total missing from the payments must stay absent; a result of "0,00" would hide that it
    // was never given.
    EXPECT_EQ(Fmt(d.Pagamentos.totalPensao), "<ausente>");
    EXPECT_EQ(d.Pagamentos.Item(0).nomeBeneficiario, "Clínica Saúde");
    EXPECT_EQ(Fmt(d.Pagamentos.Item(0).parcelaNaoDedutivel), "500,00");
    EXPECT_EQ(d.Pagamentos.Item(1).cpfDependente, "529.982.247-25");
}

// Holder and dependents have separate collections of the same type, TRendPJ, so the checks use
// different payers in each to expose rows that land on the wrong side.
TEST_F(DeclaracaoCompleta, LeRendimentosDeEmpresasPorColecao) {
    EXPECT_EQ(Fmt(d.RendPJ.totalRendRecebPessoaJuridica), "120.000,00");
    const TRendPJ& titular = d.RendPJ.Titular;
    EXPECT_EQ(titular.niMaiorFontePagadora, "11.222.333/0001-81");
    EXPECT_EQ(Fmt(titular.totaisIRRFDecimoTerceiro), "900,00");
    ASSERT_EQ(titular.Quantidade(), 2);
    EXPECT_EQ(titular.Item(0).niFontePagadora, "11.222.333/0001-81");  // the capitalised spelling wins
    EXPECT_EQ(titular.Item(1).niFontePagadora, "22.333.444/0001-90");  // ... unless it is blank
    EXPECT_EQ(titular.Item(0).nomeFontePagadora, "Indústria Ação");
    EXPECT_EQ(Fmt(titular.Item(0).IRRFDecimoTerceiro), "500,00");
    EXPECT_EQ(titular.Item(0).cpfDependente, "");  // not read in the holder's collection

    const TRendPJ& dependentes = d.RendPJ.Dependentes;
    ASSERT_EQ(dependentes.Quantidade(), 1);
    EXPECT_EQ(dependentes.Item(0).niFontePagadora, "33.444.555/0001-00");
    EXPECT_EQ(dependentes.Item(0).cpfDependente, "529.982.247-25");
    EXPECT_EQ(dependentes.Item(0).nomeDependente, "Ana Conceição");
    EXPECT_EQ(dependentes.Item(0).dependenteSaiuPaisMesmaDataDeclarante, "N");
    EXPECT_EQ(dependentes.Item(0).dataComunicacaoSaida.FormatarData(), "03/03/2024");
    EXPECT_EQ(Fmt(d.RendPJ.TotalRendimentos()), "120.000,00");
}

// Mes takes 1 to 12, not a zero-based index. All twelve slots can be read even when the document
// has only some of the months.
TEST_F(DeclaracaoCompleta, LeMesesDasPessoasFisicasSoOsPresentes) {
    EXPECT_EQ(Fmt(d.RendPFTitular.totalAlugueis), "24.000,00");
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        const TMesRendPF& mes = d.RendPFTitular.Mes(m);
        // A slot's own mes field tells whether the month was present: 1 and 3 hold their number,
        // the other ten stay at 0.
        EXPECT_EQ(mes.mes, (m == 1 || m == 3) ? m : 0);
        EXPECT_EQ(mes.alugueis.Informado, m == 1 || m == 3);
    }
    EXPECT_EQ(Fmt(d.RendPFTitular.Mes(1).carneLeao), "100,00");
    EXPECT_EQ(d.RendPFTitular.Mes(1).numDependentes, 1);
    EXPECT_EQ(d.RendPFTitular.Mes(3).numDependentes, 0);
    EXPECT_EQ(Fmt(d.RendPFTitular.Mes(3).pessoaFisica), "6.000,00");
    EXPECT_EQ(d.RendPFDependentes.Mes(12).mes, 12);
    EXPECT_EQ(Fmt(d.RendPFDependentes.Mes(12).outros), "1,50");
    EXPECT_EQ(Fmt(d.RendPFDependentes.totalOutros), "1,50");
}

// Several collections use the same attribute names, so the parent element must decide the target
// field. Within each group the expected amounts differ, for example 200,00 for the gross Eca total
// and 300,00 for the gross Idoso one, so a swap can't pass unnoticed.
TEST_F(DeclaracaoCompleta, LeColecoesQueRepetemNomesDeAtributoNoCampoCerto) {
    struct Caso {
        const char* campo;
        // Holds a copy of the amount, taken when the table is built; SetUp has already filled d by
        // then.
        TValor valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {"totalRendRecebAcumuladamente", d.RendAcm.totalRendRecebAcumuladamente, "7.000,00"},
        {"totaisRendRecebidoTitular", d.RendAcm.totaisRendRecebidoTitular, "5.000,00"},
        {"totaisImpostoRetidoFonteTitular", d.RendAcm.totaisImpostoRetidoFonteTitular, "500,00"},
        {"totaisContribuicaoPrevOficialTitular", d.RendAcm.totaisContribuicaoPrevOficialTitular, "400,00"},
        {"totaisPensaoAlimenticiaTitular", d.RendAcm.totaisPensaoAlimenticiaTitular, "300,00"},
        {"totaisJurosTitular", d.RendAcm.totaisJurosTitular, "200,00"},
        {"totaisRendRecebidoDependente", d.RendAcm.totaisRendRecebidoDependente, "2.000,00"},
        {"totaisImpostoRetidoFonteDependente", d.RendAcm.totaisImpostoRetidoFonteDependente, "20,00"},
        {"totaisContribuicaoPrevOficialDependente", d.RendAcm.totaisContribuicaoPrevOficialDependente,
         "10,00"},
        {"totaisRendPJExigSuspensaTitular", d.RendPJExigibilidade.totaisRendPJExigSuspensaTitular,
         "1.100,00"},
        {"totaisDepositoJudicialTitular", d.RendPJExigibilidade.totaisDepositoJudicialTitular, "110,00"},
        {"totaisRendPJExigSuspensaDependente", d.RendPJExigibilidade.totaisRendPJExigSuspensaDependente,
         "2.200,00"},
        {"totaisDepositoJudicialDependente", d.RendPJExigibilidade.totaisDepositoJudicialDependente,
         "220,00"},
        {"totalDeducaoIncentivo", d.Doacoes.totalDeducaoIncentivo, "100,00"},
        {"totalDeducaoIncentivoBrutoEca", d.Doacoes.totalDeducaoIncentivoBrutoEca, "200,00"},
        {"totalDeducaoIncentivoLiquidoEca", d.Doacoes.totalDeducaoIncentivoLiquidoEca, "190,00"},
        {"totalDeducaoIncentivoBrutoIdoso", d.Doacoes.totalDeducaoIncentivoBrutoIdoso, "300,00"},
        {"totalDeducaoIncentivoLiquidoIdoso", d.Doacoes.totalDeducaoIncentivoLiquidoIdoso, "290,00"},
        {"totalDoacoesEleitorais", d.Doacoes.totalDoacoesEleitorais, "400,00"},
        {"impostoPago.impostoDevidoSemRendExterior", d.ImpostoPago.impostoDevidoSemRendExterior, "1,23"},
        {"outrasInformacoes.impostoEspecie", d.Resumo.OutrasInformacoes.impostoEspecie, "4,56"},
        {"calculoImposto.impostoRestituir", d.Resumo.CalculoImposto.impostoRestituir, "1.234,56"},
        {"calculoImposto.saldoImpostoPagar", d.Resumo.CalculoImposto.saldoImpostoPagar, "0,00"},
        {"rendimentosTributaveisDeducoes.rendTributavelAR",
         d.Resumo.RendimentosTributaveisDeducoes.rendTributavelAR, "7,89"},
        {"comparativo.saldoPagarSimplificada", d.Comparativo.saldoPagarSimplificada, "321,00"},
        {"comparativo.baseCalcCompleta", d.Comparativo.baseCalcCompleta, "<ausente>"},
    };
    for (const auto& c : casos) {
        // Adds the field name to a failure message, since each row fails on the same line of code.
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(Fmt(c.valor), c.esperado);
    }
    EXPECT_EQ(d.Resumo.CalculoImposto.banco, "001");
    EXPECT_EQ(d.Resumo.CalculoImposto.contaCredito, "98765-0");
    EXPECT_EQ(d.Resumo.CalculoImposto.tipoConta, "1");
}

// Rows from different tables end up in one list, and quadro is what tells them apart afterwards.
// The summary amounts, such as rendSocio, are separate fields and are not the sum of the rows: the
// single RENDSOCIO row doesn't have to match 5.000,00.
TEST_F(DeclaracaoCompleta, LeQuadrosAuxiliaresComONomeDaTabela) {
    const TQuadros& isentos = d.RendIsentos.Quadros;
    ASSERT_EQ(isentos.Quantidade(), 2);  // the table's non-item child is skipped
    EXPECT_EQ(isentos.Item(0).quadro, "lucroRecebido");
    EXPECT_EQ(isentos.Item(0).nomeFonte, "Indústria Ação");
    EXPECT_EQ(Fmt(isentos.Item(0).valor), "10.000,00");
    EXPECT_EQ(isentos.Item(1).quadro, "RENDSOCIO");  // the ending is matched without regard to case
    EXPECT_EQ(Fmt(isentos.Item(1).valor13Salario), "1,00");
    EXPECT_EQ(Fmt(d.RendIsentos.rendSocio), "5.000,00");

    ASSERT_EQ(d.RendTributacaoExclusiva.Quadros.Quantidade(), 1);
    EXPECT_EQ(d.RendTributacaoExclusiva.Quadros.Item(0).quadro, "rendAplicacoes");
    EXPECT_EQ(d.RendTributacaoExclusiva.Quadros.Item(0).tipoBeneficiario, "Titular");
    EXPECT_EQ(Fmt(d.RendTributacaoExclusiva.decimoTerceiro), "8.000,00");
}

TEST_F(DeclaracaoCompleta, TemDadosETotais) {
    EXPECT_FALSE(d.Vazia);
    EXPECT_EQ(Fmt(d.TotalBensAtual()), "310.500,50");
    EXPECT_EQ(Fmt(d.TotalRendimentos()), "175.100,00");  // 150.000 + 15.300 + 9.800
}

// Uses EXPECT because fatal GoogleTest assertions need a function returning void. The model is
// therefore returned even when the result is not the expected one, and erro is left for the caller
// to inspect.
TDeclaracao Ler(const std::string& corpo, TErroDominio& erro, bool esperado = true) {
    TDeclaracao d;
    EXPECT_EQ(TDeclaracaoXmlParser().Interpretar(corpo, d, erro), esperado) << erro.Detalhe;
    return d;
}

// Items and non-zero totals make a declaration non-empty, and so does any non-blank totalItens,
// even "0". Zero totals don't, nor do lists of another item type, nor taxpayer and dependent data
// alone. A bare item with no attributes is enough, and pagamentos needs no tipoItens for its items
// to count.
TEST(TDeclaracaoXmlParser, DecideSeADeclaracaoEstaVazia) {
    struct Caso {
        const char* nome;
        const char* corpo;
        bool vazia;
    };
    const Caso casos[] = {
        {"so a raiz", "<classe/>", true},
        {"folhas sem itens e totais ausentes",
         "<classe><bens tipoItens=\"a.bens.Bem\"/><resumo><outrasInformacoes/></resumo></classe>", true},
        {"totais zerados", "<classe><bens tipoItens=\"a.bens.Bem\" totalExercicioAtual=\"0,00\"/></classe>",
         true},
        {"totalItens 0", "<classe><bens tipoItens=\"a.bens.Bem\" totalItens=\"0\"/></classe>", false},
        {"totalItens em branco", "<classe><bens tipoItens=\"a.bens.Bem\" totalItens=\" \"/></classe>", true},
        {"um pagamento", "<classe><pagamentos><item/></pagamentos></classe>", false},
        {"uma divida", "<classe><dividas tipoItens=\"x.dividas.divida\"><item/></dividas></classe>", false},
        {"divida de outro tipo", "<classe><dividas tipoItens=\"x.outra\"><item/></dividas></classe>", true},
        {"bens do ano anterior no resumo",
         "<classe><resumo><outrasInformacoes bensDireitosExercicioAnterior=\"1,00\"/></resumo></classe>",
         false},
        {"rendimento isento", "<classe><rendIsentos total=\"0,01\"/></classe>", false},
        {"rendimento tributavel",
         "<classe><resumo><rendimentosTributaveisDeducoes totalRendimentos=\"10,00\"/></resumo></classe>",
         false},
        {"so dependentes e contribuinte",
         "<classe><contribuinte email=\"a@b\"/><dependentes><item nome=\"x\"/></dependentes></classe>", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TErroDominio erro;
        const TDeclaracao d = Ler(c.corpo, erro);
        EXPECT_EQ(d.Vazia, c.vazia);
    }
}

// Each fragment has a plausible name but the wrong parent, a capitalised Item tag or no item type.
// Parsing still succeeds, and the values are dropped without an error.
TEST(TDeclaracaoXmlParser, IgnoraOQueNaoEstaNoLugarCerto) {
    TErroDominio erro;
    const TDeclaracao d =
        Ler("<classe><identificadorDeclaracao cpf=\"12345678909\" exercicio=\"2025\"/>"
            "<bens><item grupo=\"01\"/></bens>"
            "<rendPJ><colecaoRendPJTitular><Item rendRecebidoPJ=\"1,00\"/></colecaoRendPJTitular></rendPJ>"
            "<colecaoRendPJTitular><item rendRecebidoPJ=\"1,00\"/></colecaoRendPJTitular>"
            "<doacoes><colecaoEstatutoIdoso totalDeducaoIncentivoBruto=\"5,00\"/></doacoes>"
            "<outrasInformacoes bensDireitosExercicioAtual=\"9,00\"/></classe>",
            erro);
    EXPECT_TRUE(d.Identificacao.cpf.Vazio());
    EXPECT_EQ(d.Identificacao.exercicio, 0);
    EXPECT_EQ(d.Bens.Quantidade(), 0);  // bens without tipoItens is skipped
    EXPECT_EQ(d.RendPJ.Titular.Quantidade(), 0);
    EXPECT_FALSE(d.Doacoes.totalDeducaoIncentivoBrutoIdoso.Informado);
    EXPECT_FALSE(d.Resumo.OutrasInformacoes.bensDireitosExercicioAtual.Informado);
    EXPECT_TRUE(d.Vazia);
}

// A number that doesn't fit must not be cut down or wrapped, and it doesn't make the parse fail.
// The amounts exceed the signed 64-bit limit of about 9.2e18, and "1,2,3" has two commas; all
// three become absent. The year 20250000000 and the count 99999999999 exceed 2147483647 and become
// 0.
TEST(TDeclaracaoXmlParser, NumerosQueNaoCabemFicamAusentesOuZero) {
    TErroDominio erro;
    const TDeclaracao d =
        Ler("<classe><bens tipoItens=\"a.bens.Bem\" totalExercicioAtual=\"12345678901234567890,00\">"
            "<item valorExercicioAtual=\"99999999999999999999\" valorExercicioAnterior=\"1,2,3\"/></bens>"
            "<resumo><identificadorDeclaracao exercicio=\"20250000000\"/></resumo>"
            "<rendPFTitular><janeiro numDependentes=\"99999999999\"/></rendPFTitular></classe>",
            erro);
    EXPECT_FALSE(d.Bens.totalExercicioAtual.Informado);
    ASSERT_EQ(d.Bens.Quantidade(), 1);
    EXPECT_FALSE(d.Bens.Item(0).valorExercicioAtual.Informado);
    EXPECT_FALSE(d.Bens.Item(0).valorExercicioAnterior.Informado);
    EXPECT_EQ(d.Identificacao.exercicio, 0);
    EXPECT_EQ(d.RendPFTitular.Mes(1).numDependentes, 0);
}

// The parser appends to the model it is given, after the items already there. Callers that want
// only the new document's content must pass a fresh TDeclaracao.
TEST(TDeclaracaoXmlParser, AcrescentaSemApagarOQueJaHavia) {
    TDeclaracao d;
    d.Bens.Adicionar().grupo = "99";
    TErroDominio erro;
    ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(
        "<classe><bens tipoItens=\"a.bens.Bem\"><item grupo=\"01\"/></bens></classe>", d, erro));
    ASSERT_EQ(d.Bens.Quantidade(), 2);
    EXPECT_EQ(d.Bens.Item(0).grupo, "99");
    EXPECT_EQ(d.Bens.Item(1).grupo, "01");
}

// Unreadable XML gives E-XML-001 with a detail text, while readable XML with another root gives
// E-XML-002 without one. The root name is case-sensitive, so <Classe/> is refused.
TEST(TDeclaracaoXmlParser, RecusaXmlIlegivelERaizErrada) {
    struct Caso {
        const char* nome;
        std::string corpo;
        const char* codigo;
        bool comDetalhe;
    };
    const Caso casos[] = {
        {"vazio", "", "E-XML-001", true},
        {"truncado", "<classe><bens>", "E-XML-001", true},
        {"bytes latin1 sem declaracao", "<classe><contribuinte conjuge=\"N\xE3o\"/></classe>", "E-XML-001",
         true},
        {"codificacao nao suportada", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><classe/>", "E-XML-001",
         true},
        {"Classe maiuscula", "<Classe/>", "E-XML-002", false},
        {"outra raiz", "<declaracao><bens/></declaracao>", "E-XML-002", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TErroDominio erro;
        // The third argument says that the parse is expected to fail; the returned model is
        // ignored.
        Ler(c.corpo, erro, false);
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_EQ(erro.Detalhe.empty(), !c.comDetalhe);
        EXPECT_EQ(erro.Mensagem, c.comDetalhe ? "Nao foi possivel interpretar o XML da declaracao."
                                              : "A declaracao nao tem a raiz <classe> esperada.");
    }
}

// Covers two ways of getting bad text into the model: bytes from a single-byte code page, and a
// character reference to a lone surrogate, which has no valid UTF-8 form.
TEST(TDeclaracaoXmlParser, TextosDoModeloSaoSempreUtf8Valido) {
    const std::string corpo =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
        "<classe><contribuinte logradouro=\"Av. \x93Paulista\x94 \x96 n\xBA 1\" "
        "email=\"&#xDFFF;@x\"/></classe>";
    TErroDominio erro;
    const TDeclaracao d = Ler(corpo, erro);
    // In windows-1252 the bytes 93 and 94 are curly quotes and 96 is an en dash; in Latin-1 they
    // would be control characters, so the two encodings must not be treated as one.
    EXPECT_EQ(d.Contribuinte.logradouro, "Av. “Paulista” – nº 1");
    // Three U+FFFD marks are expected for the one reference, as many as the bytes (ED BF BF) that
    // a direct encoding of DFFF would take.
    EXPECT_EQ(d.Contribuinte.email, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD@x");

    // The same reference in UTF-16, whose bytes never show "&#" as such.
    const std::string ascii = "<classe><contribuinte email=\"&#xDFFF;@x\" bairro=\"Centro\"/></classe>";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        // The byte order mark goes first, FE FF for big-endian and FF FE for little-endian, as
        // these documents carry no encoding declaration.
        std::string utf16 = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
        for (const char c : ascii) {
            // Widens each ASCII character to two bytes: "<" becomes 3C 00 in little-endian and 00
            // 3C in big-endian. This works only while the source text stays pure ASCII.
            utf16.push_back(bigEndian ? '\0' : c);
            utf16.push_back(bigEndian ? c : '\0');
        }
        const TDeclaracao u = Ler(utf16, erro);
        EXPECT_EQ(u.Contribuinte.email, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD@x");
        // The attribute after the replaced one must still be read intact.
        EXPECT_EQ(u.Contribuinte.bairro, "Centro");
    }
}

}  // namespace
}  // namespace quenvar
