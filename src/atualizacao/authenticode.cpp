/*
 * Decides whether a file carries a valid Authenticode signature made by the expected publisher.
 * Verificar is the way in: it runs VerificarConfianca first and asks EditoraDoArquivo for the
 * signer's name only after that succeeds, because the name alone proves no trust.
 * VerificarConfianca joins a row of links: the image hash equals the digest in the signed content,
 * the content's hash equals the signer's messageDigest attribute, the signer's key signed the
 * attributes, and the signer's certificate leads to a trusted root. A broken link ends the check
 * with a StatusConfianca value, which DescreverStatusConfianca turns into text.
 */
#include "atualizacao/authenticode.hpp"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "domain/comum.hpp"

namespace quenvar {

namespace {

using TBytesArquivo = std::vector<unsigned char>;

// Makes an OpenSSL free function part of the deleter's type, so the smart pointers below need no
// function pointer at run time and release their object on every early return. unique_ptr skips
// the deleter for null, so a failed allocation needs no special case.
template <typename T, void (*Liberar)(T*)>
struct TLiberador {
    void operator()(T* p) const { Liberar(p); }
};
using PPkcs7 = std::unique_ptr<PKCS7, TLiberador<PKCS7, PKCS7_free>>;
using PStore = std::unique_ptr<X509_STORE, TLiberador<X509_STORE, X509_STORE_free>>;
using PStoreCtx = std::unique_ptr<X509_STORE_CTX, TLiberador<X509_STORE_CTX, X509_STORE_CTX_free>>;
using PMdCtx = std::unique_ptr<EVP_MD_CTX, TLiberador<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PObjeto = std::unique_ptr<ASN1_OBJECT, TLiberador<ASN1_OBJECT, ASN1_OBJECT_free>>;

// Installers are held to 200 MiB by the download; a larger file is not read.
constexpr uintmax_t TamanhoMaximo = 256ull * 1024 * 1024;

// Loads the whole file, since the later steps address it by offset. A missing file, a directory,
// an empty path or a size above TamanhoMaximo gives false.
bool LerArquivo(const std::string& arquivo, TBytesArquivo& dados) {
    std::error_code ec;
    if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec)) return false;
    const uintmax_t tamanho = std::filesystem::file_size(arquivo, ec);
    if (ec || tamanho > TamanhoMaximo) return false;
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) return false;
    dados.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // A short read, or a file that changed size after file_size was asked, is refused here, so the
    // offsets are never applied to a partial image.
    return dados.size() == tamanho;
}

// Little-endian read with no bounds check: the caller must have shown that pos + 1 (pos + 3 in
// Le32) lies inside the data.
uint32_t Le16(const TBytesArquivo& d, size_t pos) {
    return d[pos] | (d[pos + 1] << 8);
}

uint32_t Le32(const TBytesArquivo& d, size_t pos) {
    // Each byte is widened to unsigned before the shift; a promoted byte of 0x80 or more shifted
    // by 24 would not fit in a signed int.
    return static_cast<uint32_t>(d[pos]) | (static_cast<uint32_t>(d[pos + 1]) << 8) |
           (static_cast<uint32_t>(d[pos + 2]) << 16) | (static_cast<uint32_t>(d[pos + 3]) << 24);
}

// Where the parts of a PE file that the image hash skips lie.
struct TLayoutPe {
    size_t Checksum = 0;      // offset of the 4-byte checksum field
    size_t DirSeguranca = 0;  // offset of the 8-byte security directory entry
    size_t Certificados = 0;  // file offset of the certificate table (0 = none)
    size_t TamCertificados = 0;
};

