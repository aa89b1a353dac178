/*
 * Works from a fixed table of platform addresses and from what lies beside the running program.
 * Table addresses and the address looked up go through the same trimming and lower-casing before
 * they are compared, so both sides must keep using the same steps.
 */
#include "infra/ambiente.hpp"

#include <filesystem>
#include <system_error>

#include "domain/comum.hpp"

namespace quenvar {

namespace fs = std::filesystem;

std::vector<TAmbiente> Ambientes() {
    return {
        {"Localhost", "http://localhost"},
        {"homologacao.quenvar.example", "https://homologacao.quenvar.example"},
        {"plataforma.quenvar.example", "https://plataforma.quenvar.example"},
    };
}

std::string NormalizarUrlAmbiente(std::string_view url) {
    std::string u = Aparar(url);
    while (!u.empty() && u.back() == '/') u.pop_back();
    return u;
}

int IndiceDoAmbiente(std::string_view url) {
    const std::string u = Minusculas(NormalizarUrlAmbiente(url));
    // An address made only of slashes, such as "//", also ends up empty here and matches nothing.
    if (u.empty()) return -1;
    const std::vector<TAmbiente> tabela = Ambientes();
    for (size_t i = 0; i < tabela.size(); ++i)
        if (Minusculas(NormalizarUrlAmbiente(tabela[i].Url)) == u) return static_cast<int>(i);
    return -1;
}

int IndiceProducao() {
    return IndiceDoAmbiente("https://plataforma.quenvar.example");
}

bool PermiteEscolherAmbiente(const std::shared_ptr<IFileSystem>& sistema, std::string_view pasta) {
    if (!sistema) return false;
    return sistema->FileExists(fs::path(std::string(pasta)) / "ambientes.dev");
}

std::string PastaDoPrograma() {
    std::error_code ec;
    const fs::path executavel = fs::read_symlink("/proc/self/exe", ec);
    if (ec || executavel.empty()) return {};
    std::string pasta = executavel.parent_path().string();
    // A program in the root folder already gives "/"; "/opt/app" gains the slash.
    if (pasta.empty() || pasta.back() != '/') pasta += '/';
    return pasta;
}

}  // namespace quenvar
