/*
 * Implements the text, version and money primitives of the domain with ASCII-only rules that do
 * not depend on the locale. Money text is parsed into a scaled 64-bit integer, combined with
 * overflow-checked arithmetic, and rounded to cents only when formatted. Unreadable money text
 * gives an absent value, whereas overflow in a calculation throws. Version comparison validates
 * both texts before reading their components.
 */
#include "domain/comum.hpp"

#include <limits>

namespace quenvar {

// codigo must not be empty, since Ocorreu takes an empty code for success.
TErroDominio TErroDominio::Criar(std::string codigo, std::string mensagem, std::string detalhe) {
    return TErroDominio{std::move(codigo), std::move(mensagem), std::move(detalhe)};
}

void TErroDominio::Limpar() {
    Codigo.clear();
    Mensagem.clear();
    Detalhe.clear();
}

namespace {

bool EhDigito(char c) {
    return c >= '0' && c <= '9';
}

bool EhBranco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// The result points into the caller's text and is valid only while that text lives. For an
// all-blank text the first loop reaches fim, the second does not run, and the view is empty.
std::string_view ApararVista(std::string_view texto) {
    size_t ini = 0;
    size_t fim = texto.size();
    while (ini < fim && EhBranco(texto[ini])) ++ini;
    while (fim > ini && EhBranco(texto[fim - 1])) --fim;
    return texto.substr(ini, fim - ini);
}

std::string Aparar(std::string_view texto) {
    return std::string(ApararVista(texto));
}

bool MesmoTextoSemCaixa(std::string_view a, std::string_view b) {
    // Besides being a shortcut, this lets the loop index both texts with one counter.
    if (a.size() != b.size()) return false;
    const auto dobrar = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (dobrar(a[i]) != dobrar(b[i])) return false;
    return true;
}

std::string Maiusculas(std::string_view texto) {
    std::string r(texto);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string Minusculas(std::string_view texto) {
    std::string r(texto);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The comma, the tab and line breaks are not mask characters, so a text holding one of them gives
// false.
bool SoMascara(std::string_view texto) {
    for (char c : texto) {
        switch (c) {
            case ' ':
            case '(':
            case ')':
            case '-':
            case '.':
            case '/':
            case ':':
                break;
            default:
                return false;
        }
    }
    return true;
}

std::string SomenteDigitos(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto)
        if (EhDigito(c)) r.push_back(c);
    return r;
}

// ---- Version texts ----

bool VersaoValida(std::string_view texto) {
    if (texto.empty() || texto.size() > 32) return false;
    int pontos = 0;
    bool digitoNoComponente = false;
    for (char c : texto) {
        if (c == '.') {
            // A point needs a digit before it, which refuses "1..2" and ".1.2"; the final test
            // refuses a trailing point as in "1.2.".
            if (!digitoNoComponente) return false;
            ++pontos;
            digitoNoComponente = false;
        } else if (EhDigito(c)) {
            digitoNoComponente = true;
        } else {
            return false;
        }
    }
    return pontos == 2 && digitoNoComponente;
}

// indice counts from 0, so index 1 of "2.10.3" gives 10. A component that does not exist gives 0.
int64_t ParteVersao(std::string_view texto, int indice) {
    constexpr int64_t limite = 1000000;
    int componente = 0;
    int64_t valor = 0;
    for (char c : texto) {
        if (c == '.') {
            if (componente == indice) break;
            ++componente;
            continue;
        }
        if (componente != indice || !EhDigito(c)) continue;
        valor = valor * 10 + (c - '0');
        // Capping after each digit keeps the next multiplication far from overflow, however long
        // the component. Two components above the cap therefore compare as equal.
        if (valor > limite) valor = limite;
    }
    return componente == indice ? valor : 0;
}

// Any valid version ranks above an invalid one, and two invalid ones are equal. Components compare
// as numbers, so "2.10.0" is above "2.9.5", which a text comparison would reverse.
int CompararVersoes(std::string_view a, std::string_view b) {
    const bool va = VersaoValida(a);
    const bool vb = VersaoValida(b);
    if (!va && !vb) return 0;
    if (!vb) return 1;
    if (!va) return -1;
    for (int i = 0; i < 3; ++i) {
        const int64_t pa = ParteVersao(a, i);
        const int64_t pb = ParteVersao(b, i);
        if (pa < pb) return -1;
        if (pa > pb) return 1;
    }
    return 0;
}

// An invalid a is never newer, while a valid a is newer than an invalid b.
bool VersaoMaisNova(std::string_view a, std::string_view b) {
    return VersaoValida(a) && CompararVersoes(a, b) > 0;
}

// ---- Money ----

TValor TValor::DeTexto(std::string_view texto) {
    // The declaration program writes most amounts as plain digits, a comma
    // and two decimals: read directly, they cost a quarter of the general
    // path. Up to 14 digits before the comma, so nothing can overflow.
    if (texto.size() >= 4 && texto.size() <= 17 && texto[texto.size() - 3] == ',') {
        int64_t quantia = 0;
        bool digitos = true;
        for (size_t i = 0; i < texto.size() && digitos; ++i) {
            if (i == texto.size() - 3) continue;
            // A character below '0' wraps to a large unsigned number, so one comparison rejects
            // both sides of the digit range. A sign or a thousands point thus sends the text to
            // the general path.
            const auto d = static_cast<unsigned>(texto[i] - '0');
            digitos = d <= 9;
            quantia = quantia * 10 + d;
        }
        // quantia holds cents here: "1234,56" gives 123456, times 100 is 12345600. The largest, 16
        // nines, stays below 10^18 and fits.
        if (digitos) return De(quantia * (Escala / 100));
    }
    if (SoMascara(texto)) return Vazio();
    bool negativo = false;
    bool temVirgula = false;
    bool temDigito = false;
    // Integer part and up to four decimals, plus the first dropped decimal for rounding.
    constexpr int64_t maximo = std::numeric_limits<int64_t>::max() / Escala;
    int64_t inteiro = 0;
    int64_t fracao = 0;
    int casas = 0;
    int arredondar = -1;
    for (char c : texto) {
        if (c == ' ' || c == '.') continue;
        if (c == '-') {
            negativo = true;
        } else if (c == ',') {
            if (temVirgula) return Vazio();
            temVirgula = true;
        } else if (EhDigito(c)) {
            temDigito = true;
            const int d = c - '0';
            if (!temVirgula) {
                // Tests before multiplying, so inteiro never exceeds the largest whole part that
                // can still be scaled.
                if (inteiro > (maximo - d) / 10) return Vazio();
                inteiro = inteiro * 10 + d;
            } else if (casas < 4) {
                fracao = fracao * 10 + d;
                ++casas;
            } else if (arredondar < 0) {
                // Only the first dropped decimal decides the rounding; later ones are checked to
                // be digits but otherwise ignored.
                arredondar = d;
            }
        } else {
            return Vazio();
        }
    }
    if (!temDigito) return Vazio();
    // Pads to four places so that fracao has the same scale as Valor: "0,5" becomes 5000.
    while (casas < 4) {
        fracao *= 10;
        ++casas;
    }
    // More than four decimals round half away from zero into the fourth.
    const int64_t extra = arredondar >= 5 ? 1 : 0;
    // The whole part alone was bounded above; this also makes room for the decimals and the
    // rounding unit. For "1.234,56789" the sum is 12340000 + 5678 + 1 = 12345679. A carry such as
    // "0,99999" becomes 10000 by the same addition.
    if (inteiro > (std::numeric_limits<int64_t>::max() - fracao - extra) / Escala) return Vazio();
    const int64_t quantia = inteiro * Escala + fracao + extra;
    return De(negativo ? -quantia : quantia);
}

std::string TValor::Formatar(const TValor& valor) {
    if (!valor.Informado) return {};
    // Work on the magnitude in unsigned arithmetic so that the smallest value formats too.
    const bool negativo = valor.Valor < 0;
    uint64_t magnitude =
        negativo ? 0 - static_cast<uint64_t>(valor.Valor) : static_cast<uint64_t>(valor.Valor);
    // Rounds half away from zero to cents: 12345678 becomes 123457 and prints as "1.234,57".
    uint64_t centavos = magnitude / 100 + ((magnitude % 100) >= 50 ? 1 : 0);
    const uint64_t inteiro = centavos / 100;
    const unsigned decimais = static_cast<unsigned>(centavos % 100);

    std::string digitos = std::to_string(inteiro);
    std::string r;
    // An amount that rounds to zero gets no minus: -49 prints as "0,00".
    if (negativo && centavos != 0) r.push_back('-');
    const size_t n = digitos.size();
    for (size_t i = 0; i < n; ++i) {
        r.push_back(digitos[i]);
        // A point follows a digit when the number of digits still to come is a nonzero multiple of
        // three.
        const size_t restantes = n - i - 1;
        if (restantes > 0 && restantes % 3 == 0) r.push_back('.');
    }
    r.push_back(',');
    r.push_back(static_cast<char>('0' + decimais / 10));
    r.push_back(static_cast<char>('0' + decimais % 10));
    return r;
}

// An absent amount also becomes an informed zero, so the result is always present.
TValor TValor::PositivoOuZero(const TValor& valor) {
    const int64_t q = ComoNumero(valor);
    return q > 0 ? De(q) : Zero();
}

TValor TValor::Somar(const TValor& a, const TValor& b) {
    // Absence survives only when both operands are absent; otherwise the missing one counts as
    // zero. Subtrair follows the same rule.
    if (!a.Informado && !b.Informado) return Vazio();
    int64_t r = 0;
    if (__builtin_add_overflow(ComoNumero(a), ComoNumero(b), &r)) throw ETransbordoValor();
    return De(r);
}

TValor TValor::Subtrair(const TValor& a, const TValor& b) {
    if (!a.Informado && !b.Informado) return Vazio();
    int64_t r = 0;
    if (__builtin_sub_overflow(ComoNumero(a), ComoNumero(b), &r)) throw ETransbordoValor();
    return De(r);
}

// quantidade is a plain count, not scaled, so the product keeps four decimals: 25000 (2,50) times
// 3 is 75000 (7,50). An absent price gives an informed zero.
TValor TValor::Multiplicar(const TValor& valor, int64_t quantidade) {
    int64_t r = 0;
    if (__builtin_mul_overflow(ComoNumero(valor), quantidade, &r)) throw ETransbordoValor();
    return De(r);
}

}  // namespace quenvar
