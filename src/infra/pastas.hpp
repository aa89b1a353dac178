#pragma once
// The per-user data folder, which holds quenvar.db, the logo files and the
// legacy documents of earlier versions, and the user's documents folder,
// where the reports go.

#include <filesystem>
#include <string_view>

namespace quenvar {

// $APPDATA/Quenvar/ when APPDATA is an absolute folder; otherwise
// ${XDG_DATA_HOME:-$HOME/.local/share}/Quenvar/, a relative XDG_DATA_HOME
// counting as unset. A relative folder would move with the working folder,
// so it is never taken. Always ends in a separator. Reads the environment on
// every call and never fails.
std::filesystem::path PastaDados();

// Creates pasta and every missing folder above it with mode 0700 whatever
// the umask, since they lead to the user's private files; folders that exist
// are left as they are. False when one of them cannot be created.
bool CriarPastasAusentes(const std::filesystem::path& pasta);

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
