/*
 * Checks the reading of the index of declarations, from raw bytes to a list of TItemIndice. The
 * parser decodes the text, requires a root named classe and appends one item for each direct item
 * child, reporting failures through TErroDominio. A bad attribute does not reject its item: the
 * field falls back to an empty, zero or not-informed value. The helpers below load sample bytes
 * and run the parser, so most tests only compare the resulting items or error.
 */
#include "rfb/indice_xml.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quenvar {
namespace {

// Opened in binary so that no newline translation touches the bytes, which would corrupt UTF-16
// text. A missing file gives an empty string instead of an error, so callers must check for it.
std::string LerDado(const std::string& nome) {
    std::ifstream f(std::string(QUENVAR_DADOS_TESTE) + "/rfb/" + nome, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the parser on a fresh list and checks its return value against esperado. It uses EXPECT
// because the fatal ASSERT macros need a function returning void, so the list comes back even
// after a mismatch and callers assert its size before indexing.
std::vector<TItemIndice> Interpretar(const std::string& texto, TErroDominio& erro, bool esperado = true) {
    std::vector<TItemIndice> lista;
    EXPECT_EQ(TIndiceXmlParser().Interpretar(texto, lista, erro), esperado) << erro.Detalhe;
    return lista;
}

TEST(TIndiceXmlParser, LeTodosOsCamposDeUmItem) {
    // The values are deliberately untidy: blanks around the name, the receipt number and some
    // flags, lower-case codes for the kind and the result, and punctuation in the CPF. The item
    // must hold the tidied form, and the unknown attribute must be ignored. The last access has a
    // date with no time, so both date forms are read.
    const std::string texto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<classe>\n"
        "  <item cpf=\"123.456.789-09\" nome=\"  Maria Antônia  \" exercicio=\"2025\""
        " numReciboTransmitido=\" 1234567890 \" numeroReciboDecAnterior=\"1111111111\""
        " numReciboDecRetif=\"2222222222\" tipoDeclaracao=\"1\" tipoDeclaracaoAES=\" a \""
        " resultadoDeclaracao=\"iar\" declaracaoRetificadora=\"1\" inNovaDeclaracao=\" 1 \""
        " prepreenchida=\"0\" dataCriacao=\"02/03/2025 10:11:12\" dataUltimoAcesso=\"05/04/2025\""
        " transmitida=\"1\" atributoDesconhecido=\"x\"/>\n"
        "</classe>\n";
    TErroDominio erro;
    const auto lista = Interpretar(texto, erro);
    ASSERT_EQ(lista.size(), 1u);
    const TItemIndice& item = lista[0];
    EXPECT_EQ(item.Cpf.Digitos, "12345678909");
    EXPECT_EQ(item.Nome, "Maria Antônia");
    EXPECT_EQ(item.Exercicio, 2025);
    EXPECT_EQ(item.NumReciboTransmitido, "1234567890");
    EXPECT_EQ(item.NumeroReciboDecAnterior, "1111111111");
    EXPECT_EQ(item.NumReciboDecRetif, "2222222222");
    EXPECT_EQ(item.TipoDeclaracao, TOpcaoTributacao::otDescontoSimplificado);
    EXPECT_EQ(item.TipoDeclaracaoAES, TTipoDeclaracao::tdAjusteAnual);
    EXPECT_EQ(item.ResultadoDeclaracao, TResultadoDeclaracao::rdARestituir);
    EXPECT_TRUE(item.DeclaracaoRetificadora);
    EXPECT_TRUE(item.InNovaDeclaracao);
    EXPECT_FALSE(item.Prepreenchida);
    EXPECT_EQ(item.DataCriacao.FormatarDataHora(), "02/03/2025 10:11:12");
    EXPECT_EQ(item.DataUltimoAcesso.FormatarData(), "05/04/2025");
    EXPECT_TRUE(item.Transmitida);
    EXPECT_TRUE(item.TemRecibo());
    EXPECT_EQ(item.NomePasta(), "12345678909");
    EXPECT_EQ(item.MascaraXml(), "12345678909-*.xml");
}

TEST(TIndiceXmlParser, ValoresAusentesOuIlegiveis) {
    // Each unreadable value affects just its own field, so both items remain in the list. The CPF
    // of three digits is dropped whole, not kept in part, and 31/02/2025 is refused because that
    // day does not exist.
    const std::string texto =
        "<classe><item tipoDeclaracao=\" 0\" exercicio=\"dois mil\" cpf=\"123\"/>"
        "<item exercicio=\"20250000000\" tipoDeclaracao=\"0\" dataCriacao=\"31/02/2025\"/></classe>";
    TErroDominio erro;
    const auto lista = Interpretar(texto, erro);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].TipoDeclaracao, TOpcaoTributacao::otNaoInformada);  // the blank is not trimmed
    EXPECT_EQ(lista[0].Exercicio, 0);
    EXPECT_TRUE(lista[0].Cpf.Vazio());
    EXPECT_EQ(lista[0].Nome, "");
    EXPECT_FALSE(lista[0].DataCriacao.Informada);
    EXPECT_EQ(lista[1].Exercicio, 0);  // eleven digits do not fit
    EXPECT_EQ(lista[1].TipoDeclaracao, TOpcaoTributacao::otDeducoesLegais);
    EXPECT_FALSE(lista[1].DataCriacao.Informada);
}

TEST(TIndiceXmlParser, LeSoOsItensFilhosDiretosDaRaizEmOrdem) {
    const std::string texto =
        "<classe>texto<!-- comentario --><item nome=\"primeiro\"/>"
        "<grupo><item nome=\"aninhado\"/></grupo><Item nome=\"maiusculo\"/>"
        "<item nome=\"segundo\"><item nome=\"neto\"/></item></classe>";
    TErroDominio erro;
    // Starts with one item to show that the parser appends and does not clear the caller's list.
    // Of the five candidates two are added: the nested ones are not direct children of the root,
    // and Item fails the case-sensitive name match.
    std::vector<TItemIndice> lista(1);
    lista[0].Nome = "ja estava";
    ASSERT_TRUE(TIndiceXmlParser().Interpretar(texto, lista, erro));
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].Nome, "ja estava");
    EXPECT_EQ(lista[1].Nome, "primeiro");
    EXPECT_EQ(lista[2].Nome, "segundo");
}

