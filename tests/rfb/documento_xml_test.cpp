/*
 * Checks how raw XML bytes become UTF-8 text, how that text becomes a pugixml document, and how
 * attribute text becomes an integer. DecodificarXml picks the source encoding from the byte order
 * mark or the declaration and reports refusals through its detail string. CarregarDocumentoXml
 * takes a string to parse, and AtributoXml then reads from the nodes of the loaded document. Most
 * tests are tables of cases that share no state, and the expected error texts are exact, so a
 * change of wording or of a reported position fails here.
 */
#include "rfb/documento_xml.hpp"

#include <string>

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(DecodificarXml, ConverteAsCodificacoesAceitasParaUtf8) {
    struct Caso {
        const char* nome;
        std::string bytes;
        std::string utf8;
    };
    // The declaration is copied through unchanged, so a converted text can still say ISO-8859-1
    // while its bytes are UTF-8. Byte 0x80 tells the two Latin encodings apart: as ISO-8859-1 it
    // becomes U+0080 (C2 80), as windows-1252 the euro sign (E2 82 AC). The surrogate pair D83D
    // DE00 joins into U+1F600, written F0 9F 98 80. UTF-16 inputs pass an explicit length because
    // their zero bytes would otherwise end the string.
    const Caso casos[] = {
        {"sem declaracao e UTF-8", "<a n=\"S\xC3\xA3o\"/>", "<a n=\"S\xC3\xA3o\"/>"},
        {"UTF-8 com BOM", "\xEF\xBB\xBF<a/>", "<a/>"},
        {"BOM vence a declaracao",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xC3\xA3\"/>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xC3\xA3\"/>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xE3\x80\"/>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xC3\xA3\xC2\x80\"/>"},
        {"latin1 em minusculas, aspas simples", "<?xml version='1.0' encoding='latin1'?><a/>",
         "<?xml version='1.0' encoding='latin1'?><a/>"},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a n=\"\x80\x93\"/>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a n=\"\xE2\x82\xAC\xE2\x80\x9C\"/>"},
        {"UTF-16 LE com BOM", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<a/>"},
        {"UTF-16 BE com par substituto", std::string("\xFE\xFF\0<\xD8\x3D\xDE\x00\0>", 10),
         "<\xF0\x9F\x98\x80>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string utf8, detalhe;
        EXPECT_TRUE(DecodificarXml(c.bytes, utf8, detalhe)) << detalhe;
        EXPECT_EQ(utf8, c.utf8);
        EXPECT_TRUE(Utf8Valido(utf8));
    }
}

TEST(DecodificarXml, RecusaCodificacaoDesconhecidaOuBytesInvalidos) {
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* detalhe;
    };
    // Positions are zero-based byte offsets: in the undeclared Latin-1 case six bytes precede the
    // value and "Jo" fills 6 and 7, so E3 is at 8. A cut sequence is reported where it starts, not
    // where the input ends. For UTF-16 the count starts after the byte order mark, which is why
    // the lone surrogate is at 0. The UTF-32 mark begins with the UTF-16 LE one, FF FE, so the
    // longer mark has to be recognised first.
    const Caso casos[] = {
        {"outra codificacao", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>",
         "codificacao nao suportada: Shift_JIS"},
        {"UTF-16 declarado sem BOM", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         "codificacao nao suportada: UTF-16"},
        {"UTF-32 com BOM", std::string("\xFF\xFE\0\0<\0\0\0", 8), "codificacao nao suportada: UTF-32"},
        {"latin1 sem declaracao", "<a n=\"Jo\xE3o\"/>",
         "bytes invalidos para a codificacao UTF-8 na posicao 8"},
        {"UTF-8 com forma longa", "<a n=\"\xC0\xAF\"/>",
         "bytes invalidos para a codificacao UTF-8 na posicao 6"},
        {"UTF-8 com substituto", "<a n=\"\xED\xA0\x80\"/>",
         "bytes invalidos para a codificacao UTF-8 na posicao 6"},
        {"UTF-8 truncado", "<a/>\xE2\x82", "bytes invalidos para a codificacao UTF-8 na posicao 4"},
        {"windows-1252 indefinido", "<?xml version=\"1.0\" encoding=\"cp1252\"?><a n=\"\x81\"/>",
         "bytes invalidos para a codificacao cp1252 na posicao 45"},
        {"UTF-16 impar", std::string("\xFF\xFE<\0a", 5),
         "bytes invalidos para a codificacao UTF-16: numero impar de bytes"},
        {"UTF-16 substituto solto", std::string("\xFF\xFE\x00\xDC", 4),
         "bytes invalidos para a codificacao UTF-16 na posicao 0"},
        {"byte nulo", std::string("<a/>\0", 5), "caractere nulo na posicao 4 (codificacao UTF-8)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string utf8, detalhe;
        EXPECT_FALSE(DecodificarXml(c.bytes, utf8, detalhe));
        EXPECT_EQ(detalhe, c.detalhe);
    }
}

TEST(CarregarDocumentoXml, NaoResolveDtdNemEntidadesExternas) {
    // Both an external and an internal entity are declared, and neither may be expanded: the
    // references must come back as literal text. Numeric references are still decoded, so &#65;
    // turns into A.
    const std::string texto =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE classe [<!ENTITY segredo SYSTEM \"file:///etc/passwd\"><!ENTITY eco \"ecoeco\">]>\n"
        "<classe nome=\"&segredo;&eco;\" ref=\"&#xD800;x&#65;\"/>";
    pugi::xml_document documento;
    std::string detalhe;
    ASSERT_TRUE(CarregarDocumentoXml(texto, documento, detalhe)) << detalhe;
    // The node is a handle into the document, so it can be used only while documento is alive.
    const pugi::xml_node raiz = documento.document_element();
    EXPECT_STREQ(raiz.name(), "classe");
    EXPECT_EQ(AtributoXml(raiz, "nome"), "&segredo;&eco;");
    const std::string ref = AtributoXml(raiz, "ref");
    // D800 is half of a surrogate pair and has no valid UTF-8 form, so encoding it directly would
    // break the guarantee that attribute values are valid UTF-8. What stands in its place is left
    // open; the next check only needs the text after it to survive.
    EXPECT_TRUE(Utf8Valido(ref));
    EXPECT_NE(ref.find("xA"), std::string::npos);
    EXPECT_EQ(AtributoXml(raiz, "ausente"), "");
}

TEST(CarregarDocumentoXml, DetalhaOErroDoLeitorEmPortugues) {
    struct Caso {
        const char* texto;
        const char* detalhe;
    };
    // Without a root element the position is the length of the text, as in 3 for three blanks and
    // 9 for plain words. Otherwise it points at the offending character: in "<a></b>" that is the
    // b at 5, and for an unclosed tag it is the last character read.
    const Caso casos[] = {
        {"", "documento sem elemento raiz (posicao 0)"},
        {"   ", "documento sem elemento raiz (posicao 3)"},
        {"<classe>", "marcas de abertura e fechamento nao combinam (posicao 7)"},
        {"<classe", "marca de abertura invalida (posicao 6)"},
        {"<a></b>", "marcas de abertura e fechamento nao combinam (posicao 5)"},
        {"<a x=1/>", "atributo invalido (posicao 5)"},
        {"nao e xml", "documento sem elemento raiz (posicao 9)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        pugi::xml_document documento;
        std::string detalhe;
        EXPECT_FALSE(CarregarDocumentoXml(c.texto, documento, detalhe));
        EXPECT_EQ(detalhe, c.detalhe);
    }
}

TEST(InteiroDeTexto, LeSoNumerosInteirosQueCabem) {
    struct Caso {
        const char* texto;
        int valor;
    };
    // Blanks around the number are accepted, but one between sign and digits is not. Anything else
    // gives 0, including a value too large for int, so a caller cannot tell a real zero from
    // unreadable text.
    const Caso casos[] = {
        {"2025", 2025}, {" 2025 ", 2025},   {"-3", -3}, {"+7", 7},  {"", 0},    {"abc", 0}, {"20a5", 0},
        {"2025.0", 0},  {"20250000000", 0}, {"++1", 0}, {"+-5", 0}, {"--5", 0}, {"- 5", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(InteiroDeTexto(c.texto), c.valor);
    }
}

}  // namespace
}  // namespace quenvar
