/*
 * A single pass keeps the running maximum from 0, so order and duplicates don't matter.
 */
#include "infra/exercicio.hpp"

namespace quenvar {

int EscolherExercicio(const std::vector<int>& instalados) {
    int escolhido = 0;
    for (int exercicio : instalados)
        if (exercicio > escolhido) escolhido = exercicio;
    return escolhido;
}

}  // namespace quenvar
