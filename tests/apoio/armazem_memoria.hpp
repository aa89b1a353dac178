#pragma once
// A text store in memory: counts reads and writes and can be made to fail
// as the store does when the database is held by another copy.

#include <map>
#include <memory>
#include <string>

#include "infra/armazem.hpp"

namespace quenvar::teste {

class TArmazemEmMemoria : public IArmazemTexto {
  public:
    bool Existe(const std::string& chave) override { return textos.count(chave) > 0; }
    std::string Ler(const std::string& chave) override {
        ++leituras;
        if (falharLeitura) throw EArmazem("armazem_leitura", "o banco esta ocupado");
        const auto it = textos.find(chave);
        return it == textos.end() ? std::string() : it->second;
    }
    void Gravar(const std::string& chave, const std::string& conteudo) override {
        ++gravacoes;
        if (falharGravacao) throw EArmazem("armazem_gravacao", "o banco esta ocupado");
        textos[chave] = conteudo;
    }
    void Excluir(const std::string& chave) override { textos.erase(chave); }

    std::map<std::string, std::string> textos;
    int leituras = 0;
    int gravacoes = 0;
    bool falharLeitura = false;
    bool falharGravacao = false;
};

// A store holding one text under one key.
inline std::shared_ptr<TArmazemEmMemoria> ArmazemEmMemoriaCom(const std::string& chave,
                                                              const std::string& texto) {
    auto armazem = std::make_shared<TArmazemEmMemoria>();
    armazem->textos[chave] = texto;
    return armazem;
}

}  // namespace quenvar::teste
