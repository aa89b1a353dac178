/*
 * Tests the checking of signed tokens from the smallest step to the whole. Base64url decoding,
 * reading a JWKS key set, the raw RS256 check and splitting a token are tested apart, and
 * VerificarJws then joins them with the expiry check. Tokens are signed on the spot with two fixed
 * RSA keys, which the TJws fixture shares among its tests. Expiry compares a local time with UTC
 * seconds, so tests that depend on the hour hold a TFusoFixo while they run.
 */
#include "sync/jws.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "atualizacao/chaves_teste.hpp"
#include "cripto/openssl.hpp"
#include "domain/tipos.hpp"

namespace quenvar {
namespace {

namespace t = teste;

// A fixed time zone three hours behind UTC, without daylight saving, so that
// the local-to-UTC step is exercised the same way on every machine.
class TFusoFixo {
  public:
    TFusoFixo() {
        const char* atual = getenv("TZ");
        // The value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv. The flag tells a variable that was unset from one that was empty, so the
        // destructor can restore either.
        if (atual) anterior_ = atual, tinha_ = true;
        // In POSIX notation a positive offset lies west of Greenwich, so BRT3 means UTC minus
        // three hours.
        setenv("TZ", "BRT3", 1);
        tzset();
    }
    ~TFusoFixo() {
        if (tinha_)
            setenv("TZ", anterior_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last read, so without tzset the restored value might not
        // reach later tests.
        tzset();
    }

  private:
    std::string anterior_;
    bool tinha_ = false;
};

// The result counts in days, which is why the tests write one second as 1.0 / 86400.
double Local(int ano, int mes, int dia, int hora, int min, int seg) {
    double v = 0;
    CodificarDataHora(ano, mes, dia, hora, min, seg, v);
    return v;
}

TEST(Base64Url, DecodificaEIgnoraPreenchimentoEQuebras) {
    struct Caso {
        const char* texto;
        TBytes bytes;
    };
    // "AQ" holds 12 bits: one byte comes out and the four left over are dropped. "-_8" stands for
    // 62, 63 and 60, whose 18 bits give FB, FF and two spare bits. Padding is skipped even in the
    // middle of the text.
    const Caso casos[] = {
        {"AQAB", {0x01, 0x00, 0x01}},
        {"AQAB==", {0x01, 0x00, 0x01}},
        {"AQ", {0x01}},
        {"A Q\r\nA=B", {0x01, 0x00, 0x01}},
        {"", {}},
        {"-_8", {0xFB, 0xFF}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Base64UrlDecodificar(c.texto), c.bytes);
    }
}

TEST(Base64Url, RecusaOAlfabetoPadrao) {
    for (const char* texto : {"AQ+B", "AQ/B", "AQ.B"}) {
        SCOPED_TRACE(texto);
        try {
            Base64UrlDecodificar(texto);
            ADD_FAILURE() << "nao recusou";
        } catch (const ECripto& e) {
            EXPECT_EQ(e.Codigo, "E-CRIPTO-002");
            // Each sample has its foreign character at index 2, and the message must name that
            // very character.
            EXPECT_EQ(std::string(e.what()), std::string("Caractere invalido em base64url: ") + texto[2]);
        }
    }
}

class TJws : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // release hands ownership to the static pointers, so the keys live for the whole suite and
        // TearDownTestSuite has to free them.
        chave_ = t::ChaveRsaFixa(0).release();
        outra_ = t::ChaveRsaFixa(1).release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(chave_);
        EVP_PKEY_free(outra_);
    }

    // The order matters: chave_ comes second, so a token that names "upd-1" needs a real search by
    // kid, and one without a kid meets the wrong key first.
    TChavesJwk Chaves() const {
        return LerJwks(R"({"keys":[)" + t::Jwk(outra_, "upd-outra") + "," + t::Jwk(chave_, "upd-1") + "]}");
    }

