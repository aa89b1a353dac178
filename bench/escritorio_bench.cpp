// Cost of an office's loads as it grows: installations made by the generator
// with 1,000, 5,000 and 10,000 declarations per exercise, read the way the
// windows read them. Each benchmark reports declarations per second, the time
// pugixml alone takes to parse the same bytes ("piso_ms", the floor no reader
// can beat), the ratio to that floor and the peak resident memory of the
// measured work ("pico_mb").
//
//   build/bench/bench/escritorio_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "analise/caixa.hpp"
#include "analise/patrimonio.hpp"
#include "domain/declaracao.hpp"
#include "gerador/gerador.hpp"
#include "gestao/contribuinte.hpp"
#include "gestao/relacao.hpp"
#include "gestao/servico.hpp"
#include "infra/armazem.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "infra/fs.hpp"
#include "infra/gestao.hpp"
#include "regras/motor.hpp"
#include "rfb/declaracao_xml.hpp"
#include "rfb/indice_xml.hpp"
#include "rfb/leitor.hpp"

using namespace quenvar;
namespace fs = std::filesystem;

namespace {

constexpr int kExercicio = 2025;

// ---- Peak memory -------------------------------------------------------------

// Bytes held through operator new, now and at the peak since the last reset:
// the memory the measured work itself needs, apart from what the process
// already held (pages freed earlier and reused would hide it from the
// resident size).
std::atomic<int64_t> gEmUso{0};
std::atomic<int64_t> gPico{0};

void Contar(void* p) {
    if (!p) return;
    const int64_t agora = gEmUso.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                          static_cast<int64_t>(malloc_usable_size(p));
    int64_t pico = gPico.load();
    while (agora > pico && !gPico.compare_exchange_weak(pico, agora)) {
    }
}

void Descontar(void* p) {
    if (p) gEmUso.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

int64_t gBase = 0;

void ZerarPico() {
    gBase = gEmUso.load();
    gPico = gBase;
}

// Megabytes the work added at its peak.
double PicoMb() {
    return static_cast<double>(gPico.load() - gBase) / (1024.0 * 1024.0);
}

// ---- The generated office ----------------------------------------------------

// One generated office of n declarants, kept for the whole run: its own data
// folder, settings pointing at its installations, a database with prices,
// agreed fees, settlements and payments for most of its clients.
struct TEscritorio {
    fs::path Raiz;
    // The declaration program's folder, passed to every reader as the windows
    // pass the settings' folder.
    std::string PastaRfb() const { return (Raiz / "rfb").string(); }
    TResultadoGerador Gerado;
    std::vector<fs::path> ArquivosXml;  // of the newest exercise, in index order of the generator
    fs::path ArquivoIndice;
    std::shared_ptr<IArmazemTexto> Armazem;
    std::unique_ptr<TBancoQuenvar> Banco;
};

fs::path PastaTemporaria() {
    std::string modelo = (fs::temp_directory_path() / "quenvar-bench-XXXXXX").string();
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return modelo;
}

// Removes every generated office at exit.
std::vector<fs::path>& PastasCriadas() {
    static std::vector<fs::path> pastas;
    static const struct TLimpeza {
        ~TLimpeza() {
            std::error_code ec;
            for (const auto& p : pastas) fs::remove_all(p, ec);
        }
    } limpeza;
    return pastas;
}

TEscritorio& Escritorio(int declarantes) {
    static std::map<int, std::unique_ptr<TEscritorio>> escritorios;
    auto& e = escritorios[declarantes];
    if (e) return *e;
    e = std::make_unique<TEscritorio>();
    e->Raiz = PastaTemporaria();
    PastasCriadas().push_back(e->Raiz);
    // Nothing of the machine's own: no installation found in the home folder.
    ::setenv("HOME", (e->Raiz / "home").c_str(), 1);
    ::setenv("APPDATA", (e->Raiz / "appdata").c_str(), 1);

    TOpcoesGerador opcoes;
    // Five exercises for the smallest office (the taxpayer's series), the
    // last two for the larger ones (the portfolio reads only the newest).
    opcoes.Exercicios =
        declarantes <= 1000 ? std::vector<int>{2021, 2022, 2023, 2024, 2025} : std::vector<int>{2024, 2025};
    opcoes.Declarantes = declarantes;
    opcoes.Semente = 7;
    e->Gerado = GerarInstalacoes(e->Raiz / "rfb", opcoes);
    for (const auto& inst : e->Gerado.Instalacoes)
        if (inst.Exercicio == kExercicio) e->ArquivoIndice = inst.ArquivoIndice;
    for (const auto& d : e->Gerado.Declarantes)
        if (d.Exercicio == kExercicio && !d.ArquivoXml.empty()) e->ArquivosXml.push_back(d.ArquivoXml);

    e->Armazem = std::make_shared<TArmazemAppData>(e->Raiz / "armazem");
    TConfigApp(e->Armazem).DefinirRaizPGD(e->PastaRfb());

    e->Banco = std::make_unique<TBancoQuenvar>((e->Raiz / "quenvar.db").string());
    TRepositorioGestao gestao(*e->Banco);
    gestao.GravarPreco(TItemHonorario::ihBem, TValor::DeCentavos(1500), true);
    gestao.GravarPreco(TItemHonorario::ihDivida, TValor::DeCentavos(2000), true);
    int i = 0;
    for (const auto& d : e->Gerado.Declarantes) {
        if (d.Exercicio != kExercicio) continue;
        ++i;
        if (i % 4 == 0) continue;  // a quarter without agreement
        gestao.GravarHonorario(d.Cpf, kExercicio, TValor::DeCentavos(50000 + i), "combinado");
        if (i % 3 == 0) {
            gestao.GravarFechamento(d.Cpf, kExercicio, TValor::DeCentavos(50000 + i), 45800.5, "");
            gestao.RegistrarPagamento(d.Cpf, kExercicio, TValor::DeCentavos(20000), 45801.5, "Pix", "");
        }
    }
    return *e;
}

// The file's bytes in one read, as the program's file system reads them: a
// floor that read byte by byte would flatter every ratio.
std::string LerTexto(const fs::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::string texto(static_cast<size_t>(fs::file_size(arquivo)), '\0');
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    return texto;
}

// Milliseconds pugixml alone takes to parse the given texts once each.
double PisoPugixmlMs(const std::vector<std::string>& textos) {
    const auto inicio = std::chrono::steady_clock::now();
    for (const auto& t : textos) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(t.data(), t.size()));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

// Milliseconds pugixml takes to parse one text, averaged over enough parses
// to last 20 ms: a single parse is too short to time on its own.
double PisoDeUmTextoMs(const std::string& texto) {
    int vezes = 0;
    const auto inicio = std::chrono::steady_clock::now();
    double decorrido = 0;
    do {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(texto.data(), texto.size()));
        ++vezes;
        decorrido =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    } while (decorrido < 20.0);
    return decorrido / vezes;
}

// Reading the files and parsing them with pugixml, the floor of any load.
double PisoArquivosMs(const std::vector<fs::path>& arquivos) {
    const auto inicio = std::chrono::steady_clock::now();
    for (const auto& a : arquivos) {
        const std::string t = LerTexto(a);
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(t.data(), t.size()));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

// The floor measured a few times, its best run.
template <typename F>
double MelhorDe(F medir) {
    double melhor = medir();
    for (int i = 0; i < 4; ++i) melhor = std::min(melhor, medir());
    return melhor;
}

// The floor of a load of the newest exercise: its index and every
// declaration file.
double PisoDoExercicioMs(const TEscritorio& e) {
    std::vector<fs::path> arquivos = e.ArquivosXml;
    arquivos.push_back(e.ArquivoIndice);
    return MelhorDe([&] { return PisoArquivosMs(arquivos); });
}

// Wall time of the measured loop, taken around it: the library gives a
// benchmark no way to read its own elapsed time.
class TCronometro {
  public:
    double Ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio_).count();
    }

