#include "domain/grupos.hpp"

#include "domain/comum.hpp"

namespace quenvar {

namespace {

bool EhContinuacao(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at texto[i], or 0 when the
// bytes there do not form one (overlong forms, surrogates and code points
// above U+10FFFF are refused).
size_t TamanhoSequencia(std::string_view texto, size_t i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) min2 = 0xA0;
        if (c == 0xED) max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;
    } else {
        return 0;
    }
    if (i + n > texto.size()) return 0;
    const auto segundo = static_cast<unsigned char>(texto[i + 1]);
    if (segundo < min2 || segundo > max2) return 0;
    for (size_t k = 2; k < n; ++k)
        if (!EhContinuacao(static_cast<unsigned char>(texto[i + k]))) return 0;
    return n;
}

// Base letter of the character 0xC3 segundo (U+00C0 to U+00FF), indexed by
// segundo less 0x80; a blank where the character keeps its own form.
constexpr std::string_view kBaseMaiusculas = "AAAAAA CEEEEIIII NOOOOO  UUUUY  ";
constexpr std::string_view kBaseMinusculas = "aaaaaa ceeeeiiii nooooo  uuuuy y";

}  // namespace

std::string RemoverAcentos(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    size_t i = 0;
    while (i < texto.size()) {
        const size_t n = TamanhoSequencia(texto, i);
        if (n == 0) {
            r += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid character
            ++i;
            continue;
        }
        if (n == 2 && static_cast<unsigned char>(texto[i]) == 0xC3) {
            const size_t pos = static_cast<unsigned char>(texto[i + 1]) - 0x80;
            const char base = pos < 32 ? kBaseMaiusculas[pos] : kBaseMinusculas[pos - 32];
            if (base != ' ') {
                r.push_back(base);
                i += 2;
                continue;
            }
        }
        r.append(texto.substr(i, n));
        i += n;
    }
    return r;
}

std::string GerarIdGrupo(std::string_view nome, int n) {
    std::string slug;
    for (char c : Minusculas(RemoverAcentos(nome))) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            slug.push_back(c);
        else if (!slug.empty() && slug.back() != '-')
            slug.push_back('-');
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.empty()) slug = "grupo";
    if (slug.size() > 40) slug.resize(40);
    return slug + "-" + std::to_string(n);
}

std::string NormalizarNomeGrupo(std::string_view nome) {
    const std::string t = Minusculas(Aparar(RemoverAcentos(nome)));
    std::string r;
    r.reserve(t.size());
    for (char c : t)
        if (c != ' ' || r.empty() || r.back() != ' ') r.push_back(c);
    return r;
}

}  // namespace quenvar
