#pragma once
// Results of the analyses of a declaration: the cash analysis (sources and
// uses of funds), the asset pairs between two years, the wealth analysis and
// the multi-year series of one taxpayer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

// One source or use of funds of the cash analysis.
struct TParcela {
    std::string Codigo;     // "R1".."R5" sources, "D1".."D6" uses
    std::string Descricao;  // caption shown in the reports and the window
    std::string Origem;     // where in the declaration the amount comes from
    TValor Valor;
    bool Destaque = false;  // the line deserves attention (only R4)
};

// Cash analysis of one declaration: the sources and uses of funds of its base
// year. Derived amounts are filled by the cash analyser; a fresh result has
// every amount absent.
struct TResultadoCaixa {
    int Exercicio = 0;
    int AnoBase = 0;
    bool TemDados = false;
    std::array<TParcela, 5> Recursos{};
    std::array<TParcela, 6> Aplicacoes{};
    TValor TotalRecursos;
    TValor TotalAplicacoes;
    TValor Sobra;                 // TotalRecursos - TotalAplicacoes
    TValor ReducoesSemAlienacao;  // assets that lost value without a sale
    TValor SobraAjustada;         // Sobra - ReducoesSemAlienacao
    TValor Descoberto;            // -Sobra when Sobra is negative, else zero
    TValor DiferencaDividas;      // debt reconciliation difference

    // The uses exceed the sources.
    bool TemDescoberto() const { return Sobra.ComoNumero() < 0; }
    // Sobra / 12 to the nearest 0.0001, halves to even; always informed.
    TValor SobraMensal() const;
};

// Stage of the asset matching that formed a pair.
enum class TEstagioCasamento : uint8_t {
    ecNenhum = 0,
    ecIndiceAnterior = 1,
    ecMesmoIndice = 2,
    ecIdentificador = 3,
    ecPonteDeValor = 4,
    ecSimilaridade = 5,
    ecUnicoDoTipo = 6,
    ecFotoInterna = 7,
};

// Kind of movement of an asset between two years.
enum class TMovimentoBem {
    mvMantido = 0,
    mvValorizacao = 1,
    mvResgate = 2,
    mvReducaoSemAlienacao = 3,
    mvAquisicao = 4,
    mvBaixa = 5,
    mvReavaliacao = 6,
};

// Caption of a movement; the empty text for a value outside the enumeration.
std::string TextoMovimento(TMovimentoBem movimento);

class TBemItem;

// One pair of the asset matching. The assets belong to their declarations,
// which must outlive the pair.
struct TParBens {
    const TBemItem* BemAtual = nullptr;     // none for an asset only in the previous year
    const TBemItem* BemAnterior = nullptr;  // none for an unpaired asset
    TEstagioCasamento Estagio = TEstagioCasamento::ecNenhum;
    double Confianca = 0.0;
    TMovimentoBem Movimento = TMovimentoBem::mvMantido;
    TValor Variacao;

    // Two assets were paired with a confidence below the limit.
    bool Duvidoso(double limiar) const {
        return BemAtual != nullptr && BemAnterior != nullptr && Confianca < limiar;
    }
    // The current asset's description, else the previous asset's.
    std::string Discriminacao() const;
};

// Wealth analysis of one base year: the declared totals, the asset values per
// group and what the asset pairs show.
struct TResultadoPatrimonio {
    int Exercicio = 0;
    int AnoBase = 0;
    bool TemDados = false;
    std::vector<TParBens> Pares;
    TValor BensAtual;
    TValor BensAnterior;
    TValor DividasAtual;
    TValor DividasAnterior;
    TValor PatrimonioAtual;
    TValor PatrimonioAnterior;
    TValor VariacaoPatrimonial;
    TValor Aquisicoes;    // sum of Variacao of the acquisitions
    TValor Baixas;        // sum of -Variacao of the sales (a positive amount)
    TValor Valorizacoes;  // sum of Variacao of the valuations
    TValor Reducoes;      // sum of -Variacao of redemptions and reductions
    int ParesDuvidosos = 0;
    int QtdReducoesSemAlienacao = 0;
    TValor ReducoesSemAlienacao;
    // Indexed by TGrupoBem; 0 collects assets whose group is not identified.
    std::array<TValor, 10> TotaisPorGrupo{};
};

// One exercise of a taxpayer's series.
struct TPontoSerie {
    int Exercicio = 0;
    int AnoBase = 0;
    bool Lacuna = false;         // no figures for this year
    bool DaFotoInterna = false;  // figures from the next year's previous-year columns
    TValor Bens;
    TValor Dividas;
    TValor PatrimonioLiquido;
    TValor Renda;
    TValor SobraCaixa;
    TValor Descoberto;
};

// A taxpayer's series of consecutive exercises, oldest first.
struct TSerieAnos {
    std::string Cpf;
    std::string Nome;
    std::vector<TPontoSerie> Pontos;

    int Quantidade() const { return static_cast<int>(Pontos.size()); }
    // Points with figures, those filled from the next year included.
    int ComDeclaracao() const;
    bool Incompleta() const { return ComDeclaracao() < Quantidade(); }
    // "serie baseada em 3 de 5 exercicios".
    std::string Descricao() const;
};

}  // namespace quenvar
