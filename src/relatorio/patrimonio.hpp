#pragma once
// The wealth-evolution report of one taxpayer: a chart of net wealth over the
// exercises of the series with the year-on-year change and the uncovered
// amount as lines, the table of the series and, with the wealth analysis of
// the reported exercise, the assets by group and the asset movements with
// their matching confidence.

#include <cstdint>
#include <string>

#include "analise/modelos.hpp"
#include "relatorio/caixa.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar {

// Colours of the chart's two lines.
constexpr uint32_t CorVariacaoPatrimonio = 0x16803C;
constexpr uint32_t CorVariacaoDescoberto = 0xC41E1E;

// A number with a comma as the decimal separator and the given decimals,
// rounded half away from zero: 12.25 with 1 decimal is "12,3".
std::string DecimalComVirgula(double numero, int casas);

// Share of a group in the assets, in percent with one decimal, rounded half
// away from zero and exact for any amounts; "0,0" when there are no assets.
std::string Participacao(const TValor& grupo, const TValor& total);

class TRelatorioPatrimonio : public TRelatorioBase {
  public:
    TRelatorioPatrimonio(TContextoRelatorio ctx, TSerieAnos serie, TOpcoesPdf opcoes = {});

    // The analysis's asset pairs refer to the assets of declarations that must
    // stay alive until the last write.
    void DefinirAnalise(TResultadoPatrimonio r);
    // The series' years whose file could not be read, named in its table.
    void DefinirIlegiveis(TIlegiveisDaSerie ilegiveis);

    std::string Titulo() const override;
    std::string NomeArquivo() const override;

    bool TemAnalise() const { return FTemAnalise; }

  protected:
    std::string Rodape() const override;
    void Conteudo(TRelatorioPdf& pdf) override;

  private:
    void Grafico(TRelatorioPdf& pdf) const;
    void TabelaSerie(TRelatorioPdf& pdf) const;
    void Composicao(TRelatorioPdf& pdf) const;
    void Movimentacao(TRelatorioPdf& pdf) const;

    TSerieAnos FSerie;
    TIlegiveisDaSerie FIlegiveis;
    TResultadoPatrimonio FPatrimonio;
    bool FTemAnalise = false;
};

}  // namespace quenvar
