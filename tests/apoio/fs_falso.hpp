#pragma once
// A read-only file system whose only files are the paths it is given; it
// records every file question, so a test sees the exact paths a unit built.
// A path counts as present when its text, or its lexically normal form, is
// one of Existentes. Folders, listings and contents are empty.

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "infra/fs.hpp"

namespace quenvar::teste {

class TFsFalso : public IFileSystem {
  public:
    TFsFalso() = default;
    explicit TFsFalso(std::set<std::string> existentes) : Existentes(std::move(existentes)) {}

    std::set<std::string> Existentes;
    mutable std::vector<std::string> Perguntados;

    bool FileExists(const std::filesystem::path& caminho) const override {
        Perguntados.push_back(caminho.string());
        return Existe(caminho);
    }
    bool DirectoryExists(const std::filesystem::path&) const override { return false; }
    std::vector<std::filesystem::path> ListFiles(const std::filesystem::path&,
                                                 std::string_view) const override {
        return {};
    }
    std::vector<std::filesystem::path> ListEntries(const std::filesystem::path&,
                                                   std::string_view) const override {
        return {};
    }
    std::vector<std::filesystem::path> ListDirectories(const std::filesystem::path&) const override {
        return {};
    }
    TFileInfo GetFileInfo(const std::filesystem::path& caminho) const override {
        TFileInfo info;
        info.Exists = FileExists(caminho);
        return info;
    }
    int OpenError(const std::filesystem::path& caminho) const override {
        Perguntados.push_back(caminho.string());
        return Existe(caminho) ? 0 : kNomeAusente;
    }
    std::unique_ptr<std::istream> OpenRead(const std::filesystem::path&) const override {
        return std::make_unique<std::istringstream>("");
    }
    std::vector<uint8_t> ReadAllBytes(const std::filesystem::path&) const override { return {}; }
    std::string ReadAllText(const std::filesystem::path&) const override { return {}; }

  private:
    bool Existe(const std::filesystem::path& caminho) const {
        return Existentes.count(caminho.string()) > 0 ||
               Existentes.count(caminho.lexically_normal().string()) > 0;
    }
};

}  // namespace quenvar::teste
