/*
 * Checks how folders named IRPF plus a year are recognised, which candidate roots are searched and
 * in what order, and how one installation per year is chosen. The localizer tests build folder
 * trees under a TAmbientePgd and set variables or extra folders before calling Localizar, because
 * the search reads both. Localizar fills a vector, and the small helpers below reduce it to years,
 * to one entry, or to a count of recorded paths. Precedence runs from extra folders to default
 * roots to the registry callback, which only fills years still missing.
 */
#include "rfb/localizador.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoio/ambiente_pgd.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::CriarPastaPgd;
using teste::TAmbientePgd;
using teste::TFileSystemRegistrado;

// Keeps the order of the list, so one comparison with a literal vector checks the sorting, the
// number of entries and the absence of repeated years together.
std::vector<int> Anos(const std::vector<TInstalacaoPGD>& lista) {
    std::vector<int> anos;
    for (const auto& i : lista) anos.push_back(i.Exercicio);
    return anos;
}

// The pointer refers into the caller's vector, so it is valid only while that vector lives
// unchanged. A missing year gives nullptr, which callers must rule out before dereferencing.
const TInstalacaoPGD* DoAno(const std::vector<TInstalacaoPGD>& lista, int ano) {
    for (const auto& i : lista)
        if (i.Exercicio == ano) return &i;
    return nullptr;
}

// Compares whole paths without normalizing them: "/RFB" and "/RFB/" count as different, since the
// trailing slash adds an empty last element.
size_t Vezes(const std::vector<fs::path>& caminhos, const fs::path& caminho) {
    return static_cast<size_t>(std::count(caminhos.begin(), caminhos.end(), caminho));
}

TEST(ExercicioDaPasta, SoIrpfSeguidoDeUmAnoDe2000a2100) {
    struct Caso {
        const char* pasta;
        int ano;
    };
    // Year 0 means "not an installation folder". Only the last component counts, so
    // /IRPF2025/dados gives 0, while a trailing slash is tolerated. The digits are judged by
    // value, not by length: 02024 is 2024, 1999 and 2101 fall just outside the range, and the
    // twenty nines, too large for an int, must give 0 instead of a wrapped number.
    const Caso casos[] = {
        {"/rfb/IRPF2025", 2025},  {"/rfb/irpf2024", 2024},
        {"/rfb/IrPf2000", 2000},  {"/rfb/IRPF2100", 2100},
        {"/rfb/IRPF2025/", 2025}, {"IRPF2023", 2023},
        {"/rfb/IRPF02024", 2024}, {"/rfb/IRPF2024 (2)", 0},
        {"/rfb/IRPF2024-old", 0}, {"/rfb/IRPF1999", 0},
        {"/rfb/IRPF2101", 0},     {"/rfb/IRPF", 0},
        {"/rfb/IRPF+2024", 0},    {"/rfb/IRPF 2024", 0},
        {"/rfb/XIRPF2024", 0},    {"/rfb/IRPF99999999999999999999", 0},
        {"/IRPF2025/dados", 0},   {"", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pasta);
        EXPECT_EQ(ExercicioDaPasta(c.pasta), c.ano);
    }
}

TEST(TLocalizadorPGD, DescreveAsPastasDeUmaInstalacao) {
    TAmbientePgd ambiente;
    const fs::path raiz = CriarPastaPgd(ambiente.Raiz(), "irpf2024");
    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>());

    // The added slash must not survive in Raiz: path equality would tell "irpf2024/" from
    // "irpf2024". The lower-case name is kept as it is on disk.
    const auto inst = localizador.CriarInstalacao(raiz.string() + "/");
    // ASSERT stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(inst.has_value());
    EXPECT_EQ(inst->Exercicio, 2024);
    EXPECT_EQ(inst->Raiz, raiz);
    EXPECT_EQ(inst->PastaDados, raiz / "aplicacao" / "dados");
    EXPECT_EQ(inst->PastaTransmitidas, raiz / "transmitidas");
    EXPECT_EQ(inst->PastaGravadas, raiz / "gravadas");
    EXPECT_EQ(inst->ArquivoIndice, raiz / "aplicacao" / "dados" / "iddeclaracoes.xml");
    EXPECT_TRUE(inst->TemIndice);

    // A missing index does not disqualify a folder; it only turns TemIndice off.
    const fs::path semIndice = CriarPastaPgd(ambiente.Raiz(), "IRPF2023", false);
    const auto inst2 = localizador.CriarInstalacao(semIndice);
    ASSERT_TRUE(inst2.has_value());
    EXPECT_FALSE(inst2->TemIndice);
    EXPECT_FALSE(localizador.CriarInstalacao(ambiente.Raiz() / "IRPF2024-old").has_value());
}

