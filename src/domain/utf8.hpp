#pragma once
// UTF-8 for every layer: the one encoder of a code point, the one strict
// reading of a character (no overlong forms, no surrogates, nothing above
// U+10FFFF), and what to do with a text that breaks it, each with its own
// name: tell (Utf8Valido), mark the bad bytes (SanearUtf8) or drop them
// (DescartarInvalidosUtf8). The Windows-1252 code page, which the
// declaration program's files and the reports' fallback fonts use, lives
// here too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

// Appends a Unicode code point as UTF-8.
void AnexarUtf8(std::string& destino, uint32_t cp);

// Length of the well-formed UTF-8 character at texto[pos], or 0 when the
// byte there does not start one; ponto, when given, receives its code point.
size_t SequenciaUtf8(std::string_view texto, size_t pos, char32_t* ponto = nullptr);

// Position of the first byte that is not part of a well-formed character,
// or npos.
size_t PrimeiroInvalidoUtf8(std::string_view texto);

// The end of the run of ASCII bytes that begins at pos.
size_t FimAscii(std::string_view texto, size_t pos);

// True when the whole text is well-formed UTF-8.
bool Utf8Valido(std::string_view texto);

// The text with every byte that is not part of a well-formed character
// replaced by U+FFFD, so that the reader sees something was there.
std::string SanearUtf8(std::string_view texto);

// The text with every byte that is not part of a well-formed character
// removed.
std::string DescartarInvalidosUtf8(std::string_view texto);

// The Unicode code point of a Windows-1252 byte; 0 for the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t CaractereWindows1252(unsigned char byte);

}  // namespace quenvar