TEST(TIndiceXmlParser, RecusaXmlIlegivelERaizErrada) {
    struct Caso {
        const char* nome;
        std::string texto;
        const char* codigo;
        const char* detalhe;  // nullptr: only checked not to be empty
    };
    // E-XML-001 means the text could not be decoded or parsed, E-XML-002 that it is well formed
    // but has another root. In the Latin-1 case the root tag takes 8 bytes, the start of the item
    // 12 and "Jo" 2, so the bad byte is at 22.
    const Caso casos[] = {
        {"arquivo vazio", "", "E-XML-001", nullptr},
        {"truncado", "<classe><item nome=\"a\"", "E-XML-001", nullptr},
        {"latin1 sem declaracao", "<classe><item nome=\"Jo\xE3o\"/></classe>", "E-XML-001",
         "bytes invalidos para a codificacao UTF-8 na posicao 22"},
        {"codificacao nao suportada", "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><classe/>", "E-XML-001",
         "codificacao nao suportada: EBCDIC-US"},
        {"outra raiz", "<declaracoes><item/></declaracoes>", "E-XML-002", "raiz encontrada: declaracoes"},
        {"Classe maiuscula", "<Classe/>", "E-XML-002", "raiz encontrada: Classe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TErroDominio erro;
        const auto lista = Interpretar(c.texto, erro, false);
        // A refused text leaves nothing half read in the list.
        EXPECT_TRUE(lista.empty());
        EXPECT_EQ(erro.Codigo, c.codigo);
        if (c.detalhe) {
            EXPECT_EQ(erro.Detalhe, c.detalhe);
        } else {
            EXPECT_FALSE(erro.Detalhe.empty());
        }
        EXPECT_EQ(erro.Mensagem, std::string(c.codigo) == "E-XML-001"
                                     ? "Nao foi possivel interpretar o iddeclaracoes.xml."
                                     : "O indice nao tem a raiz <classe> esperada.");
    }
}

TEST(TIndiceXmlParser, SoARaizSemItensEhValida) {
    // The error starts out filled, as when a caller reuses the object. A successful parse has to
    // clear it, or the old failure would seem to belong to this text.
    TErroDominio erro = TErroDominio::Criar("E-XML-001", "de antes");
    EXPECT_TRUE(Interpretar("<classe/>", erro).empty());
    EXPECT_FALSE(erro.Ocorreu());
}

TEST(TIndiceXmlParser, DecodificaLatin1EUtf16ParaUtf8) {
    // Both samples hold the same person in different encodings, so one set of expected values
    // serves for both, and the accented letters show whether the conversion was right.
    for (const char* arquivo : {"indice-latin1.xml", "indice-utf16-be.xml"}) {
        SCOPED_TRACE(arquivo);
        const std::string texto = LerDado(arquivo);
        // Guards against a sample that was not found, which would otherwise look like a parser
        // failure.
        ASSERT_FALSE(texto.empty());
        TErroDominio erro;
        const auto lista = Interpretar(texto, erro);
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_EQ(lista[0].Nome, "Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o");
        EXPECT_EQ(lista[0].Cpf.Digitos, "12345678909");
        EXPECT_EQ(lista[0].Exercicio, 2025);
    }
}

TEST(TItemIndice, TemReciboSoComNumeroDeVerdade) {
    struct Caso {
        const char* numero;
        bool tem;
    };
    // Ten zeros stand for no receipt, with or without blanks around them. The match is on that
    // exact text and not on a numeric value of zero, so a single 0 still counts as a receipt
    // number.
    const Caso casos[] = {{"1234567890", true}, {"0000000000", false}, {" 0000000000 ", false},
                          {"", false},          {"   ", false},        {"0", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        TItemIndice item;
        item.NumReciboTransmitido = c.numero;
        EXPECT_EQ(item.TemRecibo(), c.tem);
    }
}

}  // namespace
}  // namespace quenvar