  private:
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
};

void Relatar(benchmark::State& state, double lacoMs, int declaracoes, double pisoMs, double pico) {
    const double porIteracaoMs =
        lacoMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["decl/s"] =
        benchmark::Counter(static_cast<double>(declaracoes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["piso_ms"] = pisoMs;
    state.counters["pico_mb"] = pico;
    // Wall time of one iteration over the floor, a plain ratio.
    state.counters["x_piso"] = porIteracaoMs / pisoMs;
}

// ---- Benchmarks ----------------------------------------------------------------

void BM_Indice(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    const std::string texto = LerTexto(e.ArquivoIndice);
    size_t itens = 0;
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        std::vector<TItemIndice> lista;
        TErroDominio erro;
        if (!TIndiceXmlParser().Interpretar(texto, lista, erro)) state.SkipWithError(erro.Mensagem.c_str());
        itens = lista.size();
        benchmark::DoNotOptimize(lista.data());
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, static_cast<int>(itens), MelhorDe([&] { return PisoDeUmTextoMs(texto); }), pico);
}

void BM_Declaracao(benchmark::State& state) {
    TEscritorio& e = Escritorio(1000);
    const std::string texto = LerTexto(e.ArquivosXml.front());
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        TDeclaracao decl;
        TErroDominio erro;
        if (!TDeclaracaoXmlParser().Interpretar(texto, decl, erro))
            state.SkipWithError(erro.Mensagem.c_str());
        benchmark::DoNotOptimize(&decl);
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    state.counters["bytes"] = static_cast<double>(texto.size());
    Relatar(state, lacoMs, 1, MelhorDe([&] { return PisoDeUmTextoMs(texto); }), pico);
}

// Every declaration of the newest exercise through the reader facade, as
// one load.
void BM_CarregarExercicio(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    std::vector<TItemIndice> indice;
    {
        TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), e.PastaRfb());
        TErroDominio erro;
        leitor.LerIndice(kExercicio, indice, erro);
    }
    if (indice.empty()) {
        state.SkipWithError("o indice do exercicio nao foi encontrado");
        return;
    }
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), e.PastaRfb());
        const TLeitorRfb::TCarga carga(leitor);
        int lidas = 0;
        for (const auto& item : indice) lidas += leitor.LerDeclaracao(kExercicio, item.Cpf).Ok() ? 1 : 0;
        benchmark::DoNotOptimize(lidas);
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, static_cast<int>(indice.size()), PisoDoExercicioMs(e), pico);
}

