/*
 * Drives sign-in through TServicoCredenciais against a fake platform and checks both what is sent
 * and what comes back. Entrar goes through a.Cliente to the route registered on a.Servidor, so the
 * route has to exist before the call. The answer then ends either as a TCredenciaisApp or as an
 * EErroApi carrying a code, a message and the HTTP status. Corpo, which builds the request body,
 * is also called on its own where no traffic is wanted.
 */
#include "sync/credenciais.hpp"

#include <gtest/gtest.h>

#include "apoio/servidor_falso.hpp"
#include "sync/teste_comum.hpp"

namespace quenvar {
namespace {

using teste::TRespostaFalsa;
using teste::TServidorFalso;

TEST(TServicoCredenciais, EntrarEnviaOCorpoNaOrdemEDevolveAChave) {
    teste::TPlataformaFalsa a("");
    a.Servidor.Rota("POST", "/api/quenvar/v1/credenciais/",
                    TRespostaFalsa::Json(200, R"({"chave_api":"qk_123","rotacionada":true,
                        "profissional":{"nome":"Ana Silva","documento":"12345678909"}})"));
    TServicoCredenciais servico(a.Cliente, "0123456789abcdef0123456789abcdef", "0.2.1");
    // The three inputs are treated differently: the e-mail is trimmed and lowercased, the code is
    // trimmed, and the password keeps its outer spaces, because they may be part of it.
    const TCredenciaisApp c = servico.Entrar("  Ana@Silva.EXEMPLO ", " senha com espacos ", " 123456 ");
    EXPECT_FALSE(c.MfaExigido);
    EXPECT_EQ(c.ChaveApi, "qk_123");
    EXPECT_TRUE(c.Rotacionada);
    EXPECT_EQ(c.Nome, "Ana Silva");
    EXPECT_EQ(c.Documento, "12345678909");

    const auto r = a.Servidor.Recebidas().at(0);
    EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer ");
    EXPECT_TRUE(r.Tem("Idempotency-Key"));
    // Comparing the whole text, not parsed fields, fixes the order of the keys and the absence of
    // blanks between them.
    EXPECT_EQ(r.Corpo,
              R"({"email":"ana@silva.exemplo","senha":" senha com espacos ",)"
              R"("device_id":"0123456789abcdef0123456789abcdef","app_versao":"0.2.1","totp_code":"123456"})");
}

TEST(TServicoCredenciais, CodigoEmBrancoNaoVai) {
    // The null argument is enough here because Corpo only builds the JSON object and nothing in
    // this test sends a request.
    TClienteApi cliente(nullptr, "https://p", "", "0.2.1");
    TServicoCredenciais servico(cliente, "id", "0.2.1");
    // A code of spaces or a tab counts as no code, and then the key must be absent from the body,
    // not present with an empty value.
    for (const char* codigo : {"", "   ", "\t"}) {
        SCOPED_TRACE(codigo);
        EXPECT_FALSE(servico.Corpo("a@b", "s", codigo).contains("totp_code"));
    }
}

TEST(TServicoCredenciais, RespostasDaPlataforma) {
    // An empty codigo marks a case where Entrar must return, and only then is mfa compared;
    // otherwise it must throw, and codigo, mensagem and status are compared.
    struct Caso {
        int status;
        const char* corpo;
        bool mfa;
        const char* codigo;
        const char* mensagem;
    };
    // The first row shows that mfa_required wins over a key sent with it: ChaveApi stays empty. A
    // missing and an empty key give the same error, while CR LF, a space or a non-ASCII letter
    // inside the key gives another. The last two rows take the message from "detail" and from
    // "detalhe", so both spellings must be read.
    const Caso casos[] = {
        {200, R"({"mfa_required":true,"chave_api":"ignorada"})", true, "", ""},
        {200, R"({"rotacionada":false})", false, "resposta_ilegivel",
         "O servidor confirmou o acesso mas nao devolveu a chave."},
        {200, R"({"chave_api":""})", false, "resposta_ilegivel",
         "O servidor confirmou o acesso mas nao devolveu a chave."},
        {200, "{\"chave_api\":\"qk_1\\r\\nX-Outro: 1\"}", false, "resposta_ilegivel",
         "O servidor devolveu uma chave de acesso invalida. Nada foi gravado."},
        {200, R"({"chave_api":"qk 1"})", false, "resposta_ilegivel",
         "O servidor devolveu uma chave de acesso invalida. Nada foi gravado."},
        {200, R"({"chave_api":"qk_ção"})", false, "resposta_ilegivel",
         "O servidor devolveu uma chave de acesso invalida. Nada foi gravado."},
        {200, R"(["chave"])", false, "resposta_ilegivel",
         "O servidor respondeu algo inesperado ao entregar as credenciais."},
        {401, R"({"erro":"senha_incorreta","detail":"E-mail ou senha incorretos."})", false,
         "senha_incorreta", "E-mail ou senha incorretos."},
        {403, R"({"erro":"totp_invalido","detalhe":"Codigo invalido."})", false, "totp_invalido",
         "Codigo invalido."},
    };
    teste::TPlataformaFalsa a("");
    TServicoCredenciais servico(a.Cliente, "id", "0.2.1");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.corpo);
        // The same method and path are registered again on each turn, so the newest answer must
        // replace the former one; otherwise every case would see the first body.
        a.Servidor.Rota("POST", "/api/quenvar/v1/credenciais/", TRespostaFalsa::Json(c.status, c.corpo));
        if (*c.codigo == '\0') {
            const TCredenciaisApp r = servico.Entrar("a@b", "s", "");
            EXPECT_EQ(r.MfaExigido, c.mfa);
            EXPECT_EQ(r.ChaveApi, "");
            continue;
        }
        const EErroApi erro = teste::CapturarErroApi([&] { (void)servico.Entrar("a@b", "s", ""); });
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_STREQ(erro.what(), c.mensagem);
        // The status is kept as received even when the content is at fault: an unreadable answer
        // is reported as resposta_ilegivel with status 200.
        EXPECT_EQ(erro.Status, c.status);
    }
}

}  // namespace
}  // namespace quenvar
