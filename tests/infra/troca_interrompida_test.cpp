// A group swap cut short, and what happens to the folder afterwards: the
// user saving there before the next cleanup, the journal's removal failing
// at the end, and journals that were not written by a group of ours.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ambiente_dados.hpp"
#include "infra/escrita_atomica.hpp"
#include "infra/falha_escrita.hpp"

// A moment of a test's own just before and just after the next exchange of
// two names (RENAME_EXCHANGE) made in this process, once: where the cleanup
// has looked at a name and is about to change it, and where what it put
// there stands unchecked. Every other call is the system's own.
std::function<void(bool depois)> gEmVoltaDaProximaTroca;

extern "C" int renameat2(int pastaDe, const char* de, int pastaPara, const char* para,
                         unsigned int opcoes) noexcept {
    using TRenameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto sistema = reinterpret_cast<TRenameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    if ((opcoes & RENAME_EXCHANGE) == 0 || !gEmVoltaDaProximaTroca)
        return sistema(pastaDe, de, pastaPara, para, opcoes);
    const auto momento = std::exchange(gEmVoltaDaProximaTroca, nullptr);
    momento(false);
    const int feito = sistema(pastaDe, de, pastaPara, para, opcoes);
    const int erro = errno;
    momento(true);
    errno = erro;
    return feito;
}

// A moment of a test's own just before each close, in this process, of a
// descriptor that holds a lease, while set: where the cleanup has been
// granted the lease by which it asks whether anyone has the file open for
// writing, and is about to let it go. Every other call is the system's own.
std::function<void(int fd)> gAntesDeSoltarArrendamento;

extern "C" int close(int fd) {
    using TClose = int (*)(int);
    static const auto sistema = reinterpret_cast<TClose>(::dlsym(RTLD_NEXT, "close"));
    if (gAntesDeSoltarArrendamento && ::fcntl(fd, F_GETLEASE) == F_RDLCK) gAntesDeSoltarArrendamento(fd);
    return sistema(fd);
}

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::EntradasDaPasta;
using teste::TAmbienteDados;

constexpr auto Ler = teste::LerBytes;

std::vector<std::string> Ocultas(const fs::path& pasta) {
    std::vector<std::string> ocultas;
    for (const auto& nome : EntradasDaPasta(pasta))
        if (nome[0] == '.') ocultas.push_back(nome);
    return ocultas;
}

// Whether the file system under pasta grants read leases (F_SETLEASE), by
// which the cleanup tells a file some process has open for writing. Where
// it does not, the bytes alone decide, and a save written later through a
// descriptor opened before the cleanup can be lost.
bool ConcedeArrendamento(const fs::path& pasta) {
    teste::EscreverBytes(pasta / "sonda", "");
    const int sonda = ::open((pasta / "sonda").c_str(), O_RDONLY | O_CLOEXEC);
    const bool concede = ::fcntl(sonda, F_SETLEASE, F_RDLCK) == 0;
    ::close(sonda);
    fs::remove(pasta / "sonda");
    return concede;
}

// How a user saves name after the crash, as the declaration program or the
// user's own hand would.
enum class TSalvar {
    RenomeandoPorCima,  // a new file renamed over the name
    NoLugar,            // the same file truncated and written again
    NoLugarMesmaHora,   // written again in place, same size, its times put back
    Criando,            // opened with O_CREAT | O_TRUNC, whatever is there
};

// Returns the bytes saved (bytes, but in place at the same time).
std::string Salvar(const fs::path& arquivo, TSalvar como,
                   std::string bytes = "salvo pelo usuario depois da queda") {
    switch (como) {
        case TSalvar::RenomeandoPorCima: {
            const fs::path novo = arquivo.parent_path() / "salvando.tmp";
            teste::EscreverBytes(novo, bytes);
            fs::rename(novo, arquivo);
            break;
        }
        case TSalvar::NoLugar:
        case TSalvar::Criando: {
            const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
            break;
        }
        case TSalvar::NoLugarMesmaHora: {
            // Within one tick of the clock size and times cannot tell the
            // bytes apart: only their digest can.
            struct stat antes {};
            const int fd = ::open(arquivo.c_str(), O_WRONLY);
            ::fstat(fd, &antes);
            bytes = std::string(static_cast<size_t>(antes.st_size), 'S');
            EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
            const timespec tempos[2] = {antes.st_atim, antes.st_mtim};
            ::futimens(fd, tempos);
            ::close(fd);
            break;
        }
    }
    return bytes;
}

// A restore killed before each step of its group swap in turn, then the user
// saving a file there (the declaration it replaced, by each way of saving,
// or a receipt at a name it was creating), then the cleanup the next restore
// runs first: the saved bytes are there every time, the rest of the group is
// all old or all new, and an old declaration the undo could not put back is
// kept under a visible name and reported.
TEST(TTrocaEmGrupo, OQueOUsuarioSalvaDepoisDaQuedaFica) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const std::string antigoA = "antigo a" + std::string(3000, 'v'), antigoC = "antigo c";
    const std::vector<std::pair<fs::path, std::string>> grupo = {
        {pasta / "a.DEC", "novo a"}, {pasta / "b.REC", "novo b"}, {pasta / "c.xml", "novo c"}};

    struct Caso {
        const char* nome;
        const char* salvo;
        TSalvar como;
    };
    const Caso casos[] = {
        {"declaracao renomeada por cima", "a.DEC", TSalvar::RenomeandoPorCima},
        {"declaracao gravada no lugar", "a.DEC", TSalvar::NoLugar},
        {"declaracao gravada no lugar no mesmo instante", "a.DEC", TSalvar::NoLugarMesmaHora},
        {"recibo no nome que a restauracao criava", "b.REC", TSalvar::Criando},
        {"recibo renomeado por cima", "b.REC", TSalvar::RenomeandoPorCima},
    };
    int sequencias = 0;
    for (const bool deUmaVez : {true, false}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (deUmaVez ? ", de uma vez" : ", um a um"));
            bool terminou = false;
            for (int passo = 1; passo <= 50 && !terminou; ++passo) {
                SCOPED_TRACE(passo);
                fs::remove_all(pasta);
                teste::EscreverBytes(pasta / "a.DEC", antigoA);
                teste::EscreverBytes(pasta / "c.xml", antigoC);
                teste::EscreverBytes(pasta / "outro.txt", "do usuario");
                terminou = !teste::TrocaEmGrupoInterrompida(
                    grupo, [passo](int n, bool) { return n == passo; }, deUmaVez);
                const bool aNovaNaQueda = Ler(pasta / "a.DEC") == "novo a";
                const std::string salvo = Salvar(pasta / c.salvo, c.como);
                ++sequencias;

                const std::vector<fs::path> guardados = LimparEscritasInterrompidas(pasta);
                EXPECT_EQ(Ler(pasta / c.salvo), salvo);
                EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
                EXPECT_EQ(Ler(pasta / "outro.txt"), "do usuario");
                // The rest of the group, as one: all old, or all new.
                const bool velho = Ler(pasta / "c.xml") == antigoC;
                const bool salvouA = std::string(c.salvo) == "a.DEC";
                EXPECT_EQ(Ler(pasta / "c.xml"), velho ? antigoC : "novo c");
                if (salvouA) {
                    EXPECT_EQ(Ler(pasta / "b.REC"), velho ? "" : "novo b");
                } else {
                    EXPECT_EQ(Ler(pasta / "a.DEC"), velho ? antigoA : "novo a");
                }
                std::vector<std::string> esperadas = {"a.DEC", "c.xml", "outro.txt"};
                if (!salvouA || !velho) esperadas.push_back("b.REC");
                // The old declaration had been replaced by the group when the
                // user saved over it: undone, it is kept beside and told.
                if (salvouA && velho && aNovaNaQueda) {
                    esperadas.push_back("a.DEC.anterior");
                    EXPECT_EQ(guardados, std::vector<fs::path>{pasta / "a.DEC.anterior"});
                    EXPECT_EQ(Ler(pasta / "a.DEC.anterior"), antigoA);
                } else {
                    EXPECT_EQ(guardados, std::vector<fs::path>{});
                }
                std::sort(esperadas.begin(), esperadas.end());
                EXPECT_EQ(EntradasDaPasta(pasta), esperadas);
            }
            EXPECT_TRUE(terminou);
        }
    }
    EXPECT_GT(sequencias, 50);
}

