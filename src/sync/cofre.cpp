/*
 * Posts one year's backup bytes through the shared client and turns the JSON answer into a
 * TBackupEnviado, whose Resumo builds the sentence shown to the user. The record starts from what
 * the caller sent, and the answer replaces the size and the year only when it carries usable
 * numbers. A 404 is split in two: one with an error code in its body goes on to the client's
 * normal error handling, and one without becomes a message that the service is not available yet.
 */
#include "sync/cofre.hpp"

#include <cstdio>

namespace quenvar {

namespace {

// Parsing runs with exceptions off, so a broken body yields a discarded value that fails the
// object test and counts as having no code.
bool TemCodigoDeErro(const TRespostaHttp& resposta) {
    const std::string texto = resposta.Texto();
    if (!PareceJson(texto)) return false;
    const auto corpo = nlohmann::json::parse(InicioJson(texto), nullptr, false);
    if (!corpo.is_object()) return false;
    const auto erro = corpo.find("erro");
    return erro != corpo.end() && erro->is_string() && !erro->get_ref<const std::string&>().empty();
}

}  // namespace

TBackupEnviado TServicoCofre::EnviarBackup(const std::string& cpf, int32_t exercicio,
                                           const std::string& sha256, const std::vector<uint8_t>& conteudo) {
    if (conteudo.empty())
        throw EErroApi("envelope_invalido",
                       "O backup a enviar esta vazio. Refaca o backup do ano antes de enviar para a nuvem.",
                       0, "");

    // The hash goes into both the idempotency key and the integrity argument. Lower-casing it
    // first makes "AB12" and "ab12" give the same key, so a retry is still recognised.
    const std::string hash = Minusculas(sha256);
    const std::string caminho = "v1/cofre/backups/" + cpf + "/" + std::to_string(exercicio) + "/";
    const TRespostaHttp resposta =
        cliente_.Enviar("POST", caminho, conteudo, "application/octet-stream", "cofre-" + hash, hash);

    // This test must come before LerJson, which would throw its own error for the 404 and hide
    // this explanation.
    if (resposta.Status == 404 && !TemCodigoDeErro(resposta))
        throw EErroApi(
            "nao_encontrado",
            "Este servidor ainda nao recebe backup na nuvem \u2014 a funcao esta publicada no aplicativo e "
            "ainda nao na plataforma.\r\nNada foi perdido: guarde o backup em pasta por enquanto, e "
            "desmarque \"Enviar backup para a nuvem\" em Configuracoes se preferir nao ver mais o botao.",
            404, "");
    // Errors, and 2xx answers that are not JSON, throw here.
    const nlohmann::json corpo = cliente_.LerJson(resposta);
    if (!corpo.is_object())
        throw EErroApi("resposta_ilegivel", "O servidor respondeu algo inesperado ao receber o backup.",
                       resposta.Status, "");

    TBackupEnviado enviado;
    enviado.Cpf = cpf;
    enviado.Exercicio = exercicio;
    enviado.Bytes = static_cast<int64_t>(conteudo.size());
    auto texto = [&corpo](const char* nome) {
        const auto item = corpo.find(nome);
        return item != corpo.end() && item->is_string() ? item->get<std::string>() : std::string();
    };
    enviado.Id = texto("id");
    enviado.Recibo = texto("recibo");
    enviado.RecebidoEm = texto("recebido_em");
    const auto duplicado = corpo.find("duplicado");
    enviado.Duplicado = duplicado != corpo.end() && duplicado->is_boolean() && duplicado->get<bool>();
    // The local size stays when the field is missing, not a number or below 1.
    const auto bytes = corpo.find("bytes");
    // A number beyond the 64-bit range cannot be a size and is not converted.
    if (bytes != corpo.end() && bytes->is_number() && bytes->get<double>() >= 1 &&
        bytes->get<double>() < 9.2e18)
        enviado.Bytes = bytes->get<int64_t>();
    const auto ano = corpo.find("exercicio");
    if (ano != corpo.end() && ano->is_number() && ano->get<double>() >= 1 && ano->get<double>() <= INT32_MAX)
        enviado.Exercicio = ano->get<int32_t>();
    return enviado;
}

std::string TBackupEnviado::Resumo() const {
    char tamanho[64];
    // Kilobytes are rounded up, so 1 byte shows as 1 KB and 12289 bytes as 13 KB. From 1048576
    // bytes on, the text switches to "1.0 MB".
    if (Bytes >= 1048576)
        std::snprintf(tamanho, sizeof tamanho, "%.1f MB", static_cast<double>(Bytes) / 1048576.0);
    else
        std::snprintf(tamanho, sizeof tamanho, "%lld KB",
                      static_cast<long long>(Bytes > 0 ? (Bytes + 1023) / 1024 : 0));
    char texto[256];
    std::snprintf(texto, sizeof texto,
                  Duplicado ? "O backup do exercicio %d ja estava na nuvem (%s)."
                            : "Backup do exercicio %d enviado para a nuvem (%s).",
                  static_cast<int>(Exercicio), tamanho);
    std::string resumo = texto;
    if (!Aparar(RecebidoEm).empty()) resumo += "\r\nRecebido em " + RecebidoEm + ".";
    return resumo;
}

}  // namespace quenvar
