#pragma once
// Test keys and signatures: fixed RSA keys, and made at test time PKCS#1 v1.5
// SHA-256 signatures, base64url texts, a small certificate authority with its
// leaf certificates, and a minimal PE file signed with osslsigncode. Nothing
// here is committed as a binary; every file goes into a temporary folder.

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "atualizacao/chaves_rsa_pem.hpp"

extern char** environ;

namespace quenvar::teste {

using TBytesTeste = std::vector<uint8_t>;

struct TLiberaChave {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct TLiberaCert {
    void operator()(X509* p) const { X509_free(p); }
};
using PChave = std::unique_ptr<EVP_PKEY, TLiberaChave>;
using PCert = std::unique_ptr<X509, TLiberaCert>;

inline std::string Base64Url(const TBytesTeste& dados) {
    static const char* alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string r;
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : dados) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            r += alfabeto[(acc >> bits) & 0x3F];
        }
    }
    if (bits > 0) r += alfabeto[(acc << (6 - bits)) & 0x3F];
    return r;
}

inline std::string Base64Url(const std::string& texto) {
    return Base64Url(TBytesTeste(texto.begin(), texto.end()));
}

// One of the five fixed test keys (0 to 4), each distinct from the others.
// Fixed rather than generated: making an RSA-2048 key takes seconds where the
// 32-bit build runs under an emulator, and each test runs in its own process.
inline PChave ChaveRsaFixa(size_t indice) {
    const std::string_view pem = ChavesRsaPem.at(indice);
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) throw std::runtime_error("BIO_new_mem_buf");
    PChave chave(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!chave) throw std::runtime_error("PEM_read_bio_PrivateKey");
    return chave;
}

inline TBytesTeste ParametroRsa(EVP_PKEY* chave, const char* nome) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(chave, nome, &bn) != 1) throw std::runtime_error("EVP_PKEY_get_bn_param");
    TBytesTeste r(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, r.data());
    BN_free(bn);
    return r;
}

inline TBytesTeste Modulo(EVP_PKEY* chave) {
    return ParametroRsa(chave, OSSL_PKEY_PARAM_RSA_N);
}
inline TBytesTeste Expoente(EVP_PKEY* chave) {
    return ParametroRsa(chave, OSSL_PKEY_PARAM_RSA_E);
}

// RSA PKCS#1 v1.5 signature with SHA-256 over the bytes.
inline TBytesTeste AssinarRs256(EVP_PKEY* chave, const std::string& dados) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t tam = 0;
    TBytesTeste sig;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave) == 1 &&
        EVP_DigestSign(ctx, nullptr, &tam, reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size()) == 1) {
        sig.resize(tam);
        if (EVP_DigestSign(ctx, sig.data(), &tam, reinterpret_cast<const unsigned char*>(dados.data()),
                           dados.size()) != 1)
            sig.clear();
        sig.resize(tam);
    }
    EVP_MD_CTX_free(ctx);
    if (sig.empty()) throw std::runtime_error("EVP_DigestSign");
    return sig;
}

// A compact JWS over the header and payload texts, signed with RS256.
inline std::string CriarJws(EVP_PKEY* chave, const std::string& cabecalho, const std::string& corpo) {
    const std::string entrada = Base64Url(cabecalho) + "." + Base64Url(corpo);
    return entrada + "." + Base64Url(AssinarRs256(chave, entrada));
}

// One JWK of a key set.
inline std::string Jwk(EVP_PKEY* chave, const std::string& kid, const std::string& kty = "RSA") {
    return R"({"kid":")" + kid + R"(","kty":")" + kty + R"(","alg":"RS256","n":")" +
           Base64Url(Modulo(chave)) + R"(","e":")" + Base64Url(Expoente(chave)) + R"("})";
}

inline void GravarArquivo(const std::filesystem::path& caminho, const TBytesTeste& dados) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(dados.data()), static_cast<std::streamsize>(dados.size()));
}

