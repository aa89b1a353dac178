#pragma once
// The vault's recovery code in its text form: 20 random bytes written as 32
// characters of the Crockford base-32 alphabet in four groups of eight joined
// by hyphens, and read back leniently (separators ignored, lower case
// accepted, O read as 0 and I or L as 1).

#include <string>
#include <string_view>

#include "cripto/intf.hpp"

namespace quenvar {

// A recovery code that cannot be read or written ("E-CRIPTO-002").
class ECodigoInvalido : public ECripto {
  public:
    explicit ECodigoInvalido(const std::string& mensagem) : ECripto("E-CRIPTO-002", mensagem) {}
};

constexpr size_t BytesCodigoRecuperacao = 20;

// The grouped code of exactly 20 bytes.
std::string FormatarCodigoRecuperacao(const TBytes& bytes);
// The 20 bytes of a code; raises ECodigoInvalido for a malformed text.
TBytes LerCodigoRecuperacao(std::string_view texto);
// True when LerCodigoRecuperacao would succeed; never raises.
bool CodigoRecuperacaoValido(std::string_view texto);
// texto without every "-", space, tab, carriage return and line feed.
std::string SemSeparadores(std::string_view texto);
// 0 to 31, or -1 for a character outside the code.
int ValorDoCaractere(char caractere);

}  // namespace quenvar