TEST(TLocalizadorPGD, AdicionarPastaAparaETiraUmDelimitadorFinal) {
    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>());
    // Blanks are trimmed before the separator is looked for, so "  /dados/RFB/  " becomes
    // "/dados/RFB". Empty and blank entries are dropped, which turns seven inputs into five. A
    // lone "/" stays, because stripping it would leave an empty path, and a backslash counts as a
    // separator too.
    for (const char* pasta : {"  /dados/RFB/  ", "", "   ", "/outra/", "/", "/dupla//", "C:\\RFB\\"})
        localizador.AdicionarPasta(pasta);
    const std::vector<fs::path> esperado = {"/dados/RFB", "/outra", "/", "/dupla/", "C:\\RFB"};
    EXPECT_EQ(localizador.PastasExtras(), esperado);
}

TEST(PastasCandidatasRfb, OrdemDasRaizesConformeAsVariaveis) {
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> variaveis;
        std::vector<std::string> raizes;
    };
    // HOME supplies both ProgramasRFB and the default .wine prefix, so without it only an explicit
    // WINEPREFIX yields wine folders. The Windows variables come after the first wine folder and
    // before the other three. An empty variable counts as unset.
    const Caso casos[] = {
        {"nada definido", {}, {}},
        {"so o HOME",
         {{"HOME", "/h"}},
         {"/h/ProgramasRFB", "/h/.wine/drive_c/Arquivos de Programas RFB",
          "/h/.wine/drive_c/Program Files/RFB", "/h/.wine/drive_c/Program Files (x86)/RFB",
          "/h/.wine/drive_c/ProgramData/RFB"}},
        {"prefixo do wine proprio",
         {{"HOME", "/h"}, {"WINEPREFIX", "/w"}},
         {"/h/ProgramasRFB", "/w/drive_c/Arquivos de Programas RFB", "/w/drive_c/Program Files/RFB",
          "/w/drive_c/Program Files (x86)/RFB", "/w/drive_c/ProgramData/RFB"}},
        {"prefixo vazio vale o padrao",
         {{"HOME", "/h"}, {"WINEPREFIX", ""}},
         {"/h/ProgramasRFB", "/h/.wine/drive_c/Arquivos de Programas RFB",
          "/h/.wine/drive_c/Program Files/RFB", "/h/.wine/drive_c/Program Files (x86)/RFB",
          "/h/.wine/drive_c/ProgramData/RFB"}},
        {"variaveis do Windows entre as pastas do wine",
         {{"HOME", "/h"},
          {"WINEPREFIX", "/w"},
          {"ProgramFiles", "/pf"},
          {"ProgramFiles(x86)", "/pf86/"},
          {"ProgramData", "/pd"}},
         {"/h/ProgramasRFB", "/w/drive_c/Arquivos de Programas RFB", "/pf/RFB", "/pf86/RFB", "/pd/RFB",
          "/w/drive_c/Program Files/RFB", "/w/drive_c/Program Files (x86)/RFB",
          "/w/drive_c/ProgramData/RFB"}},
        {"variavel vazia nao vira /RFB", {{"ProgramFiles", ""}, {"ProgramData", "/pd"}}, {"/pd/RFB"}},
        {"sem HOME, so o prefixo",
         {{"WINEPREFIX", "/w"}},
         {"/w/drive_c/Arquivos de Programas RFB", "/w/drive_c/Program Files/RFB",
          "/w/drive_c/Program Files (x86)/RFB", "/w/drive_c/ProgramData/RFB"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbientePgd ambiente;
        ::unsetenv("HOME");
        // HOME is cleared first so that a case sees it only when its own map defines it; otherwise
        // "nada definido" could not expect an empty list.
        for (const auto& [nome, valor] : c.variaveis) ::setenv(nome.c_str(), valor.c_str(), 1);
        std::vector<std::string> raizes;
        // Normalizing makes "/pf86/" and "/pf86" give the same text, so the comparison is about
        // which roots appear and in what order, not about doubled separators.
        for (const fs::path& p : PastasCandidatasRfb()) raizes.push_back(p.lexically_normal().string());
        EXPECT_EQ(raizes, c.raizes);
    }
}

// Which root wins for one year, and the order of the result.
TEST(TLocalizadorPGD, UmaInstalacaoPorAnoNaOrdemDasRaizes) {
    TAmbientePgd ambiente;
    const fs::path extra = ambiente.Raiz() / "extra";
    const fs::path casa = ambiente.Home() / "ProgramasRFB";
    const fs::path wine = ambiente.Home() / ".wine" / "drive_c" / "Arquivos de Programas RFB";
    const fs::path pf = ambiente.Raiz() / "pf";
    TAmbientePgd::Definir("ProgramFiles", pf);

    CriarPastaPgd(extra, "IRPF2025");
    CriarPastaPgd(casa, "IRPF2025");
    CriarPastaPgd(casa, "IRPF2023");
    CriarPastaPgd(casa, "IRPF2024-old");
    CriarPastaPgd(wine, "IRPF2023");
    // Both spellings mean 2024. In byte order 'I' (73) comes before 'i' (105), so IRPF2024 is
    // expected although irpf2024 is created first.
    CriarPastaPgd(wine, "irpf2024", false);
    CriarPastaPgd(wine, "IRPF2024");
    CriarPastaPgd(wine, "IRPF2022");
    CriarPastaPgd(pf / "RFB", "IRPF2022");
    CriarPastaPgd(pf / "RFB", "IRPF2021");
    fs::create_directories(pf / "RFB" / "Leiame");

    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>());
    localizador.AdicionarPasta(extra.string());
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);

    EXPECT_EQ(Anos(lista), (std::vector<int>{2025, 2024, 2023, 2022, 2021}));
    // Each repeated year shows one step of precedence: 2025 goes to the extra folder over home,
    // 2023 to home over wine, and 2022 to wine over ProgramFiles. 2021 exists only in the last of
    // these roots.
    const std::map<int, fs::path> raizes = {{2025, extra / "IRPF2025"},
                                            {2024, wine / "IRPF2024"},
                                            {2023, casa / "IRPF2023"},
                                            {2022, wine / "IRPF2022"},
                                            {2021, pf / "RFB" / "IRPF2021"}};
    for (const auto& [ano, raiz] : raizes) {
        SCOPED_TRACE(ano);
        const TInstalacaoPGD* inst = DoAno(lista, ano);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->Raiz, raiz);
    }
    // Of IRPF2024 and irpf2024 the first in name order wins.
    EXPECT_TRUE(DoAno(lista, 2024)->TemIndice);
}

