// The office window's load against the office service's load alone, over
// one generated office of 3,000 declarants: what the window adds (its
// progress text repainted at every declarant, the messages processed at
// every tenth, its lists filled at the end) as a ratio measured in one run.
//
//   build/bench/bench/gestao_janela_bench --benchmark_counters_tabular=true
//
// Offscreen by default; QT_QPA_PLATFORM=xcb under Xvfb measures a real
// display server.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "gerador/gerador.hpp"
#include "gestao/servico.hpp"
#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "ui/gestao.hpp"
#include "ui/pasta_pgd.hpp"

using namespace quenvar;
namespace fs = std::filesystem;

namespace {

double Momento() {
    return 46000.5;
}

double DesdeMs(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

// A generated office wired as the program wires it: its own home, settings
// pointing at the installations, and the program's root over its store and
// database.
class TEscritorioJanela {
  public:
    explicit TEscritorioJanela(int declarantes) {
        std::string modelo = (fs::temp_directory_path() / "quenvar-bench-janela-XXXXXX").string();
        if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
        raiz_ = modelo;
        ::setenv("HOME", (raiz_ / "home").c_str(), 1);
        ::setenv("APPDATA", (raiz_ / "appdata").c_str(), 1);
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = declarantes;
        opcoes.Semente = 7;
        GerarInstalacoes(raiz_ / "rfb", opcoes);
        Programa.Banco = std::make_shared<TBancoQuenvar>(raiz_ / "quenvar.db");
        Programa.Armazem = std::make_shared<TArmazemAppData>(raiz_ / "armazem");
        Programa.FS = std::make_shared<TFileSystemWindows>();
        Programa.PastaPgd = PastaPgdDasConfiguracoes(Programa.Armazem);
        TConfigApp(Programa.Armazem).DefinirRaizPGD((raiz_ / "rfb").string());
    }
    ~TEscritorioJanela() {
        Programa = {};
        std::error_code ec;
        fs::remove_all(raiz_, ec);
    }

    TRaizPrograma Programa;

  private:
    fs::path raiz_;
};

// Milliseconds of the service's load alone, the best of three.
double ServicoMs(const TRaizPrograma& programa) {
    double melhor = 0;
    for (int i = 0; i < 3; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        TServicoGestao servico(programa.FS, *programa.Banco, programa.Armazem, programa.PastaPgd());
        servico.Relogio = Momento;
        TCarteira linhas;
        TErroDominio erro;
        if (!servico.CarregarCarteira(linhas, erro)) throw std::runtime_error(erro.Mensagem);
        const double ms = DesdeMs(inicio);
        melhor = i == 0 ? ms : std::min(melhor, ms);
    }
    return melhor;
}

// The window opened as a user opens it: built, shown (its first show loads
// the portfolio with its progress) and closed.
void BM_JanelaGestao(benchmark::State& state) {
    const TEscritorioJanela escritorio(static_cast<int>(state.range(0)));
    size_t linhas = 0;
    double janelaMs = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        TFormGestao* form = TFormGestao::Criar(nullptr, escritorio.Programa);
        form->Relogio = Momento;
        form->Servico().Relogio = Momento;
        form->show();
        linhas = form->Linhas.size();
        delete form;
        janelaMs += DesdeMs(inicio);
    }
    janelaMs /= static_cast<double>(state.iterations());
    const double servicoMs = ServicoMs(escritorio.Programa);
    state.counters["linhas"] = static_cast<double>(linhas);
    state.counters["servico_ms"] = servicoMs;
    state.counters["x_servico"] = janelaMs / servicoMs;
}

}  // namespace

BENCHMARK(BM_JanelaGestao)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
