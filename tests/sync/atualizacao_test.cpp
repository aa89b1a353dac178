/*
 * Exercises the update check against a fake HTTP layer that answers by URL and records the
 * requests. Consultar fetches a signed manifest and then, if there is one, the server's key set,
 * under which the signature has to verify before the manifest counts. The outcome is a state: 0
 * for nothing newer, 1 for a new version, 2 for a refusal with its reason. Routes must be set
 * before the call; the two RSA keys are shared by the suite, while the HTTP fake is new for each
 * test.
 */
#include "sync/atualizacao.hpp"

#include <gtest/gtest.h>

#include <map>

#include "apoio/http_falso.hpp"
#include "atualizacao/arquitetura_teste.hpp"
#include "atualizacao/chaves_teste.hpp"
#include "cripto/openssl.hpp"
#include "domain/tipos.hpp"

namespace quenvar {
namespace {

namespace t = teste;

const std::string kServidor = "https://plataforma.teste";
const std::string kJwks = kServidor + "/api/quenvar/v1/.well-known/jwks.json";
// The parameters are compared as text, so their order matters, and the space in so is not
// percent-encoded at this level.
const std::string kConsulta =
    kServidor + "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=x64&canal=estavel&so=Linux teste";
const std::string kHash = std::string(64, 'a');

// A fixed clock, so that token expiry does not depend on the day the tests run.
double Agora() {
    double v = 0;
    CodificarDataHora(2026, 3, 1, 10, 0, 0, v);
    return v;
}

class TConsulta : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // release passes ownership to the static pointers, so TearDownTestSuite has to free both.
        upd_ = t::ChaveRsaFixa(0).release();
        outra_ = t::ChaveRsaFixa(1).release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(upd_);
        EVP_PKEY_free(outra_);
    }
    void SetUp() override {
        http_ = std::make_shared<t::THttpFalso>();
        // The key that signs manifests comes second and the other is listed as web-1, so the
        // service has to choose by kid and not by position.
        http_->Rota(kJwks, 200,
                    R"({"keys":[)" + t::Jwk(outra_, "web-1") + "," + t::Jwk(upd_, "upd-2026") + "]}");
    }

    // Text is pasted in without escaping. extra goes after arquivos, inside the outer object, so
    // it has to begin with a comma, as the exp member of the expired case does.
    static std::string Manifesto(const std::string& versao = "0.3.0", const std::string& extra = "") {
        return R"({"versao":")" + versao +
               R"(","canal":"estavel","obrigatoria":false,"notas":"Correcoes",)"
               R"("arquivos":{"x64":{"url":"https://cdn.teste/Quenvar-Setup-)" +
               versao + R"(.exe","sha256":")" + kHash + R"(","bytes":1024,"assinatura":"abc"}})" + extra +
               "}";
    }
    // Key and kid are chosen apart, so a token can name upd-2026 and be signed by another key. A
    // null chave means upd_.
    static std::string Assinado(const std::string& corpo, EVP_PKEY* chave = nullptr,
                                const std::string& kid = "upd-2026") {
        return t::CriarJws(chave ? chave : upd_, R"({"alg":"RS256","kid":")" + kid + R"("})", corpo);
    }

    // The two slashes at the end must be cut by the service, since the expected URLs have a single
    // one before api.
    TServicoAtualizacao Servico(const std::string& servidor = kServidor + "//") {
        return TServicoAtualizacao(http_, std::make_shared<TCriptoOpenSsl>(), servidor, "0.2.1", "x64");
    }

    std::shared_ptr<t::THttpFalso> http_;
    static EVP_PKEY* upd_;
    static EVP_PKEY* outra_;
};

EVP_PKEY* TConsulta::upd_ = nullptr;
EVP_PKEY* TConsulta::outra_ = nullptr;

