#pragma once
// The report of the office's whole portfolio for one exercise: counts by
// state with the fee figures, the declarants in work order (what needs
// attention first) and the settlements and collections.

#include <string>

#include "gestao/modelos.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar {

// Work order of a portfolio row: 0 impeditive findings, 1 none, 2 ready to
// close, 3 closed and not fully received, 4 paid off.
int PosicaoDeTrabalho(const TLinhaCarteira& linha);
// The rows in work order, ties by the name in ASCII upper case compared byte
// by byte; rows equal in both keep their order.
void OrdenarParaTrabalho(TCarteira& linhas);

// A row whose declaration file could not be read has none of the figures the
// file would give. Every office report then puts, where the row's situation
// goes, the reader's reason as the office window shows it (the row's
// ResumoPendencias), and "-" for the amounts that come from the declaration;
// what the office stored (agreed fee, value fixed at closing, payments) stays.
std::string SituacaoNoRelatorio(const TLinhaCarteira& linha, const std::string& situacao);
// HonorarioACobrar and SaldoAReceber as amounts, or "-" for a row that could
// not be read and whose fee would be the computed one: without an agreed fee
// or a value fixed at closing, it has no fee to charge.
std::string HonorarioACobrarNoRelatorio(const TLinhaCarteira& linha);
std::string SaldoAReceberNoRelatorio(const TLinhaCarteira& linha);

class TRelatorioCarteira : public TRelatorioBase {
  public:
    // Copies the rows and sorts the copy; later changes to the caller's rows
    // do not reach the report.
    TRelatorioCarteira(TContextoRelatorio ctx, TCarteira linhas, TResumoCarteira resumo,
                       TOpcoesPdf opcoes = {});

    std::string Titulo() const override;
    std::string NomeArquivo() const override;

    const TCarteira& Linhas() const { return FLinhas; }

  protected:
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void Resumo(TRelatorioPdf& pdf) const;
    void Contribuintes(TRelatorioPdf& pdf) const;
    void Cobranca(TRelatorioPdf& pdf) const;

    TCarteira FLinhas;
    TResumoCarteira FResumo;
};

}  // namespace quenvar
