// The office window's load against the office service's load alone, over
// one generated office of 3,000 declarants: what the window adds (its
// progress text painted during the load, the messages processed at every
// tenth declarant, its lists filled and painted at the end) as a ratio
// measured in one run.
//
//   build/bench/bench/gestao_janela_bench --benchmark_counters_tabular=true
//
// Offscreen by default; QT_QPA_PLATFORM=xcb under Xvfb measures a real
// display server.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// Milliseconds of the service's load alone: built, loaded and freed with its
// rows, as the window is.
double ServicoMs(const TRaizPrograma& programa) {
    const auto inicio = std::chrono::steady_clock::now();
    {
        TServicoGestao servico(programa.FS, *programa.Banco, programa.Armazem, programa.PastaPgd());
        servico.Relogio = Momento;
        TCarteira linhas;
        TErroDominio erro;
        if (!servico.CarregarCarteira(linhas, erro)) throw std::runtime_error(erro.Mensagem);
    }
    return DesdeMs(inicio);
}

// The program's frame as far as this window sees it: the area its children
// live in, on a top-level window already on screen, so that what the window
// paints while it loads reaches the screen as it does for a user.
class TQuadro {
  public:
    TQuadro() {
        area_.resize(1366, 768);
        area_.show();
        // Five seconds at most: a display that never shows it leaves the
        // window unexposed, which the run then measures as it is.
        for (int i = 0; i < 250 && !(area_.windowHandle() && area_.windowHandle()->isExposed()); ++i) {
            QEventLoop espera;
            QTimer::singleShot(20, &espera, &QEventLoop::quit);
            espera.exec();
        }
        QCoreApplication::processEvents();
    }

    // The window opened as the program opens it, in the area, maximised at
    // its first show, which loads the portfolio with its progress; returns
    // once the loaded window is painted.
    QMdiSubWindow* Abrir(TFormGestao* form) {
        QMdiSubWindow* moldura = area_.addSubWindow(form);
        moldura->show();
        QCoreApplication::processEvents();
        return moldura;
    }

    // Closed: the window is freed and the area painted without it.
    static void Fechar(QMdiSubWindow* moldura) {
        delete moldura;
        QCoreApplication::processEvents();
    }

  private:
    QMdiArea area_;
};

// The window opened as a user opens it: built, shown in the frame (its first
// show loads the portfolio with its progress), painted and closed. Each
// iteration times the window and then the service alone, so that both see
// the same machine; the ratio given is the median of the iterations' ratios,
// with the least and the greatest.
void BM_JanelaGestao(benchmark::State& state) {
    const TEscritorioJanela escritorio(static_cast<int>(state.range(0)));
    ServicoMs(escritorio.Programa);  // the files in the page cache for both
    TQuadro quadro;
    size_t linhas = 0;
    std::vector<double> razoes;
    double servicoTotalMs = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        TFormGestao* form = TFormGestao::Criar(nullptr, escritorio.Programa);
        form->Relogio = Momento;
        form->Servico().Relogio = Momento;
        QMdiSubWindow* moldura = quadro.Abrir(form);
        linhas = form->Linhas.size();
        TQuadro::Fechar(moldura);
        const double janelaMs = DesdeMs(inicio);
        state.PauseTiming();
        const double servicoMs = ServicoMs(escritorio.Programa);
        servicoTotalMs += servicoMs;
        razoes.push_back(janelaMs / servicoMs);
        state.ResumeTiming();
    }
    std::sort(razoes.begin(), razoes.end());
    state.counters["linhas"] = static_cast<double>(linhas);
    state.counters["servico_ms"] = servicoTotalMs / static_cast<double>(razoes.size());
    state.counters["x_servico"] = razoes[razoes.size() / 2];
    state.counters["x_min"] = razoes.front();
    state.counters["x_max"] = razoes.back();
}

}  // namespace

BENCHMARK(BM_JanelaGestao)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
