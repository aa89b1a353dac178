#include "ui/janelas.hpp"

#include "ui/principal.hpp"

namespace quenvar {

void LigarJanelas(TFormPrincipal& principal) {
    (void)principal;
}

}  // namespace quenvar
