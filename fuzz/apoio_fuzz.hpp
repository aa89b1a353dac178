#pragma once
// What the fuzz targets share: the fuzzed bytes as text or bytes, and a text
// store in memory for the readers that take their input from the store.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cripto/intf.hpp"
#include "infra/armazem.hpp"

namespace quenvar::fuzz {

inline std::string_view Texto(const uint8_t* dados, size_t tamanho) {
    return {reinterpret_cast<const char*>(dados), tamanho};
}

inline TBytes Bytes(const uint8_t* dados, size_t tamanho) {
    return TBytes(dados, dados + tamanho);
}

// Splits the input at its first NUL byte: two independent inputs for targets
// that read two things (a key set and a token, names and a text). Without a
// NUL the first part is the whole input and the second is empty.
inline std::pair<std::string_view, std::string_view> Dividir(std::string_view texto) {
    const size_t nulo = texto.find('\0');
    if (nulo == std::string_view::npos) return {texto, {}};
    return {texto.substr(0, nulo), texto.substr(nulo + 1)};
}

class TArmazemFuzz : public IArmazemTexto {
  public:
    bool Existe(const std::string& chave) override { return textos.count(chave) > 0; }
    std::string Ler(const std::string& chave) override {
        const auto it = textos.find(chave);
        return it == textos.end() ? std::string() : it->second;
    }
    void Gravar(const std::string& chave, const std::string& conteudo) override { textos[chave] = conteudo; }
    void Excluir(const std::string& chave) override { textos.erase(chave); }

    std::map<std::string, std::string> textos;
};

}  // namespace quenvar::fuzz
