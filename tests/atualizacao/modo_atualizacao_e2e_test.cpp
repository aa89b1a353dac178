// The update mode run end to end: the start-up driver is started as a real
// process with the update switch, waits for the running copy, runs an
// installer stand-in, writes the note and starts the program again; the next
// start turns the note into an update event that goes to the fake platform.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "atualizacao/aplicar_atualizacao.hpp"
#include "atualizacao/eventos_atualizacao.hpp"
#include "domain/tipos.hpp"
#include "infra/ambiente_dados.hpp"
#include "infra/db.hpp"
#include "sync/teste_comum.hpp"

extern char** environ;

namespace quenvar {
namespace {

namespace fs = std::filesystem;
namespace t = teste;

constexpr const char* Dispositivo = "00112233445566778899aabbccddeeff";

struct TSaida {
    int Codigo = -1000;  // the exit status, or minus the signal that ended it
    std::string Erro;    // what it wrote on its error output
};

// The user's folders in a temporary folder: data (APPDATA), update folder
// (LOCALAPPDATA), runtime folder with the single-instance lock, and a log
// in which every normal start of the driver leaves one line.
class TModoAtualizacaoE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        // The copy that the update mode starts again outlives the driver;
        // as its new parent this process can wait for it. Asked in each test,
        // not once for the suite: a suite whose set-up fails is reported as
        // skipped, which would hide every test here.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << "prctl(PR_SET_CHILD_SUBREAPER) refused";
        for (const char* nome : {"LOCALAPPDATA", "XDG_RUNTIME_DIR", "QUENVAR_REGISTRO_INICIOS"}) {
            const char* v = getenv(nome);
            antigos_.emplace_back(nome, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("LOCALAPPDATA", (raiz() / "local").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (raiz() / "run").c_str(), 1);
        setenv("QUENVAR_REGISTRO_INICIOS", (raiz() / "inicios.txt").c_str(), 1);
        pasta_ = raiz() / "local" / "Quenvar" / "update";
        fs::create_directories(pasta_);
        fs::create_directories(raiz() / "run");
    }
    void TearDown() override {
        for (const auto& [nome, valor] : antigos_) {
            if (valor)
                setenv(nome.c_str(), valor->c_str(), 1);
            else
                unsetenv(nome.c_str());
        }
    }

    const fs::path& raiz() const { return ambiente_.Raiz(); }

    // An installer stand-in: writes each argument on a line, then its
    // folder, then ends with fim.
    fs::path Instalador(const std::string& nome, const std::string& fim,
                        fs::perms modo = fs::perms::owner_all) {
        const fs::path p = pasta_ / nome;
        const std::string registro = (raiz() / "instalador.txt").string();
        t::EscreverBytes(p, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + registro + "'\npwd >> '" + registro +
                                "'\n" + fim + "\n");
        fs::permissions(p, modo);
        return p;
    }
    std::string ArgumentosDoInstalador() const { return t::LerBytes(raiz() / "instalador.txt"); }
    bool InstaladorRodou() const { return fs::exists(raiz() / "instalador.txt"); }
    std::string Nota() const { return t::LerBytes(pasta_ / "ultima-tentativa.txt"); }
    bool HaNota() const { return fs::exists(pasta_ / "ultima-tentativa.txt"); }
    std::string Inicios() const { return t::LerBytes(raiz() / "inicios.txt"); }

    // Runs the driver with argumentos; aoIniciar runs while it works. Returns
    // once the driver and every copy it started have ended.
    TSaida Rodar(const std::vector<std::string>& argumentos, const std::function<void()>& aoIniciar = {},
                 const fs::path& programa = QUENVAR_DRIVER_ATUALIZACAO) {
        std::vector<std::string> todos = {programa.string()};
        todos.insert(todos.end(), argumentos.begin(), argumentos.end());
        std::vector<char*> argv;
        for (auto& a : todos) argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path arquivoErro = raiz() / "driver-erro.txt";
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 2, arquivoErro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        TSaida saida;
        if (rc != 0) {
            ADD_FAILURE() << "the driver did not start: " << rc;
            return saida;
        }
        if (aoIniciar) aoIniciar();
        int estado = 0;
        while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
        saida.Codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -WTERMSIG(estado);
        // The program started again is now this process's child.
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        saida.Erro = t::LerBytes(arquivoErro);
        return saida;
    }

    t::TAmbienteDados ambiente_;
    fs::path pasta_;
    std::vector<std::pair<std::string, std::optional<std::string>>> antigos_;
};

// The mode's exit code as the parent process sees it.
int StatusDeSaida(int32_t codigo) {
    return codigo & 0xff;
}

TEST_F(TModoAtualizacaoE2e, BoaAtualizacaoDepoisQueACopiaFecha) {
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "exit 0");
    std::optional<TInstanciaUnica> aberta(std::in_place);
    ASSERT_TRUE(aberta->Ativa());
    const TSaida saida =
        Rodar({"--espera", "30", "--aplicar-atualizacao", inst.string()}, [&] { aberta.reset(); });
    EXPECT_EQ(saida.Codigo, 0);
    EXPECT_EQ(saida.Erro, "");
    // Separate arguments, never one shell line, in the installer's folder.
    EXPECT_EQ(ArgumentosDoInstalador(), "/SILENT\n/NORESTART\n" + pasta_.string() + "\n");
    EXPECT_EQ(Nota(), "0.3.0\r\n0\r\n");
    // Started again once, as a normal copy, without the switch.
    EXPECT_EQ(Inicios(), "iniciado\n");
}

// An installer replaces the program's file with a new one (a new file at
// the same path): the copy started again is the new program.
TEST_F(TModoAtualizacaoE2e, ProgramaSubstituidoPeloInstaladorEIniciadoDeNovo) {
    const fs::path programa = raiz() / "programa" / "quenvar";
    fs::create_directories(programa.parent_path());
    fs::copy_file(QUENVAR_DRIVER_ATUALIZACAO, programa);
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "rm -f '" + programa.string() + "' && cp '" +
                                                                    std::string(QUENVAR_DRIVER_ATUALIZACAO) +
                                                                    "' '" + programa.string() + "'");
    const TSaida saida = Rodar({"--aplicar-atualizacao", inst.string()}, {}, programa);
    EXPECT_EQ(saida.Codigo, 0);
    EXPECT_EQ(saida.Erro, "");
    EXPECT_EQ(Nota(), "0.3.0\r\n0\r\n");
    EXPECT_EQ(Inicios(), "iniciado\n");
}

