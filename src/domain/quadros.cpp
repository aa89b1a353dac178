/*
 * Adds and sums auxiliary-table lines and compares exempt-income lines with the declared total.
 */
#include "domain/quadros.hpp"

namespace quenvar {

// Hides the base Adicionar without arguments, so callers of TQuadros must name the table.
TQuadroItem& TQuadros::Adicionar(std::string quadro) {
    TQuadroItem& linha = itens_.emplace_back();
    linha.quadro = std::move(quadro);
    return linha;
}

TValor TQuadros::SomaValor() const {
    return SomaDe([](const TQuadroItem& q) { return q.valor; });
}

TValor TRendIsentos::DiferencaQuadros() const {
    if (!total.Informado || Quadros.Quantidade() == 0) return TValor::Zero();
    return Quadros.SomaValor() + restituicaoImpostoRendaAnosAnteriores - total;
}

}  // namespace quenvar
