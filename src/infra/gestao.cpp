/*
 * Reads and writes the fees of declarations through SQL: item prices, agreed fees, settlements and
 * payments, the last three keyed by CPF digits and exercise. Money crosses into the tables as
 * whole cents and dates as text, which TextoParaDataHora turns back into fields. LerFechamento
 * answers for one declaration, while LerCobrancas gathers a whole exercise in a few queries for
 * TCobrancasExercicio::De to look up. Both follow the same rules for open fees, so a change to one
 * has to be made in the other. Writes end with banco_.Confirmar().
 */
#include "infra/gestao.hpp"

#include <memory>
#include <string>
#include <unordered_map>

namespace quenvar {

namespace {

// A part of a time text read as a decimal number with an optional sign;
// anything else counts as 0.
int ParteNumerica(const std::string& texto, size_t inicio, size_t tamanho) {
    // substr cuts the part short at the end of the text but throws when inicio lies beyond it, so
    // callers check the length first.
    const std::string parte = texto.substr(inicio, tamanho);
    size_t i = 0;
    bool negativo = false;
    // The index steps past the sign whichever it is, so "-7" gives -7 and "+7" gives 7. A sign
    // with nothing after it falls to the next test and counts as 0.
    if (i < parte.size() && (parte[i] == '-' || parte[i] == '+')) negativo = parte[i++] == '-';
    if (i == parte.size()) return 0;
    int valor = 0;
    for (; i < parte.size(); ++i) {
        // One bad character discards the digits already gathered: "1a" gives 0, not 1.
        if (parte[i] < '0' || parte[i] > '9') return 0;
        valor = valor * 10 + (parte[i] - '0');
    }
    return negativo ? -valor : valor;
}

// The two keys of a declaration's rows: the CPF's digits and the exercise.
void DefinirDeclaracao(TConsulta& consulta, const std::string& cpf, int exercicio) {
    // Every statement passed here must contain both :c and :e. Reducing the CPF to digits at this
    // one point makes a formatted and a plain CPF reach the same row.
    consulta.DefinirTexto(":c", SomenteDigitos(cpf)).DefinirInteiro(":e", exercicio);
}

// A text column; empty when the column is missing or NULL.
std::string TextoDaColuna(const TConsulta& consulta, const char* coluna) {
    const int i = consulta.IndiceColuna(coluna);
    return i < 0 || consulta.Nulo(i) ? std::string() : consulta.Texto(i);
}

// The settlement's own columns of a row of fechamento.
void LerLinhaFechamento(const TConsulta& consulta, TFechamento& f) {
    // Columns are found by name, so the two queries that feed this function may order them
    // differently, but both must select these five. Pago and UltimoPagamento are left to the
    // caller.
    f.Cpf = TextoDaColuna(consulta, "cpf");
    f.Exercicio = static_cast<int>(consulta.Inteiro(consulta.IndiceColuna("exercicio")));
    f.FechadoEm = TextoParaDataHora(TextoDaColuna(consulta, "fechado_em"));
    f.Valor = CampoParaDinheiro(consulta, "centavos");
    f.Observacao = TextoDaColuna(consulta, "observacao");
}

}  // namespace

// Fields are taken from fixed positions, as in "2024-03-15 08:30:00": year at 0, month at 5, day
// at 8, hour at 11, minute at 14, second at 17. The separators between them are not checked.
TDataHora TextoParaDataHora(const std::string& texto) {
    if (texto.size() < 10) return TDataHora::Vazia();
    const int ano = ParteNumerica(texto, 0, 4);
    const int mes = ParteNumerica(texto, 5, 2);
    const int dia = ParteNumerica(texto, 8, 2);
    int hora = 0, minuto = 0, segundo = 0;
    // With 10 to 18 characters the time stays at midnight; the seconds end at position 18, so 19
    // characters are needed before any part of the time is read.
    if (texto.size() >= 19) {
        hora = ParteNumerica(texto, 11, 2);
        minuto = ParteNumerica(texto, 14, 2);
        segundo = ParteNumerica(texto, 17, 2);
    }
    // A date part that is not a number has become 0, so this also turns away malformed dates. A
    // malformed hour, minute or second just counts as 0 and the date is kept.
    if (ano == 0 || mes == 0 || dia == 0) return TDataHora::Vazia();
    // ParteNumerica accepts a sign, so "2024--3-15" yields month -3 and is refused here.
    if (ano < 0 || mes < 0 || dia < 0 || hora < 0 || minuto < 0 || segundo < 0) return TDataHora::Vazia();
    return TDataHora::DeCampos(ano, mes, dia, hora, minuto, segundo);
}

TRepositorioGestao::TRepositorioGestao(TBancoQuenvar& banco) : banco_(banco) {}

// Starts from the default table and lays the stored rows over it, so an item without a row keeps
// its default price and active flag.
TTabelaPrecos TRepositorioGestao::CarregarPrecos() {
    TTabelaPrecos tabela = TabelaPrecosPadrao();
    TConsulta consulta(banco_, "SELECT item, centavos, ativo FROM preco_item");
    while (consulta.Proxima()) {
        TItemHonorario item;
        // A key that matches no item is skipped; without this, item would index the arrays below
        // without having been set from the row.
        if (!ChaveParaItem(consulta.Texto(0), item)) continue;
        const auto i = static_cast<size_t>(item);
        tabela.Precos[i] = CentavosParaDinheiro(consulta.Inteiro(1));
        tabela.Ativos[i] = consulta.Inteiro(2) != 0;
    }
    return tabela;
}

// Inserts the item's row or replaces its price and flag, which relies on item being unique in
// preco_item. The key text must be one that ChaveParaItem reads back, or CarregarPrecos would
// ignore the row.
void TRepositorioGestao::GravarPreco(TItemHonorario item, const TValor& valor, bool ativo) {
    TConsulta consulta(banco_,
                       "INSERT INTO preco_item (item, centavos, ativo) VALUES (:i, :c, :a) "
                       "ON CONFLICT(item) DO UPDATE SET centavos = :c, ativo = :a");
    consulta.DefinirTexto(":i", ItemParaChave(item))
        .DefinirInteiro(":c", DinheiroParaCentavos(valor))
        .DefinirInteiro(":a", ativo ? 1 : 0);
    consulta.Executar();
    banco_.Confirmar();
}

TValor TRepositorioGestao::LerHonorario(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_, "SELECT centavos FROM honorario WHERE cpf = :c AND exercicio = :e");
    DefinirDeclaracao(consulta, cpf, exercicio);
    // No row means no fee was recorded, which is reported as an empty value and not as a fee of
    // zero.
    if (!consulta.Proxima()) return TValor::Vazio();
    return CampoParaDinheiro(consulta, "centavos");
}

