// Cost of an office's loads as it grows: installations made by the generator
// with 1,000, 5,000 and 10,000 declarations per exercise, read the way the
// windows read them. Each benchmark reports declarations per second, the time
// of reading the same files and pugixml's parse of their content already in
// UTF-8 ("piso_ms", the least a plain reader of these files does: a one-byte
// file's conversion is made outside the floor's clock, so that pugixml's own
// conversion flatters no ratio), the ratio to that floor and the peak memory
// of the measured work ("pico_mb").
//
// The floor is timed in every iteration, right after the work it is compared
// with, and the ratio is the sum of the work's times over the sum of the
// floor's: a machine that slows down for a while slows both. Memory is
// counted in one more run of the work after the timed ones, so that the
// counting, which pugixml's own allocations escape, costs the timed work
// nothing.
//
//   build/bench/bench/escritorio_bench --benchmark_counters_tabular=true
//
// BM_CarteiraFria drops the page cache before each load and before each
// floor (as root: /proc/sys/vm/drop_caches); it runs only when
// QUENVAR_BENCH_FRIO=1, since it slows everything else on the machine.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "rfb/documento_xml.hpp"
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
std::atomic<bool> gContando{false};

void Contar(void* p) {
    if (!p || !gContando.load(std::memory_order_relaxed)) return;
    const int64_t agora = gEmUso.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                          static_cast<int64_t>(malloc_usable_size(p));
    int64_t pico = gPico.load();
    while (agora > pico && !gPico.compare_exchange_weak(pico, agora)) {
    }
}

void Descontar(void* p) {
    if (p && gContando.load(std::memory_order_relaxed))
        gEmUso.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

int64_t gBase = 0;

void ZerarPico() {
    gBase = gEmUso.load();
    gPico = gBase;
}

// Megabytes one run of the work adds at its peak.
template <typename F>
double PicoMb(F trabalho) {
    ZerarPico();
    gContando = true;
    trabalho();
    gContando = false;
    return static_cast<double>(gPico.load() - gBase) / (1024.0 * 1024.0);
}

// glibc gives the top of its heap back to the system whenever more than
// 128 KiB lies free there, so a parse that frees its document at the end may
// pay page faults at every run or at none, by where its pages fell: the
// floor measured 16 or 50 us on one file by that alone. A threshold far
// above any load keeps both sides of every ratio at their best.
const bool kSemDevolverMemoria = [] { return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1; }();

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

// The file's bytes with the fewest calls a plain reader can make (open,
// fstat, one read, close), as the program's file system reads them: a floor
// that went through a stream or asked for the size apart would flatter every
// ratio.
std::string LerTexto(const fs::path& arquivo) {
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("nao abriu " + arquivo.string());
    struct stat info {};
    std::string texto;
    if (::fstat(fd, &info) == 0) {
        texto.resize(static_cast<size_t>(info.st_size));
        size_t lidos = 0;
        while (lidos < texto.size()) {
            const ssize_t n = ::read(fd, texto.data() + lidos, texto.size() - lidos);
            if (n <= 0) break;
            lidos += static_cast<size_t>(n);
        }
        texto.resize(lidos);
    }
    ::close(fd);
    return texto;
}

// The text as UTF-8, converted as the reader converts it; the floor parses
// this, so that a one-byte file's conversion is never part of it.
std::string ParaUtf8(const std::string& bytes) {
    std::string utf8, detalhe;
    if (!DecodificarXml(bytes, utf8, detalhe)) throw std::runtime_error("arquivo ilegivel: " + detalhe);
    return utf8;
}

double MsDesde(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

// Milliseconds pugixml alone takes to parse the given UTF-8 texts once each.
double PisoPugixmlMs(const std::vector<std::string>& textos) {
    const auto inicio = std::chrono::steady_clock::now();
    for (const auto& t : textos) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(
            doc.load_buffer(t.data(), t.size(), pugi::parse_default, pugi::encoding_utf8));
    }
    return MsDesde(inicio);
}

// Reading the files and parsing their UTF-8 content with pugixml, the floor
// of any load: only the read and the parse are on the clock.
double PisoArquivosMs(const std::vector<fs::path>& arquivos) {
    double ms = 0;
    for (const auto& a : arquivos) {
        const auto leitura = std::chrono::steady_clock::now();
        const std::string bytes = LerTexto(a);
        ms += MsDesde(leitura);
        const std::string utf8 = ParaUtf8(bytes);
        const auto analise = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        benchmark::DoNotOptimize(
            doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8));
        ms += MsDesde(analise);
    }
    return ms;
}

