#pragma once
// Core values of the declaration model: the domain error record, the text
// helpers for masked input, version texts and the optional money value.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenvar {

// Result record of readers and services that can fail: an empty Codigo means
// success.
struct TErroDominio {
    std::string Codigo;
    std::string Mensagem;
    std::string Detalhe;

    static TErroDominio Criar(std::string codigo, std::string mensagem, std::string detalhe = {});
    void Limpar();
    bool Ocorreu() const { return !Codigo.empty(); }
};

// Base of every exception the system raises for a fault; carries a code the
// user may need to quote.
class EQuenvar : public std::runtime_error {
  public:
    EQuenvar(std::string codigo, const std::string& mensagem)
        : std::runtime_error(mensagem), Codigo(std::move(codigo)) {}
    std::string Codigo;
};

// A money operation whose exact result lies beyond the fixed-point type: a
// total that cannot be told is an error, never a wrong or stopped amount.
class ETransbordoValor : public EQuenvar {
  public:
    ETransbordoValor()
        : EQuenvar("E-VALOR-001",
                   "Um total de valores passou do limite que o Quenvar consegue calcular. Confira os "
                   "valores digitados e os da declaracao.") {}
};

// True for the empty text and for a text made only of the characters of an
// input mask: blank ( ) - . / :
bool SoMascara(std::string_view texto);
// The ASCII digits of the text, in order.
std::string SomenteDigitos(std::string_view texto);

// Version texts: three numeric components separated by points, at most 32
// characters. Components compare as numbers capped at 1000000.
bool VersaoValida(std::string_view texto);
int64_t ParteVersao(std::string_view texto, int indice);
int CompararVersoes(std::string_view a, std::string_view b);
bool VersaoMaisNova(std::string_view a, std::string_view b);

// Optional amount of money: fixed point with four decimal places (1.00 is
// 10000) and a flag telling whether the amount was present in its source.
struct TValor {
    static constexpr int64_t Escala = 10000;

    int64_t Valor = 0;
    bool Informado = false;

    static TValor Vazio() { return {}; }
    static TValor Zero() { return {0, true}; }
    static TValor De(int64_t quantia) { return {quantia, true}; }
    // Amount from whole cents, informed.
    static TValor DeCentavos(int64_t centavos) { return {centavos * 100, true}; }
    // Brazilian number text: point for thousands, comma for decimals, a minus
    // sign anywhere. Anything unreadable, or too large, gives an absent value.
    static TValor DeTexto(std::string_view texto);

    // "#,##0.00" with point thousands and comma decimals; empty when absent.
    static std::string Formatar(const TValor& valor);
    std::string Formatar() const { return Formatar(*this); }

    static int64_t ComoNumero(const TValor& valor) { return valor.Informado ? valor.Valor : 0; }
    static bool EhZero(const TValor& valor) { return ComoNumero(valor) == 0; }
    static TValor PositivoOuZero(const TValor& valor);
    // Exact; a result beyond the fixed-point range throws ETransbordoValor.
    static TValor Somar(const TValor& a, const TValor& b);
    static TValor Subtrair(const TValor& a, const TValor& b);
    // The amount times a count (a price times how many), informed; exact, and
    // beyond the range it throws ETransbordoValor.
    static TValor Multiplicar(const TValor& valor, int64_t quantidade);

    int64_t ComoNumero() const { return ComoNumero(*this); }
    bool EhZero() const { return EhZero(*this); }

    friend TValor operator+(const TValor& a, const TValor& b) { return Somar(a, b); }
    friend TValor operator-(const TValor& a, const TValor& b) { return Subtrair(a, b); }
    TValor& operator+=(const TValor& b) { return *this = Somar(*this, b); }
    TValor& operator-=(const TValor& b) { return *this = Subtrair(*this, b); }
    friend bool operator==(const TValor&, const TValor&) = default;
};

// Trims ASCII blanks (space, tab, CR, LF) from both ends.
std::string Aparar(std::string_view texto);
// The same trim as a view into the text, for readers that copy nothing.
std::string_view ApararVista(std::string_view texto);

// Equal under ASCII case folding (other bytes compared as they are).
bool MesmoTextoSemCaixa(std::string_view a, std::string_view b);
std::string Maiusculas(std::string_view texto);  // ASCII letters only
std::string Minusculas(std::string_view texto);  // ASCII letters only

}  // namespace quenvar
