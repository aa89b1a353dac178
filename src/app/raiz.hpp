#pragma once
// The program's composition root: everything that lives as long as the run,
// built once. The entry point hands it to the main window, which hands it to
// every window it opens; the journey tests build the program the same way.

#include "ui/raiz.hpp"

namespace quenvar {

// Opens (creating and migrating) the database in the user's data folder,
// made the user's alone; puts the text store over it and moves into it the
// loose settings files earlier versions left there; and adds the local file
// system, the system cryptography, the platform's HTTP clients (curl with
// the user agent "Quenvar-Desktop") and the declaration program's folder of
// the settings. Raises when the database cannot be opened or the import
// fails; the start-up then ends.
TRaizPrograma MontarRaizPrograma();

}  // namespace quenvar
