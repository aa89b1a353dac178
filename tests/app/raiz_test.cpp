#include "app/raiz.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/variavel_ambiente.hpp"
#include "infra/config.hpp"
#include "infra/pastas.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

class RaizPrograma : public ::testing::Test {
  protected:
    teste::TPastaTemporaria pasta{"quenvar-raiz"};
    teste::TVariavelAmbiente appdata{"APPDATA", (pasta.Caminho() / "appdata").string()};
    teste::TVariavelAmbiente home{"HOME", (pasta.Caminho() / "home").string()};
    teste::TVariavelAmbiente xdg{"XDG_DATA_HOME", std::nullopt};
};

// The start-up opens the database in the data folder, puts the store over it
// with the settings an earlier version left as a file, and every piece the
// windows use is there.
TEST_F(RaizPrograma, AbreOBancoDaPastaDeDadosEImportaOsLegados) {
    fs::create_directories(PastaDados());
    std::ofstream(PastaDados() / "config.ini", std::ios::binary) << "[PGD]\nRaiz=/pgd\n";

    TRaizPrograma raiz = MontarRaizPrograma();
    ASSERT_TRUE(raiz.Banco && raiz.Armazem && raiz.FS && raiz.Cripto && raiz.NovoHttp && raiz.PastaPgd);
    EXPECT_EQ(raiz.Banco->Caminho(), CaminhoBanco());
    EXPECT_TRUE(fs::is_regular_file(CaminhoBanco()));
    EXPECT_TRUE(fs::exists(PastaDados() / "config.ini.migrado"));
    EXPECT_EQ(raiz.Armazem->Ler("config.ini"), "[PGD]\r\nRaiz=/pgd\r\n");
    EXPECT_EQ(raiz.PastaPgd(), "/pgd");
    // The folder follows a change of the settings without a new root.
    TConfigApp(raiz.Armazem).DefinirRaizPGD("/outra");
    EXPECT_EQ(raiz.PastaPgd(), "/outra");
    EXPECT_NE(raiz.NovoHttp(), nullptr);

    // The store keeps its database open after the root lets it go.
    const auto armazem = raiz.Armazem;
    raiz = TRaizPrograma{};
    armazem->Gravar("grupos.json", "[]");
    EXPECT_EQ(armazem->Ler("grupos.json"), "[]");
}

TEST_F(RaizPrograma, BancoImpossivelNaoMontaARaiz) {
    // A file stands where the data folder should be created.
    fs::create_directories(PastaDados().parent_path().parent_path());
    std::ofstream(PastaDados().parent_path(), std::ios::binary) << "x";
    EXPECT_THROW(MontarRaizPrograma(), EBancoIndisponivel);
}

}  // namespace
}  // namespace quenvar
