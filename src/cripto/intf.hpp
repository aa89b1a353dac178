#pragma once
// The cryptography interface of the program (random bytes, AES-256-GCM,
// PBKDF2-HMAC-SHA256, SHA-256), the exceptions of cryptography and of the
// backup vault, and the byte and hexadecimal helpers shared by the vault and
// the platform client.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

using TBytes = std::vector<uint8_t>;

// Fault of the cryptography or of the vault. Codes: "E-CRIPTO-001" (the
// cryptographic library failed), "E-CRIPTO-002" (invalid argument),
// "E-CRIPTO-003" (authenticated decryption failed), "E-COFRE-001" to
// "E-COFRE-003" (vault errors).
class ECripto : public EQuenvar {
  public:
    ECripto(std::string codigo, const std::string& mensagem) : EQuenvar(std::move(codigo), mensagem) {}
};

// Raised only when a GCM tag does not verify ("E-CRIPTO-003"), so callers can
// tell a wrong password or altered data from other failures.
class ECriptoAutenticacao : public ECripto {
  public:
    explicit ECriptoAutenticacao(const std::string& mensagem) : ECripto("E-CRIPTO-003", mensagem) {}
};

// Every cryptographic operation of the program goes through this interface.
class ICripto {
  public:
    static constexpr int TamanhoChave = 32;
    static constexpr int TamanhoNonce = 12;
    static constexpr int TamanhoTag = 16;

    virtual ~ICripto() = default;

    // quantidade bytes from the system's random generator.
    virtual TBytes BytesAleatorios(int quantidade) = 0;
    // AES-256-GCM: returns the ciphertext (same length as texto) and writes the
    // 16-byte tag into tag. aad may be empty.
    virtual TBytes CifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& texto, const TBytes& aad,
                             TBytes& tag) = 0;
    // AES-256-GCM: returns the plaintext, or raises ECriptoAutenticacao when
    // the tag does not verify (no plaintext is released then).
    virtual TBytes DecifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& cifrado,
                               const TBytes& aad, const TBytes& tag) = 0;
    // PBKDF2-HMAC-SHA256 over the UTF-8 bytes of senha, as given (not trimmed).
    virtual TBytes DerivarPbkdf2(const std::string& senha, const TBytes& sal, int iteracoes, int tamanho) = 0;
    // The 32-byte digest.
    virtual TBytes Sha256(const TBytes& dados) = 0;
};

// The bytes of the UTF-8 text, no terminator.
TBytes TextoParaBytes(std::string_view texto);
// The same bytes as a text.
std::string BytesParaTexto(const TBytes& bytes);
// Two lower-case hexadecimal digits per byte, no separators.
std::string BytesParaHex(const TBytes& bytes);
// Removes every space, then reads pairs of hexadecimal digits (either case); a
// final odd digit is ignored. Any other character raises "E-CRIPTO-002".
TBytes HexParaBytes(std::string_view texto);
// Overwrites every byte with 0 in a way the compiler cannot drop, then empties
// the buffer. For keys, passwords and recovery codes.
void ApagarBytes(TBytes& bytes);
void ApagarBytes(std::string& texto);

// Wipes a secret buffer when the scope ends, also when an exception passes.
class TApagarAoSair {
  public:
    explicit TApagarAoSair(TBytes& bytes) : bytes_(bytes) {}
    ~TApagarAoSair() { ApagarBytes(bytes_); }
    TApagarAoSair(const TApagarAoSair&) = delete;
    TApagarAoSair& operator=(const TApagarAoSair&) = delete;

  private:
    TBytes& bytes_;
};

}  // namespace quenvar