std::string TRepositorioGestao::LerObservacaoHonorario(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_, "SELECT observacao FROM honorario WHERE cpf = :c AND exercicio = :e");
    DefinirDeclaracao(consulta, cpf, exercicio);
    // A missing row and a NULL note both give an empty text, so the caller cannot tell them apart.
    if (!consulta.Proxima() || consulta.Nulo(0)) return {};
    return consulta.Texto(0);
}

// Replaces amount and note together: a caller that changes just one must pass the current value of
// the other, or it is overwritten.
void TRepositorioGestao::GravarHonorario(const std::string& cpf, int exercicio, const TValor& valor,
                                         const std::string& observacao) {
    TConsulta consulta(banco_,
                       "INSERT INTO honorario (cpf, exercicio, centavos, observacao) VALUES (:c, :e, :v, :o) "
                       "ON CONFLICT(cpf, exercicio) DO UPDATE SET centavos = :v, observacao = :o");
    DefinirDeclaracao(consulta, cpf, exercicio);
    // An amount that was not informed is stored as NULL, so a row can hold a note without a fee
    // and stays distinct from a fee of 0.
    if (valor.Informado)
        consulta.DefinirInteiro(":v", DinheiroParaCentavos(valor));
    else
        consulta.DefinirNulo(":v");
    consulta.DefinirTexto(":o", observacao);
    consulta.Executar();
    banco_.Confirmar();
}