TEST_F(TConsulta, VersaoNovaAssinadaEOferecida) {
    http_->Rota(kConsulta, 200, "\n" + Assinado(Manifesto()) + "\r\n");
    auto s = Servico();
    const TResultadoConsulta r = s.Consultar("", "Linux teste", Agora());
    EXPECT_EQ(r.Erro, "");
    EXPECT_EQ(r.Estado, TResultadoConsulta::VersaoNova);
    EXPECT_EQ(r.Manifesto.Versao, "0.3.0");
    EXPECT_EQ(r.Manifesto.Canal, "estavel");
    EXPECT_EQ(r.Manifesto.Notas, "Correcoes");
    EXPECT_EQ(r.Manifesto.Arquivo.Url, "https://cdn.teste/Quenvar-Setup-0.3.0.exe");
    EXPECT_EQ(r.Manifesto.Arquivo.Sha256, kHash);
    EXPECT_EQ(r.Manifesto.Arquivo.Bytes, 1024);
    EXPECT_EQ(r.Manifesto.Arquivo.Assinatura, "abc");
    // The check is anonymous: one Accept header, no API key.
    ASSERT_EQ(http_->Pedidos.size(), 2u);
    EXPECT_EQ(http_->Pedidos[0].Url, kConsulta);
    EXPECT_EQ(http_->Pedidos[0].Metodo, "GET");
    EXPECT_EQ(http_->Pedidos[0].Cabecalhos,
              CriarCabecalhos({{"Accept", "application/jose, application/json;q=0.9, */*;q=0.8"}}));
    EXPECT_EQ(http_->Pedidos[1].Cabecalhos, CriarCabecalhos({{"Accept", "application/json"}}));
}

TEST_F(TConsulta, MontaAConsultaComCanalESistema) {
    struct Caso {
        const char* canal;
        const char* so;
        const char* url;
    };
    const Caso casos[] = {
        {"", "", "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=x64&canal=estavel"},
        {"  beta ", "", "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=x64&canal=beta"},
        {"estavel", "Windows 10.0.19045",
         "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=x64&canal=estavel&so=Windows 10.0.19045"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.canal);
        http_->Pedidos.clear();
        auto s = Servico();
        const TResultadoConsulta r = s.Consultar(c.canal, c.so, Agora());
        // No route is set for these URLs, so the query fails with status 0 and the keys are never
        // asked for: one request in all.
        EXPECT_EQ(r.Erro, "consulta devolveu 0");
        ASSERT_EQ(http_->Pedidos.size(), 1u);
        EXPECT_EQ(http_->Pedidos[0].Url, kServidor + c.url);
    }
}

TEST_F(TConsulta, TabelaDeAtaquesEFalhas) {
    const std::string genuino = Assinado(Manifesto());
    std::string cab, corpo, ass;
    SepararJws(genuino, cab, corpo, ass);
    // Ends in a dot with nothing after it, so the empty signature is already refused as malformed.
    const std::string none =
        t::Base64Url(std::string(R"({"alg":"none","kid":"upd-2026"})")) + "." + corpo + ".";
    // Carries the genuine signature to get past the format check and reach the algorithm check.
    const std::string noneAssinado =
        t::Base64Url(std::string(R"({"alg":"none","kid":"upd-2026"})")) + "." + corpo + "." + ass;
    std::string previa = Manifesto();
    // The new text has the same 7 characters, and the first match is the value of canal. It comes
    // back as previa, trimmed and in lower case.
    previa.replace(previa.find("estavel"), 7, " Previa");
    struct Caso {
        const char* nome;
        int status;
        std::string corpo;
        int32_t estado;
        std::string erro;
    };
    // Cases signed with the default key and kid get past the signature itself, so they test
    // expiry, channel, version and file. An equal or older version is not an error: 0.2.1 and
    // 0.2.0 against the installed 0.2.1 give state 0.
    const Caso casos[] = {
        {"assinatura-forjada", 200, Assinado(Manifesto(), outra_), 2,
         "manifesto nao verifica: assinatura nao confere"},
        {"alg-none", 200, none, 2, "manifesto nao verifica: token malformado"},
        {"alg-none-assinado", 200, noneAssinado, 2, "manifesto nao verifica: algoritmo nao e RS256: none"},
        {"kid-errado", 200, Assinado(Manifesto(), upd_, "upd-velha"), 2,
         "manifesto nao verifica: chave desconhecida"},
        {"chave-nao-upd", 200, Assinado(Manifesto(), outra_, "web-1"), 2,
         "manifesto nao verifica: chave desconhecida"},
        {"expirado", 200, Assinado(Manifesto("0.3.0", R"(,"exp":1000)")), 2,
         "manifesto nao verifica: token expirado"},
        {"json-sem-assinatura", 200, Manifesto(), 2, "manifesto nao verifica: token ilegivel"},
        {"outro-canal", 200, Assinado(previa), 2, "manifesto de outro canal: previa"},
        {"versao-igual", 200, Assinado(Manifesto("0.2.1")), 0, ""},
        {"versao-mais-velha", 200, Assinado(Manifesto("0.2.0")), 0, ""},
        {"versao-numero", 200, Assinado(R"({"versao":1.5,"arquivos":{}})"), 2,
         "versao invalida no manifesto"},
        {"versao-com-caminho", 200, Assinado(Manifesto("0.3.0/../../x")), 2, "versao invalida no manifesto"},
        {"sem-arquivos", 200, Assinado(R"({"versao":"0.3.0"})"), 2, "manifesto sem arquivos"},
        {"sem-arquitetura", 200, Assinado(R"({"versao":"0.3.0","arquivos":{"x86":{}}})"), 2,
         "manifesto sem arquivo para x64"},
        {"http-simples", 200,
         Assinado(R"({"versao":"0.3.0","arquivos":{"x64":{"url":"http://cdn/x.exe","sha256":")" + kHash +
                  R"("}}})"),
         2, "arquivo do manifesto sem https ou sem sha256"},
        {"hash-63", 200,
         Assinado(R"({"versao":"0.3.0","arquivos":{"x64":{"url":"https://cdn/x.exe","sha256":")" +
                  std::string(63, 'a') + R"("}}})"),
         2, "arquivo do manifesto sem https ou sem sha256"},
        {"payload-array", 200, Assinado("[1]"), 2, "payload do manifesto nao e objeto"},
        {"servidor-503", 503, "", 2, "consulta devolveu 503"},
        {"nada-publicado", 204, "", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        http_->Rota(kConsulta, c.status, c.corpo);
        // A new service for each case, because one keeps the key set it has fetched.
        auto s = Servico();
        const TResultadoConsulta r = s.Consultar("estavel", "Linux teste", Agora());
        EXPECT_EQ(r.Estado, c.estado);
        EXPECT_EQ(r.Erro, c.erro);
        // A manifest that is valid but not newer is still handed over; a 204 has none, hence the
        // status condition.
        if (c.estado == 0 && c.status == 200) {
            EXPECT_FALSE(r.Manifesto.Versao.empty());
        }
        if (c.estado == 2) {
            EXPECT_EQ(r.Manifesto.Versao, "");
        }
    }
}