TEST_F(TModoAtualizacaoE2e, InstaladorQueFalhaOuEMorto) {
    struct Caso {
        const char* nome;
        std::string fim;
        fs::perms modo;
        int32_t codigo;
        bool rodou;
    };
    const auto exec = fs::perms::owner_all;
    const Caso casos[] = {
        {"volta 3", "exit 3", exec, 3, true},
        {"morto com KILL", "kill -KILL $$", exec, 128 + SIGKILL, true},
        {"morto com TERM", "kill -TERM $$", exec, 128 + SIGTERM, true},
        {"nao executavel", "exit 0", fs::perms::owner_read | fs::perms::owner_write, EACCES, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove(raiz() / "instalador.txt");
        fs::remove(raiz() / "inicios.txt");
        ApagarUltimaTentativa();
        const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", c.fim, c.modo);
        const TSaida saida = Rodar({"--aplicar-atualizacao", inst.string()});
        EXPECT_EQ(saida.Codigo, StatusDeSaida(c.codigo));
        EXPECT_EQ(saida.Erro, "o instalador voltou " + std::to_string(c.codigo) + "\n");
        EXPECT_EQ(InstaladorRodou(), c.rodou);
        EXPECT_EQ(Nota(), "0.3.0\r\n" + std::to_string(c.codigo) + "\r\n");
        EXPECT_EQ(Inicios(), "iniciado\n");
        fs::remove(inst);
    }
}

TEST_F(TModoAtualizacaoE2e, CaminhoRecusadoEncerraSemRodarNemReiniciar) {
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "exit 0");
    fs::copy_file(inst, raiz() / "Quenvar-Setup-0.3.0.exe");
    fs::create_directories(pasta_ / "sub");
    fs::copy_file(inst, pasta_ / "sub" / "Quenvar-Setup-0.3.0.exe");
    fs::copy_file(inst, pasta_ / "quenvar-setup-0.3.0.exe");
    fs::copy_file(inst, pasta_ / "Quenvar-Setup-0.3.0.sh");
    struct Caso {
        std::vector<std::string> argumentos;
        const char* motivo;
    };
    const Caso casos[] = {
        {{"--aplicar-atualizacao"}, "caminho vazio"},
        {{"--APLICAR-ATUALIZACAO", "  "}, "caminho vazio"},
        {{"--aplicar-atualizacao", (pasta_ / "Quenvar-Setup-0.3.0.sh").string()},
         "caminho nao aponta para um .exe"},
        {{"--aplicar-atualizacao", (pasta_ / "quenvar-setup-0.3.0.exe").string()},
         "nome fora do padrao Quenvar-Setup-"},
        {{"--aplicar-atualizacao", (raiz() / "Quenvar-Setup-0.3.0.exe").string()},
         "caminho fora da pasta de atualizacao"},
        {{"--aplicar-atualizacao", (pasta_ / "sub" / "Quenvar-Setup-0.3.0.exe").string()},
         "caminho fora da pasta de atualizacao"},
        {{"--aplicar-atualizacao", (pasta_ / "Quenvar-Setup-0.4.0.exe").string()},
         "o instalador nao esta mais na pasta — provavelmente um antivirus o removeu depois do download"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        const TSaida saida = Rodar(c.argumentos);
        EXPECT_EQ(saida.Codigo, StatusDeSaida(-1));
        EXPECT_EQ(saida.Erro, std::string(c.motivo) + "\n");
    }
    EXPECT_FALSE(InstaladorRodou());
    EXPECT_FALSE(HaNota());
    EXPECT_EQ(Inicios(), "");
}

TEST_F(TModoAtualizacaoE2e, CopiaQueNaoFechaNaoDeixaRodarOInstalador) {
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "exit 0");
    TInstanciaUnica aberta;
    ASSERT_TRUE(aberta.Ativa());
    const TSaida saida = Rodar({"--aplicar-atualizacao", inst.string(), "--espera", "1"});
    EXPECT_EQ(saida.Codigo, StatusDeSaida(-1));
    EXPECT_EQ(saida.Erro, "o aplicativo continuou aberto\n");
    EXPECT_FALSE(InstaladorRodou());
    EXPECT_FALSE(HaNota());
    // The program is started again all the same, so the user is not left
    // without it.
    EXPECT_EQ(Inicios(), "iniciado\n");
}