void TRepositorioGestao::ExcluirHonorario(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_, "DELETE FROM honorario WHERE cpf = :c AND exercicio = :e");
    DefinirDeclaracao(consulta, cpf, exercicio);
    consulta.Executar();
    banco_.Confirmar();
}

// Starts from a new, open settlement and fills it from the row of fechamento if there is one.
// Payments are totalled either way, because they may be recorded before the fee is settled.
TFechamento TRepositorioGestao::LerFechamento(const std::string& cpf, int exercicio) {
    const std::string digitos = SomenteDigitos(cpf);
    TFechamento f = NovoFechamento(digitos, exercicio);
    {
        // The payments are summed in subqueries, so the settlement remains a single row however
        // many there are. Without payments, pago is 0 and ultimo is NULL, which becomes an empty
        // date. MAX picks the latest date as long as the stored text runs from year down to
        // second.
        TConsulta consulta(banco_,
                           "SELECT f.cpf, f.exercicio, f.fechado_em, f.centavos, f.observacao, "
                           " COALESCE((SELECT SUM(p.centavos) FROM pagamento_honorario p "
                           "           WHERE p.cpf = f.cpf AND p.exercicio = f.exercicio), 0) AS pago, "
                           " (SELECT MAX(p.pago_em) FROM pagamento_honorario p "
                           "  WHERE p.cpf = f.cpf AND p.exercicio = f.exercicio) AS ultimo "
                           "FROM fechamento f WHERE f.cpf = :c AND f.exercicio = :e");
        DefinirDeclaracao(consulta, digitos, exercicio);
        if (consulta.Proxima()) {
            LerLinhaFechamento(consulta, f);
            f.Pago = CentavosParaDinheiro(consulta.Inteiro(consulta.IndiceColuna("pago")));
            f.UltimoPagamento = TextoParaDataHora(TextoDaColuna(consulta, "ultimo"));
        }
    }
    // Payments recorded while the fee is still open.
    if (!f.FechadoEm.Informada && f.Pago.ComoNumero() == 0) {
        // Without a row of fechamento the query above gave no total. Payments of 5000 and 2500
        // cents on an open fee are added up here to 7500.
        f.Pago = TotalPago(digitos, exercicio);
        if (f.Pago.ComoNumero() > 0) {
            TConsulta consulta(
                banco_, "SELECT MAX(pago_em) FROM pagamento_honorario WHERE cpf = :c AND exercicio = :e");
            DefinirDeclaracao(consulta, digitos, exercicio);
            // MAX without GROUP BY returns a row even when nothing matches, with NULL in it, so
            // having a row does not prove there is a date.
            const bool temData = consulta.Proxima() && !consulta.Nulo(0);
            f.UltimoPagamento = TextoParaDataHora(temData ? consulta.Texto(0) : std::string());
        }
    }
    return f;
}

