/*
 * Turns the OpenSSL EVP calls into byte-vector operations that either return a complete result or
 * throw. Arguments whose length the library cannot see are checked first. The two GCM directions
 * then share one path: open a keyed context, feed the associated data, feed the text, finish, and
 * read or check the tag. That order is fixed by the GCM mode. Handles live in smart pointers, so
 * the throwing helpers can leave at any step without leaking.
 */
#include "cripto/openssl.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace quenvar {

namespace {

// The text names both causes because a failed GCM tag looks the same for a wrong key and for
// changed data.
const char* const MensagemTagInvalida =
    "A verificacao de integridade falhou. A senha pode estar errada, ou o arquivo pode ter sido alterado ou "
    "truncado.";

// The library's calls take int lengths; longer buffers go in slices.
constexpr size_t MaximoPorChamada = size_t{1} << 30;

// Reports the oldest queued error, then empties the queue so that leftovers are not blamed on a
// later call. When a caller's own check fails and the library queued nothing, the number shown is
// 0x00000000.
[[noreturn]] void FalhaBiblioteca(const char* operacao) {
    const unsigned long erro = ERR_get_error();
    ERR_clear_error();
    char mensagem[160];
    std::snprintf(mensagem, sizeof mensagem, "%s falhou na criptografia do OpenSSL (erro 0x%.8lX).", operacao,
                  erro & 0xFFFFFFFFUL);
    throw ECripto("E-CRIPTO-001", mensagem);
}

// OpenSSL signals failure with 0 and, in some calls, with negative numbers, so the test is for
// exactly 1 and not for nonzero.
void Verificar(int resultado, const char* operacao) {
    if (resultado != 1) FalhaBiblioteca(operacao);
}

[[noreturn]] void ArgumentoInvalido(const std::string& mensagem) {
    throw ECripto("E-CRIPTO-002", mensagem);
}

// modelo must hold exactly one %d, because the compiler cannot check a format passed as a
// variable. Text beyond 159 characters is cut.
std::string Formatar(const char* modelo, int a) {
    char texto[160];
    std::snprintf(texto, sizeof texto, modelo, a);
    return texto;
}

// One deleter with three overloads, so each unique_ptr over an OpenSSL handle picks the matching
// free function by pointer type.
struct TLiberarCtx {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
using TCifraCtx = std::unique_ptr<EVP_CIPHER_CTX, TLiberarCtx>;

// The library receives only a pointer to the nonce, so a shorter vector would make it read past
// the end.
void ValidarNonce(const TBytes& nonce) {
    if (nonce.size() != static_cast<size_t>(ICripto::TamanhoNonce)) {
        ArgumentoInvalido(Formatar("O nonce do GCM precisa ter %d bytes.", ICripto::TamanhoNonce));
    }
}

// Validates the key and prepares an AES-256-GCM context with key and nonce.
TCifraCtx AbrirChaveAes(const TBytes& chave, const TBytes& nonce, bool cifrar) {
    // The same reason holds for the key: the cipher reads 32 bytes from the pointer whatever the
    // vector's size.
    if (chave.size() != static_cast<size_t>(ICripto::TamanhoChave)) {
        char texto[160];
        std::snprintf(texto, sizeof texto, "A chave AES precisa ter %d bytes, veio com %zu.",
                      ICripto::TamanhoChave, chave.size());
        ArgumentoInvalido(texto);
    }
    TCifraCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) FalhaBiblioteca("Abertura do provedor AES");
    const auto iniciar = cifrar ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // Initialisation takes two steps. The cipher is chosen first without key or nonce, because the
    // nonce length can be set only on a context that has a cipher and must be set before the nonce
    // is loaded.
    Verificar(iniciar(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "Selecao do modo GCM");
    Verificar(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, ICripto::TamanhoNonce, nullptr),
              "Selecao do modo GCM");
    // A null cipher here keeps the one already selected and adds only key and nonce.
    Verificar(iniciar(ctx.get(), nullptr, nullptr, chave.data(), nonce.data()), "Importacao da chave");
    return ctx;
}

// Feeds the associated data (saida null) or the text through the context.
void Processar(EVP_CIPHER_CTX* ctx, bool cifrar, const TBytes& entrada, uint8_t* saida,
               const char* operacao) {
    const auto atualizar = cifrar ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    size_t feito = 0;
    // An input of 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB, each of which fits an int. An
    // empty input makes no call at all, so its possibly null data pointer never reaches the
    // library.
    while (feito < entrada.size()) {
        const size_t pedaco = std::min(MaximoPorChamada, entrada.size() - feito);
        int escrito = 0;
        Verificar(atualizar(ctx, saida ? saida + feito : nullptr, &escrito, entrada.data() + feito,
                            static_cast<int>(pedaco)),
                  operacao);
        // GCM works as a stream and holds nothing back, so each slice of text must yield as many
        // bytes as it took. The offset into saida relies on this.
        if (saida && static_cast<size_t>(escrito) != pedaco) FalhaBiblioteca(operacao);
        feito += pedaco;
    }
}

}  // namespace

TBytes TCriptoOpenSsl::BytesAleatorios(int quantidade) {
    // Checked before the cast below, where a negative count would become a huge size.
    if (quantidade <= 0) ArgumentoInvalido("Quantidade de bytes aleatorios tem de ser positiva.");
    TBytes bytes(static_cast<size_t>(quantidade));
    Verificar(RAND_bytes(bytes.data(), quantidade), "Geracao de aleatorios");
    return bytes;
}

