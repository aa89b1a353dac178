#pragma once
// Verification of what the platform signs about updates: base64url, JSON Web
// Key Sets, RSA PKCS#1 v1.5 signatures over SHA-256 and compact JWS tokens.
// The algorithm is fixed here (RS256); the token's header cannot choose it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cripto/intf.hpp"

namespace quenvar {

// One public key of a key set.
struct TChaveJwk {
    std::string Kid;
    std::string Kty;
    std::string Alg;  // stored, not examined
    TBytes N;         // modulus, big-endian
    TBytes E;         // public exponent, big-endian
};

using TChavesJwk = std::vector<TChaveJwk>;

// Outcome of a token verification.
struct TResultadoJws {
    bool Valido = false;
    std::string Erro;   // reason of the failure; empty on success
    std::string Corpo;  // the payload text when valid
    std::string Kid;    // the header's kid, set as soon as the header was read
};

// True when N and E are present and Kty is empty or exactly "RSA".
bool ChaveJwkValida(const TChaveJwk& chave);

// Decodes base64url; "=", CR, LF and blanks are skipped, padding is neither
// needed nor checked. Any other character outside the alphabet raises
// ECripto "E-CRIPTO-002".
TBytes Base64UrlDecodificar(std::string_view texto);

// The valid keys of a key set, in its order; never raises (bad JSON gives an
// empty set).
TChavesJwk LerJwks(std::string_view texto);

// RSA PKCS#1 v1.5 verification of a 32-byte SHA-256 hash. True only when the
// library reports exactly success.
bool VerificarRs256(const TBytes& modulo, const TBytes& expoente, const TBytes& hash,
                    const TBytes& assinatura);

// Splits a compact JWS at its first two dots; true when all three parts are
// non-empty (further dots stay in the signature part).
bool SepararJws(std::string_view token, std::string& cabecalho, std::string& corpo, std::string& assinatura);

// Full verification of an RS256 compact JWS against a key set, with the
// expiry ("exp", UTC seconds) compared with agora, a local date-time in days
// since 30 December 1899. Equal to exp is still valid.
TResultadoJws VerificarJws(std::string_view token, const TChavesJwk& chaves, ICripto& cripto, double agora);

// Whole seconds since 1970-01-01 UTC of a local date-time, rounded to the
// nearest second, through the machine's time-zone rules.
int64_t SegundosUtcDeLocal(double agora);

}  // namespace quenvar