// Walks from the DOS header to the PE header and then the optional header, testing each length
// before the next read. With the PE header at 128 the optional header starts at 152, the checksum
// field is at 216, and the security entry is at 280 for PE32 or 296 for PE32+. Only the position
// of the certificate table is stored here; CarregarAssinatura checks its range.
bool LerLayoutPe(const TBytesArquivo& d, TLayoutPe& pe) {
    if (d.size() < 0x40 || d[0] != 'M' || d[1] != 'Z') return false;
    const size_t pePos = Le32(d, 0x3C);
    // The 24 bytes are the 4-byte signature and the 20-byte COFF header. Comparing what is left
    // after pePos, once pePos is known to be in range, keeps the subtraction from wrapping.
    if (pePos > d.size() || d.size() - pePos < 24) return false;
    if (d[pePos] != 'P' || d[pePos + 1] != 'E' || d[pePos + 2] != 0 || d[pePos + 3] != 0) return false;
    const size_t tamOpcional = Le16(d, pePos + 20);
    const size_t opc = pePos + 24;
    if (d.size() - opc < tamOpcional || tamOpcional < 2) return false;
    const uint32_t magic = Le16(d, opc);
    size_t posNumDirs = 0;
    // The magic tells PE32 from PE32+, whose wider fields push the directory count 16 bytes
    // further, from 92 to 108. The directories start right after that 4-byte count.
    if (magic == 0x10b)
        posNumDirs = 92;
    else if (magic == 0x20b)
        posNumDirs = 108;
    else
        return false;
    if (tamOpcional < posNumDirs + 4) return false;
    const uint32_t numDirs = Le32(d, opc + posNumDirs);
    const size_t dirs = opc + posNumDirs + 4;
    // The security directory is entry 4; it must lie inside the optional header.
    if (numDirs < 5 || dirs + 5 * 8 > opc + tamOpcional) return false;
    pe.Checksum = opc + 64;
    pe.DirSeguranca = dirs + 4 * 8;
    pe.Certificados = Le32(d, pe.DirSeguranca);
    pe.TamCertificados = Le32(d, pe.DirSeguranca + 4);
    return true;
}

// A DER element: where its contents start and how long they are.
struct TElementoDer {
    unsigned char Tag = 0;
    size_t Conteudo = 0;
    size_t Tamanho = 0;
    size_t Fim() const { return Conteudo + Tamanho; }
};

// Reads one element header at pos and checks that its contents end no later than fim, so callers
// may use Conteudo and Fim() without more tests. A length byte below 0x80 is the length itself;
// otherwise its low bits count the length bytes that follow. For example 30 82 01 0A gives Tag
// 0x30, a 4-byte header and Tamanho 266.
bool LerDer(const unsigned char* p, size_t fim, size_t pos, TElementoDer& el) {
    if (pos + 2 > fim) return false;
    el.Tag = p[pos];
    size_t tam = p[pos + 1];
    size_t cab = 2;
    if (tam & 0x80) {
        const size_t n = tam & 0x7F;
        // Zero length bytes would be the indefinite form, which DER forbids; more than four is
        // refused so that the accumulated length stays within 32 bits.
        if (n == 0 || n > 4 || pos + 2 + n > fim) return false;
        tam = 0;
        for (size_t i = 0; i < n; ++i) tam = (tam << 8) | p[pos + 2 + i];
        cab += n;
    }
    if (tam > fim - pos - cab) return false;
    el.Conteudo = pos + cab;
    el.Tamanho = tam;
    return true;
}

// The signed content of an Authenticode signature (SpcIndirectDataContent):
// the digest algorithm and value of the PE image, and the bytes whose digest
// the signer's messageDigest attribute holds (the content without its
// SEQUENCE header).
struct TConteudoIndireto {
    const EVP_MD* Md = nullptr;
    std::vector<unsigned char> Digest;
    // Borrowed from the PKCS7 object's own buffer: it is valid only while that object lives.
    const unsigned char* Assinado = nullptr;
    size_t TamAssinado = 0;
};

