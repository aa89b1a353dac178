/*
 * Turns the raw texts of a declaration into checked values and turns those values back into
 * captions. Document checks reduce a text to digits, choose CPF or CNPJ by length and recompute
 * the two check digits. Date parsers cut fixed positions, and DeCampos passes the parts to
 * CodificarDataHora, which refuses impossible dates before storing a day count with a fraction;
 * the formatters reverse this through DecodificarDataHora. Code parsers do not fail on unknown
 * text but return a default member, and the asset groups use one table for both directions.
 */
#include "domain/tipos.hpp"

#include <cmath>
#include <cstdio>

namespace quenvar {

namespace {

// Needed because a CPF of one repeated digit can satisfy the check-digit arithmetic:
// 111.111.111-11 gives 1 and 1.
bool TodosIguais(const std::string& d) {
    for (char c : d)
        if (c != d[0]) return false;
    return true;
}

// Weighted sum of the first n digits, modulo 11. The caller must supply at least n digits and n
// weights.
int DigitoVerificador(const std::string& d, const int* pesos, int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (d[i] - '0') * pesos[i];
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    return r < 2 ? 0 : 11 - r;
}

// Reads a text as a whole, possibly signed, decimal integer, as the
// declaration program writes them; anything else fails.
bool LerInteiro(std::string_view texto, int& valor) {
    size_t i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) {
        negativo = texto[i] == '-';
        ++i;
    }
    // Refuses an empty text and a lone sign.
    if (i == texto.size()) return false;
    long long v = 0;
    for (; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing v and makes the cast to int
        // lossless. On failure valor keeps what it had.
        if (v > 1000000) return false;
    }
    valor = static_cast<int>(negativo ? -v : v);
    return true;
}

// Days from 1 March of year 0 style civil calendar arithmetic.
long long DiasDesdeEpoca(long long ano, unsigned mes, unsigned dia) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month lengths before it regular.
    ano -= mes <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down and keep
    // yoe within 0 to 399.
    const long long era = (ano >= 0 ? ano : ano - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(ano - era * 400);
    // March is month 0 here. The formula gives the days before a month: April, as month 1, gives
    // 155 / 5 = 31.
    const unsigned doy = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year cycle has 146097 days; the last constant moves day 0 to 1 January 1970.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DiasDesdeEpoca; both must keep the same offset and the same March-based year.
void CivilDeDias(long long z, int& ano, int& mes, int& dia) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days accumulated so far in the cycle, so that dividing by 365 gives the
    // year, even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that DiasDesdeEpoca took them from.
    ano = static_cast<int>(y + (mes <= 2));
}

// Day 0 of TDataHora on the 1970-based count, that is -25569. Encoding subtracts it and decoding
// adds it back.
const long long kEpoca = DiasDesdeEpoca(1899, 12, 30);

bool AnoBissexto(int ano) {
    return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table.
int DiasNoMes(int ano, int mes) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return mes == 2 && AnoBissexto(ano) ? 29 : dias[mes - 1];
}

}  // namespace

bool CpfValido(std::string_view texto) {
    const std::string d = SomenteDigitos(texto);
    if (d.size() != 11 || TodosIguais(d)) return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second digit also covers the first. For 123.456.789-09 the sums 210 and 255 leave 1 and
    // 2, which gives 0 and 9.
    return d[9] - '0' == DigitoVerificador(d, p1, 9) && d[10] - '0' == DigitoVerificador(d, p2, 10);
}

bool CnpjValido(std::string_view texto) {
    const std::string d = SomenteDigitos(texto);
    if (d.size() != 14 || TodosIguais(d)) return false;
    // Read from the right, the weights run from 2 to 9 and then start again at 2.
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return d[12] - '0' == DigitoVerificador(d, p1, 12) && d[13] - '0' == DigitoVerificador(d, p2, 13);
}

// Looks at the number of digits alone, so a CPF with wrong check digits is still docCpf;
// DocumentoValido goes on to test the digits.
TTipoDocumento TipoDocumento(std::string_view texto) {
    switch (SomenteDigitos(texto).size()) {
        case 11:
            return TTipoDocumento::docCpf;
        case 14:
            return TTipoDocumento::docCnpj;
        default:
            return TTipoDocumento::docNenhum;
    }
}

