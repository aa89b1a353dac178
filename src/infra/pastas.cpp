/*
 * Works out per-user folders from environment variables, with fallbacks when a variable is unset
 * or relative, and creates folders for private files. An empty path is not absolute, so a single
 * is_absolute test covers both cases. Nothing is cached between calls, and finding a folder does
 * not create it; that is left to CriarPastasAusentes.
 */
#include "infra/pastas.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace quenvar {

namespace {

std::string Ambiente(const char* nome) {
    // getenv gives null for an unset variable, which a std::string cannot be built from; unset and
    // empty thus look the same to callers.
    const char* valor = std::getenv(nome);
    return valor ? std::string(valor) : std::string();
}

// The user's home folder: HOME, or the password database when HOME is unset.
std::filesystem::path PastaPessoal() {
    const std::string home = Ambiente("HOME");
    if (!home.empty()) return home;
    // The entry may be missing or have an empty folder, so each is tested before use.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::filesystem::path(".");
}

// A leading $HOME (alone or followed by a slash) replaced by home; the way
// user-dirs.dirs writes the folders inside the home.
std::filesystem::path ExpandirHome(const std::string& valor, const std::filesystem::path& home) {
    constexpr std::string_view prefixo = "$HOME";
    if (valor.compare(0, prefixo.size(), prefixo) != 0) return valor;
    const std::string resto = valor.substr(prefixo.size());
    if (resto.empty()) return home;
    // "$HOMEdir" names another variable, so it is returned unchanged; being relative, it is then
    // refused by the callers.
    if (resto.front() != '/') return valor;
    // The slash is dropped because joining an absolute path would replace home: "$HOME/Docs" with
    // /home/u gives /home/u/Docs.
    return home / resto.substr(1);
}

}  // namespace

std::filesystem::path PastaDados() {
    std::filesystem::path base = Ambiente("APPDATA");
    if (!base.is_absolute()) {
        const std::filesystem::path xdg = Ambiente("XDG_DATA_HOME");
        base = xdg.is_absolute() ? xdg : PastaPessoal() / ".local" / "share";
    }
    // Joining an empty name adds the final separator.
    return base / "Quenvar" / "";
}

bool CriarPastasAusentes(const std::filesystem::path& pasta) {
    std::error_code ec;
    if (pasta.empty() || std::filesystem::is_directory(pasta, ec)) return true;
    const std::filesystem::path pai = pasta.parent_path();
    // Parents are created first, since mkdir makes one level only. The comparison ends the
    // recursion at the root, whose parent is itself.
    if (pai != pasta && !CriarPastasAusentes(pai)) return false;
    if (::mkdir(pasta.c_str(), 0700) == 0) return true;
    // EEXIST is success when a folder is there: another process may have made it meanwhile, or a
    // path ending in a separator was just created as its own parent. errno is tested first, before
    // another call can change it.
    return errno == EEXIST && std::filesystem::is_directory(pasta, ec);
}

std::filesystem::path DocumentosDeUserDirs(std::string_view texto, const std::filesystem::path& home) {
    constexpr std::string_view chave = "XDG_DOCUMENTS_DIR=";
    std::filesystem::path achado;
    size_t ini = 0;
    while (ini < texto.size()) {
        size_t fim = texto.find('\n', ini);
        if (fim == std::string_view::npos) fim = texto.size();
        std::string_view linha = texto.substr(ini, fim - ini);
        ini = fim + 1;
        while (!linha.empty() && (linha.front() == ' ' || linha.front() == '\t')) linha.remove_prefix(1);
        // Lines for other folders and lines starting with "#" do not match and are passed over.
        if (linha.substr(0, chave.size()) != chave) continue;
        linha.remove_prefix(chave.size());
        // The value is quoted; a backslash keeps the next character as it is.
        std::string valor;
        bool aspas = false;
        for (size_t i = 0; i < linha.size(); ++i) {
            const char c = linha[i];
            if (c == '\\' && i + 1 < linha.size()) {
                valor += linha[++i];
            } else if (c == '"') {
                // The first quote opens the value and the second ends it, so text after it is
                // ignored; an escaped quote was already taken by the branch above.
                if (aspas) break;
                aspas = true;
            } else if (c == '\r') {
                break;
            } else {
                valor += c;
            }
        }
        // The last assignment wins, as when the shell reads the file.
        achado = ExpandirHome(valor, home);
    }
    // The test applies to the last assignment alone: a relative one gives empty even when an
    // earlier one was absolute.
    return achado.is_absolute() ? achado : std::filesystem::path();
}

std::filesystem::path PastaDocumentos() {
    const std::filesystem::path home = PastaPessoal();
    const std::filesystem::path doAmbiente = ExpandirHome(Ambiente("XDG_DOCUMENTS_DIR"), home);
    if (doAmbiente.is_absolute()) return doAmbiente;
    const std::filesystem::path xdgConfig = Ambiente("XDG_CONFIG_HOME");
    const std::filesystem::path config = xdgConfig.is_absolute() ? xdgConfig : home / ".config";
    std::ifstream arquivo(config / "user-dirs.dirs", std::ios::binary);
    if (arquivo) {
        const std::string texto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
        const std::filesystem::path desktop = DocumentosDeUserDirs(texto, home);
        // An empty result means the file settles nothing, and the default below applies.
        if (!desktop.empty()) return desktop;
    }
    return home / "Documents";
}

}  // namespace quenvar
