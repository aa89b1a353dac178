/*
 * Decides what to tell the user about updates and what to store, from the saved settings, the
 * last-attempt note and the platform's answer. The small helpers at the top pick each service from
 * the TAmbienteAtualizacao, using the program's own where one exists and raising where none does.
 * VerificarAtualizacoes leads the way: it sends pending events, asks for the manifest, records the
 * offer and acts on the answer. An accepted offer passes to BaixarEInstalarAtualizacao, or to
 * AvisarPaginaDeDownload when the version is only announced. Events are recorded before the step
 * that could end the program.
 */
#include "atualizacao/fluxo.hpp"

#include <cstdio>
#include <exception>

#include "atualizacao/aplicar_atualizacao.hpp"
#include "atualizacao/authenticode.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "sync/dispositivo.hpp"
#include "sync/cliente.hpp"

namespace quenvar {

namespace {

constexpr int32_t EventosPorEnvio = 50;
// Applies to every answer that is neither an update nor a skip, so also to a dialog that was just
// closed.
constexpr int32_t DiasDeAdiamento = 7;

std::shared_ptr<IArmazemTexto> ArmazemDe(const TAmbienteAtualizacao& ambiente) {
    if (!ambiente.Armazem) throw EQuenvar("sem_armazem", "O fluxo de atualizacao nao recebeu o armazem.");
    return ambiente.Armazem;
}

TBancoQuenvar& BancoDe(const TAmbienteAtualizacao& ambiente) {
    if (!ambiente.Banco) throw EQuenvar("sem_banco", "O fluxo de atualizacao nao recebeu o banco.");
    return ambiente.Banco();
}

std::shared_ptr<IHttpClient> NovoHttp(const TAmbienteAtualizacao& ambiente) {
    if (!ambiente.NovoHttp) throw EQuenvar("sem_http", "O fluxo de atualizacao nao recebeu o cliente HTTP.");
    return ambiente.NovoHttp();
}

// Reads the clock again at each call. A caller that needs one consistent moment keeps the result,
// as VerificarAtualizacoes does.
double Agora(const TAmbienteAtualizacao& ambiente) {
    return ambiente.Agora ? ambiente.Agora() : AgoraLocal();
}

std::string Dispositivo(ICripto& cripto, const TAmbienteAtualizacao& ambiente) {
    return ambiente.Dispositivo ? ambiente.Dispositivo(cripto) : IdentificadorDoDispositivo(cripto);
}

bool TemTexto(std::string_view texto) {
    return !Aparar(texto).empty();
}

// The hourglass for the life of the object, also when an exception passes.
class TEspera {
  public:
    explicit TEspera(IInterfaceAtualizacao& janela) : janela_(janela) { janela_.IndicarEspera(true); }
    ~TEspera() { Terminar(); }
    // The flag is cleared before the window is called, so an early call followed by the destructor
    // switches the hourglass off once. A copy would have its own flag and switch it off a second
    // time, which is why copying is deleted below.
    void Terminar() {
        if (ligada_) {
            ligada_ = false;
            janela_.IndicarEspera(false);
        }
    }
    TEspera(const TEspera&) = delete;
    TEspera& operator=(const TEspera&) = delete;

