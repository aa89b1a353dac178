/*
 * Runs THttpClientCurl against local fake servers and compares what the client returns with what
 * the servers recorded. Status 0 is the client's sign that no usable answer came, be it a refused
 * URL or header, a failed certificate check, a timeout or a redirect it will not follow. Where a
 * refusal must happen before any traffic, the server's connection count is checked as well.
 * Executar keeps the body in the answer, while Receber hands it to a callback piece by piece. Most
 * tests use a client that trusts the fake server's CA, since the default server speaks HTTPS.
 */
#include "sync/http_curl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apoio/servidor_falso.hpp"

namespace quenvar {
namespace {

using teste::TRequisicaoRecebida;
using teste::TRespostaFalsa;
using teste::TServidorFalso;
using namespace std::chrono_literals;

// The view carries its own length, so NUL bytes inside a std::string argument are copied like the
// others.
std::vector<uint8_t> Bytes(std::string_view texto) {
    return std::vector<uint8_t>(texto.begin(), texto.end());
}

// Without this CA bundle the HTTPS requests of these tests would end with status 0 at the
// handshake.
THttpClientCurl ClienteConfiavel() {
    THttpClientCurl cliente("Quenvar-Desktop");
    cliente.DefinirCaBundle(TServidorFalso::ArquivoCa());
    return cliente;
}

// Keeps the order of arrival and any repeats, so a comparison also catches a header that the
// client added or moved.
std::vector<std::string> Nomes(const TRequisicaoRecebida& r) {
    std::vector<std::string> nomes;
    for (const auto& c : r.Cabecalhos) nomes.push_back(c.Nome);
    return nomes;
}

TEST(THttpClientCurl, RecusaSemTrafegoQualquerUrlQueNaoSejaHttpOuHttpsExplicita) {
    // A plain HTTP server is used so that a URL taken for http by mistake could really reach it
    // and show up in the connection count.
    TServidorFalso servidor(false);
    const std::string porta = std::to_string(servidor.Porta());
    // Most entries carry the live port. They fail by scheme, by a missing scheme or colon, by an
    // empty host, or by a space in the host, which is refused and not escaped.
    const std::string urls[] = {
        "",
        "ftp://127.0.0.1:" + porta + "/",
        "file:///etc/hostname",
        "127.0.0.1:" + porta + "/sem-esquema",
        "//127.0.0.1:" + porta + "/",
        "http://",
        "https:///so-caminho",
        "http//127.0.0.1:" + porta + "/",
        "gopher://127.0.0.1:" + porta + "/",
        "http://127.0.0 .1:" + porta + "/",
    };
    THttpClientCurl cliente = ClienteConfiavel();
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        const TRespostaHttp r = cliente.Executar("GET", url, {}, {});
        EXPECT_EQ(r.Status, 0);
        EXPECT_TRUE(r.Corpo.empty());
    }
    EXPECT_EQ(servidor.Conexoes(), 0u);
}

TEST(THttpClientCurl, EscapaEspacosECaracteresForaDoAsciiNoCaminhoENaConsulta) {
    TServidorFalso servidor(false);
    servidor.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{}"); });
    struct Caso {
        std::string caminho;
        std::string alvo;
    };
    // An empty path becomes "/", and a query without a path gets a "/" before it. Each UTF-8 byte
    // is escaped by itself, so the two bytes C3 B3 become %C3%B3. An existing %20 stays as it is,
    // since escaping its percent sign again would turn it into %2520.
    const Caso casos[] = {
        {"", "/"},
        {"/a b/c?x=1 2&y=3", "/a%20b/c?x=1%202&y=3"},
        {"?q=sem caminho", "/?q=sem%20caminho"},
        {"/relat\xC3\xB3rio", "/relat%C3%B3rio"},
        {"/ja%20escapado", "/ja%20escapado"},
    };
    THttpClientCurl cliente = ClienteConfiavel();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        // The path is added after Url has returned, so the raw text reaches the client with its
        // spaces.
        const std::string url = servidor.Url("") + c.caminho;
        ASSERT_EQ(cliente.Executar("GET", url, {}, {}).Status, 200);
        EXPECT_EQ(servidor.Recebidas().back().Alvo, c.alvo);
    }
}

