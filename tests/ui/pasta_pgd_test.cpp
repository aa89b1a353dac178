/*
 * Checks that the function made from a settings store looks the folder up at each call, and gives
 * an empty text when nothing is set or the store cannot be read.
 */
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
    // Built once, before any folder is set; the later changes go through separate TConfigApp
    // objects.
    const auto pasta = PastaPgdDasConfiguracoes(ambiente.Armazem());
    EXPECT_EQ(pasta(), "");
    TConfigApp(ambiente.Armazem()).DefinirRaizPGD("/primeira");
    EXPECT_EQ(pasta(), "/primeira");
    TConfigApp(ambiente.Armazem()).DefinirRaizPGD("/segunda");
    EXPECT_EQ(pasta(), "/segunda");
}

TEST(PastaPgdDasConfiguracoes, ArmazemIlegivelDaPastaEmBranco) {
    teste::TAmbientePgd ambiente;
    // A folder where the settings file should be: the store cannot read it.
    fs::create_directories(ambiente.Armazem()->CaminhoDaChave("config.ini"));
    EXPECT_EQ(PastaPgdDasConfiguracoes(ambiente.Armazem())(), "");
}

}  // namespace
}  // namespace quenvar
