/*
 * Covers the API client in two ways. Address building, default headers and idempotency keys are
 * tested with a null transport, since they send nothing. The rest goes through a real HTTP client
 * to a local fake server, where a route or a general responder has to be set before the call.
 * Replies come back as parsed JSON or as an EErroApi with code, message, status and context, and
 * the requests recorded by the server show what was really sent.
 */
#include "sync/cliente.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>

#include "sync/http_curl.hpp"
#include "apoio/servidor_falso.hpp"
#include "sync/teste_comum.hpp"

namespace quenvar {
namespace {

using teste::TRequisicaoRecebida;
using teste::TRespostaFalsa;
using teste::TServidorFalso;

TEST(TClienteApi, MontaAUrlSemBarrasSobrando) {
    struct Caso {
        const char *servidor, *caminho, *url;
    };
    // Spaces around the address and slashes or backslashes at its end are dropped, as are slashes
    // at the start of the path. For example, "///" before "//v1/x" still gives a single slash on
    // each side of api/quenvar. A slash at the end of the path is kept, and an empty path leaves
    // the base address ending in one.
    const Caso casos[] = {
        {"  https://plataforma.exemplo/  ", "/v1/perfil/",
         "https://plataforma.exemplo/api/quenvar/v1/perfil/"},
        {"https://plataforma.exemplo///", "//v1/x", "https://plataforma.exemplo/api/quenvar/v1/x"},
        {"https://plataforma.exemplo\\", "v1/x", "https://plataforma.exemplo/api/quenvar/v1/x"},
        {"https://plataforma.exemplo/\\", "v1/x", "https://plataforma.exemplo/api/quenvar/v1/x"},
        {"https://plataforma.exemplo:8443", "", "https://plataforma.exemplo:8443/api/quenvar/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        // The null transport is enough because Url only joins text.
        TClienteApi cliente(nullptr, c.servidor, "chave", "0.2.1");
        EXPECT_EQ(cliente.Url(c.caminho), c.url);
    }
}

TEST(TClienteApi, CabecalhosPadraoNaOrdem) {
    TClienteApi comVersao(nullptr, "https://p", "  chave-1  ", "0.2.1");
    EXPECT_EQ(comVersao.ChaveApi(), "chave-1");
    EXPECT_EQ(comVersao.Cabecalhos(true, "k-1"), CriarCabecalhos({{"Authorization", "Bearer chave-1"},
                                                                  {"Accept", "application/json"},
                                                                  {"X-Quenvar-Versao", "0.2.1"},
                                                                  {"Idempotency-Key", "k-1"}}));
    // The idempotency header needs both the flag and a text. With either one lacking, only
    // authorization, accept and version remain, hence three.
    EXPECT_EQ(comVersao.Cabecalhos(false, "k-1").size(), 3u);
    EXPECT_EQ(comVersao.Cabecalhos(true, "").size(), 3u);

    // A key of blanks is trimmed to nothing, yet the authorization header is still there with an
    // empty token. An empty version, in contrast, removes its header.
    TClienteApi semNada(nullptr, "https://p", "   ", "");
    EXPECT_EQ(semNada.Cabecalhos(true, "k"),
              CriarCabecalhos(
                  {{"Authorization", "Bearer "}, {"Accept", "application/json"}, {"Idempotency-Key", "k"}}));
}

TEST(TClienteApi, ChavesDeIdempotenciaContamPorCliente) {
    // Held for the whole test so that the expected text can be written in UTC.
    teste::TFusoUtc fuso;
    // 2026-03-05 07:08:09.045 UTC
    const auto momento = std::chrono::system_clock::from_time_t(1772694489) + std::chrono::milliseconds(45);
    TClienteApi cliente(nullptr, "https://p", "k", "0.2.1");
    // With the clock stopped, both keys carry the same time and only the counter sets them apart.
    // The 17 digits are the date, the time and three digits of milliseconds: 20260305, 070809,
    // 045.
    cliente.DefinirRelogio([momento] { return momento; });
    EXPECT_EQ(cliente.NovaChaveIdempotencia(), "qnv-20260305070809045-1");
    EXPECT_EQ(cliente.NovaChaveIdempotencia(), "qnv-20260305070809045-2");
    EXPECT_EQ(cliente.Contador(), 2);

    // A second client starts again at 1. It runs on the real clock, so only the shape of the key
    // can be checked.
    TClienteApi outro(nullptr, "https://p", "k", "0.2.1");
    EXPECT_TRUE(std::regex_match(outro.NovaChaveIdempotencia(), std::regex("qnv-[0-9]{17}-1")));
}

TEST(PareceJson, OlhaOPrimeiroCaractereUtil) {
    struct Caso {
        std::string texto;
        bool json;
    };
    // Blanks and then a UTF-8 byte order mark may come before the first bracket, but a blank after
    // the mark makes the answer false. Only an object or an array counts, so "null" is refused
    // although it is valid JSON.
    const Caso casos[] = {
        {"{}", true},
        {" \t\r\n[1]", true},
        {"\xEF\xBB\xBF{\"a\":1}", true},
        {"\n\xEF\xBB\xBF[", true},
        {"", false},
        {"   ", false},
        {"<html>", false},
        {"\xEF\xBB\xBF", false},
        {"\xEF\xBB\xBF \x7B", false},
        {"null", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(PareceJson(c.texto), c.json);
    }
}

// Every error the platform can send, end to end over HTTPS.
TEST(TClienteApi, TraduzCadaRespostaDeErroDaPlataforma) {
    struct Caso {
        int status;
        std::string corpo;
        const char *codigo, *mensagem, *contexto;
    };
    // Texts longer than the cap, the second with two-byte characters across it.
    const std::string longo = std::string(TamanhoMaximoMensagemApi, 'a') + "...";
    std::string acentos;
    // Each of these characters takes two bytes, so half the cap in characters fills the cap in
    // bytes.
    for (size_t i = 0; i < TamanhoMaximoMensagemApi / 2; ++i) acentos += "ç";
    // Cut before the two-byte character that the cap would split.
    const std::string acentosCortado = "a" + acentos.substr(0, TamanhoMaximoMensagemApi - 2) + "...";
    acentos += "...";
    // The code is the body's "erro" when that is a text, otherwise one chosen by status, otherwise
    // "resposta_ilegivel". The message is the first non-empty text of "detail" and "detalhe", then
    // a fixed one, so 503 with a detail keeps its code from the status and its message from the
    // body. The context is kept as compact JSON, where an explicit null gives "null" and an absent
    // one gives nothing. The last two rows point into the strings above, which must outlive this
    // table.
    const Caso casos[] = {
        {401, "", "chave_invalida",
         "A chave de acesso do escritorio nao foi aceita. Confira a chave em Configuracoes.", ""},
        {403, "", "sem_permissao", "Esta chave de acesso e somente de leitura e nao pode gravar.", ""},
        {404, "", "nao_encontrado", "O servidor respondeu 404.", ""},
        {429, "", "limite_requisicoes", "Muitas requisicoes em pouco tempo. Tente de novo em um minuto.", ""},
        {500, "", "erro_servidor", "O servidor teve um problema. Tente de novo em alguns minutos.", ""},
        {503, "{\"detail\":\"Em manutencao.\"}", "erro_servidor", "Em manutencao.", ""},
        {400, "{\"erro\":\"senha_incorreta\",\"detail\":\"Senha incorreta.\"}", "senha_incorreta",
         "Senha incorreta.", ""},
        {400, "{\"erro\":\"senha_incorreta\"}", "senha_incorreta", "O servidor respondeu 400.", ""},
        {400, "{\"erro\":\"chave_invalida\"}", "chave_invalida",
         "A chave de acesso do escritorio nao foi aceita. Confira a chave em Configuracoes.", ""},
        {400, "{\"erro\":\"x\",\"detail\":\"\",\"detalhe\":\"Outro texto.\"}", "x", "Outro texto.", ""},
        {400, "{\"erro\":\"x\",\"detail\":7,\"detalhe\":\"Texto.\"}", "x", "Texto.", ""},
        {422, "<html><body>erro</body></html>", "resposta_ilegivel", "O servidor respondeu 422.", ""},
        {400, "{\"erro\":5,\"detail\":\"Com numero.\"}", "resposta_ilegivel", "Com numero.", ""},
        {409, "{\"erro\":\"conflito\",\"contexto\":{\"id\":7,\"nome\":\"a\"}}", "conflito",
         "O servidor respondeu 409.", "{\"id\":7,\"nome\":\"a\"}"},
        {400, "{\"erro\":\"x\",\"contexto\":null}", "x", "O servidor respondeu 400.", "null"},
        {400, "{\"erro\":\"x\",\"contexto\":[1,\"b\"]}", "x", "O servidor respondeu 400.", "[1,\"b\"]"},
        {400, " \xEF\xBB\xBF{\"erro\":\"com_bom\"}", "com_bom", "O servidor respondeu 400.", ""},
        {400, "{\"erro\":\"quebrado\"", "resposta_ilegivel", "O servidor respondeu 400.", ""},
        {302, "", "resposta_ilegivel", "O servidor respondeu 302.", ""},
        {400, "{\"erro\":\"x\",\"detail\":\"" + std::string(TamanhoMaximoMensagemApi + 1, 'a') + "\"}", "x",
         longo.c_str(), ""},
        {400, "{\"erro\":\"x\",\"detail\":\"a" + acentos + "\"}", "x", acentosCortado.c_str(), ""},
    };
    TServidorFalso servidor;
    auto http = teste::ClienteDeTeste();
    TClienteApi cliente(http, servidor.Url(""), "chave", "0.2.1");
    for (size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(std::to_string(c.status) + " " + c.corpo);
        // The index gives every case a path of its own, so no reply can be taken for that of
        // another case.
        const std::string caminho = "v1/erro/" + std::to_string(i);
        servidor.Rota("GET", "/api/quenvar/" + caminho, TRespostaFalsa::Json(c.status, c.corpo));
        const EErroApi erro = teste::CapturarErroApi([&] { (void)cliente.GetJson(caminho); });
        EXPECT_EQ(erro.Codigo, c.codigo);
        // Both sides are C strings, so EXPECT_EQ would compare their addresses and not the text.
        EXPECT_STREQ(erro.what(), c.mensagem);
        EXPECT_EQ(erro.Status, c.status);
        EXPECT_EQ(erro.Contexto, c.contexto);
        // A server that answered, even with 500, was reached; this flag is for calls that got no
        // answer.
        EXPECT_FALSE(erro.SemRede());
    }
}

TEST(TClienteApi, SemServidorEhSemRede) {
    uint16_t porta;
    {
        // Takes a port from a server that is stopped at the end of the block, which leaves a port
        // number with nobody listening on it.
        TServidorFalso fechado;
        porta = fechado.Porta();
    }
    TClienteApi cliente(teste::ClienteDeTeste(), "https://127.0.0.1:" + std::to_string(porta), "k", "0.2.1");
    // Obter reports the failed connection as status 0 without throwing. GetJson makes an error
    // with its own code out of the same result.
    EXPECT_EQ(cliente.Obter("v1/perfil/").Status, 0);
    const EErroApi erro = teste::CapturarErroApi([&] { (void)cliente.GetJson("v1/perfil/"); });
    EXPECT_EQ(erro.Codigo, "sem_rede");
    EXPECT_TRUE(erro.SemRede());
    EXPECT_EQ(erro.Status, 0);
    EXPECT_EQ(erro.Contexto, "");
    EXPECT_STREQ(
        erro.what(),
        "Nao foi possivel falar com o servidor. Verifique a conexao \u2014 o trabalho local continua "
        "funcionando normalmente.");
}

TEST(TClienteApi, LerJsonAceitaSoJson) {
    const std::string portal =
        "O servidor respondeu algo que nao e JSON. Se voce esta numa rede com portal de acesso (wi-fi de "
        "hotel, "
        "por exemplo), conclua o login da rede e tente de novo.";
    TServidorFalso servidor;
    servidor.Rota("POST", "/api/quenvar/v1/vazio", TRespostaFalsa::Json(204, ""));
    servidor.Rota("GET", "/api/quenvar/v1/nada", TRespostaFalsa::Json(200, ""));
    servidor.Rota("GET", "/api/quenvar/v1/bom", TRespostaFalsa::Json(200, "\xEF\xBB\xBF{\"ok\":true}"));
    servidor.Rota("GET", "/api/quenvar/v1/lista", TRespostaFalsa::Json(200, "[1,2]"));
    servidor.Rota("GET", "/api/quenvar/v1/portal", TRespostaFalsa::PortalCativo());
    servidor.Rota("GET", "/api/quenvar/v1/quebrado", TRespostaFalsa::Json(201, "{\"ok\":"));
    TClienteApi cliente(teste::ClienteDeTeste(), servidor.Url(""), "k", "0.2.1");

    // An empty body becomes an empty object with 200 as well as 204, so callers need no special
    // case for it.
    EXPECT_EQ(cliente.PostJson("v1/vazio", nlohmann::json::object()), nlohmann::json::object());
    EXPECT_EQ(cliente.GetJson("v1/nada"), nlohmann::json::object());
    EXPECT_EQ(cliente.GetJson("v1/bom"), nlohmann::json::parse("{\"ok\":true}"));
    EXPECT_EQ(cliente.GetJson("v1/lista"), nlohmann::json::parse("[1,2]"));
    struct Caso {
        const char* caminho;
        int status;
    };
    // A success status is not enough. The second body starts like JSON but stops before its value,
    // and gets the same message as the portal's page. The error keeps the status received, 200 or
    // 201.
    for (const Caso c : {Caso{"v1/portal", 200}, Caso{"v1/quebrado", 201}}) {
        SCOPED_TRACE(c.caminho);
        const EErroApi erro = teste::CapturarErroApi([&] { (void)cliente.GetJson(c.caminho); });
        EXPECT_EQ(erro.Codigo, "resposta_ilegivel");
        EXPECT_EQ(erro.what(), portal);
        EXPECT_EQ(erro.Status, c.status);
    }
}

TEST(TClienteApi, PostPutEGetLevamOsCabecalhosCertos) {
    TServidorFalso servidor;
    // One reply serves all six requests below. They are told apart by their order of arrival,
    // which the indexes further down rely on.
    servidor.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{\"ok\":1}"); });
    TClienteApi cliente(teste::ClienteDeTeste(), servidor.Url("/"), "segredo", "0.2.1");

    const nlohmann::json corpo = {{"nome", "Jos\xC3\xA9"}, {"n", 1}};
    EXPECT_EQ(cliente.PostJson("/v1/a/", corpo), nlohmann::json::parse("{\"ok\":1}"));
    (void)cliente.PostJson("v1/a/", corpo);
    (void)cliente.PostJson("v1/a/", nullptr, "minha-chave");
    (void)cliente.PutJson("v1/b/", corpo);
    (void)cliente.GetJson("v1/c/?x=1");
    (void)cliente.Enviar("POST", "v1/d/", {0, 1, 2}, "application/octet-stream", "cofre-ab", "ABCDEF");

    const auto r = servidor.Recebidas();
    // Stops the test here if a request is lacking, since the lines below index up to r[5].
    ASSERT_EQ(r.size(), 6u);
    for (const auto& req : r) {
        SCOPED_TRACE(req.Metodo + " " + req.Alvo);
        EXPECT_EQ(req.Cabecalho("Authorization"), "Bearer segredo");
        EXPECT_EQ(req.Cabecalho("Accept"), "application/json");
        EXPECT_EQ(req.Cabecalho("X-Quenvar-Versao"), "0.2.1");
        EXPECT_EQ(req.Cabecalho("User-Agent"), "Quenvar-Desktop");
    }
    EXPECT_EQ(r[0].Alvo, "/api/quenvar/v1/a/");
    EXPECT_EQ(r[0].Metodo, "POST");
    // Compared after parsing, so the order of the fields and the escaping of the accent do not
    // matter. The next check still requires the body to be on one line.
    EXPECT_EQ(nlohmann::json::parse(r[0].Corpo), corpo);
    EXPECT_EQ(r[0].Corpo.find('\n'), std::string::npos);
    EXPECT_EQ(r[0].Cabecalho("Content-Type"), "application/json");
    EXPECT_TRUE(std::regex_match(r[0].Cabecalho("Idempotency-Key"), std::regex("qnv-[0-9]{17}-1")));
    EXPECT_TRUE(std::regex_match(r[1].Cabecalho("Idempotency-Key"), std::regex("qnv-[0-9]{17}-2")));
    // A key given by the caller replaces the generated one and leaves the counter alone.
    EXPECT_EQ(r[2].Cabecalho("Idempotency-Key"), "minha-chave");
    // A null JSON value means no body at all, not the text "null".
    EXPECT_EQ(r[2].Corpo, "");
    EXPECT_EQ(r[3].Metodo, "PUT");
    // PUT goes out without an idempotency key, unlike POST, which makes one when none is given.
    EXPECT_FALSE(r[3].Tem("Idempotency-Key"));
    EXPECT_FALSE(r[3].Tem("X-Quenvar-SHA256"));
    EXPECT_EQ(r[3].Cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(r[4].Metodo, "GET");
    EXPECT_EQ(r[4].Alvo, "/api/quenvar/v1/c/?x=1");
    EXPECT_FALSE(r[4].Tem("Content-Type"));
    EXPECT_FALSE(r[4].Tem("Idempotency-Key"));
    // The length is given because the first byte is zero; without it the expected string would be
    // empty.
    EXPECT_EQ(r[5].Corpo, std::string("\0\1\2", 3));
    EXPECT_EQ(r[5].Cabecalho("Idempotency-Key"), "cofre-ab");
    // The hash was passed in capitals and is sent in lower case.
    EXPECT_EQ(r[5].Cabecalho("X-Quenvar-SHA256"), "abcdef");
    // Six requests, but only the first two had their keys generated.
    EXPECT_EQ(cliente.Contador(), 2);
}

}  // namespace
}  // namespace quenvar
