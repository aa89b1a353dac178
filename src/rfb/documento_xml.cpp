/*
 * Turns the raw bytes of an XML file into a pugixml tree and reads single values from it. The
 * bytes first become a view of UTF-8 text: a byte-order mark decides the encoding, else the XML
 * declaration, else UTF-8 is assumed. Text that is already UTF-8 is checked in place, and the rest
 * is converted into a buffer of the caller's. Text with a NUL is refused before parsing. Failures
 * come back as false with a Portuguese reason in detalhe, while the value readers at the end fall
 * back to an empty text or 0.
 */
#include "rfb/documento_xml.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "domain/comum.hpp"
#include "domain/utf8.hpp"

namespace quenvar {

namespace {

// Expects the bytes after the mark. Positions in detalhe therefore leave out the mark's two bytes.
bool DeUtf16(std::string_view bytes, bool bigEndian, std::string& utf8, std::string& detalhe) {
    if (bytes.size() % 2 != 0) {
        detalhe = "bytes invalidos para a codificacao UTF-16: numero impar de bytes";
        return false;
    }
    // Joins two bytes into one 16-bit unit. The bytes 41 00 give 0x41 in little-endian order and
    // 0x4100 in big-endian. The even size checked above keeps bytes[i + 1] in range.
    auto unidade = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    utf8.clear();
    utf8.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t cp = unidade(i);
        // Characters above U+FFFF take two units. The bound on i + 3 makes sure the second unit is
        // there before it is read.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t baixo = unidade(i + 2);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which would otherwise be
                // refused as unpaired.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
                i += 2;
            }
        }
        // A joined pair is at least 0x10000, so only a half without its partner gets here: a high
        // one not followed by a low one, or a low one on its own.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            detalhe = "bytes invalidos para a codificacao UTF-16 na posicao " + std::to_string(i);
            return false;
        }
        AnexarUtf8(utf8, cp);
    }
    return true;
}

// A NUL character cannot occur in an XML text; it would end the DOM reader's strings.
bool SemNulo(std::string_view utf8, const std::string& codificacao, std::string& detalhe) {
    // The position counts bytes of the UTF-8 text, which after a conversion can differ from the
    // position in the file.
    const size_t nulo = utf8.find('\0');
    if (nulo == std::string::npos) return true;
    detalhe = "caractere nulo na posicao " + std::to_string(nulo) + " (codificacao " + codificacao + ")";
    return false;
}

bool EhEspaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding named by the XML declaration at the start of the text; empty
// when there is no declaration or it names none.
std::string CodificacaoDeclarada(std::string_view t) {
    if (t.size() < 6 || t.substr(0, 5) != "<?xml" || !EhEspaco(t[5])) return {};
    const size_t fim = t.find("?>");
    if (fim == std::string_view::npos) return {};
    const std::string_view decl = t.substr(0, fim);
    size_t p = decl.find("encoding");
    if (p == std::string_view::npos) return {};
    // Steps over the 8 letters of "encoding". Blanks are allowed on both sides of the equals sign.
    p += 8;
    while (p < decl.size() && EhEspaco(decl[p])) ++p;
    if (p >= decl.size() || decl[p] != '=') return {};
    ++p;
    while (p < decl.size() && EhEspaco(decl[p])) ++p;
    if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
    // The name ends at the same kind of quote that opened it, so encoding='latin1' gives latin1.
    const char aspa = decl[p++];
    const size_t q = decl.find(aspa, p);
    if (q == std::string_view::npos) return {};
    return std::string(decl.substr(p, q - p));
}

}  // namespace

// Both bytes and convertido must outlive texto, which points into one of them. Use texto only
// after true: the NUL check runs once it has been set, so it can hold a refused text.
bool DecodificarXmlVista(std::string_view bytes, std::string& convertido, std::string_view& texto,
                         std::string& detalhe) {
    std::string& utf8 = convertido;
    detalhe.clear();
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            // The little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so it
            // has to be ruled out first.
            if (bytes.size() >= 4 && b0 == 0xFF && bytes[2] == 0 && bytes[3] == 0) {
                detalhe = "codificacao nao suportada: UTF-32";
                return false;
            }
            if (!DeUtf16(bytes.substr(2), b0 == 0xFE, utf8, detalhe)) return false;
            texto = utf8;
            return SemNulo(texto, "UTF-16", detalhe);
        }
    }

    std::string codificacao = "UTF-8";
    std::string_view corpo = bytes;
    if (corpo.substr(0, 3) == "\xEF\xBB\xBF") {
        corpo.remove_prefix(3);  // the mark decides, whatever the declaration says
    } else {
        const std::string declarada = CodificacaoDeclarada(corpo);
        if (!declarada.empty()) codificacao = declarada;
    }

    // Only the comparison uses the upper-case name; messages quote the encoding as the file wrote
    // it.
    const std::string nome = Maiusculas(codificacao);
    if (nome == "UTF-8" || nome == "UTF8") {
        const size_t invalido = PrimeiroInvalidoUtf8(corpo);
        if (invalido != std::string_view::npos) {
            detalhe = "bytes invalidos para a codificacao UTF-8 na posicao " + std::to_string(invalido);
            return false;
        }
        // No copy is made here and convertido keeps whatever it held, so callers must read texto
        // instead.
        texto = corpo;
        return SemNulo(texto, codificacao, detalhe);
    } else if (nome == "ISO-8859-1" || nome == "ISO8859-1" || nome == "ISO_8859-1" || nome == "LATIN1" ||
               nome == "LATIN-1" || nome == "WINDOWS-1252" || nome == "CP1252") {
        const bool cp1252 = nome == "WINDOWS-1252" || nome == "CP1252";
        utf8.clear();
        // Non-ASCII characters grow to two or three bytes. The extra eighth is only a first
        // estimate, and the string still grows when it is not enough.
        utf8.reserve(corpo.size() + corpo.size() / 8);
        for (size_t i = 0; i < corpo.size(); ++i) {
            // A run of ASCII is copied as it is.
            const size_t fim = FimAscii(corpo, i);
            if (fim > i) {
                utf8.append(corpo.substr(i, fim - i));
                i = fim;
                // When the run reaches the end there is no byte left, and corpo[i] below would
                // read past the text.
                if (i == corpo.size()) break;
            }
            const auto b = static_cast<unsigned char>(corpo[i]);
            // ISO-8859-1 bytes equal their code points: E9 is U+00E9, written as C3 A9.
            // Windows-1252 differs only in 80 to 9F, where 80 is U+20AC, and a byte for which the
            // lookup gives 0 is refused.
            uint32_t cp = b;
            if (cp1252 && b >= 0x80 && b <= 0x9F) {
                cp = CaractereWindows1252(b);
                if (cp == 0) {
                    detalhe = "bytes invalidos para a codificacao " + codificacao + " na posicao " +
                              std::to_string(i);
                    return false;
                }
            }
            AnexarUtf8(utf8, cp);
        }
    } else {
        detalhe = "codificacao nao suportada: " + codificacao;
        return false;
    }
    texto = utf8;
    return SemNulo(texto, codificacao, detalhe);
}

