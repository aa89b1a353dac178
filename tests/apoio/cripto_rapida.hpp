#pragma once
// Real cryptography whose key derivation runs a thousandth of the iterations
// asked for (so that 600000 stays distinct from other counts but is fast),
// recording every count asked for.

#include <algorithm>
#include <string>
#include <vector>

#include "cripto/openssl.hpp"

namespace quenvar::teste {

class TCriptoRapida : public TCriptoOpenSsl {
  public:
    std::vector<int> Iteracoes;
    TBytes DerivarPbkdf2(const std::string& senha, const TBytes& sal, int iteracoes, int tamanho) override {
        Iteracoes.push_back(iteracoes);
        return TCriptoOpenSsl::DerivarPbkdf2(senha, sal, std::max(1, iteracoes / 1000), tamanho);
    }
};

}  // namespace quenvar::teste
