/*
 * Creates a uniquely named folder for a test, writes files into it and removes it on destruction,
 * first restoring the working folder if it was changed.
 */
#include "apoio/pasta_temporaria.hpp"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace quenvar::teste {

namespace fs = std::filesystem;

fs::path NovaPastaTemporaria(const std::string& prefixo) {
    std::string modelo = (fs::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    // mkdtemp overwrites the X's inside modelo, so the string returned afterwards is the real
    // path.
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp " + modelo);
    return modelo;
}

TPastaTemporaria::TPastaTemporaria(const std::string& prefixo) : caminho_(NovaPastaTemporaria(prefixo)) {}

TPastaTemporaria::~TPastaTemporaria() {
    std::error_code ec;
    if (!trabalhoAnterior_.empty()) fs::current_path(trabalhoAnterior_, ec);
    // Permissions are added to each entry before the iterator advances into it; the error code
    // keeps the destructor from throwing.
    for (auto it = fs::recursive_directory_iterator(caminho_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(caminho_, ec);
}

fs::path TPastaTemporaria::Escrever(const fs::path& relativo, const std::string& conteudo) const {
    const fs::path arquivo = caminho_ / relativo;
    fs::create_directories(arquivo.parent_path());
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida << conteudo;
    if (!saida) throw std::runtime_error("nao gravou " + arquivo.string());
    return arquivo;
}

void TPastaTemporaria::TornarPastaDeTrabalho() {
    // Only the first call saves the old folder, so a repeated call cannot replace it with this
    // one.
    if (trabalhoAnterior_.empty()) trabalhoAnterior_ = fs::current_path();
    fs::current_path(caminho_);
}

}  // namespace quenvar::teste