bool DocumentoValido(std::string_view texto) {
    switch (TipoDocumento(texto)) {
        case TTipoDocumento::docCpf:
            return CpfValido(texto);
        case TTipoDocumento::docCnpj:
            return CnpjValido(texto);
        default:
            return false;
    }
}

TCpf TCpf::DeTexto(std::string_view texto) {
    if (SoMascara(texto)) return {};
    std::string d = SomenteDigitos(texto);
    // A number of the wrong length becomes empty, just like an absent one, which keeps the rule of
    // 11 digits or none.
    if (d.size() != 11) return {};
    return TCpf{std::move(d)};
}

std::string TCpf::Formatado() const {
    if (Digitos.size() != 11) return {};
    return Digitos.substr(0, 3) + "." + Digitos.substr(3, 3) + "." + Digitos.substr(6, 3) + "-" +
           Digitos.substr(9, 2);
}

// ---- Dates ----

bool CodificarDataHora(int ano, int mes, int dia, int hora, int minuto, int segundo, double& resultado) {
    // The month test must come before DiasNoMes, which would otherwise read outside its table.
    if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > DiasNoMes(ano, mes)) return false;
    if (hora < 0 || hora >= 24 || minuto < 0 || minuto >= 60 || segundo < 0 || segundo >= 60) return false;
    const double dias = static_cast<double>(
        DiasDesdeEpoca(ano, static_cast<unsigned>(mes), static_cast<unsigned>(dia)) - kEpoca);
    // 31 December 1899 at 06:00 is day 1 and becomes 1.25; 29 December at 06:00 is day -1 and
    // becomes -1.25.
    const double fracao = (hora * 3600.0 + minuto * 60.0 + segundo) / 86400.0;
    // Before the epoch the fraction still counts forward within the day.
    resultado = dias >= 0 ? dias + fracao : dias - fracao;
    return true;
}

void DecodificarDataHora(double valor, int& ano, int& mes, int& dia, int& hora, int& minuto, int& segundo) {
    // Truncation toward zero, with the absolute fraction below, matches how CodificarDataHora
    // writes days before the epoch.
    const double inteiro = std::trunc(valor);
    long long segundos = std::llround(std::fabs(valor - inteiro) * 86400.0);
    long long dias = static_cast<long long>(inteiro);
    // Rounding to whole seconds can fill the day: 1.999999 gives 86400 seconds, which becomes day
    // 2 at 00:00:00 instead of hour 24.
    if (segundos >= 86400) {
        segundos -= 86400;
        dias += valor >= 0 ? 1 : -1;
    }
    CivilDeDias(dias + kEpoca, ano, mes, dia);
    hora = static_cast<int>(segundos / 3600);
    minuto = static_cast<int>(segundos / 60 % 60);
    segundo = static_cast<int>(segundos % 60);
}

TDataHora TDataHora::DeCampos(int ano, int mes, int dia, int hora, int minuto, int segundo) {
    double v = 0;
    if (!CodificarDataHora(ano, mes, dia, hora, minuto, segundo, v)) return Vazia();
    return De(v);
}

TDataHora TDataHora::DeTexto(std::string_view texto) {
    if (SoMascara(texto)) return Vazia();
    const std::string_view t = ApararVista(texto);
    // The date parts are cut at fixed positions up to the tenth character, so a shorter text
    // cannot hold them.
    if (t.size() < 10) return Vazia();
    int dia = 0, mes = 0, ano = 0;
    if (!LerInteiro(t.substr(0, 2), dia) || !LerInteiro(t.substr(3, 2), mes) ||
        !LerInteiro(t.substr(6, 4), ano))
        return Vazia();
    int hora = 0, minuto = 0, segundo = 0;
    // A text too short for a full time keeps its date and gets midnight.
    if (t.size() >= 19) {
        // An unreadable time part counts as 0, but a readable one out of range, such as hour 25,
        // makes DeCampos return an absent value.
        if (!LerInteiro(t.substr(11, 2), hora)) hora = 0;
        if (!LerInteiro(t.substr(14, 2), minuto)) minuto = 0;
        if (!LerInteiro(t.substr(17, 2), segundo)) segundo = 0;
    }
    return DeCampos(ano, mes, dia, hora, minuto, segundo);
}

