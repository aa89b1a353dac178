#pragma once
// What the windows accept when the user types an amount of money or a date:
// the text must read as a value, and the value must lie where an office's
// amounts and dates can lie. A refusal names the field, so that the window
// only shows it.

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

// The largest amount a money field takes: 999.999.999,99. Far above any fee,
// and far enough below the fixed-point range that the office's totals over
// thousands of declarations stay exact.
constexpr int64_t kMaiorValorDigitado = 99'999'999'999 * (TValor::Escala / 100);
// The years a typed date may fall in.
constexpr int kPrimeiroAnoDigitado = 2000;
constexpr int kUltimoAnoDigitado = 2100;

// A money field: its name in the messages ("Valor unitario"), the example of
// the refusal of an unreadable text ("15,00"), and whether less than one cent
// is refused too (a payment is, with the example's message).
struct TCampoValor {
    std::string Nome;
    std::string Exemplo;
    bool SoPositivo = false;
};

// Reads texto, blanks at its ends aside, when it has the Brazilian form:
// digits, optionally grouped in threes by points, then optionally a comma
// and one or two decimals ("1500", "1500,5", "1.500,50"). Refused, with erro
// filled and valor untouched: any other text, "150.00", "2.5" and "1,234"
// among them ("Valor invalido. Use o formato 15,00."), a negative amount, less than one cent where
// SoPositivo, and an amount above kMaiorValorDigitado.
bool LerValorDigitado(std::string_view texto, const TCampoValor& campo, TValor& valor, TErroDominio& erro);

// Reads a "dd/mm/aaaa" date with TDataHora::DeTexto. Refused, with erro
// filled and data untouched: an unreadable text (erro's message is
// mensagemFormato) and a date outside the years kPrimeiroAnoDigitado to
// kUltimoAnoDigitado (a message naming the field nome, "Prazo").
bool LerDataDigitada(std::string_view texto, std::string_view nome, std::string_view mensagemFormato,
                     TDataHora& data, TErroDominio& erro);

// The date of a payment received: as LerDataDigitada, and also refused when it
// lies more than a year after hoje, since a receipt records money already in
// hand (a post-dated cheque is dated months ahead, never years).
bool LerDataDeRecebimento(std::string_view texto, double hoje, TDataHora& data, TErroDominio& erro);

}  // namespace quenvar