// A save landing at any moment of the cleanup, at moments spread over the
// cleanup's own measured time, with files large enough that reading them
// takes a while, made as the declaration program saves: by a rename over
// the name, or written in place and closed through a descriptor it opened
// on the restored file before the cleanup (a write the cleanup's read of
// the file has already passed, which only the kernel can tell of). The
// saved bytes end at the name or at a path the cleanup reports, every
// round, and a declaration nobody saved ends as it was before the restore.
TEST(LimparEscritasInterrompidas, SalvarDuranteALimpezaNuncaSePerde) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    fs::create_directories(pasta);
    std::vector<bool> formas{false};  // whether the save is written in place
    if (ConcedeArrendamento(pasta)) formas.push_back(true);
    // Fewer rounds of the larger sizes, whose every round reads and writes
    // them several times over: on a busy machine with two cores the rounds
    // of 16 MiB alone took minutes. The smallest size spreads its saves the
    // finest.
    const std::pair<size_t, int> tamanhos[] = {
        {size_t{200} << 10, 16}, {size_t{1} << 20, 8}, {size_t{16} << 20, 4}};
    for (const bool noLugar : formas)
        for (const auto& [tamanho, rodadas] : tamanhos) {
            const std::string antigo(tamanho, 'a'), novo(tamanho, 'n');
            // The restore killed once every file is in place, before it is done.
            auto montar = [&] {
                fs::remove_all(pasta);
                teste::EscreverBytes(pasta / "a.DEC", antigo);
                return teste::TrocaEmGrupoInterrompida({{pasta / "a.DEC", novo}, {pasta / "b.REC", novo}},
                                                       [](int, bool confirmando) { return confirmando; });
            };
            ASSERT_TRUE(montar());
            const auto inicio = std::chrono::steady_clock::now();
            LimparEscritasInterrompidas(pasta);
            const auto duracao = std::chrono::steady_clock::now() - inicio;

            for (int rodada = 0; rodada < rodadas; ++rodada) {
                const std::string nome = rodada % 2 == 0 ? "a.DEC" : "b.REC";
                SCOPED_TRACE(std::to_string(tamanho) + " bytes, " + nome + (noLugar ? " no lugar" : "") +
                             ", rodada " + std::to_string(rodada));
                ASSERT_TRUE(montar());
                const std::string salvo = "salvo na rodada " + std::to_string(rodada);
                // In place, the save changes the file's first bytes: behind
                // where a read of the whole file may already be.
                std::string esperado = salvo;
                if (noLugar) esperado = std::string(novo).replace(0, salvo.size(), salvo);
                int fd = -1;
                if (noLugar) {
                    fd = ::open((pasta / nome).c_str(), O_WRONLY | O_CLOEXEC);
                    ASSERT_GE(fd, 0);
                } else {
                    teste::EscreverBytes(pasta / "salvando", salvo);
                }
                // Only when the save lands varies with the wait; the verdict
                // holds whenever it lands.
                const auto espera = duracao * rodada / rodadas;
                std::thread salvar([&] {
                    std::this_thread::sleep_for(espera);
                    if (!noLugar) {
                        fs::rename(pasta / "salvando", pasta / nome);
                        return;
                    }
                    EXPECT_EQ(::pwrite(fd, salvo.data(), salvo.size(), 0),
                              static_cast<ssize_t>(salvo.size()));
                    ::close(fd);
                });
                std::vector<fs::path> onde = LimparEscritasInterrompidas(pasta);
                salvar.join();
                onde.push_back(pasta / nome);
                EXPECT_TRUE(std::any_of(onde.begin(), onde.end(),
                                        [&](const fs::path& p) { return Ler(p) == esperado; }));
                if (nome == "b.REC") {
                    EXPECT_TRUE(Ler(pasta / "a.DEC") == antigo);
                }
                EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
            }
        }
}

// The declaration program opened a file of a crashed restore (a.DEC as the
// restore replaced it, or b.REC as it created it) and writes it in place,
// through that descriptor, after the cleanup: what it writes ends at the
// name, and the declaration the restore replaced at a path the cleanup
// reports. A file only read meanwhile is no save: the undo goes on.
TEST(LimparEscritasInterrompidas, ArquivoAbertoParaEscritaNuncaSeApaga) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    fs::create_directories(pasta);
    if (!ConcedeArrendamento(pasta))
        GTEST_SKIP() << "o sistema de arquivos nao concede arrendamentos (F_SETLEASE)";
    const struct {
        const char* nome;
        int modo;
        std::vector<std::string> entradas;  // at the end
    } casos[] = {
        {"a.DEC", O_WRONLY, {"a.DEC", "a.DEC.anterior"}},
        {"b.REC", O_RDWR, {"a.DEC", "b.REC"}},
        {"a.DEC", O_RDONLY, {"a.DEC"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + (c.modo == O_RDONLY ? " lido" : " escrito"));
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        ASSERT_TRUE(
            teste::TrocaEmGrupoInterrompida({{pasta / "a.DEC", "a nova"}, {pasta / "b.REC", "b nova"}},
                                            [](int, bool confirmando) { return confirmando; }));
        const int fd = ::open((pasta / c.nome).c_str(), c.modo | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<fs::path> guardados = LimparEscritasInterrompidas(pasta);
        const std::string salvo = std::string("salvo no lugar em ") + c.nome;
        if (c.modo != O_RDONLY) {
            ASSERT_EQ(::pwrite(fd, salvo.data(), salvo.size(), 0), static_cast<ssize_t>(salvo.size()));
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(salvo.size())), 0);
        }
        ::close(fd);

        EXPECT_EQ(EntradasDaPasta(pasta), c.entradas);
        if (c.modo == O_RDONLY) {
            EXPECT_EQ(guardados, std::vector<fs::path>{});
            EXPECT_EQ(Ler(pasta / "a.DEC"), "a original");
            continue;
        }
        EXPECT_EQ(Ler(pasta / c.nome), salvo);
        guardados.push_back(pasta / "a.DEC");
        EXPECT_TRUE(std::any_of(guardados.begin(), guardados.end(),
                                [](const fs::path& p) { return Ler(p) == "a original"; }));
    }
}

// The declaration program saves a restored file through another name of it
// (a hard link outside the folder) just while the cleanup holds the lease by
// which it asks whether anyone writes the file: the lease is broken by a
// signal to the program, which must not end it. The save stays whole at that
// other name, and the declaration the restore replaced is at its name or at
// a path the cleanup reports.
TEST(LimparEscritasInterrompidas, SalvoPorOutroNomeDuranteOArrendamentoNaoEncerraOPrograma) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const fs::path ligacao = ambiente.Raiz() / "fora" / "ligacao.DEC";
    fs::create_directories(pasta);
    fs::create_directories(ligacao.parent_path());
    if (!ConcedeArrendamento(pasta))
        GTEST_SKIP() << "o sistema de arquivos nao concede arrendamentos (F_SETLEASE)";
    teste::EscreverBytes(pasta / "a.DEC", "a original");
    ASSERT_TRUE(teste::TrocaEmGrupoInterrompida({{pasta / "a.DEC", "a nova"}},
                                                [](int, bool confirmando) { return confirmando; }));
    fs::create_hard_link(pasta / "a.DEC", ligacao);
    struct stat restaurada {};
    ASSERT_EQ(::stat(ligacao.c_str(), &restaurada), 0);

    const std::string salvo = "salvo pelo outro nome";
    std::thread salvando;
    gAntesDeSoltarArrendamento = [&](int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_ino != restaurada.st_ino || salvando.joinable()) return;
        // The writer's open waits until the lease is let go; the signal is
        // sent as soon as it asks, which F_GETLEASE then shows (waited for
        // a long while at most, not to hang a broken run).
        salvando = std::thread([&] {
            const int escrita = ::open(ligacao.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            ASSERT_GE(escrita, 0);
            EXPECT_EQ(::write(escrita, salvo.data(), salvo.size()), static_cast<ssize_t>(salvo.size()));
            ::close(escrita);
        });
        for (int vez = 0; vez < 60000 && ::fcntl(fd, F_GETLEASE) == F_RDLCK; ++vez)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<fs::path> guardados = LimparEscritasInterrompidas(pasta);
    gAntesDeSoltarArrendamento = nullptr;
    ASSERT_TRUE(salvando.joinable()) << "a limpeza nao pediu arrendamento do arquivo restaurado";
    salvando.join();

    EXPECT_EQ(Ler(ligacao), salvo);
    EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
    guardados.push_back(pasta / "a.DEC");
    EXPECT_TRUE(std::any_of(guardados.begin(), guardados.end(),
                            [](const fs::path& p) { return Ler(p) == "a original"; }));
}

