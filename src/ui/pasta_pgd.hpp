#pragma once
// Where the declaration program is, as the windows hand it to the readers and
// services they create: the folder of the settings in the process-wide store,
// read anew at each call so that a reload follows a change made in the
// settings window.

#include <string>

namespace quenvar {

// The declaration-program folder of the settings; blank when none is set or
// when the store cannot be read (the default places are then still searched).
std::string PastaPgdDasConfiguracoes();

}  // namespace quenvar
