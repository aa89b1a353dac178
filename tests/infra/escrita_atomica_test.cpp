#include "infra/escrita_atomica.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

    // All in one call: the folder's journal cannot be written, so nothing
    // changes anywhere and nothing is left.
    for (const fs::path& destino : {a / "um.txt", b / "dois.txt", a / "tres.txt"}) {
        fs::create_directories(destino.parent_path());
        escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
        escritas.back()->Escrever("novo");
    }
    fs::remove_all(b);
    {
        TTrocaEmGrupo troca;
        EXPECT_THROW(troca.Trocar(escritas), EEscritaArquivo);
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

// A write never opens an entry already there under a temporary name: links
// planted at the names a counter would give next are passed by, and each
// write draws a name of its own, marked with the writer's process.
TEST(GravarArquivoAtomico, NomesPlantadosNaoImpedemAEscrita) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    fs::create_directories(pasta);
    teste::EscreverBytes(ambiente.Raiz() / "alvo.txt", "alvo");
    const std::string pid = std::to_string(::getpid());
    std::vector<std::string> plantados;
    for (int n = 0; n < 64; ++n) {
        plantados.push_back(".a.txt." + pid + "-" + std::to_string(n) + ".tmp");
        fs::create_symlink(ambiente.Raiz() / "alvo.txt", pasta / plantados.back());
    }
    GravarArquivoAtomico(pasta / "a.txt", "novo");
    EXPECT_EQ(Ler(pasta / "a.txt"), "novo");
    EXPECT_EQ(Ler(ambiente.Raiz() / "alvo.txt"), "alvo");
    std::vector<std::string> esperadas = plantados;
    esperadas.push_back("a.txt");
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(EntradasDaPasta(pasta), esperadas);

    const TEscritaAtomica uma(pasta / "b.txt"), outra(pasta / "b.txt");
    const std::string nome = uma.Temporario().filename().string();
    EXPECT_NE(nome, outra.Temporario().filename().string());
    const std::string inicio = ".b.txt." + pid + "-";
    ASSERT_EQ(nome.size(), inicio.size() + 16 + 4);
    EXPECT_EQ(nome.substr(0, inicio.size()), inicio);
    EXPECT_EQ(nome.find_first_not_of("0123456789abcdef", inicio.size()), inicio.size() + 16);
    EXPECT_EQ(nome.substr(inicio.size() + 16), ".tmp");
}

// Only hidden files named as our temporary files are, by a process that is
// gone, are removed; a live process's are kept, and nothing else is touched,
// folders and what a link names included.
TEST(LimparEscritasInterrompidas, RemoveSoOsTemporariosDeProcessosQueTerminaram) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    fs::create_directories(pasta);
    const teste::TProcessoTerminado terminado;
    const std::string morto = std::to_string(terminado.Pid()), vivo = std::to_string(::getpid());
    const std::string pai = std::to_string(::getppid()), sorteio = "0123456789abcdef";

    struct Caso {
        std::string nome;
        bool removido;
    };
    const Caso casos[] = {
        {".a.txt." + morto + "-" + sorteio + ".tmp", true},
        {".relatorio final.pdf." + morto + "-" + sorteio + ".tmp", true},
        {".a.txt." + vivo + "-" + sorteio + ".tmp", false},
        {".a.txt." + pai + "-" + sorteio + ".tmp", false},
        {"a.txt." + morto + "-" + sorteio + ".tmp", false},
        {".a.txt." + morto + "-" + sorteio + ".tmp.bak", false},
        {".a.txt." + morto + "-0123.tmp", false},
        {".a.txt." + morto + "-0123456789ABCDEF.tmp", false},
        {".a.txt." + morto + ".tmp", false},
        {"." + morto + "-" + sorteio + ".tmp", false},
        {"notas.tmp", false},
        {".oculto", false},
    };
    for (const auto& c : casos) teste::EscreverBytes(pasta / c.nome, "conteudo");
    const std::string pastaComONome = ".d." + morto + "-" + sorteio + ".tmp";
    fs::create_directories(pasta / pastaComONome);
    teste::EscreverBytes(ambiente.Raiz() / "alvo.txt", "alvo");
    fs::create_symlink(ambiente.Raiz() / "alvo.txt", pasta / (".l." + morto + "-" + sorteio + ".tmp"));

    // What an undo killed midway had taken aside to check, with no journal
    // naming it, may be the user's save: never removed, it goes back under
    // its name when that is free, else it is shown under a visible name and
    // reported; a live undo's is left to it.
    teste::EscreverBytes(pasta / "b.txt", "salvo de novo");
    teste::EscreverBytes(pasta / (".b.txt." + morto + "-" + sorteio + ".desfazendo"), "salvo");
    teste::EscreverBytes(pasta / (".e.txt." + morto + "-" + sorteio + ".desfazendo"), "tirado");
    teste::EscreverBytes(pasta / (".c.txt." + vivo + "-" + sorteio + ".desfazendo"), "em uso");

    EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{pasta / "b.txt.anterior"});
    EXPECT_EQ(Ler(pasta / "b.txt"), "salvo de novo");
    EXPECT_EQ(Ler(pasta / "e.txt"), "tirado");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(fs::exists(pasta / c.nome), !c.removido);
    }
    EXPECT_EQ(Ler(pasta / "b.txt.anterior"), "salvo");
    EXPECT_EQ(Ler(pasta / (".c.txt." + vivo + "-" + sorteio + ".desfazendo")), "em uso");
    EXPECT_TRUE(fs::is_directory(pasta / pastaComONome));
    EXPECT_FALSE(fs::exists(fs::symlink_status(pasta / (".l." + morto + "-" + sorteio + ".tmp"))));
    EXPECT_EQ(Ler(ambiente.Raiz() / "alvo.txt"), "alvo");
}

