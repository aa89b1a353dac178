#include "infra/escrita_atomica.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ambiente_dados.hpp"
#include "infra/falha_escrita.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::EntradasDaPasta;
using teste::TAmbienteDados;

std::string Ler(const fs::path& arquivo) {
    return teste::LerBytes(arquivo);
}

unsigned Modo(const fs::path& arquivo) {
    struct stat info {};
    ::stat(arquivo.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(GravarArquivoAtomico, CriaESubstituiGuardandoAsPermissoes) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    fs::create_directories(pasta);
    const mode_t mascara = ::umask(022);
    GravarArquivoAtomico(pasta / "a.txt", "primeiro", 0600);
    EXPECT_EQ(Ler(pasta / "a.txt"), "primeiro");
    EXPECT_EQ(Modo(pasta / "a.txt"), 0600u);
    // A replaced file keeps what the user gave it, whatever the new mode.
    ::chmod((pasta / "a.txt").c_str(), 0640);
    GravarArquivoAtomico(pasta / "a.txt", std::string(100000, 'z'));
    ::umask(mascara);
    EXPECT_EQ(Ler(pasta / "a.txt"), std::string(100000, 'z'));
    EXPECT_EQ(Modo(pasta / "a.txt"), 0640u);
    // A name at the file system's limit still gets a temporary file beside it.
    const std::string longo = std::string(251, 'n') + ".xml";
    GravarArquivoAtomico(pasta / longo, "longo");
    EXPECT_EQ(Ler(pasta / longo), "longo");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.txt", longo}));
}

// What lies under the target's name decides: a file the user made read-only
// or a folder is left as it is and the write fails; a link is replaced by the
// new file and the file it named is never touched.
TEST(GravarArquivoAtomico, DestinoSomenteLeituraPastaOuLink) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    fs::create_directories(pasta / "pasta.txt");
    teste::EscreverBytes(pasta / "fixo.txt", "do usuario");
    ::chmod((pasta / "fixo.txt").c_str(), 0444);
    teste::EscreverBytes(ambiente.Raiz() / "alvo.txt", "alvo");
    fs::create_symlink(ambiente.Raiz() / "alvo.txt", pasta / "elo.txt");

    struct Caso {
        const char* nome;
        bool falha;
    };
    const Caso casos[] = {{"fixo.txt", true}, {"pasta.txt", true}, {"elo.txt", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string codigo = "(nenhuma)";
        try {
            GravarArquivoAtomico(pasta / c.nome, "novo");
        } catch (const EQuenvar& e) {
            codigo = e.Codigo;
        }
        EXPECT_EQ(codigo, c.falha ? "escrita_arquivo" : "(nenhuma)");
    }
    EXPECT_EQ(Ler(pasta / "fixo.txt"), "do usuario");
    EXPECT_TRUE(fs::is_directory(pasta / "pasta.txt"));
    EXPECT_FALSE(fs::is_symlink(pasta / "elo.txt"));
    EXPECT_EQ(Ler(pasta / "elo.txt"), "novo");
    EXPECT_EQ(Ler(ambiente.Raiz() / "alvo.txt"), "alvo");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"elo.txt", "fixo.txt", "pasta.txt"}));
}

TEST(GravarArquivoAtomico, DiscoCheioNoMeioDeixaOAnteriorESemTemporario) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    fs::create_directories(pasta);
    teste::EscreverBytes(pasta / "a.txt", "anterior");
    EXPECT_EQ(teste::CodigoSobLimiteDeArquivo(
                  [&] { GravarArquivoAtomico(pasta / "a.txt", std::string(8192, 'n')); }),
              "escrita_arquivo");
    EXPECT_EQ(Ler(pasta / "a.txt"), "anterior");
    EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.txt"});
}

// Several files put in place as one: when one cannot take its name, those
// already in place give it back to the old files and the new ones go.
TEST(TTrocaEmGrupo, FalhaNoMeioDesfazOQueJaFoiTrocado) {
    TAmbienteDados ambiente;
    const fs::path a = ambiente.Raiz() / "a";
    const fs::path b = ambiente.Raiz() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    teste::EscreverBytes(a / "um.txt", "um antigo");
    std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
    for (const fs::path& destino : {a / "um.txt", b / "dois.txt", a / "tres.txt"}) {
        escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
        escritas.back()->Escrever("novo");
        escritas.back()->Preparar();
    }
    // The second file's folder disappears before its turn.
    fs::remove_all(b);
    {
        TTrocaEmGrupo troca;
        EXPECT_THROW(
            {
                for (auto& e : escritas) troca.Trocar(*e);
                troca.Confirmar();
            },
            EEscritaArquivo);
    }
    escritas.clear();
    EXPECT_EQ(Ler(a / "um.txt"), "um antigo");
    EXPECT_EQ(EntradasDaPasta(a), std::vector<std::string>{"um.txt"});

    // Confirmed, every file holds the new text and nothing is left aside.
    fs::create_directories(b);
    for (const fs::path& destino : {a / "um.txt", b / "dois.txt"}) {
        escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
        escritas.back()->Escrever("novo");
    }
    TTrocaEmGrupo troca;
    for (auto& e : escritas) troca.Trocar(*e);
    troca.Confirmar();
    EXPECT_EQ(Ler(a / "um.txt"), "novo");
    EXPECT_EQ(Ler(b / "dois.txt"), "novo");
    EXPECT_EQ(EntradasDaPasta(a), std::vector<std::string>{"um.txt"});
}

}  // namespace
}  // namespace quenvar
