/*
 * Converts recovery codes between raw bytes and grouped base-32 text. Writing regroups the bits
 * from eights into fives. Reading drops separators, splits the rest into characters, checks their
 * count, then turns each into five bits and regroups those into bytes. The validity check applies
 * the same tests without building bytes. No state is kept between calls.
 */
#include "cofre/codigo.hpp"

#include <cstdio>
#include <vector>

namespace quenvar {

namespace {

constexpr char Alfabeto[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr size_t CaracteresCodigo = 32;

// The text split into characters, a UTF-8 sequence counting as one, so that a
// user who typed an accented letter is told the length he sees and the
// character he typed.
std::vector<std::string> Caracteres(const std::string& texto) {
    std::vector<std::string> caracteres;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = i + 1;
        // A lead byte takes the continuation bytes after it; a stray continuation byte counts as a
        // character by itself.
        if (static_cast<unsigned char>(texto[i]) >= 0xC0) {
            while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
        }
        caracteres.push_back(texto.substr(i, fim - i));
        i = fim;
    }
    return caracteres;
}

}  // namespace

std::string SemSeparadores(std::string_view texto) {
    std::string s;
    s.reserve(texto.size());
    for (const char c : texto) {
        if (c != '-' && c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
    }
    return s;
}

int ValorDoCaractere(char caractere) {
    char c = caractere;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') return 0;
    if (c == 'I' || c == 'L') return 1;
    // Stopping at 32 keeps the array's closing NUL from matching. U is not in the alphabet and
    // gives -1.
    for (int i = 0; i < 32; ++i) {
        if (Alfabeto[i] == c) return i;
    }
    return -1;
}

std::string FormatarCodigoRecuperacao(const TBytes& bytes) {
    if (bytes.size() != BytesCodigoRecuperacao) {
        char texto[120];
        std::snprintf(texto, sizeof texto, "O codigo de recuperacao tem %zu bytes, veio com %zu.",
                      BytesCodigoRecuperacao, bytes.size());
        throw ECodigoInvalido(texto);
    }
    std::string codigo;
    uint32_t acumulador = 0;
    int bits = 0;
    for (const uint8_t b : bytes) {
        acumulador = (acumulador << 8) | b;
        bits += 8;
        // Takes the oldest five pending bits: 0xFF gives 31, 'Z', and leaves three bits for the
        // next byte. 20 bytes are 160 bits, exactly 32 characters, so no padding is needed.
        while (bits >= 5) {
            bits -= 5;
            // These lengths include the hyphens already written: 8, then 8 + 1 + 8 = 17, then 26.
            if (codigo.size() == 8 || codigo.size() == 17 || codigo.size() == 26) codigo += '-';
            codigo += Alfabeto[(acumulador >> bits) & 0x1F];
        }
    }
    return codigo;
}

TBytes LerCodigoRecuperacao(std::string_view texto) {
    const std::vector<std::string> caracteres = Caracteres(SemSeparadores(texto));
    if (caracteres.size() != CaracteresCodigo) {
        char mensagem[120];
        std::snprintf(mensagem, sizeof mensagem,
                      "O codigo de recuperacao tem %zu caracteres alem dos hifens; este tem %zu.",
                      CaracteresCodigo, caracteres.size());
        throw ECodigoInvalido(mensagem);
    }
    TBytes bytes;
    bytes.reserve(BytesCodigoRecuperacao);
    uint32_t acumulador = 0;
    int bits = 0;
    for (const std::string& c : caracteres) {
        const int valor = c.size() == 1 ? ValorDoCaractere(c[0]) : -1;
        if (valor < 0) {
            throw ECodigoInvalido("O caractere \"" + c + "\" nao existe no codigo de recuperacao.");
        }
        acumulador = (acumulador << 5) | static_cast<uint32_t>(valor);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            // The cast drops bits already emitted. Two 'Z' make ten bits: 0xFF goes out and two
            // bits wait.
            bytes.push_back(static_cast<uint8_t>(acumulador >> bits));
        }
    }
    return bytes;
}

// Repeats the tests of LerCodigoRecuperacao, so a change to the accepted form must be made in
// both.
bool CodigoRecuperacaoValido(std::string_view texto) {
    const std::vector<std::string> caracteres = Caracteres(SemSeparadores(texto));
    if (caracteres.size() != CaracteresCodigo) return false;
    for (const std::string& c : caracteres) {
        if (c.size() != 1 || ValorDoCaractere(c[0]) < 0) return false;
    }
    return true;
}

}  // namespace quenvar
