#pragma once
// Test support for the locator and the reader facade: a temporary folder that
// stands in for the user's home, with every variable that names a place of
// the declaration program cleared, so that no test finds the machine's own
// installations; and a file system that refuses chosen files and records
// what it is asked.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/variavel_ambiente.hpp"
#include "infra/armazem.hpp"
#include "infra/fs.hpp"

namespace quenvar::teste {

namespace fs = std::filesystem;

// While alive: HOME is <raiz>/home, APPDATA is <raiz>/appdata, WINEPREFIX,
// ProgramFiles, ProgramFiles(x86) and ProgramData are unset, and Armazem is
// a folder store under <raiz>/armazem for the program's root. Everything is
// restored and the folder removed at the end.
class TAmbientePgd {
  public:
    TAmbientePgd() {
        for (const char* nome : {"WINEPREFIX", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"})
            variaveis_.push_back(std::make_unique<TVariavelAmbiente>(nome, std::nullopt));
        fs::create_directories(raiz_ / "home");
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>("HOME", (raiz_ / "home").string()));
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>("APPDATA", (raiz_ / "appdata").string()));
        armazem_ = std::make_shared<TArmazemAppData>(raiz_ / "armazem");
    }
    TAmbientePgd(const TAmbientePgd&) = delete;
    TAmbientePgd& operator=(const TAmbientePgd&) = delete;

    const fs::path& Raiz() const { return raiz_; }
    fs::path Home() const { return raiz_ / "home"; }
    const std::shared_ptr<TArmazemAppData>& Armazem() const { return armazem_; }

    static void Definir(const char* nome, const fs::path& valor) { ::setenv(nome, valor.c_str(), 1); }

  private:
    TPastaTemporaria pasta_{"quenvar-pgd"};
    fs::path raiz_ = pasta_.Caminho();
    std::vector<std::unique_ptr<TVariavelAmbiente>> variaveis_;
    std::shared_ptr<TArmazemAppData> armazem_;
};

inline void Escrever(const fs::path& arquivo, const std::string& bytes) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream saida(arquivo, std::ios::binary);
    saida << bytes;
    if (!saida) throw std::runtime_error("nao gravou " + arquivo.string());
}

inline std::string LerTexto(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// A declaration's XML whose assets are two of 900 trillion each: whole XML,
// but amounts that add up beyond any amount the program can tell, as only a
// damaged file holds.
inline std::string ComBensForaDaFaixa(std::string xml) {
    const std::string item =
        "<item grupo=\"06\" codigo=\"01\" valorExercicioAnterior=\"0,00\" "
        "valorExercicioAtual=\"900.000.000.000.000,00\"/>";
    const size_t inicio = xml.find("<bens ");
    if (inicio == std::string::npos) throw std::runtime_error("declaracao sem bens");
    size_t fim = xml.find('>', inicio);
    if (fim != std::string::npos && xml[fim - 1] != '/') fim = xml.find("</bens>", fim);
    if (fim == std::string::npos) throw std::runtime_error("declaracao cortada nos bens");
    if (xml[fim] == '<') fim += 6;
    xml.replace(inicio, fim + 1 - inicio,
                "<bens tipoItens=\"serpro.ppgd.irpf.bens.Bem\">" + item + item + "</bens>");
    return xml;
}

// An installation folder IRPF<ano> under pasta, with an empty index unless
// comIndice is false.
inline fs::path CriarPastaPgd(const fs::path& pasta, const std::string& nome, bool comIndice = true) {
    const fs::path raiz = pasta / nome;
    fs::create_directories(raiz / "aplicacao" / "dados");
    fs::create_directories(raiz / "transmitidas");
    if (comIndice) Escrever(raiz / "aplicacao" / "dados" / "iddeclaracoes.xml", "<classe/>");
    return raiz;
}

// The local file system, except that reading a file whose owner has no read
// permission fails as the system fails it for a user without that permission
// (also for a user, such as root, that could read it anyway), that a file may
// be made to fail with a chosen system reason (Recusar: in use, I/O error...),
// and that every listing, existence test and text read is recorded.
class TFileSystemRegistrado : public TFileSystemWindows {
  public:
    bool FileExists(const fs::path& caminho) const override {
        arquivosTestados.push_back(caminho);
        return TFileSystemWindows::FileExists(caminho);
    }
    bool DirectoryExists(const fs::path& caminho) const override {
        pastasTestadas.push_back(caminho);
        return TFileSystemWindows::DirectoryExists(caminho);
    }
    std::vector<fs::path> ListFiles(const fs::path& pasta, std::string_view mascara) const override {
        pastasListadas.push_back(pasta);
        return TFileSystemWindows::ListFiles(pasta, mascara);
    }
    std::vector<fs::path> ListEntries(const fs::path& pasta, std::string_view mascara) const override {
        pastasListadas.push_back(pasta);
        return TFileSystemWindows::ListEntries(pasta, mascara);
    }
    std::vector<fs::path> ListDirectories(const fs::path& pasta) const override {
        pastasListadas.push_back(pasta);
        return TFileSystemWindows::ListDirectories(pasta);
    }
    std::vector<uint8_t> ReadAllBytes(const fs::path& caminho) const override {
        Recusado(caminho);
        return TFileSystemWindows::ReadAllBytes(caminho);
    }
    std::string ReadAllText(const fs::path& caminho) const override {
        arquivosLidos.push_back(caminho);
        Recusado(caminho);
        return TFileSystemWindows::ReadAllText(caminho);
    }

    // Every read of that file fails as the system fails it with codigo (an
    // errno value: EBUSY for a file another program holds, EIO...).
    void Recusar(const fs::path& caminho, int codigo) { recusas_[caminho] = codigo; }

    mutable std::vector<fs::path> arquivosLidos;  // by ReadAllText
    mutable std::vector<fs::path> arquivosTestados;
    mutable std::vector<fs::path> pastasTestadas;
    mutable std::vector<fs::path> pastasListadas;

  private:
    void Recusado(const fs::path& caminho) const {
        int codigo = 0;
        if (const auto it = recusas_.find(caminho); it != recusas_.end()) codigo = it->second;
        std::error_code ec;
        const auto permissoes = fs::status(caminho, ec).permissions();
        if (codigo == 0 && !ec && (permissoes & fs::perms::owner_read) == fs::perms::none) codigo = EACCES;
        if (codigo != 0)
            throw EArquivo(
                "Nao foi possivel abrir o arquivo " + caminho.string() + ": " + MotivoDoSistema(codigo),
                codigo);
    }

    std::map<fs::path, int> recusas_;
};

}  // namespace quenvar::teste
