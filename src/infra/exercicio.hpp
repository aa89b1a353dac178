#pragma once
// The exercise that the declarant list and the office-management load open.

#include <vector>

namespace quenvar {

// The largest exercise of the list greater than 0; 0 when there is none.
int EscolherExercicio(const std::vector<int>& instalados);

}  // namespace quenvar
