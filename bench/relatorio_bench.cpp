// The office portfolio's PDF as the office grows: its time per page
// ("ms_pagina") must stay flat from 1,000 to 10,000 rows, the rows' sort in
// work order included.
//
//   build/bench/bench/relatorio_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "gestao/modelos.hpp"
#include "relatorio/carteira.hpp"

using namespace quenvar;

namespace {

constexpr int kExercicio = 2025;

// Rows like a loaded portfolio's, in the order of the index (not the work
// order): every situation of the work order, names repeated as real names
// repeat, fees agreed and settled for some, findings for others.
TCarteira Linhas(int quantidade) {
    // The draws below use 8 and 6 as the sizes of these two lists, so a name added or removed here
    // needs the same change there: a bound above the size reads past the end.
    static const char* const kPrenomes[] = {"João",    "Maria",     "José", "Ana",
                                            "Antônio", "Francisca", "Luís", "Sérgio"};
    static const char* const kSobrenomes[] = {"da Silva", "Gonçalves", "Araújo", "Simões", "Brandão", "Sá"};
    TCarteira linhas;
    // A fixed seed gives the same rows on each run, which keeps times comparable. A draw added or
    // removed shifts the values of all that follow.
    uint64_t estado = 7;
    const auto sorteio = [&estado](uint64_t n) {
        estado = estado * 6364136223846793005ULL + 1442695040888963407ULL;
        // Yields 0 to n - 1, so n must not be zero. The high bits are taken because the low bits
        // of such a generator repeat in short cycles.
        return (estado >> 33) % n;
    };
    for (int i = 0; i < quantidade; ++i) {
        TLinhaCarteira l;
        // Adding to an 11-digit base keeps the length and makes each number distinct: row 9,999
        // gets 10079182081. The LL suffix keeps the product out of int range limits.
        l.Cpf.Digitos = std::to_string(10000000000LL + i * 7919LL);
        l.Nome = std::string(kPrenomes[sorteio(8)]) + " " + kSobrenomes[sorteio(6)] + " " +
                 kSobrenomes[sorteio(6)];
        l.Exercicio = kExercicio;
        l.TemDeclaracao = sorteio(10) != 0;
        l.Transmitida = l.TemDeclaracao && sorteio(4) != 0;
        l.Leitura = l.TemDeclaracao ? TSituacaoLeitura::slOk : TSituacaoLeitura::slNaoEncontrada;
        l.Resultado = TResultadoDeclaracao::rdARestituir;
        l.ImpostoRestituir = TValor::DeCentavos(static_cast<int64_t>(sorteio(500000)));
        l.SaldoImpostoPagar = TValor::Zero();
        l.SobraCaixa = TValor::DeCentavos(static_cast<int64_t>(sorteio(9000000)));
        l.Impeditivas = sorteio(5) == 0 ? 1 : 0;
        // Blocking findings count in the total too, so it runs from 0 to 3 and is never below
        // Impeditivas.
        l.Pendencias = l.Impeditivas + static_cast<int>(sorteio(3));
        if (l.Pendencias > 0) l.ResumoPendencias = "Despesas médicas acima do usual";
        l.Honorario.Total = TValor::DeCentavos(40000 + static_cast<int64_t>(sorteio(60000)));
        l.Fechamento = NovoFechamento(l.Cpf.Digitos, kExercicio);
        // About a third of the rows are closed and half of those paid, so roughly one in six is
        // settled in full.
        if (sorteio(3) == 0) {
            l.Fechamento.FechadoEm = TDataHora::DeCampos(2025, 5, 2);
            l.Fechamento.Valor = l.Honorario.Total;
            if (sorteio(2) == 0) l.Fechamento.Pago = l.Honorario.Total;
        }
        linhas.push_back(std::move(l));
    }
    return linhas;
}

// The portfolio report counting the pages it wrote.
class TCarteiraPaginada : public TRelatorioCarteira {
  public:
    using TRelatorioCarteira::TRelatorioCarteira;
    int Paginas = 0;

  protected:
    void Conteudo(TRelatorioPdf& pdf) override {
        // The base writes the content first; a count taken before it would miss those pages.
        TRelatorioCarteira::Conteudo(pdf);
        Paginas = pdf.Paginas();
    }
};

void BM_CarteiraPdf(benchmark::State& state) {
    const TCarteira linhas = Linhas(static_cast<int>(state.range(0)));
    const TResumoCarteira resumo = ResumirCarteira(linhas, kExercicio);
    TContextoRelatorio ctx;
    ctx.Nome = "Escritório de benchmark";
    ctx.Extra = ctx.Nome;
    ctx.Exercicio = kExercicio;
    ctx.AnoBase = kExercicio - 1;
    ctx.GeradoEm = TDataHora::DeCampos(2026, 3, 10, 14, 5, 0);
    int paginas = 0;
    // Rows and summary are built before the clock starts, so only making the reports is timed.
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TCarteiraPaginada relatorio(ctx, linhas, resumo, TOpcoesPdf{std::filesystem::path{}, ctx.GeradoEm});
        std::ostringstream saida;
        relatorio.GerarEmStream(saida);
        paginas = relatorio.Paginas;
        benchmark::DoNotOptimize(saida.tellp());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    state.counters["paginas"] = paginas;
    // Mean time per run divided by pages: 2,400 ms over 12 runs of 200 pages gives 1 ms. Both max
    // calls keep the divisors above zero.
    state.counters["ms_pagina"] =
        ms / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())) /
        std::max(1, paginas);
}

}  // namespace

BENCHMARK(BM_CarteiraPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