// Descends through the content by hand: the outer SEQUENCE holds a data element, then a digest
// info made of an algorithm and an OCTET STRING. Each inner read is limited by the end of its
// parent, except that the first two elements share the outer one. Algorithms other than SHA-1,
// SHA-256, SHA-384 and SHA-512 are refused.
bool LerConteudoIndireto(PKCS7* p7, TConteudoIndireto& c) {
    PKCS7* conteudo = p7->d.sign->contents;
    // The Authenticode content type (SPC_INDIRECT_DATA) has no OpenSSL name.
    if (!conteudo || !conteudo->type) return false;
    char oid[64] = {};
    OBJ_obj2txt(oid, sizeof oid, conteudo->type, 1);
    if (std::string(oid) != "1.3.6.1.4.1.311.2.1.4") return false;
    ASN1_TYPE* outro = conteudo->d.other;
    if (!outro || outro->type != V_ASN1_SEQUENCE || !outro->value.sequence) return false;
    const unsigned char* p = outro->value.sequence->data;
    const size_t fim = static_cast<size_t>(outro->value.sequence->length);
    TElementoDer seq, dados, digestInfo, algId, oidAlg, valor;
    // OpenSSL keeps a SEQUENCE held in an ASN1_TYPE with its header, so parsing starts at the
    // header. Requiring the element to end at fim refuses bytes after it.
    if (!LerDer(p, fim, 0, seq) || seq.Tag != 0x30 || seq.Fim() != fim) return false;
    if (!LerDer(p, seq.Fim(), seq.Conteudo, dados) || dados.Tag != 0x30) return false;
    if (!LerDer(p, seq.Fim(), dados.Fim(), digestInfo) || digestInfo.Tag != 0x30) return false;
    if (!LerDer(p, digestInfo.Fim(), digestInfo.Conteudo, algId) || algId.Tag != 0x30) return false;
    if (!LerDer(p, algId.Fim(), algId.Conteudo, oidAlg) || oidAlg.Tag != 0x06) return false;
    if (!LerDer(p, digestInfo.Fim(), algId.Fim(), valor) || valor.Tag != 0x04) return false;
    // d2i_ASN1_OBJECT needs the tag and length too, so it starts at the element's header, which is
    // where the contents of algId begin, not at oidAlg.Conteudo.
    const unsigned char* q = p + algId.Conteudo;
    PObjeto obj(d2i_ASN1_OBJECT(nullptr, &q, static_cast<long>(oidAlg.Fim() - algId.Conteudo)));
    if (!obj) return false;
    const int nid = OBJ_obj2nid(obj.get());
    if (nid != NID_sha1 && nid != NID_sha256 && nid != NID_sha384 && nid != NID_sha512) return false;
    c.Md = EVP_get_digestbynid(nid);
    if (!c.Md) return false;
    c.Digest.assign(p + valor.Conteudo, p + valor.Fim());
    c.Assinado = p + seq.Conteudo;
    c.TamAssinado = seq.Tamanho;
    return true;
}

// The embedded PKCS#7 signature of a PE file, with the file's layout.
struct TAssinaturaPe {
    TBytesArquivo Dados;
    TLayoutPe Layout;
    PPkcs7 P7;
};

// Reads the file and its first certificate-table entry; status says why not.
bool CarregarAssinatura(const std::string& arquivo, TAssinaturaPe& a, uint32_t& status) {
    // Default answer for the returns below that set no status of their own, an unreadable file
    // among them. It also remains after success, so the caller must overwrite it.
    status = StatusConfianca::SemAssinatura;
    if (!LerArquivo(arquivo, a.Dados)) return false;
    if (!LerLayoutPe(a.Dados, a.Layout)) {
        status = StatusConfianca::FormaDesconhecida;
        return false;
    }
    const TLayoutPe& pe = a.Layout;
    if (pe.Certificados == 0 || pe.TamCertificados < 8) return false;
    // The table must come after the headers that the hash covers and stay
    // inside the file.
    if (pe.Certificados < pe.DirSeguranca + 8 || pe.Certificados > a.Dados.size() ||
        pe.TamCertificados > a.Dados.size() - pe.Certificados) {
        status = StatusConfianca::DigestDivergente;
        return false;
    }
    // An entry begins with an 8-byte header: total length, revision and type. The length counts
    // the header itself, hence the minimum of 8 here and the subtraction of 8 before decoding.
    const uint32_t tamEntrada = Le32(a.Dados, pe.Certificados);
    const uint32_t revisao = Le16(a.Dados, pe.Certificados + 4);
    const uint32_t tipo = Le16(a.Dados, pe.Certificados + 6);
    if (tamEntrada < 8 || tamEntrada > pe.TamCertificados || revisao != 0x0200 || tipo != 0x0002)
        return false;
    // The image hash stops at the certificate table, so nothing may follow
    // the one signature: no bytes after the table, and only zero padding up
    // to its 8-byte boundary. Anything else would ride along unsigned.
    const size_t fimEntrada = pe.Certificados + tamEntrada;
    // Rounds the entry length up to a multiple of 8: an entry of 1501 bytes may be followed by
    // zeros up to 1504, and one of 1504 bytes by nothing.
    const size_t fimAlinhado = pe.Certificados + ((static_cast<size_t>(tamEntrada) + 7) & ~size_t{7});
    bool soZeros = true;
    for (size_t i = fimEntrada; i < a.Dados.size(); ++i) soZeros = soZeros && a.Dados[i] == 0;
    if (pe.Certificados + pe.TamCertificados != a.Dados.size() || a.Dados.size() > fimAlinhado || !soZeros) {
        status = StatusConfianca::DigestDivergente;
        return false;
    }
    const unsigned char* der = a.Dados.data() + pe.Certificados + 8;
    a.P7.reset(d2i_PKCS7(nullptr, &der, static_cast<long>(tamEntrada - 8)));
    if (!a.P7 || !PKCS7_type_is_signed(a.P7.get()) || !a.P7->d.sign) {
        a.P7.reset();
        return false;
    }
    STACK_OF(PKCS7_SIGNER_INFO)* signatarios = PKCS7_get_signer_info(a.P7.get());
    // Exactly one signer is required because VerificarConfianca and EditoraDoArquivo both take
    // index 0; with several, the checked signer would be only one among them.
    if (!signatarios || sk_PKCS7_SIGNER_INFO_num(signatarios) != 1) {
        a.P7.reset();
        return false;
    }
    return true;
}

