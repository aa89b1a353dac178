#pragma once
// The vault keychain: one random 32-byte master key kept only in wrapped
// form, once under the vault password and once under the recovery code, each
// wrap an envelope of PBKDF2-HMAC-SHA256 and AES-256-GCM. The document lives
// in the text store (the vault passes the key "chaveiro.json"). Changing
// either secret re-wraps only its own envelope, so the master key, and every
// backup made with it, stays the same.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cripto/intf.hpp"
#include "infra/armazem.hpp"

namespace quenvar {

// One wrapped copy of the master key.
struct TEnvelope {
    TBytes Sal;
    TBytes Nonce;
    TBytes Cifrado;
    TBytes Tag;
    int64_t Iteracoes = 600000;
};

// Salt present, 12-byte nonce, 32-byte ciphertext and 16-byte tag.
bool EnvelopeValido(const TEnvelope& envelope);

// Opening a vault that has not been set up on this machine ("E-COFRE-001").
class ESemChaveiro : public ECripto {
  public:
    explicit ESemChaveiro(const std::string& mensagem) : ECripto("E-COFRE-001", mensagem) {}
};

// Setting up a vault a second time ("E-COFRE-001").
class EChaveiroExistente : public ECripto {
  public:
    explicit EChaveiroExistente(const std::string& mensagem) : ECripto("E-COFRE-001", mensagem) {}
};

class TChaveiro {
  public:
    static constexpr int IteracoesNovas = 600000;
    // Bounds of the iteration count accepted from a stored envelope.
    static constexpr int64_t IteracoesMinimas = 1;
    static constexpr int64_t IteracoesMaximas = 10000000;
    // Marks a stored count that is not a whole number; refused on opening.
    static constexpr int64_t IteracoesIlegiveis = INT64_MIN;

    // Keeps the three; nothing is read yet.
    TChaveiro(std::shared_ptr<IArmazemTexto> armazem, std::shared_ptr<ICripto> cripto, std::string chave);

    // True when a password envelope is stored. Raises when the stored document
    // cannot be read or is damaged: a keychain is "not configured" only when
    // nothing is stored.
    bool Configurado();
    // True when the stored document loads and its recovery envelope is whole
    // and usable, so that the recovery code can still open the vault even
    // when the password envelope is damaged. Never raises.
    bool RecuperacaoIntacta();
    // Creates the keychain and returns the recovery code to show the user.
    // quando is the creation moment (days since 30 December 1899). This and
    // the two changes below re-read the stored keychain and write it as one
    // unit of the store, so that a keychain another running copy made or
    // changed meanwhile is never overwritten.
    std::string Configurar(const std::string& senha, double quando);
    // The 32-byte master key; the caller wipes it with ApagarBytes.
    TBytes AbrirComSenha(const std::string& senha);
    TBytes AbrirComCodigo(const std::string& codigo);
    // Re-wraps the password envelope; the recovery envelope is untouched.
    void TrocarSenha(const std::string& atual, const std::string& nova);
    // Re-wraps the recovery envelope with a new code, which it returns; the
    // old code stops working.
    std::string NovoCodigoRecuperacao(const std::string& senha);
    // "yyyy-mm-ddThh:nn:ss"; read after a load.
    const std::string& CriadoEm() const { return criadoEm_; }

  private:
    void Carregar();
    // Forgets what was loaded and reads the stored document again: a change
    // starts from what another running copy may have stored meanwhile.
    void Reler();
    void Esquecer();
    // Runs a change of the stored keychain as one unit of the store; when it
    // fails, the fields are forgotten so that the next use reads the store.
    void AlterarNoArmazem(const std::function<void()>& alterar);
    std::string ConfigurarNoArmazem(const std::string& senha, double quando);
    void Salvar(const TEnvelope& senha, const TEnvelope& recuperacao, const std::string& criadoEm);
    TEnvelope Envelopar(const TBytes& chaveMestra, const std::string& segredo);
    TBytes Desenvelopar(const TEnvelope& envelope, const std::string& segredo);

    std::shared_ptr<IArmazemTexto> Armazem;
    std::shared_ptr<ICripto> Cripto;
    std::string Chave;
    TEnvelope Senha;
    TEnvelope Recuperacao;
    std::string criadoEm_;
    bool Carregado = false;
    // Something is stored under Chave (its text is not blank).
    bool presente_ = false;
    // The error of a failed load, raised again by every later operation.
    std::optional<ECripto> falhaCarga_;
};

// The upper-case grouped form of a well-formed recovery code; any other text
// trimmed.
std::string CodigoCanonico(std::string_view texto);

}  // namespace quenvar
