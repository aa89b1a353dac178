#pragma once
// The program's side of updating itself, without any window: the start-up
// bookkeeping that turns the last-attempt note and a changed version into
// update events, the check for a newer version with what to tell the user
// for each outcome, the user's answer to an offer, the download and the
// start of the update mode, and the recording and sending of update events.
// The windows supply the offer dialog and the message boxes through
// IInterfaceAtualizacao; every service that talks to the outside can be
// replaced through TAmbienteAtualizacao.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "atualizacao/atualizador.hpp"
#include "atualizacao/eventos_atualizacao.hpp"
#include "cripto/intf.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "sync/atualizacao.hpp"
#include "sync/intf.hpp"

namespace quenvar {

// The running version.
constexpr const char* VersaoPrograma = "0.2.1";
// The maker's web site and its download page, named in the messages of a
// download that cannot be done by the program.
constexpr const char* SiteDoFabricante = "https://www.quenvar.com.br";
constexpr const char* PaginaDeDownloads = "https://www.quenvar.com.br/downloads";
// The publisher that a downloaded installer's signature must name.
constexpr const char* EditoraDoInstalador = "Pelvora";

// The answers of the offer dialog.
enum class TRespostaOferta { Atualizar = 1, Depois = 2, Pular = 3 };

// What the update flow asks of the windows.
class IInterfaceAtualizacao {
  public:
    virtual ~IInterfaceAtualizacao() = default;
    // Shows the offer dialog modally; its answer, or nothing when closed.
    virtual std::optional<TRespostaOferta> Oferecer(const TManifestoAtualizacao& manifesto) = 0;
    virtual void Informar(const std::string& texto) = 0;
    virtual void Avisar(const std::string& texto) = 0;
    // Opens an address in the default browser.
    virtual void AbrirEndereco(const std::string& url) = 0;
    // The hourglass cursor on or off.
    virtual void IndicarEspera(bool ocupado) = 0;
    // Ends the program: the update mode waits for this copy to close.
    virtual void Encerrar() = 0;
};

// The pieces of the flow. Armazem, Banco and NovoHttp are the program's
// store, database and HTTP clients, passed by the windows' wiring (the flow
// fails without them); each other empty member means the program's own.
struct TAmbienteAtualizacao {
    // The settings and the update preferences.
    std::shared_ptr<IArmazemTexto> Armazem;
    // The database of the update events; opened only when an event is
    // recorded or sent.
    std::function<TBancoQuenvar&()> Banco;
    // A new HTTP client for the platform.
    std::function<std::shared_ptr<IHttpClient>()> NovoHttp;
    // The check of the platform's manifest (TServicoAtualizacao).
    std::function<TResultadoConsulta(const std::string& servidor, const std::string& canal)> Consultar;
    // The download and checks of an installer (TAtualizador over the user's
    // update folder and the Authenticode verifier).
    std::function<TResultadoDownload(const TManifestoAtualizacao& manifesto)> Baixar;
    // Starts the update mode with the installer's path (IniciarAplicacao).
    std::function<bool(const std::filesystem::path& instalador)> Iniciar;
    // Local date-time, days since 30 December 1899 (AgoraLocal).
    std::function<double()> Agora;
    // The device identifier (IdentificadorDoDispositivo).
    std::function<std::string(ICripto& cripto)> Dispositivo;
};

// The text of the version line: "Versao %s — voce esta na %s".
std::string TextoVersaoOferecida(const TManifestoAtualizacao& manifesto);
// The release notes, or "Esta versao nao trouxe notas." when blank.
std::string TextoNotas(const TManifestoAtualizacao& manifesto);
// "Download de %.1f MB" with the given decimal separator; empty for 0 bytes
// or an announced-only version.
std::string TextoTamanho(const TManifestoAtualizacao& manifesto, char separadorDecimal);
// The notice above the notes: the platform no longer serves the running
// version, or the mandatory-update notice; empty when neither applies. In
// both cases the version cannot be skipped.
std::string TextoObrigatoria(const TManifestoAtualizacao& manifesto);
// The version may be skipped: neither of the notices above applies and the
// version is not only announced.
bool PodePular(const TManifestoAtualizacao& manifesto);

// Records one update event in the database, only when the settings hold an
// API key. Failures are swallowed: recording never disturbs the caller.
void RegistrarEventoAtualizacao(TEventoAtualizacao evento, std::string_view deVersao,
                                std::string_view paraVersao, std::string_view canal, int32_t codigoSaida,
                                const std::shared_ptr<ICripto>& cripto, const TAmbienteAtualizacao& ambiente);
// Sends up to 50 pending events when the platform is configured (server and
// API key). Failures are swallowed.
void EnviarEventosAtualizacao(const std::shared_ptr<ICripto>& cripto, const TAmbienteAtualizacao& ambiente);

// At the main window's first show: an applied event when the stored version
// differs from the running one, a failed event when the last-attempt note
// names another version, the running version stored, the note deleted, and
// the update preferences reset after a change of version.
void ConferirVersaoNaAbertura(const std::shared_ptr<ICripto>& cripto, const TAmbienteAtualizacao& ambiente);

// The whole check; returns the one-line status for the caller (empty when
// there is nothing to say, which is always the case for a failed automatic
// check). A manual check always offers a newer version; an automatic one
// respects a skipped or postponed version unless it is mandatory.
std::string VerificarAtualizacoes(IInterfaceAtualizacao& janela, const std::shared_ptr<ICripto>& cripto,
                                  bool manual, const TAmbienteAtualizacao& ambiente);

// Downloads and verifies the installer, records and sends the downloaded
// event, starts the update mode and ends the program; returns the status.
std::string BaixarEInstalarAtualizacao(IInterfaceAtualizacao& janela, const std::shared_ptr<ICripto>& cripto,
                                       const TManifestoAtualizacao& manifesto, const std::string& canal,
                                       const TAmbienteAtualizacao& ambiente);

// Opens the version's page when the manifest names one by an http or https
// address; otherwise tells where to download the version.
void AvisarPaginaDeDownload(IInterfaceAtualizacao& janela, const TManifestoAtualizacao& manifesto);

}  // namespace quenvar
