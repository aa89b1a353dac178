#pragma once
// The cash-analysis report of one taxpayer and exercise: sources and uses of
// funds, the surplus left for consumption, the doubtful sources, the asset
// movement item by item, the reconciliation of debts and, with a series, the
// comparison with the earlier exercises.

#include <map>
#include <string>
#include <vector>

#include "analise/modelos.hpp"
#include "domain/declaracao.hpp"
#include "relatorio/relatorio.hpp"
#include "rfb/leitor.hpp"

namespace quenvar {

// The identification fields that open every taxpayer report: "Contribuinte",
// "CPF" and "Período", followed by a space of 2 mm.
void CamposContribuinte(TRelatorioPdf& pdf, const TContextoRelatorio& ctx);

// The exercises of a series whose declaration file is there but could not be
// read, with the reason the taxpayer window's row shows for it.
using TIlegiveisDaSerie = std::map<int, TMotivoLeitura>;

// The origin cell of a series point: "declaração lida", "sem dados" or
// "reconstruído *"; for a year whose file could not be read, its reason
// instead of "sem dados", or before " — reconstruído *".
std::string OrigemNaSerie(const TPontoSerie& ponto, const TIlegiveisDaSerie& ilegiveis);
// The paragraph under a series table naming the years whose file is there
// but could not be read, with what to do; coluna is the table's origin
// column, where each reason stands when they differ. Empty when none.
std::string NotaDosIlegiveis(const TSerieAnos& serie, const TIlegiveisDaSerie& ilegiveis,
                             const std::string& coluna);
// Whether some gap of the series is a year with no declaration at all (not
// one whose file could not be read).
bool TemLacunaSemArquivo(const TSerieAnos& serie, const TIlegiveisDaSerie& ilegiveis);

class TRelatorioCaixa : public TRelatorioBase {
  public:
    // The declaration is referenced, not owned; it may be none, and when given
    // it must stay alive until the last write.
    TRelatorioCaixa(TContextoRelatorio ctx, TResultadoCaixa caixa, const TDeclaracao* decl,
                    TOpcoesPdf opcoes = {});

    // ilegiveis names the series' years whose file could not be read.
    void DefinirSerie(TSerieAnos serie, TIlegiveisDaSerie ilegiveis = {});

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
    TIlegiveisDaSerie FIlegiveis;
    bool FTemSerie = false;
};

}  // namespace quenvar