// The cleanup of pasta run in a forked child whose kernel refuses every
// lease, as a file system without them does, after closing fechar (a
// descriptor of the parent's, which would read as a writer); the paths it
// reports. None where such a child cannot be made (no seccomp, as under an
// emulator).
std::optional<std::vector<fs::path>> LimparSemArrendamentos(const fs::path& pasta, int fechar) {
    int canal[2];
    if (::pipe(canal) != 0) return std::nullopt;
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        ::close(fechar);
#ifdef __NR_fcntl64
        constexpr unsigned kFcntl64 = __NR_fcntl64;
#else
        constexpr unsigned kFcntl64 = __NR_fcntl;
#endif
        // fcntl(_, F_SETLEASE, _) fails with EINVAL; every other call runs.
        sock_filter filtro[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFcntl64, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLEASE, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog programa{static_cast<unsigned short>(std::size(filtro)), filtro};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) != 0)
            ::_exit(3);
        std::string caminhos;
        for (const auto& caminho : LimparEscritasInterrompidas(pasta)) caminhos += caminho.string() + '\0';
        const ssize_t n = ::write(canal[1], caminhos.data(), caminhos.size());
        ::_exit(n == static_cast<ssize_t>(caminhos.size()) ? 0 : 2);
    }
    ::close(canal[1]);
    const std::string lidos = teste::LerAteOFim(canal[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
    std::vector<fs::path> caminhos;
    for (size_t i = 0, fim; (fim = lidos.find('\0', i)) != std::string::npos; i = fim + 1)
        caminhos.emplace_back(lidos.substr(i, fim - i));
    return caminhos;
}

// Where no lease can be taken, nobody can tell whether a file of a crashed
// restore is open for writing: the cleanup removes none, so what the
// declaration program writes through a descriptor it opened before ends at
// the name, and the declaration the restore replaced at a path the cleanup
// reports.
TEST(LimparEscritasInterrompidas, SemArrendamentoNadaAbertoSeApaga) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    for (const char* nome : {"a.DEC", "b.REC"}) {
        SCOPED_TRACE(nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        ASSERT_TRUE(
            teste::TrocaEmGrupoInterrompida({{pasta / "a.DEC", "a nova"}, {pasta / "b.REC", "b nova"}},
                                            [](int, bool confirmando) { return confirmando; }));
        const int fd = ::open((pasta / nome).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto guardados = LimparSemArrendamentos(pasta, fd);
        if (!guardados) {
            ::close(fd);
            GTEST_SKIP() << "sem seccomp para recusar arrendamentos";
        }
        const std::string salvo = std::string("salvo no lugar em ") + nome;
        ASSERT_EQ(::pwrite(fd, salvo.data(), salvo.size(), 0), static_cast<ssize_t>(salvo.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(salvo.size())), 0);
        ::close(fd);

        ASSERT_TRUE(fs::exists(pasta / nome));
        EXPECT_EQ(Ler(pasta / nome), salvo);
        guardados->push_back(pasta / "a.DEC");
        EXPECT_TRUE(std::any_of(guardados->begin(), guardados->end(),
                                [](const fs::path& p) { return fs::exists(p) && Ler(p) == "a original"; }));
        EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
    }
}

// A group swap run by another copy of the program in a forked child, held
// at each of its steps until the parent lets it go one step further. Once
// every file is in place it stays alive, before it is done, until killed.
// Unless travar, it leaves the folder unlocked, as where folders cannot be
// locked, so that groups can cross each other there.
class TGrupoNoFilho {
  public:
    explicit TGrupoNoFilho(const std::vector<std::pair<fs::path, std::string>>& arquivos,
                           bool travar = false) {
        int aviso[2], liberacao[2];
        if (::pipe(aviso) != 0 || ::pipe(liberacao) != 0) return;
        pid_ = ::fork();
        vivo_ = pid_ > 0;
        if (pid_ == 0) {
            ::close(aviso[0]);
            ::close(liberacao[1]);
            auto avisar = [&](char c) {
                if (::write(aviso[1], &c, 1) != 1) ::_exit(2);
            };
            try {
                std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
                for (const auto& [destino, conteudo] : arquivos) {
                    escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
                    escritas.back()->Escrever(conteudo);
                }
                TTrocaEmGrupo troca(
                    [&] {
                        char c;
                        avisar('p');
                        if (::read(liberacao[0], &c, 1) != 1) ::_exit(2);
                    },
                    {}, travar);
                troca.Trocar(escritas);
                avisar('f');
                for (;;) ::pause();
            } catch (...) {
            }
            ::_exit(2);
        }
        ::close(aviso[1]);
        ::close(liberacao[0]);
        aviso_ = aviso[0];
        liberacao_ = liberacao[1];
        parado_ = Esperar();
    }
    ~TGrupoNoFilho() {
        Matar();
        ::close(aviso_);
        ::close(liberacao_);
    }
    pid_t Pid() const { return pid_; }
    // Lets the child take one step more; false once it has every file in
    // place, or has died.
    bool Passo() {
        if (!vivo_ || parado_ != 'p' || ::write(liberacao_, "v", 1) != 1) return false;
        parado_ = Esperar();
        return parado_ == 'p';
    }
    // Lets the child run until every file is in place.
    bool AteOFim() {
        while (Passo()) {
        }
        return parado_ == 'f';
    }
    void Matar() {
        if (!vivo_) return;
        ::kill(pid_, SIGKILL);
        teste::TColheitaAoFimDoTeste::Esperar(pid_);
        vivo_ = false;
    }

  private:
    char Esperar() const {
        char c = 0;
        return vivo_ && ::read(aviso_, &c, 1) == 1 ? c : 0;
    }
    pid_t pid_ = -1;
    bool vivo_ = false;
    int aviso_ = -1, liberacao_ = -1;
    char parado_ = 0;  // 'p' held at a step, 'f' with every file in place
};

// A restore of a.DEC and a new b.REC into pasta by another copy, in a child
// held at its first step; qual names the copy in the files' content.
std::unique_ptr<TGrupoNoFilho> RestauracaoNoFilho(const fs::path& pasta, const std::string& qual) {
    return std::make_unique<TGrupoNoFilho>(std::vector<std::pair<fs::path, std::string>>{
        {pasta / "a.DEC", "a da " + qual}, {pasta / "b.REC", "b da " + qual}});
}

// What a group kept aside for nome in pasta, once every file of it is in
// place: its one hidden name there of the group's own.
fs::path GuardadoPeloGrupo(const fs::path& pasta, const TGrupoNoFilho& grupo, const std::string& nome) {
    const std::string prefixo = "." + nome + "." + std::to_string(grupo.Pid()) + "-";
    for (const auto& entrada : EntradasDaPasta(pasta))
        if (entrada.rfind(prefixo, 0) == 0) return pasta / entrada;
    return fs::path();
}

// Two copies restoring into one folder, both killed before they are done, in
// each way their steps can cross: the cleanup undoes, name by name, the
// group whose new file the name holds first, whatever order the folder lists
// their journals in, so the folder ends as it was before both, with nothing
// kept aside and nothing told. A group's steps: 1 its journal, 2 its link of
// a.DEC aside, then (when a.DEC changed since it looked) its journal again,
// then a.DEC and b.REC take their new files.
TEST(LimparEscritasInterrompidas, DoisGruposInterrompidosDesfazemODoMaisNovo) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    using TGrupo = std::unique_ptr<TGrupoNoFilho>;
    auto novoGrupo = [&](const char* qual) { return RestauracaoNoFilho(pasta, qual); };
    struct Caso {
        const char* nome;
        // Drives both groups (the second made by the call that returns it);
        // the journals are written in turns by the round, where the steps
        // allow, so that the folder lists them in either order whatever its
        // file system.
        std::function<void(TGrupo& primeiro, TGrupo& segundo, bool diarioDoPrimeiroAntes)> conduzir;
        const char* naQueda;  // what a.DEC holds when both die
    };
    auto juntos = [&](TGrupo& primeiro, TGrupo& segundo, bool diarioDoPrimeiroAntes) {
        segundo = novoGrupo("segunda");
        ASSERT_TRUE(diarioDoPrimeiroAntes ? primeiro->Passo() && segundo->Passo()
                                          : segundo->Passo() && primeiro->Passo());
    };
    const Caso casos[] = {
        {"um depois do outro",
         [&](TGrupo& primeiro, TGrupo& segundo, bool) {
             ASSERT_TRUE(primeiro->AteOFim());
             segundo = novoGrupo("segunda");
             ASSERT_TRUE(segundo->AteOFim());
         },
         "a da segunda"},
        {"os dois olham antes, um troca tudo e depois o outro",
         [&](TGrupo& primeiro, TGrupo& segundo, bool ordem) {
             juntos(primeiro, segundo, ordem);
             ASSERT_TRUE(primeiro->AteOFim());
             ASSERT_TRUE(segundo->AteOFim());
         },
         "a da segunda"},
        {"os dois guardam a.DEC antes de trocar",
         [&](TGrupo& primeiro, TGrupo& segundo, bool ordem) {
             juntos(primeiro, segundo, ordem);
             ASSERT_TRUE(primeiro->Passo() && segundo->Passo());
             ASSERT_TRUE(primeiro->AteOFim());
             ASSERT_TRUE(segundo->AteOFim());
         },
         "a da segunda"},
        {"o primeiro morre e a limpeza roda com o segundo vivo",
         [&](TGrupo& primeiro, TGrupo& segundo, bool ordem) {
             juntos(primeiro, segundo, ordem);
             ASSERT_TRUE(primeiro->AteOFim());
             ASSERT_TRUE(segundo->AteOFim());
             // The second kept aside what the first left: the first's undo
             // waits for it, whatever the cleanup can do meanwhile.
             primeiro->Matar();
             EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
         },
         "a da segunda"},
        {"o segundo morre antes de anotar o que guardou",
         [&](TGrupo& primeiro, TGrupo& segundo, bool ordem) {
             juntos(primeiro, segundo, ordem);
             ASSERT_TRUE(primeiro->AteOFim());
             // Linked what the first left at a.DEC; held before its journal
             // says so.
             ASSERT_TRUE(segundo->Passo());
         },
         "a da primeira"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        bool antigoListadoPrimeiro = false, novoListadoPrimeiro = false;
        for (int rodada = 0; rodada < 24 && !(antigoListadoPrimeiro && novoListadoPrimeiro); ++rodada) {
            SCOPED_TRACE(rodada);
            fs::remove_all(pasta);
            teste::EscreverBytes(pasta / "a.DEC", "a original");
            teste::EscreverBytes(pasta / "outro.txt", "do usuario");
            TGrupo primeiro = novoGrupo("primeira"), segundo;
            c.conduzir(primeiro, segundo, rodada % 2 == 0);
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_EQ(Ler(pasta / "a.DEC"), c.naQueda);
            for (fs::directory_iterator it(pasta), fim; it != fim; ++it) {
                const std::string nome = it->path().filename().string();
                if (nome.rfind(".quenvar-troca.", 0) != 0) continue;
                (nome.rfind(".quenvar-troca." + std::to_string(primeiro->Pid()) + "-", 0) == 0
                     ? antigoListadoPrimeiro
                     : novoListadoPrimeiro) = true;
                break;
            }
            primeiro->Matar();
            segundo->Matar();

            EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
            EXPECT_EQ(Ler(pasta / "a.DEC"), "a original");
            EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.DEC", "outro.txt"}));
        }
    }
}

// Two copies restoring into one folder while the user saves a.DEC between
// their steps, both killed: the first kept aside what a.DEC held before the
// save, the second kept the save, and the first then replaced a.DEC. The
// cleanup puts back what the first kept; the save, whose only copy the
// second holds, ends where the user is told, never removed.
TEST(LimparEscritasInterrompidas, SalvoEntreDoisGruposFicaAVista) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    auto novoGrupo = [&](const char* qual) { return RestauracaoNoFilho(pasta, qual); };
    const struct {
        const char* nome;
        bool segundoTroca;  // the second replaces a.DEC before the first does
    } casos[] = {{"so o primeiro troca", false}, {"os dois trocam, o primeiro por ultimo", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        auto primeiro = novoGrupo("primeira");
        ASSERT_TRUE(primeiro->Passo() && primeiro->Passo());  // journal, a.DEC linked aside
        auto segundo = novoGrupo("segunda");
        ASSERT_TRUE(segundo->Passo());  // journal
        const std::string salvo = Salvar(pasta / "a.DEC", TSalvar::RenomeandoPorCima);
        ASSERT_TRUE(segundo->Passo() && segundo->Passo());  // the save linked aside, journal again
        if (c.segundoTroca) {
            ASSERT_TRUE(segundo->Passo());  // a.DEC replaced
        }
        ASSERT_TRUE(primeiro->Passo());  // a.DEC replaced
        primeiro->Matar();
        segundo->Matar();

        std::vector<fs::path> onde = LimparEscritasInterrompidas(pasta);
        for (const fs::path& p : onde) EXPECT_TRUE(fs::exists(p)) << p;
        onde.push_back(pasta / "a.DEC");
        EXPECT_TRUE(
            std::any_of(onde.begin(), onde.end(), [&](const fs::path& p) { return Ler(p) == salvo; }));
        EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
    }
}

// The cleanup killed between two of its own steps while it undid one or two
// crashed restores, with what it had taken to check left under a name of
// its own: the next cleanup finishes that undo, so the folder ends as it
// was before the restores with nothing told; what was taken from a name and
// is not a restore's own goes back under that name. A restore's steps are
// undone name by name, a.DEC first: each case replays the killed cleanup's
// renames up to where it stopped. Two restores that crossed at a.DEC, the
// second dead before its journal could say it kept the first's new file,
// end so too, whichever of their journals the folder lists first; so do
// restores whose new file has the bytes of what they replaced. While a
// process id in the journals or in the taken names is still in use, the
// cleanup waits, moving and telling nothing.
TEST(LimparEscritasInterrompidas, LimpezaInterrompidaTerminaDeDesfazer) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const teste::TProcessoTerminado terminado;
    const std::string limpeza = std::to_string(terminado.Pid()) + "-0123456789abcdef";
    const fs::path tomada = pasta / (".a.DEC." + limpeza + ".desfazendo");
    const fs::path tomadaB = pasta / (".b.REC." + limpeza + ".desfazendo");
    auto trocar = [](const fs::path& a, const fs::path& b) {
        ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
    };
    auto guardado = [&](const TGrupoNoFilho& grupo, const std::string& nome) {
        return GuardadoPeloGrupo(pasta, grupo, nome);
    };
    // A group's hidden entry for a.DEC that holds those bytes: its new file,
    // or what it kept aside.
    auto ocultoCom = [&](const TGrupoNoFilho& grupo, const std::string& bytes) {
        const std::string prefixo = ".a.DEC." + std::to_string(grupo.Pid()) + "-";
        for (const auto& entrada : EntradasDaPasta(pasta))
            if (entrada.rfind(prefixo, 0) == 0 && Ler(pasta / entrada) == bytes) return pasta / entrada;
        ADD_FAILURE() << "nada guardado com " << bytes;
        return fs::path();
    };
    // Both groups look at a.DEC first; the first replaces it, and the second
    // keeps the first's new file aside and dies before its journal says so.
    // Their journals are written in either order, so that the folder lists
    // them in either order.
    const char* const cruzados = "11122";
    const char* const cruzadosAoContrario = "21112";
    struct Caso {
        const char* nome;
        int grupos;
        // The killed cleanup's renames, given the groups in the order they ran.
        std::function<void(const TGrupoNoFilho& primeiro, const TGrupoNoFilho* segundo)> interromper;
        const char* bRec;                     // what b.REC holds at the end, when anything
        const char* plano = nullptr;          // the groups' steps in turn; none: each to the end, in order
        const char* original = "a original";  // what a.DEC holds before the restores
        bool mesmaCopia = false;              // the second restores what the first did
    };
    // What came out of a.DEC is a restore's new file that has the bytes of
    // what the undo puts back: it is still no version of the user's.
    auto trocadoAntesDeConferir = [&](const TGrupoNoFilho& primeiro, const TGrupoNoFilho* segundo) {
        fs::rename(guardado(segundo ? *segundo : primeiro, "a.DEC"), tomada);
        trocar(tomada, pasta / "a.DEC");
    };
    std::vector<Caso> casos = {
        {"o guardado de a.DEC tirado de lado", 1,
         [&](const TGrupoNoFilho& g, const TGrupoNoFilho*) { fs::rename(guardado(g, "a.DEC"), tomada); },
         nullptr},
        {"a.DEC trocado, antes de conferir o que saiu", 1,
         [&](const TGrupoNoFilho& g, const TGrupoNoFilho*) {
             fs::rename(guardado(g, "a.DEC"), tomada);
             trocar(tomada, pasta / "a.DEC");
         },
         nullptr},
        {"a.DEC desfeito, b.REC tirado", 1,
         [&](const TGrupoNoFilho& g, const TGrupoNoFilho*) {
             fs::rename(guardado(g, "a.DEC"), pasta / "a.DEC");
             fs::rename(pasta / "b.REC", tomadaB);
         },
         nullptr},
        {"a.DEC desfeito, b.REC tirado era um salvo", 1,
         [&](const TGrupoNoFilho& g, const TGrupoNoFilho*) {
             fs::rename(guardado(g, "a.DEC"), pasta / "a.DEC");
             Salvar(pasta / "b.REC", TSalvar::RenomeandoPorCima);
             fs::rename(pasta / "b.REC", tomadaB);
         },
         "salvo pelo usuario depois da queda"},
        {"dois grupos, o guardado do segundo tirado de lado", 2,
         [&](const TGrupoNoFilho&, const TGrupoNoFilho* segundo) {
             fs::rename(guardado(*segundo, "a.DEC"), tomada);
         },
         nullptr},
        {"dois grupos, o segundo desfeito, o primeiro trocado antes de conferir", 2,
         [&](const TGrupoNoFilho& primeiro, const TGrupoNoFilho* segundo) {
             fs::rename(guardado(*segundo, "a.DEC"), pasta / "a.DEC");
             fs::rename(guardado(primeiro, "a.DEC"), tomada);
             trocar(tomada, pasta / "a.DEC");
         },
         nullptr},
        {"cruzados, o novo do segundo apagado", 2,
         [&](const TGrupoNoFilho&, const TGrupoNoFilho* segundo) {
             fs::remove(ocultoCom(*segundo, "a da segunda"));
         },
         nullptr, cruzados},
    };
    auto segundoDesfeitoGuardadoDoPrimeiroTirado = [&](const TGrupoNoFilho& primeiro,
                                                       const TGrupoNoFilho* segundo) {
        fs::remove(ocultoCom(*segundo, "a da segunda"));
        fs::remove(ocultoCom(*segundo, "a da primeira"));
        fs::rename(ocultoCom(primeiro, "a original"), tomada);
    };
    casos.push_back({"cruzados, o segundo desfeito, o guardado do primeiro tirado de lado", 2,
                     segundoDesfeitoGuardadoDoPrimeiroTirado, nullptr, cruzados});
    casos.push_back({"o mesmo, diarios na outra ordem", 2, segundoDesfeitoGuardadoDoPrimeiroTirado, nullptr,
                     cruzadosAoContrario});
    casos.push_back({"uma restauracao do que a.DEC tinha, trocado antes de conferir", 1,
                     trocadoAntesDeConferir, nullptr, nullptr, "a da primeira"});
    casos.push_back({"duas restauracoes da mesma copia, a segunda trocada antes de conferir", 2,
                     trocadoAntesDeConferir, nullptr, nullptr, "a original", true});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", c.original);
        auto primeiro = RestauracaoNoFilho(pasta, "primeira");
        std::unique_ptr<TGrupoNoFilho> segundo;
        const char* const qualSegunda = c.mesmaCopia ? "primeira" : "segunda";
        if (c.plano) {
            segundo = RestauracaoNoFilho(pasta, qualSegunda);
            for (const char* passo = c.plano; *passo; ++passo)
                ASSERT_TRUE((*passo == '1' ? primeiro : segundo)->Passo());
        } else {
            ASSERT_TRUE(primeiro->AteOFim());
            if (c.grupos == 2) {
                segundo = RestauracaoNoFilho(pasta, qualSegunda);
                ASSERT_TRUE(segundo->AteOFim());
            }
        }
        c.interromper(*primeiro, segundo.get());
        if (::testing::Test::HasFatalFailure()) return;

        // First with the restores' process ids still in use (by the
        // restores themselves here; by other processes once ids go round):
        // their names wait, and so does what the killed cleanup took from
        // them; nothing is moved or told.
        auto retrato = [&] {
            std::vector<std::pair<std::string, std::string>> entradas;
            for (const auto& nome : EntradasDaPasta(pasta)) entradas.emplace_back(nome, Ler(pasta / nome));
            return entradas;
        };
        const auto antes = retrato();
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(retrato(), antes);
        primeiro->Matar();
        if (segundo) segundo->Matar();

        // Then with the killed undo's process id taken since by a live
        // process (this one): its names wait, nothing is told, and what it
        // took stays as it is until that process is gone.
        const std::string vivo = std::to_string(::getpid()) + "-0123456789abcdef";
        struct TTomadaViva {
            fs::path caminho, comVivo;
            std::string bytes;
        };
        std::vector<TTomadaViva> tomadasVivas;
        for (const auto& [nome, caminho] : {std::pair{"a.DEC", tomada}, std::pair{"b.REC", tomadaB}}) {
            if (!fs::exists(caminho)) continue;
            const fs::path comVivo = pasta / ("." + std::string(nome) + "." + vivo + ".desfazendo");
            fs::rename(caminho, comVivo);
            tomadasVivas.push_back({caminho, comVivo, Ler(comVivo)});
        }
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        for (const auto& t : tomadasVivas) {
            EXPECT_EQ(Ler(t.comVivo), t.bytes);
            fs::rename(t.comVivo, t.caminho);
        }

        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(Ler(pasta / "a.DEC"), c.original);
        std::vector<std::string> esperadas = {"a.DEC"};
        if (c.bRec) {
            EXPECT_EQ(Ler(pasta / "b.REC"), c.bRec);
            esperadas.push_back("b.REC");
        }
        EXPECT_EQ(EntradasDaPasta(pasta), esperadas);
    }
}

