/*
 * Runs a table of year lists through EscolherExercicio: it yields the largest year above zero
 * whatever the order, and 0 when the list has none.
 */
#include "infra/exercicio.hpp"

#include <gtest/gtest.h>

namespace quenvar {
namespace {

TEST(EscolherExercicio, OMaisNovoAcimaDeZero) {
    struct Caso {
        std::vector<int> instalados;
        int escolhido;
    };
    const Caso casos[] = {
        {{2023, 2025, 2024}, 2025}, {{}, 0}, {{0, -2025}, 0}, {{2024}, 2024}, {{-1, 2021, 0}, 2021},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::PrintToString(c.instalados));
        EXPECT_EQ(EscolherExercicio(c.instalados), c.escolhido);
    }
}

}  // namespace
}  // namespace quenvar
