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
