#include "cofre/chaveiro.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cofre/codigo.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

namespace {

const char* const DadosAssociados = "quenvar/mk/v1";

const char* const MensagemIlegivel =
    "O chaveiro do cofre esta ilegivel. Nao mexa no arquivo: restaure uma copia dele antes de criar um novo, "
    "ou "
    "todo backup ja feito fica inacessivel.";
const char* const MensagemSenhaVazia = "A senha do cofre nao pode ser vazia.";

using TJson = nlohmann::ordered_json;

TJson EnvelopeParaJson(const TEnvelope& e) {
    TJson j;
    j["sal"] = BytesParaHex(e.Sal);
    j["nonce"] = BytesParaHex(e.Nonce);
    j["cifrado"] = BytesParaHex(e.Cifrado);
    j["tag"] = BytesParaHex(e.Tag);
    j["iteracoes"] = e.Iteracoes;
    return j;
}

// A member that is missing, not a string or not hexadecimal reads as empty,
// which leaves the envelope invalid: one damaged envelope must not keep the
// other one from opening.
TBytes HexDoMembro(const TJson& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    if (it == objeto.end() || !it->is_string()) return {};
    try {
        return HexParaBytes(it->get<std::string>());
    } catch (const ECripto&) {
        return {};
    }
}

// The stored count as it is, so that opening can refuse it when out of range.
// A count that is not a whole number (a fraction, a text, null) cannot be
// trusted either: it must not silently become the default and then pass for
// a wrong password.
int64_t IteracoesDoMembro(const TJson& valor) {
    if (valor.is_number_unsigned()) {
        // A count beyond 64 bits is as unacceptable as any other out of range.
        return valor.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : valor.get<int64_t>();
    }
    if (valor.is_number_integer()) return valor.get<int64_t>();
    if (valor.is_number_float()) {
        const double d = valor.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18) return static_cast<int64_t>(d);
    }
    return TChaveiro::IteracoesIlegiveis;
}

TEnvelope JsonParaEnvelope(const TJson& documento, const char* chave) {
    TEnvelope e;
    const auto it = documento.find(chave);
    if (it == documento.end() || !it->is_object()) return e;
    e.Sal = HexDoMembro(*it, "sal");
    e.Nonce = HexDoMembro(*it, "nonce");
    e.Cifrado = HexDoMembro(*it, "cifrado");
    e.Tag = HexDoMembro(*it, "tag");
    const auto iteracoes = it->find("iteracoes");
    if (iteracoes != it->end()) e.Iteracoes = IteracoesDoMembro(*iteracoes);
    return e;
}

std::string FormatarMomento(double quando) {
    int ano, mes, dia, hora, minuto, segundo;
    DecodificarDataHora(quando, ano, mes, dia, hora, minuto, segundo);
    char texto[40];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
    return texto;
}

}  // namespace

bool EnvelopeValido(const TEnvelope& envelope) {
    return !envelope.Sal.empty() && envelope.Nonce.size() == static_cast<size_t>(ICripto::TamanhoNonce) &&
           envelope.Cifrado.size() == static_cast<size_t>(ICripto::TamanhoChave) &&
           envelope.Tag.size() == static_cast<size_t>(ICripto::TamanhoTag);
}

std::string CodigoCanonico(std::string_view texto) {
    if (!CodigoRecuperacaoValido(texto)) return Aparar(texto);
    TBytes bytes = LerCodigoRecuperacao(texto);
    TApagarAoSair apagar(bytes);
    return FormatarCodigoRecuperacao(bytes);
}

TChaveiro::TChaveiro(std::shared_ptr<IArmazemTexto> armazem, std::shared_ptr<ICripto> cripto,
                     std::string chave)
    : Armazem(std::move(armazem)), Cripto(std::move(cripto)), Chave(std::move(chave)) {}

