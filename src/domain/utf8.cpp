#include "domain/utf8.hpp"

#include <cstring>

namespace quenvar {

namespace {

// Windows-1252 in 0x80 to 0x9F; 0 marks the five undefined bytes. The rest
// of the code page is ISO-8859-1, whose bytes are their own code points.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Whether the eight bytes at p are all ASCII.
bool OitoAscii(const char* p) {
    uint64_t bloco;
    std::memcpy(&bloco, p, sizeof bloco);
    return (bloco & 0x8080808080808080ULL) == 0;
}

}  // namespace

void AnexarUtf8(std::string& destino, uint32_t cp) {
    if (cp < 0x80) {
        destino.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        destino.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        destino.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        destino.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        destino.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        destino.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        destino.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        destino.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        destino.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        destino.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

size_t SequenciaUtf8(std::string_view t, size_t pos, char32_t* ponto) {
    const auto b0 = static_cast<unsigned char>(t[pos]);
    if (b0 < 0x80) {
        if (ponto) *ponto = b0;
        return 1;
    }
    size_t n;
    char32_t minimo;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, minimo = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, minimo = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, minimo = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + n > t.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(t[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (ponto) *ponto = cp;
    return n;
}

// Runs of ASCII are most of a declaration: they are passed 32 bytes at a
// time, then eight, then one.
size_t FimAscii(std::string_view t, size_t i) {
    const char* p = t.data();
    while (i + 32 <= t.size()) {
        uint64_t b[4];
        std::memcpy(b, p + i, sizeof b);
        if (((b[0] | b[1] | b[2] | b[3]) & 0x8080808080808080ULL) != 0) break;
        i += 32;
    }
    while (i + 8 <= t.size() && OitoAscii(p + i)) i += 8;
    while (i < t.size() && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

size_t PrimeiroInvalidoUtf8(std::string_view t) {
    for (size_t i = 0; i < t.size();) {
        i = FimAscii(t, i);
        if (i == t.size()) break;
        const size_t n = SequenciaUtf8(t, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

bool Utf8Valido(std::string_view texto) {
    // Most attribute values are short and plain ASCII: one pass that ORs the
    // bytes together decides them without decoding a sequence.
    unsigned char bits = 0;
    for (const char c : texto) bits |= static_cast<unsigned char>(c);
    if (bits < 0x80) return true;
    return PrimeiroInvalidoUtf8(texto) == std::string_view::npos;
}

namespace {

// The text with each invalid byte replaced by substituto (possibly empty).
std::string TrocarInvalidos(std::string_view texto, std::string_view substituto) {
    std::string r;
    r.reserve(texto.size() + 8);
    for (size_t i = 0; i < texto.size();) {
        const size_t n = SequenciaUtf8(texto, i);
        if (n == 0) {
            r += substituto;
            ++i;
        } else {
            r.append(texto.substr(i, n));
            i += n;
        }
    }
    return r;
}

}  // namespace

std::string SanearUtf8(std::string_view texto) {
    if (Utf8Valido(texto)) return std::string(texto);
    return TrocarInvalidos(texto, "\xEF\xBF\xBD");
}

std::string DescartarInvalidosUtf8(std::string_view texto) {
    if (Utf8Valido(texto)) return std::string(texto);
    return TrocarInvalidos(texto, "");
}

char32_t CaractereWindows1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252[byte - 0x80] : byte;
}

}  // namespace quenvar
