#pragma once
// The office logo: the office's own picture kept as a file in the data
// folder, checked when the user chooses it, and the logo the PDF reports
// print, which falls back to the program's default logo (LOGOFAIXA).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// A chosen logo file that cannot be used (missing, too large, neither PNG
// nor JPEG); nothing was changed.
class EMarcaInvalida : public EQuenvar {
  public:
    explicit EMarcaInvalida(const std::string& mensagem) : EQuenvar("marca_invalida", mensagem) {}
};

// The largest logo accepted, in bytes (4 MiB).
constexpr int64_t TamanhoMaximoLogo = 4 * 1024 * 1024;

// LOGOFAIXA: the program's default logo, a 448 x 136 PNG carried inside the
// program.
std::string_view RecursoLogoFaixa();

// ".png" or ".jpg" from the first bytes (the PNG signature, or the JPEG
// start-of-image marker followed by a marker byte); false, with an empty
// extension, for anything else or fewer than 8 bytes.
bool DetectarFormatoImagem(const std::vector<uint8_t>& bytes, std::string& extensao);

class TMarcaEscritorio {
  public:
    // pasta trimmed; when blank, the user data folder.
    explicit TMarcaEscritorio(std::string_view pasta = {});

    const std::filesystem::path& Pasta() const { return pasta_; }

    // logo-escritorio.png when it exists, else logo-escritorio.jpg when it
    // exists, else empty. Never raises.
    std::filesystem::path LogoEscritorio() const;
    // The office logo, else logo-quenvar.png in the folder, written from
    // LOGOFAIXA when missing; empty when that cannot be done. Never raises.
    std::filesystem::path LogoRelatorio() const;
    // Checks the chosen file and installs a byte-for-byte copy named by its
    // detected format. EMarcaInvalida for a refused file; the copy goes
    // through a temporary file, so a failure to write it (EQuenvar
    // "marca_gravacao") leaves the old logo in place.
    void DefinirLogo(const std::filesystem::path& arquivo) const;
    // Deletes both office logo files; failures are ignored.
    void RemoverLogo() const;

  private:
    std::filesystem::path pasta_;
};

}  // namespace quenvar