// The files of a load of the newest exercise: its index and every
// declaration file.
std::vector<fs::path> ArquivosDoExercicio(const TEscritorio& e) {
    std::vector<fs::path> arquivos = e.ArquivosXml;
    arquivos.push_back(e.ArquivoIndice);
    return arquivos;
}

// Runs the work once untimed (its files back in the page cache, whatever
// ran before), then, in every iteration, the work and its floor with the
// benchmark's clock paused; reports declarations per second, the floor per
// iteration, the ratio of the two sums and the peak memory of one more run.
template <typename Trabalho, typename Piso>
void MedirContraPiso(benchmark::State& state, size_t declaracoes, Trabalho trabalho, Piso pisoMs) {
    trabalho();
    double trabalhoMs = 0;
    double somaPisoMs = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        trabalho();
        trabalhoMs += MsDesde(inicio);
        state.PauseTiming();
        somaPisoMs += pisoMs();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["decl/s"] =
        benchmark::Counter(static_cast<double>(declaracoes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["piso_ms"] = somaPisoMs / n;
    state.counters["x_piso"] = trabalhoMs / somaPisoMs;
    state.counters["pico_mb"] = PicoMb(trabalho);
}

// ---- Benchmarks ----------------------------------------------------------------

// The index's entries per second.
void BM_Indice(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    const std::string texto = LerTexto(e.ArquivoIndice);
    const std::vector<std::string> textos{ParaUtf8(texto)};
    std::vector<TItemIndice> entradas;
    TErroDominio erroEntradas;
    TIndiceXmlParser().Interpretar(texto, entradas, erroEntradas);
    MedirContraPiso(
        state, entradas.size(),
        [&] {
            std::vector<TItemIndice> lista;
            TErroDominio erro;
            if (!TIndiceXmlParser().Interpretar(texto, lista, erro)) throw std::runtime_error(erro.Mensagem);
            benchmark::DoNotOptimize(lista.data());
        },
        [&] { return PisoPugixmlMs(textos); });
}

// The file of median size among the plain declarations of the newest
// exercise written in one encoding.
fs::path DeclaracaoTipica(const TEscritorio& e, const std::string& codificacao) {
    std::vector<std::pair<uintmax_t, fs::path>> arquivos;
    for (const auto& d : e.Gerado.Declarantes)
        if (d.Exercicio == kExercicio && d.Caso == TCasoGerado::cgLida && d.Codificacao == codificacao)
            arquivos.emplace_back(fs::file_size(d.ArquivoXml), d.ArquivoXml);
    if (arquivos.empty()) throw std::runtime_error("nenhuma declaracao em " + codificacao);
    std::sort(arquivos.begin(), arquivos.end());
    return arquivos[arquivos.size() / 2].second;
}

// One declaration of median size, UTF-8 (0) or ISO-8859-1 (1), against
// pugixml's parse of its content in UTF-8.
void BM_Declaracao(benchmark::State& state) {
    TEscritorio& e = Escritorio(1000);
    const char* codificacao = state.range(0) == 0 ? "UTF-8" : "ISO-8859-1";
    state.SetLabel(codificacao);
    const std::string texto = LerTexto(DeclaracaoTipica(e, codificacao));
    const std::vector<std::string> textos{ParaUtf8(texto)};
    MedirContraPiso(
        state, 1,
        [&] {
            TDeclaracao decl;
            TErroDominio erro;
            if (!TDeclaracaoXmlParser().Interpretar(texto, decl, erro)) throw std::runtime_error(erro.Mensagem);
            benchmark::DoNotOptimize(&decl);
        },
        [&] { return PisoPugixmlMs(textos); });
    state.counters["bytes"] = static_cast<double>(texto.size());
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
    const std::vector<fs::path> arquivos = ArquivosDoExercicio(e);
    MedirContraPiso(
        state, indice.size(),
        [&] {
            TLeitorRfb leitor(std::make_shared<TFileSystemWindows>(), e.PastaRfb());
            const TLeitorRfb::TCarga carga(leitor);
            int lidas = 0;
            for (const auto& item : indice) lidas += leitor.LerDeclaracao(kExercicio, item.Cpf).Ok() ? 1 : 0;
            benchmark::DoNotOptimize(lidas);
        },
        [&] { return PisoArquivosMs(arquivos); });
}

// The cash and wealth analyses and the rules of declarations already read.
void BM_RegrasEAnalises(benchmark::State& state) {
    TEscritorio& e = Escritorio(1000);
    std::vector<std::unique_ptr<TDeclaracao>> modelos;
    std::vector<std::string> textos;
    for (const auto& arquivo : e.ArquivosXml) {
        const std::string bytes = LerTexto(arquivo);
        auto decl = std::make_unique<TDeclaracao>();
        TErroDominio erro;
        if (TDeclaracaoXmlParser().Interpretar(bytes, *decl, erro) && decl->TemDados()) {
            modelos.push_back(std::move(decl));
            textos.push_back(ParaUtf8(bytes));
        }
    }
    const TMotorRegras motor;
    MedirContraPiso(
        state, modelos.size(),
        [&] {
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
        },
        [&] { return PisoPugixmlMs(textos); });
}

// The office portfolio of the newest exercise with its fees and settlements.
void BM_Carteira(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    const std::vector<fs::path> arquivos = ArquivosDoExercicio(e);
    MedirContraPiso(
        state, e.ArquivosXml.size(),
        [&] {
            TServicoGestao servico(std::make_shared<TFileSystemWindows>(), *e.Banco, e.Armazem, e.PastaRfb());
            servico.Relogio = [] { return 46000.5; };
            TCarteira carteira;
            TErroDominio erro;
            if (!servico.CarregarCarteira(carteira, erro)) throw std::runtime_error(erro.Mensagem);
            benchmark::DoNotOptimize(carteira.data());
        },
        [&] { return PisoArquivosMs(arquivos); });
}

// The portfolio loaded as the office window loads it, once; false with the
// benchmark skipped when it fails.
bool CarregarCarteira(benchmark::State& state, TEscritorio& e, TCarteira& carteira) {
    TServicoGestao servico(std::make_shared<TFileSystemWindows>(), *e.Banco, e.Armazem, e.PastaRfb());
    servico.Relogio = [] { return 46000.5; };
    TErroDominio erro;
    if (servico.CarregarCarteira(carteira, erro)) return true;
    state.SkipWithError(erro.Mensagem.c_str());
    return false;
}

// Drops the kernel's page cache, so that the next read comes from the disk;
// false when this process may not.
bool EsvaziarCache() {
    ::sync();
    std::ofstream f("/proc/sys/vm/drop_caches");
    if (!f) return false;
    f << "3\n";
    f.flush();
    return static_cast<bool>(f);
}

// The portfolio from a cold cache against the floor from a cold cache, the
// two in turn in every iteration.
void BM_CarteiraFria(benchmark::State& state) {
    const char* frio = std::getenv("QUENVAR_BENCH_FRIO");
    if (frio == nullptr || std::string(frio) != "1") {
        state.SkipWithError("defina QUENVAR_BENCH_FRIO=1 (como root) para medir com o cache frio");
        return;
    }
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    std::vector<fs::path> arquivos = e.ArquivosXml;
    arquivos.push_back(e.ArquivoIndice);
    double cargaMs = 0, pisoMs = 0;
    size_t linhas = 0;
    for (auto _ : state) {
        if (!EsvaziarCache()) {
            state.SkipWithError("sem permissao para esvaziar o cache de paginas");
            return;
        }
        const auto inicio = std::chrono::steady_clock::now();
        TCarteira carteira;
        if (!CarregarCarteira(state, e, carteira)) return;
        const double ms = MsDesde(inicio);
        state.SetIterationTime(ms / 1000.0);
        cargaMs += ms;
        linhas = carteira.size();
        EsvaziarCache();
        pisoMs += PisoArquivosMs(arquivos);
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["decl/s"] =
        benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["piso_ms"] = pisoMs / n;
    state.counters["x_piso"] = cargaMs / pisoMs;
}

// The declarant list of the newest exercise.
void BM_RelacaoDeclarantes(benchmark::State& state) {
    TEscritorio& e = Escritorio(static_cast<int>(state.range(0)));
    const std::vector<fs::path> arquivos = ArquivosDoExercicio(e);
    MedirContraPiso(
        state, e.ArquivosXml.size(),
        [&] {
            TRelacaoDeclarantes relacao(std::make_shared<TFileSystemWindows>(), e.Armazem, e.PastaRfb());
            relacao.Relogio = [] { return 46000.5; };
            relacao.Carregar();
            benchmark::DoNotOptimize(relacao.Linhas().size());
        },
        [&] { return PisoArquivosMs(arquivos); });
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
    MedirContraPiso(
        state, 5,
        [&] {
            TCarregadorContribuinte carregador(std::make_shared<TFileSystemWindows>(), e.Armazem, e.PastaRfb());
            carregador.Relogio = [] { return 46000.5; };
            const TSerieContribuinte serie = carregador.Carregar(TCpf::DeTexto(cpf), kExercicio);
            benchmark::DoNotOptimize(&serie);
        },
        [&] { return PisoArquivosMs(arquivos); });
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
BENCHMARK(BM_Declaracao)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CarregarExercicio)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RegrasEAnalises)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Carteira)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CarteiraFria)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_RelacaoDeclarantes)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Contribuinte)->Unit(benchmark::kMillisecond)->UseRealTime();
