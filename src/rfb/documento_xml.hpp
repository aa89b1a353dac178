#pragma once
// Loading the declaration program's XML files. The files arrive as raw bytes;
// they are decoded to UTF-8 here, by their byte-order mark or their encoding
// declaration, before the DOM reader sees them, so that every text reaching
// the model is valid UTF-8. DTDs and external entities are never resolved.

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "domain/utf8.hpp"

namespace quenvar {

// Decodes the bytes of an XML file to UTF-8. Accepted: UTF-8 (with or
// without a byte-order mark), UTF-16 with a byte-order mark, ISO-8859-1 and
// windows-1252 (by the declaration's encoding, compared without regard to
// case). A file without a mark or a declared encoding is UTF-8. Any other
// encoding, or bytes not valid in the one in use, gives false and a detail that
// says which.
bool DecodificarXml(std::string_view bytes, std::string& utf8, std::string& detalhe);

// The same decoding without a copy: texto is a view into bytes when they are
// UTF-8 already (the mark left out), otherwise into convertido, which holds
// the conversion.
bool DecodificarXmlVista(std::string_view bytes, std::string& convertido, std::string_view& texto,
                         std::string& detalhe);

// Parses a text DecodificarXml has given. False with the reason in detalhe
// when the DOM reader refuses it (an empty text included).
bool AnalisarXmlUtf8(std::string_view utf8, pugi::xml_document& documento, std::string& detalhe);

// Decodes and parses. False with the reason in detalhe when the encoding is
// refused or the DOM reader refuses the text (an empty text included).
bool CarregarDocumentoXml(std::string_view bytes, pugi::xml_document& documento, std::string& detalhe);

// The attribute's text as written, as valid UTF-8; the empty text when the
// attribute is missing.
std::string AtributoXml(const pugi::xml_node& no, const char* nome);

// A whole number written in decimal, blanks around it allowed; 0 when the
// text is not one or does not fit in an int.
int InteiroDeTexto(std::string_view texto);

}  // namespace quenvar
