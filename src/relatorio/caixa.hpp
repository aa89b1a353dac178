#pragma once
// The cash-analysis report of one taxpayer and exercise: sources and uses of
// funds, the surplus left for consumption, the doubtful sources, the asset
// movement item by item, the reconciliation of debts and, with a series, the
// comparison with the earlier exercises.

#include <string>

#include "analise/modelos.hpp"
#include "domain/declaracao.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar {

// The identification fields that open every taxpayer report: "Contribuinte",
// "CPF" and "Período", followed by a space of 2 mm.
void CamposContribuinte(TRelatorioPdf& pdf, const TContextoRelatorio& ctx);

class TRelatorioCaixa : public TRelatorioBase {
  public:
    // The declaration is referenced, not owned; it may be none, and when given
    // it must stay alive until the last write.
    TRelatorioCaixa(TContextoRelatorio ctx, TResultadoCaixa caixa, const TDeclaracao* decl,
                    TOpcoesPdf opcoes = {});

    void DefinirSerie(TSerieAnos serie);

    std::string Titulo() const override;
    std::string NomeArquivo() const override;

    const TResultadoCaixa& Caixa() const { return FCaixa; }
    bool TemSerie() const { return FTemSerie; }

  protected:
    std::string Rodape() const override;
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void RecursosEDispendios(TRelatorioPdf& pdf) const;
    void Resultado(TRelatorioPdf& pdf) const;
    void MovimentoDeBens(TRelatorioPdf& pdf) const;
    void ReconciliacaoDividas(TRelatorioPdf& pdf) const;
    void Comparativo(TRelatorioPdf& pdf) const;

    TResultadoCaixa FCaixa;
    const TDeclaracao* FDeclaracao = nullptr;
    TSerieAnos FSerie;
    bool FTemSerie = false;
};

}  // namespace quenvar
