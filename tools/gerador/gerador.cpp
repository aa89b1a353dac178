/*
 * Writes made-up tax program folders to disk, with declarations, an index and receipts, and
 * returns a summary of what each declaration holds. GerarInstalacoes checks the options, builds
 * every taxpayer once with CriarPessoa, then goes through the exercises in ascending order and has
 * MontarDeclaracao derive the XML, the summary and the index fields from the same figures. Because
 * the taxpayer stays the same and only the year changes, the closing balances of one exercise are
 * the opening balances of the next. Documento turns the UTF-8 body into the chosen encoding and
 * Gravar stores it. Random choices come from TSorteio objects passed by reference, so the number
 * and order of draws is shared state: one more draw shifts whatever is drawn after it. Amounts are
 * whole cents until TAtributos::D turns them into text.
 */
#include "gerador/gerador.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "domain/comum.hpp"

namespace quenvar {

namespace fs = std::filesystem;

namespace {

// splitmix64: the same sequence on every platform and standard library, which
// the distributions of <random> do not promise.
class TSorteio {
  public:
    explicit TSorteio(uint64_t semente) : estado_(semente) {}
    uint64_t Proximo() {
        // The state moves by a fixed step and only the local copy z is mixed, so the sequence
        // depends on nothing but the seed and how many numbers were taken before.
        uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: Entre(-80, 80) reduces the draw modulo 161, so remainder 0 gives -80
    // and remainder 160 gives 80. The maximum must not be below the minimum, because a span of
    // zero would divide by zero. One number is consumed even when only one result is possible.
    int Entre(int minimo, int maximo) {
        return minimo + static_cast<int>(Proximo() % static_cast<uint64_t>(maximo - minimo + 1));
    }
    // The 64-bit form of Entre, for amounts in cents. The same rules hold: both ends can come out,
    // and a negative minimum is allowed, as the monthly stock market results use it.
    int64_t Centavos(int64_t minimo, int64_t maximo) {
        return minimo + static_cast<int64_t>(Proximo() % static_cast<uint64_t>(maximo - minimo + 1));
    }
    // True for draws from 1 up to porcento, so Chance(30) accepts 1 to 30 of 100; 0 cannot succeed
    // and 100 cannot fail. It takes one number either way, but callers that place it after && skip
    // the draw when the left side is false.
    bool Chance(int porcento) { return Entre(1, 100) <= porcento; }
    template <typename T, size_t N>
    const T& Um(const std::array<T, N>& opcoes) {
        // The result refers to an element of the array passed in, so that array must outlive it;
        // the callers here pass constants of this namespace.
        return opcoes[Proximo() % N];
    }
    // Kept as text because leading zeros count in document and account numbers. It takes one draw
    // per digit, and a length of zero gives an empty string.
    std::string Digitos(int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r.push_back(static_cast<char>('0' + Entre(0, 9)));
        return r;
    }

  private:
    uint64_t estado_;
};

// The accented letters take two bytes in UTF-8 and lie below 0x100, so CodificarUmByte can write
// each as one byte in either one-byte encoding.
const std::array<const char*, 16> kPrenomes = {
    "João",   "Maria",  "José",  "Ana",   "Antônio", "Francisca", "Luís",   "Conceição",
    "Sérgio", "Márcia", "Fábio", "Lúcia", "André",   "Inês",      "Otávio", "Gisele"};
const std::array<const char*, 14> kSobrenomes = {"da Silva",  "Gonçalves", "Araújo",   "Simões",   "Brandão",
                                                 "Magalhães", "Conceição", "Assunção", "Loureiro", "Peçanha",
                                                 "Guimarães", "Sá",        "Falcão",   "Mendonça"};
const std::array<const char*, 8> kBancos = {"001", "033", "104", "237", "341", "260", "077", "756"};
// One of these names holds an ampersand, so it reaches the XML only through Escapar, as "&amp;".
// None may contain ". Adquirido", the mark at which NomeDaEmpresa stops reading.
const std::array<const char*, 8> kEmpresas = {
    "Indústria Ação Ltda.", "Comércio São Jorge S.A.", "Padaria Pão & Cia",   "Clínica Saúde Plena",
    "Colégio Educação Já",  "Construtora Três Irmãos", "Agropecuária Boa Fé", "Tecnologia Invenção ME"};
// Holds pointers only, so a copy inside a TPessoa stays valid because the texts are string
// literals.
struct TCidade {
    const char* nome;
    const char* uf;
    const char* codigo;
};
const std::array<TCidade, 6> kCidades = {{{"São Paulo", "SP", "7107"},
                                          {"Belém", "PA", "0427"},
                                          {"Goiânia", "GO", "9373"},
                                          {"Florianópolis", "SC", "8105"},
                                          {"Maceió", "AL", "2785"},
                                          {"Ribeirão Preto", "SP", "6969"}}};

// Modulo 11 check digit of a CPF. Weights fall by one from pesoInicial, which must be one more
// than the number of digits so that the last digit weighs 2. For "123456789" and 10 the sum is
// 210, and 2100 % 11 is 10, which is written as 0; a remainder below 10 is the digit itself.
std::string DigitoVerificador(const std::string& base, int pesoInicial) {
    int soma = 0;
    int peso = pesoInicial;
    for (char c : base) soma += (c - '0') * peso--;
    const int resto = (soma * 10) % 11;
    return std::string(1, static_cast<char>('0' + (resto == 10 ? 0 : resto)));
}

// Eight drawn digits, the branch "0001" and two check digits, 14 digits without punctuation.
// Callers apply MascaraCnpj where the punctuated form is needed.
std::string CnpjValido(TSorteio& s) {
    std::string base = s.Digitos(8) + "0001";
    const int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int pesos2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // Captures base by reference, so the second call sees the digit that the first one appended.
    // For 000000000001 the first sum is 2, giving 11 - 2 = 9; the second is 1*3 + 9*2 = 21,
    // remainder 10, giving 1, so the number ends in 91.
    auto dv = [&](const int* pesos, size_t n) {
        int soma = 0;
        for (size_t i = 0; i < n; ++i) soma += (base[i] - '0') * pesos[i];
        const int resto = soma % 11;
        // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
        return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
    };
    base.push_back(dv(pesos1, 12));
    base.push_back(dv(pesos2, 13));
    return base;
}

// Expects the 14 bare digits: 00000000000191 becomes 00.000.000/0001-91. A text shorter than 12
// characters makes the last substr throw std::out_of_range.
std::string MascaraCnpj(const std::string& d) {
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
           d.substr(12, 2);
}

// Expects 11 bare digits: 12345678909 becomes 123.456.789-09. An empty text throws
// std::out_of_range at the second substr, which is why callers test a dependant's CPF for
// emptiness first.
std::string MascaraCpf(const std::string& d) {
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

// Pads one digit to two, 5 to "05", and leaves 12 as it is. Meant for days, months, minutes and
// seconds, so for zero or more.
std::string Dois(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Joins the parts as dd/mm/yyyy without checking the calendar. Callers keep the date real
// themselves, which is why drawn days stop at 28.
std::string Data(int dia, int mes, int ano) {
    return Dois(dia) + "/" + Dois(mes) + "/" + std::to_string(ano);
}

std::string Dinheiro(int64_t centavos) {
    return TValor::DeCentavos(centavos).Formatar();
}

// ---- XML text ----

std::string Escapar(std::string_view v) {
    // Works byte by byte, which is fine for UTF-8 because the bytes of a multi-byte character are
    // all 0x80 or higher and cannot equal one of the four marks. The apostrophe passes unchanged,
    // since TAtributos delimits values with double quotes.
    std::string r;
    for (char c : v) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            default:
                r.push_back(c);
        }
    }
    return r;
}

// Collects the attributes of one element as ready XML text, in call order. The methods return the
// object itself so that calls can be chained. Names are not compared, so writing one twice would
// give XML that is not well formed.
class TAtributos {
  public:
    // Each attribute starts with a space, so Elemento can put the text straight after the
    // element's name. Only the value is escaped; the name goes in as given and must be a valid XML
    // name.
    TAtributos& T(const char* nome, std::string_view valor) {
        texto_ += std::string(" ") + nome + "=\"" + Escapar(valor) + "\"";
        return *this;
    }
    // Takes cents, not whole units; this is where the figures of the calculation become text,
    // through TValor.
    TAtributos& D(const char* nome, int64_t centavos) { return T(nome, Dinheiro(centavos)); }
    // The declaration program writes every field of a sheet, the unused ones
    // as zero amounts or empty texts.
    TAtributos& Zeros(std::initializer_list<const char*> nomes) {
        for (const char* nome : nomes) D(nome, 0);
        return *this;
    }
    TAtributos& Vazios(std::initializer_list<const char*> nomes) {
        for (const char* nome : nomes) T(nome, "");
        return *this;
    }
    const std::string& Texto() const { return texto_; }

  private:
    std::string texto_;
};

// Children are inserted as they are, so they must already be XML made by this function. With none,
// the element closes itself: a sheet without entries still appears, with just its attributes.
std::string Elemento(const char* nome, const TAtributos& atributos, const std::string& filhos = {}) {
    if (filhos.empty()) return std::string("<") + nome + atributos.Texto() + "/>\n";
    return std::string("<") + nome + atributos.Texto() + ">\n" + filhos + "</" + nome + ">\n";
}

// UTF-8 text to a one-byte encoding. The few windows-1252 punctuation marks
// the generator writes become look-alikes in ISO-8859-1, never a character
// that XML would need escaped.
std::string CodificarUmByte(const std::string& utf8, bool cp1252) {
    std::string r;
    for (size_t i = 0; i < utf8.size();) {
        // The first byte tells how long the character is, and its remaining low bits start the
        // code point. Through unsigned char the comparisons below work also where char is signed.
        const auto b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = b;
        size_t n = 1;
        if (b >= 0xF0) {
            n = 4, cp = b & 0x07;
        } else if (b >= 0xE0) {
            n = 3, cp = b & 0x0F;
        } else if (b >= 0xC0) {
            n = 2, cp = b & 0x1F;
        }
        // Each following byte adds six bits. The dash E2 80 93 goes 0x02, 0x80, 0x2013; the letter
        // C3 A3 ends as 0xE3. The size test keeps a character cut off at the end of the text from
        // being read past its end.
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += n;
        // Code points below 0x100 have the same number as their ISO-8859-1 byte, and windows-1252
        // agrees for the accented letters, so both encodings share this path.
        if (cp < 0x100) {
            r.push_back(static_cast<char>(cp));
            continue;
        }
        struct TPar {
            uint32_t cp;
            char cp1252;
            char latin1;
        };
        // Marks beyond one byte, with their replacement in each encoding. The text arrives already
        // escaped, so a curly double quote must not turn into a plain one, which would end the
        // attribute value; ISO-8859-1 gets the angle quotes 0xAB and 0xBB instead. A new mark in
        // the descriptions above needs a row here.
        static constexpr TPar kPares[] = {
            {0x201C, '\x93', '\xAB'}, {0x201D, '\x94', '\xBB'}, {0x2013, '\x96', '-'}, {0x2014, '\x97', '-'},
            {0x2018, '\x91', '\''},   {0x2019, '\x92', '\''},   {0x20AC, '\x80', 'E'}};
        // What a character without a row in the table becomes, whatever its length was in UTF-8.
        char c = '?';
        for (const TPar& p : kPares)
            if (p.cp == cp) c = cp1252 ? p.cp1252 : p.latin1;
        r.push_back(c);
    }
    return r;
}

// The file's bytes in one of the encodings the declaration program's files
// come in; codificacao is "ISO-8859-1", "windows-1252", "UTF-8" or "UTF-8 BOM".
std::string Documento(const std::string& corpoUtf8, const std::string& codificacao) {
    // The byte order mark is no part of the encoding's name: both variants declare "UTF-8", and
    // the mark is the three bytes EF BB BF before the XML declaration.
    if (codificacao == "UTF-8" || codificacao == "UTF-8 BOM") {
        const std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + corpoUtf8;
        return codificacao == "UTF-8 BOM" ? "\xEF\xBB\xBF" + texto : texto;
    }
    // The name goes into the declaration exactly as passed. Only "windows-1252" selects that
    // table; another name would be written with ISO-8859-1 bytes, so a new encoding needs its own
    // branch.
    return CodificarUmByte("<?xml version=\"1.0\" encoding=\"" + codificacao + "\"?>\n" + corpoUtf8,
                           codificacao == "windows-1252");
}

// Writes the bytes untouched: binary mode keeps line ends as they are, and an existing file is
// replaced. The folder must exist already, and a failure ends the whole run with an exception that
// names the path.
void Gravar(const fs::path& caminho, const std::string& bytes) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing comes before the test because buffered bytes may be written only now; a full disk
    // could otherwise pass unnoticed. The same test also catches a file that could not be opened.
    f.close();
    if (!f) throw std::runtime_error("nao foi possivel gravar " + caminho.string());
}

// ---- Taxpayers ----

struct TBemModelo {
    // The group is kept as two-digit text because it is compared and written in that form: "01"
    // marks property, "03" quotas that pay dividends, "04" fixed income whose growth counts as
    // yield.
    std::string grupo, codigo, discriminacao;
    std::string niEmpresa, banco, agencia, conta, dvConta, matricula, nomeCartorio, registroBem, areaTotal;
    std::string codigoNegociacao;
    int anoAquisicao = 2015;
    int anoVenda = 0;          // year in which it was sold; 0 when kept
    int64_t valorInicial = 0;  // cents
    // May be negative, for an asset that loses value: -80 keeps 92% each year.
    int taxaMilesimos = 0;     // yearly growth in thousandths
    bool reavaliado = false;   // atualizadoValorBem in the year of acquisition + 3

