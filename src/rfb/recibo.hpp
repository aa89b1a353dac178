#pragma once
// The transmission receipt: a text file with extension REC in the folder of
// transmitted declarations, of which only the record beginning "RC" is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

struct TRecibo {
    bool Valido = false;  // the transmission's date-time was read
    std::string Numero;
    TDataHora DataHora;
};

// The file mask of one declaration's receipts, for the CPF's digits and the
// exercise: 12345678909-IRPF-*-2025-*.REC.
std::string MascaraRecibo(std::string_view cpf, int exercicio);

class TReciboParser {
  public:
    // The RC record: "RC", the receipt number in positions 3 to 13, the
    // date-time as 14 digits ddmmyyyyhhnnss in positions 17 to 30. False with
    // E-REC-001 (no RC line) or E-REC-002 (RC line shorter than 30 bytes); true
    // otherwise, also when the date-time is unreadable (Valido stays false).
    bool Interpretar(std::string_view texto, TRecibo& recibo, TErroDominio& erro) const;
    bool InterpretarBytes(const std::vector<uint8_t>& bytes, TRecibo& recibo, TErroDominio& erro) const;
};

}  // namespace quenvar
