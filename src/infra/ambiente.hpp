#pragma once
// The platform environments the settings offer: the local server, the
// maker's staging server and its production server; the lookup of a
// configured address among them, and the marker file "ambientes.dev" beside
// the program that allows choosing an environment at all.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "infra/fs.hpp"

namespace quenvar {

struct TAmbiente {
    std::string Nome;  // shown in the settings
    std::string Url;   // stored in the settings
};

// Local, staging and production, in that order; built afresh on each call.
std::vector<TAmbiente> Ambientes();
// url trimmed, then every trailing "/" removed.
std::string NormalizarUrlAmbiente(std::string_view url);
// Index of the first entry whose normalised address equals the normalised url
// without regard to ASCII case; -1 for a blank url or one outside the table.
int IndiceDoAmbiente(std::string_view url);
// The production entry: 2.
int IndiceProducao();
// False without a file system; otherwise whether pasta holds "ambientes.dev"
// (its content is never read).
bool PermiteEscolherAmbiente(const std::shared_ptr<IFileSystem>& fs, std::string_view pasta);
// The folder of the running program file, ending in a separator; empty when
// it cannot be found.
std::string PastaDoPrograma();

}  // namespace quenvar