TEST(TLocalizadorPGD, InstalacaoSemIndiceEListadaEOrdenadaDaMaisNova) {
    TAmbientePgd ambiente;
    const fs::path extra = ambiente.Raiz() / "extra";
    CriarPastaPgd(extra, "IRPF2023");
    // The newest year is the one without an index, so its first place shows that sorting goes by
    // year alone.
    CriarPastaPgd(extra, "IRPF2025", false);
    CriarPastaPgd(extra, "IRPF2024");
    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>());
    localizador.AdicionarPasta(extra.string());
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);
    ASSERT_EQ(Anos(lista), (std::vector<int>{2025, 2024, 2023}));
    EXPECT_FALSE(lista[0].TemIndice);
    EXPECT_TRUE(lista[1].TemIndice);
}

TEST(TLocalizadorPGD, PastaRepetidaEDescritaUmaVezENuncaABarraRfb) {
    TAmbientePgd ambiente;
    const fs::path pf = ambiente.Raiz() / "pf";
    CriarPastaPgd(pf / "RFB", "IRPF2025");
    TAmbientePgd::Definir("ProgramFiles", pf);
    // Both variables lead to the same RFB folder, differing only by a slash, so the repetition has
    // to be noticed before the folder is described twice.
    TAmbientePgd::Definir("ProgramFiles(x86)", pf.string() + "/");
    ::setenv("ProgramData", "", 1);

    // The test keeps its own shared pointer to read the recorded paths after the search.
    auto sistema = std::make_shared<TFileSystemRegistrado>();
    TLocalizadorPGD localizador(sistema);
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);

    EXPECT_EQ(Anos(lista), std::vector<int>{2025});
    const fs::path indice = pf / "RFB" / "IRPF2025" / "aplicacao" / "dados" / "iddeclaracoes.xml";
    EXPECT_EQ(Vezes(sistema->arquivosTestados, indice), 1u);
    // ProgramData is empty here; joining it blindly with "RFB" would send the search to /RFB at
    // the file system root.
    EXPECT_EQ(Vezes(sistema->pastasTestadas, "/RFB"), 0u);
    EXPECT_EQ(Vezes(sistema->pastasListadas, "/RFB"), 0u);
}