    // Value on 31 December of the year, in cents.
    int64_t ValorEm(int ano) const {
        // Zero means that the taxpayer does not hold the asset in that year, and MontarDeclaracao
        // relies on this to decide whether to list it.
        if (ano < anoAquisicao || (anoVenda != 0 && ano >= anoVenda)) return 0;
        int64_t v = valorInicial;
        // Grows from the year of purchase on each call and truncates to a cent at every step, so a
        // year has the same value whichever exercise asks. 100,000 cents bought in 2020 at 60
        // thousandths are 106,000 in 2021 and 112,360 in 2022.
        for (int a = anoAquisicao; a < ano; ++a) v = v * (1000 + taxaMilesimos) / 1000;
        return v;
    }
};

// A loan repaid in equal yearly amounts without interest. The full balance stands at the end of
// the year it began, and the first payment falls in the year after.
struct TDividaModelo {
    std::string codigo, discriminacao;
    int anoInicio = 2018;
    int64_t saldoInicial = 0;
    int64_t pagamentoAnual = 0;
    int64_t SaldoEm(int ano) const {
        if (ano < anoInicio) return 0;
        // Stops at zero once it is paid: 1,000,000 from 2018 with 300,000 a year leaves 700,000 in
        // 2019 and 100,000 in 2021, and from 2022 on it is 0 instead of negative.
        return std::max<int64_t>(0, saldoInicial - pagamentoAnual * (ano - anoInicio));
    }
};

struct TDependenteModelo {
    std::string nome, cpf, codigo;
    int dia = 1, mes = 1, ano = 2010;
};

// A payment made every year, to the same beneficiary.
struct TPagamentoModelo {
    // An empty cpfDependente means that the payment was made for the taxpayer; MontarDeclaracao
    // derives the "T" or "D" mark from it.
    std::string codigo, ni, nome, descricao, cpfDependente;
    // Decides the total that the payment enters and comes before the code in that decision, so a
    // health payment needs it set.
    bool medica = false;
    // The base amount before the yearly adjustment of 0 to 4%: the factor is 100 in a year
    // divisible by five, 103 in 2023, and returns to 100 in 2025.
    int64_t valorAnual = 0;  // cents
    // The year's amount: fees are adjusted a little from year to year.
    int64_t ValorEm(int ano) const { return valorAnual * (100 + ano % 5) / 100; }
};

// What a declaration of the taxpayer shows the office. Most taxpayers are
// clean; each of the others has one finding of one kind, in every exercise.
enum class TAchado {
    acNenhum,
    // CriarPessoa clears the CPF of the last dependant, adding one first when the taxpayer would
    // have none.
    acDependenteSemCpf,
    // The company number of the first payment is replaced by one whose check digits do not fit.
    acNiInvalido,
    // An extra loan in group "05" loses 8% of its value every year.
    acBemReduzido,
    // An extra debt takes one and a half times the yearly pay, and the pay is left too low to
    // cover it.
    acDescoberto,
    // Three dependants and several assets on a modest pay, without company quotas, debts, rents or
    // a dependant's income.
    acConsumoBaixo,
    // A hospital payment of 35% of the taxable income is added at the end.
    acDespesaMedica,
    // The taxpayer has exactly one debt, and only half of its yearly payment is declared.
    acDividaSemPagamento,
};

// Everything about a taxpayer that does not depend on the exercise. It is built once and read by
// each declaration, which asks the models inside for their values in the years it covers.
struct TPessoa {
    std::string cpf, nome, email, telefone, logradouro, numero, bairro, cep;
    TCidade cidade{};
    int diaNascimento = 1, mesNascimento = 1, anoNascimento = 1970;
    std::vector<TDependenteModelo> dependentes;
    std::vector<TBemModelo> bens;
    std::vector<TDividaModelo> dividas;
    std::string cnpjEmpregador, nomeEmpregador;
    // Other companies that paid part of the year's pay: (CNPJ digits, name).
    std::vector<std::pair<std::string, std::string>> outrasFontes;
    // Starts as a drawn amount and may be raised at the end of CriarPessoa so that it covers the
    // spending. Debts and regular payments are sized on the amount before the raise.
    int64_t salarioMensal = 0;
    int64_t aluguelMensal = 0;
    int64_t rendaDependente = 0;  // yearly income of the first dependant from a company
    std::vector<TPagamentoModelo> pagamentos;
    TAchado achado = TAchado::acNenhum;
    bool pix = false;
    int64_t doacaoEca = 0;
};

// A first name and one surname, plus a second one in 60% of the cases. The second is drawn from
// the same list, so it can repeat the first.
std::string NomePessoa(TSorteio& s) {
    std::string nome = std::string(s.Um(kPrenomes)) + " " + s.Um(kSobrenomes);
    if (s.Chance(60)) nome += std::string(" ") + s.Um(kSobrenomes);
    return nome;
}

// Maps positions 0 to 7 to groups 01 to 08 and whatever else to group 99. The taxpayer supplies
// only the city. The year of purchase set here is provisional: CriarPessoa may move it back once
// it has compared the price with the pay.
TBemModelo BemDoGrupo(int posicao, TSorteio& s, const TPessoa& p) {
    TBemModelo b;
    b.anoAquisicao = s.Entre(2008, 2024);
    switch (posicao) {
        case 0:
            b.grupo = "01", b.codigo = "11";
            b.matricula = std::to_string(s.Entre(1000, 99999));
            b.nomeCartorio =
                std::to_string(s.Entre(1, 9)) + "º Cartório de Registro de Imóveis de " + p.cidade.nome;
            b.areaTotal = std::to_string(s.Entre(45, 180)) + ",00";
            b.discriminacao = "Apartamento nº " + std::to_string(s.Entre(11, 1204)) +
                              ", Edifício “Solar das " + s.Um(kPrenomes) + "”, " + p.cidade.nome + "/" +
                              p.cidade.uf + ", matrícula " + b.matricula;
            // Amounts are cents, so the range here runs from 150,000.00 to 900,000.00.
            b.valorInicial = s.Centavos(15'000'000, 90'000'000);
            break;
        case 1:
            b.grupo = "02", b.codigo = "01";
            b.registroBem = s.Digitos(11);
            b.discriminacao = "Automóvel " + std::string(s.Chance(50) ? "Fiat Uno" : "VW Gol") + " ano " +
                              std::to_string(b.anoAquisicao) + ", RENAVAM " + b.registroBem;
            b.valorInicial = s.Centavos(3'000'000, 12'000'000);
            break;
        case 2:
            b.grupo = "03", b.codigo = "02";
            b.niEmpresa = MascaraCnpj(CnpjValido(s));
            // NomeDaEmpresa reads the company back from this sentence: it takes what follows the
            // first " da ". Another " da " before the name would give a wrong payer in the table
            // of dividends.
            b.discriminacao =
                std::to_string(s.Entre(100, 50000)) + " quotas de capital da " + s.Um(kEmpresas);
            b.valorInicial = s.Centavos(1'000'000, 20'000'000);
            break;
        case 3:
            b.grupo = "04", b.codigo = "02";
            b.niEmpresa = MascaraCnpj(CnpjValido(s));
            b.banco = s.Um(kBancos);
            // The dash is outside the one-byte range and exercises the replacement table of
            // CodificarUmByte.
            b.discriminacao = "Aplicação em CDB no banco " + b.banco + " – liquidez diária";
            b.valorInicial = s.Centavos(500'000, 30'000'000);
            // Growth of 6.0% to 11.0% a year. For this group it is declared as the year's yield in
            // MontarDeclaracao and left out of the spending in MaiorGastoAnual; the two must stay
            // in step.
            b.taxaMilesimos = s.Entre(60, 110);
            break;
        case 4:
            b.grupo = "05", b.codigo = "01";
            b.discriminacao = "Empréstimo concedido a " + NomePessoa(s) + ", a receber";
            b.valorInicial = s.Centavos(200'000, 3'000'000);
            break;
        case 5:
            b.grupo = "06", b.codigo = "01";
            b.banco = s.Um(kBancos);
            b.agencia = std::to_string(s.Entre(100, 9999));
            b.conta = s.Digitos(6);
            b.dvConta = s.Digitos(1);
            b.discriminacao = "Saldo em conta corrente no banco " + b.banco + ", agência " + b.agencia +
                              ", conta " + b.conta + "-" + b.dvConta;
            b.valorInicial = s.Centavos(10'000, 5'000'000);
            // The balance may drift up or down by up to 8% a year; only a rise counts as spending
            // in MaiorGastoAnual.
            b.taxaMilesimos = s.Entre(-80, 80);
            break;
        case 6:
            b.grupo = "07", b.codigo = "03";
            b.niEmpresa = MascaraCnpj(CnpjValido(s));
            b.discriminacao = "Cotas do fundo de investimento em ações “Horizonte Ibovespa”";
            b.valorInicial = s.Centavos(100'000, 10'000'000);
            b.taxaMilesimos = s.Entre(-60, 100);
            break;
        case 7:
            b.grupo = "08", b.codigo = "01";
            b.codigoNegociacao = "BTC";
            b.discriminacao =
                "Criptoativo Bitcoin (BTC), " + std::to_string(s.Entre(1, 90)) + " centésimos de unidade";
            b.valorInicial = s.Centavos(100'000, 8'000'000);
            b.taxaMilesimos = s.Entre(0, 60);  // kept at cost: grows by purchases only
            break;
        default:
            b.grupo = "99", b.codigo = "99";
            b.discriminacao = "Obra de arte – tela a óleo de autor catarinense";
            b.valorInicial = s.Centavos(200'000, 4'000'000);
            // Only this group can be marked as revalued, and MontarDeclaracao writes the mark from
            // the third year after the purchase on.
            b.reavaliado = s.Chance(40);
            break;
    }
    return b;
}

// Payments a family makes every year: a health plan for each member,
// doctors and a dentist, the children's school, a private pension.
std::vector<TPagamentoModelo> PagamentosDaFamilia(TSorteio& s, const TPessoa& p) {
    std::vector<TPagamentoModelo> r;
    // Read before CriarPessoa raises the pay. The payments keep this base, so a higher pay
    // afterwards leaves them a smaller share of it instead of growing along.
    const int64_t salarioAnual = p.salarioMensal * 12;
    // Appends one health payment to r with a new company each time. An empty CPF stands for the
    // taxpayer.
    const auto medico = [&](const char* codigo, const char* descricao, int64_t valor,
                            const std::string& cpf) {
        TPagamentoModelo m;
        m.codigo = codigo;
        m.ni = MascaraCnpj(CnpjValido(s));
        m.nome = s.Um(kEmpresas);
        m.descricao = descricao;
        m.cpfDependente = cpf;
        m.medica = true;
        m.valorAnual = valor;
        r.push_back(m);
    };
    // Health expenses stay within a plausible share of the income.
    const int64_t saude = salarioAnual * s.Entre(4, 12) / 100;
    // Half of the health budget goes to the plan, split evenly among the members. With a budget of
    // 480,000 and three dependants each share is 60,000, so four separate payments add up to the
    // 240,000 of a single family plan.
    const int64_t plano = saude / 2 / static_cast<int64_t>(p.dependentes.size() + 1);
    // A family plan is one payment for most; a few pay each member's apart.
    const bool planoPorPessoa = s.Chance(20);
    // This payment comes first without condition, so the list is not empty. CriarPessoa depends on
    // that when it alters or copies the first payment.
    medico("26", "Plano de saúde – titular", planoPorPessoa ? plano : saude / 2, "");
    if (planoPorPessoa)
        for (const TDependenteModelo& d : p.dependentes)
            medico("26", "Plano de saúde – dependente", plano, d.cpf);
    // Most families declare a visit or two; a few, many.
    const int consultas = s.Chance(85) ? s.Entre(0, 1) : s.Entre(3, 8);
    // One quarter of the budget is shared by the visits. With no visits the body does not run, so
    // the division by consultas cannot meet a zero.
    for (int i = 0; i < consultas; ++i) medico("10", "Consultas médicas", saude / 4 / consultas, "");
    // Takes the last quarter, so plan, visits and dentist together stay within the health budget.
    if (s.Chance(50)) medico("11", "Tratamento dentário", saude / 4, "");
    for (const TDependenteModelo& d : p.dependentes) {
        // Dependants born before 2004 get no school, and for them the chance is not drawn at all.
        if (d.ano < 2004 || !s.Chance(50)) continue;
        TPagamentoModelo escola;
        escola.codigo = "01";
        escola.ni = MascaraCnpj(CnpjValido(s));
        escola.nome = "Colégio Educação Já";
        escola.descricao = "Mensalidades escolares";
        escola.cpfDependente = d.cpf;
        escola.valorAnual = s.Centavos(600'000, 2'400'000);
        r.push_back(escola);
    }
    // The pension takes 2% to 8% of the yearly pay. It is neither medical nor code "01", which is
    // how MontarDeclaracao recognises it as a pension.
    if (s.Chance(30)) {
        TPagamentoModelo previdencia;
        previdencia.codigo = "36";
        previdencia.ni = MascaraCnpj(CnpjValido(s));
        previdencia.nome = "Previdência Boa Fé S.A.";
        previdencia.descricao = "Contribuições a plano PGBL";
        previdencia.valorAnual = salarioAnual * s.Entre(2, 8) / 100;
        r.push_back(previdencia);
    }
    return r;
}

// The most a taxpayer spends in one of the years an office declares on what
// the cash analysis counts, the floor for living costs included, in cents.
// The yield of fixed-income investments pays for its own growth.
int64_t MaiorGastoAnual(const TPessoa& p) {
    // The dearest single year decides, not the average: the pay is the same in each year and must
    // cover the worst one.
    int64_t maior = 0;
    for (int ano = 2016; ano <= 2026; ++ano) {
        int64_t gasto = 0;
        for (const TBemModelo& b : p.bens)
            if (b.grupo != "04") gasto += std::max<int64_t>(0, b.ValorEm(ano) - b.ValorEm(ano - 1));
        // Counts the full instalment even after the balance has run out, so the result can only be
        // too high for such a year, not too low.
        for (const TDividaModelo& d : p.dividas) gasto += ano > d.anoInicio ? d.pagamentoAnual : 0;
        for (const TPagamentoModelo& m : p.pagamentos) gasto += m.ValorEm(ano);
        maior = std::max(maior, gasto);
    }
    // Twelve months per person: a taxpayer with two dependants adds 151,800 * 12 * 3 = 5,464,800
    // cents.
    constexpr int64_t kPisoMensal = 151'800;  // the rules' default floor per person
    // The donation and the living costs are equal in each year, so they are added once, after the
    // largest year is known.
    return maior + p.doacaoEca + kPisoMensal * 12 * static_cast<int64_t>(p.dependentes.size() + 1);
}

// The position is the slot that CriarPessoa computes from the index. A kind added here gets
// taxpayers without further change, at the cost of some that had no finding before.
constexpr TAchado kAchados[] = {
    TAchado::acDependenteSemCpf,   TAchado::acNiInvalido,   TAchado::acBemReduzido,
    TAchado::acDescoberto,         TAchado::acConsumoBaixo, TAchado::acDespesaMedica,
    TAchado::acDividaSemPagamento,
};

// Draws one taxpayer from a generator of their own, fixed by the seed and the index, so asking for
// more taxpayers leaves the earlier ones as they were. The steps build on each other: dependants
// and pay, then assets and debts, then payments, and last the adjustment of the pay to what all of
// that costs.
TPessoa CriarPessoa(uint64_t semente, int indice) {
    TSorteio s(semente * 1'000'003ull + static_cast<uint64_t>(indice) * 7919ull + 17);
    TPessoa p;
    // Seven in thirty taxpayers have a finding, each kind in turn.
    const int vaga = (indice * 7) % 30;
    // 7 and 30 share no factor, so thirty indices in a row visit each slot once and the seven
    // kinds appear once among them. Index 0 falls in slot 0 (dependant without CPF), index 13 in
    // slot 1, since 91 % 30 = 1, and index 1 in slot 7, which has no finding.
    p.achado = vaga < static_cast<int>(std::size(kAchados)) ? kAchados[vaga] : TAchado::acNenhum;
    p.cpf = CompletarCpf(s.Digitos(9));
    p.nome = NomePessoa(s);
    p.cidade = s.Um(kCidades);
    p.diaNascimento = s.Entre(1, 28), p.mesNascimento = s.Entre(1, 12), p.anoNascimento = s.Entre(1950, 1995);
    p.email = "contribuinte" + std::to_string(indice) + "@exemplo.com.br";
    p.telefone = "9" + s.Digitos(8);
    p.logradouro =
        std::string(s.Chance(50) ? "Rua " : "Avenida ") + s.Um(kPrenomes) + " " + s.Um(kSobrenomes);
    p.numero = std::to_string(s.Entre(1, 3000));
    p.bairro = s.Chance(50) ? "Jardim América" : "Centro Histórico";
    p.cep = s.Digitos(5) + "-" + s.Digitos(3);

    const bool consumoBaixo = p.achado == TAchado::acConsumoBaixo;
    int nDependentes = consumoBaixo ? 3 : s.Entre(0, 3);
    // The finding needs a dependant to act on; without this, back() below could be called on an
    // empty list.
    if (p.achado == TAchado::acDependenteSemCpf) nDependentes = std::max(nDependentes, 1);
    for (int i = 0; i < nDependentes; ++i) {
        TDependenteModelo d;
        d.nome = std::string(s.Um(kPrenomes)) + " " + s.Um(kSobrenomes);
        d.cpf = CompletarCpf(s.Digitos(9));
        // Only the first dependant can get code "11", and the chance is drawn only for that one.
        d.codigo = (i == 0 && s.Chance(50)) ? "11" : "21";
        d.dia = s.Entre(1, 28), d.mes = s.Entre(1, 12), d.ano = s.Entre(2000, 2020);
        p.dependentes.push_back(d);
    }
    // Done before the payments are made, which copy the dependant's CPF. From here on an empty CPF
    // is a valid state that the writing code has to test for.
    if (p.achado == TAchado::acDependenteSemCpf) p.dependentes.back().cpf.clear();

    p.cnpjEmpregador = CnpjValido(s);
    p.nomeEmpregador = s.Um(kEmpresas);
    // Most clients earn a middle-class pay; one in five earns well above it.
    p.salarioMensal = consumoBaixo   ? s.Centavos(450'000, 500'000)
                      : s.Chance(80) ? s.Centavos(350'000, 1'500'000)
                                     : s.Centavos(1'500'000, 4'000'000);
    // The pay as first drawn. It limits the price of recent assets and sizes the debts, and it is
    // not updated when the pay is raised further down.
    const int64_t salarioAnual = p.salarioMensal * 12;

    // Assets of consecutive groups from a point that moves with the taxpayer,
    // so that every group appears across a few taxpayers. One worth more
    // than what a year's pay can save was bought long ago, before the years
    // declared.
    // A family that lives on a modest pay holds a few assets and no company.
    // Most clients hold a few assets; a few hold many.
    const int perfil = s.Entre(1, 100);
    // Of a hundred taxpayers about 70 hold one to four assets, 23 hold five to ten and 7 hold
    // twelve to twenty.
    const int nBens = consumoBaixo   ? s.Entre(6, 9)
                      : perfil <= 70 ? s.Entre(1, 4)
                      : perfil <= 93 ? s.Entre(5, 10)
                                     : s.Entre(12, 20);
    for (int i = 0; i < nBens; ++i) {
        // With index 7 and four assets the positions are 7, 8, 0 and 1, which are groups 08, 99,
        // 01 and 02. With more than nine assets the groups repeat.
        const int posicao = (indice + i) % 9;
        // Position 2 is the company. Skipping it means that such a taxpayer can end up with fewer
        // assets than nBens says.
        if (consumoBaixo && posicao == 2) continue;
        TBemModelo b = BemDoGrupo(posicao, s, p);
        // An asset above 40% of the yearly pay moves to 2000 to 2012, so that its price does not
        // appear as spending in the years MaiorGastoAnual looks at. This must come before the text
        // below is added, because that text states the final year.
        if (b.valorInicial > salarioAnual * 2 / 5 || consumoBaixo) b.anoAquisicao = s.Entre(2000, 2012);
        // Without growth the assets neither use nor release money from year to year, which leaves
        // the low pay as the only thing that stands out.
        if (consumoBaixo) b.taxaMilesimos = 0;
        // Descriptions say how and from whom the asset came, as accountants write them.
        b.discriminacao += ". Adquirido em " + Data(15, 6, b.anoAquisicao) + " de " + NomePessoa(s) +
                           ", CPF " + MascaraCpf(CompletarCpf(s.Digitos(9))) +
                           ", com recursos próprios, conforme documentos arquivados no escritório";
        p.bens.push_back(b);
    }
    // Added on top of the drawn assets, so it comes last in the list and does not disturb the
    // choice of groups.
    if (p.achado == TAchado::acBemReduzido) {
        // A loan to a relative, written down every year as it is repaid.
        TBemModelo emprestimo = BemDoGrupo(4, s, p);
        emprestimo.anoAquisicao = 2010;
        emprestimo.valorInicial = s.Centavos(5'000'000, 9'000'000);
        // 5,000,000 cents become 4,600,000 after one year and 4,232,000 after two. A falling value
        // adds nothing to MaiorGastoAnual, so the pay is not raised because of it.
        emprestimo.taxaMilesimos = -80;
        p.bens.push_back(emprestimo);
    }

    // The finding about unexplained payments gets exactly one debt here; other taxpayers get none,
    // one or two.
    const int nDividas = consumoBaixo ? 0 : (p.achado == TAchado::acDividaSemPagamento ? 1 : s.Entre(0, 2));
    for (int i = 0; i < nDividas; ++i) {
        TDividaModelo d;
        d.codigo = i == 0 ? "12" : "11";
        d.discriminacao = i == 0 ? "Financiamento imobiliário junto à Caixa Econômica Federal"
                                 : "Empréstimo pessoal no banco " + std::string(s.Um(kBancos));
        d.anoInicio = s.Entre(2010, 2020);
        // At most three years of pay, which together with the 15 to 25 years of repayment below
        // keeps the instalment at a fifth of the yearly pay or less.
        d.saldoInicial = std::min<int64_t>(s.Centavos(1'000'000, 40'000'000), 3 * salarioAnual);
        d.pagamentoAnual = d.saldoInicial / s.Entre(15, 25);
        p.dividas.push_back(d);
    }
    if (p.achado == TAchado::acDescoberto) {
        // Instalments far above the declared pay: income left out.
        TDividaModelo d;
        d.codigo = "12";
        d.discriminacao = "Financiamento de imóvel comercial junto ao banco " + std::string(s.Um(kBancos));
        d.anoInicio = 2005;
        // A yearly pay of 6,000,000 gives instalments of 9,000,000. The raise of the pay further
        // down leaves this finding out, otherwise the gap would be closed again.
        d.pagamentoAnual = salarioAnual + salarioAnual / 2;
        // Forty instalments from 2005 keep a balance open until the end of 2044, so the payment
        // stays in full size for exercises up to then.
        d.saldoInicial = d.pagamentoAnual * 40;
        p.dividas.push_back(d);
    }

    p.aluguelMensal = (!consumoBaixo && s.Chance(25)) ? s.Centavos(80'000, 600'000) : 0;
    // Needs a dependant, because MontarDeclaracao assigns this income to the first one without
    // testing the list again.
    p.rendaDependente =
        (!p.dependentes.empty() && !consumoBaixo && s.Chance(30)) ? s.Centavos(1'000'000, 3'000'000) : 0;
    p.pix = s.Chance(40);
    p.doacaoEca = s.Chance(20) ? s.Centavos(10'000, 200'000) : 0;
    // Has to follow the dependants and the pay, which it reads, and precede MaiorGastoAnual, which
    // adds up its result.
    p.pagamentos = PagamentosDaFamilia(s, p);
    if (consumoBaixo) p.pagamentos.resize(2);
    // The first payment is the health plan, present for each taxpayer. The check digits that fit
    // this base do not start with 0, so the number fails a modulo 11 test.
    if (p.achado == TAchado::acNiInvalido) p.pagamentos.front().ni = "11.111.111/1111-00";

    // The pay covers what the taxpayer spends, with room for living costs;
    // what is left after tax and pension is at least 70% of it. A surgery
    // of 35% of the taxable income takes another share.
    if (p.achado != TAchado::acDescoberto && !consumoBaixo) {
        // The share of the gross pay that is available for spending. With a yearly need of
        // 8,400,000 cents, 70 asks for 1,000,000 a month and 35 for 2,000,000, because the surgery
        // added below takes another part and is not yet in the sum.
        const int64_t parcela = p.achado == TAchado::acDespesaMedica ? 35 : 70;
        const int64_t necessario = MaiorGastoAnual(p) * 100 / parcela / 12;
        // Only raises the pay; one that already covers the spending stays as drawn.
        p.salarioMensal = std::max(p.salarioMensal, necessario);
    }
    if (p.achado == TAchado::acDespesaMedica) {
        // Copied from the health plan to take over its company number and the medical flag; the
        // fields that differ are replaced below.
        TPagamentoModelo hospital = p.pagamentos.front();
        hospital.codigo = "10";
        hospital.nome = "Clínica Saúde Plena";
        hospital.descricao = "Cirurgia e internação";
        hospital.cpfDependente.clear();
        // Uses the pay after the raise, since the share must hold for the income that is declared.
        // The yearly adjustment of payments can lift it from 35% to slightly above 36%.
        hospital.valorAnual = (p.salarioMensal * 12 + p.aluguelMensal * 12 + p.rendaDependente) * 35 / 100;
        p.pagamentos.push_back(hospital);
    }
    // Most clients have one paying source; a few, several.
    const int outras = s.Chance(60) ? 0 : (s.Chance(75) ? 1 : s.Entre(2, 5));
    // These companies share the same yearly pay and add none of their own. They are drawn last, so
    // their number changes nothing else about the taxpayer.
    for (int i = 0; i < outras; ++i) p.outrasFontes.emplace_back(CnpjValido(s), s.Um(kEmpresas));
    return p;
}

// Yearly progressive table, in cents.
int64_t ImpostoTabela(int64_t base) {
    struct TFaixa {
        // The upper limit belongs to the bracket, and the rows must stay in ascending order
        // because the first that fits is used.
        int64_t ate;
        int aliquotaMilesimos;
        int64_t deducao;
    };
    // The deduction lets the rate apply to the whole base instead of bracket by bracket. A base of
    // 5,000,000 uses the fourth row: 1,125,000 - 794,217 = 330,783. A base of 3,000,000 gives
    // 225,000 - 202,224 = 22,776.
    static constexpr TFaixa kFaixas[] = {{2'696'320, 0, 0},
                                         {3'391'980, 75, 202'224},
                                         {4'501'260, 150, 456'623},
                                         {5'597'616, 225, 794'217},
                                         {INT64_MAX, 275, 1'074'098}};
    for (const TFaixa& f : kFaixas)
        if (base <= f.ate) return std::max<int64_t>(0, base * f.aliquotaMilesimos / 1000 - f.deducao);
    // Not reached, because the last row accepts whatever value an int64_t can hold.
    return 0;
}

// The fields the index repeats from the declaration's identification.
struct TCamposIndice {
    std::string tipoDeclaracao;  // "0" legal deductions, "1" simplified; empty for a declaration without data
    std::string resultado;       // "IAR", "IAP", "SSI"; empty likewise
    std::string prepreenchida;
    std::string criacao;
    std::string ultimoAcesso;
};

// Three views of one declaration that must agree: the body that goes to the file, the summary
// returned to the caller, and the fields the index repeats. MontarDeclaracao fills them together
// so that none is computed twice.
struct TConteudo {
    std::string xml;  // body in UTF-8, without the XML declaration
    TDeclaranteGerado resumo;
    TCamposIndice indice;
};

// What sets one declaration apart from another of the same taxpayer. GerarInstalacoes copies and
// alters it to get a draft or an original beside the main declaration.
struct TDadosDeclaracao {
    int exercicio = 0;
    std::string numRecibo;
    std::string numReciboRetificado;  // for a rectifying declaration
    std::string numReciboAnterior;    // of the previous exercise's declaration
    // Cuts the declaration down to the taxpayer, an empty sheet of assets and the identification,
    // without totals or a result.
    bool vazia = false;
    // A day in March. The caller adds five to it for later events, so it should not exceed 23 if
    // the date is to exist in each month.
    int diaCriacao = 1;
    // The taxation option: -1 the better one, 0 legal deductions, 1 simplified.
    int opcao = -1;
};

// The company named in a description of quotas: "... quotas de capital da X. Adquirido ...".
std::string NomeDaEmpresa(const std::string& discriminacao) {
    // The added 4 skips " da " itself. Only descriptions of quotas may be passed, since a text
    // without these words would give a meaningless position.
    const size_t inicio = discriminacao.find(" da ") + 4;
    // In "quotas de capital da Comércio São Jorge S.A.. Adquirido em" the search finds the second
    // of the two dots, so the name keeps its own final one.
    return discriminacao.substr(inicio, discriminacao.find(". Adquirido") - inicio);
}

// Sheets the declaration program writes in every file that the office's
// readers do not model: variable income, real-estate funds, rural activity,
// capital gains, estate, definitive departure, income abroad, the cash book,
// instalments and the program's own record of its saves. Most clients leave
// them at zero, as the program writes them; a few trade on the stock market,
// keep a farm or sold something during the year.
std::string FolhasNaoLidas(TSorteio& s, const TPessoa& p, int exercicio) {
    // Used as endings of element names, such as operacoesJaneiro, so they carry no accents or
    // cedilla. MontarDeclaracao has its own list in lower case for the sheets it writes.
    static constexpr const char* kMeses[] = {"Janeiro",  "Fevereiro", "Marco",    "Abril",
                                             "Maio",     "Junho",     "Julho",    "Agosto",
                                             "Setembro", "Outubro",   "Novembro", "Dezembro"};
    // The three traits are drawn for everyone before the first sheet. The amounts that follow from
    // them stay in these sheets: they enter neither the tax nor the summary of the declaration.
    const bool investidor = s.Chance(12);
    const bool rural = s.Chance(6);
    const bool alienou = s.Chance(8);
    std::string x;

    // Variable income: every month of the holder and of the dependants.
    const auto operacoes = [&](const char* colecao, bool comValores) {
        std::string meses;
        for (const char* mes : kMeses) {
            TAtributos a;
            // Only a month with trades draws an amount, which may be a loss. Without comValores no
            // number is taken, so the dependant's half of the sheet does not move the sequence.
            const int64_t resultado = comValores && s.Chance(40) ? s.Centavos(-300'000, 900'000) : 0;
            // The month's tax is 15% of a gain and zero for a loss: 200,000 gives 30,000. A loss
            // is not carried into the next month; those fields stay zero.
            a.D("mercadoVistaAcoes", resultado)
                .Zeros({"mercadoVistaOuro", "mercadoVistaForaBolsa", "mercadoOpcoesAcoes",
                        "mercadoOpcoesOuro", "mercadoFuturoDolar", "mercadoFuturoIndices",
                        "mercadoFuturoJuros", "mercadoTermoAcoes"})
                .D("resultadoLiquidoMes", resultado)
                .Zeros({"resultadoNegativoMesAnterior", "baseCalculoImposto", "prejuizoCompensar"})
                .D("impostoDevidoMes", resultado > 0 ? resultado * 15 / 100 : 0)
                .Zeros({"impostoRetidoMesesAnteriores", "impostoPagoMes"});
            meses += Elemento(("operacoes" + std::string(mes)).c_str(), a);
        }
        return Elemento(colecao, TAtributos().T("cpf", comValores ? MascaraCpf(p.cpf) : ""), meses);
    };
    x += Elemento(
        "rendaVariavel",
        TAtributos().T("tipoItens", "rendavariavel.GanhosLiquidosOuPerdas").Zeros({"totalImpostoPago"}),
        operacoes("rendaVariavelTitular", investidor) + operacoes("rendaVariavelDependente", false));

    const auto fundos = [&](const char* colecao, bool comValores) {
        std::string meses;
        for (const char* mes : kMeses) {
            // Fund results are zero or more, so the tax of one fifth needs no test for a loss.
            const int64_t resultado = comValores && s.Chance(30) ? s.Centavos(0, 200'000) : 0;
            meses += Elemento(("fundos" + std::string(mes)).c_str(),
                              TAtributos()
                                  .D("resultadoLiquido", resultado)
                                  .Zeros({"resultadoNegativoAnterior", "baseCalculo"})
                                  .D("impostoDevido", resultado / 5)
                                  .Zeros({"impostoPago"}));
        }
        return Elemento(colecao, TAtributos(), meses);
    };
    x += Elemento(
        "fundosImobiliarios", TAtributos().Zeros({"totalImpostoDevido", "totalImpostoPago"}),
        fundos("fundosImobiliariosTitular", investidor) + fundos("fundosImobiliariosDependente", false));

    // Rural activity: the property, a year of receipts and expenses, the result.
    std::string mesesRurais;
    // The year's totals are added up from the months as they are written, so the sheet agrees with
    // itself.
    int64_t receita = 0, despesa = 0;
    for (int m = 1; m <= 12; ++m) {
        const int64_t r = rural ? s.Centavos(0, 4'000'000) : 0;
        const int64_t d = rural ? s.Centavos(0, 2'500'000) : 0;
        receita += r, despesa += d;
        mesesRurais += Elemento(
            "mesRural", TAtributos().T("mes", std::to_string(m)).D("receitaBruta", r).D("despesaCusteio", d));
    }
    std::string imovelRural;
    if (rural)
        imovelRural = Elemento("item", TAtributos()
                                           .T("codigoImovel", s.Digitos(13))
                                           .T("nomeImovel", std::string("Fazenda ") + s.Um(kPrenomes))
                                           .T("localizacao", std::string(p.cidade.nome) + "/" + p.cidade.uf)
                                           .T("areaHectares", std::to_string(s.Entre(10, 900)) + ",0")
                                           .D("participacao", 1'000'000)
                                           .T("condicaoExploracao", "Proprietario"));
    // The result is receipts minus expenses and may be negative. For someone without a farm the
    // sheet keeps its full structure with zeros and no property.
    x += Elemento(
        "atividadeRural", TAtributos().T("tipoItens", "rural.AtividadeRural"),
        Elemento("identificacaoImovelRural", TAtributos().T("tipoItens", "rural.ImovelRural"), imovelRural) +
            Elemento("receitasDespesasRural",
                     TAtributos().D("totalReceita", receita).D("totalDespesa", despesa), mesesRurais) +
            Elemento(
                "apuracaoResultadoRural",
                TAtributos()
                    .D("receitaBrutaTotal", receita)
                    .D("despesaCusteioTotal", despesa)
                    .D("resultadoAntesCompensacao", receita - despesa)
                    .Zeros({"prejuizoExerciciosAnteriores", "resultadoAposCompensacao", "opcaoVintePorCento",
                            "resultadoTributavel", "receitaNaoTributavel", "saldoPrejuizoCompensar"})) +
            Elemento("movimentacaoRebanho",
                     TAtributos().Vazios({"especie", "estoqueInicial", "aquisicoes", "nascimentos", "consumo",
                                          "vendas", "perdas", "estoqueFinal"})) +
            Elemento("bensAtividadeRural",
                     TAtributos().T("tipoItens", "rural.BemRural").Zeros({"totalBens"})) +
            Elemento("dividasAtividadeRural",
                     TAtributos().T("tipoItens", "rural.DividaRural").Zeros({"totalDividas"})) +
            Elemento("atividadeRuralExterior", TAtributos().Zeros({"receitaExterior", "despesaExterior",
                                                                   "resultadoExterior", "impostoExterior"})));

    // Capital gains: each kind of sale with its own demonstration.
    const auto alienacao = [&](const char* nome, bool vendeu) {
        // A sale of 10,000,000 has a cost of 7,000,000, a gain of 3,000,000 and a tax of 450,000.
        // For the kinds that did not sell, zero runs through the same formulas, and no date is
        // drawn.
        const int64_t venda = vendeu ? s.Centavos(5'000'000, 60'000'000) : 0;
        const int64_t custo = venda * 7 / 10;
        return Elemento(
            nome, TAtributos()
                      .T("tipoItens", "gcap.Alienacao")
                      .T("dataAlienacao", vendeu ? Data(s.Entre(1, 28), s.Entre(1, 12), exercicio - 1) : "")
                      .D("valorAlienacao", venda)
                      .D("custoAquisicao", custo)
                      .D("ganhoCapital", venda - custo)
                      .Zeros({"reducaoGanho", "ganhoTributavel", "aliquotaMedia"})
                      .D("impostoDevido", (venda - custo) * 15 / 100)
                      .Zeros({"impostoPago", "impostoDiferido"}));
    };
    x += Elemento(
        "ganhosCapital", TAtributos().T("tipoItens", "gcap.GanhosCapital"),
        alienacao("alienacaoBensImoveis", alienou) + alienacao("alienacaoBensMoveis", false) +
            alienacao("alienacaoParticipacoes", false) + alienacao("operacoesMoedaEstrangeira", false) +
            Elemento("consolidacaoGanhosCapital",
                     TAtributos().Zeros({"totalGanhoBrasil", "totalGanhoExterior", "totalImpostoDevido",
                                         "totalImpostoPago", "totalImpostoDiferido"})));

    x += Elemento("espolio", TAtributos()
                                 .T("indicadorEspolio", "N")
                                 .Vazios({"cpfInventariante", "nomeInventariante", "dataFalecimento",
                                          "numeroProcesso", "varaJudicial", "ufInventario", "tipoPartilha"}));
    x += Elemento("saidaDefinitiva", TAtributos()
                                         .T("indicadorSaida", "N")
                                         .Vazios({"dataSaida", "dataCondicaoNaoResidente", "paisResidencia",
                                                  "procuradorNome", "procuradorCpf"}));

    // Income abroad, by kind.
    const auto exterior = [&](const char* nome) {
        return Elemento(nome, TAtributos()
                                  .T("tipoItens", "exterior.RendimentoExterior")
                                  .Zeros({"rendimentoBruto", "ganhoLiquido", "perdaCompensar",
                                          "impostoPagoExterior", "impostoDevido", "baseCalculo"}));
    };
    x += Elemento("rendimentosExterior",
                  TAtributos().Zeros({"totalRendimentosExterior", "totalImpostoExterior"}),
                  exterior("aplicacoesFinanceirasExterior") + exterior("lucrosDividendosExterior") +
                      exterior("entidadesControladas") + exterior("bensEmTrust"));

    x += Elemento("doacoesEfetuadas", TAtributos().T("tipoItens", "doacoes.Doacao").Zeros({"totalDoacoes"}));
    x += Elemento("alimentandos", TAtributos().T("tipoItens", "alimentandos.Alimentando"));

    std::string livro;
    for (const char* mes : kMeses)
        livro += Elemento(("livroCaixa" + std::string(mes)).c_str(),
                          TAtributos().Zeros({"receitas", "despesas", "resultado"}));
    x += Elemento("demonstrativoLivroCaixa", TAtributos().Zeros({"totalReceitas", "totalDespesas"}), livro);

    x += Elemento("informacoesComplementares",
                  TAtributos()
                      .T("possuiConjuge", "N")
                      .Vazios({"cpfConjugeDeclarante", "conjugeDeclaraEmConjunto", "informacoesAdicionais",
                               "numeroDeclaracaoConjuge"})
                      .T("indicadorDebitoAutomatico", s.Chance(30) ? "S" : "N")
                      .T("indicadorMovimentacaoExterior", "N"));

    // Instalments of the tax due: the program writes all eight.
    std::string quotas;
    // Due dates start on the 30th of May and go on with the 28th of June to December, since 4 + q
    // is 12 for the eighth. The 28 exists in each of these months.
    for (int q = 1; q <= 8; ++q)
        quotas += Elemento("quota", TAtributos()
                                        .T("numero", std::to_string(q))
                                        .T("vencimento", Data(q == 1 ? 30 : 28, 4 + q, exercicio))
                                        .D("valor", 0)
                                        .D("juros", 0));
    x += Elemento("parcelamentoImposto", TAtributos().T("quantidadeQuotas", "1").Zeros({"valorQuota"}),
                  quotas);

    // The program's own record of its saves.
    std::string gravacoes;
    // At least one save is recorded. The dates are drawn apart from each other, so they do not
    // have to ascend as the version numbers do.
    const int saves = s.Entre(1, 4);
    for (int g = 0; g < saves; ++g)
        gravacoes +=
            Elemento("gravacao", TAtributos()
                                     .T("data", Data(s.Entre(1, 28), s.Entre(3, 4), exercicio) +
                                                    " 10:" + Dois(s.Entre(0, 59)) + ":00")
                                     .T("versao", std::to_string(exercicio) + ".1." + std::to_string(g))
                                     .T("usuario", "escritorio"));
    // The long digit fields are drawn, not computed: resumoConteudo is not a sum over the content
    // and cannot be used to check it.
    x += Elemento("controleGravacao",
                  TAtributos()
                      .T("versaoPrograma", std::to_string(exercicio) + ".1.0")
                      .T("identificadorInstalacao", s.Digitos(16))
                      .T("resumoConteudo", s.Digitos(32))
                      .T("origemDados", s.Chance(50) ? "PREENCHIDA" : "DIGITADA"),
                  Elemento("historicoGravacao", TAtributos(), gravacoes));
    return x;
}

// The declaration of one taxpayer in one exercise.
TConteudo MontarDeclaracao(const TPessoa& p, const TDadosDeclaracao& dd, uint64_t semente) {
    // Seeded from the seed, the exercise and the CPF as a number, so the same taxpayer and year
    // give the same draws on each call. The rectifying case relies on this to get an original with
    // equal figures. The CPF must be digits only, or std::stoull fails.
    TSorteio s(semente ^ (static_cast<uint64_t>(dd.exercicio) << 32) ^ std::stoull(p.cpf));
    // A declaration tells of the year before its exercise: 2024 covers 2023 and compares it with
    // the end of 2022.
    const int anoBase = dd.exercicio - 1;
    TConteudo c;
    // A reference into the result, so the totals gathered along the way are part of what is
    // returned at the end.
    TDeclaranteGerado& r = c.resumo;
    r.Cpf = p.cpf;
    r.Nome = p.nome;
    r.Exercicio = dd.exercicio;
    r.NumRecibo = dd.numRecibo;

    std::string x;
    const std::string criacao = Data(dd.diaCriacao, 3, dd.exercicio) + " 09:" + Dois(s.Entre(0, 59)) + ":00";
    TAtributos raiz;
    raiz.T("dataHoraSalvamento", Data(s.Entre(1, 28), 4, dd.exercicio) + " 18:30:00")
        .T("utlimoCPFAutenticado", MascaraCpf(p.cpf))
        .T("classeJava", "serpro.ppgd.irpf.DeclaracaoIRPF" + std::to_string(dd.exercicio));

    x += Elemento("contribuinte",
                  TAtributos()
                      .T("dataNascimento", Data(p.diaNascimento, p.mesNascimento, p.anoNascimento))
                      .T("email", p.email)
                      .T("ddd", "11")
                      .T("celular", p.telefone)
                      .T("tipoLogradouro", "RUA")
                      .T("logradouro", p.logradouro)
                      .T("numero", p.numero)
                      .T("complemento", "Bloco “B”")
                      .T("bairro", p.bairro)
                      .T("cep", p.cep)
                      .T("municipio", p.cidade.codigo)
                      .T("nomeMunicipio", p.cidade.nome)
                      .T("uf", p.cidade.uf)
                      .T("pais", "105")
                      .T("nomePais", "BRASIL")
                      .T("exterior", "N")
                      .T("naturezaOcupacao", "12")
                      .T("ocupacaoPrincipal", "212")
                      .T("deficiente", "N"));

    TCamposIndice& campos = c.indice;
    // Drawn once and kept in campos, so that the file's identification and the index entry show
    // the same value.
    campos.prepreenchida = s.Chance(50) ? "1" : "0";
    campos.criacao = criacao;
    campos.ultimoAcesso = Data(28, 4, dd.exercicio) + " 17:45:00";
    TAtributos identificador;
    // Not finished yet: the type and the result are added once the tax is known. An empty
    // declaration leaves without them, which matches the empty fields in its index entry.
    identificador.T("cpf", MascaraCpf(p.cpf))
        .T("nome", p.nome)
        .T("exercicio", std::to_string(dd.exercicio))
        .T("numReciboTransmitido", dd.numRecibo)
        .T("numeroReciboDecAnterior", dd.numReciboAnterior)
        .T("numReciboDecRetif", dd.numReciboRetificado)
        .T("tipoDeclaracaoAES", "A")
        .T("declaracaoRetificadora", dd.numReciboRetificado.empty() ? "0" : "1")
        .T("inNovaDeclaracao", "0")
        .T("prepreenchida", campos.prepreenchida)
        .T("dataCriacao", criacao)
        .T("dataUltimoAcesso", campos.ultimoAcesso);

    // Returns before anything is added up, so counts, totals, type and result stay at their
    // initial values.
    if (dd.vazia) {
        x += Elemento("bens", TAtributos().T("tipoItens", "serpro.ppgd.irpf.bens.Bem"));
        x += Elemento("resumo", TAtributos(), Elemento("identificadorDeclaracao", identificador));
        c.xml = Elemento("classe", raiz, x);
        return c;
    }

    // Dependants.
    std::string itens;
    for (const TDependenteModelo& d : p.dependentes) {
        itens += Elemento("item", TAtributos()
                                      .T("codigo", d.codigo)
                                      .T("cpfDependente", d.cpf.empty() ? "" : MascaraCpf(d.cpf))
                                      .T("nome", d.nome)
                                      .T("dataNascimento", Data(d.dia, d.mes, d.ano))
                                      .T("indMoraComTitular", "S")
                                      .T("indSaidaPaisMesmaData", "N")
                                      .T("racaCor", "1")
                                      .Vazios({"email", "nit", "dddCelular", "celular"})
                                      .T("deficiente", "N"));
    }
    x += Elemento("dependentes", TAtributos().T("tipoItens", "serpro.ppgd.irpf.dependentes.Dependente"),
                  itens);
    r.Dependentes = static_cast<int>(p.dependentes.size());

    // Assets: what the taxpayer had at the end of either year. An asset
    // carried from the previous declaration names its place there, which
    // moves when an asset before it was added or dropped in between.
    itens.clear();
    int indice = 0;
    // Recounts the positions of the previous exercise's file while this one is numbered, so both
    // counters have to run over the same list in the same order.
    int indiceAnterior = 0;
    int64_t rendAplicacoes = 0;
    for (const TBemModelo& b : p.bens) {
        const int64_t anterior = b.ValorEm(anoBase - 1);
        const int64_t atual = b.ValorEm(anoBase);
        // The previous declaration covered the two years before anoBase and listed an asset with a
        // value in either of them, the same rule as the test below. With assets bought in 2010,
        // 2023 and 2012, exercise 2024 numbers them 1, 2 and 3, while the third points back to
        // place 2.
        const bool naAnterior = b.ValorEm(anoBase - 2) != 0 || anterior != 0;
        // Must come before the continue: an asset that has left both years of this declaration
        // still held a place in the previous one.
        if (naAnterior) ++indiceAnterior;
        if (anterior == 0 && atual == 0) continue;
        ++indice;
        TAtributos a;
        a.T("grupo", b.grupo).T("codigo", b.codigo).T("indice", std::to_string(indice));
        // Left out for an asset that had no value at the end of the previous year, instead of
        // pointing to a wrong place.
        if (anterior != 0) a.T("indiceAnterior", std::to_string(indiceAnterior));
        a.T("discriminacao", b.discriminacao)
            .D("valorExercicioAnterior", anterior)
            .D("valorExercicioAtual", atual);
        // Property takes the taxpayer's own address; for other groups the address fields are
        // written but empty.
        const bool imovel = b.grupo == "01";
        a.T("niEmpresa", b.niEmpresa)
            .T("banco", b.banco)
            .T("agencia", b.agencia)
            .T("conta", b.conta)
            .T("dvConta", b.dvConta)
            .T("matricula", b.matricula)
            .T("nomeCartorio", b.nomeCartorio)
            .T("registroBem", b.registroBem)
            .T("cep", imovel ? p.cep : "")
            .T("tipoLogradouro", imovel ? "RUA" : "")
            .T("logradouro", imovel ? p.logradouro : "")
            .T("numero", imovel ? p.numero : "")
            .T("complemento", "")
            .T("bairro", imovel ? p.bairro : "")
            .T("municipio", imovel ? p.cidade.codigo : "")
            .T("nomeMunicipio", imovel ? p.cidade.nome : "")
            .T("uf", imovel ? p.cidade.uf : "")
            .T("areaTotal", b.areaTotal)
            .T("unidade", imovel ? "M2" : "")
            .T("iptu", imovel ? s.Digitos(10) : "")
            .T("cib", "")
            .T("cno", "")
            .T("cpfBeneficiario", "")
            .T("tipo", "T")
            .T("bemPertenceADependente", "N")
            .T("codigoNegociacao", b.codigoNegociacao)
            .T("negociadoBolsa", b.codigoNegociacao.empty() ? "" : "N")
            .T("dataAquisicao", Data(15, 6, b.anoAquisicao))
            .T("pais", "105")
            .T("nomePais", "BRASIL")
            .Zeros({"lucroPrejuizo", "impostoPagoExterior", "rendimentoBruto"});
        // Any text in this field marks the asset as revalued, so it is written only then.
        if (b.reavaliado && anoBase >= b.anoAquisicao + 3) a.T("atualizadoValorBem", "S");
        itens += Elemento("item", a);
        // One entry per listed asset, in file order and with repetitions, so its length equals
        // r.Bens.
        r.GruposBens.push_back(b.grupo);
        r.TotalBensAnterior += anterior;
        r.TotalBensAtual += atual;
        // The rise of a fixed-income investment becomes income taxed at source, which explains
        // where the larger value comes from.
        if (b.grupo == "04" && atual > anterior) rendAplicacoes += atual - anterior;
    }
    r.Bens = indice;
    x += Elemento("bens",
                  TAtributos()
                      .T("tipoItens", "serpro.ppgd.irpf.bens.Bem")
                      .D("totalExercicioAnterior", r.TotalBensAnterior)
                      .D("totalExercicioAtual", r.TotalBensAtual)
                      .T("totalItens", std::to_string(indice))
                      .T("ultimoIndiceGerado", std::to_string(indice)),
                  itens);

    // Debts.
    itens.clear();
    int64_t pagoDividas = 0;
    for (const TDividaModelo& d : p.dividas) {
        const int64_t anterior = d.SaldoEm(anoBase - 1);
        const int64_t atual = d.SaldoEm(anoBase);
        // A debt leaves the file the year after it is paid off; in the year of the last payment
        // the previous balance still keeps it listed.
        if (anterior == 0 && atual == 0) continue;
        // Nothing is paid in the year the debt begins. The last payment is only what was still
        // owed: 100,000 left with instalments of 300,000 gives 100,000.
        int64_t pago = anoBase > d.anoInicio ? std::min(anterior, d.pagamentoAnual) : 0;
        // Half the instalments left out: the fall of the balance is not explained.
        if (p.achado == TAchado::acDividaSemPagamento && r.Dividas == 0) pago /= 2;
        // Raised after the test above, which uses zero to pick the first listed debt, and before
        // the item is written, whose index starts at 1.
        ++r.Dividas;
        itens += Elemento("item", TAtributos()
                                      .T("codigo", d.codigo)
                                      .T("indice", std::to_string(r.Dividas))
                                      .T("discriminacao", d.discriminacao)
                                      .D("valorExercicioAnterior", anterior)
                                      .D("valorExercicioAtual", atual)
                                      .D("valorPgtoAnual", pago));
        r.TotalDividasAnterior += anterior;
        r.TotalDividasAtual += atual;
        pagoDividas += pago;
    }
    x += Elemento("dividas",
                  TAtributos()
                      .T("tipoItens", "serpro.ppgd.irpf.dividas.Divida")
                      .D("totalExercicioAnterior", r.TotalDividasAnterior)
                      .D("totalExercicioAtual", r.TotalDividasAtual)
                      .D("totalPgtoAnual", pagoDividas)
                      .T("ultimoIndiceGerado", std::to_string(r.Dividas)),
                  itens);

    // Payments: health, education and private pension, as the declaration
    // program writes them, with every field of the sheet.
    itens.clear();
    int64_t medicas = 0, instrucao = 0, previdenciaPrivada = 0;
    int nPagamentos = 0;
    for (const TPagamentoModelo& m : p.pagamentos) {
        const int64_t valor = m.ValorEm(anoBase);
        // The flag decides first, then code "01" for schooling, and the rest counts as private
        // pension. A new kind of payment therefore needs a branch of its own, or it would be
        // deducted as pension.
        if (m.medica)
            medicas += valor;
        else if (m.codigo == "01")
            instrucao += valor;
        else
            previdenciaPrivada += valor;
        ++nPagamentos;
        itens += Elemento("item",
                          TAtributos()
                              .T("codigo", m.codigo)
                              .T("indice", std::to_string(nPagamentos))
                              .T("tipo", m.cpfDependente.empty() ? "T" : "D")
                              .T("dependenteOuAlimentando", m.cpfDependente.empty() ? "" : "D")
                              .T("cpfDependente", m.cpfDependente.empty() ? "" : MascaraCpf(m.cpfDependente))
                              .T("cpfAlimentando", "")
                              .D("valorPago", valor)
                              .D("parcelaNaoDedutivel", 0)
                              .T("niBeneficiario", m.ni)
                              .T("nomeBeneficiario", m.nome)
                              .T("nitEmpregadoDomestico", "")
                              .T("pais", "105")
                              .T("descricao", m.descricao)
                              .T("contribuinteEnte", "N"));
    }
    r.Pagamentos = nPagamentos;
    x += Elemento("pagamentos",
                  TAtributos()
                      .T("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento")
                      .D("totalDespesasMedicas", medicas)
                      .D("totalDeducoesInstrucao", instrucao)
                      .D("totalPensao", 0)
                      .D("totalPensaoCartoral", 0)
                      .D("totalContribEmpregadoDomestico", 0)
                      .D("totalContribuicaoPreviPrivada", previdenciaPrivada)
                      .D("totalContribuicaoFunpresp", 0)
                      .T("ultimoIndiceGerado", std::to_string(nPagamentos)),
                  itens);

    // Income from the employer, and from a company for the first dependant.
    const int64_t salarioAnual = p.salarioMensal * 12;
    // Nine percent of the pay up to a fixed yearly maximum: a pay of 6,000,000 gives 540,000, and
    // from about 12,222,223 the amount stays at 1,100,000.
    const int64_t inss = std::min<int64_t>(salarioAnual * 9 / 100, 1'100'000);
    // The table applies to the pay after the pension contribution: 6,000,000 - 540,000 =
    // 5,460,000, which gives 1,228,500 - 794,217 = 434,283.
    const int64_t irrf = ImpostoTabela(salarioAnual - inss);
    // One twelfth of the same yearly tax, 36,190 in that example. It is reported beside the main
    // withholding and is not part of the tax paid that is compared with the tax due.
    const int64_t irrf13 = ImpostoTabela(p.salarioMensal * 12 - inss) / 12;
    // The year's pay, split among the sources: the employer's share first,
    // the others' equal parts, so that the items add up to the totals.
    std::string fontes;
    const int64_t nFontes = 1 + static_cast<int64_t>(p.outrasFontes.size());
    for (int64_t f = 0; f < nFontes; ++f) {
        // Others get the truncated quotient and the first source gets the remainder as well: 1,000
        // among three is 334, 333 and 333. Splitting each total this way keeps the items equal to
        // the totals to the cent.
        const auto parte = [&](int64_t total) {
            return f == 0 ? total - total / nFontes * (nFontes - 1) : total / nFontes;
        };
        // Source 0 is the employer, so the list of other sources is read one place lower.
        const std::string cnpj = f == 0 ? p.cnpjEmpregador : p.outrasFontes[static_cast<size_t>(f - 1)].first;
        const std::string nome =
            f == 0 ? p.nomeEmpregador : p.outrasFontes[static_cast<size_t>(f - 1)].second;
        fontes += Elemento("item", TAtributos()
                                       .T("NIFontePagadora", MascaraCnpj(cnpj))
                                       .T("nomeFontePagadora", nome)
                                       .D("rendRecebidoPJ", parte(salarioAnual))
                                       .D("contribuicaoPrevOficial", parte(inss))
                                       .D("impostoRetidoFonte", parte(irrf))
                                       .D("decimoTerceiro", parte(p.salarioMensal))
                                       .D("IRRFDecimoTerceiro", parte(irrf13)));
    }
    r.FontesPagadoras = static_cast<int>(nFontes);
    std::string colecoes = Elemento("colecaoRendPJTitular",
                                    TAtributos()
                                        .T("tipoItens", "serpro.ppgd.irpf.rendpj.RendPJTitular")
                                        .T("niMaiorFontePagadora", MascaraCnpj(p.cnpjEmpregador))
                                        .D("totaisRendRecebidoPJ", salarioAnual)
                                        .D("totaisContribuicaoPrevOficial", inss)
                                        .D("totaisImpostoRetidoFonte", irrf)
                                        .D("totaisDecimoTerceiro", p.salarioMensal)
                                        .D("totaisIRRFDecimoTerceiro", irrf13),
                                    fontes);
    std::string dependentePJ;
    // A positive amount guarantees a dependant, see CriarPessoa. The payer is the holder's
    // employer, and no withheld tax is written for this income.
    if (p.rendaDependente > 0) {
        const TDependenteModelo& d = p.dependentes.front();
        dependentePJ = Elemento("item", TAtributos()
                                            .T("niFontePagadora", MascaraCnpj(p.cnpjEmpregador))
                                            .T("nomeFontePagadora", p.nomeEmpregador)
                                            .D("rendRecebidoPJ", p.rendaDependente)
                                            .T("cpfDependente", d.cpf.empty() ? "" : MascaraCpf(d.cpf))
                                            .T("nomeDependente", d.nome)
                                            .T("dependenteSaiuPaisMesmaDataDeclarante", "N"));
    }
    colecoes += Elemento("colecaoRendPJDependente",
                         TAtributos()
                             .T("tipoItens", "serpro.ppgd.irpf.rendpj.RendPJDependente")
                             .D("totaisRendRecebidoPJ", p.rendaDependente),
                         dependentePJ);
    x += Elemento("rendPJ", TAtributos().D("totalRendRecebPessoaJuridica", salarioAnual + p.rendaDependente),
                  colecoes);

    // Income from individuals, month by month: every month is written, with
    // the rents and their monthly tax when there are any.
    static constexpr const char* kMeses[] = {"janeiro",  "fevereiro", "marco",    "abril",
                                             "maio",     "junho",     "julho",    "agosto",
                                             "setembro", "outubro",   "novembro", "dezembro"};
    // Writes one month; the tax appears both as due and as paid, so the monthly sheet shows
    // nothing open.
    const auto mes = [&](const char* nome, int64_t aluguel, int64_t imposto) {
        return Elemento(nome, TAtributos()
                                  .D("alugueis", aluguel)
                                  .D("carneLeao", imposto)
                                  .D("darfPago", imposto)
                                  .T("numDependentes", std::to_string(p.dependentes.size()))
                                  .Zeros({"pessoaFisica", "exterior", "outros", "previdencia", "dependentes",
                                          "pensao", "livroCaixa", "impostoPagoCompensarExterior"}));
    };
    // Takes its argument by value and returns a copy, because Zeros hands back a reference to the
    // local object, which would not survive the call.
    const auto totaisRendPF = [](TAtributos a) {
        return a.Zeros({"totalPessoaFisica", "totalExterior", "totalOutros", "totalPrevidencia",
                        "totalDependentes", "totalPensao", "totalLivroCaixa",
                        "totalImpostoPagoExteriorCompensar"});
    };
    std::string meses, mesesDependente;
    int64_t carneLeao = 0;
    // 7.5% of the rent, truncated per month. The yearly figure is the sum of twelve such amounts,
    // so it equals what the months show: a rent of 100,000 gives 7,500 a month and 90,000 a year.
    const int64_t impostoMensal = p.aluguelMensal * 75 / 1000;
    for (const char* nome : kMeses) {
        carneLeao += impostoMensal;
        meses += mes(nome, p.aluguelMensal, impostoMensal);
        mesesDependente += mes(nome, 0, 0);
    }
    const int64_t alugueis = p.aluguelMensal * 12;
    x += Elemento("rendPFTitular",
                  totaisRendPF(TAtributos().D("totalAlugueis", alugueis).D("totalDarfPago", carneLeao)),
                  meses);
    x += Elemento("rendPFDependente", totaisRendPF(TAtributos().Zeros({"totalAlugueis", "totalDarfPago"})),
                  mesesDependente);

    // Exempt income: dividends of the company of group 03, with its table.
    int64_t lucros = 0;
    std::string quadroLucros;
    for (const TBemModelo& b : p.bens) {
        // A company that has no value in the covered year pays nothing, so each row of the table
        // belongs to an asset declared in the same file.
        if (b.grupo != "03" || b.ValorEm(anoBase) == 0) continue;
        // Dividends are a tenth of the declared value of the quotas, and the rows add up to
        // lucroRecebido.
        const int64_t v = b.ValorEm(anoBase) / 10;
        lucros += v;
        quadroLucros += Elemento("item", TAtributos()
                                             .T("cnpjEmpresa", b.niEmpresa)
                                             .T("nomeFonte", NomeDaEmpresa(b.discriminacao))
                                             .T("tipoBeneficiario", "Titular")
                                             .D("valor", v));
    }
    const int64_t poupanca = s.Chance(50) ? s.Centavos(1'000, 200'000) : 0;
    const int64_t totalIsentos = lucros + poupanca;
    x += Elemento(
        "rendIsentos",
        TAtributos()
            .D("total", totalIsentos)
            .D("lucroRecebido", lucros)
            .D("poupanca", poupanca)
            .Zeros({"restituicaoImpostoRendaAnosAnteriores", "pensao", "parcIsentaAposentadoria",
                    "indenizacoes", "bolsaEstudos", "transferencias", "ganhosCapitalOuro",
                    "ganhosLiquidosAcoes", "lucroAlienacao", "rendSocio", "outros"}),
        quadroLucros.empty() ? "" : Elemento("lucroRecebidoQuadroAuxiliar", TAtributos(), quadroLucros));

    // The thirteenth salary, equal to one month's pay, and the yield of the investments. Neither
    // enters the taxable income below.
    const int64_t totalExclusiva = p.salarioMensal + rendAplicacoes;
    x += Elemento("rendTributacaoExclusiva",
                  TAtributos()
                      .D("total", totalExclusiva)
                      .D("decimoTerceiro", p.salarioMensal)
                      .D("rendAplicacoes", rendAplicacoes)
                      .Zeros({"decimoTerceiroDependentes", "jurosCapitalProprio", "ganhosCapital",
                              "ganhosRendaVariavel", "participacaoLucrosResultados", "lei14754", "outros",
                              "rraTitular", "rraDependentes"}),
                  rendAplicacoes == 0 ? ""
                                      : Elemento("rendAplicacoesQuadroAuxiliar", TAtributos(),
                                                 Elemento("item", TAtributos()
                                                                      .T("cnpjEmpresa", "00.000.000/0001-91")
                                                                      .T("nomeFonte", "Banco do Brasil S.A.")
                                                                      .T("tipoBeneficiario", "Titular")
                                                                      .D("valor", rendAplicacoes))));

    x += Elemento("impostoPago",
                  TAtributos()
                      .D("impostoRetidoFonteTitular", irrf)
                      .D("impostoRetidoFonteDependentes", 0)
                      .D("carneLeaoTitular", carneLeao)
                      .Zeros({"impostoRetidoFonte", "carneLeaoDependentes", "impostoComplementar",
                              "impostoPagoExterior", "limiteImpPagoExterior", "impostoDevidoComRendExterior",
                              "impostoDevidoSemRendExterior"}));
    // Sheets this office's clients leave empty, present in every file.
    x += Elemento(
        "rendPJComExigibilidade", TAtributos(),
        Elemento("colecaoRendPJComExigibilidadeTitular",
                 TAtributos()
                     .T("tipoItens", "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidade")
                     .Zeros({"totaisRendPJExigSuspensa", "totaisDepositoJudicial"})) +
            Elemento("colecaoRendPJComExigibilidadeDependente",
                     TAtributos()
                         .T("tipoItens", "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidade")
                         .Zeros({"totaisRendPJExigSuspensa", "totaisDepositoJudicial"})));
    x += Elemento(
        "rendAcm", TAtributos().D("totalRendRecebAcumuladamente", 0),
        Elemento("colecaoRendAcmTitular",
                 TAtributos()
                     .T("tipoItens", "serpro.ppgd.irpf.rendacm.RendAcm")
                     .Zeros({"totaisRendRecebido", "totaisImpostoRetidoFonte",
                             "totaisContribuicaoPrevOficial", "totaisJuros", "totaisPensaoAlimenticia"})) +
            Elemento("colecaoRendAcmDependente", TAtributos()
                                                     .T("tipoItens", "serpro.ppgd.irpf.rendacm.RendAcm")
                                                     .Zeros({"totaisRendRecebido", "totaisImpostoRetidoFonte",
                                                             "totaisContribuicaoPrevOficial", "totaisJuros",
                                                             "totaisPensaoAlimenticia"})));

    // The two options; the better one is chosen.
    const int64_t rendTributaveis = salarioAnual + p.rendaDependente + alugueis;
    const int64_t deducaoDependentes = 227'508 * static_cast<int64_t>(p.dependentes.size());
    // The limit is per person but applied to the sum: with two dependants up to 1,068,450 counts,
    // even if one school alone took all of it.
    const int64_t instrucaoDedutivel =
        std::min<int64_t>(instrucao, 356'150 * (1 + static_cast<int64_t>(p.dependentes.size())));
    // At most 12% of the taxable income counts; the payments sheet still shows the full amount.
    const int64_t previdenciaDedutivel = std::min<int64_t>(previdenciaPrivada, rendTributaveis * 12 / 100);
    const int64_t deducoes = inss + deducaoDependentes + medicas + instrucaoDedutivel + previdenciaDedutivel;
    // Large deductions can exceed the income, and the base then stays at zero.
    const int64_t baseCompleta = std::max<int64_t>(0, rendTributaveis - deducoes);
    // One fifth of the income replaces the deductions, up to a maximum reached at an income of
    // 8,377,170 cents.
    const int64_t desconto = std::min<int64_t>(rendTributaveis / 5, 1'675'434);
    const int64_t baseSimplificada = std::max<int64_t>(0, rendTributaveis - desconto);
    // Tax already paid: withheld from the pay plus the monthly tax on rents, which count twelve
    // months each.
    const int64_t pago = irrf + carneLeao;
    const int64_t impostoCompleta = ImpostoTabela(baseCompleta);
    const int64_t impostoSimplificada = ImpostoTabela(baseSimplificada);
    // A negative opcao takes the lower tax, and a tie goes to the legal deductions. With 0 or 1
    // the caller forces the choice, which is how the draft beside a transmitted declaration gets
    // the other type.
    const bool completa = dd.opcao < 0 ? impostoCompleta <= impostoSimplificada : dd.opcao == 0;
    const int64_t devido = completa ? impostoCompleta : impostoSimplificada;
    // Of refund and balance due at most one is above zero: with 500,000 paid and 434,283 due the
    // refund is 65,717 and the balance 0.
    const int64_t restituir = std::max<int64_t>(0, pago - devido);
    const int64_t pagar = std::max<int64_t>(0, devido - pago);
    const char* resultado = restituir > 0 ? "IAR" : (pagar > 0 ? "IAP" : "SSI");
    campos.tipoDeclaracao = completa ? "0" : "1";
    campos.resultado = resultado;
    // Has to happen before the summary below is built, because Elemento copies the attributes as
    // they are at that moment.
    identificador.T("tipoDeclaracao", campos.tipoDeclaracao).T("resultadoDeclaracao", resultado);
    r.TotalRendimentos = rendTributaveis + totalIsentos + totalExclusiva;

    TAtributos calculo;
    // The effective rate is truncated to a whole percent, so 5.5% is written as "5,00", and the
    // test for a positive income avoids a division by zero.
    calculo.D("totalResultadosTributaveis", rendTributaveis)
        .D("baseCalculo", completa ? baseCompleta : baseSimplificada)
        .D("imposto", devido)
        .D("impostoDevido", devido)
        .D("descontoSimplificado", completa ? 0 : desconto)
        .D("totalImpostoPago", pago)
        .D("impostoRestituir", restituir)
        .D("saldoImpostoPagar", pagar)
        .D("impostoRetidoFonteTitular", irrf)
        .D("rendPJRecebidoTitular", salarioAnual)
        .D("rendPJRecebidoDependentes", p.rendaDependente)
        .D("impostoRetidoFonteDependentes", 0)
        .D("deducaoIncentivo", completa ? p.doacaoEca : 0)
        .T("aliquotaEfetiva",
           rendTributaveis > 0 ? std::to_string(devido * 100 / rendTributaveis) + ",00" : "0,00")
        .Zeros({"impostoDevidoRRA", "impostoDevidoLei14754", "impostoPagoExterior"});
    // Bank details exist only when there is something to refund; with pix the bank and branch are
    // written empty and only the kind of account differs.
    if (restituir > 0) {
        if (p.pix)
            calculo.T("banco", "").T("agencia", "").T("tipoConta", "4");
        else
            calculo.T("banco", "001").T("agencia", "1234").T("contaCredito", "123456-7").T("tipoConta", "1");
    }
    const std::string resumo =
        Elemento(
            "outrasInformacoes",
            TAtributos()
                .D("bensDireitosExercicioAnterior", r.TotalBensAnterior)
                .D("bensDireitosExercicioAtual", r.TotalBensAtual)
                .D("dividasOnusReaisExercicioAnterior", r.TotalDividasAnterior)
                .D("dividasOnusReaisExercicioAtual", r.TotalDividasAtual)
                .D("rendIsentosNaoTributaveis", totalIsentos)
                .D("rendIsentosTributacaoExclusiva", totalExclusiva)
                .D("totalImpostoRetidoNaFonte", irrf)
                .Zeros({"rendTributaveisExigibilidadeSuspensa", "totalDoacoesCampanhasEleitorais",
                        "depositosJudiciais", "impostoDevidoGCAP", "impostoPagoGCAP", "impostoDiferidoGCAP",
                        "impostoDevidoRendaVariavel", "impostoPagoSobreRendaVariavel", "impostoDevidoGCME",
                        "impostoPagoME", "impostoEspecie"})) +
        Elemento("calculoImposto", calculo) +
        Elemento("rendimentosTributaveisDeducoes",
                 TAtributos()
                     .D("totalRendimentos", rendTributaveis)
                     .D("totalDeducoes", completa ? deducoes : desconto)
                     .D("rendRecebidoPJTitular", salarioAnual)
                     .D("rendRecebidoPJDependentes", p.rendaDependente)
                     .D("dependentes", deducaoDependentes)
                     .D("despesasMedicas", medicas)
                     .D("despesasInstrucao", instrucaoDedutivel)
                     .D("previdencia", completa ? previdenciaDedutivel : 0)
                     .Zeros({"livroCaixa", "pensaoAlimenticia", "pensaoCartoral", "rendTributavelAR"})
                     .D("previdenciaOficial", completa ? inss : 0)) +
        Elemento("identificadorDeclaracao", identificador);
    x += Elemento("resumo", TAtributos(), resumo);

    // Both options are worked out against the same tax paid, whichever was chosen, so the sheet
    // lets a reader check the choice.
    const int64_t restC = std::max<int64_t>(0, pago - impostoCompleta);
    const int64_t pagC = std::max<int64_t>(0, impostoCompleta - pago);
    const int64_t restS = std::max<int64_t>(0, pago - impostoSimplificada);
    const int64_t pagS = std::max<int64_t>(0, impostoSimplificada - pago);
    x += Elemento("comparativo", TAtributos()
                                     .D("totalRendTribCompleta", rendTributaveis)
                                     .D("totalRendTribSimplificada", rendTributaveis)
                                     .D("baseCalcCompleta", baseCompleta)
                                     .D("baseCalcSimplificada", baseSimplificada)
                                     .D("impRestituirCompleta", restC)
                                     .D("impRestituirSimplificada", restS)
                                     .D("saldoPagarCompleta", pagC)
                                     .D("saldoPagarSimplificada", pagS));
    // Shares the generator with this method. Coming after the other draws, it can take more or
    // fewer numbers without changing the figures of the sheets above.
    x += FolhasNaoLidas(s, p, dd.exercicio);
    x += Elemento("doacoes", TAtributos().D("totalDeducaoIncentivo", p.doacaoEca));
    x += Elemento("doacoesEleitorais", TAtributos().D("totalDoacoes", 0));
    x += Elemento("colecaoEstatutoIdoso",
                  TAtributos().Zeros({"totalDeducaoIncentivoBruto", "totalDeducaoIncentivoLiquido"}));
    x += Elemento("colecaoEstatutoCriancaAdolescente", TAtributos()
                                                           .D("totalDeducaoIncentivoBruto", p.doacaoEca)
                                                           .D("totalDeducaoIncentivoLiquido", p.doacaoEca));
    c.xml = Elemento("classe", raiz, x);
    // The totals were summed in cents; the summary holds the model's four decimal places.
    for (int64_t* total : {&r.TotalBensAnterior, &r.TotalBensAtual, &r.TotalDividasAnterior,
                           &r.TotalDividasAtual, &r.TotalRendimentos})
        *total *= 100;
    return c;
}

// ---- Files of one exercise ----

std::string NumeroRecibo(TSorteio& s) {
    // Ten digits whose first is not zero, so a drawn number cannot be mistaken for the ten zeros
    // that the index uses for a declaration not sent.
    return std::to_string(s.Entre(1, 9)) + s.Digitos(9);
}

// For 2024 the name ends in -IRPF-A-2024-2023 and then -ORIGI.REC or -RETIF.REC. An original and
// its rectification can therefore lie in the same folder.
std::string NomeRecibo(const std::string& cpf, int exercicio, bool retificadora) {
    return cpf + "-IRPF-A-" + std::to_string(exercicio) + "-" + std::to_string(exercicio - 1) +
           (retificadora ? "-RETIF.REC" : "-ORIGI.REC");
}

// A receipt: a header line, the RC record (number in positions 3 to 13,
// date-time ddmmyyyyhhnnss in 17 to 30) and a trailer.
std::string TextoRecibo(const std::string& cpf, const std::string& numero, int dia, int mes, int ano) {
    std::string numero11 = numero;
    // Ten digits get one trailing space. Without the fixed width the date and time after it would
    // leave their columns.
    numero11.resize(11, ' ');
    // Day, month, four-digit year, the fixed time 1530 and two digits for the seconds make the 14
    // characters of the date. The year must have four digits, which the range check in
    // GerarInstalacoes guarantees.
    return "HDIRPF" + std::to_string(ano) + cpf + "\r\n" + "RC" + numero11 + "000" + Dois(dia) + Dois(mes) +
           std::to_string(ano) + "1530" + Dois(dia % 60) + cpf + "\r\n" + "T9" + std::string(20, '0') +
           "\r\n";
}

// The index entry of one declaration, with the same identification the file holds.
std::string EntradaIndice(const TPessoa& p, const TDadosDeclaracao& dd, const TCamposIndice& campos,
                          bool cpfComMascara) {
    // A declaration not sent has ten zeros as receipt here, while the file itself holds an empty
    // text. The CPF comes with or without punctuation, so a reader has to compare digits.
    return Elemento("item", TAtributos()
                                .T("cpf", cpfComMascara ? MascaraCpf(p.cpf) : p.cpf)
                                .T("nome", p.nome)
                                .T("exercicio", std::to_string(dd.exercicio))
                                .T("numReciboTransmitido", dd.numRecibo.empty() ? "0000000000" : dd.numRecibo)
                                .T("numeroReciboDecAnterior", dd.numReciboAnterior)
                                .T("numReciboDecRetif", dd.numReciboRetificado)
                                .T("tipoDeclaracao", campos.tipoDeclaracao)
                                .T("tipoDeclaracaoAES", "A")
                                .T("resultadoDeclaracao", campos.resultado)
                                .T("declaracaoRetificadora", dd.numReciboRetificado.empty() ? "0" : "1")
                                .T("inNovaDeclaracao", "0")
                                .T("prepreenchida", campos.prepreenchida)
                                .T("dataCriacao", campos.criacao)
                                .T("dataUltimoAcesso", campos.ultimoAcesso)
                                .T("transmitida", dd.numRecibo.empty() ? "0" : "1"));
}

// The position is the slot computed in GerarInstalacoes. With fewer taxpayers than entries the
// later situations do not occur.
constexpr TCasoGerado kSituacoes[] = {
    TCasoGerado::cgVazia,
    TCasoGerado::cgSemArquivo,
    TCasoGerado::cgXmlInvalido,
    TCasoGerado::cgIlegivel,
    TCasoGerado::cgDuplicada,
    TCasoGerado::cgRetificadora,
    TCasoGerado::cgReciboSemArquivo,
    TCasoGerado::cgReciboSemIndice,
};

}  // namespace

std::string NomeCasoGerado(TCasoGerado caso) {
    switch (caso) {
        case TCasoGerado::cgLida:
            return "lida";
        case TCasoGerado::cgVazia:
            return "vazia";
        case TCasoGerado::cgSemArquivo:
            return "sem-arquivo";
        case TCasoGerado::cgXmlInvalido:
            return "xml-invalido";
        case TCasoGerado::cgIlegivel:
            return "ilegivel";
        case TCasoGerado::cgDuplicada:
            return "duplicada";
        case TCasoGerado::cgRetificadora:
            return "retificadora";
        case TCasoGerado::cgReciboSemArquivo:
            return "recibo-sem-arquivo";
        case TCasoGerado::cgReciboSemIndice:
            return "recibo-sem-indice";
    }
    // Reached only by a value outside the enumerators listed, for example one added to the type
    // without a name here.
    return "?";
}

// The second digit is computed over ten digits, the first check digit included, so the two steps
// cannot be swapped. 123456789 becomes 1234567890 and then 12345678909. Exactly nine digits are
// expected.
std::string CompletarCpf(const std::string& noveDigitos) {
    std::string cpf = noveDigitos;
    cpf += DigitoVerificador(cpf, 10);
    cpf += DigitoVerificador(cpf, 11);
    return cpf;
}

// Creates one folder per exercise below destino and returns the places and the expected content of
// each declaration. The exercises are checked before the first folder is made, but a write error
// later on leaves what was already written in place.
TResultadoGerador GerarInstalacoes(const fs::path& destino, const TOpcoesGerador& opcoes) {
    std::vector<int> exercicios = opcoes.Exercicios;
    // Ascending order matters beyond neatness: each declaration cites the receipt of the exercise
    // handled before it, and the position decides encodings and situations. Duplicates must go,
    // since a second pass would write into the same folder.
    std::sort(exercicios.begin(), exercicios.end());
    exercicios.erase(std::unique(exercicios.begin(), exercicios.end()), exercicios.end());
    for (int e : exercicios) {
        if (e < 2000 || e > 2100)
            throw std::runtime_error("exercicio fora de 2000 a 2100: " + std::to_string(e));
        // Refuses to mix with existing data, so a second run into the same place stops here unless
        // the folders were removed.
        if (fs::exists(destino / ("IRPF" + std::to_string(e))))
            throw std::runtime_error("a pasta " + (destino / ("IRPF" + std::to_string(e))).string() +
                                     " ja existe; escolha outro destino");
    }
    // Zero is accepted: the loop over taxpayers, with its division by their number, does not run,
    // and each exercise gets an index without entries.
    if (opcoes.Declarantes < 0) throw std::runtime_error("numero de declarantes negativo");

    std::vector<TPessoa> pessoas;
    // Made before the loop over exercises, so that all of them describe the same people with the
    // same assets.
    for (int i = 0; i < opcoes.Declarantes; ++i) pessoas.push_back(CriarPessoa(opcoes.Semente, i));

    TResultadoGerador resultado;
    // Each declaration names the receipt of the taxpayer's previous one.
    std::vector<std::string> recibosAnteriores(pessoas.size());
    for (size_t k = 0; k < exercicios.size(); ++k) {
        const int exercicio = exercicios[k];
        // Used for creation days and receipt numbers only. The content of a declaration comes from
        // the generator inside MontarDeclaracao, so these draws do not alter it.
        TSorteio s(opcoes.Semente * 31 + static_cast<uint64_t>(exercicio));
        TInstalacaoGerada inst;
        inst.Exercicio = exercicio;
        inst.Raiz = destino / ("IRPF" + std::to_string(exercicio));
        const fs::path dados = inst.Raiz / "aplicacao" / "dados";
        const fs::path transmitidas = inst.Raiz / "transmitidas";
        fs::create_directories(dados);
        fs::create_directories(transmitidas);
        fs::create_directories(inst.Raiz / "gravadas");
        inst.ArquivoIndice = dados / "iddeclaracoes.xml";
        // The index alternates between the two encodings from one exercise to the next, so a
        // reader meets both as soon as there are two.
        inst.CodificacaoIndice = k % 2 == 0 ? "ISO-8859-1" : "UTF-8";

        std::string indice;
        for (int i = 0; i < opcoes.Declarantes; ++i) {
            const TPessoa& p = pessoas[static_cast<size_t>(i)];
            // The situations move on by three slots per exercise: with twenty taxpayers the first
            // one is empty in the first exercise, unreadable in the second and without a receipt
            // file in the third.
            const int vaga = (i + 3 * static_cast<int>(k)) % opcoes.Declarantes;
            const TCasoGerado caso = (opcoes.Situacoes && vaga < static_cast<int>(std::size(kSituacoes)))
                                         ? kSituacoes[vaga]
                                         : TCasoGerado::cgLida;
            static constexpr const char* kCodificacoes[] = {"ISO-8859-1", "UTF-8", "UTF-8 BOM",
                                                            "windows-1252"};
            // Neighbouring taxpayers get different encodings, and the same taxpayer changes from
            // one exercise to the next.
            const std::string codificacao = kCodificacoes[(i + static_cast<int>(k)) % 4];

            TDadosDeclaracao dd;
            dd.exercicio = exercicio;
            // Stops at 20 because five days are added for the receipt and for a later draft, which
            // then fall on the 25th at most.
            dd.diaCriacao = s.Entre(1, 20);
            // Decides the receipt number, the file name and whether a receipt is written. Ordinary
            // declarations are sent except for the indices 5, 13, 21 and so on, which stay drafts.
            const bool transmitida =
                caso == TCasoGerado::cgDuplicada || caso == TCasoGerado::cgRetificadora ||
                caso == TCasoGerado::cgReciboSemArquivo || caso == TCasoGerado::cgReciboSemIndice ||
                (caso == TCasoGerado::cgLida && i % 8 != 5);
            if (transmitida) dd.numRecibo = NumeroRecibo(s);
            // The number of the original that this declaration replaces; dd.numRecibo is the one
            // of the rectification.
            if (caso == TCasoGerado::cgRetificadora) dd.numReciboRetificado = NumeroRecibo(s);
            dd.vazia = caso == TCasoGerado::cgVazia;
            // Read before the next line overwrites it. A declaration that was not sent stores an
            // empty text, so the following exercise then cites no receipt, not an older one.
            dd.numReciboAnterior = recibosAnteriores[static_cast<size_t>(i)];
            recibosAnteriores[static_cast<size_t>(i)] = dd.numRecibo;

            // Built in every situation, also when no file is written, because the index entry and
            // the summary need its fields.
            TConteudo conteudo = MontarDeclaracao(p, dd, opcoes.Semente);
            TDeclaranteGerado r = std::move(conteudo.resumo);
            r.TipoDeclaracao = conteudo.indice.tipoDeclaracao;
            r.Resultado = conteudo.indice.resultado;
            r.Caso = caso;
            r.Codificacao = codificacao;

            const fs::path pasta = dados / p.cpf;
            fs::create_directories(pasta);
            const std::string bytes = Documento(conteudo.xml, codificacao);
            // Every third taxpayer appears in the index with a punctuated CPF; the folder and file
            // names use bare digits throughout.
            const bool mascara = i % 3 == 0;
            const fs::path rascunho = pasta / (p.cpf + "-" + std::to_string(exercicio) + ".xml");
            // Only meaningful when there is a receipt number; the branches below use it just for
            // declarations that were sent.
            const fs::path transmitido = pasta / (p.cpf + "-" + dd.numRecibo + ".xml");

            switch (caso) {
                case TCasoGerado::cgLida:
                case TCasoGerado::cgVazia:
                case TCasoGerado::cgReciboSemArquivo:
                    // An empty declaration and an ordinary unsent one take the draft name, with
                    // the exercise in the place of the receipt number.
                    r.ArquivoXml = transmitida ? transmitido : rascunho;
                    Gravar(r.ArquivoXml, bytes);
                    break;
                case TCasoGerado::cgSemArquivo:
                    // The index entry and the folder exist, but no XML; the path in the summary
                    // stays unset.
                    break;
                case TCasoGerado::cgXmlInvalido:
                    r.ArquivoXml = rascunho;
                    // Half of the bytes leaves the root element open, so the file cannot be parsed
                    // whatever its encoding.
                    Gravar(r.ArquivoXml, bytes.substr(0, bytes.size() / 2));
                    break;
                case TCasoGerado::cgIlegivel:
                    r.ArquivoXml = rascunho;
                    Gravar(r.ArquivoXml, bytes);
                    // Must follow the writing, since the file may not be opened afterwards.
                    // Whether it is really unreadable depends on the system and the user: a
                    // privileged one can still read it.
                    fs::permissions(r.ArquivoXml, fs::perms::none);
                    break;
                case TCasoGerado::cgDuplicada: {
                    // A rectifying declaration begun after the original was sent and
                    // not sent yet, with the other taxation option: its index entry
                    // differs in type and figures. It is listed first; the reader
                    // must still prefer the transmitted original.
                    r.ArquivoXml = transmitido;
                    Gravar(transmitido, bytes);
                    TDadosDeclaracao rascunhoDd = dd;
                    rascunhoDd.numRecibo.clear();
                    rascunhoDd.numReciboRetificado = dd.numRecibo;
                    rascunhoDd.diaCriacao = dd.diaCriacao + 5;
                    // The opposite of what the original ended up with, so type and tax figures of
                    // the two can be told apart.
                    rascunhoDd.opcao = r.TipoDeclaracao == "0" ? 1 : 0;
                    // A different seed varies the drawn details, while assets, pay and debts come
                    // from the same taxpayer and stay equal.
                    const TConteudo retificadora = MontarDeclaracao(p, rascunhoDd, opcoes.Semente + 1);
                    Gravar(rascunho, Documento(retificadora.xml, codificacao));
                    indice += EntradaIndice(p, rascunhoDd, retificadora.indice, mascara);
                    break;
                }
                case TCasoGerado::cgRetificadora: {
                    TDadosDeclaracao original = dd;
                    // The copy becomes the first declaration: it takes the cited number as its own
                    // and cites none. With the seed and option unchanged, its figures equal those
                    // of the rectification. Only the latter gets an index entry.
                    original.numRecibo = dd.numReciboRetificado;
                    original.numReciboRetificado.clear();
                    Gravar(pasta / (p.cpf + "-" + original.numRecibo + ".xml"),
                           Documento(MontarDeclaracao(p, original, opcoes.Semente).xml, codificacao));
                    r.ArquivoXml = transmitido;
                    Gravar(transmitido, bytes);
                    break;
                }
                case TCasoGerado::cgReciboSemIndice:
                    r.ArquivoXml = transmitido;
                    Gravar(transmitido, bytes);
                    break;
            }

            // Receipts.
            if (transmitida && caso != TCasoGerado::cgReciboSemArquivo) {
                const bool retificadora = caso == TCasoGerado::cgRetificadora;
                if (retificadora) {
                    const fs::path original = transmitidas / NomeRecibo(p.cpf, exercicio, false);
                    // The original is dated 25 April and its rectification 20 May, so the dates
                    // agree with the order in which they were sent.
                    Gravar(original, TextoRecibo(p.cpf, dd.numReciboRetificado, 25, 4, exercicio));
                    r.Recibos.push_back(original);
                }
                const fs::path rec = transmitidas / NomeRecibo(p.cpf, exercicio, retificadora);
                // The other receipts carry a day in April five above the day of creation, which
                // was in March, so a receipt is not older than its declaration.
                Gravar(rec, TextoRecibo(p.cpf, dd.numRecibo, retificadora ? 20 : dd.diaCriacao + 5,
                                        retificadora ? 5 : 4, exercicio));
                r.Recibos.push_back(rec);
            }

            // One situation is a sent declaration with file and receipt that the index does not
            // mention. For the duplicated one this adds the second entry, after the draft's.
            if (caso != TCasoGerado::cgReciboSemIndice)
                indice += EntradaIndice(p, dd, conteudo.indice, mascara);
            resultado.Declarantes.push_back(std::move(r));
        }
        // Written once per exercise, after the last taxpayer, so an exception in between leaves an
        // installation without an index.
        Gravar(inst.ArquivoIndice,
               Documento(Elemento("classe", TAtributos(), indice), inst.CodificacaoIndice));
        resultado.Instalacoes.push_back(inst);
    }
    return resultado;
}

}  // namespace quenvar
