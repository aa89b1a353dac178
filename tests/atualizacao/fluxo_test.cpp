/*
 * Exercises the update flow from the check for a new version through offer, download and installer
 * start to the stored events, plus the start-up check and the dialog's texts. The fixture fills a
 * TAmbienteAtualizacao with functions that record their calls and return fields, so a test sets
 * the fields, calls the flow and then compares returned text, fake window, database and records.
 * Settings live in an in-memory store and time is a field that tests move by hand. The running
 * program's version is 0.2.1 throughout, a literal in many expected texts, so a change of that
 * version means changing them too.
 */
#include "atualizacao/fluxo.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apoio/armazem_memoria.hpp"
#include "apoio/http_falso.hpp"
#include "atualizacao/aplicar_atualizacao.hpp"
#include "atualizacao/atualizador.hpp"
#include "cripto/openssl.hpp"
#include "domain/tipos.hpp"
#include "infra/ambiente_dados.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"

using namespace quenvar;
using namespace quenvar::teste;

namespace {

const char* const Dispositivo = "0123456789abcdef0123456789abcdef";

// The windows' side of the flow: answers the offer from a script and records
// every box, page and request.
class TJanelaFalsa : public IInterfaceAtualizacao {
  public:
    // Empty stands for an offer closed without a choice. A freshly built window therefore answers
    // that way until a test sets something else.
    std::optional<TRespostaOferta> Resposta;
    std::vector<std::string> Ofertas;
    std::vector<std::string> Informacoes;
    std::vector<std::string> Avisos;
    std::vector<std::string> Enderecos;
    // Keeps the order of the calls, so a test can tell that the wait was switched on and then off
    // again, {true, false}, and was not left on.
    std::vector<bool> Esperas;
    bool Encerrou = false;

    std::optional<TRespostaOferta> Oferecer(const TManifestoAtualizacao& manifesto) override {
        Ofertas.push_back(manifesto.Versao);
        return Resposta;
    }
    void Informar(const std::string& texto) override { Informacoes.push_back(texto); }
    void Avisar(const std::string& texto) override { Avisos.push_back(texto); }
    void AbrirEndereco(const std::string& url) override { Enderecos.push_back(url); }
    void IndicarEspera(bool ocupado) override { Esperas.push_back(ocupado); }
    void Encerrar() override { Encerrou = true; }
};

// Builds a plain offer. The optional parts (mandatory, minimum version, notice only, notes) keep
// their defaults, and each test sets just the one it is about.
TManifestoAtualizacao Manifesto(const std::string& versao) {
    TManifestoAtualizacao m;
    m.Versao = versao;
    m.Canal = "estavel";
    m.Arquivo.Url = "https://exemplo.invalid/Quenvar-Setup-" + versao + ".exe";
    // Has the length of a SHA-256 in hex but belongs to no real file. The fixture's Baixar does
    // not compare it with anything.
    m.Arquivo.Sha256 = std::string(64, 'a');
    m.Arquivo.Bytes = 15728640;
    return m;
}

class FluxoAtualizacao : public ::testing::Test {
  protected:
    // Runs after the fields are built, so the database is already open here. The functions capture
    // this and read the fields when called, which lets a test change consulta_, download_ or
    // agora_ between two calls without wiring again.
    void SetUp() override {
        const char* anterior = std::getenv("LOCALAPPDATA");
        // The value is copied before setenv, which may invalidate the pointer from getenv. The
        // optional keeps "not set" apart from "set but empty", so TearDown can restore either one.
        localAnterior_ = anterior ? std::optional<std::string>(anterior) : std::nullopt;
        ::setenv("LOCALAPPDATA", (dados_.Raiz() / "local").c_str(), 1);
        // A fatal failure here skips the test body, but TearDown still runs, so the variable saved
        // above is restored even then.
        ASSERT_TRUE(CodificarDataHora(2025, 5, 10, 9, 0, 0, agora_));
        ambiente_.Armazem = armazem_;
        ambiente_.Banco = [this]() -> TBancoQuenvar& { return *banco_; };
        // Hands out the same client each time, so the requests the flow makes can be read from
        // http_ afterwards.
        ambiente_.NovoHttp = [this] { return http_; };
        ambiente_.Agora = [this] { return agora_; };
        // Must be the id that Eventos() opens its repository with, so that flow and test speak of
        // the same device.
        ambiente_.Dispositivo = [](ICripto&) { return std::string(Dispositivo); };
        ambiente_.Consultar = [this](const std::string& servidor, const std::string& canal) {
            consultas_.push_back(servidor + " " + canal);
            return consulta_;
        };
        ambiente_.Baixar = [this](const TManifestoAtualizacao& m) {
            baixados_.push_back(m.Versao);
            return download_;
        };
        // Only notes the path; no process is started. With iniciar_ false it plays an installer
        // that could not be started.
        ambiente_.Iniciar = [this](const fs::path& caminho) {
            iniciados_.push_back(caminho.string());
            return iniciar_;
        };
    }
    void TearDown() override {
        if (localAnterior_)
            ::setenv("LOCALAPPDATA", localAnterior_->c_str(), 1);
        else
            ::unsetenv("LOCALAPPDATA");
    }

