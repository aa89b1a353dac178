#pragma once
// Documents (CPF, CNPJ), the optional date-time and the code tables of a
// declaration with their parsers and captions.

#include <string>
#include <string_view>

#include "domain/comum.hpp"

namespace quenvar {

enum class TTipoDocumento { docNenhum = 0, docCpf = 1, docCnpj = 2 };

bool CpfValido(std::string_view texto);
bool CnpjValido(std::string_view texto);
TTipoDocumento TipoDocumento(std::string_view texto);
bool DocumentoValido(std::string_view texto);

// A taxpayer number: exactly 11 digits, or empty. Check digits are not part
// of the invariant.
struct TCpf {
    std::string Digitos;

    static TCpf DeTexto(std::string_view texto);
    bool Vazio() const { return Digitos.empty(); }
    // 123.456.789-09, or the empty text.
    std::string Formatado() const;
    friend bool operator==(const TCpf&, const TCpf&) = default;
};

// Calendar helpers over the day count used by TDataHora (days since
// 30 December 1899, the time of day as the fraction).
bool CodificarDataHora(int ano, int mes, int dia, int hora, int minuto, int segundo, double& resultado);
void DecodificarDataHora(double valor, int& ano, int& mes, int& dia, int& hora, int& minuto, int& segundo);

// Optional date-time.
struct TDataHora {
    double Valor = 0;
    bool Informada = false;

    static TDataHora Vazia() { return {}; }
    static TDataHora De(double momento) { return {momento, true}; }
    // A valid calendar moment, or an absent value.
    static TDataHora DeCampos(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0);
    // "dd/mm/yyyy" optionally followed by " hh:nn:ss"; separators are not examined.
    static TDataHora DeTexto(std::string_view texto);
    // Receipt form: 14 digits ddmmyyyyhhnnss.
    static TDataHora DeTextoCompacto(std::string_view texto);

    // "dd/mm/yyyy"; always "/" whatever the machine's regional settings.
    std::string FormatarData() const;
    // "dd/mm/yyyy hh:nn:ss".
    std::string FormatarDataHora() const;
    friend bool operator==(const TDataHora&, const TDataHora&) = default;
};

enum class TOpcaoTributacao { otNaoInformada = 0, otDeducoesLegais = 1, otDescontoSimplificado = 2 };
enum class TTipoDeclaracao {
    tdNaoInformado = 0,
    tdAjusteAnual = 1,
    tdFinalEspolio = 2,
    tdSaidaDefinitiva = 3
};
enum class TResultadoDeclaracao { rdNaoInformado = 0, rdARestituir = 1, rdAPagar = 2, rdSemSaldo = 3 };
enum class TGrupoBem {
    gbNaoIdentificado = 0,
    gbImoveis = 1,
    gbMoveis = 2,
    gbParticipacoes = 3,
    gbAplicacoes = 4,
    gbCreditos = 5,
    gbDepositoVista = 6,
    gbFundos = 7,
    gbCriptoativos = 8,
    gbOutros = 9,
};
enum class TSeveridade { svInformacao = 0, svAtencao = 1, svImpeditiva = 2 };
// Work state of a declaration in the office's portfolio; there is no value 0.
enum class TSituacaoDeclaracao { sdEmAndamento = 1, sdTransmitida = 2, sdComPendencias = 3 };

TOpcaoTributacao OpcaoTributacaoDeTexto(std::string_view texto);
TTipoDeclaracao TipoDeclaracaoDeTexto(std::string_view texto);
TResultadoDeclaracao ResultadoDeclaracaoDeTexto(std::string_view texto);
TGrupoBem GrupoBemDeTexto(std::string_view texto);
TSeveridade SeveridadeDeTexto(std::string_view texto);
bool FlagDeTexto(std::string_view texto);

std::string OpcaoTributacaoTexto(TOpcaoTributacao opcao);
std::string TipoDeclaracaoTexto(TTipoDeclaracao tipo);
std::string TipoDeclaracaoLetra(TTipoDeclaracao tipo);
std::string GrupoBemTexto(TGrupoBem grupo);
// The two-digit code of the group ("01" ... "99"); empty when not identified.
std::string GrupoBemCodigo(TGrupoBem grupo);
std::string SeveridadeTexto(TSeveridade severidade);
std::string SituacaoDeclaracaoTexto(TSituacaoDeclaracao situacao);
std::string ResultadoDeclaracaoTexto(TResultadoDeclaracao resultado, const TValor& impostoRestituir,
                                     const TValor& saldoImpostoPagar);

bool GrupoBemFinanceiro(TGrupoBem grupo);
TSituacaoDeclaracao SituacaoDeclaracao(bool transmitida, bool comPendencias);
int AnoBaseDoExercicio(int exercicio);

}  // namespace quenvar
