/*
 * Converts byte buffers to and from text and hexadecimal, and wipes buffers that held secrets.
 * Text conversions copy the bytes unchanged, with no encoding check. Reading hexadecimal strips
 * spaces and checks every digit before pairing them, so a bad character raises ECripto before any
 * byte is built.
 */
#include "cripto/intf.hpp"

#include <openssl/crypto.h>

namespace quenvar {

TBytes TextoParaBytes(std::string_view texto) {
    return TBytes(texto.begin(), texto.end());
}

std::string BytesParaTexto(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string BytesParaHex(const TBytes& bytes) {
    static constexpr char digitos[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        // High half first and always two digits, so 0x0A gives "0a". The backup package compares
        // digests in this lower-case form.
        texto += digitos[b >> 4];
        texto += digitos[b & 0x0F];
    }
    return texto;
}

namespace {

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The whole UTF-8 character starting at posicao, so that the message never
// shows half of a multi-byte character.
std::string CaractereEm(const std::string& texto, size_t posicao) {
    const auto lider = static_cast<unsigned char>(texto[posicao]);
    size_t tamanho = 1;
    if (lider >= 0xF0) {
        tamanho = 4;
    } else if (lider >= 0xE0) {
        tamanho = 3;
    } else if (lider >= 0xC0) {
        tamanho = 2;
    }
    size_t fim = posicao + 1;
    // Ends early at the end of the text or at a byte that is not a continuation, so a cut-off
    // sequence stays within bounds.
    while (fim < texto.size() && fim - posicao < tamanho &&
           (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) {
        ++fim;
    }
    return texto.substr(posicao, fim - posicao);
}

}  // namespace

TBytes HexParaBytes(std::string_view texto) {
    std::string digitos;
    digitos.reserve(texto.size());
    for (const char c : texto) {
        if (c != ' ') digitos += c;
    }
    for (size_t i = 0; i < digitos.size(); ++i) {
        if (ValorHex(digitos[i]) < 0) {
            throw ECripto("E-CRIPTO-002", "Caractere invalido em hexadecimal: " + CaractereEm(digitos, i));
        }
    }
    TBytes bytes(digitos.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The check above leaves only values 0 to 15 here: "3a" gives 3 * 16 + 10 = 58.
        bytes[i] = static_cast<uint8_t>(ValorHex(digitos[2 * i]) * 16 + ValorHex(digitos[2 * i + 1]));
    }
    return bytes;
}

void ApagarBytes(TBytes& bytes) {
    // Covers the spare capacity as well: earlier contents may linger there.
    bytes.resize(bytes.capacity());
    // Unlike a plain memset, this write is not optimised away before the clear.
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void ApagarBytes(std::string& texto) {
    // Growing only to the capacity does not reallocate, so the wipe reaches the buffer that held
    // the secret.
    texto.resize(texto.capacity());
    if (!texto.empty()) OPENSSL_cleanse(texto.data(), texto.size());
    texto.clear();
}

}  // namespace quenvar
