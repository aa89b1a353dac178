/*
 * Exercises the sending of one backup to the platform's vault and the reading of its answer. The
 * service refuses empty content, posts the rest through the API client with the hash and a key
 * derived from it, and builds a TBackupEnviado from the reply, keeping what was sent wherever the
 * reply has no usable value. Answers that do not confirm a stored backup must end as an EErroApi.
 * The last test checks the summary text without any server.
 */
#include "sync/cofre.hpp"

#include <gtest/gtest.h>

#include "apoio/servidor_falso.hpp"
#include "sync/teste_comum.hpp"

namespace quenvar {
namespace {

using teste::TRespostaFalsa;

const char* const kRota = "/api/quenvar/v1/cofre/backups/12345678909/2025/";
// In capitals on purpose, so that the tests can see it lowered in the headers. It goes along with
// contents of several lengths: the service passes on the hash it receives.
const char* const kSha = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
// Shown for a 404 that carries no error code, which is read as a server without this route.
const char* const kSemRota =
    "Este servidor ainda nao recebe backup na nuvem \u2014 a funcao esta publicada no aplicativo e ainda nao "
    "na "
    "plataforma.\r\nNada foi perdido: guarde o backup em pasta por enquanto, e desmarque \"Enviar backup "
    "para a "
    "nuvem\" em Configuracoes se preferir nao ver mais o botao.";

// Gives the same bytes for the same length. Values wrap at 256, so byte 37 is 259 - 256 = 3, and
// the first byte is zero, which would expose a body handled as a C string.
std::vector<uint8_t> Conteudo(size_t tamanho) {
    std::vector<uint8_t> bytes(tamanho);
    for (size_t i = 0; i < tamanho; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(TServicoCofre, EnviaOArquivoComHashEChaveEDevolveORegistro) {
    teste::TPlataformaFalsa a;
    a.Servidor.Rota(
        "POST", kRota,
        TRespostaFalsa::Json(201, R"({"id":"bk_1","recibo":"R-77","recebido_em":"2026-03-05 10:00",
                        "duplicado":false,"bytes":5000,"exercicio":2025})"));
    TServicoCofre servico(a.Cliente);
    const auto conteudo = Conteudo(5000);
    const TBackupEnviado enviado = servico.EnviarBackup("12345678909", 2025, kSha, conteudo);
    EXPECT_EQ(enviado.Id, "bk_1");
    EXPECT_EQ(enviado.Recibo, "R-77");
    EXPECT_EQ(enviado.RecebidoEm, "2026-03-05 10:00");
    // The reply does not carry the taxpayer's number, so it comes from the call.
    EXPECT_EQ(enviado.Cpf, "12345678909");
    EXPECT_EQ(enviado.Exercicio, 2025);
    EXPECT_EQ(enviado.Bytes, 5000);
    EXPECT_FALSE(enviado.Duplicado);
    // Sizes in KB are rounded up: 5000 / 1024 is about 4.9 and shows as 5.
    EXPECT_EQ(enviado.Resumo(),
              "Backup do exercicio 2025 enviado para a nuvem (5 KB).\r\nRecebido em 2026-03-05 10:00.");

    const auto r = a.Servidor.Recebidas().at(0);
    EXPECT_EQ(r.Metodo, "POST");
    EXPECT_TRUE(r.Corpo == std::string(conteudo.begin(), conteudo.end()));
    EXPECT_EQ(r.Cabecalho("Content-Type"), "application/octet-stream");
    // The key depends on the hash alone, not on the clock or a counter, so sending the same file
    // again repeats it.
    EXPECT_EQ(r.Cabecalho("Idempotency-Key"), "cofre-" + Minusculas(kSha));
    EXPECT_EQ(r.Cabecalho("X-Quenvar-SHA256"), Minusculas(kSha));
    EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer chave");
}

TEST(TServicoCofre, MesmoArquivoDuasVezesLevaAMesmaChave) {
    teste::TPlataformaFalsa a;
    a.Servidor.Rota("POST", kRota, TRespostaFalsa::Json(200, R"({"id":"bk_1","duplicado":true,"bytes":0})"));
    TServicoCofre servico(a.Cliente);
    const auto conteudo = Conteudo(2048);
    (void)servico.EnviarBackup("12345678909", 2025, kSha, conteudo);
    // The server answers both sends alike; the second result is used to read the "duplicado" flag,
    // which also changes the wording of the summary.
    const TBackupEnviado segundo = servico.EnviarBackup("12345678909", 2025, kSha, conteudo);
    const auto r = a.Servidor.Recebidas();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Cabecalho("Idempotency-Key"), r[1].Cabecalho("Idempotency-Key"));
    EXPECT_TRUE(segundo.Duplicado);
    EXPECT_EQ(segundo.Bytes, 2048);  // "bytes" 0 keeps the length sent
    EXPECT_EQ(segundo.Resumo(), "O backup do exercicio 2025 ja estava na nuvem (2 KB).");
}

TEST(TServicoCofre, BackupVazioNaoSaiDaMaquina) {
    teste::TPlataformaFalsa a;
    TServicoCofre servico(a.Cliente);
    const EErroApi erro =
        teste::CapturarErroApi([&] { (void)servico.EnviarBackup("12345678909", 2025, kSha, {}); });
    EXPECT_EQ(erro.Codigo, "envelope_invalido");
    EXPECT_STREQ(erro.what(),
                 "O backup a enviar esta vazio. Refaca o backup do ano antes de enviar para a nuvem.");
    // Status 0 because there was no answer. The connection count below confirms that the refusal
    // came before any contact with the server.
    EXPECT_EQ(erro.Status, 0);
    EXPECT_EQ(a.Servidor.Conexoes(), 0u);
}

TEST(TServicoCofre, RespostasQueNaoSaoUmBackupGuardado) {
    const std::string portal =
        "O servidor respondeu algo que nao e JSON. Se voce esta numa rede com portal de acesso (wi-fi de "
        "hotel, "
        "por exemplo), conclua o login da rede e tente de novo.";
    struct Caso {
        TRespostaFalsa resposta;
        std::string codigo, mensagem;
        int status;
    };
    // The first three rows are 404 without a usable code, an empty one included, and get the text
    // about the absent route even when the body has its own detail. A 404 with a code means that
    // the route exists and refused, so its code and message pass through. The last row is valid
    // JSON with a success status, but an array cannot describe a backup.
    const Caso casos[] = {
        {TRespostaFalsa::Texto(404, "text/html", "<html>Not Found</html>"), "nao_encontrado", kSemRota, 404},
        {TRespostaFalsa::Json(404, R"({"detail":"Rota desconhecida."})"), "nao_encontrado", kSemRota, 404},
        {TRespostaFalsa::Json(404, R"({"erro":""})"), "nao_encontrado", kSemRota, 404},
        {TRespostaFalsa::Json(404, R"({"erro":"contribuinte_desconhecido","detail":"CPF nao cadastrado."})"),
         "contribuinte_desconhecido", "CPF nao cadastrado.", 404},
        {TRespostaFalsa::Json(413, R"({"erro":"grande_demais","detalhe":"Limite de 50 MB."})"),
         "grande_demais", "Limite de 50 MB.", 413},
        {TRespostaFalsa::Json(500, ""), "erro_servidor",
         "O servidor teve um problema. Tente de novo em alguns minutos.", 500},
        // A portal's page or a broken answer is never taken for a stored backup.
        {TRespostaFalsa::PortalCativo(), "resposta_ilegivel", portal, 200},
        {TRespostaFalsa::Json(201, R"({"id":"bk)"), "resposta_ilegivel", portal, 201},
        {TRespostaFalsa::Json(200, R"(["bk_1"])"), "resposta_ilegivel",
         "O servidor respondeu algo inesperado ao receber o backup.", 200},
    };
    teste::TPlataformaFalsa a;
    TServicoCofre servico(a.Cliente);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.resposta.Status) + " " + c.resposta.Corpo);
        // The same route is given a new reply on each pass, so it has to be set before the send.
        a.Servidor.Rota("POST", kRota, c.resposta);
        const EErroApi erro = teste::CapturarErroApi(
            [&] { (void)servico.EnviarBackup("12345678909", 2025, kSha, Conteudo(10)); });
        EXPECT_EQ(erro.Codigo, c.codigo);
        EXPECT_EQ(erro.what(), c.mensagem);
        EXPECT_EQ(erro.Status, c.status);
    }
}

TEST(TServicoCofre, RespostaSemCorpoFicaComOQueFoiEnviado) {
    teste::TPlataformaFalsa a;
    TServicoCofre servico(a.Cliente);
    // Both statuses come without a body and count as success: the year and length sent are kept,
    // while the identifier stays empty. A single byte already shows as 1 KB, and with no time of
    // receipt the summary has one line.
    for (int status : {204, 200}) {
        SCOPED_TRACE(status);
        a.Servidor.Rota("POST", kRota, TRespostaFalsa::Json(status, ""));
        const TBackupEnviado r = servico.EnviarBackup("12345678909", 2025, kSha, Conteudo(1));
        EXPECT_EQ(r.Exercicio, 2025);
        EXPECT_EQ(r.Bytes, 1);
        EXPECT_EQ(r.Id, "");
        EXPECT_EQ(r.Resumo(), "Backup do exercicio 2025 enviado para a nuvem (1 KB).");
    }
}

TEST(TServicoCofre, NumerosForaDeAlcanceFicamComOQueFoiEnviado) {
    teste::TPlataformaFalsa a;
    TServicoCofre servico(a.Cliente);
    // Both numbers are valid JSON but far beyond what an integer can hold, and converting such a
    // double is undefined behaviour in C++. They must be ignored in favour of the length and year
    // that were sent.
    a.Servidor.Rota("POST", kRota, TRespostaFalsa::Json(201, R"({"bytes":1e300,"exercicio":-1e300})"));
    const TBackupEnviado r = servico.EnviarBackup("12345678909", 2025, kSha, Conteudo(10));
    EXPECT_EQ(r.Bytes, 10);
    EXPECT_EQ(r.Exercicio, 2025);
}

TEST(TBackupEnviado, ResumoComTamanhoELinhaDeRecebimento) {
    struct Caso {
        int64_t bytes;
        bool duplicado;
        const char* recebidoEm;
        const char* resumo;
    };
    // The unit changes at 1048576 bytes. One byte less still rounds up to 1024 KB, while 5767168 /
    // 1048576 gives 5.5 MB with one decimal. A time of receipt made only of blanks adds no second
    // line.
    const Caso casos[] = {
        {0, false, "", "Backup do exercicio 2024 enviado para a nuvem (0 KB)."},
        {1, false, "  ", "Backup do exercicio 2024 enviado para a nuvem (1 KB)."},
        {1024, false, "", "Backup do exercicio 2024 enviado para a nuvem (1 KB)."},
        {1025, false, "", "Backup do exercicio 2024 enviado para a nuvem (2 KB)."},
        {1048575, false, "", "Backup do exercicio 2024 enviado para a nuvem (1024 KB)."},
        {1048576, true, "", "O backup do exercicio 2024 ja estava na nuvem (1.0 MB)."},
        {5767168, true, "ontem",
         "O backup do exercicio 2024 ja estava na nuvem (5.5 MB).\r\nRecebido em ontem."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        // A new record on each pass, so nothing carries over from the previous case.
        TBackupEnviado b;
        b.Exercicio = 2024;
        b.Bytes = c.bytes;
        b.Duplicado = c.duplicado;
        b.RecebidoEm = c.recebidoEm;
        EXPECT_EQ(b.Resumo(), c.resumo);
    }
}

}  // namespace
}  // namespace quenvar
