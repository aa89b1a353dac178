// The declaration reader's own scan must give pugixml's tree for every text
// it takes, and leave to pugixml every text it is not sure of.
#include "rfb/xml_plano.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "gerador/gerador.hpp"
#include "rfb/declaracao_xml.hpp"
#include "rfb/documento_xml.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// The tree written out, for a readable failure.
void Descrever(const TNoPlano& no, std::string& s) {
    // Only names, attributes and nesting are written. Text between elements is left out, so the
    // expected strings do not show it.
    s += "<";
    s += no.Nome();
    for (const TAtributoPlano& a : no.Atributos()) {
        s += " ";
        s += a.Nome;
        s += "=[";
        s += a.Valor;
        s += "]";
    }
    s += ">";
    for (TNoPlano f = no.PrimeiroFilho(); f; f = f.Proximo()) Descrever(f, s);
    s += "</>";
}

std::string Descrever(const TXmlPlano& x) {
    std::string s;
    // A tree with no root gives an empty string, as after a refused text.
    if (x.Raiz()) Descrever(x.Raiz(), s);
    return s;
}

// pugixml's tree of a text it accepts.
bool ArvorePugi(std::string_view utf8, pugi::xml_document& documento, TXmlPlano& arvore) {
    std::string detalhe;
    if (!AnalisarXmlUtf8(utf8, documento, detalhe)) return false;
    // documento belongs to the caller and outlives this call. Both callers declare it before
    // arvore, so it is destroyed after it.
    arvore.DePugi(documento);
    return true;
}

// Its nodes and values point into the object: a copy would read freed memory
// once the original goes.
static_assert(!std::is_copy_constructible_v<TXmlPlano> && !std::is_copy_assignable_v<TXmlPlano> &&
              !std::is_move_constructible_v<TXmlPlano> && !std::is_move_assignable_v<TXmlPlano>);

