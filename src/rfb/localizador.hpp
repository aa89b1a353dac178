#pragma once
// Finds the declaration program's installations: one folder per exercise,
// named IRPF and the year, under a few well-known roots, under the folders
// the user adds (the settings' folder) and where the system's record of
// installed programs says. Only folder listings are read.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/fs.hpp"

namespace quenvar {

// One installation of the declaration program, as found at the moment of the
// search.
struct TInstalacaoPGD {
    int Exercicio = 0;                        // from the folder name, 2000 to 2100
    std::filesystem::path Raiz;               // the IRPF<yyyy> folder, no trailing delimiter
    std::filesystem::path PastaDados;         // Raiz/aplicacao/dados
    std::filesystem::path PastaTransmitidas;  // Raiz/transmitidas: receipts of transmitted declarations
    std::filesystem::path PastaGravadas;      // Raiz/gravadas: saved copies
    std::filesystem::path ArquivoIndice;      // PastaDados/iddeclaracoes.xml
    // Something was at the index's name when the folder was described, even
    // an entry that cannot be read; false only when nothing was.
    bool TemIndice = false;
};

// The exercise named by an installation folder: its last component is IRPF
// (any case) followed only by the digits of a year from 2000 to 2100; 0 for
// any other folder (IRPF2024-old, IRPF1999, IRPF).
int ExercicioDaPasta(const std::filesystem::path& pasta);

// The default roots, in the order of preference, each holding IRPF<yyyy>
// folders. On this system:
//   1. $HOME/ProgramasRFB, where the program installs for one user;
//   2. <wine>/drive_c/Arquivos de Programas RFB, the program's own default;
//   3. $ProgramFiles/RFB, $ProgramFiles(x86)/RFB and $ProgramData/RFB;
//   4. <wine>/drive_c/Program Files/RFB, .../Program Files (x86)/RFB and
//      .../ProgramData/RFB,
// where <wine> is $WINEPREFIX or else $HOME/.wine. A variable that is unset or
// empty contributes no root (never a bare "/RFB").
std::vector<std::filesystem::path> PastasCandidatasRfb();

// The folder that the system's record of installed programs gives for the
// program of one year, without a trailing delimiter; empty when not found.
// This system keeps no such record, so it is always empty here.
std::string InstallLocationIRPF(int ano);

class TLocalizadorPGD {
  public:
    // Where the system's record puts the program of one year (empty when
    // nowhere); by default InstallLocationIRPF.
    using TLocalRegistrado = std::function<std::string(int ano)>;

    explicit TLocalizadorPGD(std::shared_ptr<IFileSystem> fs, TLocalRegistrado registro = {});

    // Adds an extra root, trimmed and without one trailing delimiter; a blank
    // text is ignored. The extra roots are searched first, in the order added.
    void AdicionarPasta(std::string_view pasta);
    const std::vector<std::filesystem::path>& PastasExtras() const { return pastasExtras_; }

    // Appends every installation found to lista, at most one per exercise
    // from the folders (an extra root before a default root before the
    // system's record; within a root, the first subfolder in name order), and
    // sorts lista newest exercise first. A folder given as an extra root that
    // is itself an installation is described too. Never fails: missing or
    // unreadable folders contribute nothing.
    void Localizar(std::vector<TInstalacaoPGD>& lista) const;

    // The installation that the folder is, or nothing when its name is not
    // IRPF and a year.
    std::optional<TInstalacaoPGD> CriarInstalacao(const std::filesystem::path& pasta) const;

  private:
    std::shared_ptr<IFileSystem> fs_;
    TLocalRegistrado registro_;
    std::vector<std::filesystem::path> pastasExtras_;
};

}  // namespace quenvar