void TChaveiro::Carregar() {
    if (Carregado) {
        if (falhaCarga_) throw *falhaCarga_;
        return;
    }
    // Set first, so that a failed load is not repeated by the same object.
    Carregado = true;
    std::string texto;
    try {
        texto = Armazem->Ler(Chave);
    } catch (const std::exception& e) {
        falhaCarga_.emplace("E-COFRE-001",
                            std::string("O chaveiro do cofre nao pode ser lido agora: ") + e.what());
        throw *falhaCarga_;
    }
    if (Aparar(texto).empty()) return;
    presente_ = true;
    TJson documento;
    try {
        documento = TJson::parse(texto);
    } catch (const nlohmann::json::exception&) {
        falhaCarga_.emplace("E-COFRE-001", MensagemIlegivel);
        throw *falhaCarga_;
    }
    if (!documento.is_object()) {
        falhaCarga_.emplace("E-COFRE-001", "O chaveiro do cofre esta ilegivel.");
        throw *falhaCarga_;
    }
    const auto versao = documento.find("versao");
    if (versao != documento.end() && versao->is_number() && versao->get<double>() > 1) {
        falhaCarga_.emplace(
            "E-COFRE-002",
            "Este chaveiro foi criado por uma versao mais nova do Quenvar. Atualize o aplicativo para "
            "continuar.");
        throw *falhaCarga_;
    }
    const auto criado = documento.find("criado_em");
    criadoEm_ = criado != documento.end() && criado->is_string() ? criado->get<std::string>() : std::string();
    Senha = JsonParaEnvelope(documento, "senha");
    Recuperacao = JsonParaEnvelope(documento, "recuperacao");
}

void TChaveiro::Salvar(const TEnvelope& senha, const TEnvelope& recuperacao, const std::string& criadoEm) {
    TJson documento;
    documento["versao"] = 1;
    documento["criado_em"] = criadoEm;
    documento["kdf"] = "PBKDF2-HMAC-SHA256";
    documento["cifra"] = "AES-256-GCM";
    documento["senha"] = EnvelopeParaJson(senha);
    documento["recuperacao"] = EnvelopeParaJson(recuperacao);
    Armazem->Gravar(Chave, documento.dump(2));
}

TEnvelope TChaveiro::Envelopar(const TBytes& chaveMestra, const std::string& segredo) {
    TEnvelope e;
    e.Iteracoes = IteracoesNovas;
    e.Sal = Cripto->BytesAleatorios(16);
    e.Nonce = Cripto->BytesAleatorios(12);
    TBytes k = Cripto->DerivarPbkdf2(segredo, e.Sal, IteracoesNovas, 32);
    TApagarAoSair apagar(k);
    e.Cifrado = Cripto->CifrarGcm(k, e.Nonce, chaveMestra, TextoParaBytes(DadosAssociados), e.Tag);
    return e;
}

TBytes TChaveiro::Desenvelopar(const TEnvelope& envelope, const std::string& segredo) {
    if (!EnvelopeValido(envelope)) {
        // A document is stored but this envelope is damaged: the vault exists
        // and must not look as if it had never been set up.
        if (presente_) throw ECripto("E-COFRE-001", MensagemIlegivel);
        throw ESemChaveiro("Este cofre ainda nao foi configurado nesta maquina.");
    }
    if (envelope.Iteracoes == IteracoesIlegiveis) {
        throw ECripto("E-COFRE-001",
                      "O chaveiro do cofre tem um numero de iteracoes ilegivel (deve ser um inteiro de 1 a "
                      "10000000). Restaure uma copia dele.");
    }
    if (envelope.Iteracoes < IteracoesMinimas || envelope.Iteracoes > IteracoesMaximas) {
        char texto[240];
        std::snprintf(
            texto, sizeof texto,
            "O chaveiro do cofre tem um numero de iteracoes fora do aceitavel (%lld; de %lld a %lld). "
            "Restaure uma copia dele.",
            static_cast<long long>(envelope.Iteracoes), static_cast<long long>(IteracoesMinimas),
            static_cast<long long>(IteracoesMaximas));
        throw ECripto("E-COFRE-001", texto);
    }
    TBytes k = Cripto->DerivarPbkdf2(segredo, envelope.Sal, static_cast<int>(envelope.Iteracoes), 32);
    TApagarAoSair apagar(k);
    return Cripto->DecifrarGcm(k, envelope.Nonce, envelope.Cifrado, TextoParaBytes(DadosAssociados),
                               envelope.Tag);
}

bool TChaveiro::Configurado() {
    Carregar();
    if (presente_ && !EnvelopeValido(Senha)) throw ECripto("E-COFRE-001", MensagemIlegivel);
    return EnvelopeValido(Senha);
}

bool TChaveiro::RecuperacaoIntacta() {
    try {
        Carregar();
    } catch (const std::exception&) {
        return false;
    }
    return EnvelopeValido(Recuperacao) && Recuperacao.Iteracoes >= IteracoesMinimas &&
           Recuperacao.Iteracoes <= IteracoesMaximas;
}