// A restore killed with every file in place, the user saving over a.DEC,
// then a cleanup killed right after it removed the new b.REC and moved the
// old declaration to a visible name, before it could tell: the next cleanup
// tells that name, the one that holds the old declaration, and only it. Put
// back at a.DEC instead, the old declaration is not told, even beside a copy
// of it the user keeps under that name.
TEST(LimparEscritasInterrompidas, LimpezaMortaDepoisDeGuardarAVistaAindaConta) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const struct {
        const char* nome;
        const char* jaAoLado;  // a.DEC.anterior before the restore, when any
        bool salvou;           // the user saved over a.DEC after the crash
        const char* movidoPara;
        std::vector<std::string> contados;
    } casos[] = {
        {"o nome visivel livre", nullptr, true, "a.DEC.anterior", {"a.DEC.anterior"}},
        {"o primeiro nome visivel ja tomado",
         "versao mais velha",
         true,
         "a.DEC.anterior-2",
         {"a.DEC.anterior-2"}},
        {"posto de volta, com uma copia igual ao lado", "a original", false, "a.DEC", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        if (c.jaAoLado) teste::EscreverBytes(pasta / "a.DEC.anterior", c.jaAoLado);
        auto grupo = RestauracaoNoFilho(pasta, "primeira");
        ASSERT_TRUE(grupo->AteOFim());
        grupo->Matar();
        const std::string naDeclaracao =
            c.salvou ? Salvar(pasta / "a.DEC", TSalvar::RenomeandoPorCima) : "a original";
        // The killed cleanup's steps, b.REC's undo first.
        fs::remove(pasta / "b.REC");
        fs::rename(GuardadoPeloGrupo(pasta, *grupo, "a.DEC"), pasta / c.movidoPara);

        std::vector<fs::path> esperados;
        for (const auto& nome : c.contados) esperados.push_back(pasta / nome);
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), esperados);
        EXPECT_EQ(Ler(pasta / "a.DEC"), naDeclaracao);
        EXPECT_EQ(Ler(pasta / c.movidoPara), "a original");
        if (c.jaAoLado) {
            EXPECT_EQ(Ler(pasta / "a.DEC.anterior"), c.jaAoLado);
        }
        EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
        // Told once: the next start has nothing more to tell.
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
    }
}