// Collects one entry per CPF that has a fee, a payment or a settlement in the exercise. Payments
// must be read before settlements, whose loop looks up their totals in pagos.
TCobrancasExercicio TRepositorioGestao::LerCobrancas(int exercicio) {
    TCobrancasExercicio cobrancas;
    cobrancas.exercicio_ = exercicio;
    auto& porCpf = cobrancas.porCpf_;
    // Gives the CPF's entry, creating it on first use. NovoFechamento runs just for a new entry,
    // so a later query adds to what an earlier one filled in instead of resetting it. Keys are the
    // CPF as stored, which De expects to be digits.
    const auto cobrancaDe = [&](const std::string& cpf) -> TCobranca& {
        const auto [it, nova] = porCpf.try_emplace(cpf);
        if (nova) it->second.Fechamento = NovoFechamento(cpf, exercicio);
        return it->second;
    };
    {
        TConsulta consulta(banco_, "SELECT cpf, centavos, observacao FROM honorario WHERE exercicio = :e");
        consulta.DefinirInteiro(":e", exercicio);
        while (consulta.Proxima()) {
            TCobranca& c = cobrancaDe(consulta.Texto(0));
            c.Honorario = CampoParaDinheiro(consulta, "centavos");
            c.ObservacaoHonorario = consulta.Nulo(2) ? std::string() : consulta.Texto(2);
        }
    }
    // The sum and the latest date of each declaration's payments.
    struct TPagos {
        int64_t Centavos = 0;
        std::string Ultimo;
    };
    std::unordered_map<std::string, TPagos> pagos;
    {
        TConsulta consulta(banco_,
                           "SELECT cpf, COALESCE(SUM(centavos), 0), MAX(pago_em) FROM pagamento_honorario "
                           "WHERE exercicio = :e GROUP BY cpf");
        consulta.DefinirInteiro(":e", exercicio);
        while (consulta.Proxima()) {
            TPagos& p = pagos[consulta.Texto(0)];
            p.Centavos = consulta.Nulo(1) ? 0 : consulta.Inteiro(1);
            p.Ultimo = consulta.Nulo(2) ? std::string() : consulta.Texto(2);
            // Called for its side effect: a CPF with payments but no fee or settlement needs an
            // entry, or the last loop would never reach it.
            cobrancaDe(consulta.Texto(0));
        }
    }
    {
        TConsulta consulta(banco_,
                           "SELECT cpf, exercicio, fechado_em, centavos, observacao FROM fechamento "
                           "WHERE exercicio = :e");
        consulta.DefinirInteiro(":e", exercicio);
        while (consulta.Proxima()) {
            TFechamento& f = cobrancaDe(consulta.Texto(0)).Fechamento;
            LerLinhaFechamento(consulta, f);
            // find is used rather than [] so that a settlement without payments adds nothing to
            // pagos; it gets a total of 0 and an empty last date.
            const auto p = pagos.find(consulta.Texto(0));
            f.Pago = CentavosParaDinheiro(p == pagos.end() ? 0 : p->second.Centavos);
            f.UltimoPagamento = TextoParaDataHora(p == pagos.end() ? std::string() : p->second.Ultimo);
        }
    }
    // Payments recorded while the fee is still open, as LerFechamento counts them.
    for (auto& [cpf, c] : porCpf) {
        TFechamento& f = c.Fechamento;
        // Settled entries already have their totals from the loop above, and a nonzero total needs
        // no second look.
        if (f.FechadoEm.Informada || f.Pago.ComoNumero() != 0) continue;
        const auto p = pagos.find(cpf);
        f.Pago = CentavosParaDinheiro(p == pagos.end() ? 0 : p->second.Centavos);
        // A total above 0 can come just from an entry found in pagos, so p is valid to dereference
        // here. With a total of 0 the date keeps its initial value.
        if (f.Pago.ComoNumero() > 0) f.UltimoPagamento = TextoParaDataHora(p->second.Ultimo);
    }
    return cobrancas;
}

// Returns a copy, so changing it does not alter the collection. A CPF that is not in it gets an
// open settlement with zero paid, as LerFechamento would report, instead of an error.
TCobranca TCobrancasExercicio::De(const std::string& cpf) const {
    const std::string digitos = SomenteDigitos(cpf);
    const auto it = porCpf_.find(digitos);
    if (it != porCpf_.end()) return it->second;
    TCobranca c;
    c.Fechamento = NovoFechamento(digitos, exercicio_);
    c.Fechamento.Pago = CentavosParaDinheiro(0);
    return c;
}

// Settling again replaces the date, amount and note of the existing row. Use FecharSeAberta when
// an existing settlement must be kept.
void TRepositorioGestao::GravarFechamento(const std::string& cpf, int exercicio, const TValor& valor,
                                          double fechadoEm, const std::string& observacao) {
    TConsulta consulta(banco_,
                       "INSERT INTO fechamento (cpf, exercicio, fechado_em, centavos, observacao) "
                       "VALUES (:c, :e, :d, :v, :o) ON CONFLICT(cpf, exercicio) DO UPDATE SET "
                       "  fechado_em = :d, centavos = :v, observacao = :o");
    DefinirDeclaracao(consulta, cpf, exercicio);
    consulta.DefinirTexto(":d", FormatarMomentoBanco(fechadoEm))
        .DefinirInteiro(":v", DinheiroParaCentavos(valor))
        .DefinirTexto(":o", observacao);
    consulta.Executar();
    banco_.Confirmar();
}

