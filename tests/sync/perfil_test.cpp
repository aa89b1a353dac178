/*
 * Tests reading and saving an office's registration through TServicoPerfil against a fake platform
 * over HTTPS. A test registers a canned answer for a route, calls Obter or Gravar, and then checks
 * the parsed record, the request the server received or the EErroApi thrown. Parsing and the list
 * of missing fields are also tested alone, without a server.
 */
#include "sync/perfil.hpp"

#include <gtest/gtest.h>

#include "apoio/servidor_falso.hpp"
#include "sync/teste_comum.hpp"

namespace quenvar {
namespace {

using teste::TRespostaFalsa;
using teste::TServidorFalso;

// Answer shared by the GET and PUT tests. It mixes JSON types on purpose: numero and codigo_ibge
// are numbers and complemento is null, yet the record holds them as the texts "100", "3550308" and
// "".
const char* const kPerfil = R"({
  "cadastro": {
    "nome": "Contabil Silva Ltda", "documento": "12345678000195", "email": "contato@silva.exemplo",
    "tipo": "PJ", "recebido_em": "2026-01-10T12:00:00Z", "nome_fantasia": "Silva",
    "registro_profissional": "CRC-SP 1", "inscricao_estadual": "isento", "inscricao_municipal": "55",
    "cep": "01001000", "logradouro": "Praca da Se", "numero": 100, "complemento": null, "bairro": "Se",
    "cidade": "Sao Paulo", "uf": "SP", "codigo_ibge": 3550308, "telefone": "1130000000",
    "celular": "11900000000", "site": "https://silva.exemplo", "responsavel_nome": "Ana Silva",
    "responsavel_email": "ana@silva.exemplo"
  },
  "completo": true
})";

TEST(TServicoPerfil, ObterLeOCadastroComNumerosENulos) {
    teste::TPlataformaFalsa a;
    a.Servidor.Rota("GET", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(200, kPerfil));
    TServicoPerfil servico(a.Cliente);
    const TCadastroEscritorio c = servico.Obter();
    EXPECT_EQ(c.Nome, "Contabil Silva Ltda");
    EXPECT_EQ(c.RecebidoEm, "2026-01-10T12:00:00Z");
    EXPECT_EQ(c.Numero, "100");
    EXPECT_EQ(c.CodigoIbge, "3550308");
    EXPECT_EQ(c.Complemento, "");
    EXPECT_EQ(c.ResponsavelEmail, "ana@silva.exemplo");
    EXPECT_TRUE(c.Completo);
    EXPECT_EQ(c.CamposFaltando(), "");
    EXPECT_EQ(a.Servidor.Recebidas().at(0).Cabecalho("Authorization"), "Bearer chave");
}

TEST(TServicoPerfil, RespostasSemCadastroDaoRegistroVazio) {
    // Four ways to lack a usable record: no keys, completo without cadastro, cadastro as an array,
    // and completo as text. Completo becomes true only for a JSON true beside a cadastro object,
    // so "sim" does not count, and neither does true on its own.
    const char* respostas[] = {"{}", "{\"completo\":true}", "{\"cadastro\":[],\"completo\":true}",
                               "{\"cadastro\":{\"nome\":\"A\"},\"completo\":\"sim\"}"};
    for (const char* texto : respostas) {
        SCOPED_TRACE(texto);
        const TCadastroEscritorio c = TCadastroEscritorio::DeJson(nlohmann::json::parse(texto));
        EXPECT_FALSE(c.Completo);
        EXPECT_EQ(c.CamposFaltando(), "logradouro, numero, bairro, cidade, UF, CEP");
    }
}

TEST(TCadastroEscritorio, CamposFaltandoListaOsBrancosNaOrdem) {
    TCadastroEscritorio c;
    c.Logradouro = "Rua A";
    // Spaces alone count as blank, so numero is listed beside the untouched Uf. Complemento is
    // blank too but is not a required field.
    c.Numero = "  ";
    c.Bairro = "Centro";
    c.Cidade = "Campinas";
    c.Cep = "13000000";
    EXPECT_EQ(c.CamposFaltando(), "numero, UF");
    c.Numero = "1";
    c.Uf = "sp";
    EXPECT_EQ(c.CamposFaltando(), "");
    // Completo overrides the field check: with it set, the blank Cidade is no longer reported.
    c.Cidade = "";
    c.Completo = true;
    EXPECT_EQ(c.CamposFaltando(), "");
}

