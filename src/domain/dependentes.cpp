/*
 * Answers questions about a dependant's CPF from its raw text on each call; validity requires
 * presence first, and the sheet counts items without one.
 */
#include "domain/dependentes.hpp"

namespace quenvar {

TCpf TDependenteItem::Cpf() const {
    return TCpf::DeTexto(cpfDependente);
}

bool TDependenteItem::TemCpf() const {
    return !SoMascara(cpfDependente);
}

bool TDependenteItem::CpfValido() const {
    return TemCpf() && quenvar::CpfValido(cpfDependente);
}

int TDependentes::QuantidadeSemCpf() const {
    return ContarSe([](const TDependenteItem& d) { return !d.TemCpf(); });
}

}  // namespace quenvar
