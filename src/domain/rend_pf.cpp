/*
 * Maps months 1 to 12 onto the array positions and names, and adds up the sheet's declared totals.
 */
#include "domain/rend_pf.hpp"

#include <stdexcept>

namespace quenvar {

namespace {

// Both Mes overloads pass through here because operator[] on std::array does not test bounds.
size_t PosicaoMes(int mes) {
    if (mes < 1 || mes > 12) throw std::out_of_range("mes fora de 1 a 12");
    return static_cast<size_t>(mes - 1);
}

}  // namespace

TMesRendPF& TRendPF::Mes(int mes) {
    return Meses[PosicaoMes(mes)];
}

const TMesRendPF& TRendPF::Mes(int mes) const {
    return Meses[PosicaoMes(mes)];
}

TValor TRendPF::TotalRecebido() const {
    // Adds the declared totals, not the months, so editing Meses does not change the result.
    return TValor::Zero() + totalPessoaFisica + totalAlugueis + totalExterior + totalPensao + totalOutros;
}

std::string NomeMes(int mes) {
    static const char* const kNomes[12] = {"janeiro",  "fevereiro", "marco",    "abril",
                                           "maio",     "junho",     "julho",    "agosto",
                                           "setembro", "outubro",   "novembro", "dezembro"};
    if (mes < 1 || mes > 12) return {};
    return kNomes[mes - 1];
}

}  // namespace quenvar