    void Configurar(const std::string& versao, const std::string& servidor, const std::string& chave,
                    const std::string& origem = "inno", const std::string& canal = "estavel") {
        // Replaces the whole text of config.ini, so whatever was stored in that entry before is
        // lost. Call it before writing preferences, not after.
        armazem_->textos["config.ini"] =
            "[App]\r\nVersao=" + versao + "\r\n[Plataforma]\r\nServidor=" + servidor +
            "\r\nChaveApi=" + chave + "\r\n[Atualizacao]\r\nCanal=" + canal + "\r\nOrigem=" + origem + "\r\n";
    }

    // The stored events, oldest first, as "event de>para codigo".
    std::vector<std::string> Eventos() {
        // Reads what is still pending, so an event that was sent successfully drops out of the
        // list. The exit code comes last: a failed install with code 5 reads "falhou 0.2.1>0.3.0
        // 5".
        std::vector<std::string> r;
        TRepositorioEventos repositorio(*banco_, Dispositivo);
        for (const auto& e : repositorio.Pendentes(100))
            r.push_back(e.Evento + " " + e.DeVersao + ">" + e.ParaVersao + " " +
                        std::to_string(e.CodigoSaida));
        return r;
    }

    std::string Verificar(bool manual) { return VerificarAtualizacoes(janela_, cripto_, manual, ambiente_); }