TDataHora TDataHora::DeTextoCompacto(std::string_view texto) {
    // Length is tested without trimming, so leading blanks would shift the parts; characters after
    // the fourteenth are ignored.
    if (texto.size() < 14) return Vazia();
    int partes[6];
    static const int inicio[] = {0, 2, 4, 8, 10, 12};
    static const int tamanho[] = {2, 2, 4, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        if (!LerInteiro(texto.substr(inicio[i], tamanho[i]), partes[i])) return Vazia();
    // The text has the day first, while DeCampos expects the year first.
    return DeCampos(partes[2], partes[1], partes[0], partes[3], partes[4], partes[5]);
}

std::string TDataHora::FormatarData() const {
    // Without this test an absent date would print as 30/12/1899, the date of Valor 0.
    if (!Informada) return {};
    int a, m, d, h, n, s;
    DecodificarDataHora(Valor, a, m, d, h, n, s);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, a);
    return buf;
}

std::string TDataHora::FormatarDataHora() const {
    if (!Informada) return {};
    int a, m, d, h, n, s;
    DecodificarDataHora(Valor, a, m, d, h, n, s);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, a, h, n, s);
    return buf;
}

// ---- Code tables ----

TOpcaoTributacao OpcaoTributacaoDeTexto(std::string_view texto) {
    // The text codes are one below the enum values, so the number cannot simply be cast. Blanks
    // are not trimmed here: " 0" gives otNaoInformada.
    if (texto == "0") return TOpcaoTributacao::otDeducoesLegais;
    if (texto == "1") return TOpcaoTributacao::otDescontoSimplificado;
    return TOpcaoTributacao::otNaoInformada;
}

TTipoDeclaracao TipoDeclaracaoDeTexto(std::string_view texto) {
    const std::string_view t = ApararVista(texto);
    if (MesmoTextoSemCaixa(t, "A")) return TTipoDeclaracao::tdAjusteAnual;
    if (MesmoTextoSemCaixa(t, "E")) return TTipoDeclaracao::tdFinalEspolio;
    if (MesmoTextoSemCaixa(t, "S")) return TTipoDeclaracao::tdSaidaDefinitiva;
    return TTipoDeclaracao::tdNaoInformado;
}

TResultadoDeclaracao ResultadoDeclaracaoDeTexto(std::string_view texto) {
    const std::string_view t = ApararVista(texto);
    if (MesmoTextoSemCaixa(t, "IAR")) return TResultadoDeclaracao::rdARestituir;
    if (MesmoTextoSemCaixa(t, "IAP")) return TResultadoDeclaracao::rdAPagar;
    // Two codes lead to the same result, so the original code cannot be recovered from the enum.
    if (MesmoTextoSemCaixa(t, "SSI") || MesmoTextoSemCaixa(t, "SEM")) return TResultadoDeclaracao::rdSemSaldo;
    return TResultadoDeclaracao::rdNaoInformado;
}

namespace {

struct TGrupoInfo {
    TGrupoBem grupo;
    const char* codigo;
    const char* texto;
};

// Serves lookups by code and by group. gbNaoIdentificado has no row and falls to each lookup's
// default; gbOutros has value 9 but code "99", so codes must come from here.
const TGrupoInfo kGrupos[] = {
    {TGrupoBem::gbImoveis, "01", "Bens imoveis"},
    {TGrupoBem::gbMoveis, "02", "Bens moveis"},
    {TGrupoBem::gbParticipacoes, "03", "Participacoes societarias"},
    {TGrupoBem::gbAplicacoes, "04", "Aplicacoes e investimentos"},
    {TGrupoBem::gbCreditos, "05", "Creditos"},
    {TGrupoBem::gbDepositoVista, "06", "Deposito a vista e especie"},
    {TGrupoBem::gbFundos, "07", "Fundos"},
    {TGrupoBem::gbCriptoativos, "08", "Criptoativos"},
    {TGrupoBem::gbOutros, "99", "Outros bens e direitos"},
};

}  // namespace

TGrupoBem GrupoBemDeTexto(std::string_view texto) {
    // The code is compared as text, so "1" does not match "01".
    const std::string t = Aparar(texto);
    for (const auto& g : kGrupos)
        if (t == g.codigo) return g.grupo;
    return TGrupoBem::gbNaoIdentificado;
}

