/*
 * Decides whether a signed token is accepted against a set of public keys. VerificarJws splits the
 * token, decodes its parts, reads the header, picks a key, checks the signature through OpenSSL
 * and then compares the expiry; the first step that fails ends the run through Falha. LerJwks
 * prepares the key set beforehand with the same base64url decoder. The payload is parsed only
 * after its signature has matched, and its text reaches the caller only when the expiry check has
 * passed too, so the order of the steps matters.
 */
#include "sync/jws.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

namespace quenvar {

namespace {

using json = nlohmann::json;

// Gives the six-bit value, 0 to 63, of a character, or -1 outside the alphabet, which the decoder
// turns into an exception. The "+" and "/" of ordinary base64 are outside it.
int ValorBase64Url(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// An absent member and one of another type both read as empty, so callers test for emptiness only.
std::string TextoJson(const json& objeto, const char* membro) {
    auto it = objeto.find(membro);
    if (it == objeto.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Exceptions are off: bad JSON comes back as a discarded value, and the caller has to test for it
// before relying on the content.
json LerJson(std::string_view texto) {
    return json::parse(texto.begin(), texto.end(), nullptr, false);
}

// These deleters let unique_ptr release the OpenSSL objects on every return path, each with the
// free function that belongs to its type.
struct TLiberaPkey {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct TLiberaPkeyCtx {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct TLiberaBn {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
struct TLiberaParamBld {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct TLiberaParams {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

// The RSA public key made from its modulus and exponent.
std::unique_ptr<EVP_PKEY, TLiberaPkey> ChavePublicaRsa(const TBytes& modulo, const TBytes& expoente) {
    // BN_bin2bn reads the bytes as a big-endian number, the order in which a JWK stores N and E.
    std::unique_ptr<BIGNUM, TLiberaBn> n(BN_bin2bn(modulo.data(), static_cast<int>(modulo.size()), nullptr));
    std::unique_ptr<BIGNUM, TLiberaBn> e(
        BN_bin2bn(expoente.data(), static_cast<int>(expoente.size()), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, TLiberaParamBld> bld(OSSL_PARAM_BLD_new());
    if (!n || !e || !bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return nullptr;
    // The builder refers to n and e until this call, so both numbers must still be alive here.
    std::unique_ptr<OSSL_PARAM, TLiberaParams> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, TLiberaPkeyCtx> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    EVP_PKEY* chave = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &chave, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
    // The new key passes to the caller, who frees it through the pointer's deleter; a null pointer
    // stands for any failure above.
    return std::unique_ptr<EVP_PKEY, TLiberaPkey>(chave);
}

// Works on a copy of the result, so a Kid already read from the header survives in the failure
// while the payload text does not.
TResultadoJws Falha(TResultadoJws r, std::string erro) {
    r.Valido = false;
    r.Erro = std::move(erro);
    r.Corpo.clear();
    return r;
}

}  // namespace

bool ChaveJwkValida(const TChaveJwk& chave) {
    return !chave.N.empty() && !chave.E.empty() && (chave.Kty.empty() || chave.Kty == "RSA");
}

TBytes Base64UrlDecodificar(std::string_view texto) {
    TBytes saida;
    saida.reserve(texto.size() * 3 / 4 + 3);
    uint32_t acumulador = 0;
    int bits = 0;
    for (char c : texto) {
        if (c == '=' || c == '\r' || c == '\n' || c == ' ') continue;
        const int v = ValorBase64Url(c);
        if (v < 0) throw ECripto("E-CRIPTO-002", std::string("Caractere invalido em base64url: ") + c);
        // "TQ" shows the steps: T is 19 and Q is 16, giving 19 * 64 + 16 = 1232 in 12 bits;
        // shifting out the 4 spare bits leaves 77, the letter M. Spare bits at the end are
        // dropped. At most 12 bits are pending at a time, so what the shift pushes out of the 32
        // bits has already been written.
        acumulador = (acumulador << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            saida.push_back(static_cast<uint8_t>((acumulador >> bits) & 0xFF));
        }
    }
    return saida;
}

TChavesJwk LerJwks(std::string_view texto) {
    TChavesJwk chaves;
    const json raiz = LerJson(texto);
    if (!raiz.is_object()) return chaves;
    auto keys = raiz.find("keys");
    if (keys == raiz.end() || !keys->is_array()) return chaves;
    for (const json& item : *keys) {
        if (!item.is_object()) continue;
        TChaveJwk chave;
        chave.Kid = TextoJson(item, "kid");
        chave.Kty = TextoJson(item, "kty");
        chave.Alg = TextoJson(item, "alg");
        try {
            chave.N = Base64UrlDecodificar(TextoJson(item, "n"));
            chave.E = Base64UrlDecodificar(TextoJson(item, "e"));
        } catch (const ECripto&) {
            // A key that cannot be decoded is left out alone; the others in the set stay usable.
            continue;
        }
        // A missing "n" or "e" decoded to no bytes, and this test is what keeps such an entry out
        // of the set.
        if (ChaveJwkValida(chave)) chaves.push_back(std::move(chave));
    }
    return chaves;
}

bool VerificarRs256(const TBytes& modulo, const TBytes& expoente, const TBytes& hash,
                    const TBytes& assinatura) {
    // The input is the finished hash, not the signed text, so any length other than SHA-256's 32
    // bytes is refused before OpenSSL is called.
    if (modulo.empty() || expoente.empty() || assinatura.empty() || hash.size() != 32) return false;
    auto chave = ChavePublicaRsa(modulo, expoente);
    if (!chave) return false;
    std::unique_ptr<EVP_PKEY_CTX, TLiberaPkeyCtx> ctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, chave.get(), nullptr));
    // The padding and the digest must be set after verify_init and before the verification; the
    // digest's name is part of what a PKCS#1 v1.5 signature encodes.
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1)
        return false;
    // Exactly 1 is a valid signature; 0 and negative values are failures.
    return EVP_PKEY_verify(ctx.get(), assinatura.data(), assinatura.size(), hash.data(), hash.size()) == 1;
}

bool SepararJws(std::string_view token, std::string& cabecalho, std::string& corpo, std::string& assinatura) {
    // Clearing first means a token with too few dots leaves all three outputs empty, whatever they
    // held before.
    cabecalho.clear();
    corpo.clear();
    assinatura.clear();
    const size_t p1 = token.find('.');
    if (p1 == std::string_view::npos) return false;
    const size_t p2 = token.find('.', p1 + 1);
    if (p2 == std::string_view::npos) return false;
    cabecalho = token.substr(0, p1);
    corpo = token.substr(p1 + 1, p2 - p1 - 1);
    // "a.b.c.d" gives "c.d" here; VerificarJws then refuses it, since the decoder does not accept
    // a dot.
    assinatura = token.substr(p2 + 1);
    return !cabecalho.empty() && !corpo.empty() && !assinatura.empty();
}

int64_t SegundosUtcDeLocal(double agora) {
    // The local moment as seconds on the local clock, then read back through
    // the time-zone rules to the real UTC instant.
    constexpr int64_t diasAte1970 = 25569;
    // 25569.5 gives 43200, noon on 1 January 1970 by the local clock. On a machine three hours
    // behind UTC, mktime below turns that into 54000.
    const int64_t local = std::llround(agora * 86400.0) - diasAte1970 * 86400;
    const std::time_t comoUtc = static_cast<std::time_t>(local);
    std::tm campos{};
    gmtime_r(&comoUtc, &campos);
    // -1 makes mktime work out for itself whether daylight saving applied on that date.
    campos.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&campos));
}

TResultadoJws VerificarJws(std::string_view token, const TChavesJwk& chaves, ICripto& cripto, double agora) {
    TResultadoJws r;
    const std::string aparado = Aparar(token);
    if (aparado.empty()) return Falha(r, "token vazio");
    std::string parteCab, parteCorpo, parteAss;
    if (!SepararJws(aparado, parteCab, parteCorpo, parteAss)) return Falha(r, "token malformado");
    TBytes cab, corpo, assinatura;
    try {
        cab = Base64UrlDecodificar(parteCab);
        corpo = Base64UrlDecodificar(parteCorpo);
        assinatura = Base64UrlDecodificar(parteAss);
    } catch (const ECripto&) {
        return Falha(r, "token ilegivel");
    }
    const json cabecalho = LerJson(BytesParaTexto(cab));
    // Only text that is not JSON stops here. A header that is JSON but not an object leaves alg
    // empty and is refused by the algorithm test.
    if (cabecalho.is_discarded()) return Falha(r, "cabecalho ilegivel");
    std::string alg;
    if (cabecalho.is_object()) {
        r.Kid = TextoJson(cabecalho, "kid");
        alg = TextoJson(cabecalho, "alg");
    }
    // The algorithm is ours, not the token's: "none", HMAC and every other
    // spelling are refused before any key is looked at.
    if (alg != "RS256") return Falha(r, "algoritmo nao e RS256: " + alg);
    const TChaveJwk* chave = nullptr;
    for (const auto& c : chaves) {
        // A token without a kid takes the first key of the set; otherwise the first key with
        // exactly the same Kid is used, and no further key is tried if its signature fails.
        if (r.Kid.empty() || c.Kid == r.Kid) {
            chave = &c;
            break;
        }
    }
    if (!chave) return Falha(r, "chave desconhecida");
    // The signature covers the two encoded parts joined by a dot, so the text as received is
    // hashed, not the decoded bytes.
    const std::string entrada = parteCab + "." + parteCorpo;
    const TBytes hash = cripto.Sha256(TextoParaBytes(entrada));
    if (!VerificarRs256(chave->N, chave->E, hash, assinatura)) return Falha(r, "assinatura nao confere");
    const std::string textoCorpo = BytesParaTexto(corpo);
    const json payload = LerJson(textoCorpo);
    if (payload.is_discarded()) return Falha(r, "payload ilegivel");
    if (payload.is_object()) {
        auto exp = payload.find("exp");
        // An exp that is absent, not a number, or not above zero sets no time limit.
        if (exp != payload.end() && exp->is_number() && exp->get<double>() > 0) {
            const int64_t agoraUtc = SegundosUtcDeLocal(agora);
            if (static_cast<double>(agoraUtc) > exp->get<double>()) return Falha(r, "token expirado");
        }
    }
    r.Valido = true;
    r.Corpo = textoCorpo;
    return r;
}

}  // namespace quenvar