// The Authenticode image hash: the whole file up to the certificate table,
// leaving out the checksum field and the security directory entry.
bool HashDaImagem(const TAssinaturaPe& a, const EVP_MD* md, std::vector<unsigned char>& hash) {
    PMdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
    const unsigned char* d = a.Dados.data();
    const TLayoutPe& pe = a.Layout;
    // Three runs are hashed around the two skipped fields. With Checksum at 216 and DirSeguranca
    // at 280 they are 0 to 215, 220 to 279, and 288 up to the certificate table. These fields
    // change when a file is signed, so hashing them could never match. The last length cannot wrap
    // because CarregarAssinatura refused a table that starts before the end of the directory
    // entry.
    if (EVP_DigestUpdate(ctx.get(), d, pe.Checksum) != 1 ||
        EVP_DigestUpdate(ctx.get(), d + pe.Checksum + 4, pe.DirSeguranca - pe.Checksum - 4) != 1 ||
        EVP_DigestUpdate(ctx.get(), d + pe.DirSeguranca + 8, pe.Certificados - pe.DirSeguranca - 8) != 1)
        return false;
    unsigned int tam = 0;
    hash.assign(EVP_MAX_MD_SIZE, 0);
    if (EVP_DigestFinal_ex(ctx.get(), hash.data(), &tam) != 1) return false;
    hash.resize(tam);
    return true;
}

// The sizes are compared first because CRYPTO_memcmp reads ta bytes from both buffers.
bool IguaisBytes(const unsigned char* a, size_t ta, const std::vector<unsigned char>& b) {
    return ta == b.size() && CRYPTO_memcmp(a, b.data(), ta) == 0;
}

// The signer's authenticated attributes must hold the content's digest and be
// signed by the signer's key.
uint32_t VerificarSignatario(PKCS7_SIGNER_INFO* si, X509* cert, const TConteudoIndireto& c) {
    if (!si->auth_attr || sk_X509_ATTRIBUTE_num(si->auth_attr) == 0)
        return StatusConfianca::AssinaturaInvalida;
    // This is the signer's own digest algorithm, used for the content and the attributes; it is
    // separate from TConteudoIndireto::Md, which hashes the image.
    const EVP_MD* md = EVP_get_digestbyobj(si->digest_alg->algorithm);
    if (!md) return StatusConfianca::AssinaturaInvalida;
    ASN1_OCTET_STRING* atributo = PKCS7_digest_from_attributes(si->auth_attr);
    if (!atributo) return StatusConfianca::AssinaturaInvalida;
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int tam = 0;
    if (EVP_Digest(c.Assinado, c.TamAssinado, digest.data(), &tam, md, nullptr) != 1)
        return StatusConfianca::AssinaturaInvalida;
    digest.resize(tam);
    if (!IguaisBytes(atributo->data, static_cast<size_t>(atributo->length), digest))
        return StatusConfianca::DigestDivergente;

    unsigned char* atributos = nullptr;
    // Inside the message the attributes carry a context tag, but the signature covers them encoded
    // as a SET. PKCS7_ATTR_VERIFY writes that tag while keeping the attributes in the order
    // received, since another order would change the signed bytes.
    const int tamAtributos = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &atributos,
                                           ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    if (tamAtributos <= 0 || !atributos) return StatusConfianca::AssinaturaInvalida;
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> guarda(
        atributos, [](unsigned char* p) { OPENSSL_free(p); });
    EVP_PKEY* chave = X509_get0_pubkey(cert);
    PMdCtx ctx(EVP_MD_CTX_new());
    if (!chave || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, chave) != 1)
        return StatusConfianca::AssinaturaInvalida;
    const int ok =
        EVP_DigestVerify(ctx.get(), si->enc_digest->data, static_cast<size_t>(si->enc_digest->length),
                         atributos, static_cast<size_t>(tamAtributos));
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for an error, so
    // only 1 counts as success.
    return ok == 1 ? 0 : StatusConfianca::AssinaturaInvalida;
}

