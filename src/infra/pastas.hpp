#pragma once
// The per-user data folder, which holds quenvar.db, the logo files and the
// legacy documents of earlier versions, and the user's documents folder,
// where the reports go.

#include <filesystem>
#include <string_view>

namespace quenvar {

// $APPDATA/Quenvar/ when APPDATA is set and not empty; otherwise
// ${XDG_DATA_HOME:-$HOME/.local/share}/Quenvar/. Always ends in a separator.
// Reads the environment on every call and never fails.
std::filesystem::path PastaDados();

// The documents folder as the desktop names it (a Brazilian desktop calls it
// "Documentos"): XDG_DOCUMENTS_DIR of the environment, else the one written
// in ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Documents.
// Only absolute folders count. Reads the environment on every call.
std::filesystem::path PastaDocumentos();

// The XDG_DOCUMENTS_DIR of a user-dirs.dirs text: the quoted value with its
// backslash escapes undone and a leading $HOME replaced by home; empty when
// the text has none or names a relative folder.
std::filesystem::path DocumentosDeUserDirs(std::string_view texto, const std::filesystem::path& home);

}  // namespace quenvar