TEST(TServicoPerfil, GravarEnviaOsEditaveisEDevolveOGravado) {
    teste::TPlataformaFalsa a;
    a.Servidor.Rota("PUT", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(200, kPerfil));
    TCadastroEscritorio c;
    // Nome is not editable here: it must be absent from the body, and the record returned carries
    // the server's name instead of this one.
    c.Nome = "nao vai";
    c.NomeFantasia = "  Silva  ";
    c.Uf = " sp ";
    c.Numero = "100";
    TServicoPerfil servico(a.Cliente);
    const TCadastroEscritorio gravado = servico.Gravar(c);
    EXPECT_EQ(gravado.Nome, "Contabil Silva Ltda");
    EXPECT_TRUE(gravado.Completo);

    const auto r = a.Servidor.Recebidas().at(0);
    EXPECT_FALSE(r.Tem("Idempotency-Key"));
    // ordered_json keeps the keys as they were sent. Plain nlohmann::json would sort them by name
    // and the comparison of the order below would fail.
    const auto corpo = nlohmann::ordered_json::parse(r.Corpo);
    std::vector<std::string> nomes;
    for (const auto& [nome, valor] : corpo.items()) {
        nomes.push_back(nome);
        // Numbers travel as text as well, although the platform answers numero and codigo_ibge as
        // JSON numbers.
        EXPECT_TRUE(valor.is_string()) << nome;
    }
    EXPECT_EQ(nomes,
              (std::vector<std::string>{"nome_fantasia", "registro_profissional", "inscricao_estadual",
                                        "inscricao_municipal", "cep", "logradouro", "numero", "complemento",
                                        "bairro", "cidade", "uf", "codigo_ibge", "telefone", "celular",
                                        "site", "responsavel_nome", "responsavel_email"}));
    // Values are trimmed on sending, and uf is also put in capitals: " sp " becomes "SP". Blank
    // fields such as site go as "" instead of being left out.
    EXPECT_EQ(corpo["nome_fantasia"], "Silva");
    EXPECT_EQ(corpo["uf"], "SP");
    EXPECT_EQ(corpo["numero"], "100");
    EXPECT_EQ(corpo["site"], "");
}

TEST(TServicoPerfil, RespostaQueNaoEObjetoEIlegivel) {
    teste::TPlataformaFalsa a;
    a.Servidor.Rota("GET", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(200, "[]"));
    a.Servidor.Rota("PUT", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(200, "[1]"));
    TServicoPerfil servico(a.Cliente);
    struct Caso {
        std::function<void()> acao;
        const char* mensagem;
    };
    // Valid JSON with status 200 still fails when its top level is an array, empty or not. Each
    // operation has its own message, while the code is the same.
    const Caso casos[] = {
        {[&] { (void)servico.Obter(); }, "O servidor respondeu algo inesperado no cadastro do escritorio."},
        {[&] { (void)servico.Gravar({}); }, "O servidor respondeu algo inesperado ao gravar o cadastro."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        const EErroApi erro = teste::CapturarErroApi(c.acao);
        EXPECT_EQ(erro.Codigo, "resposta_ilegivel");
        EXPECT_STREQ(erro.what(), c.mensagem);
        EXPECT_EQ(erro.Status, 200);
        EXPECT_EQ(erro.Contexto, "");
    }
}

TEST(TServicoPerfil, ErroDaPlataformaChegaComoEErroApi) {
    teste::TPlataformaFalsa a;
    // The empty body gives no error code to read, so chave_invalida has to come from the 401
    // status.
    a.Servidor.Rota("GET", "/api/quenvar/v1/perfil/", TRespostaFalsa::Json(401, ""));
    a.Servidor.Rota("PUT", "/api/quenvar/v1/perfil/", TRespostaFalsa::PortalCativo());
    TServicoPerfil servico(a.Cliente);
    EXPECT_EQ(teste::CapturarErroApi([&] { (void)servico.Obter(); }).Codigo, "chave_invalida");
    EXPECT_EQ(teste::CapturarErroApi([&] { (void)servico.Gravar({}); }).Codigo, "resposta_ilegivel");
}

}  // namespace
}  // namespace quenvar