// The cash and wealth analyses and the rules of declarations already read.
void BM_RegrasEAnalises(benchmark::State& state) {
    TEscritorio& e = Escritorio(1000);
    std::vector<std::unique_ptr<TDeclaracao>> modelos;
    std::vector<std::string> textos;
    for (const auto& arquivo : e.ArquivosXml) {
        textos.push_back(LerTexto(arquivo));
        auto decl = std::make_unique<TDeclaracao>();
        TErroDominio erro;
        if (TDeclaracaoXmlParser().Interpretar(textos.back(), *decl, erro) && decl->TemDados())
            modelos.push_back(std::move(decl));
    }
    const TMotorRegras motor;
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        int ocorrencias = 0;
        for (const auto& decl : modelos) {
            TContextoAvaliacao ctx;
            ctx.Declaracao = decl.get();
            ctx.DataReferencia = 46000;
            ctx.Caixa = TAnalisadorCaixa().Analisar(*decl);
            ctx.Patrimonio = TAnalisadorPatrimonio().Analisar(decl.get(), nullptr);
            ocorrencias += motor.Avaliar(ctx).Quantidade();
        }
        benchmark::DoNotOptimize(ocorrencias);
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, static_cast<int>(modelos.size()), MelhorDe([&] { return PisoPugixmlMs(textos); }),
            pico);
}

// The office portfolio of the newest exercise with its fees and settlements.
void BM_Carteira(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    size_t linhas = 0;
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        TServicoGestao servico(std::make_shared<TFileSystemWindows>(), *e.Banco, e.Armazem, e.PastaRfb());
        servico.Relogio = [] { return 46000.5; };
        TCarteira carteira;
        TErroDominio erro;
        if (!servico.CarregarCarteira(carteira, erro)) state.SkipWithError(erro.Mensagem.c_str());
        linhas = carteira.size();
        benchmark::DoNotOptimize(carteira.data());
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, static_cast<int>(linhas), PisoDoExercicioMs(e), pico);
}

// The declarant list of the newest exercise.
void BM_RelacaoDeclarantes(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    size_t linhas = 0;
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        TRelacaoDeclarantes relacao(std::make_shared<TFileSystemWindows>(), e.Armazem, e.PastaRfb());
        relacao.Relogio = [] { return 46000.5; };
        relacao.Carregar();
        linhas = relacao.Linhas().size();
        benchmark::DoNotOptimize(linhas);
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, static_cast<int>(linhas), PisoDoExercicioMs(e), pico);
}

// One taxpayer's five exercises, as the taxpayer window opens them.
void BM_Contribuinte(benchmark::State& state) {
    TEscritorio& e = Escritorio(1000);
    // A taxpayer with a plain declaration in each of the five exercises.
    std::map<std::string, std::vector<fs::path>> porCpf;
    for (const auto& d : e.Gerado.Declarantes)
        if (d.Caso == TCasoGerado::cgLida && !d.ArquivoXml.empty()) porCpf[d.Cpf].push_back(d.ArquivoXml);
    std::string cpf;
    std::vector<fs::path> arquivos;
    for (const auto& [c, lista] : porCpf)
        if (lista.size() == 5) {
            cpf = c;
            arquivos = lista;
            break;
        }
    if (cpf.empty()) {
        state.SkipWithError("no taxpayer with five plain exercises");
        return;
    }
    for (const auto& inst : e.Gerado.Instalacoes) arquivos.push_back(inst.ArquivoIndice);
    ZerarPico();
    const TCronometro laco;
    for (auto _ : state) {
        TCarregadorContribuinte carregador(std::make_shared<TFileSystemWindows>(), e.Armazem, e.PastaRfb());
        carregador.Relogio = [] { return 46000.5; };
        const TSerieContribuinte serie = carregador.Carregar(TCpf::DeTexto(cpf), kExercicio);
        benchmark::DoNotOptimize(&serie);
    }
    // Taken before the floor is measured, which allocates too.
    const double lacoMs = laco.Ms();
    const double pico = PicoMb();
    Relatar(state, lacoMs, 5, MelhorDe([&] { return PisoArquivosMs(arquivos); }), pico);
}

}  // namespace

// Every allocation of the program goes through these, so that the peak of
// each benchmark can be read. They pair malloc with free; gcc, inlining
// them, takes the free for a mismatch with the new expression it came from.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Contar(p);
    return p;
}
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    Descontar(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}

BENCHMARK(BM_Indice)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Declaracao)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CarregarExercicio)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RegrasEAnalises)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Carteira)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelacaoDeclarantes)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Contribuinte)->Unit(benchmark::kMillisecond)->UseRealTime();
