#pragma once
// Positions of a repository's items by declaration (CPF digits and
// exercise), so that a load of many declarations looks each one up instead
// of going through every item. Built on first use after the items change.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

class TIndicePorDeclaracao {
  public:
    // Called whenever the items are read again or added to or removed.
    void Invalidar() { valido_ = false; }

    // Positions in itens, in their order, of the items with those digits and
    // exercise; T has Cpf (digits) and Exercicio.
    template <typename T>
    const std::vector<size_t>& Posicoes(const std::vector<T>& itens, const std::string& digitos,
                                        int exercicio) {
        if (!valido_) {
            posicoes_.clear();
            for (size_t i = 0; i < itens.size(); ++i)
                posicoes_[{itens[i].Cpf, itens[i].Exercicio}].push_back(i);
            valido_ = true;
        }
        static const std::vector<size_t> nenhuma;
        const auto it = posicoes_.find({digitos, exercicio});
        return it == posicoes_.end() ? nenhuma : it->second;
    }

  private:
    std::map<std::pair<std::string, int>, std::vector<size_t>> posicoes_;
    bool valido_ = false;
};

}  // namespace quenvar
