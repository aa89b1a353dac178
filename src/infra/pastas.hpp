#pragma once
// The per-user data folder, which holds quenvar.db, the logo files and the
// legacy documents of earlier versions.

#include <filesystem>

namespace quenvar {

// $APPDATA/Quenvar/ when APPDATA is set and not empty; otherwise
// ${XDG_DATA_HOME:-$HOME/.local/share}/Quenvar/. Always ends in a separator.
// Reads the environment on every call and never fails.
std::filesystem::path PastaDados();

}  // namespace quenvar