TEST(THttpClientCurl, EnviaSoOsCabecalhosPedidosNaOrdemEComOAgente) {
    TServidorFalso servidor;
    servidor.Rota("GET", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(200, "{}"));
    THttpClientCurl cliente = ClienteConfiavel();
    // The empty value needs care with libcurl: a line "X-Vazio:" with nothing after the colon
    // removes a header, and only the form "X-Vazio;" sends an empty one.
    const TCabecalhosHttp cabecalhos =
        CriarCabecalhos({{"Authorization", "Bearer k"}, {"X-Vazio", ""}, {"Accept", "application/json"}});
    // The method is given in lowercase and must reach the server as GET.
    const TRespostaHttp r = cliente.Executar("get", servidor.Url("/api/quenvar/v1/perfil/"), {}, cabecalhos);
    ASSERT_EQ(r.Status, 200);
    const auto recebida = servidor.Recebidas().at(0);
    EXPECT_EQ(recebida.Metodo, "GET");
    // The full list is compared: Host and User-Agent come first, then the caller's headers in the
    // order they were added, and nothing else.
    EXPECT_EQ(Nomes(recebida),
              (std::vector<std::string>{"Host", "User-Agent", "Authorization", "X-Vazio", "Accept"}));
    EXPECT_EQ(recebida.Cabecalho("User-Agent"), "Quenvar-Desktop");
    EXPECT_EQ(recebida.Cabecalho("Authorization"), "Bearer k");
    // Cabecalho also gives an empty text for a header that was not sent, so only Tem can show that
    // X-Vazio arrived.
    EXPECT_TRUE(recebida.Tem("X-Vazio"));
    EXPECT_EQ(recebida.Cabecalho("X-Vazio"), "");
}

TEST(THttpClientCurl, EnviaOCorpoByteAByteSemCabecalhosPorContaPropria) {
    TServidorFalso servidor;
    servidor.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(201, "{}"); });
    // The length 7 is passed because the literal contains NUL bytes and would otherwise end after
    // the "a". The loop then adds each byte value once, for 263 bytes in all.
    std::string binario("a\0b\0\r\n\xff", 7);
    for (int i = 0; i < 256; ++i) binario += static_cast<char>(i);
    // 2 MiB plus 3 bytes, so the body is large and does not end on a round block boundary.
    const std::string grande(2 * 1024 * 1024 + 3, '\0');
    struct Caso {
        const char* metodo;
        std::string corpo;
        const char* contentType;
    };
    // The last case is a POST with no body, which must still announce a Content-Length of 0.
    const Caso casos[] = {
        {"post", binario, ""},
        {"POST", grande, "application/octet-stream"},
        {"put", "{\"a\":1}", "application/json"},
        {"POST", "", ""},
    };
    THttpClientCurl cliente = ClienteConfiavel();
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " " + std::to_string(c.corpo.size()));
        TCabecalhosHttp cabecalhos;
        if (*c.contentType) AdicionarCabecalho(cabecalhos, "Content-Type", c.contentType);
        ASSERT_EQ(cliente.Executar(c.metodo, servidor.Url("/x"), Bytes(c.corpo), cabecalhos).Status, 201);
        const auto recebida = servidor.Recebidas().back();
        EXPECT_EQ(recebida.Metodo, Maiusculas(c.metodo));
        // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of binary data.
        EXPECT_TRUE(recebida.Corpo == c.corpo);
        EXPECT_EQ(recebida.Cabecalho("Content-Length"), std::to_string(c.corpo.size()));
        // For a POST without a type, libcurl would put in application/x-www-form-urlencoded by
        // itself; the two cases without one expect nothing.
        EXPECT_EQ(recebida.Cabecalho("Content-Type"), c.contentType);
        EXPECT_FALSE(recebida.Tem("Expect"));
        EXPECT_FALSE(recebida.Tem("Accept"));
        EXPECT_FALSE(recebida.Tem("Transfer-Encoding"));
    }
}

