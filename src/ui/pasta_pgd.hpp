#pragma once
// Where the declaration program is, as the windows hand it to the readers and
// services they create: the folder of the settings in the program's store,
// read anew at each call so that a reload follows a change made in the
// settings window.

#include <functional>
#include <memory>
#include <string>

#include "infra/armazem.hpp"

namespace quenvar {

// Gives the declaration-program folder of the settings in armazem; blank
// when none is set or when the store cannot be read (the default places are
// then still searched).
std::function<std::string()> PastaPgdDasConfiguracoes(std::shared_ptr<IArmazemTexto> armazem);

}  // namespace quenvar