// Groups OpenSSL's chain errors into the statuses of the header. An unknown issuer and an
// untrusted self-signed certificate both become RaizNaoConfiavel; codes not listed become
// NaoConfiavel, so a chain error never turns into 0.
uint32_t StatusDaCadeia(int erro) {
    switch (erro) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return StatusConfianca::Expirado;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_CERT_UNTRUSTED:
            return StatusConfianca::RaizNaoConfiavel;
        case X509_V_ERR_CERT_REJECTED:
            return StatusConfianca::Desconfianca;
        case X509_V_ERR_INVALID_PURPOSE:
            return StatusConfianca::UsoErrado;
        default:
            return StatusConfianca::NaoConfiavel;
    }
}

// The chain from the signer to a trusted root, at the current time, with no
// revocation lookup; then the signer's own usage must allow code signing.
uint32_t VerificarCadeia(PKCS7* p7, X509* cert, const std::filesystem::path& raizes) {
    PStore store(X509_STORE_new());
    if (!store) return StatusConfianca::NaoConfiavel;
    const int carregou = raizes.empty() ? X509_STORE_set_default_paths(store.get())
                                        : X509_STORE_load_file(store.get(), raizes.c_str());
    // A roots file that cannot be loaded ends the check here; there is no fallback to the system's
    // certificates.
    if (carregou != 1) return StatusConfianca::RaizNaoConfiavel;
    PStoreCtx ctx(X509_STORE_CTX_new());
    // The certificates carried in the signature are passed as untrusted helpers: they can fill in
    // intermediates, but only the store supplies trust.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), cert, p7->d.sign->cert) != 1)
        return StatusConfianca::NaoConfiavel;
    if (X509_verify_cert(ctx.get()) != 1) return StatusDaCadeia(X509_STORE_CTX_get_error(ctx.get()));
    const uint32_t flags = X509_get_extension_flags(cert);
    // No purpose was set on the context, so usage is tested here. An extension restricts only when
    // present: a certificate whose extended usage lists just server authentication gives
    // UsoErrado, while one with no such extension passes this test.
    if ((flags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
        return StatusConfianca::UsoErrado;
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE))
        return StatusConfianca::UsoErrado;
    return 0;
}

// The start position -1 makes the search begin at the first entry, so a repeated attribute yields
// its first value. The UTF-8 buffer is allocated by OpenSSL and freed once copied; a missing or
// unconvertible entry gives an empty string.
std::string TextoDaEntrada(X509_NAME* nome, int nid) {
    const int pos = X509_NAME_get_index_by_NID(nome, nid, -1);
    if (pos < 0) return {};
    ASN1_STRING* dado = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, pos));
    unsigned char* utf8 = nullptr;
    const int tam = ASN1_STRING_to_UTF8(&utf8, dado);
    if (tam < 0 || !utf8) return {};
    std::string texto(reinterpret_cast<char*>(utf8), static_cast<size_t>(tam));
    OPENSSL_free(utf8);
    return Aparar(texto);
}

}  // namespace

