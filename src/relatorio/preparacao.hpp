#pragma once
// The preparation checklist of one declaration: identification, the numbered
// inconsistencies the declaration itself allows to detect, the comparison of
// the two taxation options, income by paying source, payments made and the
// tax summary.

#include <string>

#include "analise/modelos.hpp"
#include "domain/declaracao.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar {

class TRelatorioPreparacao : public TRelatorioBase {
  public:
    // The declaration is referenced, not owned, and must stay alive until the
    // last write.
    TRelatorioPreparacao(TContextoRelatorio ctx, const TDeclaracao& decl, TOpcoesPdf opcoes = {});

    // Without the cash analysis the uncovered-variation check is skipped.
    void DefinirAnalise(TResultadoCaixa caixa);

    std::string Titulo() const override;
    std::string NomeArquivo() const override;

    bool TemAnalise() const { return FTemAnalise; }

  protected:
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void Identificacao(TRelatorioPdf& pdf) const;
    void Inconsistencias(TRelatorioPdf& pdf) const;
    void OpcaoTributacao(TRelatorioPdf& pdf) const;
    void Rendimentos(TRelatorioPdf& pdf) const;
    void Pagamentos(TRelatorioPdf& pdf) const;
    void ResumoImposto(TRelatorioPdf& pdf) const;

    const TDeclaracao& FDeclaracao;
    TResultadoCaixa FCaixa;
    bool FTemAnalise = false;
};

}  // namespace quenvar
