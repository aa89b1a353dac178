#pragma once
// Office fees: the eleven priced items, the price table, the fee computed for
// one declaration, the settlement of that fee with its state, and the payments
// received.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

enum class TItemHonorario {
    ihBaseCompleta = 0,
    ihBaseSimplificada = 1,
    ihDependente = 2,
    ihFontePJ = 3,
    ihCarneLeaoMes = 4,
    ihRendIsento = 5,
    ihRendExclusivo = 6,
    ihPagamento = 7,
    ihBem = 8,
    ihDivida = 9,
    ihDoacaoIncentivo = 10,
};

constexpr int QuantidadeItensHonorario = 11;

// Price per unit and whether the item is charged, indexed by TItemHonorario.
struct TTabelaPrecos {
    std::array<TValor, QuantidadeItensHonorario> Precos{};
    std::array<bool, QuantidadeItensHonorario> Ativos{};
};

struct TLinhaHonorario {
    TItemHonorario Item = TItemHonorario::ihBaseCompleta;
    std::string Rotulo;
    std::string CaminhoXml;
    int Quantidade = 0;
    TValor ValorUnitario;
    TValor Subtotal;
};

struct TResultadoHonorario {
    std::array<int, QuantidadeItensHonorario> Contagens{};  // filled by the fee calculator
    std::vector<TLinhaHonorario> Linhas;
    TValor Total;
    TValor ValorCombinado;  // the fee agreed with the client; absent when none
    std::string ObservacaoCombinado;
};

enum class TSituacaoFechamento {
    sfEmAberto = 0,
    sfFechadaAReceber = 1,
    sfRecebidaEmParte = 2,
    sfQuitada = 3,
};

// Settlement of one declaration's fee.
struct TFechamento {
    std::string Cpf;  // digits only
    int Exercicio = 0;
    TDataHora FechadoEm;  // absent while open
    TValor Valor;         // fixed at closing; absent while open
    std::string Observacao;
    TValor Pago;  // sum of the payments received
    TDataHora UltimoPagamento;
};

struct TPagamentoHonorario {
    int64_t Id = 0;
    std::string Cpf;
    int Exercicio = 0;
    TDataHora PagoEm;
    TValor Valor;
    std::string Forma;
    std::string Observacao;
};

using TPagamentosHonorario = std::vector<TPagamentoHonorario>;

// Forms of payment offered; the first is the default.
inline constexpr std::array<std::string_view, 6> FormasPagamento = {"Pix",    "Transferencia", "Dinheiro",
                                                                    "Cartao", "Boleto",        "Cheque"};

// Every price an informed 0.00, every item active.
TTabelaPrecos TabelaPrecosPadrao();
bool ItemAtivo(const TTabelaPrecos& tabela, TItemHonorario item);
// The price when the item is active, else an informed zero.
TValor PrecoDoItem(const TTabelaPrecos& tabela, TItemHonorario item);

// Rebuilds Linhas and Total from Contagens: one line per active item with a
// count above 0, in item order. A subtotal or total beyond the money range
// throws ETransbordoValor and leaves resultado unchanged.
void CalcularHonorario(TResultadoHonorario& resultado, const TTabelaPrecos& tabela);
bool TemValorCombinado(const TResultadoHonorario& resultado);
// The agreed fee when there is one (even 0.00), else the computed total.
TValor ValorEfetivo(const TResultadoHonorario& resultado);
int QuantidadeDeLinhas(const TResultadoHonorario& resultado);

TFechamento NovoFechamento(std::string_view cpf, int exercicio);
TSituacaoFechamento SituacaoFechamento(const TFechamento& fechamento);
bool FechamentoFechado(const TFechamento& fechamento);
// What is still to receive, never negative; zero while no value is fixed.
TValor SaldoDoFechamento(const TFechamento& fechamento);
std::string SituacaoParaTexto(TSituacaoFechamento situacao);

// Storage key, caption and description of where the item is counted; the
// empty text for a value outside the items.
std::string ItemParaChave(TItemHonorario item);
std::string ItemParaRotulo(TItemHonorario item);
std::string ItemParaCaminhoXml(TItemHonorario item);
// Item of a storage key compared without regard to ASCII case and without
// trimming; false (and ihBaseCompleta) when no key matches.
bool ChaveParaItem(std::string_view chave, TItemHonorario& item);

}  // namespace quenvar