TEST(THttpClientCurl, DevolveStatusCorpoECabecalhosDeQualquerResposta) {
    TServidorFalso servidor;
    TRespostaFalsa erro = TRespostaFalsa::Json(404, "{\"erro\":\"nao_encontrado\"}");
    // The outer blanks must go from both values, but only the hash is lowercased; the content type
    // keeps its capitals.
    erro.Cabecalhos = CriarCabecalhos({{"Content-Type", "  Application/JSON; charset=UTF-8 "},
                                       {"X-Quenvar-SHA256", "  ABCDEF0123456789  "}});
    servidor.Rota("GET", "/erro", erro);
    servidor.Rota("GET", "/simples", TRespostaFalsa::Texto(200, "text/plain", "ola"));
    THttpClientCurl cliente = ClienteConfiavel();

    const TRespostaHttp r404 = cliente.Executar("GET", servidor.Url("/erro"), {}, {});
    // A 404 is an answer like any other: status, body and headers are all returned, and only
    // Sucesso tells it apart.
    EXPECT_EQ(r404.Status, 404);
    EXPECT_FALSE(r404.Sucesso());
    EXPECT_EQ(r404.Texto(), "{\"erro\":\"nao_encontrado\"}");
    EXPECT_EQ(r404.ContentType, "Application/JSON; charset=UTF-8");
    EXPECT_EQ(r404.Sha256, "abcdef0123456789");

    const TRespostaHttp r200 = cliente.Executar("GET", servidor.Url("/simples"), {}, {});
    EXPECT_TRUE(r200.Sucesso());
    EXPECT_EQ(r200.Texto(), "ola");
    EXPECT_EQ(r200.Sha256, "");
}

// A server that sends more than any answer of the platform holds: the body
// kept is cut at the cap, the transfer ends and the caller sees an answer it
// cannot read instead of the program's memory filling up.
TEST(THttpClientCurl, CorpoMaiorQueOLimiteECortadoEATransferenciaTermina) {
    TServidorFalso servidor;
    // The body is CorpoMaximo + 2 bytes long and its only "]" is the last byte, so a kept body
    // that ends in "]" would mean the cap was not applied.
    TRespostaFalsa enorme =
        TRespostaFalsa::Json(200, "[" + std::string(THttpClientCurl::CorpoMaximo, ' ') + "]");
    enorme.Pedacos = 64;
    servidor.Rota("GET", "/enorme", enorme);
    THttpClientCurl cliente = ClienteConfiavel();

    const TRespostaHttp r = cliente.Executar("GET", servidor.Url("/enorme"), {}, {});
    // The status survives the cut, so a caller sees 200 with a truncated body and must find the
    // damage when parsing it.
    EXPECT_EQ(r.Status, 200);
    ASSERT_FALSE(r.Corpo.empty());
    EXPECT_LE(r.Corpo.size(), THttpClientCurl::CorpoMaximo);
    EXPECT_NE(r.Corpo.back(), ']');
}

