/*
 * Checks the fixed table of environments, the matching of a configured address to its place in
 * that table, the marker file that allows choosing an environment, and the folder the running
 * program reports. The order of the table matters, because IndiceDoAmbiente and IndiceProducao
 * answer with positions in it. The marker test writes to disk, inside a temporary folder.
 */
#include "infra/ambiente.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "ambiente_dados.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

TEST(Ambientes, TabelaLocalHomologacaoProducao) {
    const std::vector<TAmbiente> tabela = Ambientes();
    ASSERT_EQ(tabela.size(), 3u);
    EXPECT_EQ(tabela[0].Nome, "Localhost");
    EXPECT_EQ(tabela[0].Url, "http://localhost");
    EXPECT_EQ(tabela[1].Nome, "homologacao.quenvar.example");
    EXPECT_EQ(tabela[1].Url, "https://homologacao.quenvar.example");
    EXPECT_EQ(tabela[2].Nome, "plataforma.quenvar.example");
    EXPECT_EQ(tabela[2].Url, "https://plataforma.quenvar.example");
    EXPECT_EQ(IndiceProducao(), 2);
}

TEST(Ambientes, IndiceDoEnderecoConfigurado) {
    struct Caso {
        const char* url;
        int indice;
    };
    const Caso casos[] = {
        {" HTTP://LOCALHOST/// ", 0},
        {"http://localhost", 0},
        {"HTTPS://Homologacao.Quenvar.Example", 1},
        {"https://plataforma.quenvar.example/", 2},
        {"", -1},
        {"   ", -1},
        {"///", -1},
        {"http://localhost:8080", -1},
        {"https://localhost", -1},
        {"plataforma.quenvar.example", -1},
        {"https://plataforma.quenvar.example/api", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IndiceDoAmbiente(c.url), c.indice);
    }
    EXPECT_EQ(NormalizarUrlAmbiente("  https://x.example//  "), "https://x.example");
    EXPECT_EQ(NormalizarUrlAmbiente("/"), "");
}

TEST(Ambientes, MarcadorAoLadoDoPrograma) {
    teste::TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "programa";
    fs::create_directories(pasta);
    const auto sistema = std::make_shared<TFileSystemWindows>();
    // Asked before and after the marker appears, so the marker alone changes the answer; it is
    // written empty because its presence counts, not its content.
    EXPECT_FALSE(PermiteEscolherAmbiente(sistema, pasta.string()));
    teste::EscreverBytes(pasta / "ambientes.dev", "");
    EXPECT_TRUE(PermiteEscolherAmbiente(sistema, pasta.string()));
    EXPECT_TRUE(PermiteEscolherAmbiente(sistema, pasta.string() + "/"));
    // Without a file system the answer is no, even though the marker exists at this point.
    EXPECT_FALSE(PermiteEscolherAmbiente(nullptr, pasta.string()));
    fs::remove(pasta / "ambientes.dev");
    fs::create_directories(pasta / "ambientes.dev");  // a folder is not the marker
    EXPECT_FALSE(PermiteEscolherAmbiente(sistema, pasta.string()));
}

TEST(Ambientes, PastaDoProgramaTerminaEmSeparador) {
    const std::string pasta = PastaDoPrograma();
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(pasta.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(pasta) / "testes_infra"));
}

}  // namespace
}  // namespace quenvar