// The caller must supply a nonce never used before with the same key; nothing here can detect a
// repeat, and a repeat breaks GCM's secrecy and integrity.
TBytes TCriptoOpenSsl::CifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& texto,
                                 const TBytes& aad, TBytes& tag) {
    ValidarNonce(nonce);
    TCifraCtx ctx = AbrirChaveAes(chave, nonce, true);
    TBytes cifrado(texto.size());
    TBytes novaTag(ICripto::TamanhoTag);
    Processar(ctx.get(), true, aad, nullptr, "Cifragem");
    Processar(ctx.get(), true, texto, cifrado.data(), "Cifragem");
    int escrito = 0;
    // The final call needs an output pointer although GCM has no padding to emit; a nonzero count
    // would mean ciphertext missing from the result.
    uint8_t resto[16];
    Verificar(EVP_EncryptFinal_ex(ctx.get(), resto, &escrito), "Cifragem");
    if (escrito != 0) FalhaBiblioteca("Cifragem");
    // The tag exists only after the final call, so this cannot move up.
    Verificar(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, ICripto::TamanhoTag, novaTag.data()),
              "Cifragem");
    // Assigned last, so a failure at an earlier step leaves the caller's tag as it was.
    tag = std::move(novaTag);
    return cifrado;
}

TBytes TCriptoOpenSsl::DecifrarGcm(const TBytes& chave, const TBytes& nonce, const TBytes& cifrado,
                                   const TBytes& aad, const TBytes& tag) {
    ValidarNonce(nonce);
    // The control call below reads 16 bytes from the tag, and a shortened tag would also weaken
    // the check, so other lengths are refused.
    if (tag.size() != static_cast<size_t>(ICripto::TamanhoTag)) {
        ArgumentoInvalido(Formatar("A tag do GCM precisa ter %d bytes.", ICripto::TamanhoTag));
    }
    TCifraCtx ctx = AbrirChaveAes(chave, nonce, false);
    // The plaintext is released only after the tag verifies; on any failure
    // what was decrypted so far is wiped.
    TBytes texto(cifrado.size());
    try {
        Processar(ctx.get(), false, aad, nullptr, "Decifragem");
        Processar(ctx.get(), false, cifrado, texto.data(), "Decifragem");
        // The control call takes a non-const pointer, hence a copy of the caller's tag.
        TBytes copiaTag = tag;
        Verificar(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, ICripto::TamanhoTag, copiaTag.data()),
                  "Decifragem");
        int escrito = 0;
        uint8_t resto[16];
        // This is where the tag is compared, so it must be set beforehand. Only a failure here
        // becomes ECriptoAutenticacao; the earlier steps raise E-CRIPTO-001.
        if (EVP_DecryptFinal_ex(ctx.get(), resto, &escrito) != 1) {
            // A mismatch is an expected outcome, and its queued error must not surface in a later,
            // unrelated failure.
            ERR_clear_error();
            throw ECriptoAutenticacao(MensagemTagInvalida);
        }
    } catch (...) {
        ApagarBytes(texto);
        throw;
    }
    return texto;
}

TBytes TCriptoOpenSsl::DerivarPbkdf2(const std::string& senha, const TBytes& sal, int iteracoes,
                                     int tamanho) {
    if (iteracoes < 1) ArgumentoInvalido("O numero de iteracoes tem de ser positivo.");
    if (tamanho < 1) ArgumentoInvalido("O tamanho da chave derivada tem de ser positivo.");
    // The library takes both lengths as int, so larger sizes would be truncated by the casts
    // below.
    if (senha.size() > static_cast<size_t>(INT_MAX) || sal.size() > static_cast<size_t>(INT_MAX)) {
        ArgumentoInvalido("A senha ou o sal passam do tamanho suportado.");
    }
    TBytes bytesSenha = TextoParaBytes(senha);
    // Wipes only this local copy; senha itself remains the caller's to erase.
    TApagarAoSair apagarSenha(bytesSenha);
    std::unique_ptr<EVP_MD, TLiberarCtx> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!md) FalhaBiblioteca("Abertura do provedor HMAC-SHA256");
    TBytes chave(static_cast<size_t>(tamanho));
    // data() of an empty vector may be null, so an empty password or salt passes this byte's
    // address with length zero.
    static const uint8_t vazio = 0;
    const int ok =
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(bytesSenha.empty() ? &vazio : bytesSenha.data()),
                          static_cast<int>(bytesSenha.size()), sal.empty() ? &vazio : sal.data(),
                          static_cast<int>(sal.size()), iteracoes, md.get(), tamanho, chave.data());
    // The key has no scope guard because it is returned on success; it is therefore wiped by hand,
    // before the throw.
    if (ok != 1) {
        ApagarBytes(chave);
        FalhaBiblioteca("Derivacao PBKDF2");
    }
    return chave;
}

TBytes TCriptoOpenSsl::Sha256(const TBytes& dados) {
    std::unique_ptr<EVP_MD, TLiberarCtx> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    std::unique_ptr<EVP_MD_CTX, TLiberarCtx> ctx(EVP_MD_CTX_new());
    if (!md || !ctx) FalhaBiblioteca("Abertura do provedor SHA-256");
    Verificar(EVP_DigestInit_ex(ctx.get(), md.get(), nullptr), "Calculo de SHA-256");
    // Empty input skips the update, and the final call then gives the digest of zero bytes.
    if (!dados.empty())
        Verificar(EVP_DigestUpdate(ctx.get(), dados.data(), dados.size()), "Calculo de SHA-256");
    TBytes resumo(32);
    unsigned int escrito = 0;
    Verificar(EVP_DigestFinal_ex(ctx.get(), resumo.data(), &escrito), "Calculo de SHA-256");
    if (escrito != resumo.size()) FalhaBiblioteca("Calculo de SHA-256");
    return resumo;
}

}  // namespace quenvar