TSeveridade SeveridadeDeTexto(std::string_view texto) {
    const std::string t = Minusculas(Aparar(texto));
    if (t == "impeditiva") return TSeveridade::svImpeditiva;
    if (t == "atencao") return TSeveridade::svAtencao;
    // Unknown severities drop to the mildest level, and so does "atenção" written with its
    // accents.
    return TSeveridade::svInformacao;
}

bool FlagDeTexto(std::string_view texto) {
    return ApararVista(texto) == "1";
}

std::string OpcaoTributacaoTexto(TOpcaoTributacao opcao) {
    switch (opcao) {
        case TOpcaoTributacao::otDeducoesLegais:
            return "Deducoes legais";
        case TOpcaoTributacao::otDescontoSimplificado:
            return "Desconto simplificado";
        default:
            return "Nao informado";
    }
}

std::string TipoDeclaracaoTexto(TTipoDeclaracao tipo) {
    switch (tipo) {
        case TTipoDeclaracao::tdAjusteAnual:
            return "Ajuste Anual";
        case TTipoDeclaracao::tdFinalEspolio:
            return "Final Espolio";
        case TTipoDeclaracao::tdSaidaDefinitiva:
            return "Saida Def. Pais";
        default:
            return "Nao informado";
    }
}

// Gives back the letters that TipoDeclaracaoDeTexto reads; "-" reads back as tdNaoInformado.
std::string TipoDeclaracaoLetra(TTipoDeclaracao tipo) {
    switch (tipo) {
        case TTipoDeclaracao::tdAjusteAnual:
            return "A";
        case TTipoDeclaracao::tdFinalEspolio:
            return "E";
        case TTipoDeclaracao::tdSaidaDefinitiva:
            return "S";
        default:
            return "-";
    }
}

std::string GrupoBemTexto(TGrupoBem grupo) {
    for (const auto& g : kGrupos)
        if (g.grupo == grupo) return g.texto;
    return "Grupo nao identificado";
}

std::string GrupoBemCodigo(TGrupoBem grupo) {
    for (const auto& g : kGrupos)
        if (g.grupo == grupo) return g.codigo;
    return {};
}

std::string SeveridadeTexto(TSeveridade severidade) {
    switch (severidade) {
        case TSeveridade::svAtencao:
            return "Atencao";
        case TSeveridade::svImpeditiva:
            return "Impeditiva";
        default:
            return "Informacao";
    }
}

std::string SituacaoDeclaracaoTexto(TSituacaoDeclaracao situacao) {
    switch (situacao) {
        case TSituacaoDeclaracao::sdTransmitida:
            return "Transmitidas";
        case TSituacaoDeclaracao::sdComPendencias:
            return "Com pendencias";
        default:
            return "Em andamento";
    }
}

std::string ResultadoDeclaracaoTexto(TResultadoDeclaracao resultado, const TValor& impostoRestituir,
                                     const TValor& saldoImpostoPagar) {
    auto comValor = [](const char* rotulo, const TValor& v) {
        std::string r = rotulo;
        // An absent or zero amount leaves the caption alone, as in "A pagar" with no figure.
        if (v.Informado && !v.EhZero()) r += " " + v.Formatar();
        return r;
    };
    switch (resultado) {
        case TResultadoDeclaracao::rdARestituir:
            return comValor("A restituir", impostoRestituir);
        case TResultadoDeclaracao::rdAPagar:
            return comValor("A pagar", saldoImpostoPagar);
        case TResultadoDeclaracao::rdSemSaldo:
            return "Sem saldo";
        default:
            return "Nao informado";
    }
}

bool GrupoBemFinanceiro(TGrupoBem grupo) {
    return grupo == TGrupoBem::gbAplicacoes || grupo == TGrupoBem::gbDepositoVista ||
           grupo == TGrupoBem::gbFundos;
}

TSituacaoDeclaracao SituacaoDeclaracao(bool transmitida, bool comPendencias) {
    // Transmission wins: a transmitted declaration with pending issues is still sdTransmitida.
    if (transmitida) return TSituacaoDeclaracao::sdTransmitida;
    if (comPendencias) return TSituacaoDeclaracao::sdComPendencias;
    return TSituacaoDeclaracao::sdEmAndamento;
}

int AnoBaseDoExercicio(int exercicio) {
    // Exercise 2025 gives base year 2024; zero or a negative exercise gives 0 rather than a
    // negative year.
    return exercicio <= 0 ? 0 : exercicio - 1;
}

}  // namespace quenvar
