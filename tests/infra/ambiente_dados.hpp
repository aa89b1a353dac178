#pragma once
// Test support for the store, the database and the settings: a temporary
// folder that also stands in for the user's folders, so that no test ever
// reaches the real user data folder.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"

namespace quenvar::teste {

namespace fs = std::filesystem;

// While alive: APPDATA is <raiz>/appdata, HOME is <raiz>/home and
// XDG_DATA_HOME is unset; the process-wide store and database are cleared on
// entry and on exit; the folder is removed at the end.
class TAmbienteDados {
  public:
    TAmbienteDados() {
        for (const char* nome : {"APPDATA", "HOME", "XDG_DATA_HOME"}) {
            const char* valor = std::getenv(nome);
            salvas_.push_back({nome, valor ? std::optional<std::string>(valor) : std::nullopt});
        }
        ::setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
        ::setenv("HOME", (raiz_ / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        DefinirArmazem(nullptr);
        LiberarBanco();
    }
    ~TAmbienteDados() {
        DefinirArmazem(nullptr);
        LiberarBanco();
        for (const auto& [nome, valor] : salvas_) {
            if (valor)
                ::setenv(nome.c_str(), valor->c_str(), 1);
            else
                ::unsetenv(nome.c_str());
        }
    }
    TAmbienteDados(const TAmbienteDados&) = delete;
    TAmbienteDados& operator=(const TAmbienteDados&) = delete;

    const fs::path& Raiz() const { return raiz_; }

  private:
    TPastaTemporaria pasta_{"quenvar-armazem"};
    fs::path raiz_ = pasta_.Caminho();
    std::vector<std::pair<std::string, std::optional<std::string>>> salvas_;
};

inline void EscreverBytes(const fs::path& arquivo, const std::string& bytes) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << bytes;
}

inline std::string LerBytes(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// Builds a database file directly with the library, bypassing the program's
// migrations, to stand for a file left by another version.
inline void CriarBancoBruto(const fs::path& arquivo, const std::string& sql) {
    fs::create_directories(arquivo.parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open(arquivo.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erro);
    const std::string mensagem = erro ? erro : "";
    sqlite3_free(erro);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite3_exec: " + mensagem);
}

}  // namespace quenvar::teste
