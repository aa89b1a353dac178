#include "ui/pasta_pgd.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "infra/config.hpp"
#include "apoio/ambiente_pgd.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

TEST(PastaPgdDasConfiguracoes, LidaDeNovoACadaChamada) {
    teste::TAmbientePgd ambiente;
    EXPECT_EQ(PastaPgdDasConfiguracoes(), "");
    TConfigApp(ambiente.Armazem()).DefinirRaizPGD("/primeira");
    EXPECT_EQ(PastaPgdDasConfiguracoes(), "/primeira");
    TConfigApp(ambiente.Armazem()).DefinirRaizPGD("/segunda");
    EXPECT_EQ(PastaPgdDasConfiguracoes(), "/segunda");
}

TEST(PastaPgdDasConfiguracoes, ArmazemIlegivelDaPastaEmBranco) {
    teste::TAmbientePgd ambiente;
    // A folder where the settings file should be: the store cannot read it.
    fs::create_directories(ambiente.Armazem()->CaminhoDaChave("config.ini"));
    EXPECT_EQ(PastaPgdDasConfiguracoes(), "");
}

}  // namespace
}  // namespace quenvar