// A restore killed with every file in place, then the user saving a.DEC
// twice while the cleanup puts the old declaration back: once after the
// cleanup looked at a.DEC and before it exchanged the old declaration in,
// and once over the old declaration while it stood there unchecked. The
// newest save ends at a.DEC, and the one path told holds the first save;
// the old declaration went under the user's own save.
TEST(LimparEscritasInterrompidas, DoisSalvosEmVoltaDaTrocaDeixamOMaisNovoNoNome) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const struct {
        const char* nome;
        TSalvar segundo;
    } casos[] = {
        {"o segundo por cima", TSalvar::RenomeandoPorCima},
        {"o segundo no lugar", TSalvar::NoLugar},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        auto grupo = RestauracaoNoFilho(pasta, "primeira");
        ASSERT_TRUE(grupo->AteOFim());
        grupo->Matar();
        gEmVoltaDaProximaTroca = [&](bool depois) {
            if (depois)
                Salvar(pasta / "a.DEC", c.segundo, "segundo salvo");
            else
                Salvar(pasta / "a.DEC", TSalvar::RenomeandoPorCima, "primeiro salvo");
        };
        const std::vector<fs::path> contados = LimparEscritasInterrompidas(pasta);
        EXPECT_FALSE(gEmVoltaDaProximaTroca) << "a limpeza nao trocou nada";
        gEmVoltaDaProximaTroca = nullptr;
        EXPECT_EQ(Ler(pasta / "a.DEC"), "segundo salvo");
        ASSERT_EQ(contados.size(), 1u);
        EXPECT_EQ(Ler(contados[0]), "primeiro salvo");
        EXPECT_FALSE(fs::exists(pasta / "b.REC"));
        EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
    }
}