  private:
    IInterfaceAtualizacao& janela_;
    bool ligada_ = true;
};

TResultadoConsulta Consultar(const std::shared_ptr<ICripto>& cripto, const std::string& servidor,
                             const std::string& canal, double agora, const TAmbienteAtualizacao& ambiente) {
    // A replacement gets only the server and the channel. The Windows version and the current
    // moment go to the program's own service alone.
    if (ambiente.Consultar) return ambiente.Consultar(servidor, canal);
    TServicoAtualizacao servico(NovoHttp(ambiente), cripto, servidor, VersaoPrograma);
    return servico.Consultar(canal, VersaoDoWindows(), agora);
}

TResultadoDownload Baixar(const std::shared_ptr<ICripto>& cripto, const TManifestoAtualizacao& manifesto,
                          const TAmbienteAtualizacao& ambiente) {
    if (ambiente.Baixar) return ambiente.Baixar(manifesto);
    // Builds the downloader anew for each call, with its own HTTP client, so nothing carries over
    // from an earlier attempt.
    TAtualizador atualizador(NovoHttp(ambiente), cripto, std::make_shared<TPastaAtualizacaoDisco>(),
                             std::make_shared<TVerificadorAuthenticode>(), EditoraDoInstalador);
    const auto& a = manifesto.Arquivo;
    return atualizador.Baixar(manifesto.Versao, a.Url, a.Sha256, a.Bytes, a.Assinatura);
}

}  // namespace

std::string TextoVersaoOferecida(const TManifestoAtualizacao& manifesto) {
    return "Versao " + manifesto.Versao + " \u2014 voce esta na " + VersaoPrograma;
}

std::string TextoNotas(const TManifestoAtualizacao& manifesto) {
    return TemTexto(manifesto.Notas) ? manifesto.Notas : "Esta versao nao trouxe notas.";
}

std::string TextoTamanho(const TManifestoAtualizacao& manifesto, char separadorDecimal) {
    // A negative size counts as unknown too, just like 0.
    if (manifesto.SomenteAviso || manifesto.Arquivo.Bytes <= 0) return {};
    char numero[64];
    // Divides by 1024 * 1024 and keeps one decimal: 5000000 bytes give 4.768, written "4.8", and
    // with ',' as the separator the line reads "Download de 4,8 MB".
    std::snprintf(numero, sizeof numero, "%.1f", static_cast<double>(manifesto.Arquivo.Bytes) / 1048576.0);
    std::string texto = numero;
    for (char& c : texto)
        if (c == '.') c = separadorDecimal;
    return "Download de " + texto + " MB";
}

std::string TextoObrigatoria(const TManifestoAtualizacao& manifesto) {
    // Tested before the mandatory flag, so a version for which both hold gets the text about the
    // platform no longer serving this copy.
    if (manifesto.NaoAtendeMais(VersaoPrograma))
        return std::string("A plataforma nao atende mais a versao ") + VersaoPrograma +
               ". Ate esta atualizacao ser instalada, o envio de backups, o cadastro e as outras "
               "operacoes da plataforma podem falhar.";
    if (manifesto.Obrigatoria)
        return "Esta atualizacao corrige um defeito que afeta o resultado das analises. Recomendamos "
               "instalar hoje.";
    return {};
}

bool PodePular(const TManifestoAtualizacao& manifesto) {
    // Asks for the notice text itself instead of repeating its conditions, so a notice on screen
    // and a permitted skip cannot occur together. A new case in TextoObrigatoria also forbids
    // skipping.
    return !manifesto.SomenteAviso && TextoObrigatoria(manifesto).empty();
}

void RegistrarEventoAtualizacao(TEventoAtualizacao evento, std::string_view deVersao,
                                std::string_view paraVersao, std::string_view canal, int32_t codigoSaida,
                                const std::shared_ptr<ICripto>& cripto,
                                const TAmbienteAtualizacao& ambiente) {
    try {
        TConfigApp config(ArmazemDe(ambiente));
        // Leaves before the database and the device identifier are asked for, so a copy without an
        // API key opens neither for the sake of an event.
        if (Aparar(config.ChaveApi()).empty()) return;
        TRepositorioEventos repositorio(BancoDe(ambiente), Dispositivo(*cripto, ambiente));
        // The result is ignored on purpose: false also covers an event already stored. The same
        // version offered on three days thus leaves one "ofertada" row for this device.
        repositorio.Registrar(evento, deVersao, paraVersao, canal, ArquiteturaDoPrograma(), codigoSaida,
                              Agora(ambiente));
    } catch (const std::exception&) {
        // An event that cannot be recorded must not stop the program.
    }
}

void EnviarEventosAtualizacao(const std::shared_ptr<ICripto>& cripto, const TAmbienteAtualizacao& ambiente) {
    // Covers building the client and opening the database as well as the sending, since Enviar
    // lets database errors through.
    try {
        TConfigApp config(ArmazemDe(ambiente));
        if (!config.PlataformaConfigurada()) return;
        TClienteApi cliente(NovoHttp(ambiente), config.Servidor(), config.ChaveApi(), VersaoPrograma);
        TRepositorioEventos repositorio(BancoDe(ambiente), Dispositivo(*cripto, ambiente));
        TEnvioEventos envio(cliente, repositorio);
        envio.Enviar(EventosPorEnvio, Agora(ambiente));
    } catch (const std::exception&) {
        // Unsent events stay pending for the next check.
    }
}

void ConferirVersaoNaAbertura(const std::shared_ptr<ICripto>& cripto, const TAmbienteAtualizacao& ambiente) {
    std::string versaoNota;
    int32_t codigoNota = 0;
    // The note is read before anything is changed, because it is deleted further down and both its
    // version and its exit code go into the failed event.
    const bool temNota = LerUltimaTentativa(versaoNota, codigoNota);

    TConfigApp config(ArmazemDe(ambiente));
    const std::string anterior = Aparar(config.Versao());
    const std::string canal = config.Canal();
    // An empty stored version means that none was recorded yet, which is not an update. With
    // "0.2.0" stored and 0.2.1 running, an applied event from 0.2.0 to 0.2.1 follows.
    const bool mudou = !anterior.empty() && anterior != VersaoPrograma;
    if (mudou)
        RegistrarEventoAtualizacao(TEventoAtualizacao::evAplicada, anterior, VersaoPrograma, canal, 0, cripto,
                                   ambiente);
    // A note naming the running version is no failure, as that version is in place. A note naming
    // 0.3.0 while 0.2.1 runs gives a failed event from 0.2.1 to 0.3.0 with the noted exit code.
    if (temNota && versaoNota != VersaoPrograma)
        RegistrarEventoAtualizacao(TEventoAtualizacao::evFalhou, VersaoPrograma, versaoNota, canal,
                                   codigoNota, cripto, ambiente);
    // Stored only after the events. If the program stops before this line, the next start sees the
    // same change again, and the idempotency key keeps the applied event single.
    if (anterior != VersaoPrograma) config.DefinirVersao(VersaoPrograma);
    if (temNota) ApagarUltimaTentativa();
    // Uses the value computed before the new version was stored; comparing again here would find
    // no change.
    if (mudou) TPreferenciasAtualizacao(ArmazemDe(ambiente)).Limpar();
}

std::string VerificarAtualizacoes(IInterfaceAtualizacao& janela, const std::shared_ptr<ICripto>& cripto,
                                  bool manual, const TAmbienteAtualizacao& ambiente) {
    TConfigApp config(ArmazemDe(ambiente));
    const std::string canal = config.Canal();
    const std::string servidor = Aparar(config.Servidor());
    const std::string origem = config.Origem();
    // Both early exits come before any network use. A manual check gets the reason as its status,
    // an automatic one stays silent.
    if (!InstaladoPeloInstalador(origem))
        return manual ? MotivoSemAtualizacaoAutomatica(origem) : std::string();
    if (servidor.empty())
        return manual ? std::string("Configure o servidor da plataforma para verificar atualizacoes.")
                      : std::string();

    // Sent before the query, so events from earlier runs go out even when there is no newer
    // version or the query fails.
    EnviarEventosAtualizacao(cripto, ambiente);
    // Taken after the sending, which may be slow, and then shared by the query, the decision to
    // offer and the postponement.
    const double agora = Agora(ambiente);
    const TResultadoConsulta resultado = Consultar(cripto, servidor, canal, agora, ambiente);
    if (resultado.Estado == TResultadoConsulta::NadaNovo)
        return manual ? "Voce esta na versao mais recente (" + std::string(VersaoPrograma) + ")."
                      : std::string();
    // Whatever is neither "nothing new" nor "new version" is treated as a failed check, so a state
    // added later ends up here too.
    if (resultado.Estado != TResultadoConsulta::VersaoNova) {
        if (!manual) return {};
        std::string texto = "Nao foi possivel verificar atualizacoes agora.";
        if (TemTexto(resultado.Erro)) texto += " (" + resultado.Erro + ")";
        return texto;
    }

    const TManifestoAtualizacao& manifesto = resultado.Manifesto;
    TPreferenciasAtualizacao preferencias(ArmazemDe(ambiente));
    // The manual flag is tested first, so a check asked for by the user does not consult the
    // stored preferences.
    if (!manual && !preferencias.DeveOferecer(manifesto.Versao, manifesto.Obrigatoria, agora)) return {};
    // Recorded before the dialog opens, so the offer counts even if the program ends while the
    // dialog is on screen.
    RegistrarEventoAtualizacao(TEventoAtualizacao::evOfertada, VersaoPrograma, manifesto.Versao, canal, 0,
                               cripto, ambiente);
    // An empty optional compares unequal to each answer, so a closed dialog passes both tests
    // below and reaches the postponement.
    const std::optional<TRespostaOferta> resposta = janela.Oferecer(manifesto);
    if (resposta == TRespostaOferta::Atualizar) {
        // There is no installer to fetch here. Neither a skip nor a postponement is stored on this
        // path.
        if (manifesto.SomenteAviso) {
            AvisarPaginaDeDownload(janela, manifesto);
            return "Versao " + manifesto.Versao + " disponivel para download.";
        }
        return BaixarEInstalarAtualizacao(janela, cripto, manifesto, canal, ambiente);
    }
    if (resposta == TRespostaOferta::Pular) {
        preferencias.Pular(manifesto.Versao);
        RegistrarEventoAtualizacao(TEventoAtualizacao::evDispensada, VersaoPrograma, manifesto.Versao, canal,
                                   0, cripto, ambiente);
        return {};
    }
    // Seven days counted from the moment of the check, not from the moment of the answer.
    preferencias.Adiar(DiasDeAdiamento, agora);
    RegistrarEventoAtualizacao(TEventoAtualizacao::evAdiada, VersaoPrograma, manifesto.Versao, canal, 0,
                               cripto, ambiente);
    if (manifesto.NaoAtendeMais(VersaoPrograma))
        return "Versao " + manifesto.Versao + " disponivel \u2014 a plataforma nao atende mais a " +
               std::string(VersaoPrograma) + ".";
    return "Versao " + manifesto.Versao + " disponivel.";
}

std::string BaixarEInstalarAtualizacao(IInterfaceAtualizacao& janela, const std::shared_ptr<ICripto>& cripto,
                                       const TManifestoAtualizacao& manifesto, const std::string& canal,
                                       const TAmbienteAtualizacao& ambiente) {
    TResultadoDownload download;
    {
        // The inner block ends the hourglass before any message box is shown, also when the
        // download raised.
        TEspera espera(janela);
        // A download that raises (an unreadable release signature, an update
        // folder that is not the user's) is a failed download like any other.
        try {
            download = Baixar(cripto, manifesto, ambiente);
        } catch (const std::exception& e) {
            download = {};
            download.Erro = e.what();
        }
    }
    if (!download.Ok) {
        // The message is chosen by this lowercase word in the error text. Rewording that error in
        // the downloader, even to "Antivirus", would send the user to the general message instead.
        if (download.Erro.find("antivirus") != std::string::npos)
            janela.Avisar(
                std::string("O antivirus removeu o instalador logo depois do download.\r\n\r\n") +
                "O arquivo e legitimo \u2014 ele so ainda nao tem assinatura digital, e alguns antivirus "
                "tratam programa sem assinatura como suspeito. Baixe a versao nova em " +
                SiteDoFabricante +
                " e, se o antivirus bloquear de novo, fale com o suporte: nos reportamos o falso "
                "positivo ao fabricante.");
        else
            janela.Informar(
                "Nao foi possivel baixar a atualizacao agora. O Quenvar continua funcionando normalmente, e "
                "voce "
                "pode tentar de novo em Configuracoes > Verificar atualizacoes.");
        return "Falha ao baixar a versao " + manifesto.Versao + ".";
    }
    RegistrarEventoAtualizacao(TEventoAtualizacao::evBaixada, VersaoPrograma, manifesto.Versao, canal, 0,
                               cripto, ambiente);
    // Sent now, because a successful start ends this program a few lines below. If the sending
    // fails, the event stays pending for a later check.
    EnviarEventosAtualizacao(cripto, ambiente);
    const bool iniciou =
        ambiente.Iniciar ? ambiente.Iniciar(download.Caminho) : IniciarAplicacao(download.Caminho);
    // The program ends only when the update mode really started. Otherwise this copy stays open,
    // and no postponement is stored.
    if (iniciou) {
        janela.Encerrar();
        return "Instalando a atualizacao...";
    }
    janela.Informar(
        "A atualizacao foi baixada, mas nao foi possivel inicia-la. Ela sera oferecida de novo na proxima "
        "abertura.");
    return "Atualizacao baixada, aguardando instalacao.";
}

void AvisarPaginaDeDownload(IInterfaceAtualizacao& janela, const TManifestoAtualizacao& manifesto) {
    // Only a web page is opened: the desktop would run a file or another
    // scheme's handler just as readily.
    const std::string url = Aparar(manifesto.NotasUrl);
    const std::string inicio = Minusculas(url.substr(0, 8));
    if (inicio.rfind("https://", 0) == 0 || inicio.rfind("http://", 0) == 0) {
        janela.AbrirEndereco(url);
        return;
    }
    janela.Informar("A versao " + manifesto.Versao + " ja esta disponivel. Baixe em " + PaginaDeDownloads +
                    ".");
}

}  // namespace quenvar