inline TBytesTeste LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return TBytesTeste(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A certificate signed by emissor (self-signed when emissor is null), valid
// from agora+inicio to agora+fim seconds.
inline PCert CriarCertificado(EVP_PKEY* chave, EVP_PKEY* chaveEmissor, X509* emissor, const std::string& cn,
                              bool ca, long inicio, long fim, const std::string& eku, long serial) {
    PCert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), inicio);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), fim);
    X509_set_pubkey(cert.get(), chave);
    X509_NAME* nome = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Teste"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), emissor ? X509_get_subject_name(emissor) : nome);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor ? emissor : cert.get(), cert.get(), nullptr, nullptr, 0);
    auto ext = [&](int nid, const std::string& valor) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.c_str());
        if (!e) throw std::runtime_error("X509V3_EXT_conf_nid");
        X509_add_ext(cert.get(), e, -1);
        X509_EXTENSION_free(e);
    };
    if (ca) {
        ext(NID_basic_constraints, "critical,CA:TRUE");
        ext(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ext(NID_basic_constraints, "CA:FALSE");
        ext(NID_key_usage, "critical,digitalSignature");
        if (!eku.empty()) ext(NID_ext_key_usage, eku);
    }
    if (X509_sign(cert.get(), chaveEmissor, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign");
    return cert;
}

inline void GravarPem(const std::filesystem::path& caminho, X509* cert) {
    FILE* f = std::fopen(caminho.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
}

inline void GravarPem(const std::filesystem::path& caminho, EVP_PKEY* chave) {
    FILE* f = std::fopen(caminho.c_str(), "w");
    PEM_write_PrivateKey(f, chave, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// Runs a program with an argument vector (no shell), its output discarded.
inline int Executar(const std::vector<std::string>& argumentos) {
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) return -1;
    int estado = 0;
    if (waitpid(pid, &estado, 0) < 0) return -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

inline bool TemOsslsigncode() {
    return Executar({"osslsigncode", "--version"}) == 0;
}

inline void Poe16(TBytesTeste& d, size_t pos, uint32_t v) {
    d[pos] = static_cast<uint8_t>(v);
    d[pos + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Poe32(TBytesTeste& d, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A minimal, well-formed PE32+ image of 1 KiB: headers and one code section
// holding a marker text.
inline TBytesTeste PeMinimo(const std::string& marcador = "Quenvar fixture") {
    TBytesTeste d(0x400, 0);
    d[0] = 'M';
    d[1] = 'Z';
    Poe32(d, 0x3C, 0x80);
    d[0x80] = 'P';
    d[0x81] = 'E';
    const size_t coff = 0x84;
    Poe16(d, coff + 0, 0x8664);  // x86-64
    Poe16(d, coff + 2, 1);       // one section
    Poe16(d, coff + 16, 240);    // size of the optional header
    Poe16(d, coff + 18, 0x0022);
    const size_t opc = coff + 20;
    Poe16(d, opc + 0, 0x20b);
    Poe32(d, opc + 4, 0x200);    // size of code
    Poe32(d, opc + 16, 0x1000);  // entry point
    Poe32(d, opc + 20, 0x1000);  // base of code
    Poe32(d, opc + 28, 0x1);     // image base 0x140000000 (high half)
    Poe32(d, opc + 24, 0x40000000);
    Poe32(d, opc + 32, 0x1000);  // section alignment
    Poe32(d, opc + 36, 0x200);   // file alignment
    Poe16(d, opc + 40, 6);
    Poe16(d, opc + 48, 6);
    Poe32(d, opc + 56, 0x2000);  // size of image
    Poe32(d, opc + 60, 0x200);   // size of headers
    Poe16(d, opc + 68, 2);       // GUI subsystem
    Poe32(d, opc + 72, 0x100000);
    Poe32(d, opc + 80, 0x1000);
    Poe32(d, opc + 88, 0x100000);
    Poe32(d, opc + 96, 0x1000);
    Poe32(d, opc + 108, 16);  // data directories
    const size_t sec = opc + 240;
    const char nome[8] = {'.', 't', 'e', 'x', 't', 0, 0, 0};
    for (int i = 0; i < 8; ++i) d[sec + i] = static_cast<uint8_t>(nome[i]);
    Poe32(d, sec + 8, 0x100);
    Poe32(d, sec + 12, 0x1000);
    Poe32(d, sec + 16, 0x200);
    Poe32(d, sec + 20, 0x200);
    Poe32(d, sec + 36, 0x60000020);
    d[0x200] = 0xC3;
    for (size_t i = 0; i < marcador.size() && i < 0x100; ++i)
        d[0x210 + i] = static_cast<uint8_t>(marcador[i]);
    return d;
}

// The signers that the Authenticode tests need.
enum class ECertTeste { Bom, RaizErrada, Expirado, NomeErrado, UsoErrado };

// A test certificate authority, a foreign one and a leaf certificate per
// variant, written as PEM files into a folder.
class TAutoridadeTeste {
  public:
    explicit TAutoridadeTeste(const std::filesystem::path& pasta) : pasta_(pasta) {
        std::filesystem::create_directories(pasta_);
        PChave chaveRaiz = ChaveRsaFixa(2);
        PChave chaveOutra = ChaveRsaFixa(3);
        PChave chaveFolha = ChaveRsaFixa(4);
        const long dia = 24L * 3600;
        PCert raiz = CriarCertificado(chaveRaiz.get(), chaveRaiz.get(), nullptr, "Raiz de Teste Quenvar",
                                      true, -30 * dia, 3650 * dia, "", 1);
        PCert outra = CriarCertificado(chaveOutra.get(), chaveOutra.get(), nullptr, "Raiz Estranha", true,
                                       -30 * dia, 3650 * dia, "", 2);
        GravarPem(Raiz(), raiz.get());
        GravarPem(pasta_ / "folha.key", chaveFolha.get());
        auto folha = [&](ECertTeste tipo, EVP_PKEY* chaveEmissor, X509* emissor, const std::string& cn,
                         long inicio, long fim, const std::string& eku, long serial) {
            PCert c = CriarCertificado(chaveFolha.get(), chaveEmissor, emissor, cn, false, inicio, fim, eku,
                                       serial);
            GravarPem(Cert(tipo), c.get());
        };
        folha(ECertTeste::Bom, chaveRaiz.get(), raiz.get(), "Pelvora Software Ltda", -dia, 365 * dia,
              "codeSigning", 10);
        folha(ECertTeste::RaizErrada, chaveOutra.get(), outra.get(), "Pelvora Software Ltda", -dia, 365 * dia,
              "codeSigning", 11);
        folha(ECertTeste::Expirado, chaveRaiz.get(), raiz.get(), "Pelvora Software Ltda", -20 * dia, -2 * dia,
              "codeSigning", 12);
        folha(ECertTeste::NomeErrado, chaveRaiz.get(), raiz.get(), "Outra Empresa SA", -dia, 365 * dia,
              "codeSigning", 13);
        folha(ECertTeste::UsoErrado, chaveRaiz.get(), raiz.get(), "Pelvora Software Ltda", -dia, 365 * dia,
              "serverAuth", 14);
    }

    std::filesystem::path Raiz() const { return pasta_ / "raiz.pem"; }

    std::filesystem::path Cert(ECertTeste tipo) const {
        return pasta_ / ("folha-" + std::to_string(static_cast<int>(tipo)) + ".pem");
    }

    // Signs entrada into saida with the variant's certificate; true on success.
    bool Assinar(const std::filesystem::path& entrada, const std::filesystem::path& saida,
                 ECertTeste tipo) const {
        std::filesystem::remove(saida);
        return Executar({"osslsigncode", "sign", "-certs", Cert(tipo).string(), "-key",
                         (pasta_ / "folha.key").string(), "-h", "sha256", "-in", entrada.string(), "-out",
                         saida.string()}) == 0;
    }

    // A signed copy of the minimal PE.
    TBytesTeste PeAssinado(ECertTeste tipo, const std::string& marcador = "Quenvar fixture") const {
        const auto entrada = pasta_ / "entrada.exe";
        const auto saida = pasta_ / "saida.exe";
        GravarArquivo(entrada, PeMinimo(marcador));
        if (!Assinar(entrada, saida, tipo)) throw std::runtime_error("osslsigncode sign");
        return LerArquivo(saida);
    }

  private:
    std::filesystem::path pasta_;
};

// One test authority per test process, made on first use (key generation is
// the slow part) and removed with its folder at exit; null when osslsigncode
// is not installed.
inline const TAutoridadeTeste* AutoridadeDoProcesso() {
    struct TDono {
        std::filesystem::path Pasta;
        std::unique_ptr<TAutoridadeTeste> Autoridade;
        TDono() {
            if (!TemOsslsigncode()) return;
            Pasta = NovaPastaTemporaria("quenvar-autoridade");
            Autoridade = std::make_unique<TAutoridadeTeste>(Pasta);
        }
        ~TDono() {
            std::error_code ec;
            if (!Pasta.empty()) std::filesystem::remove_all(Pasta, ec);
        }
    };
    static TDono dono;
    return dono.Autoridade.get();
}

}  // namespace quenvar::teste
