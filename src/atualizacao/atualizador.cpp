/*
 * Decides whether an update is offered, names and stores installers, and downloads them.
 * TPreferenciasAtualizacao keeps the user's postponed and skipped answers as one JSON text in the
 * store. TAtualizador::Baixar checks the manifest's values, receives the body in memory, compares
 * size and hash, and verifies the release signature before anything reaches the disk. The folder
 * object then writes a pending file, the signature verifier inspects it, and a rename gives it the
 * installer's name. Failed checks come back as text in Erro, while file errors are raised as
 * exceptions.
 */
#include "atualizacao/atualizador.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "infra/escrita_atomica.hpp"
#include "infra/pastas.hpp"
#include "sync/atualizacao.hpp"
#include "sync/jws.hpp"

namespace quenvar {

namespace fs = std::filesystem;

// The public half of the maker's release-signing key. Releases carry a
// signature made with its private half over TextoAssinaturaRelease.
const char* const ModuloRelease =
    "p1Sw0ZGfTiv1TmLtKHpBm8bgsS_9vrNS1J82ooAm4oivPY8pMJoqfw0dXkvhLICZAjG-zbS3ciqkVEDsqleh6X-yGs60do15gQMZ"
    "EWxWOXjhT2EaI-2dyep5468tKElP9wbBTQw9CVrhKdHftQo8vuZmjEcOqYMV-FEQ5lU9E9zctzfvoPduN6RFZRwJKbkOCkMFBYxy"
    "ztshI2fsGaF8PAX2czBks0cZBFLzxBsyRtglt7YKfAMd68aq3t5_E3tG5iFXDWEFEEU_OcAl1SDhLo7S-hjMjtTKEDLRK4ZT6usR"
    "KTUbwKb6O7uzOn4zyr9mFSsZI5VGsoGQYiiFS5p71Q";
const char* const ExpoenteRelease = "AQAB";

namespace {

// ValidarCaminhoInstalador spells out the same prefix; if the two differ, a downloaded installer
// is refused by its name.
constexpr const char* PrefixoInstalador = "Quenvar-Setup-";
// Added after ".exe", so a pending file does not end in ".exe": ManterSomente passes over it and
// ValidarCaminhoInstalador refuses to run it.
constexpr const char* SufixoPendente = ".baixando";

std::string VariavelAmbiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

[[noreturn]] void FalhaArquivo(const std::string& acao, const fs::path& caminho, int erro) {
    throw EAtualizacao(acao + " " + caminho.string() + ": " + std::generic_category().message(erro));
}

// Writes the bytes whole, readable and runnable by the user alone, flushed
// to disk; a failure leaves no part of them under the name and raises the
// atomic write's own EEscritaArquivo.
void GravarArquivoNovo(const fs::path& caminho, const TBytes& conteudo) {
    // The execute bit is needed because the update mode starts the file directly, without a shell
    // or an interpreter.
    GravarArquivoAtomico(caminho, std::string_view(reinterpret_cast<const char*>(conteudo.data()), conteudo.size()),
                         0700);
}

}  // namespace

// ---- Preferences ----

TPreferenciasAtualizacao::TPreferenciasAtualizacao(std::shared_ptr<IArmazemTexto> armazem)
    : armazem_(std::move(armazem)) {}

// Reads the store once and then answers from memory until carregado_ is cleared. Text that is not
// a JSON object leaves both defaults, and a field of the wrong type leaves just its own, so
// damaged preferences lead to an offer instead of an error.
void TPreferenciasAtualizacao::Carregar() {
    if (carregado_) return;
    carregado_ = true;
    adiadaAte_ = 0;
    pulada_.clear();
    if (!armazem_ || !armazem_->Existe(Chave)) return;
    const std::string texto = armazem_->Ler(Chave);
    // The false argument makes the parser return a discarded value instead of throwing.
    const nlohmann::json raiz = nlohmann::json::parse(texto, nullptr, false);
    if (raiz.is_discarded() || !raiz.is_object()) return;
    auto p = raiz.find("pulada");
    if (p != raiz.end() && p->is_string()) pulada_ = p->get<std::string>();
    auto a = raiz.find("adiada_ate");
    if (a != raiz.end() && a->is_number()) adiadaAte_ = a->get<double>();
}

void TPreferenciasAtualizacao::Salvar() {
    if (!armazem_) return;
    nlohmann::ordered_json doc;
    doc["pulada"] = pulada_;
    doc["adiada_ate"] = adiadaAte_;
    armazem_->Gravar(Chave, doc.dump());
}

bool TPreferenciasAtualizacao::DeveOferecer(std::string_view versao, bool obrigatoria, double agora) {
    Carregar();
    if (obrigatoria) return true;
    // Skipping a version also silences older ones: with 2.4.0 skipped, 2.3.9 and 2.4.0 are held
    // back and 2.4.1 is offered. A mandatory update has already returned true and ignores both
    // answers.
    if (!pulada_.empty() && CompararVersoes(versao, pulada_) <= 0) return false;
    // Zero means that nothing was postponed. The offer returns at the very moment the postponement
    // ends, since equality counts.
    return adiadaAte_ == 0 || adiadaAte_ <= agora;
}

void TPreferenciasAtualizacao::Alterar(const std::function<void()>& mudar) {
    if (!armazem_) {
        // Without a store the answers live in the object alone.
        Carregar();
        mudar();
        return;
    }
    // Read afresh inside the store's unit of change, so that the answer
    // another running copy saved meanwhile is written back with this one.
    try {
        armazem_->Alterar([&] {
            // Clearing the flag forces a fresh read, which must come before mudar; otherwise
            // Salvar would write back an old copy of the field that mudar leaves alone.
            carregado_ = false;
            Carregar();
            mudar();
            Salvar();
        });
    } catch (...) {
        // Nothing was stored: the next use reads the store again.
        carregado_ = false;
        // The fields may already hold the unsaved answer, so the cleared flag is what discards it;
        // the error still reaches the caller.
        throw;
    }
}

void TPreferenciasAtualizacao::Adiar(int32_t dias, double agora) {
    // Time is counted in days: with agora at 45000.5 and three days, the offer stays silent until
    // 45003.5.
    Alterar([&] { adiadaAte_ = agora + dias; });
}

void TPreferenciasAtualizacao::Pular(std::string_view versao) {
    // An invalid version is dropped without an error, because DeveOferecer later compares against
    // the stored text.
    if (!VersaoValida(versao)) return;
    Alterar([&] { pulada_ = std::string(versao); });
}

void TPreferenciasAtualizacao::Limpar() {
    Alterar([&] {
        adiadaAte_ = 0;
        pulada_.clear();
    });
}

double TPreferenciasAtualizacao::AdiadaAte() {
    Carregar();
    return adiadaAte_;
}

std::string TPreferenciasAtualizacao::Pulada() {
    Carregar();
    return pulada_;
}

// ---- Folder, names and origin ----

fs::path PastaAtualizacao() {
    // A relative folder is ignored, as for the data folder: the update mode
    // refuses any installer outside an absolute update folder.
    fs::path base = VariavelAmbiente("LOCALAPPDATA");
    // An unset variable becomes an empty path, which is not absolute, so the search moves on to
    // the next one. With HOME=/home/u alone the result is /home/u/.cache/Quenvar/update.
    if (!base.is_absolute()) base = VariavelAmbiente("XDG_CACHE_HOME");
    if (!base.is_absolute()) {
        const std::string home = VariavelAmbiente("HOME");
        if (home.empty()) throw EAtualizacao("Pasta do usuario indisponivel para atualizacoes.");
        base = fs::path(home) / ".cache";
    }
    return base / "Quenvar" / "update";
}

std::string NomeDoInstalador(std::string_view versao) {
    // The version becomes part of a file name here, so whatever VersaoValida refuses raises before
    // it can reach a path. Caminho, GravarPendente, Remover and ManterSomente all inherit this
    // rule.
    if (!VersaoValida(versao))
        throw EAtualizacao("Versao invalida para nome de instalador: " + std::string(versao));
    return PrefixoInstalador + std::string(versao) + ".exe";
}

// The reverse of NomeDoInstalador: "Quenvar-Setup-2.4.1.exe" gives "2.4.1". The prefix must match
// in case, while the extension may be in any case or absent. Another name, or a remainder that is
// no version, gives an empty text.
std::string VersaoDoInstalador(const fs::path& caminho) {
    const std::string nome = caminho.filename().string();
    const std::string prefixo = PrefixoInstalador;
    if (nome.rfind(prefixo, 0) != 0) return {};
    std::string resto = nome.substr(prefixo.size());
    if (resto.size() >= 4 && Minusculas(resto.substr(resto.size() - 4)) == ".exe")
        resto.resize(resto.size() - 4);
    return VersaoValida(resto) ? resto : std::string();
}

bool InstaladoPeloInstalador(std::string_view origem) {
    return Minusculas(Aparar(origem)) == "inno";
}

// An empty result means that the copy may update itself; otherwise the text is the reason to show.
std::string MotivoSemAtualizacaoAutomatica(std::string_view origem) {
    if (InstaladoPeloInstalador(origem)) return {};
    if (Minusculas(Aparar(origem)) == "store")
        return "Esta instalacao e atualizada pela loja de aplicativos.";
    return "Esta copia nao veio do instalador do Quenvar.";
}

// ---- Update folder on disk ----

TPastaAtualizacaoDisco::TPastaAtualizacaoDisco(const std::string& pasta) {
    // An empty argument selects the user's default folder. Trailing slashes are then removed,
    // since lstat would follow a link written as "link/" and parent_path would return the folder
    // itself.
    const std::string p = Aparar(pasta);
    pasta_ = p.empty() ? PastaAtualizacao() : fs::path(p);
    while (pasta_.has_relative_path() && !pasta_.has_filename()) pasta_ = pasta_.parent_path();
}

void TPastaAtualizacaoDisco::GarantirPasta() {
    // The folder and its missing parents are the user's alone.
    if (pasta_.has_parent_path()) CriarPastasAusentes(pasta_.parent_path());
    // An existing entry is accepted at this point, whatever it is; the checks below decide whether
    // it can serve.
    if (::mkdir(pasta_.c_str(), 0700) != 0 && errno != EEXIST)
        FalhaArquivo("nao foi possivel criar", pasta_, errno);
    struct stat st {};
    // lstat does not follow links, so a link in the folder's place fails the directory test even
    // when it points to a directory.
    if (::lstat(pasta_.c_str(), &st) != 0) FalhaArquivo("nao foi possivel abrir", pasta_, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw EAtualizacao("A pasta de atualizacao nao pertence ao usuario: " + pasta_.string());
    // A folder that already existed may be open to others, for example with 0755, and is narrowed
    // to 0700. This comes after the ownership test, so another user's folder is never altered.
    if ((st.st_mode & 0777) != 0700 && ::chmod(pasta_.c_str(), 0700) != 0)
        FalhaArquivo("nao foi possivel proteger", pasta_, errno);
}

fs::path TPastaAtualizacaoDisco::Caminho(std::string_view versao) {
    return pasta_ / NomeDoInstalador(versao);
}

bool TPastaAtualizacaoDisco::Existe(std::string_view versao) {
    // Answers false for an invalid version, where Caminho would raise.
    if (!VersaoValida(versao)) return false;
    std::error_code ec;
    return fs::is_regular_file(Caminho(versao), ec);
}

fs::path TPastaAtualizacaoDisco::GravarPendente(std::string_view versao, const TBytes& conteudo) {
    // The name is built first, so an invalid version raises before the folder is touched. A
    // pending file left by an interrupted download is then removed.
    const fs::path pendente = pasta_ / (NomeDoInstalador(versao) + SufixoPendente);
    GarantirPasta();
    ::unlink(pendente.c_str());
    GravarArquivoNovo(pendente, conteudo);
    return pendente;
}

fs::path TPastaAtualizacaoDisco::Confirmar(std::string_view versao, const fs::path& pendente) {
    const fs::path destino = Caminho(versao);
    // Both names lie in the same folder, so the rename is a single step: the installer's name
    // never shows a half-written file, and an earlier installer of that version is replaced.
    if (::rename(pendente.c_str(), destino.c_str()) != 0)
        FalhaArquivo("nao foi possivel renomear", pendente, errno);
    return destino;
}

void TPastaAtualizacaoDisco::Gravar(std::string_view versao, const TBytes& conteudo, fs::path& caminho) {
    caminho = Confirmar(versao, GravarPendente(versao, conteudo));
}

void TPastaAtualizacaoDisco::Remover(std::string_view versao) {
    // Removes both the final and the pending name; a file that does not exist is ignored.
    const fs::path c = Caminho(versao);
    ::unlink(c.c_str());
    ::unlink((c.string() + SufixoPendente).c_str());
}

void TPastaAtualizacaoDisco::ManterSomente(std::string_view versao) {
    // Built before the loop, so an invalid version raises with nothing deleted.
    const std::string manter = Minusculas(NomeDoInstalador(versao));
    std::error_code ec;
    for (fs::directory_iterator it(pasta_, ec), fim; !ec && it != fim; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (nome.rfind(PrefixoInstalador, 0) != 0 || nome.size() < 4 ||
            Minusculas(nome.substr(nome.size() - 4)) != ".exe")
            continue;
        // Kept apart from ec, because an error about one entry's type must not end the walk.
        std::error_code ecTipo;
        if (it->is_directory(ecTipo) || Minusculas(nome) == manter) continue;
        ::unlink(it->path().c_str());
    }
}

// ---- Download ----

std::string TextoAssinaturaRelease(std::string_view versao, std::string_view arquitetura,
                                   std::string_view sha256) {
    // Ties the signature to version, architecture and content together, so one made for another
    // version or architecture does not verify. The signer must build exactly this text, as in
    // "quenvar-release-v1|2.4.1|x64|" followed by the hash in lower case.
    return "quenvar-release-v1|" + std::string(versao) + "|" + std::string(arquitetura) + "|" +
           Minusculas(sha256);
}

// Empty key parts select the built-in release key, and an empty architecture that of the program.
// Baixar uses http, cripto and pasta without testing them, so they must not be null; a missing
// verificador is reported as a failure.
TAtualizador::TAtualizador(std::shared_ptr<IHttpClient> http, std::shared_ptr<ICripto> cripto,
                           std::shared_ptr<IPastaAtualizacao> pasta,
                           std::shared_ptr<IVerificadorAssinatura> verificador, std::string editoraEsperada,
                           std::string modulo, std::string expoente, std::string arquitetura)
    : http_(std::move(http)),
      cripto_(std::move(cripto)),
      pasta_(std::move(pasta)),
      verificador_(std::move(verificador)),
      editoraEsperada_(std::move(editoraEsperada)),
      modulo_(modulo.empty() ? ModuloRelease : std::move(modulo)),
      expoente_(expoente.empty() ? ExpoenteRelease : std::move(expoente)),
      arquitetura_(arquitetura.empty() ? ArquiteturaDoPrograma() : std::move(arquitetura)) {}

bool TAtualizador::VerificarAssinaturaRelease(std::string_view versao, std::string_view hash,
                                              std::string_view assinatura) {
    const std::string ass = Aparar(assinatura);
    if (ass.empty()) return false;
    // VerificarRs256 receives the digest, not the text, so the hashing is done here.
    const TBytes digest = cripto_->Sha256(TextoParaBytes(TextoAssinaturaRelease(versao, arquitetura_, hash)));
    return VerificarRs256(Base64UrlDecodificar(modulo_), Base64UrlDecodificar(expoente_), digest,
                          Base64UrlDecodificar(ass));
}

TResultadoDownload TAtualizador::Baixar(std::string_view versao, std::string_view url,
                                        std::string_view sha256, int64_t bytesEsperados,
                                        std::string_view assinatura) {
    TResultadoDownload r;
    auto falha = [&r](std::string erro) {
        r.Erro = std::move(erro);
        return r;
    };
    // Every check that needs no bytes runs before any request.
    if (!VersaoValida(versao)) return falha("versao invalida: " + std::string(versao));
    if (Minusculas(url.substr(0, 8)) != "https://") return falha("endereco do instalador nao e https");
    if (sha256.size() != 64) return falha("manifesto sem sha256 do instalador");
    if (!verificador_) return falha("sem verificador de assinatura");
    if (Aparar(assinatura).empty()) return falha("manifesto sem assinatura de release");

    // The body is taken while it arrives and the transfer stops at the
    // first byte past the limit, so a hostile server cannot fill the memory.
    TBytes corpo;
    // The announced size is only a hint for the allocation, and one above the limit reserves
    // nothing.
    if (bytesEsperados > 0 && bytesEsperados <= limite_) corpo.reserve(static_cast<size_t>(bytesEsperados));
    bool acimaDoLimite = false;
    const TRespostaHttp resposta =
        http_->Receber(std::string(url), CriarCabecalhos({{"Accept", "application/octet-stream"}}),
                       [&](const uint8_t* dados, size_t tamanho) {
                           // The body never exceeds the limit, so the subtraction cannot wrap, and
                           // comparing with the remaining room avoids an overflowing sum. With a
                           // limit of 100 and 90 bytes held, a block of 11 stops the transfer and
                           // none of it is kept.
                           if (tamanho > static_cast<uint64_t>(limite_) - corpo.size()) {
                               acimaDoLimite = true;
                               return false;
                           }
                           corpo.insert(corpo.end(), dados, dados + tamanho);
                           return true;
                       });
    if (!resposta.Sucesso()) return falha("download devolveu " + std::to_string(resposta.Status));
    // The very first block may already pass the limit and leave the body empty; the flag keeps
    // that from being reported as an empty download.
    if (corpo.empty() && !acimaDoLimite) return falha("download vazio");
    if (acimaDoLimite) return falha("instalador acima do limite de sanidade");
    const int64_t tamanho = static_cast<int64_t>(corpo.size());
    // An expected size of zero or less means that none is known, and the comparison is skipped.
    if (bytesEsperados > 0 && tamanho != bytesEsperados)
        return falha("tamanho divergente: " + std::to_string(tamanho) + ", esperado " +
                     std::to_string(bytesEsperados));
    const std::string hash = BytesParaHex(cripto_->Sha256(corpo));
    if (hash != Minusculas(sha256)) return falha("sha256 divergente");
    // The signature is checked against the hash computed from the received bytes.
    if (!VerificarAssinaturaRelease(versao, hash, assinatura)) return falha("assinatura de release invalida");

    // The bytes go to a pending file; only a file that passed every check
    // takes the installer's name.
    const fs::path pendente = pasta_->GravarPendente(versao, corpo);
    std::error_code ec;
    // The write succeeded, so a file missing now was taken by something else, and the message says
    // so instead of reporting a bad signature.
    if (!fs::is_regular_file(pendente, ec))
        return falha("o instalador foi removido logo apos ser gravado — provavelmente um antivirus");
    std::string motivo;
    // The verifier needs a file on disk, hence the pending name; when it refuses, the file is
    // deleted and never gets the installer's name.
    if (!verificador_->Verificar(pendente.string(), editoraEsperada_, motivo)) {
        pasta_->Remover(versao);
        return falha("assinatura recusada: " + motivo);
    }
    const fs::path final = pasta_->Confirmar(versao, pendente);
    if (!pasta_->Existe(versao))
        return falha("o instalador foi removido logo apos ser gravado — provavelmente um antivirus");
    // Older installers go only once the new one is in place, so a failed download leaves them as
    // they were.
    pasta_->ManterSomente(versao);
    r.Ok = true;
    r.Caminho = final.string();
    return r;
}

}  // namespace quenvar