// A group of three replaced files and two new ones, put in place in one call
// or one call per file, the process killed before each step of the swap in
// turn: right after the kill every name holds a
// whole file, the old or the new one, and once the folder is cleaned it
// holds the old group or the new one, with nothing left beside it.
TEST(TTrocaEmGrupo, ProcessoMortoEmCadaPassoDeixaTudoAntigoOuTudoNovo) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const std::vector<std::string> existentes = {"a.DEC", "b.xml", "c.REC"}, novos = {"d.REC", "e.xml"};
    auto antigo = [](const std::string& nome) { return "antigo " + nome + std::string(5000, 'v'); };
    auto novo = [](const std::string& nome) { return "novo " + nome; };
    std::vector<std::pair<fs::path, std::string>> grupo;
    for (const auto& lista : {existentes, novos})
        for (const auto& nome : lista) grupo.emplace_back(pasta / nome, novo(nome));
    std::vector<std::string> soAntigos = existentes, todos = existentes;
    soAntigos.push_back("outro.txt");
    todos.insert(todos.end(), novos.begin(), novos.end());
    todos.push_back("outro.txt");
    std::sort(soAntigos.begin(), soAntigos.end());
    std::sort(todos.begin(), todos.end());

    for (const bool deUmaVez : {true, false}) {
        SCOPED_TRACE(deUmaVez ? "de uma vez" : "um a um");
        std::vector<bool> terminouNovo;
        for (int passo = 1; passo <= 100; ++passo) {
            SCOPED_TRACE(passo);
            fs::remove_all(pasta);
            for (const auto& nome : existentes) teste::EscreverBytes(pasta / nome, antigo(nome));
            teste::EscreverBytes(pasta / "outro.txt", "do usuario");

            const bool morto = teste::TrocaEmGrupoInterrompida(
                grupo, [passo](int n, bool) { return n == passo; }, deUmaVez);
            for (const auto& nome : existentes) {
                const std::string conteudo = Ler(pasta / nome);
                EXPECT_TRUE(conteudo == antigo(nome) || conteudo == novo(nome)) << nome;
            }
            for (const auto& nome : novos)
                EXPECT_TRUE(!fs::exists(pasta / nome) || Ler(pasta / nome) == novo(nome)) << nome;

            LimparEscritasInterrompidas(pasta);
            const bool tudoNovo = Ler(pasta / "a.DEC") == novo("a.DEC");
            EXPECT_EQ(EntradasDaPasta(pasta), tudoNovo ? todos : soAntigos);
            for (const auto& nome : existentes)
                EXPECT_EQ(Ler(pasta / nome), tudoNovo ? novo(nome) : antigo(nome));
            EXPECT_EQ(Ler(pasta / "outro.txt"), "do usuario");
            if (!morto) {
                EXPECT_TRUE(tudoNovo);
                break;
            }
            terminouNovo.push_back(tudoNovo);
        }
        // Killed before the group was confirmed it ends old, from then on new.
        ASSERT_FALSE(terminouNovo.empty());
        EXPECT_FALSE(terminouNovo.front());
        EXPECT_TRUE(terminouNovo.back());
        EXPECT_TRUE(std::is_sorted(terminouNovo.begin(), terminouNovo.end()));
        EXPECT_LT(terminouNovo.size(), 100u);
    }
}

}  // namespace
}  // namespace quenvar
