#include "infra/pastas.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quenvar {

namespace {

std::string Ambiente(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor ? std::string(valor) : std::string();
}

// The user's home folder: HOME, or the password database when HOME is unset.
std::filesystem::path PastaPessoal() {
    const std::string home = Ambiente("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::filesystem::path(".");
}

}  // namespace

std::filesystem::path PastaDados() {
    std::filesystem::path base;
    const std::string appData = Ambiente("APPDATA");
    if (!appData.empty()) {
        base = appData;
    } else {
        // Relative XDG paths are to be ignored.
        const std::filesystem::path xdg = Ambiente("XDG_DATA_HOME");
        base = xdg.is_absolute() ? xdg : PastaPessoal() / ".local" / "share";
    }
    return base / "Quenvar" / "";
}

}  // namespace quenvar
