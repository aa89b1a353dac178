/*
 * Prices a declaration and tracks the settlement of its fee. Counts already placed in the result
 * are multiplied by the price table to give lines and a total, which an agreed fee overrides when
 * one is present. The settlement's state and balance are derived from its closing date, fixed
 * value and amount paid, so they are not stored. The item's number is the shared index of counts,
 * prices, active flags and descriptive texts.
 */
#include "domain/honorarios.hpp"

namespace quenvar {

namespace {

struct TDadosItem {
    const char* chave;
    const char* rotulo;
    const char* caminho;
};

// Rows must stay in the order of TItemHonorario, because its values index them. A missing row
// would still compile and leave null pointers, which the conversions to std::string cannot take.
constexpr TDadosItem kItens[QuantidadeItensHonorario] = {
    {"base_completa", "Declaracao por deducoes legais (completa)", "identificadorDeclaracao/@tipoDeclaracao"},
    {"base_simplificada", "Declaracao por desconto simplificado", "identificadorDeclaracao/@tipoDeclaracao"},
    {"dependente", "Dependente", "dependentes/dependente"},
    {"fonte_pj", "Fonte pagadora pessoa juridica", "rendPJ/rendPJItem/@niFontePagadora"},
    {"carne_leao_mes", "Mes de carne-leao apurado", "rendPFTitular|rendPFDependente/<mes>"},
    {"rend_isento", "Rendimento isento ou nao tributavel", "rendIsentos/quadro"},
    {"rend_exclusivo", "Rendimento de tributacao exclusiva", "rendTributacaoExclusiva/quadro"},
    {"pagamento", "Pagamento ou doacao efetuada", "pagamentos/pagamento"},
    {"bem", "Bem ou direito declarado", "bens/bem"},
    {"divida", "Divida ou onus real", "dividas/divida"},
    {"doacao_incentivo", "Doacao com deducao de incentivo", "doacoes/@totalDeducaoIncentivo"},
};

// Position of the item in the tables, or -1 for a value outside them.
int Posicao(TItemHonorario item) {
    // An enum variable can hold a number outside its named values, for instance after a cast from
    // stored data, so the range is checked before any table is indexed.
    const int i = static_cast<int>(item);
    return i >= 0 && i < QuantidadeItensHonorario ? i : -1;
}

}  // namespace

TTabelaPrecos TabelaPrecosPadrao() {
    TTabelaPrecos tabela;
    tabela.Precos.fill(TValor::Zero());
    tabela.Ativos.fill(true);
    return tabela;
}

bool ItemAtivo(const TTabelaPrecos& tabela, TItemHonorario item) {
    const int i = Posicao(item);
    return i >= 0 && tabela.Ativos[i];
}

TValor PrecoDoItem(const TTabelaPrecos& tabela, TItemHonorario item) {
    // ItemAtivo is false for an item outside the tables, so Posicao cannot give -1 as an index
    // here.
    return ItemAtivo(tabela, item) ? tabela.Precos[Posicao(item)] : TValor::Zero();
}

void CalcularHonorario(TResultadoHonorario& resultado, const TTabelaPrecos& tabela) {
    // Built aside, so that a total beyond the money range (ETransbordoValor)
    // leaves the result as it was.
    TValor total = TValor::Zero();
    std::vector<TLinhaHonorario> linhas;
    for (int i = 0; i < QuantidadeItensHonorario; ++i) {
        const auto item = static_cast<TItemHonorario>(i);
        const int quantidade = resultado.Contagens[i];
        // An inactive item leaves no line at all, even when it was counted.
        if (!ItemAtivo(tabela, item) || quantidade == 0) continue;
        TLinhaHonorario linha;
        linha.Item = item;
        linha.Rotulo = kItens[i].rotulo;
        linha.CaminhoXml = kItens[i].caminho;
        linha.Quantidade = quantidade;
        linha.ValorUnitario = PrecoDoItem(tabela, item);
        // At a unit price of 20,00 and a count of 3 the subtotal is 60,00.
        linha.Subtotal = TValor::Multiplicar(linha.ValorUnitario, quantidade);
        total += linha.Subtotal;
        linhas.push_back(std::move(linha));
    }
    // ValorCombinado is not touched, so an agreed fee survives a recalculation and still prevails
    // in ValorEfetivo.
    resultado.Total = total;
    resultado.Linhas = std::move(linhas);
}

bool TemValorCombinado(const TResultadoHonorario& resultado) {
    return resultado.ValorCombinado.Informado;
}

TValor ValorEfetivo(const TResultadoHonorario& resultado) {
    return TemValorCombinado(resultado) ? resultado.ValorCombinado : resultado.Total;
}

int QuantidadeDeLinhas(const TResultadoHonorario& resultado) {
    return static_cast<int>(resultado.Linhas.size());
}

TFechamento NovoFechamento(std::string_view cpf, int exercicio) {
    TFechamento f;
    f.Cpf = std::string(cpf);
    f.Exercicio = exercicio;
    f.Pago = TValor::Zero();
    return f;
}

TSituacaoFechamento SituacaoFechamento(const TFechamento& fechamento) {
    // The payment is tested before the closing date, so a fee with money received is never
    // reported as open, even if it was not closed.
    const int64_t pago = fechamento.Pago.ComoNumero();
    if (pago <= 0)
        return fechamento.FechadoEm.Informada ? TSituacaoFechamento::sfFechadaAReceber
                                              : TSituacaoFechamento::sfEmAberto;
    // With no positive value to compare against, any payment settles the fee.
    if (!fechamento.Valor.Informado || fechamento.Valor.Valor <= 0) return TSituacaoFechamento::sfQuitada;
    // For a value of 100,00, a payment of 40,00 is partial, while 100,00 or more settles it.
    return pago < fechamento.Valor.Valor ? TSituacaoFechamento::sfRecebidaEmParte
                                         : TSituacaoFechamento::sfQuitada;
}

bool FechamentoFechado(const TFechamento& fechamento) {
    return fechamento.FechadoEm.Informada;
}

TValor SaldoDoFechamento(const TFechamento& fechamento) {
    if (!fechamento.Valor.Informado) return TValor::Zero();
    // An overpayment gives zero, not a credit: 100,00 less 120,00 paid leaves 0,00.
    return TValor::PositivoOuZero(fechamento.Valor - fechamento.Pago);
}

std::string SituacaoParaTexto(TSituacaoFechamento situacao) {
    switch (situacao) {
        case TSituacaoFechamento::sfFechadaAReceber:
            return "Fechada, a receber";
        case TSituacaoFechamento::sfRecebidaEmParte:
            return "Recebida em parte";
        case TSituacaoFechamento::sfQuitada:
            return "Quitada";
        // Covers sfEmAberto and also any number outside the enum.
        default:
            return "Em aberto";
    }
}

std::string ItemParaChave(TItemHonorario item) {
    const int i = Posicao(item);
    return i >= 0 ? kItens[i].chave : "";
}

std::string ItemParaRotulo(TItemHonorario item) {
    const int i = Posicao(item);
    return i >= 0 ? kItens[i].rotulo : "";
}

std::string ItemParaCaminhoXml(TItemHonorario item) {
    const int i = Posicao(item);
    return i >= 0 ? kItens[i].caminho : "";
}

bool ChaveParaItem(std::string_view chave, TItemHonorario& item) {
    // Only the searched text is lowered, so the keys in kItens must be written in lower case to be
    // found.
    const std::string procurada = Minusculas(chave);
    for (int i = 0; i < QuantidadeItensHonorario; ++i) {
        if (procurada == kItens[i].chave) {
            item = static_cast<TItemHonorario>(i);
            return true;
        }
    }
    // The fallback is itself a real item, so only the return value tells a miss from a match on
    // the first key.
    item = TItemHonorario::ihBaseCompleta;
    return false;
}

}  // namespace quenvar
