#pragma once
// The office's fee reports: the fees of every declarant of one exercise with
// the collection position and the price table in force, and the fee
// statement of one declarant (what was declared, what each item costs, the
// agreed fee, the payments received and the balance).

#include <string>

#include "domain/honorarios.hpp"
#include "gestao/modelos.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar {

class TRelatorioHonorarios : public TRelatorioBase {
  public:
    // Copies all four; the rows keep the caller's order.
    TRelatorioHonorarios(TContextoRelatorio ctx, TCarteira linhas, TResumoCarteira resumo,
                         TTabelaPrecos tabela, TOpcoesPdf opcoes = {});

    std::string Titulo() const override;
    std::string NomeArquivo() const override;

  protected:
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void Posicao(TRelatorioPdf& pdf) const;
    void PorContribuinte(TRelatorioPdf& pdf) const;
    void TabelaVigente(TRelatorioPdf& pdf) const;

    TCarteira FLinhas;
    TResumoCarteira FResumo;
    TTabelaPrecos FTabela;
};

// The statement is written with the office's context: its subtitle and
// footer name the office, also when the caller's context carries the
// declarant's name and CPF (the office name then travels in Extra); the
// declarant is identified by the statement's own fields.
class TDemonstrativoHonorario : public TRelatorioBase {
  public:
    TDemonstrativoHonorario(TContextoRelatorio ctx, TLinhaCarteira linha, TPagamentosHonorario recebimentos,
                            TOpcoesPdf opcoes = {});

    std::string Titulo() const override;
    // Named by the row's CPF and the base year of the row's exercise.
    std::string NomeArquivo() const override;

  protected:
    // The office name (Extra, else Nome) and the exercise, without a CPF.
    std::string Subtitulo() const override;
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void Itens(TRelatorioPdf& pdf) const;
    void Recebimentos(TRelatorioPdf& pdf) const;

    TLinhaCarteira FLinha;
    TPagamentosHonorario FRecebimentos;
};

}  // namespace quenvar