    TCriptoOpenSsl cripto_;
    static EVP_PKEY* chave_;
    static EVP_PKEY* outra_;
};

EVP_PKEY* TJws::chave_ = nullptr;
EVP_PKEY* TJws::outra_ = nullptr;

TEST_F(TJws, LerJwksGuardaSoChavesRsaLegiveis) {
    const std::string n = t::Base64Url(t::Modulo(chave_));
    struct Caso {
        const char* nome;
        std::string texto;
        std::vector<std::string> kids;
    };
    // A document of the wrong shape gives an empty list and no exception, and a bad entry is
    // skipped without losing those after it. Entries drop out for another kty, a "+" in n, a
    // missing e, or not being an object. A missing kty is accepted.
    const Caso casos[] = {
        {"nao-json", "isto nao e json", {}},
        {"raiz-array", "[]", {}},
        {"sem-keys", R"({"chaves":[]})", {}},
        {"keys-nao-array", R"({"keys":{}})", {}},
        {"ec-depois-rsa",
         R"({"keys":[)" + t::Jwk(chave_, "a", "EC") + "," + t::Jwk(chave_, "b") + "]}",
         {"b"}},
        {"n-com-mais",
         R"({"keys":[{"kid":"x","kty":"RSA","n":"ab+c","e":"AQAB"},)" + t::Jwk(chave_, "y") + "]}",
         {"y"}},
        {"sem-e", R"({"keys":[{"kid":"x","kty":"RSA","n":")" + n + R"("}, 7, "z"]})", {}},
        {"kty-vazio", R"({"keys":[{"kid":"k","n":")" + n + R"(","e":"AQAB"}]})", {"k"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TChavesJwk chaves = LerJwks(c.texto);
        std::vector<std::string> kids;
        for (const auto& k : chaves) kids.push_back(k.Kid);
        EXPECT_EQ(kids, c.kids);
    }
    const TChavesJwk uma = LerJwks(R"({"keys":[)" + t::Jwk(chave_, "upd-1") + "]}");
    ASSERT_EQ(uma.size(), 1u);
    EXPECT_EQ(uma[0].N, t::Modulo(chave_));
    EXPECT_EQ(uma[0].E, (TBytes{0x01, 0x00, 0x01}));
    EXPECT_EQ(uma[0].Alg, "RS256");
}

TEST_F(TJws, VerificarRs256ExigeHashDe32Bytes) {
    const std::string dados = "quenvar";
    const TBytes hash = cripto_.Sha256(TextoParaBytes(dados));
    const TBytes sig = t::AssinarRs256(chave_, dados);
    const TBytes n = t::Modulo(chave_), e = t::Expoente(chave_);
    EXPECT_TRUE(VerificarRs256(n, e, hash, sig));
    // Only exactly 32 bytes will do: a hash of 31 and one of 33 are both refused, although their
    // first 31 bytes are right.
    TBytes curto(hash.begin(), hash.end() - 1), longo = hash;
    longo.push_back(0);
    EXPECT_FALSE(VerificarRs256(n, e, curto, sig));
    EXPECT_FALSE(VerificarRs256(n, e, longo, sig));
    EXPECT_FALSE(VerificarRs256({}, e, hash, sig));
    EXPECT_FALSE(VerificarRs256(n, {}, hash, sig));
    EXPECT_FALSE(VerificarRs256(n, e, hash, {}));
    EXPECT_FALSE(VerificarRs256(t::Modulo(outra_), e, hash, sig));
    TBytes outroHash = hash;
    // Flips a single bit of the hash, which must be enough to make the signature fail.
    outroHash[0] ^= 1;
    EXPECT_FALSE(VerificarRs256(n, e, outroHash, sig));
}

TEST(SepararJws, TresPartesNaoVazias) {
    struct Caso {
        const char* token;
        bool ok;
        const char* cab;
        const char* corpo;
        const char* ass;
    };
    // The split happens at the first two points and the rest belongs to the signature, so
    // "a.b.c.d" is accepted with "c.d". With two points the parts are filled even if one is empty
    // and the result is false; with fewer, all three come back empty.
    const Caso casos[] = {
        {"a.b.c", true, "a", "b", "c"},
        {"a.b.c.d", true, "a", "b", "c.d"},
        {"a.b.", false, "a", "b", ""},
        {"a..c", false, "a", "", "c"},
        {"a.b", false, "", "", ""},
        // A bare JSON manifest splits at its version's points, and then
        // cannot be decoded (see the attack table).
        {"{\"versao\":\"1.0.0\"}", true, "{\"versao\":\"1", "0", "0\"}"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.token);
        // The outputs start with "x" so that a part left untouched would be noticed.
        std::string cab = "x", corpo = "x", ass = "x";
        EXPECT_EQ(SepararJws(c.token, cab, corpo, ass), c.ok);
        EXPECT_EQ(cab, c.cab);
        EXPECT_EQ(corpo, c.corpo);
        EXPECT_EQ(ass, c.ass);
    }
}

TEST_F(TJws, TabelaDeAtaques) {
    TFusoFixo fuso;
    // exp 1767225600 is 2026-01-01 00:00:00 UTC, 2025-12-31 21:00:00 here.
    const double noLimite = Local(2025, 12, 31, 21, 0, 0);
    const std::string corpo = R"({"versao":"0.3.0","exp":1767225600})";
    const std::string cabBom = R"({"alg":"RS256","kid":"upd-1"})";
    const std::string bom = t::CriarJws(chave_, cabBom, corpo);
    std::string cab64, corpo64, ass64;
    SepararJws(bom, cab64, corpo64, ass64);
    // HMAC with the public modulus as secret: the classic key-confusion forgery.
    const std::string cabHs = t::Base64Url(std::string(R"({"alg":"HS256","kid":"upd-1"})"));
    // The signature part is taken over from the genuine token. The expected error names the
    // algorithm, so that check must come before the signature is looked at.
    const std::string hs = cabHs + "." + corpo64 + "." + ass64;

    struct Caso {
        const char* nome;
        std::string token;
        double agora;
        bool valido;
        const char* erro;
        const char* kid;
    };
    // The errors also fix the order of the checks: shape, header, algorithm, key, signature,
    // payload and expiry. The payload that is not JSON is properly signed, so it gets past the
    // signature and fails only afterwards. Kid is empty as long as the header could not be read
    // and is reported from then on, even for refused tokens. At the very second of exp the token
    // still counts as valid.
    const Caso casos[] = {
        {"genuino-no-segundo-do-exp", bom, noLimite, true, "", "upd-1"},
        {"genuino-com-espacos", "  " + bom + "\r\n", noLimite, true, "", "upd-1"},
        {"um-segundo-depois", bom, noLimite + 1.0 / 86400, false, "token expirado", "upd-1"},
        {"alg-none-sem-assinatura",
         t::Base64Url(std::string(R"({"alg":"none","kid":"upd-1"})")) + "." + corpo64 + ".", noLimite, false,
         "token malformado", ""},
        {"alg-none-com-assinatura",
         t::Base64Url(std::string(R"({"alg":"none","kid":"upd-1"})")) + "." + corpo64 + "." + ass64, noLimite,
         false, "algoritmo nao e RS256: none", "upd-1"},
        {"hs256", hs, noLimite, false, "algoritmo nao e RS256: HS256", "upd-1"},
        {"rs256-minusculo", t::CriarJws(chave_, R"({"alg":"rs256","kid":"upd-1"})", corpo), noLimite, false,
         "algoritmo nao e RS256: rs256", "upd-1"},
        {"sem-alg", t::CriarJws(chave_, R"({"kid":"upd-1"})", corpo), noLimite, false,
         "algoritmo nao e RS256: ", "upd-1"},
        {"kid-desconhecido", t::CriarJws(chave_, R"({"alg":"RS256","kid":"upd-9"})", corpo), noLimite, false,
         "chave desconhecida", "upd-9"},
        {"forjado-com-outra-chave", t::CriarJws(outra_, cabBom, corpo), noLimite, false,
         "assinatura nao confere", "upd-1"},
        {"payload-trocado", cab64 + "." + t::Base64Url(std::string(R"({"versao":"9.9.9"})")) + "." + ass64,
         noLimite, false, "assinatura nao confere", "upd-1"},
        {"quatro-partes", bom + ".x", noLimite, false, "token ilegivel", ""},
        {"json-sem-assinatura", corpo, noLimite, false, "token ilegivel", ""},
        {"json-sem-pontos", R"({"versao":1})", noLimite, false, "token malformado", ""},
        {"vazio", "   ", noLimite, false, "token vazio", ""},
        {"cabecalho-nao-json", t::Base64Url(std::string("nao json")) + "." + corpo64 + "." + ass64, noLimite,
         false, "cabecalho ilegivel", ""},
        {"payload-nao-json", t::CriarJws(chave_, cabBom, "nao json"), noLimite, false, "payload ilegivel",
         "upd-1"},
    };
    const TChavesJwk chaves = Chaves();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TResultadoJws r = VerificarJws(c.token, chaves, cripto_, c.agora);
        EXPECT_EQ(r.Valido, c.valido);
        EXPECT_EQ(r.Erro, c.erro);
        EXPECT_EQ(r.Kid, c.kid);
        // Corpo is filled only for a valid token, so a caller cannot pick up unverified content by
        // overlooking Valido.
        EXPECT_EQ(r.Corpo, c.valido ? corpo : "");
    }
}

TEST_F(TJws, SemKidUsaAPrimeiraChaveESemExpNuncaExpira) {
    const std::string corpo = R"({"versao":"0.3.0"})";
    const TChavesJwk soBoa = LerJwks(R"({"keys":[)" + t::Jwk(chave_, "upd-1") + "]}");
    // A date this far ahead would exceed any ordinary exp, so success shows that no expiry was
    // applied.
    const double longe = Local(2999, 1, 1, 0, 0, 0);
    EXPECT_TRUE(VerificarJws(t::CriarJws(chave_, R"({"alg":"RS256"})", corpo), soBoa, cripto_, longe).Valido);
    // Without kid the first key of the set is the one tried, not any key.
    const TResultadoJws r =
        VerificarJws(t::CriarJws(chave_, R"({"alg":"RS256"})", corpo), Chaves(), cripto_, longe);
    EXPECT_FALSE(r.Valido);
    EXPECT_EQ(r.Erro, "assinatura nao confere");
    // With an empty set there is no first key to fall back on, and the error is the same as for an
    // unknown kid.
    EXPECT_EQ(VerificarJws(t::CriarJws(chave_, R"({"alg":"RS256"})", corpo), {}, cripto_, longe).Erro,
              "chave desconhecida");
    // A non-numeric or non-positive exp imposes nothing.
    for (const char* p : {R"({"exp":"1"})", R"({"exp":0})", R"({"exp":-5})", "[1,2]"}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(VerificarJws(t::CriarJws(chave_, R"({"alg":"RS256"})", p), soBoa, cripto_, longe).Valido);
    }
}

TEST(SegundosUtcDeLocal, ConverteHoraLocalParaUtc) {
    TFusoFixo fuso;
    // 21:00 local plus three hours is midnight UTC of the next day, the same instant as the exp in
    // the table above.
    EXPECT_EQ(SegundosUtcDeLocal(Local(2025, 12, 31, 21, 0, 0)), 1767225600);
    EXPECT_EQ(SegundosUtcDeLocal(Local(1969, 12, 31, 21, 0, 0)), 0);
    // Rounded to the nearest second.
    EXPECT_EQ(SegundosUtcDeLocal(Local(1969, 12, 31, 21, 0, 0) + 0.6 / 86400), 1);
}

}  // namespace
}  // namespace quenvar
