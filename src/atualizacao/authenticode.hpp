#pragma once
// Authenticode check of a downloaded installer: the PE image hash, the PKCS#7
// signature over it, the certificate chain up to a trusted root, the signer's
// code-signing usage and finally the signer's name.

#include <cstdint>
#include <filesystem>
#include <string>

#include "atualizacao/verificador.hpp"

namespace quenvar {

// Trust statuses, numbered as the Windows trust provider numbers them so that
// a status quoted by a user means the same thing on every build.
namespace StatusConfianca {
constexpr uint32_t SemAssinatura = 0x800B0100;       // TRUST_E_NOSIGNATURE
constexpr uint32_t FormaDesconhecida = 0x800B0003;   // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr uint32_t DigestDivergente = 0x80096010;    // TRUST_E_BAD_DIGEST
constexpr uint32_t Desconfianca = 0x800B0111;        // TRUST_E_EXPLICIT_DISTRUST
constexpr uint32_t NaoConfiavel = 0x800B0004;        // TRUST_E_SUBJECT_NOT_TRUSTED
constexpr uint32_t Expirado = 0x800B0101;            // CERT_E_EXPIRED
constexpr uint32_t RaizNaoConfiavel = 0x800B0109;    // CERT_E_UNTRUSTEDROOT
constexpr uint32_t UsoErrado = 0x800B0110;           // CERT_E_WRONG_USAGE
constexpr uint32_t PoliticaLocal = 0x80092026;       // CRYPT_E_SECURITY_SETTINGS
constexpr uint32_t AssinaturaInvalida = 0x80090006;  // NTE_BAD_SIGNATURE
}  // namespace StatusConfianca

// The reason text shown for a trust status.
std::string DescreverStatusConfianca(uint32_t status);

class TVerificadorAuthenticode : public IVerificadorAssinatura {
  public:
    // raizes: a PEM file with the trusted root certificates; empty means the
    // system's certificate bundle.
    explicit TVerificadorAuthenticode(std::filesystem::path raizes = {});

    bool Verificar(const std::string& arquivo, const std::string& editoraEsperada,
                   std::string& motivo) override;

    // True when the file's embedded signature is valid and chains to a
    // trusted root for code signing; status 0 then, else the failure.
    bool VerificarConfianca(const std::string& arquivo, uint32_t& status) const;
    // The simple display name of the embedded signature's signer; empty when
    // it cannot be read.
    std::string EditoraDoArquivo(const std::string& arquivo) const;

  private:
    std::filesystem::path Raizes;
};

}  // namespace quenvar
