#pragma once
// What happens between finding a newer version and running its installer:
// the user's answers to an offer, the update folder with its installers, the
// installer-origin test, and the download that accepts an installer only
// after its size, SHA-256, release signature and Authenticode signature
// check out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "atualizacao/verificador.hpp"
#include "cripto/intf.hpp"
#include "domain/comum.hpp"
#include "infra/armazem.hpp"
#include "sync/intf.hpp"

namespace quenvar {

// Raised when an installer name is asked for an invalid version, and when
// the update folder is not the user's own.
class EAtualizacao : public EQuenvar {
  public:
    explicit EAtualizacao(const std::string& mensagem) : EQuenvar("atualizacao", mensagem) {}
};

// The user's answers to an update offer, kept in the text store under
// "atualizacao.json".
class TPreferenciasAtualizacao {
  public:
    static constexpr const char* Chave = "atualizacao.json";

    // armazem may be empty: nothing is then read or saved.
    explicit TPreferenciasAtualizacao(std::shared_ptr<IArmazemTexto> armazem);

    // agora: local date-time (days since 30 December 1899).
    bool DeveOferecer(std::string_view versao, bool obrigatoria, double agora);
    // Each change re-reads the document and writes it back in one unit of
    // the store, so the other answer another running copy saved meanwhile is
    // kept; when the save fails the object reads the store again next time.
    void Adiar(int32_t dias, double agora);
    // Skips a valid version (and every older one); anything else is ignored.
    void Pular(std::string_view versao);
    void Limpar();

    double AdiadaAte();
    std::string Pulada();

  private:
    void Carregar();
    void Salvar();
    void Alterar(const std::function<void()>& mudar);

    std::shared_ptr<IArmazemTexto> armazem_;
    double adiadaAte_ = 0;
    std::string pulada_;
    bool carregado_ = false;
};

// The update folder: $LOCALAPPDATA/Quenvar/update, else the user's cache
// folder ($XDG_CACHE_HOME, else $HOME/.cache) followed by Quenvar/update; a
// relative LOCALAPPDATA or XDG_CACHE_HOME counts as unset. Never a shared
// temporary folder. No trailing separator.
std::filesystem::path PastaAtualizacao();
// "Quenvar-Setup-" + versao + ".exe"; raises EAtualizacao for an invalid version.
std::string NomeDoInstalador(std::string_view versao);
// The version in an installer's file name, or empty.
std::string VersaoDoInstalador(const std::filesystem::path& caminho);
// Whether this copy came from the program's own setup program ("inno").
// Without a registry an unknown (empty) origin counts as not.
bool InstaladoPeloInstalador(std::string_view origem);
// Empty when InstaladoPeloInstalador; else the text to show.
std::string MotivoSemAtualizacaoAutomatica(std::string_view origem);

// The folder where installers are written, found and purged.
class IPastaAtualizacao {
  public:
    virtual ~IPastaAtualizacao() = default;
    // The installer's path; raises EAtualizacao for an invalid version.
    virtual std::filesystem::path Caminho(std::string_view versao) = 0;
    // False for an invalid version.
    virtual bool Existe(std::string_view versao) = 0;
    // Creates the folder when missing and writes the installer under its final
    // name (through a temporary file and a rename); caminho is its path.
    virtual void Gravar(std::string_view versao, const TBytes& conteudo, std::filesystem::path& caminho) = 0;
    // Writes the installer under a name that is not an installer's, so that it
    // can be checked before it takes its final name; returns that path.
    virtual std::filesystem::path GravarPendente(std::string_view versao, const TBytes& conteudo) = 0;
    // Gives a checked pending file its final name; returns the final path.
    virtual std::filesystem::path Confirmar(std::string_view versao,
                                            const std::filesystem::path& pendente) = 0;
    // Deletes the installer (and its pending file) when present.
    virtual void Remover(std::string_view versao) = 0;
    // Deletes every other installer of the folder.
    virtual void ManterSomente(std::string_view versao) = 0;
};

// The update folder on disk, created for the user alone (mode 0700).
class TPastaAtualizacaoDisco : public IPastaAtualizacao {
  public:
    // An empty or blank pasta means PastaAtualizacao().
    explicit TPastaAtualizacaoDisco(const std::string& pasta = {});

    const std::filesystem::path& Pasta() const { return pasta_; }

    std::filesystem::path Caminho(std::string_view versao) override;
    bool Existe(std::string_view versao) override;
    void Gravar(std::string_view versao, const TBytes& conteudo, std::filesystem::path& caminho) override;
    std::filesystem::path GravarPendente(std::string_view versao, const TBytes& conteudo) override;
    std::filesystem::path Confirmar(std::string_view versao, const std::filesystem::path& pendente) override;
    void Remover(std::string_view versao) override;
    void ManterSomente(std::string_view versao) override;

  private:
    void GarantirPasta();
    std::filesystem::path pasta_;
};

struct TResultadoDownload {
    bool Ok = false;
    std::string Caminho;  // the accepted installer's path when Ok
    std::string Erro;     // the reason when not Ok
};

// The release key built into the program (RSA 2048, exponent 65537), base64url.
extern const char* const ModuloRelease;
extern const char* const ExpoenteRelease;

// The text that a release signature signs.
std::string TextoAssinaturaRelease(std::string_view versao, std::string_view arquitetura,
                                   std::string_view sha256);

class TAtualizador {
  public:
    static constexpr int64_t LimitePadrao = 209715200;  // 200 MiB

    // Empty modulo/expoente mean the built-in release key. A missing verifier
    // makes every download fail: no installer is accepted without a verified
    // Authenticode signature.
    TAtualizador(std::shared_ptr<IHttpClient> http, std::shared_ptr<ICripto> cripto,
                 std::shared_ptr<IPastaAtualizacao> pasta,
                 std::shared_ptr<IVerificadorAssinatura> verificador, std::string editoraEsperada,
                 std::string modulo = {}, std::string expoente = {}, std::string arquitetura = {});

    // Downloads and checks the installer of a verified manifest; never throws
    // for network or check failures.
    TResultadoDownload Baixar(std::string_view versao, std::string_view url, std::string_view sha256,
                              int64_t bytesEsperados, std::string_view assinatura);
    // The release signature over version, architecture and installer hash.
    bool VerificarAssinaturaRelease(std::string_view versao, std::string_view hash,
                                    std::string_view assinatura);

    // The sanity limit of a download (200 MiB unless changed).
    void DefinirLimite(int64_t bytes) { limite_ = bytes < 0 ? 0 : bytes; }

  private:
    std::shared_ptr<IHttpClient> http_;
    std::shared_ptr<ICripto> cripto_;
    std::shared_ptr<IPastaAtualizacao> pasta_;
    std::shared_ptr<IVerificadorAssinatura> verificador_;
    std::string editoraEsperada_;
    std::string modulo_;
    std::string expoente_;
    std::string arquitetura_;
    int64_t limite_ = LimitePadrao;
};

}  // namespace quenvar
