#pragma once
// The texts and figures the office-management window shows: the header, the
// dashboard cards and attention list, the cells of each list and the
// summaries of the fee and billing sections. The window only places them.

#include <array>
#include <string>
#include <vector>

#include "domain/comum.hpp"
#include "domain/honorarios.hpp"
#include "gestao/modelos.hpp"

namespace quenvar {

// The amount formatted, or "—" when it is absent.
std::string ValorOuTravessao(const TValor& valor);

// "Exercicio %d  ·  ano-base %d  ·  %d contribuintes na base".
std::string TextoCabecalhoGestao(int exercicio, int total);
// "Sem base do programa da Receita" and the status of a failed load: the
// error's message and detail joined by one space.
std::string TextoFalhaCarga(const TErroDominio& erro);
// During a load the window lets pending messages run only after every tenth
// declarant and after the last one.
bool ProcessaMensagensNoProgresso(int atual, int total);

// One dashboard card: the figure and the caption under it.
struct TCartaoPainel {
    std::string Valor;
    std::string Legenda;
};
constexpr int QuantidadeCartoesPainel = 7;
// The seven cards in their order, from the summary.
std::array<TCartaoPainel, QuantidadeCartoesPainel> CartoesDoPainel(const TResumoCarteira& resumo);
// The text above the attention list.
std::string TextoAtencao(const TResumoCarteira& resumo);

// One line of the attention list; Linha is the row's index, -1 for the
// "nothing pending" line.
struct TItemAtencao {
    std::string Motivo;
    std::string Contribuinte;
    std::string Situacao;
    std::string Valor;
    int Linha = -1;
};
// Five passes over the rows, from the most to the least urgent kind
// (impeditive findings, a declaration that could not be read, uncovered
// wealth growth, ready to close, closed with a balance); a row may appear in
// several passes. Never empty.
std::vector<TItemAtencao> ListaDeAtencao(const TCarteira& linhas);

// The cells of one row in the declarants list (9 columns), the fees list (7)
// and the billing list (7).
std::vector<std::string> CelulasContribuinte(const TLinhaCarteira& linha);
std::vector<std::string> CelulasHonorario(const TLinhaCarteira& linha);
std::vector<std::string> CelulasCobranca(const TLinhaCarteira& linha);
// The priced lines of a row's fee (5 columns each), then the table total and,
// with an agreed value, that value and its note.
std::vector<std::vector<std::string>> ItensDoHonorario(const TLinhaCarteira& linha);
// The price list line of one item (5 columns); the last counts the item over
// every row of the portfolio.
std::vector<std::string> CelulasPreco(const TTabelaPrecos& tabela, TItemHonorario item,
                                      const TCarteira& linhas);
// One payment of the payments list (4 columns).
std::vector<std::string> CelulasRecebimento(const TPagamentoHonorario& pagamento);

// "Previsto na carteira: %s".
std::string ResumoHonorarios(const TResumoCarteira& resumo);
// "Fechado %s  ·  recebido %s  ·  a receber %s".
std::string ResumoCobranca(const TResumoCarteira& resumo);

// The input box prompts and the status texts of the fee and billing actions.
std::string PromptValorUnitario(TItemHonorario item);
std::string PromptValorCombinado(const TLinhaCarteira& linha);
// The amount a closing stores: the agreed fee, else the computed total, and
// 0,00 when the declaration could not be priced (it was not read).
TValor ValorDoFechamento(const TLinhaCarteira& linha);
std::string PerguntaFechar(const TLinhaCarteira& linha, const TValor& valor);
std::string PerguntaReabrir(const TLinhaCarteira& linha);

}  // namespace quenvar
