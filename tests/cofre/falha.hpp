#pragma once
// Runs an action expected to fail and returns the code and message of the
// exception it raised; "(nenhuma)" when it raised nothing.

#include <functional>
#include <string>

#include "domain/comum.hpp"

namespace quenvar {

struct TFalha {
    std::string codigo;
    std::string mensagem;
};

inline TFalha Falha(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const EQuenvar& e) {
        return {e.Codigo, e.what()};
    }
    return {"(nenhuma)", ""};
}

}  // namespace quenvar
