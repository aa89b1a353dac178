#pragma once
// Owned, ordered list of the items of one declaration sheet. Items are created
// only by Adicionar, keep their address while the list grows (the reader fills
// an item after adding it) and are freed with the sheet.

#include <cstddef>
#include <deque>

#include "domain/comum.hpp"

namespace quenvar {

template <typename T>
class TListaItens {
  public:
    // Appends an empty item and returns it for filling.
    T& Adicionar() { return itens_.emplace_back(); }
    int Quantidade() const { return static_cast<int>(itens_.size()); }
    // 0-based; a position outside the list is a programming error and throws
    // std::out_of_range.
    T& Item(int indice) { return itens_.at(Posicao(indice)); }
    const T& Item(int indice) const { return itens_.at(Posicao(indice)); }
    const std::deque<T>& Itens() const { return itens_; }

  protected:
    // Sum of one amount over the items, from an informed zero.
    template <typename F>
    TValor SomaDe(F valorDoItem) const {
        TValor soma = TValor::Zero();
        for (const T& item : itens_) soma += valorDoItem(item);
        return soma;
    }

    template <typename P>
    int ContarSe(P condicao) const {
        int n = 0;
        for (const T& item : itens_)
            if (condicao(item)) ++n;
        return n;
    }

    std::deque<T> itens_;

  private:
    // A negative position maps past the end so that at() refuses it.
    static size_t Posicao(int indice) {
        return indice < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(indice);
    }
};

}  // namespace quenvar