TEST_F(TConsulta, ConjuntoDeChavesFalhaFechado) {
    http_->Rota(kConsulta, 200, Assinado(Manifesto()));
    {
        SCOPED_TRACE("sem JWKS");
        http_->Rotas.erase(kJwks);
        auto s = Servico();
        EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Erro, "JWKS indisponivel");
        // A failed fetch is tried again by the same object.
        http_->Rota(kJwks, 200, R"({"keys":[)" + t::Jwk(upd_, "upd-2026") + "]}");
        EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Estado, 1);
        EXPECT_EQ(http_->Contar(kJwks), 2u);
    }
    {
        SCOPED_TRACE("JWKS 500 e ilegivel");
        // The first pair has readable JSON with a bad status, the second a good status with a body
        // that is not JSON; each alone must be enough to refuse.
        for (auto [status, corpo] :
             {std::pair{500, std::string("{}")}, std::pair{200, std::string("<html>")}}) {
            http_->Rota(kJwks, status, corpo);
            auto s = Servico();
            EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Erro, "JWKS indisponivel");
        }
    }
    {
        SCOPED_TRACE("sem chave upd-");
        http_->Pedidos.clear();
        http_->Rota(kJwks, 200, R"({"keys":[)" + t::Jwk(upd_, "web-1") + "]}");
        auto s = Servico();
        EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Erro, "JWKS sem chave upd-");
        // Here the set was fetched, so the second call fails from the kept copy and the count
        // stays at 1.
        EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Erro, "JWKS sem chave upd-");
        EXPECT_EQ(http_->Contar(kJwks), 1u);
    }
    {
        SCOPED_TRACE("204 nao busca chaves");
        http_->Pedidos.clear();
        http_->Rota(kConsulta, 204, "");
        auto s = Servico();
        EXPECT_EQ(s.Consultar("", "Linux teste", Agora()).Estado, 0);
        EXPECT_EQ(http_->Contar(kJwks), 0u);
    }
}