bool DecodificarXml(std::string_view bytes, std::string& utf8, std::string& detalhe) {
    std::string convertido;
    std::string_view texto;
    if (!DecodificarXmlVista(bytes, convertido, texto, detalhe)) return false;
    // Equal pointers mean the text was converted, so the buffer can be moved out. Otherwise texto
    // still points into bytes and must be copied.
    if (texto.data() == convertido.data())
        utf8 = std::move(convertido);
    else
        utf8.assign(texto);
    return true;
}

namespace {

// Why the parser refused the text, in Portuguese: the detail reaches the
// windows' status lines, where the parser's English would not be understood.
const char* MotivoXml(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory:
            return "memoria insuficiente";
        case pugi::status_unrecognized_tag:
        case pugi::status_bad_start_element:
            return "marca de abertura invalida";
        case pugi::status_bad_pi:
            return "instrucao de processamento invalida";
        case pugi::status_bad_comment:
            return "comentario invalido";
        case pugi::status_bad_cdata:
            return "secao CDATA invalida";
        case pugi::status_bad_doctype:
            return "declaracao de tipo de documento invalida";
        case pugi::status_bad_pcdata:
            return "texto invalido";
        case pugi::status_bad_attribute:
            return "atributo invalido";
        case pugi::status_bad_end_element:
            return "marca de fechamento invalida";
        case pugi::status_end_element_mismatch:
            return "marcas de abertura e fechamento nao combinam";
        case pugi::status_no_document_element:
            return "documento sem elemento raiz";
        // Every other status, such as an internal parser error, shares this general message.
        default:
            return "texto XML invalido";
    }
}

}  // namespace

// A decoding failure leaves documento as it was. After a successful parse convertido may go away,
// because load_buffer works on its own copy of the text.
bool CarregarDocumentoXml(std::string_view bytes, pugi::xml_document& documento, std::string& detalhe) {
    std::string convertido;
    std::string_view utf8;
    if (!DecodificarXmlVista(bytes, convertido, utf8, detalhe)) return false;
    return AnalisarXmlUtf8(utf8, documento, detalhe);
}

bool AnalisarXmlUtf8(std::string_view utf8, pugi::xml_document& documento, std::string& detalhe) {
    // Default options: no DOCTYPE node, no entity other than the five predefined
    // ones and character references; nothing outside the text is ever read.
    const pugi::xml_parse_result r =
        documento.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        // The offset counts bytes of the UTF-8 text given, without a byte-order mark.
        detalhe = std::string(MotivoXml(r.status)) + " (posicao " + std::to_string(r.offset) + ")";
        return false;
    }
    return true;
}

std::string AtributoXml(const pugi::xml_node& no, const char* nome) {
    // pugixml gives "" for a missing attribute or an empty node, never null. Character references
    // are expanded during parsing, after the bytes were checked, so the value goes through
    // SanearUtf8 once more.
    return SanearUtf8(no.attribute(nome).value());
}

int InteiroDeTexto(std::string_view texto) {
    std::string_view v = ApararVista(texto);
    // One sign at most: "+7" and "-3" are numbers, "++1" and "+-5" are not.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && v.front() == '-') return 0;
    }
    // Catches blank text, a lone "+" and the second plus of "++1".
    if (v.empty() || v.front() == '+') return 0;
    int valor = 0;
    const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), valor);
    // The whole text must be used up: "12a" stops at the a and gives 0, and 3000000000 is out of
    // range for a 32-bit int and also gives 0. Callers cannot tell these from a written 0.
    if (erro != std::errc() || fim != v.data() + v.size()) return 0;
    return valor;
}

}  // namespace quenvar