// The update flow around the mode: the download is recorded as an event
// before the mode runs, and the next start turns the note into an applied or
// failed event, then sends what is pending.
class TEventosE2e : public TModoAtualizacaoE2e {
  protected:
    void RegistrarDownload() {
        ASSERT_TRUE(repositorio_.Registrar(TEventoAtualizacao::evBaixada, "0.2.1", "0.3.0", "estavel", "x64",
                                           0, agora_));
    }
    // The next start, in short: the note names the version that was being
    // installed and the installer's exit code.
    void RegistrarDaNota() {
        std::string versao;
        int32_t codigo = 0;
        ASSERT_TRUE(LerUltimaTentativa(versao, codigo));
        const auto evento = codigo == 0 ? TEventoAtualizacao::evAplicada : TEventoAtualizacao::evFalhou;
        ASSERT_TRUE(repositorio_.Registrar(evento, "0.2.1", versao, "estavel", "x64", codigo, agora_));
        ApagarUltimaTentativa();
    }
    std::vector<std::string> ChavesPendentes() {
        std::vector<std::string> r;
        for (const auto& item : repositorio_.Pendentes(50)) r.push_back(item.ChaveIdem);
        return r;
    }
    static std::vector<std::string> ChavesRecebidas(const t::TServidorFalso& servidor) {
        std::vector<std::string> r;
        for (const auto& req : servidor.Recebidas()) r.push_back(req.Cabecalho("Idempotency-Key"));
        return r;
    }

    t::TFusoUtc fuso_;
    std::unique_ptr<TBancoQuenvar> banco_ = AbrirBancoDoUsuario();
    TRepositorioEventos repositorio_{*banco_, Dispositivo};
    const double agora_ = [] {
        double v = 0;
        CodificarDataHora(2025, 3, 10, 12, 0, 0, v);
        return v;
    }();
    const std::string chaveBaixada_ = std::string("upd-") + Dispositivo + "-baixada-0.3.0";
};