// Both paths are compared with a written tree and not just with each other, so a mistake common to
// the two would show. In the values, a literal tab, line feed or CR LF pair becomes one space,
// while the numeric reference 10 stays a line feed; the reference x1F600 becomes the four bytes F0
// 9F 98 80.
TEST(TXmlPlano, TextosQueOScanAceitaDaoAArvoreDoPugixml) {
    const struct {
        const char* nome;
        std::string texto;
        const char* arvore;
    } casos[] = {
        {"declaracao e aninhamento",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<classe a=\"1\" b='2'>\n  <bens x=\"\">\n"
         "    <item v=\"10,00\"/>\n    <item v=\"20,00\" />\n  </bens>\n  <vazio></vazio>\n</classe>\n",
         "<classe a=[1] b=[2]><bens x=[]><item v=[10,00]></><item v=[20,00]></></><vazio></></>"},
        {"entidades e referencias", "<a v=\"&lt;&gt;&amp;&apos;&quot;\" w=\"Jo&#227;o &#xE9;&#x1F600;\"/>",
         "<a v=[<>&'\"] w=[João é\xF0\x9F\x98\x80]></>"},
        {"quebras e tabulacoes viram espacos", "<a v=\"x\ty\nz\r\nw\rq\" w=\"&#10;\"/>",
         "<a v=[x y z w q] w=[\n]></>"},
        {"aspas dentro do outro tipo de aspas", "<a v='di\"z' w=\"it's\"/>", "<a v=[di\"z] w=[it's]></>"},
        {"texto, nomes e brancos no fechamento", "<a>texto &amp; mais<b-c.d_e:f g = \"1\"\n/>fim</a  >",
         "<a><b-c.d_e:f g=[1]></></>"},
        {"nome repetido fica nas duas ocorrencias", "<a v=\"1\" v=\"2\"/>", "<a v=[1] v=[2]></>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TXmlPlano scan;
        ASSERT_TRUE(scan.Ler(c.texto));
        EXPECT_EQ(Descrever(scan), c.arvore);
        pugi::xml_document documento;
        TXmlPlano pugi;
        ASSERT_TRUE(ArvorePugi(c.texto, documento, pugi));
        EXPECT_EQ(Descrever(pugi), c.arvore);
        EXPECT_TRUE(scan == pugi);
    }
}

// Refusal here does not mean bad XML: comments, CDATA and DOCTYPE are well formed, while a swapped
// close or an open quote is not. The scan returns false for both kinds and leaves the verdict to
// pugixml.
TEST(TXmlPlano, OQueFogeDaFormaComumFicaParaOPugixml) {
    const struct {
        const char* nome;
        const char* texto;
    } casos[] = {
        {"comentario", "<a><!-- c --></a>"},
        {"CDATA", "<a><![CDATA[x]]></a>"},
        {"DOCTYPE", "<!DOCTYPE a><a/>"},
        {"instrucao no meio", "<a><?pi x?></a>"},
        {"declaracao depois de brancos", " <?xml version=\"1.0\"?><a/>"},
        {"entidade desconhecida", "<a v=\"&nbsp;\"/>"},
        {"referencia a NUL", "<a v=\"&#0;\"/>"},
        {"referencia a surrogate", "<a v=\"&#xD800;\"/>"},
        {"referencia com X maiusculo", "<a v=\"&#X41;\"/>"},
        {"e comercial solto", "<a v=\"a & b\"/>"},
        {"menor que no valor", "<a v=\"a<b\"/>"},
        {"valor sem aspas", "<a v=1/>"},
        {"atributos sem espaco entre eles", "<a v=\"1\"w=\"2\"/>"},
        {"nome nao ASCII", "<a\xC3\xA7 v=\"1\"/>"},
        {"fechamento trocado", "<a><b></a></b>"},
        {"segunda raiz", "<a/><b/>"},
        {"texto fora da raiz", "x<a/>"},
        {"raiz sem fechar", "<a><b/>"},
        {"aspas sem fechar", "<a v=\"1/>"},
        {"vazio", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TXmlPlano scan;
        EXPECT_FALSE(scan.Ler(c.texto));
        // Nodes may have been read before the refusal, as a and b are in the case of the unclosed
        // root. None of them may remain reachable.
        EXPECT_FALSE(scan.Raiz());
    }
}

// A comment or an unknown entity sends the file to pugixml; the model must
// come out the same.
TEST(TXmlPlano, DeclaracaoLidaPeloPugixmlDaOMesmoModelo) {
    // The percent sign marks where comPeca puts its piece, so it must stay the only one in the
    // text.
    const std::string comum =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe dataHoraSalvamento=\"10/04/2025 09:08:07\">"
        "<contribuinte email=\"a@b.com\" municipio=\"7107\"/>"
        "<bens tipoItens=\"serpro.ppgd.irpf.bens.Bem\"><item codigo=\"01\" valorExercicioAtual=\"1.234,56\" "
        "discriminacao=\"Casa &amp; terreno\"/></bens>%</classe>";
    const auto comPeca = [&](const std::string& peca) {
        std::string t = comum;
        t.replace(t.find('%'), 1, peca);
        return t;
    };
    TXmlPlano scan;
    // The premise of the test: the plain text takes the scan and the one with a comment does not.
    // If both took the same path, the comparison below would prove nothing.
    ASSERT_TRUE(scan.Ler(comPeca("")));
    ASSERT_FALSE(scan.Ler(comPeca("<!-- salvo pelo programa -->")));

    TDeclaracao rapida, lenta;
    TErroDominio erro;
    ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(comPeca(""), rapida, erro));
    ASSERT_TRUE(TDeclaracaoXmlParser().Interpretar(comPeca("<!-- salvo pelo programa -->"), lenta, erro));
    // Both models are held to the same literals. These include a value with an entity, an amount
    // with a decimal comma and a date, so a difference in decoding between the paths would show.
    for (const TDeclaracao* d : {&rapida, &lenta}) {
        EXPECT_EQ(d->DataHoraSalvamento.FormatarDataHora(), "10/04/2025 09:08:07");
        EXPECT_EQ(d->Contribuinte.email, "a@b.com");
        ASSERT_EQ(d->Bens.Quantidade(), 1);
        EXPECT_EQ(d->Bens.Item(0).discriminacao, "Casa & terreno");
        EXPECT_EQ(d->Bens.Item(0).valorExercicioAtual.Formatar(), "1.234,56");
    }
}

// Every file the generator writes, in every encoding and every broken form
// it makes: what the scan takes, pugixml takes with the same tree; what
// pugixml refuses, the scan refuses. The usual files all take the scan.
TEST(TXmlPlano, ArquivosDoGeradorDaoAMesmaArvoreNosDoisCaminhos) {
    const teste::TPastaTemporaria pasta;
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025, 2024};
    opcoes.Declarantes = 40;
    opcoes.Semente = 11;
    const TResultadoGerador geradas = GerarInstalacoes(pasta.Caminho() / "rfb", opcoes);
    int lidas = 0;
    for (const auto& d : geradas.Declarantes) {
        if (d.ArquivoXml.empty() || !fs::exists(d.ArquivoXml)) continue;
        std::ifstream f(d.ArquivoXml, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(f), {});
        std::string convertido, detalhe;
        // A view owns nothing: bytes and convertido stay in scope to the end of the iteration, as
        // long as utf8 and the trees are used.
        std::string_view utf8;
        if (!DecodificarXmlVista(bytes, convertido, utf8, detalhe)) continue;
        SCOPED_TRACE(d.ArquivoXml.string());
        TXmlPlano scan;
        const bool rapido = scan.Ler(utf8);
        pugi::xml_document documento;
        TXmlPlano pugi;
        const bool aceito = ArvorePugi(utf8, documento, pugi);
        // A file generated as readable has to take the scan, not merely parse; otherwise the fast
        // path could stop being used with no test failing.
        if (d.Caso == TCasoGerado::cgLida) {
            EXPECT_TRUE(rapido);
            ++lidas;
        }
        if (rapido) {
            ASSERT_TRUE(aceito);
            EXPECT_TRUE(scan == pugi) << Descrever(scan) << "\n" << Descrever(pugi);
        } else {
            // Stricter than the scan's general contract, which lets it leave valid XML to pugixml:
            // for a generated file, a refusal must mean that pugixml refuses too.
            EXPECT_FALSE(aceito) << "o scan recusou um arquivo comum";
        }
    }
    // The continue lines above could skip every file; this count keeps the test from passing on
    // nothing.
    EXPECT_GT(lidas, 40);
}

}  // namespace
}  // namespace quenvar
