#pragma once
// Client groups of the office: the group record and the text rules the
// groups repository applies (accent removal, identifiers, name comparison).

#include <string>
#include <string_view>

namespace quenvar {

struct TGrupo {
    std::string Id;  // made by GerarIdGrupo, unique within the office
    std::string Nome;
    std::string Observacao;
    int Cor = 0;  // colour value as the user interface keeps colours
};

// Replaces the accented Latin letters of U+00C0 to U+00FF by their base
// letters, keeping case; Æ, Ð, Ø, Þ, ß and other characters stay. Broken
// UTF-8 sequences become U+FFFD, so the result is always valid UTF-8.
std::string RemoverAcentos(std::string_view texto);

// Identifier of a new group: a slug of the name (lower-case a-z and 0-9
// joined by single hyphens, at most 40 characters, "grupo" when nothing is
// left), a hyphen and n.
std::string GerarIdGrupo(std::string_view nome, int n);

// The form in which group names are compared and sorted: accents removed,
// trimmed, lower case, inner runs of spaces reduced to one.
std::string NormalizarNomeGrupo(std::string_view nome);

}  // namespace quenvar