TEST(THttpClientCurl, ReceberEntregaOCorpoEmPedacosEParaQuandoORecebedorRecusa) {
    TServidorFalso servidor;
    std::string binario;
    // The body has 196615 bytes. As 7 and 256 share no factor, i * 7 % 256 runs through all 256
    // byte values before it repeats, NUL included.
    for (int i = 0; i < 3 * 65536 + 7; ++i) binario += static_cast<char>(i * 7 % 256);
    TRespostaFalsa inteiro = TRespostaFalsa::Texto(200, "application/octet-stream", binario);
    inteiro.Cabecalhos.push_back({"X-Quenvar-SHA256", " ABC "});
    servidor.Rota("GET", "/inteiro", inteiro);
    // More than any test would ever take: only a client that stops reading
    // can come back with a few kilobytes of it.
    servidor.Rota("GET", "/enorme",
                  TRespostaFalsa::Texto(200, "application/octet-stream", std::string(16 * 1024 * 1024, 'e')));
    THttpClientCurl cliente = ClienteConfiavel();

    std::string recebido;
    // Returning true asks for the next piece. The bytes go only to the callback, which is why
    // Corpo stays empty, while status and hash are filled as with Executar.
    const TRespostaHttp r = cliente.Receber(servidor.Url("/inteiro"), {}, [&](const uint8_t* d, size_t n) {
        recebido.append(reinterpret_cast<const char*>(d), n);
        return true;
    });
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(r.Corpo.empty());
    EXPECT_EQ(r.Sha256, "abc");
    EXPECT_TRUE(recebido == binario);
    EXPECT_EQ(servidor.Recebidas().back().Metodo, "GET");

    size_t chamadas = 0, entregues = 0;
    // Refusing the first piece must end the transfer: one call in all, with at most 1 MiB
    // delivered out of the 16 MiB on offer.
    const TRespostaHttp parado = cliente.Receber(servidor.Url("/enorme"), {}, [&](const uint8_t*, size_t n) {
        ++chamadas;
        entregues += n;
        return false;
    });
    // The status already read stays; nothing more is asked of the receiver.
    EXPECT_EQ(parado.Status, 200);
    EXPECT_TRUE(parado.Corpo.empty());
    EXPECT_EQ(chamadas, 1u);
    EXPECT_LE(entregues, 1024u * 1024u);
}

TEST(THttpClientCurl, VerificaSempreOCertificadoDoServidor) {
    TServidorFalso servidor;
    servidor.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{}"); });
    // This client has no CA bundle set, so the fake server's certificate has no known issuer. The
    // handshake fails before any request is sent, and the server records none.
    THttpClientCurl semCa("Quenvar-Desktop");
    EXPECT_EQ(semCa.Executar("GET", servidor.Url("/"), {}, {}).Status, 0);
    EXPECT_TRUE(servidor.Recebidas().empty());
    // The same server accepts a client that has the CA, which shows that the status 0 above came
    // from the certificate.
    EXPECT_EQ(ClienteConfiavel().Executar("GET", servidor.Url("/"), {}, {}).Status, 200);
}

TEST(THttpClientCurl, RecusaCabecalhoQuePoderiaInjetarOutros) {
    TServidorFalso servidor;
    THttpClientCurl cliente = ClienteConfiavel();
    // CR LF and a lone LF are both refused, in the name as well as in the value. A name that is
    // empty or contains a colon is refused too, because "X-Nome: a" would be read as a name and
    // the start of a value.
    const TCabecalhosHttp casos[] = {
        CriarCabecalhos({{"Authorization", "Bearer k\r\nX-Injetado: 1"}}),
        CriarCabecalhos({{"Authorization", "Bearer k\nX-Injetado: 1"}}),
        CriarCabecalhos({{"X-Nome\r\nX-Injetado", "1"}}),
        CriarCabecalhos({{"X-Nome: a", "1"}}),
        CriarCabecalhos({{"", "1"}}),
    };
    for (const auto& cabecalhos : casos) {
        // Each case holds exactly one header, so index 0 exists.
        SCOPED_TRACE(cabecalhos[0].Nome + "=" + cabecalhos[0].Valor);
        EXPECT_EQ(cliente.Executar("GET", servidor.Url("/"), {}, cabecalhos).Status, 0);
    }
    // The method is written into the request line, so a line break in it would start a new header
    // just the same.
    EXPECT_EQ(cliente.Executar("GET\r\nX: 1", servidor.Url("/"), {}, {}).Status, 0);
    EXPECT_EQ(servidor.Conexoes(), 0u);
}

