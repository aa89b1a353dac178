// Cost of pairing the assets of a taxpayer with many assets against the
// previous year, for the ways the assets are usually told apart.

#include <benchmark/benchmark.h>

#include <string>

#include "analise/casamento.hpp"
#include "domain/bens.hpp"

using namespace quenvar;

namespace {

const char* const kPalavras[] = {"ACOES",       "PETROBRAS",   "VALE",    "BANCO",    "CORRETORA", "FUNDO",
                                 "IMOBILIARIO", "APARTAMENTO", "TERRENO", "LOTE",     "QUADRA",    "RUA",
                                 "AVENIDA",     "CDB",         "LCI",     "LCA",      "TESOURO",   "SELIC",
                                 "IPCA",        "CONSORCIO",   "VEICULO", "PREFIXADO"};
constexpr int kNumPalavras = sizeof kPalavras / sizeof kPalavras[0];

// Deterministic description of asset i: a few words and a number.
std::string Descricao(int i, int ano) {
    std::string d;
    for (int k = 0; k < 4; ++k) {
        d += kPalavras[(i * 7 + k * 13 + i / 5) % kNumPalavras];
        d += ' ';
    }
    d += std::to_string(1000 + i);
    if (ano == 1) d = "Saldo de " + d;  // rewritten a little in the new year
    return d;
}

enum class TCenario { IndiceAnterior, Identificador, Descricao, DescricaoMesmaChave };

void Montar(TCenario cenario, int n, TBens& atual, TBens& anterior) {
    // The previous year in reverse order, so that list position gives nothing away.
    for (int k = n - 1; k >= 0; --k) {
        TBemItem& b = anterior.Adicionar();
        b.grupo = "0" + std::to_string(1 + k % 7);
        b.codigo = cenario == TCenario::DescricaoMesmaChave ? "01" : std::to_string(10 + k % 9);
        b.indice = std::to_string(k + 1);
        b.discriminacao = Descricao(k, 0);
        b.valorExercicioAtual = TValor::DeCentavos(100000 + k);
        if (cenario == TCenario::Identificador) b.niEmpresa = std::to_string(10000000000000 + k);
    }
    for (int i = 0; i < n; ++i) {
        TBemItem& b = atual.Adicionar();
        const TBemItem& antes = anterior.Item(n - 1 - i);
        b.grupo = antes.grupo;
        b.codigo = antes.codigo;
        b.discriminacao = Descricao(i, 1);
        b.valorExercicioAtual = TValor::DeCentavos(200000 + i);
        // Only the first scenario keeps the declaration program's numbering.
        if (cenario == TCenario::IndiceAnterior) b.indiceAnterior = antes.indice;
        if (cenario == TCenario::Identificador) b.niEmpresa = antes.niEmpresa;
    }
}

void BM_Casar(benchmark::State& estado, TCenario cenario) {
    const int n = static_cast<int>(estado.range(0));
    TBens atual, anterior;
    Montar(cenario, n, atual, anterior);
    const TCasadorDeBens casador;
    for (auto _ : estado) {
        auto pares = casador.Casar(atual, &anterior);
        benchmark::DoNotOptimize(pares.data());
    }
    estado.SetComplexityN(n);
}

void BM_JaroWinkler(benchmark::State& estado) {
    const std::string a = "ACOES PETROBRAS CORRETORA BANCO 1234";
    const std::string b = "SALDO ACOES PETROBRAS BANCO CORRETORA 1243";
    for (auto _ : estado) benchmark::DoNotOptimize(JaroWinkler(a, b));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Casar, IndiceAnterior, TCenario::IndiceAnterior)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Casar, Identificador, TCenario::Identificador)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Casar, Descricao, TCenario::Descricao)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_Casar, DescricaoMesmaChave, TCenario::DescricaoMesmaChave)->Arg(100)->Arg(1000);
BENCHMARK(BM_JaroWinkler);