// A restore killed with every file in place, the user saving a.DEC, then a
// cleanup killed right after it exchanged the old declaration into a.DEC,
// with the save taken under a name of its own, unchecked: the next cleanup
// gives a.DEC back the save, and tells the old declaration at a visible
// name, the one path told. The old declaration goes back to where the
// restore that replaced a.DEC kept it, not to where another restore that
// never replaced it would have: that one's undo removes its second name.
TEST(LimparEscritasInterrompidas, LimpezaMortaDepoisDeTrocarDevolveOSalvoAoNome) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const teste::TProcessoTerminado terminado;
    const fs::path tomada =
        pasta / (".a.DEC." + std::to_string(terminado.Pid()) + "-0123456789abcdef.desfazendo");
    const struct {
        const char* nome;
        TSalvar como;
        // Another restore looked at a.DEC first and died after writing its
        // journal, before it kept anything aside.
        bool outraAntes;
    } casos[] = {
        {"salvo por cima", TSalvar::RenomeandoPorCima, false},
        {"salvo no lugar", TSalvar::NoLugar, false},
        {"salvo no lugar, outra restauracao morta antes de guardar", TSalvar::NoLugar, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        std::unique_ptr<TGrupoNoFilho> outra;
        if (c.outraAntes) {
            outra = RestauracaoNoFilho(pasta, "outra");
            ASSERT_TRUE(outra->Passo());  // its journal
        }
        auto grupo = RestauracaoNoFilho(pasta, "primeira");
        ASSERT_TRUE(grupo->AteOFim());
        grupo->Matar();
        if (outra) outra->Matar();
        const std::string salvo = Salvar(pasta / "a.DEC", c.como);
        // The killed cleanup's steps, b.REC's undo first.
        fs::remove(pasta / "b.REC");
        fs::rename(GuardadoPeloGrupo(pasta, *grupo, "a.DEC"), tomada);
        ASSERT_EQ(::renameat2(AT_FDCWD, tomada.c_str(), AT_FDCWD, (pasta / "a.DEC").c_str(), RENAME_EXCHANGE),
                  0);

        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{pasta / "a.DEC.anterior"});
        EXPECT_EQ(Ler(pasta / "a.DEC"), salvo);
        EXPECT_EQ(Ler(pasta / "a.DEC.anterior"), "a original");
        EXPECT_EQ(Ocultas(pasta), std::vector<std::string>{});
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
    }
}

// Two restores into one folder, one after the other where the folder cannot
// be locked, both killed, and the declaration program holding a.DEC (the
// second's new file) open to write it in place while the cleanup runs: what
// it writes stays at a.DEC, and the one path told holds the declaration from
// before both. The first restore's new file, which the second had kept
// aside, was never a version of the user's, and is not told as one.
TEST(LimparEscritasInterrompidas, AbertoEntreDoisGruposNaoMostraONovoDoOutro) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    fs::create_directories(pasta);
    if (!ConcedeArrendamento(pasta))
        GTEST_SKIP() << "o sistema de arquivos nao concede arrendamentos (F_SETLEASE)";
    teste::EscreverBytes(pasta / "a.DEC", "a original");
    auto primeiro = RestauracaoNoFilho(pasta, "primeira");
    ASSERT_TRUE(primeiro->AteOFim());
    auto segundo = RestauracaoNoFilho(pasta, "segunda");
    ASSERT_TRUE(segundo->AteOFim());
    primeiro->Matar();
    segundo->Matar();

    const int fd = ::open((pasta / "a.DEC").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::vector<fs::path> guardados = LimparEscritasInterrompidas(pasta);
    const std::string salvo = "salvo no lugar";
    ASSERT_EQ(::pwrite(fd, salvo.data(), salvo.size(), 0), static_cast<ssize_t>(salvo.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(salvo.size())), 0);
    ::close(fd);

    EXPECT_EQ(Ler(pasta / "a.DEC"), salvo);
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(Ler(guardados[0]), "a original");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.DEC", guardados[0].filename().string()}));
}

// Two to four copies restoring the same three files into one folder, their
// steps crossing in a drawn order, all killed before they are done: however
// they crossed, the cleanup leaves the folder as it was before them all,
// with nothing kept aside and nothing told. The draw is fixed, so a failure
// repeats; the files the groups removed free inodes that later files take,
// which a group's record of a file must not be fooled by.
TEST(LimparEscritasInterrompidas, GruposCruzadosAoAcasoTerminamComoAntes) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    std::mt19937 sorteio(20261214);
    for (int rodada = 0; rodada < 150; ++rodada) {
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        teste::EscreverBytes(pasta / "c.xml", "c original");
        const int quantos = 2 + static_cast<int>(sorteio() % 3);
        std::vector<std::unique_ptr<TGrupoNoFilho>> grupos(static_cast<size_t>(quantos));
        std::string plano;
        for (int n = static_cast<int>(sorteio() % static_cast<unsigned>(8 * quantos)); n > 0; --n) {
            const size_t g = sorteio() % static_cast<unsigned>(quantos);
            plano += static_cast<char>('0' + g);
            if (!grupos[g]) {
                const std::string qual = " do " + std::to_string(g);
                grupos[g] = std::make_unique<TGrupoNoFilho>(
                    std::vector<std::pair<fs::path, std::string>>{{pasta / "a.DEC", "a" + qual},
                                                                  {pasta / "b.REC", "b" + qual},
                                                                  {pasta / "c.xml", "c" + qual}});
            } else {
                grupos[g]->Passo();
            }
        }
        for (auto& g : grupos)
            if (g) g->Matar();
        SCOPED_TRACE("rodada " + std::to_string(rodada) + ", grupo de cada passo " + plano);
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(Ler(pasta / "a.DEC"), "a original");
        EXPECT_EQ(Ler(pasta / "c.xml"), "c original");
        EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.DEC", "c.xml"}));
        if (::testing::Test::HasFailure()) return;
    }
}

// Whether another copy could lock pasta now, as its cleanup would.
bool PastaLivre(const fs::path& pasta) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool livre = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return livre;
}