TEST(THttpClientCurl, TempoLimiteSoAceitaValoresPositivos) {
    THttpClientCurl cliente("Quenvar-Desktop");
    EXPECT_EQ(cliente.TempoLimite(), 30);
    EXPECT_EQ(cliente.AgenteUsuario(), "Quenvar-Desktop");
    struct Caso {
        int32_t pedido, esperado;
    };
    // The cases run in order on one client and depend on each other. Zero and negative values
    // leave the limit unchanged: the first 0 keeps the default 30, and the one after 7 keeps 7
    // instead of going back to 30.
    const Caso casos[] = {{0, 30}, {-5, 30}, {7, 7}, {0, 7}, {1, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        cliente.DefinirTempoLimite(c.pedido);
        EXPECT_EQ(cliente.TempoLimite(), c.esperado);
    }
}

TEST(THttpClientCurl, ServidorParadoEsgotaOTempoLimite) {
    TServidorFalso servidor;
    TRespostaFalsa calado;
    calado.TravarAntesDeResponder = true;
    servidor.Rota("GET", "/calado", calado);
    TRespostaFalsa meio = TRespostaFalsa::Texto(200, "application/octet-stream", std::string(1000, 'x'));
    // The server sends 300 of the 1000 bytes it announced and then goes quiet.
    meio.TravarAposBytes = 300;
    servidor.Rota("GET", "/meio", meio);
    TRespostaFalsa fechado;
    fechado.FecharSemResponder = true;
    servidor.Rota("GET", "/fechado", fechado);

    // Where nothing is to arrive, a short limit keeps the test short.
    THttpClientCurl cliente = ClienteConfiavel();
    cliente.DefinirTempoLimite(1);
    const TRespostaHttp semResposta = cliente.Executar("GET", servidor.Url("/calado"), {}, {});
    EXPECT_EQ(semResposta.Status, 0);
    EXPECT_TRUE(semResposta.Corpo.empty());
    // A connection closed without an answer looks the same to the caller as a timeout: status 0.
    EXPECT_EQ(cliente.Executar("GET", servidor.Url("/fechado"), {}, {}).Status, 0);

    // Once the status was read, a stall keeps it and the part of the body
    // that arrived. The limit also bounds the handshake and the wait for the
    // first bytes, which took seconds on a busy machine running the 32-bit
    // build through an emulator: twenty seconds leaves room for that, and the
    // stall lasts them all.
    THttpClientCurl paciente = ClienteConfiavel();
    paciente.DefinirTempoLimite(20);
    const TRespostaHttp parcial = paciente.Executar("GET", servidor.Url("/meio"), {}, {});
    // Status 200 therefore does not prove that the body is whole; a caller that needs all of it
    // has to check the length or the hash.
    EXPECT_EQ(parcial.Status, 200);
    EXPECT_EQ(parcial.Texto(), std::string(300, 'x'));
}

TEST(THttpClientCurl, DownloadLentoMasAndandoNaoECortadoPeloTempoLimite) {
    TServidorFalso servidor;
    TRespostaFalsa lento = TRespostaFalsa::Texto(200, "application/octet-stream", std::string(4000, 'z'));
    // 22 s in all, longer than the limit of 20 s, in pauses of 2 s: each
    // pause leaves 18 s of the limit to a busy machine's delays, which only
    // make the whole longer still, and the handshake, which took seconds in
    // the 32-bit build under an emulator on a busy machine, has all 20 s.
    lento.Pedacos = 12;
    // Twelve pieces have eleven pauses between them, which gives the 22 s. The limit must thus
    // measure silence, not the length of the whole transfer.
    lento.Intervalo = 2s;
    servidor.Rota("GET", "/instalador", lento);
    THttpClientCurl cliente = ClienteConfiavel();
    cliente.DefinirTempoLimite(20);
    const TRespostaHttp r = cliente.Executar("GET", servidor.Url("/instalador"), {}, {});
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Corpo.size(), 4000u);
}

// "/salto/N" redirects to "/salto/N-1"; "/salto/0" answers.
void Saltos(TServidorFalso& servidor) {
    servidor.Responder([](const TRequisicaoRecebida& r) {
        const std::string prefixo = "/salto/";
        if (r.Alvo.rfind(prefixo, 0) != 0) return TRespostaFalsa::Json(404, "{}");
        const int n = std::stoi(r.Alvo.substr(prefixo.size()));
        if (n == 0) return TRespostaFalsa::Json(200, "{\"chegou\":true}");
        // Odd numbers answer 302 and even ones 301, so a chain uses both kinds: 10 sends 301 to 9,
        // and 9 sends 302 to 8.
        return TRespostaFalsa::Redirecionar(n % 2 ? 302 : 301, prefixo + std::to_string(n - 1));
    });
}

