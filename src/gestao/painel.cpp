/*
 * Turns portfolio rows, their summary and the price table into display strings: cards, list cells,
 * an attention list and dialog prompts. The functions keep no state and change nothing they
 * receive. Amounts to charge and billing states come from the row's own methods, which the summary
 * also uses, so lists and cards follow the same rules. Cells are positional: their order must
 * match the columns of the list that shows them.
 */
#include "gestao/painel.hpp"

#include <cstdio>

#include "domain/tipos.hpp"

namespace quenvar {

namespace {

// These are plain pointers, and two pointers cannot be added, so a concatenation that starts with
// a literal next to one of them needs the literal wrapped in std::string first.
const char* const Travessao = "\xE2\x80\x94";
const char* const Ponto = "  \xC2\xB7  ";
const char* const QuebraDeLinha = "\r\n";

// A summary amount; an absent sum reads as zero, so an empty portfolio shows 0,00.
std::string Soma(const TValor& valor) {
    return valor.Informado ? valor.Formatar() : TValor::Zero().Formatar();
}

std::string Decimal(int n) {
    return std::to_string(n);
}

}  // namespace

// Unlike Soma, this keeps an absent amount distinct from a real zero: a row without a declaration
// shows a dash, not 0,00.
std::string ValorOuTravessao(const TValor& valor) {
    return valor.Informado ? valor.Formatar() : Travessao;
}

std::string TextoCabecalhoGestao(int exercicio, int total) {
    return "Exercicio " + Decimal(exercicio) + Ponto + "ano-base " + Decimal(AnoBaseDoExercicio(exercicio)) +
           Ponto + Decimal(total) + " contribuintes na base";
}

std::string TextoFalhaCarga(const TErroDominio& erro) {
    return erro.Mensagem + " " + erro.Detalhe;
}

// With 23 declarants this is true at 10, 20 and 23; the second test covers totals that are not a
// multiple of ten.
bool ProcessaMensagensNoProgresso(int atual, int total) {
    return atual % 10 == 0 || atual == total;
}

std::array<TCartaoPainel, QuantidadeCartoesPainel> CartoesDoPainel(const TResumoCarteira& r) {
    // The position in this list is the card's position in the window. The count of impeditivas is
    // of rows, not findings: a declarant with three impeditive findings adds one. Amounts go
    // through Soma, so a summary that was never filled still shows zeros.
    return {{
        {Decimal(r.EmElaboracao), std::string("Na bancada ") + Travessao + " em elaboracao"},
        {Decimal(r.Transmitidas), std::string("Transmitidas ") + Travessao + " " +
                                      Decimal(r.PercentualTransmitidas()) + "% da carteira"},
        {Decimal(r.ComPendencia),
         std::string("Com pendencia ") + Travessao + " " + Decimal(r.ComImpeditiva) + " impeditivas"},
        {Soma(r.HonorarioPrevisto), "Honorario previsto"},
        {Soma(r.HonorarioFechado),
         std::string("Fechado ") + Travessao + " " + Decimal(r.Fechadas) + " declaracoes"},
        {Soma(r.Recebido), std::string("Recebido ") + Travessao + " " + Decimal(r.Quitadas) + " quitadas, " +
                               Decimal(r.RecebidasEmParte) + " em parte"},
        {Soma(r.SaldoAReceber), "Saldo a receber"},
    }};
}

std::string TextoAtencao(const TResumoCarteira& resumo) {
    // Without any declarant there is no price to miss: the text says so
    // rather than pointing at the price table.
    if (resumo.Total == 0) return "Nenhum contribuinte na base deste exercicio.";
    // This has to come after the Total test, because an empty portfolio also sums to zero and
    // would otherwise be told to define prices.
    if (resumo.HonorarioPrevisto.EhZero())
        return std::string("A tabela de precos ainda nao foi definida ") + Travessao +
               " por isso os honorarios aparecem zerados. Defina os valores em \"Tabela de precos\".";
    return "O que precisa de acao, do mais urgente para o menos:";
}

// One loop per kind, rather than one loop over the rows, puts the more urgent kinds first while
// rows inside a kind keep the portfolio's order. Each item stores the row's index in linhas, so it
// is valid only while that vector keeps its order and size.
std::vector<TItemAtencao> ListaDeAtencao(const TCarteira& linhas) {
    std::vector<TItemAtencao> itens;
    const int n = static_cast<int>(linhas.size());
    for (int i = 0; i < n; ++i) {
        const TLinhaCarteira& l = linhas[static_cast<size_t>(i)];
        if (l.Impeditivas > 0)
            itens.push_back(
                {"Pendencia impeditiva antes de transmitir", l.Nome, l.ResumoPendencias, Travessao, i});
    }
    // A file that could not be read hides whatever it holds: the reader's
    // reason says what to do first.
    for (int i = 0; i < n; ++i) {
        const TLinhaCarteira& l = linhas[static_cast<size_t>(i)];
        if (l.Ilegivel())
            itens.push_back({"Declaracao que nao pode ser lida", l.Nome, l.ResumoPendencias, Travessao, i});
    }
    for (int i = 0; i < n; ++i) {
        const TLinhaCarteira& l = linhas[static_cast<size_t>(i)];
        if (l.TemVpd())
            itens.push_back({"Variacao patrimonial a descoberto", l.Nome, "Rever antes da entrega",
                             l.Descoberto.Formatar(), i});
    }
    for (int i = 0; i < n; ++i) {
        const TLinhaCarteira& l = linhas[static_cast<size_t>(i)];
        if (l.ProntaParaFechar())
            itens.push_back({std::string("Entregue e sem impeditiva ") + Travessao + " pode fechar", l.Nome,
                             "Aguardando fechamento", ValorOuTravessao(l.HonorarioACobrar()), i});
    }
    for (int i = 0; i < n; ++i) {
        const TLinhaCarteira& l = linhas[static_cast<size_t>(i)];
        // The closed test is needed besides the balance, since an open row with a fee also has a
        // positive balance. A row closed at 300 with 100 paid is listed with 200.
        if (FechamentoFechado(l.Fechamento) && l.SaldoAReceber().ComoNumero() > 0)
            itens.push_back({"Fechada com saldo a receber", l.Nome, SituacaoParaTexto(l.SituacaoCobranca()),
                             l.SaldoAReceber().Formatar(), i});
    }
    // The index -1 marks a line with no row behind it, so a caller must check it before indexing
    // the portfolio.
    if (itens.empty()) itens.push_back({"Nada pendente neste exercicio.", "", "", "", -1});
    return itens;
}

std::vector<std::string> CelulasContribuinte(const TLinhaCarteira& l) {
    // The receipt is tested first, so a transmitted declaration whose data could not be read still
    // shows as transmitted rather than without data.
    const std::string declaracao = l.Transmitida     ? "Transmitida"
                                   : l.TemDeclaracao ? "Em elaboracao"
                                                     : "Sem dados";
    // Uncovered growth takes the place of the cash surplus. Descoberto is held as a positive
    // amount, so the minus sign is added here: 500,00 becomes -500,00.
    const std::string caixa = l.TemVpd() ? "-" + l.Descoberto.Formatar() : ValorOuTravessao(l.SobraCaixa);
    return {l.Nome,
            l.Cpf.Formatado(),
            l.Grupos,
            declaracao,
            ResultadoDeclaracaoTexto(l.Resultado, l.ImpostoRestituir, l.SaldoImpostoPagar),
            caixa,
            l.ResumoPendencias.empty() ? std::string(Travessao) : l.ResumoPendencias,
            ValorOuTravessao(l.HonorarioACobrar()),
            SituacaoParaTexto(l.SituacaoCobranca())};
}

std::vector<std::string> CelulasHonorario(const TLinhaCarteira& l) {
    return {l.Nome,
            l.Cpf.Formatado(),
            Decimal(QuantidadeDeLinhas(l.Honorario)),
            l.Honorario.Total.Formatar(),
            TemValorCombinado(l.Honorario) ? l.Honorario.ValorCombinado.Formatar() : std::string(Travessao),
            ValorOuTravessao(l.HonorarioACobrar()),
            SituacaoParaTexto(l.SituacaoCobranca())};
}

// Readiness to close replaces the billing situation in the third cell, and the closing date
// appears only while the row is closed. The balance is floored at zero, so an overpaid row shows
// 0,00.
std::vector<std::string> CelulasCobranca(const TLinhaCarteira& l) {
    const bool fechada = FechamentoFechado(l.Fechamento);
    return {l.Nome,
            l.Transmitida ? "Transmitida" : "Em elaboracao",
            l.ProntaParaFechar() ? "Pronta para fechar" : SituacaoParaTexto(l.SituacaoCobranca()),
            fechada ? l.Fechamento.FechadoEm.FormatarData() : std::string(Travessao),
            ValorOuTravessao(l.HonorarioACobrar()),
            l.Fechamento.Pago.Formatar(),
            l.SaldoAReceber().Formatar()};
}

std::vector<std::vector<std::string>> ItensDoHonorario(const TLinhaCarteira& l) {
    std::vector<std::vector<std::string>> itens;
    for (const TLinhaHonorario& h : l.Honorario.Linhas)
        itens.push_back({h.Rotulo, Decimal(h.Quantidade), h.ValorUnitario.Formatar(), h.Subtotal.Formatar(),
                         h.CaminhoXml});
    // The table total stays the computed one even when an agreed value exists; the agreed value
    // gets its own line below, with its note in the column that holds the XML path on priced
    // lines.
    itens.push_back({"TOTAL PELA TABELA", "", "", l.Honorario.Total.Formatar(), ""});
    if (TemValorCombinado(l.Honorario))
        itens.push_back({"VALOR COMBINADO", "", "", l.Honorario.ValorCombinado.Formatar(),
                         l.Honorario.ObservacaoCombinado});
    return itens;
}

std::vector<std::string> CelulasPreco(const TTabelaPrecos& tabela, TItemHonorario item,
                                      const TCarteira& linhas) {
    // The item's enum value indexes both the price table and every row's counts, so the
    // enumerators and these arrays must keep the same order.
    const auto i = static_cast<size_t>(item);
    int ocorrencias = 0;
    for (const TLinhaCarteira& l : linhas) ocorrencias += l.Honorario.Contagens[i];
    return {ItemParaRotulo(item), tabela.Precos[i].Formatar(), ItemAtivo(tabela, item) ? "Sim" : "Nao",
            ItemParaCaminhoXml(item), Decimal(ocorrencias) + " ocorrencias"};
}

std::vector<std::string> CelulasRecebimento(const TPagamentoHonorario& p) {
    return {p.PagoEm.FormatarData(), p.Valor.Formatar(), p.Forma, p.Observacao};
}

std::string ResumoHonorarios(const TResumoCarteira& resumo) {
    return "Previsto na carteira: " + Soma(resumo.HonorarioPrevisto);
}

// The closed sum minus the received sum need not equal the balance: payments on a row that is not
// closed count as received but enter neither of the other two.
std::string ResumoCobranca(const TResumoCarteira& r) {
    return "Fechado " + Soma(r.HonorarioFechado) + Ponto + "recebido " + Soma(r.Recebido) + Ponto +
           "a receber " + Soma(r.SaldoAReceber);
}

std::string PromptValorUnitario(TItemHonorario item) {
    return ItemParaRotulo(item) + QuebraDeLinha + "Valor por unidade (ex.: 15,00):";
}

std::string PromptValorCombinado(const TLinhaCarteira& linha) {
    return linha.Nome + QuebraDeLinha + "Pela tabela: " + linha.Honorario.Total.Formatar() +
           ". Valor combinado:";
}

// Reads the current fee rather than HonorarioACobrar, which would return the amount fixed by an
// earlier closing if the row were still closed.
TValor ValorDoFechamento(const TLinhaCarteira& linha) {
    const TValor valor = ValorEfetivo(linha.Honorario);
    return valor.Informado ? valor : TValor::Zero();
}

// The amount is a parameter, so the question shows what the caller passes; the same value has to
// be the one stored at closing.
std::string PerguntaFechar(const TLinhaCarteira& linha, const TValor& valor) {
    return "Fechar a declaracao de " + linha.Nome + " por " + valor.Formatar() + "?" + QuebraDeLinha +
           QuebraDeLinha + "O valor fica congelado no fechamento e passa a constar como a receber.";
}

// The text matches how the summary works: it adds a row's payments whether or not the row is
// closed.
std::string PerguntaReabrir(const TLinhaCarteira& linha) {
    return "Reabrir a declaracao de " + linha.Nome + "?" + QuebraDeLinha + QuebraDeLinha +
           "Os recebimentos ja registrados continuam valendo " + Travessao +
           " reabrir desfaz o fechamento, e nao o extrato.";
}

}  // namespace quenvar