// Statuses without a sentence of their own fall to the default and show their number: UsoErrado
// gives "verificacao da assinatura devolveu 0x800b0110".
std::string DescreverStatusConfianca(uint32_t status) {
    switch (status) {
        case StatusConfianca::SemAssinatura:
            return "arquivo sem assinatura";
        case StatusConfianca::DigestDivergente:
            return "arquivo alterado depois de assinado";
        case StatusConfianca::Desconfianca:
            return "certificado marcado como nao confiavel";
        case StatusConfianca::NaoConfiavel:
            return "assinatura nao confiavel";
        case StatusConfianca::Expirado:
            return "certificado expirado";
        case StatusConfianca::RaizNaoConfiavel:
            return "raiz do certificado nao confiavel";
        case StatusConfianca::PoliticaLocal:
            return "politica local bloqueou a verificacao";
        default: {
            char texto[64];
            std::snprintf(texto, sizeof texto, "verificacao da assinatura devolveu 0x%.8x", status);
            return texto;
        }
    }
}

TVerificadorAuthenticode::TVerificadorAuthenticode(std::filesystem::path raizes)
    : Raizes(std::move(raizes)) {}

// The image hash comes first because it needs the algorithm named in the signed content. A digest
// of another length also differs and gives DigestDivergente. The chain is examined only once the
// signer's signature holds, so the status reports the first broken link. The signer record and
// certificate belong to the PKCS7 object in a, which must outlive them.
bool TVerificadorAuthenticode::VerificarConfianca(const std::string& arquivo, uint32_t& status) const {
    TAssinaturaPe a;
    if (!CarregarAssinatura(arquivo, a, status)) return false;
    PKCS7* p7 = a.P7.get();
    TConteudoIndireto conteudo;
    if (!LerConteudoIndireto(p7, conteudo)) {
        status = StatusConfianca::SemAssinatura;
        return false;
    }
    std::vector<unsigned char> hash;
    if (!HashDaImagem(a, conteudo.Md, hash) || hash != conteudo.Digest) {
        status = StatusConfianca::DigestDivergente;
        return false;
    }
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
    X509* cert = PKCS7_cert_from_signer_info(p7, si);
    if (!cert) {
        status = StatusConfianca::NaoConfiavel;
        return false;
    }
    status = VerificarSignatario(si, cert, conteudo);
    if (status == 0) status = VerificarCadeia(p7, cert, Raizes);
    return status == 0;
}

// An attribute that is absent or empty after trimming passes the turn to the next in the list, so
// a subject without a common name can still be named by its organisation. Empty means no name
// could be read, which Verificar treats as a refusal.
std::string TVerificadorAuthenticode::EditoraDoArquivo(const std::string& arquivo) const {
    TAssinaturaPe a;
    uint32_t status = 0;
    if (!CarregarAssinatura(arquivo, a, status)) return {};
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(a.P7.get()), 0);
    X509* cert = PKCS7_cert_from_signer_info(a.P7.get(), si);
    if (!cert) return {};
    X509_NAME* nome = X509_get_subject_name(cert);
    if (!nome) return {};
    // The simple display name: the first of common name, organisational
    // unit, organisation and e-mail address that the subject holds.
    for (int nid :
         {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        std::string texto = TextoDaEntrada(nome, nid);
        if (!texto.empty()) return texto;
    }
    return {};
}

bool TVerificadorAuthenticode::Verificar(const std::string& arquivo, const std::string& editoraEsperada,
                                         std::string& motivo) {
    motivo.clear();
    const std::string esperada = Minusculas(Aparar(editoraEsperada));
    // Refused before the file is opened: an empty text is found inside any name, so without this
    // test a blank setting would match every publisher.
    if (esperada.empty()) {
        motivo = "editora esperada nao configurada";
        return false;
    }
    uint32_t status = 0;
    if (!VerificarConfianca(arquivo, status)) {
        motivo = DescreverStatusConfianca(status);
        return false;
    }
    const std::string editora = EditoraDoArquivo(arquivo);
    if (editora.empty()) {
        motivo = "nao foi possivel ler a editora do certificado";
        return false;
    }
    if (Minusculas(editora).find(esperada) != std::string::npos) return true;
    motivo = "assinado por \"" + editora + "\", esperado \"" + editoraEsperada + "\"";
    return false;
}

}  // namespace quenvar
