/*
 * Takes update events from a database row through to an HTTP request: kind names and time
 * conversion first, then the repository on an in-memory database, then the sender against a fake
 * platform. Registrar puts events in, Pendentes reads them back in order, and an event stops being
 * pending once it is marked sent or purged. Enviar works on the same repository, so its tests
 * compare the accepted count, the requests the fake server recorded and the versions still
 * pending. The fixture passes its own fixed moment to these calls, which keeps ages and timestamps
 * independent of the real clock.
 */
#include "atualizacao/eventos_atualizacao.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "domain/tipos.hpp"
#include "infra/db.hpp"
#include "sync/teste_comum.hpp"

namespace quenvar {
namespace {

namespace t = teste;

constexpr const char* Dispositivo = "0123456789abcdef0123456789abcdef";

// The result counts in days, so agora_ - 31 is the same time of day 31 days earlier. A date that
// cannot be encoded fails the test through EXPECT_TRUE but does not stop it.
double Momento(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
    double v = 0;
    EXPECT_TRUE(CodificarDataHora(ano, mes, dia, hora, minuto, segundo, v));
    return v;
}

// Local time follows the POSIX rule tz while the object lives.
class TFuso {
  public:
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // survive a change to the environment.
    explicit TFuso(const char* tz) {
        if (const char* v = std::getenv("TZ")) anterior_ = v;
        setenv("TZ", tz, 1);
        // The C library keeps its own parsed form of TZ; tzset makes it read the new value.
        tzset();
    }
    // A TZ that was set gets its text back, and one that was absent is removed again, so later
    // tests in the process see the zone they started with.
    ~TFuso() {
        if (anterior_)
            setenv("TZ", anterior_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time when destroyed, possibly in the middle of another
    // object's life.
    TFuso(const TFuso&) = delete;
    TFuso& operator=(const TFuso&) = delete;

  private:
    // Empty means TZ was not set at all, which differs from being set to an empty text.
    std::optional<std::string> anterior_;
};

// A private in-memory database, local time UTC, and a repository of a device.
class TEventos : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the zone is UTC before anything
    // else exists, and the database outlives the repository that was built on it.
    t::TFusoUtc fuso_;
    TBancoQuenvar banco_{":memory:"};
    // The blanks around the identifier are deliberate; the tests expect DeviceId and the keys to
    // carry it trimmed.
    TRepositorioEventos repositorio_{banco_, std::string("  ") + Dispositivo + " "};
    const double agora_ = Momento(2025, 3, 10, 12);

    // The condition is pasted into the SQL as it stands, so "1" counts the whole table. The
    // fallback of -1 cannot be mistaken for a real count.
    int64_t Contar(const std::string& onde) {
        return banco_.ValorInteiro("SELECT COUNT(*) FROM evento_atualizacao WHERE " + onde, -1);
    }
    // Events for the target versions, in this order, all from 0.2.1.
    void RegistrarVersoes(const std::vector<std::string>& versoes, double quando) {
        // Each version must be new to the table for this kind, since a repeat is refused. A failed
        // ASSERT leaves only this helper; the calling test carries on.
        for (const auto& v : versoes)
            ASSERT_TRUE(repositorio_.Registrar(TEventoAtualizacao::evBaixada, "0.2.1", v, "estavel", "x64", 0,
                                               quando));
    }
    std::vector<std::string> VersoesPendentes() {
        // The limit of 1000 is far above what these tests record, so the list is complete, and its
        // order counts in the comparisons.
        std::vector<std::string> r;
        for (const auto& item : repositorio_.Pendentes(1000)) r.push_back(item.ParaVersao);
        return r;
    }
};

TEST(EventoAtualizacao, NomesChavesEMomentos) {
    const std::pair<TEventoAtualizacao, const char*> nomes[] = {
        {TEventoAtualizacao::evOfertada, "ofertada"}, {TEventoAtualizacao::evBaixada, "baixada"},
        {TEventoAtualizacao::evAdiada, "adiada"},     {TEventoAtualizacao::evDispensada, "dispensada"},
        {TEventoAtualizacao::evAplicada, "aplicada"}, {TEventoAtualizacao::evFalhou, "falhou"},
    };
    for (const auto& [evento, nome] : nomes) EXPECT_EQ(NomeEventoAtualizacao(evento), nome);
    // The key joins device, kind and target version. The version being updated from is not part of
    // it.
    EXPECT_EQ(ChaveIdemEvento("abc", TEventoAtualizacao::evFalhou, "0.3.0"), "upd-abc-falhou-0.3.0");

    struct Caso {
        const char* fuso;
        double local;
        const char* utc;
    };
    // These moments are encoded before any TFuso exists, so they hold plain wall-clock values and
    // the zone matters only in MomentoUtc. POSIX offsets are what is added to local time to reach
    // UTC: 22:30 plus 3 hours gives 01:30 the next day, and 05:00 minus 5:30 gives 23:30 the day
    // before.
    const Caso casos[] = {
        {"UTC0", Momento(2025, 1, 2, 3, 4, 5), "2025-01-02T03:04:05Z"},
        // Three hours behind UTC: late evening is already the next day.
        {"<-03>3", Momento(2024, 12, 31, 22, 30), "2025-01-01T01:30:00Z"},
        {"<+0530>-5:30", Momento(2025, 6, 1, 5, 0), "2025-05-31T23:30:00Z"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fuso);
        TFuso fuso(c.fuso);
        EXPECT_EQ(MomentoUtc(c.local), c.utc);
    }
}

TEST_F(TEventos, RegistraUmEventoDeCadaTipoPorVersao) {
    EXPECT_EQ(repositorio_.DeviceId(), Dispositivo);
    EXPECT_TRUE(repositorio_.Registrar(TEventoAtualizacao::evFalhou, "0.2.1", "0.3.0", "previa", "x86", -1,
                                       Momento(2025, 3, 9, 8, 7, 6)));
    // The same kind for the same target version again: ignored, the first stays.
    EXPECT_FALSE(
        repositorio_.Registrar(TEventoAtualizacao::evFalhou, "0.2.0", "0.3.0", "estavel", "x64", 5, agora_));
    // Changing only the kind, or only the target version as in the next call, is enough to make a
    // separate event.
    EXPECT_TRUE(
        repositorio_.Registrar(TEventoAtualizacao::evAplicada, "0.2.1", "0.3.0", "previa", "x86", 0, agora_));
    EXPECT_TRUE(
        repositorio_.Registrar(TEventoAtualizacao::evFalhou, "0.2.1", "0.3.1", "previa", "x86", 2, agora_));

    const TItensEvento itens = repositorio_.Pendentes(10);
    ASSERT_EQ(itens.size(), 3u);
    const TItemEvento& primeiro = itens[0];
    EXPECT_GT(primeiro.Id, 0);
    EXPECT_EQ(primeiro.ChaveIdem, std::string("upd-") + Dispositivo + "-falhou-0.3.0");
    EXPECT_EQ(primeiro.Evento, "falhou");
    EXPECT_EQ(primeiro.DeVersao, "0.2.1");
    EXPECT_EQ(primeiro.ParaVersao, "0.3.0");
    EXPECT_EQ(primeiro.Canal, "previa");
    EXPECT_EQ(primeiro.Arquitetura, "x86");
    EXPECT_EQ(primeiro.CodigoSaida, -1);
    EXPECT_EQ(primeiro.OcorridoEm, "2025-03-09T08:07:06Z");
    EXPECT_EQ(itens[1].Evento, "aplicada");
    EXPECT_EQ(itens[2].ParaVersao, "0.3.1");
    EXPECT_EQ(repositorio_.Pendentes(2).size(), 2u);
    // Reading does not consume events: a second call returns the same rows from the oldest on.
    EXPECT_EQ(repositorio_.Pendentes(2)[1].Id, itens[1].Id);
    EXPECT_TRUE(repositorio_.Pendentes(0).empty());
    // In SQLite a negative LIMIT means no limit, so this case pins down that -1 yields nothing
    // rather than everything.
    EXPECT_TRUE(repositorio_.Pendentes(-1).empty());

    // Without a device identifier nothing is written.
    for (const char* vazio : {"", "   "}) {
        // A blank identifier does not prevent construction; the refusal shows only when Registrar
        // returns false.
        TRepositorioEventos semDispositivo(banco_, vazio);
        EXPECT_FALSE(semDispositivo.Registrar(TEventoAtualizacao::evOfertada, "0.2.1", "0.4.0", "estavel",
                                              "x64", 0, agora_));
    }
    EXPECT_EQ(Contar("1"), 3);
}

TEST_F(TEventos, MarcaEnviadoEExpurgaSoOsPendentesAntigos) {
    // With a limit of 30 days, the first two events are too old at 31 days, and the one at 29 days
    // is just inside.
    RegistrarVersoes({"0.3.0", "0.3.1"}, agora_ - 31);
    RegistrarVersoes({"0.3.2"}, agora_ - 29);
    RegistrarVersoes({"0.3.3"}, agora_);
    const TItensEvento itens = repositorio_.Pendentes(10);
    // This is 0.3.1, one of the two old events, so the purge below meets one old row that was sent
    // and one that was not.
    repositorio_.MarcarEnviado(itens[1].Id, agora_);
    EXPECT_EQ(banco_.ValorTexto(
                  "SELECT enviado_em FROM evento_atualizacao WHERE id = " + std::to_string(itens[1].Id), ""),
              "2025-03-10T12:00:00Z");
    EXPECT_EQ(VersoesPendentes(), (std::vector<std::string>{"0.3.0", "0.3.2", "0.3.3"}));

    // The old unsent event goes; the old sent one stays.
    EXPECT_EQ(repositorio_.Expurgar(30, agora_), 1);
    EXPECT_EQ(VersoesPendentes(), (std::vector<std::string>{"0.3.2", "0.3.3"}));
    EXPECT_EQ(Contar("para_versao = '0.3.1'"), 1);
    // The first purge returned the number of rows it removed; a repeat finds none.
    EXPECT_EQ(repositorio_.Expurgar(30, agora_), 0);
}

// What the fake platform answers, by the event's target version; versions
// without an answer get 201 with a JSON object.
using TRespostas = std::map<std::string, t::TRespostaFalsa>;

void ResponderPorVersao(t::TServidorFalso& servidor, TRespostas respostas) {
    // The handler runs after this function has returned, so it owns the answers by moving them in.
    // Parsing is told not to throw: a body that is not a JSON object gives an empty version and
    // normally the default answer.
    servidor.Responder([respostas = std::move(respostas)](const t::TRequisicaoRecebida& r) {
        const auto corpo = nlohmann::json::parse(r.Corpo, nullptr, false);
        const std::string versao = corpo.is_object() ? corpo.value("para_versao", "") : "";
        const auto achada = respostas.find(versao);
        return achada != respostas.end() ? achada->second : t::TRespostaFalsa::Json(201, R"({"ok":true})");
    });
}

TEST_F(TEventos, EnviaNaOrdemComCorpoEChaveDoEvento) {
    ASSERT_TRUE(repositorio_.Registrar(TEventoAtualizacao::evFalhou, "0.2.1", "0.3.0", "previa", "x86", 2,
                                       Momento(2025, 3, 9, 8, 7, 6)));
    RegistrarVersoes({"0.3.1"}, agora_);
    t::TPlataformaFalsa plataforma("chave-escritorio");
    ResponderPorVersao(plataforma.Servidor, {});
    TEnvioEventos envio(plataforma.Cliente, repositorio_);
    EXPECT_EQ(envio.Enviar(50, agora_), 2);
    EXPECT_TRUE(VersoesPendentes().empty());
    // Nothing is pending any more, so this call adds no request and the server still holds exactly
    // two.
    EXPECT_EQ(envio.Enviar(50, agora_), 0);

    const auto recebidas = plataforma.Servidor.Recebidas();
    ASSERT_EQ(recebidas.size(), 2u);
    EXPECT_EQ(recebidas[0].Metodo, "POST");
    EXPECT_EQ(recebidas[0].Alvo, "/api/quenvar/v1/atualizacoes/evento/");
    // The body is compared as text, so the order of the fields is checked along with their values.
    EXPECT_EQ(recebidas[0].Corpo, std::string(R"({"device_id":")") + Dispositivo +
                                      R"(","evento":"falhou","de_versao":"0.2.1","para_versao":"0.3.0",)"
                                      R"("canal":"previa","arch":"x86","ocorrido_em":"2025-03-09T08:07:06Z",)"
                                      R"("codigo_saida":2})");
    EXPECT_EQ(recebidas[0].Cabecalho("Idempotency-Key"), std::string("upd-") + Dispositivo + "-falhou-0.3.0");
    EXPECT_EQ(recebidas[0].Cabecalho("Authorization"), "Bearer chave-escritorio");
    EXPECT_EQ(recebidas[1].Cabecalho("Idempotency-Key"),
              std::string("upd-") + Dispositivo + "-baixada-0.3.1");
}

TEST_F(TEventos, RespostasDaPlataforma) {
    using R = t::TRespostaFalsa;
    // An event can be requested without being accepted, so the two counts differ. The pending list
    // then tells a refusal that settles the event from a failure that keeps it.
    struct Caso {
        const char* nome;
        TRespostas respostas;  // for the second of three events
        int32_t aceitos;
        size_t pedidos;
        std::vector<std::string> pendentes;
    };
    const std::vector<std::string> nenhum;
    const std::vector<std::string> doSegundo = {"0.3.1", "0.3.2"};
    // There are three outcomes. An accepted event is counted and leaves the queue. A 400, 409 or
    // 422 also removes it, but uncounted, and sending goes on: 2 accepted, 3 requests. Anything
    // else stops the run at the second event: 1 accepted, 2 requests, and the second and third
    // stay pending.
    const Caso casos[] = {
        {"todas aceitas", {}, 3, 3, nenhum},
        {"sem conteudo", {{"0.3.1", R::Texto(204, "", "")}}, 3, 3, nenhum},
        {"recusa 422", {{"0.3.1", R::Json(422, R"({"erro":"evento_invalido"})")}}, 2, 3, nenhum},
        {"recusa 409", {{"0.3.1", R::Json(409, R"({"erro":"conflito"})")}}, 2, 3, nenhum},
        {"recusa 400 sem JSON", {{"0.3.1", R::Texto(400, "text/html", "<html>bad</html>")}}, 2, 3, nenhum},
        {"limite 429", {{"0.3.1", R::Json(429, "{}")}}, 1, 2, doSegundo},
        {"erro 500", {{"0.3.1", R::Json(500, "{}")}}, 1, 2, doSegundo},
        {"erro 503 sem corpo", {{"0.3.1", R::Texto(503, "", "")}}, 1, 2, doSegundo},
        // A key the platform does not take: the events wait for a good one.
        {"chave recusada 401", {{"0.3.1", R::Json(401, R"({"erro":"chave_invalida"})")}}, 1, 2, doSegundo},
        {"somente leitura 403", {{"0.3.1", R::Json(403, "{}")}}, 1, 2, doSegundo},
        // A 2xx that did not come from the platform: a portal's page, a
        // proxy's text, JSON that is not the platform's object.
        {"portal cativo", {{"0.3.1", R::PortalCativo()}}, 1, 2, doSegundo},
        {"texto 200", {{"0.3.1", R::Texto(200, "text/plain", "ok")}}, 1, 2, doSegundo},
        {"JSON truncado", {{"0.3.1", R::Json(200, R"({"ok":)")}}, 1, 2, doSegundo},
        {"lista JSON", {{"0.3.1", R::Json(200, "[]")}}, 1, 2, doSegundo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // All cases share one database and reuse the same versions, which would be refused as
        // duplicates if the earlier rows remained.
        banco_.Executar("DELETE FROM evento_atualizacao");
        RegistrarVersoes({"0.3.0", "0.3.1", "0.3.2"}, agora_);
        // A new platform for each case starts its list of received requests from zero.
        t::TPlataformaFalsa plataforma;
        ResponderPorVersao(plataforma.Servidor, c.respostas);
        TEnvioEventos envio(plataforma.Cliente, repositorio_);
        EXPECT_EQ(envio.Enviar(50, agora_), c.aceitos);
        EXPECT_EQ(plataforma.Servidor.Recebidas().size(), c.pedidos);
        EXPECT_EQ(VersoesPendentes(), c.pendentes);
    }
}

TEST_F(TEventos, SemConexaoTudoFicaPendente) {
    RegistrarVersoes({"0.3.0", "0.3.1"}, agora_);
    // Nothing listens on port 1 of the loopback address.
    TClienteApi cliente(t::ClienteDeTeste(), "http://127.0.0.1:1", "chave", "0.2.1");
    TEnvioEventos envio(cliente, repositorio_);
    EXPECT_EQ(envio.Enviar(50, agora_), 0);
    EXPECT_EQ(VersoesPendentes(), (std::vector<std::string>{"0.3.0", "0.3.1"}));
}

TEST_F(TEventos, ExpurgaAntesDeEnviarERespeitaOLimite) {
    // The oldest event is past the 30 days, so if it were not purged first it would take one of
    // the 50 places.
    RegistrarVersoes({"0.1.0"}, agora_ - 31);
    std::vector<std::string> versoes;
    for (int i = 0; i < 60; ++i) versoes.push_back("1.0." + std::to_string(i));
    RegistrarVersoes(versoes, agora_ - 1);
    t::TPlataformaFalsa plataforma;
    ResponderPorVersao(plataforma.Servidor, {});
    TEnvioEventos envio(plataforma.Cliente, repositorio_);
    EXPECT_EQ(envio.Enviar(50, agora_), 50);
    // Sent events keep their row, so a count of zero shows that this one was purged and not sent.
    EXPECT_EQ(Contar("para_versao = '0.1.0'"), 0);
    // The ten left are 1.0.50 to 1.0.59, in the order recorded. Sorting by version text would put
    // 1.0.10 before 1.0.2 and leave a different set.
    EXPECT_EQ(VersoesPendentes(), std::vector<std::string>(versoes.begin() + 50, versoes.end()));
    const auto recebidas = plataforma.Servidor.Recebidas();
    ASSERT_EQ(recebidas.size(), 50u);
    EXPECT_NE(recebidas.front().Corpo.find("\"para_versao\":\"1.0.0\""), std::string::npos);
    EXPECT_NE(recebidas.back().Corpo.find("\"para_versao\":\"1.0.49\""), std::string::npos);
}

}  // namespace
}  // namespace quenvar