    // Declared before banco_ on purpose: fields are built in this order and destroyed in reverse,
    // so the data environment exists before the database is opened and outlives it.
    TAmbienteDados dados_;
    std::unique_ptr<TBancoQuenvar> banco_ = AbrirBancoDoUsuario();
    std::optional<std::string> localAnterior_;
    std::shared_ptr<TArmazemEmMemoria> armazem_ = std::make_shared<TArmazemEmMemoria>();
    std::shared_ptr<THttpFalso> http_ = std::make_shared<THttpFalso>();
    std::shared_ptr<ICripto> cripto_ = std::make_shared<TCriptoOpenSsl>();
    TAmbienteAtualizacao ambiente_;
    TJanelaFalsa janela_;
    // Counted in days, as CodificarDataHora gives it: adding 7 is a week and 0.2 is just under
    // five hours.
    double agora_ = 0;
    TResultadoConsulta consulta_;
    TResultadoDownload download_;
    bool iniciar_ = true;
    std::vector<std::string> consultas_;
    std::vector<std::string> baixados_;
    std::vector<std::string> iniciados_;
};

// A stored version that differs from the running one means the program was updated, and a note
// with a code other than 0 means the installer failed. In the failure case the stored version is
// still 0.2.1, so the event goes from 0.2.1 to the 0.3.0 named in the note, and the skipped
// version is kept.
TEST_F(FluxoAtualizacao, AberturaTransformaVersaoENotaEmEventos) {
    struct Caso {
        const char* nome;
        std::string versaoGravada;
        std::optional<std::pair<std::string, int>> nota;
        std::string chave;
        std::vector<std::string> eventos;
        bool preferenciasLimpas;
    };
    const Caso casos[] = {
        {"primeira execucao", "", std::nullopt, "k", {}, false},
        {"atualizada", "0.2.0", std::make_pair("0.2.1", 0), "k", {"aplicada 0.2.0>0.2.1 0"}, true},
        {"instalador falhou", "0.2.1", std::make_pair("0.3.0", 5), "k", {"falhou 0.2.1>0.3.0 5"}, false},
        {"atualizada sem chave", "0.2.0", std::nullopt, " ", {}, true},
        {"mesma versao", "0.2.1", std::nullopt, "k", {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database and one store, so events, skipped version and note are set
        // afresh before each one.
        banco_->Executar("DELETE FROM evento_atualizacao");
        Configurar(c.versaoGravada, "", c.chave);
        TPreferenciasAtualizacao(armazem_).Pular("0.2.5");
        ApagarUltimaTentativa();
        if (c.nota) GravarUltimaTentativa(c.nota->first, c.nota->second);

        ConferirVersaoNaAbertura(cripto_, ambiente_);

        EXPECT_EQ(Eventos(), c.eventos);
        EXPECT_EQ(TConfigApp(armazem_).Versao(), "0.2.1");
        std::string versao;
        int32_t codigo = 0;
        // The note must be gone after the start in every case; otherwise the next start would
        // report the same attempt again.
        EXPECT_FALSE(LerUltimaTentativa(versao, codigo));
        // The skipped version is forgotten only when the stored version was an older one. A blank
        // key suppresses the event but not this clean-up.
        EXPECT_EQ(TPreferenciasAtualizacao(armazem_).Pulada(), c.preferenciasLimpas ? "" : "0.2.5");
    }
}

// A manual check explains every outcome, while the automatic one stays silent for the same state.
// State 0 gives the "most recent version" text and 2 the failure text, whose reason in brackets is
// dropped when it is blank.
TEST_F(FluxoAtualizacao, TextoDeCadaResultadoDaVerificacao) {
    struct Caso {
        const char* nome;
        std::string origem;
        std::string servidor;
        int32_t estado;
        std::string erro;
        std::string manual;
        bool consulta;
    };
    const Caso casos[] = {
        {"copia sem instalador", "", "https://p", 0, "", "Esta copia nao veio do instalador do Quenvar.",
         false},
        {"loja", "store", "https://p", 0, "", "Esta instalacao e atualizada pela loja de aplicativos.",
         false},
        {"sem servidor", "inno", "  ", 0, "",
         "Configure o servidor da plataforma para verificar atualizacoes.", false},
        {"nada novo", "inno", "https://p", 0, "", "Voce esta na versao mais recente (0.2.1).", true},
        {"falhou", "inno", "https://p", 2, "sem rede",
         "Nao foi possivel verificar atualizacoes agora. (sem rede)", true},
        {"falhou sem motivo", "inno", "https://p", 2, "  ", "Nao foi possivel verificar atualizacoes agora.",
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Configurar("0.2.1", c.servidor, "", c.origem, "previa");
        consulta_.Estado = c.estado;
        consulta_.Erro = c.erro;
        consultas_.clear();
        EXPECT_EQ(Verificar(true), c.manual);
        EXPECT_EQ(Verificar(false), "");
        // Both calls, manual and automatic, reach the platform, hence 2. The copies without an
        // installer, from the store or with a blank server are turned away before the query.
        EXPECT_EQ(consultas_.size(), c.consulta ? 2u : 0u);
        if (c.consulta) {
            EXPECT_EQ(consultas_[0], c.servidor + " previa");
        }
        EXPECT_TRUE(janela_.Ofertas.empty());
    }
}

// The flow makes no HTTP client of its own: without the one the windows'
// wiring passes, the check fails before any request is made.
TEST_F(FluxoAtualizacao, SemClienteHttpDaFiacaoNaoConsultaNada) {
    Configurar("0.2.1", "https://plataforma.invalid", "");
    ambiente_.NovoHttp = {};
    ambiente_.Consultar = {};
    try {
        Verificar(true);
        // Reached only when nothing was thrown. Without it the test would pass although the check
        // went through.
        ADD_FAILURE() << "a verificacao consultou a plataforma";
    } catch (const EQuenvar& e) {
        EXPECT_EQ(e.Codigo, "sem_http");
    }
}

TEST_F(FluxoAtualizacao, DepoisAdiaAsOfertasAutomaticasPorSeteDias) {
    Configurar("0.2.1", "https://p", "k");
    consulta_ = {TResultadoConsulta::VersaoNova, Manifesto("0.3.0"), ""};
    // Closing the offer without a choice must count as "later", so both answers go through the
    // same steps. The clock is not set back between rounds; each round measures from its own
    // start.
    for (const auto& resposta :
         {std::optional<TRespostaOferta>(TRespostaOferta::Depois), std::optional<TRespostaOferta>()}) {
        banco_->Executar("DELETE FROM evento_atualizacao");
        TPreferenciasAtualizacao(armazem_).Limpar();
        janela_.Ofertas.clear();
        janela_.Resposta = resposta;
        EXPECT_EQ(Verificar(false), "Versao 0.3.0 disponivel.");
        EXPECT_EQ(Eventos(), (std::vector<std::string>{"ofertada 0.2.1>0.3.0 0", "adiada 0.2.1>0.3.0 0"}));
        EXPECT_DOUBLE_EQ(TPreferenciasAtualizacao(armazem_).AdiadaAte(), agora_ + 7);

        EXPECT_EQ(Verificar(false), "");
        // Counting from the first offer as day 0, it is postponed until day 7, so day 6.9 is still
        // silent. The manual check on day 6.9 ignores the postponement and moves its end to day
        // 13.9.
        agora_ += 6.9;
        EXPECT_EQ(Verificar(false), "");
        EXPECT_EQ(janela_.Ofertas.size(), 1u);
        EXPECT_EQ(Verificar(true), "Versao 0.3.0 disponivel.");
        EXPECT_EQ(janela_.Ofertas.size(), 2u);
        // The manual offer answered the same way postpones again from its own day.
        agora_ += 0.2;
        EXPECT_EQ(Verificar(false), "");
        EXPECT_EQ(janela_.Ofertas.size(), 2u);
        // Day 7.1 was past the first limit but not the second, hence the silence above. Now 6.9 +
        // 0.2 + 6.8 = 13.9, the new limit, and the third offer appears.
        agora_ += 6.8;
        Verificar(false);
        EXPECT_EQ(janela_.Ofertas.size(), 3u);
    }
    EXPECT_TRUE(baixados_.empty());
}

// Skipping returns an empty text and silences automatic offers of that version. The mandatory flag
// overrides the stored skip, so the same 0.3.0 is offered a second time.
TEST_F(FluxoAtualizacao, PularDispensaAVersaoSalvoSeForObrigatoria) {
    Configurar("0.2.1", "https://p", "k");
    consulta_ = {TResultadoConsulta::VersaoNova, Manifesto("0.3.0"), ""};
    janela_.Resposta = TRespostaOferta::Pular;
    EXPECT_EQ(Verificar(false), "");
    EXPECT_EQ(TPreferenciasAtualizacao(armazem_).Pulada(), "0.3.0");
    EXPECT_EQ(Eventos(), (std::vector<std::string>{"ofertada 0.2.1>0.3.0 0", "dispensada 0.2.1>0.3.0 0"}));

    EXPECT_EQ(Verificar(false), "");
    EXPECT_EQ(janela_.Ofertas.size(), 1u);
    consulta_.Manifesto.Obrigatoria = true;
    janela_.Resposta = TRespostaOferta::Depois;
    EXPECT_EQ(Verificar(false), "Versao 0.3.0 disponivel.");
    EXPECT_EQ(janela_.Ofertas.size(), 2u);
}

TEST_F(FluxoAtualizacao, DepoisComVersaoNaoMaisAtendidaDizIsso) {
    Configurar("0.2.1", "https://p", "");
    consulta_ = {TResultadoConsulta::VersaoNova, Manifesto("0.3.0"), ""};
    // Higher than the running 0.2.1, which is what makes the flow add that the platform no longer
    // serves it.
    consulta_.Manifesto.MinimaSuportada = "0.2.5";
    janela_.Resposta = TRespostaOferta::Depois;
    EXPECT_EQ(Verificar(false), "Versao 0.3.0 disponivel \u2014 a plataforma nao atende mais a 0.2.1.");
    // Without an API key no event is recorded.
    EXPECT_TRUE(Eventos().empty());
}

TEST_F(FluxoAtualizacao, VersaoSomenteAnunciadaAbreAPaginaSemBaixar) {
    Configurar("0.2.1", "https://p", "k");
    consulta_ = {TResultadoConsulta::VersaoNova, Manifesto("0.3.0"), ""};
    consulta_.Manifesto.SomenteAviso = true;
    consulta_.Manifesto.NotasUrl = " https://exemplo.invalid/notas ";
    janela_.Resposta = TRespostaOferta::Atualizar;
    EXPECT_EQ(Verificar(true), "Versao 0.3.0 disponivel para download.");
    // The blanks around the address are trimmed before it is opened.
    EXPECT_EQ(janela_.Enderecos, std::vector<std::string>{"https://exemplo.invalid/notas"});

    // No page, or an address that is not a web page (a file, a program's
    // scheme): nothing is opened, the download page is named instead.
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "smb://servidor/x.exe"}) {
        SCOPED_TRACE(url);
        // The list grows with each call, so it is emptied to let the count below speak for this
        // address alone.
        janela_.Informacoes.clear();
        consulta_.Manifesto.NotasUrl = url;
        EXPECT_EQ(Verificar(true), "Versao 0.3.0 disponivel para download.");
        ASSERT_EQ(janela_.Informacoes.size(), 1u);
        EXPECT_EQ(janela_.Informacoes[0],
                  std::string("A versao 0.3.0 ja esta disponivel. Baixe em ") + PaginaDeDownloads + ".");
    }
    // The scheme is compared without regard to case, and the address is opened as written. The
    // list below holds just the two web addresses, which also proves that the loop opened none of
    // its own.
    consulta_.Manifesto.NotasUrl = "HTTP://exemplo.invalid/notas";
    EXPECT_EQ(Verificar(true), "Versao 0.3.0 disponivel para download.");
    EXPECT_EQ(janela_.Enderecos,
              (std::vector<std::string>{"https://exemplo.invalid/notas", "HTTP://exemplo.invalid/notas"}));
    EXPECT_TRUE(baixados_.empty());
    EXPECT_FALSE(janela_.Encerrou);
}

// A started installer needs the program to close, so Encerrar follows a successful start only.
// When the start fails the program stays open and tells the user that the version will be offered
// again.
TEST_F(FluxoAtualizacao, DownloadIniciaOModoDeAtualizacaoEEncerra) {
    Configurar("0.2.1", "https://p", "k");
    consulta_ = {TResultadoConsulta::VersaoNova, Manifesto("0.3.0"), ""};
    janela_.Resposta = TRespostaOferta::Atualizar;
    download_ = {true, "/tmp/update/Quenvar-Setup-0.3.0.exe", ""};
    EXPECT_EQ(Verificar(false), "Instalando a atualizacao...");
    EXPECT_EQ(iniciados_, std::vector<std::string>{"/tmp/update/Quenvar-Setup-0.3.0.exe"});
    EXPECT_TRUE(janela_.Encerrou);
    EXPECT_EQ(janela_.Esperas, (std::vector<bool>{true, false}));
    EXPECT_EQ(Eventos(), (std::vector<std::string>{"ofertada 0.2.1>0.3.0 0", "baixada 0.2.1>0.3.0 0"}));

    // A new window clears the records and the answer of the first half, so the answer has to be
    // set again.
    janela_ = TJanelaFalsa();
    janela_.Resposta = TRespostaOferta::Atualizar;
    iniciar_ = false;
    EXPECT_EQ(Verificar(true), "Atualizacao baixada, aguardando instalacao.");
    EXPECT_FALSE(janela_.Encerrou);
    ASSERT_EQ(janela_.Informacoes.size(), 1u);
    EXPECT_NE(janela_.Informacoes[0].find("sera oferecida de novo"), std::string::npos);
}

// The reason text chooses the box: one containing "antivirus" in lower case gives a warning that
// names the maker's site, any other listed here gives plain information. The comparison heeds
// case, as the second row shows. The download function is called directly, so no offer event is
// stored, and a failed download adds none.
TEST_F(FluxoAtualizacao, DownloadQueFalhaMostraACaixaCertaENaoIniciaNada) {
    struct Caso {
        const char* erro;
        bool aviso;
    };
    const Caso casos[] = {
        {"o antivirus removeu o arquivo", true},
        {"o Antivirus removeu o arquivo", false},
        {"hash divergente", false},
    };
    Configurar("0.2.1", "https://p", "k");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        janela_ = TJanelaFalsa();
        download_ = {false, "", c.erro};
        EXPECT_EQ(BaixarEInstalarAtualizacao(janela_, cripto_, Manifesto("0.3.0"), "estavel", ambiente_),
                  "Falha ao baixar a versao 0.3.0.");
        EXPECT_EQ(janela_.Avisos.size(), c.aviso ? 1u : 0u);
        EXPECT_EQ(janela_.Informacoes.size(), c.aviso ? 0u : 1u);
        if (c.aviso) {
            EXPECT_NE(janela_.Avisos[0].find(SiteDoFabricante), std::string::npos);
        }
        // The wait indicator must be switched off on failure too, or the window would stay busy.
        EXPECT_EQ(janela_.Esperas, (std::vector<bool>{true, false}));
        EXPECT_FALSE(janela_.Encerrou);
    }
    EXPECT_TRUE(iniciados_.empty());
    EXPECT_TRUE(Eventos().empty());
}

TEST_F(FluxoAtualizacao, EventosSaoEnviadosSoComServidorEChave) {
    Configurar("0.2.1", "", "k");
    RegistrarEventoAtualizacao(TEventoAtualizacao::evAdiada, "0.2.1", "0.3.0", "estavel", 0, cripto_,
                               ambiente_);
    http_->SemResposta = THttpFalso::Resposta(201, "{\"id\": 1}");
    EnviarEventosAtualizacao(cripto_, ambiente_);
    // Without a server nothing is sent and the event stays stored, ready for a later call once one
    // is configured.
    EXPECT_TRUE(http_->Pedidos.empty());
    EXPECT_EQ(Eventos().size(), 1u);

    Configurar("0.2.1", "https://plataforma.invalid", "k");
    EnviarEventosAtualizacao(cripto_, ambiente_);
    ASSERT_EQ(http_->Pedidos.size(), 1u);
    EXPECT_EQ(http_->Pedidos[0].Metodo, "POST");
    // rfind with position 0 can match only at the start, so this checks the prefix of the address
    // and leaves the rest open.
    EXPECT_EQ(http_->Pedidos[0].Url.rfind("https://plataforma.invalid/api/quenvar/", 0), 0u)
        << http_->Pedidos[0].Url;
    // The 201 answer counts as delivered and takes the event off the pending list.
    EXPECT_TRUE(Eventos().empty());
}

TEST(TextosDoDialogoAtualizacao, VersaoNotasTamanhoEAviso) {
    TManifestoAtualizacao m = Manifesto("0.3.0");
    EXPECT_EQ(TextoVersaoOferecida(m), "Versao 0.3.0 \u2014 voce esta na 0.2.1");
    EXPECT_EQ(TextoNotas(m), "Esta versao nao trouxe notas.");
    m.Notas = "Corrige o caixa.";
    EXPECT_EQ(TextoNotas(m), "Corrige o caixa.");

    struct Caso {
        int64_t bytes;
        bool somenteAviso;
        std::string texto;
    };
    // Sizes are divided by 1048576 and shown with one decimal: 15728640 gives 15,0 and 1572864
    // gives 1,5. An unknown size of 0, or a version that is only announced, gives no text.
    const Caso casos[] = {
        {15728640, false, "Download de 15,0 MB"},
        {1572864, false, "Download de 1,5 MB"},
        {0, false, ""},
        {15728640, true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        m.Arquivo.Bytes = c.bytes;
        m.SomenteAviso = c.somenteAviso;
        EXPECT_EQ(TextoTamanho(m, ','), c.texto);
    }

    // Starts over because the last case left SomenteAviso set, which by itself would make
    // PodePular false.
    m = Manifesto("0.3.0");
    EXPECT_EQ(TextoObrigatoria(m), "");
    EXPECT_TRUE(PodePular(m));
    m.Obrigatoria = true;
    EXPECT_EQ(TextoObrigatoria(m),
              "Esta atualizacao corrige um defeito que afeta o resultado das analises. Recomendamos instalar "
              "hoje.");
    EXPECT_FALSE(PodePular(m));
    // Obrigatoria is still true here, so this also shows that the text about an unsupported
    // version takes precedence over the one about a defect.
    m.MinimaSuportada = "0.3.0";
    EXPECT_NE(TextoObrigatoria(m).find("nao atende mais a versao 0.2.1"), std::string::npos);
    m = Manifesto("0.3.0");
    m.SomenteAviso = true;
    EXPECT_FALSE(PodePular(m));
}

}  // namespace