// Returns true when this call settled the fee. In both cases fechado holds what was read before
// the write: the existing settlement on false, the earlier open state on true, so the new values
// are not in it.
bool TRepositorioGestao::FecharSeAberta(const std::string& cpf, int exercicio, const TValor& valor,
                                        double fechadoEm, const std::string& observacao,
                                        TFechamento& fechado) {
    bool fechou = false;
    banco_.EmTransacao([&] {
        fechado = LerFechamento(cpf, exercicio);
        // This return leaves just the lambda; fechou stays false and nothing is written.
        if (FechamentoFechado(fechado)) return;
        GravarFechamento(cpf, exercicio, valor, fechadoEm, observacao);
        fechou = true;
    });
    return fechou;
}

// The statement names fechamento alone. Payments have their own table, and LerFechamento then
// counts them as payments of an open fee.
void TRepositorioGestao::ExcluirFechamento(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_, "DELETE FROM fechamento WHERE cpf = :c AND exercicio = :e");
    DefinirDeclaracao(consulta, cpf, exercicio);
    consulta.Executar();
    banco_.Confirmar();
}

// A plain INSERT with no conflict rule: a declaration may have several payments, and calling this
// twice with the same values records two. The id is not supplied here; ListarPagamentos returns
// it.
void TRepositorioGestao::RegistrarPagamento(const std::string& cpf, int exercicio, const TValor& valor,
                                            double pagoEm, const std::string& forma,
                                            const std::string& observacao) {
    TConsulta consulta(banco_,
                       "INSERT INTO pagamento_honorario "
                       "  (cpf, exercicio, pago_em, centavos, forma, observacao) "
                       "VALUES (:c, :e, :d, :v, :f, :o)");
    DefinirDeclaracao(consulta, cpf, exercicio);
    consulta.DefinirTexto(":d", FormatarMomentoBanco(pagoEm))
        .DefinirInteiro(":v", DinheiroParaCentavos(valor))
        .DefinirTexto(":f", forma)
        .DefinirTexto(":o", observacao);
    consulta.Executar();
    banco_.Confirmar();
}

// CPF and exercise can match several payments, so one is removed by the Id that ListarPagamentos
// gives.
void TRepositorioGestao::ExcluirPagamento(int64_t id) {
    TConsulta consulta(banco_, "DELETE FROM pagamento_honorario WHERE id = :i");
    consulta.DefinirInteiro(":i", id);
    consulta.Executar();
    banco_.Confirmar();
}

// Oldest payment first; those with the same moment follow their id, which keeps the order stable
// between calls. The column numbers below follow the SELECT list and must change with it.
TPagamentosHonorario TRepositorioGestao::ListarPagamentos(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_,
                       "SELECT id, cpf, exercicio, pago_em, centavos, forma, observacao "
                       "FROM pagamento_honorario WHERE cpf = :c AND exercicio = :e ORDER BY pago_em, id");
    DefinirDeclaracao(consulta, cpf, exercicio);
    TPagamentosHonorario lista;
    while (consulta.Proxima()) {
        TPagamentoHonorario p;
        p.Id = consulta.Inteiro(0);
        p.Cpf = consulta.Texto(1);
        p.Exercicio = static_cast<int>(consulta.Inteiro(2));
        p.PagoEm = TextoParaDataHora(consulta.Texto(3));
        p.Valor = CentavosParaDinheiro(consulta.Inteiro(4));
        p.Forma = consulta.Texto(5);
        p.Observacao = consulta.Texto(6);
        lista.push_back(std::move(p));
    }
    return lista;
}

// Sums every payment of the declaration, whether recorded before or after the settlement; with
// none the result is zero money, not an empty value.
TValor TRepositorioGestao::TotalPago(const std::string& cpf, int exercicio) {
    TConsulta consulta(banco_,
                       "SELECT COALESCE(SUM(centavos), 0) FROM pagamento_honorario "
                       "WHERE cpf = :c AND exercicio = :e");
    DefinirDeclaracao(consulta, cpf, exercicio);
    const int64_t centavos = consulta.Proxima() && !consulta.Nulo(0) ? consulta.Inteiro(0) : 0;
    return CentavosParaDinheiro(centavos);
}

}  // namespace quenvar
