#pragma once
// The declaration program's XML file of one declaration, read into the model.

#include <string_view>

#include "domain/comum.hpp"
#include "domain/declaracao.hpp"

namespace quenvar {

class TDeclaracaoXmlParser {
  public:
    // Reads the file's raw bytes into a newly created declaration (items are
    // appended, nothing is cleared) and decides whether it is empty (Vazia).
    // False with E-XML-001 (unreadable XML or encoding) or E-XML-002 (root
    // other than classe); once the root is accepted nothing fails: what is
    // missing or unreadable stays absent, empty or 0.
    bool Interpretar(std::string_view texto, TDeclaracao& declaracao, TErroDominio& erro) const;
};

}  // namespace quenvar