TEST(THttpClientCurl, SegueAteDezRedirecionamentos) {
    TServidorFalso servidor;
    Saltos(servidor);
    THttpClientCurl cliente = ClienteConfiavel();
    const TRespostaHttp dez = cliente.Executar("GET", servidor.Url("/salto/10"), {}, {});
    EXPECT_EQ(dez.Status, 200);
    EXPECT_EQ(dez.Texto(), "{\"chegou\":true}");
    // Ten redirects make eleven requests: the first one, for /salto/10, and one for each number
    // from 9 down to 0.
    EXPECT_EQ(servidor.Recebidas().size(), 11u);

    const TRespostaHttp onze = cliente.Executar("GET", servidor.Url("/salto/11"), {}, {});
    // One redirect too many gives status 0 and no body, not the 301 or 302 of the last hop.
    EXPECT_EQ(onze.Status, 0);
    EXPECT_TRUE(onze.Corpo.empty());
}

TEST(THttpClientCurl, NuncaSegueDeHttpsParaHttp) {
    TServidorFalso inseguro(false);
    inseguro.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{}"); });
    TServidorFalso servidor;
    servidor.Rota("GET", "/desce", TRespostaFalsa::Redirecionar(302, inseguro.Url("/capturado")));
    THttpClientCurl cliente = ClienteConfiavel();
    EXPECT_EQ(cliente.Executar("GET", servidor.Url("/desce"), {}, {}).Status, 0);
    // The status alone could hide a request that was sent and then discarded; zero connections
    // show that the plain server was never contacted.
    EXPECT_EQ(inseguro.Conexoes(), 0u);

    // The other way up is allowed.
    TServidorFalso seguro;
    seguro.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{}"); });
    // The route has to win over the general answer set with Responder above, or the client would
    // get a 200 here without any redirect.
    inseguro.Rota("GET", "/sobe", TRespostaFalsa::Redirecionar(301, seguro.Url("/ok")));
    EXPECT_EQ(cliente.Executar("GET", inseguro.Url("/sobe"), {}, {}).Status, 200);
    // The plain server answers 200 to other paths too, so the request recorded by the HTTPS server
    // is what proves the redirect was followed.
    EXPECT_EQ(seguro.Recebidas().at(0).Alvo, "/ok");
}

TEST(THttpClientCurl, ChaveDeAcessoNaoSegueRedirecionamentoParaOutroServidor) {
    TServidorFalso outro;
    outro.Responder([](const TRequisicaoRecebida&) { return TRespostaFalsa::Json(200, "{}"); });
    TServidorFalso servidor;
    servidor.Rota("GET", "/fora", TRespostaFalsa::Redirecionar(302, outro.Url("/recebe")));
    // A relative Location stays on the same server, so here the header must be sent again with the
    // second request.
    servidor.Rota("GET", "/dentro", TRespostaFalsa::Redirecionar(307, "/final"));
    servidor.Rota("GET", "/final", TRespostaFalsa::Json(200, "{}"));
    THttpClientCurl cliente = ClienteConfiavel();
    const TCabecalhosHttp cabecalhos = CriarCabecalhos({{"Authorization", "Bearer segredo"}});

    ASSERT_EQ(cliente.Executar("GET", servidor.Url("/fora"), {}, cabecalhos).Status, 200);
    EXPECT_EQ(servidor.Recebidas().at(0).Cabecalho("Authorization"), "Bearer segredo");
    const auto fora = outro.Recebidas().at(0);
    EXPECT_EQ(fora.Alvo, "/recebe");
    // The redirect itself is followed and ends in 200; only the Authorization header is left out
    // for the other server.
    EXPECT_FALSE(fora.Tem("Authorization"));

    ASSERT_EQ(cliente.Executar("GET", servidor.Url("/dentro"), {}, cabecalhos).Status, 200);
    EXPECT_EQ(servidor.Recebidas().back().Alvo, "/final");
    EXPECT_EQ(servidor.Recebidas().back().Cabecalho("Authorization"), "Bearer segredo");
}

}  // namespace
}  // namespace quenvar