// A group holds its folder's lock, the one cleanups take, at every step
// from its own cleanup there until it is confirmed, put back or killed, so
// that no cleanup of another copy runs in the middle of it. A folder added
// by a later call, before one the group holds, is not waited for: the call
// fails with that folder as it was. One folder by two paths is locked once.
TEST(TTrocaEmGrupo, TravaAPastaDoComecoAoFim) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    teste::EscreverBytes(pasta / "a.DEC", "a original");
    {
        TGrupoNoFilho grupo({{pasta / "a.DEC", "a nova"}, {pasta / "b.REC", "b nova"}}, true);
        for (int passo = 1;; ++passo) {
            EXPECT_FALSE(PastaLivre(pasta)) << "passo " << passo;
            if (!grupo.Passo()) break;
        }
        EXPECT_EQ(Ler(pasta / "a.DEC"), "a nova");
        EXPECT_FALSE(PastaLivre(pasta)) << "com tudo no lugar";
        // Killed, and not yet reaped by its parent: the lock is let go, and
        // the cleanup that waited for it undoes the group at once.
        ::kill(grupo.Pid(), SIGKILL);
        siginfo_t fim{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(grupo.Pid()), &fim, WEXITED | WNOWAIT), 0);
        EXPECT_TRUE(PastaLivre(pasta));
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(Ler(pasta / "a.DEC"), "a original");
        EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.DEC"});
    }

    for (const bool confirmar : {true, false}) {
        SCOPED_TRACE(confirmar ? "confirmado" : "desfeito");
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
        for (const fs::path& destino : {pasta / "a.DEC", pasta / "." / "c.xml"}) {
            escritas.push_back(std::make_unique<TEscritaAtomica>(destino));
            escritas.back()->Escrever("de novo");
        }
        {
            TTrocaEmGrupo troca;
            troca.Trocar(escritas);
            EXPECT_FALSE(PastaLivre(pasta));
            if (confirmar) troca.Confirmar();
            EXPECT_EQ(PastaLivre(pasta), confirmar);
        }
        EXPECT_TRUE(PastaLivre(pasta));
        EXPECT_EQ(Ler(pasta / "a.DEC"), confirmar ? "de novo" : "a original");
        EXPECT_EQ(EntradasDaPasta(pasta), confirmar ? (std::vector<std::string>{"a.DEC", "c.xml"})
                                                    : std::vector<std::string>{"a.DEC"});
    }

    // Another copy holds a folder that comes before the one this group holds.
    const fs::path antes = ambiente.Raiz() / "antes";
    fs::create_directories(antes);
    TEscritaAtomica depois(pasta / "d.xml"), outra(antes / "d.xml");
    depois.Escrever("d");
    outra.Escrever("d");
    TTrocaEmGrupo troca;
    troca.Trocar(depois);
    const int trava = ::open(antes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(trava, LOCK_EX | LOCK_NB), 0);
    auto tentativa = std::async(std::launch::async, [&]() -> std::string {
        try {
            troca.Trocar(outra);
            return "gravou";
        } catch (const EEscritaArquivo& e) {
            return e.what();
        }
    });
    // A call that waits would wait for ever: the lock is let go after a
    // minute, so that such a fault fails the test instead of hanging it.
    const bool semEsperar = tentativa.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    ::close(trava);
    EXPECT_TRUE(semEsperar);
    const std::string resultado = tentativa.get();
    EXPECT_NE(resultado.find("outra copia do programa esta gravando"), std::string::npos) << resultado;
    EXPECT_EQ(EntradasDaPasta(antes), std::vector<std::string>{});
    troca.Confirmar();
    EXPECT_EQ(Ler(pasta / "d.xml"), "d");
}

// Three copies restoring one declaration: the first killed with its files in
// place while the second waits to start, and the third's cleanup running
// while the second swaps, all by real timing, with files large enough that
// an undo takes a while. The second then dies too: the folder ends as it was
// before them all, with nothing told, every round.
TEST(LimparEscritasInterrompidas, TresCopiasNaMesmaDeclaracaoTerminamComoAntes) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const std::string original(size_t{1} << 20, 'o');
    auto restauracao = [&](char qual) {
        return std::vector<std::pair<fs::path, std::string>>{
            {pasta / "a.DEC", std::string(original.size(), qual)}, {pasta / "b.REC", std::string(1, qual)}};
    };
    for (int rodada = 0; rodada < 20; ++rodada) {
        SCOPED_TRACE(rodada);
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", original);
        TGrupoNoFilho primeira(restauracao('1'), true);
        ASSERT_TRUE(primeira.AteOFim());
        std::unique_ptr<TGrupoNoFilho> segunda;
        std::thread comeco([&] { segunda = std::make_unique<TGrupoNoFilho>(restauracao('2'), true); });
        primeira.Matar();
        comeco.join();
        std::vector<fs::path> guardados;
        std::thread terceira([&] { guardados = LimparEscritasInterrompidas(pasta); });
        const bool chegou = segunda->AteOFim();
        segunda->Matar();
        terceira.join();
        EXPECT_TRUE(chegou);
        EXPECT_EQ(guardados, std::vector<fs::path>{});
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        const std::string a = Ler(pasta / "a.DEC");
        EXPECT_TRUE(a == original) << a.size() << " bytes, " << a.substr(0, 1);
        EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.DEC"});
        if (::testing::Test::HasFailure()) return;
    }
}

// Where a folder cannot be locked, a copy swapping there may die while a
// cleanup runs: at moments spread over the cleanup's own measured time
// (long, as it undoes another crashed group's large file), the live group
// is killed. What it kept aside is never swept as a dead process's leftover,
// so a later cleanup still puts it back, every round.
TEST(LimparEscritasInterrompidas, GrupoQueMorreDuranteALimpezaNaoPerdeOQueGuardou) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    const std::string grande(size_t{4} << 20, 'c');
    // A copy that has a.DEC in place and is still running, and another
    // restore, killed once c.xml was in place.
    auto montar = [&] {
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "a original");
        teste::EscreverBytes(pasta / "c.xml", grande);
        auto vivo = std::make_unique<TGrupoNoFilho>(
            std::vector<std::pair<fs::path, std::string>>{{pasta / "a.DEC", "a nova"}});
        EXPECT_TRUE(vivo->AteOFim());
        EXPECT_TRUE(teste::TrocaEmGrupoInterrompida({{pasta / "c.xml", std::string(grande.size(), 'n')}},
                                                    [](int, bool confirmando) { return confirmando; }));
        return vivo;
    };
    std::chrono::steady_clock::duration duracao{};
    {
        const auto vivo = montar();
        const auto inicio = std::chrono::steady_clock::now();
        LimparEscritasInterrompidas(pasta);
        duracao = std::chrono::steady_clock::now() - inicio;
    }

    const int rodadas = 12;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        SCOPED_TRACE(rodada);
        auto vivo = montar();
        if (::testing::Test::HasFailure()) return;
        const auto espera = duracao * rodada / rodadas;
        std::thread matar([&] {
            std::this_thread::sleep_for(espera);
            vivo->Matar();
        });
        LimparEscritasInterrompidas(pasta);
        matar.join();
        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(Ler(pasta / "a.DEC"), "a original");
        EXPECT_TRUE(Ler(pasta / "c.xml") == grande);
        EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.DEC", "c.xml"}));
        if (::testing::Test::HasFailure()) return;
    }
}

// Runs a group that replaces a.DEC and creates b.REC in pasta in a forked
// child, with removerDiario and aCadaPasso as given; true when Confirmar
// returned, false when it raised.
bool ConfirmarNoFilho(const fs::path& pasta, const std::function<int(const fs::path&)>& removerDiario,
                      const std::function<void(bool)>& aCadaPasso = {}) {
    const pid_t filho = ::fork();
    if (filho == 0) {
        bool confirmando = false;
        try {
            std::vector<std::unique_ptr<TEscritaAtomica>> escritas;
            for (const char* nome : {"a.DEC", "b.REC"}) {
                escritas.push_back(std::make_unique<TEscritaAtomica>(pasta / nome));
                escritas.back()->Escrever(std::string("novo ") + nome);
            }
            TTrocaEmGrupo troca(
                [&] {
                    if (aCadaPasso) aCadaPasso(confirmando);
                },
                removerDiario);
            troca.Trocar(escritas);
            confirmando = true;
            troca.Confirmar();
        } catch (const EEscritaArquivo&) {
            ::_exit(3);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    // Its journal, when left, carries its id.
    const siginfo_t fim = teste::TColheitaAoFimDoTeste::Esperar(filho);
    EXPECT_TRUE(fim.si_code == CLD_EXITED && (fim.si_status == 0 || fim.si_status == 3));
    return fim.si_code == CLD_EXITED && fim.si_status == 0;
}

// A group whose journal cannot be removed at the end (the disk fails once)
// is still done: it is marked so, and no later cleanup takes back the
// receipt it created. When it can be neither removed nor marked, Confirmar
// fails and the folder is put back as it was: it never reports a group done
// that a cleanup would undo.
TEST(TTrocaEmGrupo, GrupoConfirmadoNuncaSeDesfaz) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "restauracao";
    auto preparar = [&] {
        fs::remove_all(pasta);
        teste::EscreverBytes(pasta / "a.DEC", "antigo a.DEC");
    };

    preparar();
    int falhas = 0;
    const auto falhaUmaVez = [&falhas](const fs::path& diario) {
        if (falhas++ == 0) return EIO;
        return ::unlink(diario.c_str()) == 0 ? 0 : errno;
    };
    ASSERT_TRUE(ConfirmarNoFilho(pasta, falhaUmaVez));
    EXPECT_EQ(Ler(pasta / "b.REC"), "novo b.REC");
    LimparEscritasInterrompidas(pasta);
    EXPECT_EQ(Ler(pasta / "a.DEC"), "novo a.DEC");
    EXPECT_EQ(Ler(pasta / "b.REC"), "novo b.REC");
    EXPECT_EQ(EntradasDaPasta(pasta), (std::vector<std::string>{"a.DEC", "b.REC"}));

    // Neither removed nor marked: the disk fills up when the mark is written.
    preparar();
    int passosConfirmando = 0;
    const auto discoCheioAoMarcar = [&passosConfirmando](bool confirmando) {
        if (!confirmando || ++passosConfirmando != 2) return;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &r);
    };
    EXPECT_FALSE(ConfirmarNoFilho(
        pasta, [](const fs::path&) { return EIO; }, discoCheioAoMarcar));
    EXPECT_EQ(Ler(pasta / "a.DEC"), "antigo a.DEC");
    LimparEscritasInterrompidas(pasta);
    EXPECT_EQ(Ler(pasta / "a.DEC"), "antigo a.DEC");
    EXPECT_EQ(EntradasDaPasta(pasta), std::vector<std::string>{"a.DEC"});
}

