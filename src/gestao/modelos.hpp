#pragma once
// The office's portfolio of one exercise: one row per declarant with the
// state of the declaration, its result, cash figures, pending items, fee and
// settlement; the row operations and the portfolio summary.

#include <string>
#include <vector>

#include "domain/comum.hpp"
#include "domain/honorarios.hpp"
#include "domain/tipos.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

struct TLinhaCarteira {
    TCpf Cpf;
    std::string Nome;
    std::string Grupos;  // names of the taxpayer's client groups joined by ", "
    int Exercicio = 0;
    bool Transmitida = false;    // the index has a receipt number and a receipt file exists
    bool TemDeclaracao = false;  // the declaration was read with data
    TOpcaoTributacao TipoDeclaracao = TOpcaoTributacao::otNaoInformada;
    TSituacaoDeclaracao Situacao = TSituacaoDeclaracao::sdEmAndamento;
    TResultadoDeclaracao Resultado = TResultadoDeclaracao::rdNaoInformado;
    TValor ImpostoRestituir;   // absent without a declaration
    TValor SaldoImpostoPagar;  // absent without a declaration
    TValor SobraCaixa;         // absent without a declaration
    TValor Descoberto = TValor::Zero();
    int Pendencias = 0;  // impeditive plus attention findings not silenced
    int Impeditivas = 0;
    // The findings in short; for a file that could not be read (Ilegivel),
    // the reader's reason (TextoMotivoLeitura), which the office window and
    // reports show; empty for any other row without a declaration.
    std::string ResumoPendencias;
    TResultadoHonorario Honorario;
    TFechamento Fechamento;
    // How loading the declaration ended, so that a row without data can say
    // why (not found, unreadable, invalid or empty).
    TSituacaoLeitura Leitura = TSituacaoLeitura::slNaoEncontrada;

    // The declaration's file exists but could not be read: the row needs
    // attention like one with pending items.
    bool Ilegivel() const {
        return Leitura == TSituacaoLeitura::slErroLeitura || Leitura == TSituacaoLeitura::slXmlInvalido;
    }

    // Uncovered wealth growth: Descoberto above 0.
    bool TemVpd() const;
    TSituacaoFechamento SituacaoCobranca() const;
    // Transmitted, read, without impeditive findings and with the fee still
    // open. A declaration that could not be read is never ready to close.
    bool ProntaParaFechar() const;
    bool EmElaboracao() const;
    // The value fixed at closing when closed with a value; otherwise the
    // agreed fee, else the computed total.
    TValor HonorarioACobrar() const;
    // What is still to receive of HonorarioACobrar, never negative.
    TValor SaldoAReceber() const;
};

using TCarteira = std::vector<TLinhaCarteira>;

struct TResumoCarteira {
    int Exercicio = 0;
    int Total = 0;
    int EmElaboracao = 0;
    int Transmitidas = 0;
    int ComPendencia = 0;  // with findings, or with a file that could not be read
    int ComImpeditiva = 0;
    int ComVpd = 0;
    int ProntasParaFechar = 0;
    int Fechadas = 0;
    int RecebidasEmParte = 0;
    int Quitadas = 0;
    TValor HonorarioPrevisto;
    TValor HonorarioFechado;
    TValor Recebido;
    TValor SaldoAReceber;
    TValor SomaDescoberto;

    // Transmitidas as a whole percentage of Total, halves to the even number;
    // 0 for an empty portfolio.
    int PercentualTransmitidas() const;
};

// Counts and sums of every row of the portfolio.
void ResumirCarteira(const TCarteira& linhas, int exercicio, TResumoCarteira& resumo);
TResumoCarteira ResumirCarteira(const TCarteira& linhas, int exercicio);

}  // namespace quenvar
