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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/variavel_ambiente.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"

namespace quenvar::teste {

namespace fs = std::filesystem;

// While alive: APPDATA is <raiz>/appdata, HOME is <raiz>/home and
// XDG_DATA_HOME is unset; the folder is removed at the end.
class TAmbienteDados {
  public:
    TAmbienteDados() {
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>("APPDATA", (raiz_ / "appdata").string()));
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>("HOME", (raiz_ / "home").string()));
        variaveis_.push_back(std::make_unique<TVariavelAmbiente>("XDG_DATA_HOME", std::nullopt));
    }
    TAmbienteDados(const TAmbienteDados&) = delete;
    TAmbienteDados& operator=(const TAmbienteDados&) = delete;

    const fs::path& Raiz() const { return raiz_; }

  private:
    TPastaTemporaria pasta_{"quenvar-armazem"};
    fs::path raiz_ = pasta_.Caminho();
    std::vector<std::unique_ptr<TVariavelAmbiente>> variaveis_;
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
// A busy time-out for copies of the program a test runs side by side to
// show what they write together: long enough that no copy gives up on a
// loaded or emulated machine, where one may wait seconds for its turn.
constexpr int EsperaSemLimiteMs = 120000;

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
