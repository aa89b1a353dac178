#pragma once
// One environment variable set for the life of an object.

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace quenvar::teste {

// Sets (or, with nullopt, removes) one environment variable and puts the
// previous value back when it goes out of scope.
class TVariavelAmbiente {
  public:
    TVariavelAmbiente(std::string nome, const std::optional<std::string>& valor) : FNome(std::move(nome)) {
        if (const char* antes = std::getenv(FNome.c_str())) FAnterior = antes;
        if (valor)
            ::setenv(FNome.c_str(), valor->c_str(), 1);
        else
            ::unsetenv(FNome.c_str());
    }
    TVariavelAmbiente(const TVariavelAmbiente&) = delete;
    TVariavelAmbiente& operator=(const TVariavelAmbiente&) = delete;
    ~TVariavelAmbiente() {
        if (FAnterior)
            ::setenv(FNome.c_str(), FAnterior->c_str(), 1);
        else
            ::unsetenv(FNome.c_str());
    }

  private:
    std::string FNome;
    std::optional<std::string> FAnterior;
};

}  // namespace quenvar::teste