// --- Journals made by hand, in the format a group writes.

std::string Hex(std::string_view bytes) {
    std::string hex;
    char par[3];
    for (const char c : bytes) {
        std::snprintf(par, sizeof par, "%02x", static_cast<unsigned char>(c));
        hex += par;
    }
    return hex;
}

// The identity a journal records for a regular file: kind, device, inode,
// size, modification time and the FNV-1a digest of its bytes.
std::string Identidade(const fs::path& arquivo) {
    struct stat info {};
    ::lstat(arquivo.c_str(), &info);
    uint64_t resumo = 14695981039346656037ull;
    for (const char c : Ler(arquivo)) {
        resumo ^= static_cast<unsigned char>(c);
        resumo *= 1099511628211ull;
    }
    char texto[200];
    std::snprintf(texto, sizeof texto, "a,%llu,%llu,%lld,%lld,%ld,%016llx",
                  static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                  static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec), static_cast<unsigned long long>(resumo));
    return texto;
}

// A journal that, were it obeyed, would destroy the user's files: named as
// a dead process's journal, and either not a regular file of ours or naming
// entries that are not the hidden ones its group would have drawn. Each is
// left as it is, the user's files and the journal with them. So is what
// such a journal's group may have kept aside (another user's, in a folder
// both use): the old declaration, in a hidden name of the dead process's.
TEST(LimparEscritasInterrompidas, DiarioQueNaoEDeUmGrupoNossoNaoEObedecido) {
    TAmbienteDados ambiente;
    const fs::path pasta = ambiente.Raiz() / "p";
    const teste::TProcessoTerminado terminado;
    const pid_t filho = terminado.Pid();
    const std::string marca = std::to_string(filho) + "-0123456789abcdef";
    const std::string diario = ".quenvar-troca." + marca + ".diario";
    auto oculto = [&](const std::string& destino, const char* sorteio = "0123456789abcdef") {
        return "." + destino + "." + std::to_string(filho) + "-" + sorteio + ".tmp";
    };
    auto linha = [](bool havia, const std::string& destino, const std::string& temporario,
                    const std::string& antigo, const std::string& novo, const std::string& anterior) {
        return std::string(havia ? "1 " : "0 ") + Hex(destino) + " " + Hex(temporario) + " " +
               (antigo.empty() ? "-" : Hex(antigo)) + " " + novo + " " + (anterior.empty() ? "-" : anterior) +
               "\n";
    };

    struct Caso {
        const char* nome;
        std::function<void()> montar;
        bool diarioFica;          // a journal that is not obeyed stays for the user to see
        bool outraConta = false;  // only the superuser can give the journal to another user
    };
    const std::string inicio = "quenvar-troca 2\n";
    // A journal of the group that replaced A.DEC and kept its old entry aside.
    auto guardouOAntigo = [&] {
        fs::copy_file(pasta / "A.DEC", pasta / oculto("A.DEC"));
        return inicio + linha(true, "A.DEC", oculto("A.DEC", "00000000000000bb"), oculto("A.DEC"),
                              Identidade(pasta / "A.DEC"), Identidade(pasta / oculto("A.DEC")));
    };
    const Caso casos[] = {
        {"um link para um diario fora da pasta",
         [&] {
             // Obeyed, it would delete A.DEC as a file its group made.
             teste::EscreverBytes(
                 ambiente.Raiz() / "fora.diario",
                 inicio + linha(false, "A.DEC", oculto("A.DEC"), "", Identidade(pasta / "A.DEC"), ""));
             fs::create_symlink(ambiente.Raiz() / "fora.diario", pasta / diario);
         },
         true},
        {"arquivos do usuario como temporario e anterior",
         [&] {
             teste::EscreverBytes(pasta / diario,
                                  inicio +
                                      linha(true, "A.DEC", "B.DEC", "C.DEC", Identidade(pasta / "A.DEC"),
                                            Identidade(pasta / "C.DEC")) +
                                      linha(false, "D.DEC", "B.DEC", "", Identidade(pasta / "B.DEC"), ""));
         },
         true},
        {"anterior com a marca de outro processo",
         [&] {
             const std::string alheio = ".A.DEC.1-fedcba9876543210.tmp";
             fs::copy_file(pasta / "C.DEC", pasta / alheio);
             teste::EscreverBytes(pasta / diario,
                                  inicio + linha(true, "A.DEC", oculto("A.DEC"), alheio,
                                                 Identidade(pasta / "A.DEC"), Identidade(pasta / alheio)));
         },
         true},
        {"um link onde o diario diz que um arquivo novo foi criado",
         [&] {
             fs::create_symlink(pasta / "A.DEC", pasta / "L.DEC");
             teste::EscreverBytes(pasta / diario, inicio + linha(false, "L.DEC", oculto("L.DEC"), "",
                                                                 Identidade(pasta / "A.DEC"), ""));
         },
         false},
        {"uma pasta do usuario com o nome do anterior",
         [&] {
             teste::EscreverBytes(pasta / oculto("V") / "dentro.txt", "do usuario");
             fs::create_directories(pasta / "V");
             teste::EscreverBytes(pasta / diario,
                                  inicio + linha(true, "V", oculto("V", "00000000000000aa"), oculto("V"),
                                                 Identidade(pasta / "A.DEC"), Identidade(pasta / "C.DEC")));
         },
         true},
        {"um diario de outra conta, com o anterior que guardou",
         [&] {
             teste::EscreverBytes(pasta / diario, guardouOAntigo());
             ASSERT_EQ(::chown((pasta / diario).c_str(), 65534, 65534), 0);
         },
         true, true},
        {"uma pasta com o nome do diario, com o anterior que o grupo guardou",
         [&] {
             guardouOAntigo();
             fs::create_directories(pasta / diario);
         },
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.outraConta && ::geteuid() != 0) continue;
        fs::remove_all(pasta);
        for (const char* nome : {"A.DEC", "B.DEC", "C.DEC"}) teste::EscreverBytes(pasta / nome, nome);
        c.montar();
        std::vector<std::string> esperadas = EntradasDaPasta(pasta);
        if (!c.diarioFica) esperadas.erase(std::find(esperadas.begin(), esperadas.end(), diario));

        EXPECT_EQ(LimparEscritasInterrompidas(pasta), std::vector<fs::path>{});
        EXPECT_EQ(EntradasDaPasta(pasta), esperadas);
        for (const char* nome : {"A.DEC", "B.DEC", "C.DEC"}) EXPECT_EQ(Ler(pasta / nome), nome);
        EXPECT_EQ(fs::symlink_status(pasta / "L.DEC").type(),
                  std::string(c.nome).find("link onde") != std::string::npos ? fs::file_type::symlink
                                                                             : fs::file_type::not_found);
        EXPECT_EQ(Ler(pasta / oculto("V") / "dentro.txt"),
                  std::string(c.nome).find("pasta do usuario") != std::string::npos ? "do usuario" : "");
    }
}

}  // namespace
}  // namespace quenvar
