#pragma once
// The one implementation of ICripto, over the OpenSSL 3 library. Stateless:
// every handle it opens is released within the call, and every key schedule
// and partial result is wiped on every path, exceptions included.

#include "cripto/intf.hpp"

namespace quenvar {

class TCriptoOpenSsl : public ICripto {
  public:
    TBytes BytesAleatorios(int quantidade) override;
    TBytes CifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& texto, const TBytes& aad,
                     TBytes& tag) override;
    TBytes DecifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& cifrado, const TBytes& aad,
                       const TBytes& tag) override;
    TBytes DerivarPbkdf2(const std::string& senha, const TBytes& sal, int iteracoes, int tamanho) override;
    TBytes Sha256(const TBytes& dados) override;
};

// The name under which the windows create the program's cryptography.
using TCriptoCng = TCriptoOpenSsl;

}  // namespace quenvar