TEST_F(TConsulta, AvisoSemArquivoEMinimaSuportada) {
    // With somente_aviso the missing arquivos is accepted, unlike in the sem-arquivos case. The
    // text sim is not a JSON true, so obrigatoria stays false.
    http_->Rota(
        kConsulta, 200,
        Assinado(
            R"({"versao":"0.3.0","somente_aviso":true,"obrigatoria":"sim","minima_suportada":"0.3.0"})"));
    auto s = Servico();
    const TResultadoConsulta r = s.Consultar("", "Linux teste", Agora());
    EXPECT_EQ(r.Estado, 1);
    EXPECT_TRUE(r.Manifesto.SomenteAviso);
    EXPECT_FALSE(r.Manifesto.Obrigatoria);
    EXPECT_TRUE(r.Manifesto.NaoAtendeMais("0.2.1"));
    EXPECT_FALSE(r.Manifesto.NaoAtendeMais("0.3.0"));
    TManifestoAtualizacao m;
    // A minimum that is empty or not in three numeric parts blocks nobody, even 0.3, which would
    // be above 0.2.1.
    for (const char* minima : {"", "0.3", "x"}) {
        SCOPED_TRACE(minima);
        m.MinimaSuportada = minima;
        EXPECT_FALSE(m.NaoAtendeMais("0.2.1"));
    }
}

TEST(LerManifestoAtualizacao, LeTiposDosMembros) {
    TManifestoAtualizacao m;
    TErroDominio erro;
    // A member of the wrong type does not fail the reading. Numbers become text in canal and
    // assinatura, an array or null gives empty text, and bytes given as text counts as 0. The
    // https prefix is accepted in capitals and the hash is turned to lower case.
    ASSERT_TRUE(LerManifestoAtualizacao(
        R"({"versao":"1.2.3","canal":7,"notas":["x"],"publicado_em":null,"obrigatoria":true,)"
        R"("arquivos":{"x86":{"url":"HTTPS://cdn/a.exe","sha256":")" +
            std::string(64, 'F') + R"(","bytes":"12","assinatura":5}}})",
        "x86", m, erro))
        << erro.Mensagem;
    EXPECT_FALSE(erro.Ocorreu());
    EXPECT_EQ(m.Canal, "7");
    EXPECT_EQ(m.Notas, "");
    EXPECT_EQ(m.PublicadoEm, "");
    EXPECT_TRUE(m.Obrigatoria);
    EXPECT_EQ(m.Arquivo.Sha256, std::string(64, 'f'));
    EXPECT_EQ(m.Arquivo.Bytes, 0);
    EXPECT_EQ(m.Arquivo.Assinatura, "5");
    EXPECT_FALSE(LerManifestoAtualizacao("nao json", "x86", m, erro));
    EXPECT_EQ(erro.Codigo, "manifesto_invalido");
    EXPECT_EQ(erro.Mensagem, "payload do manifesto nao e JSON");
}

TEST(ArquiteturaDoPrograma, EADaArquiteturaDoBuild) {
    EXPECT_STREQ(ArquiteturaDoPrograma(), t::kArquiteturaDoBuild);
}

// A service made without a tag, as the program makes it, asks for this
// build's architecture and takes this build's installer from a manifest that
// offers both.
TEST_F(TConsulta, ServicoDoProgramaPedeEEscolheAArquiteturaDoBuild) {
    const std::string arch = t::kArquiteturaDoBuild;
    const std::string outra = t::kOutraArquitetura;
    const std::string consulta =
        kServidor + "/api/quenvar/v1/atualizacoes/?versao=0.2.1&arch=" + arch + "&canal=estavel";
    const auto entrada = [](const std::string& tag) {
        return "\"" + tag + R"(":{"url":"https://cdn.teste/)" + tag + R"(.exe","sha256":")" + kHash +
               R"(","assinatura":")" + tag + R"("})";
    };
    // The other architecture comes first, so taking the first entry would give the wrong file.
    http_->Rota(
        consulta, 200,
        Assinado(R"({"versao":"0.3.0","arquivos":{)" + entrada(outra) + "," + entrada(arch) + "}}"));
    TServicoAtualizacao s(http_, std::make_shared<TCriptoOpenSsl>(), kServidor, "0.2.1");
    const TResultadoConsulta r = s.Consultar("", "", Agora());
    EXPECT_EQ(r.Erro, "");
    ASSERT_EQ(r.Estado, TResultadoConsulta::VersaoNova);
    EXPECT_EQ(http_->Pedidos[0].Url, consulta);
    EXPECT_EQ(r.Manifesto.Arquivo.Url, "https://cdn.teste/" + arch + ".exe");
    EXPECT_EQ(r.Manifesto.Arquivo.Assinatura, arch);
}

}  // namespace
}  // namespace quenvar
