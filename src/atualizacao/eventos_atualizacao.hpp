#pragma once
// Update events: what happened to updates on this machine (an offer shown, an
// installer downloaded, an offer postponed or dismissed, an update applied or
// failed). Events are recorded in the database first, each under an
// idempotency key, and sent to the platform later, oldest first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class TBancoQuenvar;
class TClienteApi;

enum class TEventoAtualizacao { evOfertada, evBaixada, evAdiada, evDispensada, evAplicada, evFalhou };

// The name stored and sent for an event: "ofertada", "baixada", "adiada",
// "dispensada", "aplicada", "falhou".
std::string NomeEventoAtualizacao(TEventoAtualizacao evento);

// "upd-" + device + "-" + event name + "-" + target version: one event of
// each kind per device and target version.
std::string ChaveIdemEvento(std::string_view deviceId, TEventoAtualizacao evento,
                            std::string_view paraVersao);

// A local date-time (days since 30 December 1899) as the UTC moment
// "yyyy-mm-ddThh:nn:ssZ"; the fixed width makes text order the time order.
std::string MomentoUtc(double dataHoraLocal);

// One stored event.
struct TItemEvento {
    int64_t Id = 0;
    std::string ChaveIdem;
    std::string Evento;
    std::string DeVersao;    // the version installed when it happened
    std::string ParaVersao;  // the version offered or installed
    std::string Canal;
    std::string Arquitetura;  // "x86" or "x64"
    int32_t CodigoSaida = 0;  // the installer's exit code; 0 when not applicable
    std::string OcorridoEm;   // UTC moment text
};

using TItensEvento = std::vector<TItemEvento>;

// The table evento_atualizacao. Database errors raise EBancoErro.
class TRepositorioEventos {
  public:
    // banco is not owned; deviceId is trimmed.
    TRepositorioEventos(TBancoQuenvar& banco, std::string_view deviceId);

    // True when a new row was added; false without a device identifier or
    // when an event of that kind for that target version is already stored.
    bool Registrar(TEventoAtualizacao evento, std::string_view deVersao, std::string_view paraVersao,
                   std::string_view canal, std::string_view arquitetura, int32_t codigoSaida,
                   double ocorridoEm);
    // At most limite unsent events, oldest first; none for a limit of 0 or
    // less.
    TItensEvento Pendentes(int32_t limite);
    void MarcarEnviado(int64_t id, double agora);
    // Deletes unsent events that happened more than dias days before agora;
    // sent events stay. How many were deleted.
    int32_t Expurgar(int32_t dias, double agora);

    const std::string& DeviceId() const { return deviceId_; }
    TBancoQuenvar& Banco() const { return banco_; }

  private:
    TBancoQuenvar& banco_;
    std::string deviceId_;
};

// Sends pending events to the platform. Owns neither the client nor the
// repository.
class TEnvioEventos {
  public:
    // How many days an unsent event is kept.
    static constexpr int32_t DiasRetencao = 30;

    TEnvioEventos(TClienteApi& cliente, TRepositorioEventos& repositorio);

    // Purges old unsent events, then sends up to limite pending ones. An
    // event is marked sent when the platform accepted it (a 2xx with a JSON
    // object) or refused it for good (a 4xx other than 401, 403 and 429).
    // The sending stops, leaving this event and the rest pending, at no
    // connection, a server error, a rate limit, a refused API key or a 2xx
    // that is not the platform's JSON. Returns how many were accepted.
    // Platform failures never raise; database errors do.
    int32_t Enviar(int32_t limite, double agora);

  private:
    TClienteApi& cliente_;
    TRepositorioEventos& repositorio_;
};

}  // namespace quenvar