// The settings may point at the installation folder itself.
TEST(TLocalizadorPGD, PastaExtraQueEElaMesmaUmaInstalacao) {
    TAmbientePgd ambiente;
    const fs::path casa = ambiente.Home() / "ProgramasRFB";
    const fs::path propria = CriarPastaPgd(casa, "IRPF2025");
    CriarPastaPgd(casa, "IRPF2024");

    auto sistema = std::make_shared<TFileSystemRegistrado>();
    TLocalizadorPGD localizador(sistema);
    // This folder is also a child of the default root ProgramasRFB, so the search meets it twice.
    // 2024 is reachable only through that default root.
    localizador.AdicionarPasta(propria.string() + "/");
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);

    ASSERT_EQ(Anos(lista), (std::vector<int>{2025, 2024}));
    EXPECT_EQ(lista[0].Raiz, propria);
    EXPECT_TRUE(lista[0].TemIndice);
    // Found through the extra root, it is not described again from the default root.
    EXPECT_EQ(Vezes(sistema->arquivosTestados, lista[0].ArquivoIndice), 1u);
}

TEST(TLocalizadorPGD, RegistroSoPreencheAnosQueFaltam) {
    TAmbientePgd ambiente;
    const fs::path casa = ambiente.Home() / "ProgramasRFB";
    CriarPastaPgd(casa, "IRPF2025");
    const fs::path avulsa = CriarPastaPgd(ambiente.Raiz() / "avulsa", "IRPF2023");
    const fs::path outra2025 = CriarPastaPgd(ambiente.Raiz() / "outra", "IRPF2025");
    const fs::path naoInstalacao = ambiente.Raiz() / "avulsa";

    std::vector<int> consultados;
    // The explicit return type is needed because the branches return both std::string and a
    // literal. The answers cover padding and a slash to strip (2023), a folder that does not exist
    // (2024), a year already found on disk (2025), and an existing folder whose name holds no year
    // (2026).
    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>(), [&](int ano) -> std::string {
        consultados.push_back(ano);
        switch (ano) {
            case 2023:
                return "  " + avulsa.string() + "/ ";
            case 2024:
                return (ambiente.Raiz() / "sumiu" / "IRPF2024").string();
            case 2025:
                return outra2025.string();
            case 2026:
                return naoInstalacao.string();
            default:
                return "";
        }
    });
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);

    ASSERT_EQ(Anos(lista), (std::vector<int>{2025, 2023}));
    // The disk result stays, although the callback offers another valid 2025 folder.
    EXPECT_EQ(lista[0].Raiz, casa / "IRPF2025");
    EXPECT_EQ(lista[1].Raiz, avulsa);
    EXPECT_EQ(consultados.front(), 2015);
    EXPECT_EQ(consultados.back(), 2035);
    // 2015 to 2035 inclusive is 2035 - 2015 + 1 = 21 calls, so years already found on disk are not
    // left out of the queries.
    EXPECT_EQ(consultados.size(), 21u);
}

TEST(TLocalizadorPGD, NadaInstaladoDaListaVaziaSemFalhar) {
    TAmbientePgd ambiente;
    TLocalizadorPGD localizador(std::make_shared<TFileSystemWindows>());
    // An extra folder that does not exist is accepted when added and contributes nothing to the
    // search.
    localizador.AdicionarPasta((ambiente.Raiz() / "nao-existe").string());
    std::vector<TInstalacaoPGD> lista;
    localizador.Localizar(lista);
    EXPECT_TRUE(lista.empty());
    // Empty means no known location, the same answer the callback in the registry test gives for
    // years it does not know.
    EXPECT_TRUE(InstallLocationIRPF(2025).empty());
}

}  // namespace
}  // namespace quenvar