void TChaveiro::Esquecer() {
    Carregado = false;
    presente_ = false;
    falhaCarga_.reset();
    Senha = {};
    Recuperacao = {};
    criadoEm_.clear();
}

void TChaveiro::Reler() {
    Esquecer();
    Carregar();
}

void TChaveiro::AlterarNoArmazem(const std::function<void()>& alterar) {
    try {
        Armazem->Alterar(alterar);
    } catch (const ECripto&) {
        // The keychain's own refusal: nothing was changed, nor is forgotten.
        throw;
    } catch (...) {
        // The store rolled the change back: the fields may hold what is now
        // stored nowhere, and a master key kept nowhere must never be handed
        // out, so the next use reads the store again.
        Esquecer();
        throw;
    }
}

std::string TChaveiro::Configurar(const std::string& senha, double quando) {
    std::string codigo;
    AlterarNoArmazem([&] { codigo = ConfigurarNoArmazem(senha, quando); });
    return codigo;
}

std::string TChaveiro::ConfigurarNoArmazem(const std::string& senha, double quando) {
    try {
        Reler();
    } catch (const ECripto& e) {
        // A keychain that failed to load is never replaced by a new one; only
        // a newer version's keychain keeps its own advice.
        if (e.Codigo == "E-COFRE-002") throw;
        throw ECripto("E-COFRE-001", MensagemIlegivel);
    }
    if (EnvelopeValido(Senha)) {
        throw EChaveiroExistente(
            "Este cofre ja foi configurado. Criar outro tornaria ilegivel todo backup ja enviado.");
    }
    // Whatever is stored is never replaced: a new master key would leave
    // every earlier backup unreadable.
    if (presente_) throw ECripto("E-COFRE-001", MensagemIlegivel);
    if (Aparar(senha).empty()) throw ECripto("E-CRIPTO-002", MensagemSenhaVazia);

    TBytes m = Cripto->BytesAleatorios(32);
    TApagarAoSair apagarM(m);
    TBytes b = Cripto->BytesAleatorios(20);
    TApagarAoSair apagarB(b);
    const std::string codigo = FormatarCodigoRecuperacao(b);
    const std::string criadoEm = FormatarMomento(quando);
    const TEnvelope envelopeSenha = Envelopar(m, senha);
    const TEnvelope envelopeRecuperacao = Envelopar(m, codigo);
    // The fields change only after the document is stored, so a failed save
    // leaves no master key in use that is kept nowhere.
    Salvar(envelopeSenha, envelopeRecuperacao, criadoEm);
    Senha = envelopeSenha;
    Recuperacao = envelopeRecuperacao;
    criadoEm_ = criadoEm;
    presente_ = true;
    return codigo;
}

TBytes TChaveiro::AbrirComSenha(const std::string& senha) {
    Carregar();
    return Desenvelopar(Senha, senha);
}

TBytes TChaveiro::AbrirComCodigo(const std::string& codigo) {
    Carregar();
    std::string canonico = CodigoCanonico(codigo);
    try {
        TBytes m = Desenvelopar(Recuperacao, canonico);
        ApagarBytes(canonico);
        return m;
    } catch (...) {
        ApagarBytes(canonico);
        throw;
    }
}

void TChaveiro::TrocarSenha(const std::string& atual, const std::string& nova) {
    if (Aparar(nova).empty()) throw ECripto("E-CRIPTO-002", MensagemSenhaVazia);
    AlterarNoArmazem([&] {
        Reler();
        TBytes m = AbrirComSenha(atual);
        TApagarAoSair apagar(m);
        const TEnvelope envelope = Envelopar(m, nova);
        Salvar(envelope, Recuperacao, criadoEm_);
        Senha = envelope;
    });
}

std::string TChaveiro::NovoCodigoRecuperacao(const std::string& senha) {
    std::string codigo;
    AlterarNoArmazem([&] {
        Reler();
        TBytes m = AbrirComSenha(senha);
        TApagarAoSair apagarM(m);
        TBytes b = Cripto->BytesAleatorios(20);
        TApagarAoSair apagarB(b);
        codigo = FormatarCodigoRecuperacao(b);
        const TEnvelope envelope = Envelopar(m, codigo);
        Salvar(Senha, envelope, criadoEm_);
        Recuperacao = envelope;
    });
    return codigo;
}

}  // namespace quenvar
