/*
 * Records what became of each update offer in the evento_atualizacao table and later posts those
 * events to the platform. TRepositorioEventos writes a row under an idempotency key and keeps it
 * pending while enviado_em is null; TEnvioEventos purges stale rows, posts the pending ones oldest
 * first and marks those that are settled. The key stored with the row goes with every attempt, so
 * a repeated post carries the same one. Times are kept as fixed-width UTC text, which the purge
 * compares as strings.
 */
#include "atualizacao/eventos_atualizacao.hpp"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "domain/comum.hpp"
#include "infra/db.hpp"
#include "sync/cliente.hpp"
#include "sync/intf.hpp"
#include "sync/jws.hpp"

namespace quenvar {

namespace {

constexpr const char* RotaEvento = "v1/atualizacoes/evento/";

// Whether a refusal of the platform leaves the event pending: no connection,
// a server fault, a rate limit, a key the platform did not take, or anything
// outside the 4xx answers (a 2xx that is not the platform's JSON is a portal
// or a proxy, not the platform).
bool FalhaPassageira(const EErroApi& erro) {
    if (erro.SemRede() || erro.Status == 0) return true;
    // So 200 and 503 leave the event pending, while 400 or 422 settle it; the next line picks the
    // 4xx codes that may pass with time or a new key.
    if (erro.Status < 400 || erro.Status >= 500) return true;
    return erro.Status == 401 || erro.Status == 403 || erro.Status == 429;
}

nlohmann::ordered_json CorpoDoEvento(const std::string& deviceId, const TItemEvento& item) {
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["device_id"] = deviceId;
    corpo["evento"] = item.Evento;
    corpo["de_versao"] = item.DeVersao;
    corpo["para_versao"] = item.ParaVersao;
    corpo["canal"] = item.Canal;
    corpo["arch"] = item.Arquitetura;
    corpo["ocorrido_em"] = item.OcorridoEm;
    corpo["codigo_saida"] = item.CodigoSaida;
    return corpo;
}

}  // namespace

// These words go into the table, the request body and the idempotency key; changing one gives an
// event already recorded a different key. A value outside the enumeration gives an empty string.
std::string NomeEventoAtualizacao(TEventoAtualizacao evento) {
    switch (evento) {
        case TEventoAtualizacao::evOfertada:
            return "ofertada";
        case TEventoAtualizacao::evBaixada:
            return "baixada";
        case TEventoAtualizacao::evAdiada:
            return "adiada";
        case TEventoAtualizacao::evDispensada:
            return "dispensada";
        case TEventoAtualizacao::evAplicada:
            return "aplicada";
        case TEventoAtualizacao::evFalhou:
            return "falhou";
    }
    return {};
}

// Device "abc", evBaixada and version "2.1.0" give "upd-abc-baixada-2.1.0". The previous version,
// channel and exit code are not part of it, so events differing only in those share one key.
std::string ChaveIdemEvento(std::string_view deviceId, TEventoAtualizacao evento,
                            std::string_view paraVersao) {
    return "upd-" + std::string(deviceId) + "-" + NomeEventoAtualizacao(evento) + "-" +
           std::string(paraVersao);
}

std::string MomentoUtc(double dataHoraLocal) {
    const std::time_t segundos = static_cast<std::time_t>(SegundosUtcDeLocal(dataHoraLocal));
    std::tm utc{};
    gmtime_r(&segundos, &utc);
    char texto[64];
    // tm_year counts from 1900 and tm_mon from 0. Zero padding keeps text order equal to time
    // order: T09:05:00Z sorts before T10:00:00Z, which an unpadded 9 would not.
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return texto;
}

TRepositorioEventos::TRepositorioEventos(TBancoQuenvar& banco, std::string_view deviceId)
    : banco_(banco), deviceId_(Aparar(deviceId)) {}

// Returns whether a row was added. INSERT OR IGNORE raises nothing when a constraint drops the
// row, so the total is counted before and after. Without a device id nothing is written, since the
// key would not name a device.
bool TRepositorioEventos::Registrar(TEventoAtualizacao evento, std::string_view deVersao,
                                    std::string_view paraVersao, std::string_view canal,
                                    std::string_view arquitetura, int32_t codigoSaida, double ocorridoEm) {
    if (deviceId_.empty()) return false;
    constexpr const char* contar = "SELECT COUNT(*) FROM evento_atualizacao";
    const int64_t antes = banco_.ValorInteiro(contar, 0);
    auto consulta = banco_.NovaConsulta(
        "INSERT OR IGNORE INTO evento_atualizacao (chave_idem, evento, de_versao, para_versao, canal, "
        "arquitetura, codigo_saida, ocorrido_em) VALUES (:k, :e, :d, :p, :c, :a, :s, :o)");
    consulta->DefinirTexto("k", ChaveIdemEvento(deviceId_, evento, paraVersao))
        .DefinirTexto("e", NomeEventoAtualizacao(evento))
        .DefinirTexto("d", deVersao)
        .DefinirTexto("p", paraVersao)
        .DefinirTexto("c", canal)
        .DefinirTexto("a", arquitetura)
        .DefinirInteiro("s", codigoSaida)
        .DefinirTexto("o", MomentoUtc(ocorridoEm));
    consulta->Executar();
    banco_.Confirmar();
    return banco_.ValorInteiro(contar, 0) > antes;
}

TItensEvento TRepositorioEventos::Pendentes(int32_t limite) {
    // SQLite reads a negative LIMIT as no limit at all.
    if (limite <= 0) return {};
    auto consulta = banco_.NovaConsulta(
        "SELECT id, chave_idem, evento, de_versao, para_versao, canal, arquitetura, codigo_saida, "
        "ocorrido_em "
        "FROM evento_atualizacao WHERE enviado_em IS NULL ORDER BY id LIMIT :l");
    consulta->DefinirInteiro("l", limite);
    TItensEvento itens;
    while (consulta->Proxima()) {
        TItemEvento item;
        item.Id = consulta->Inteiro(0);
        item.ChaveIdem = consulta->Texto(1);
        item.Evento = consulta->Texto(2);
        item.DeVersao = consulta->Texto(3);
        item.ParaVersao = consulta->Texto(4);
        item.Canal = consulta->Texto(5);
        item.Arquitetura = consulta->Texto(6);
        item.CodigoSaida = static_cast<int32_t>(consulta->Inteiro(7));
        item.OcorridoEm = consulta->Texto(8);
        itens.push_back(std::move(item));
    }
    return itens;
}

// Also called for events refused for good, so a filled enviado_em means settled, not necessarily
// accepted.
void TRepositorioEventos::MarcarEnviado(int64_t id, double agora) {
    auto consulta = banco_.NovaConsulta("UPDATE evento_atualizacao SET enviado_em = :q WHERE id = :i");
    consulta->DefinirTexto("q", MomentoUtc(agora)).DefinirInteiro("i", id);
    consulta->Executar();
    banco_.Confirmar();
}

// Deletes only unsent events; settled rows stay whatever their age, so their keys are still in the
// table when Registrar meets the same event again. Times count in days: agora 46000.5 with dias 30
// puts the limit at 45970.5.
int32_t TRepositorioEventos::Expurgar(int32_t dias, double agora) {
    constexpr const char* contar = "SELECT COUNT(*) FROM evento_atualizacao";
    const int64_t antes = banco_.ValorInteiro(contar, 0);
    auto consulta = banco_.NovaConsulta(
        "DELETE FROM evento_atualizacao WHERE enviado_em IS NULL AND ocorrido_em < :limite");
    consulta->DefinirTexto("limite", MomentoUtc(agora - dias));
    consulta->Executar();
    banco_.Confirmar();
    return static_cast<int32_t>(antes - banco_.ValorInteiro(contar, 0));
}

TEnvioEventos::TEnvioEventos(TClienteApi& cliente, TRepositorioEventos& repositorio)
    : cliente_(cliente), repositorio_(repositorio) {}

// Returns how many events were accepted. With three pending, answered by acceptance, 422 and 503,
// the result is 1: the second is settled uncounted, and the third waits with any after it. A
// limite of zero or less still purges.
int32_t TEnvioEventos::Enviar(int32_t limite, double agora) {
    repositorio_.Expurgar(DiasRetencao, agora);
    int32_t aceitos = 0;
    for (const TItemEvento& item : repositorio_.Pendentes(limite)) {
        try {
            const nlohmann::json resposta =
                cliente_.PostJson(RotaEvento, CorpoDoEvento(repositorio_.DeviceId(), item), item.ChaveIdem);
            // The platform answers an accepted event with a JSON object;
            // anything else did not come from it.
            if (!resposta.is_object()) break;
        } catch (const EErroApi& erro) {
            if (FalhaPassageira(erro)) break;
            // Refused for good: never retried.
            repositorio_.MarcarEnviado(item.Id, agora);
            continue;
        }
        // Committed event by event, so an interruption later in the loop does not bring back those
        // already settled.
        repositorio_.MarcarEnviado(item.Id, agora);
        ++aceitos;
    }
    return aceitos;
}

}  // namespace quenvar