TEST_F(TEventosE2e, AtualizacaoAplicadaChegaAPlataforma) {
    RegistrarDownload();
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "exit 0");
    ASSERT_EQ(Rodar({"--aplicar-atualizacao", inst.string()}).Codigo, 0);
    RegistrarDaNota();
    EXPECT_FALSE(HaNota());

    t::TPlataformaFalsa plataforma;
    plataforma.Servidor.Rota("POST", "/api/quenvar/v1/atualizacoes/evento/",
                             t::TRespostaFalsa::Json(201, "{}"));
    TEnvioEventos envio(plataforma.Cliente, repositorio_);
    EXPECT_EQ(envio.Enviar(50, agora_), 2);
    EXPECT_TRUE(ChavesPendentes().empty());
    const std::string chaveAplicada = std::string("upd-") + Dispositivo + "-aplicada-0.3.0";
    EXPECT_EQ(ChavesRecebidas(plataforma.Servidor), (std::vector<std::string>{chaveBaixada_, chaveAplicada}));
    const auto corpo = nlohmann::json::parse(plataforma.Servidor.Recebidas()[1].Corpo);
    EXPECT_EQ(corpo["evento"], "aplicada");
    EXPECT_EQ(corpo["para_versao"], "0.3.0");
    EXPECT_EQ(corpo["codigo_saida"], 0);
    EXPECT_EQ(corpo["device_id"], Dispositivo);
}

TEST_F(TEventosE2e, FalhaEsperaAPlataformaResponderBem) {
    RegistrarDownload();
    const fs::path inst = Instalador("Quenvar-Setup-0.3.0.exe", "exit 4");
    ASSERT_EQ(Rodar({"--aplicar-atualizacao", inst.string()}).Codigo, 4);
    RegistrarDaNota();
    const std::string chaveFalhou = std::string("upd-") + Dispositivo + "-falhou-0.3.0";
    ASSERT_EQ(ChavesPendentes(), (std::vector<std::string>{chaveBaixada_, chaveFalhou}));

    // Bad answers leave both events pending, to be sent again later under
    // the same keys.
    using R = t::TRespostaFalsa;
    const std::pair<const char*, R> ruins[] = {
        {"portal cativo", R::PortalCativo()},
        {"servidor fora", R::Json(503, R"({"erro":"manutencao"})")},
        {"chave recusada", R::Json(401, R"({"erro":"chave_invalida"})")},
        {"muitos pedidos", R::Json(429, "{}")},
    };
    for (const auto& [nome, resposta] : ruins) {
        SCOPED_TRACE(nome);
        t::TPlataformaFalsa plataforma;
        plataforma.Servidor.Rota("POST", "/api/quenvar/v1/atualizacoes/evento/", resposta);
        TEnvioEventos envio(plataforma.Cliente, repositorio_);
        EXPECT_EQ(envio.Enviar(50, agora_), 0);
        EXPECT_EQ(ChavesRecebidas(plataforma.Servidor), std::vector<std::string>{chaveBaixada_});
        EXPECT_EQ(ChavesPendentes(), (std::vector<std::string>{chaveBaixada_, chaveFalhou}));
    }

    // The platform refuses the download event for good and takes the failure.
    t::TPlataformaFalsa plataforma;
    plataforma.Servidor.Responder([](const t::TRequisicaoRecebida& r) {
        return r.Corpo.find("\"baixada\"") != std::string::npos
                   ? R::Json(422, R"({"erro":"evento_invalido"})")
                   : R::Json(200, R"({"registrado":true})");
    });
    TEnvioEventos envio(plataforma.Cliente, repositorio_);
    EXPECT_EQ(envio.Enviar(50, agora_), 1);
    EXPECT_TRUE(ChavesPendentes().empty());
    ASSERT_EQ(ChavesRecebidas(plataforma.Servidor), (std::vector<std::string>{chaveBaixada_, chaveFalhou}));
    const auto corpo = nlohmann::json::parse(plataforma.Servidor.Recebidas()[1].Corpo);
    EXPECT_EQ(corpo["evento"], "falhou");
    EXPECT_EQ(corpo["codigo_saida"], 4);
}

}  // namespace
}  // namespace quenvar
