#pragma once
// The office's fee data in the database: the price table, the fee agreed with
// each client, the settlement (closing) of a declaration's fee and the
// payments received. Every statement binds its values as parameters.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "domain/honorarios.hpp"
#include "domain/tipos.hpp"
#include "infra/db.hpp"

namespace quenvar {

// One declaration's billing: the agreed fee, its note and the settlement.
struct TCobranca {
    TValor Honorario = TValor::Vazio();
    std::string ObservacaoHonorario;
    TFechamento Fechamento;
};

// The billing of every declaration of one exercise that has any, by the
// CPF's digits.
class TCobrancasExercicio {
  public:
    // As LerHonorario, LerObservacaoHonorario and LerFechamento give it; the
    // defaults of a declaration without records when none was read.
    TCobranca De(const std::string& cpf) const;

  private:
    friend class TRepositorioGestao;
    int exercicio_ = 0;
    std::unordered_map<std::string, TCobranca> porCpf_;
};

class TRepositorioGestao {
  public:
    // The database is not owned and must outlive the repository.
    explicit TRepositorioGestao(TBancoQuenvar& banco);

    // The default table (zero prices, all active) with the stored rows
    // applied; rows whose key names no item are ignored.
    TTabelaPrecos CarregarPrecos();
    void GravarPreco(TItemHonorario item, const TValor& valor, bool ativo);

    // The agreed fee; absent when there is none or it was saved without a value.
    TValor LerHonorario(const std::string& cpf, int exercicio);
    // The note of the agreement; empty when there is none.
    std::string LerObservacaoHonorario(const std::string& cpf, int exercicio);
    // An absent valor is stored as NULL, keeping the note.
    void GravarHonorario(const std::string& cpf, int exercicio, const TValor& valor,
                         const std::string& observacao);
    void ExcluirHonorario(const std::string& cpf, int exercicio);

    // The settlement with the sum and the date of the latest payment; payments
    // made before any closing still count as received.
    TFechamento LerFechamento(const std::string& cpf, int exercicio);
    // What the three reads above give, for every declaration of the exercise
    // in three queries instead of three for each: a load of the whole
    // office reads them this way.
    TCobrancasExercicio LerCobrancas(int exercicio);
    // fechadoEm is a local date-time (days since 30/12/1899); an absent valor
    // is stored as 0.
    void GravarFechamento(const std::string& cpf, int exercicio, const TValor& valor, double fechadoEm,
                          const std::string& observacao);
    // Closes the declaration when it is still open, checking and writing in
    // one transaction, so that of several copies closing it at once one
    // closes it: true when this call closed it; false when it was already
    // closed, with the stored closing (whose value and date stand) in
    // fechado.
    bool FecharSeAberta(const std::string& cpf, int exercicio, const TValor& valor, double fechadoEm,
                        const std::string& observacao, TFechamento& fechado);
    // Reopens the fee; the payments stay.
    void ExcluirFechamento(const std::string& cpf, int exercicio);

    void RegistrarPagamento(const std::string& cpf, int exercicio, const TValor& valor, double pagoEm,
                            const std::string& forma, const std::string& observacao);
    // Nothing happens for an id that does not exist.
    void ExcluirPagamento(int64_t id);
    // By payment time, then by id.
    TPagamentosHonorario ListarPagamentos(const std::string& cpf, int exercicio);
    // Sum of the declaration's payments; always present.
    TValor TotalPago(const std::string& cpf, int exercicio);

  private:
    TBancoQuenvar& banco_;
};

// A database time text "yyyy-mm-dd hh:nn:ss" (the time part optional); the
// separators are not examined. Absent for fewer than 10 characters, a zero
// year, month or day, or parts that form no valid moment.
TDataHora TextoParaDataHora(const std::string& texto);

}  // namespace quenvar
