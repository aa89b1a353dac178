// The keychain document sits in the text store and may be damaged or forged:
// loading and opening it must end in the master key or a coded error, never
// in a crash or a replaced keychain.
#include <algorithm>
#include <memory>
#include <string>

#include "apoio_fuzz.hpp"
#include "cofre/chaveiro.hpp"
#include "cripto/openssl.hpp"

using namespace quenvar;

namespace {

const char* const Chave = "chaveiro.json";

// Derives with at most two iterations, so a stored count of millions costs
// the fuzzer nothing; the seeds are wrapped with two iterations.
class TCriptoRapida : public TCriptoOpenSsl {
  public:
    TBytes DerivarPbkdf2(const std::string& senha, const TBytes& sal, int iteracoes, int tamanho) override {
        return TCriptoOpenSsl::DerivarPbkdf2(senha, sal, std::min(iteracoes, 2), tamanho);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const auto cripto = std::make_shared<TCriptoRapida>();
    auto armazem = std::make_shared<fuzz::TArmazemFuzz>();
    const std::string original(fuzz::Texto(dados, tamanho));
    armazem->textos[Chave] = original;
    TChaveiro chaveiro(armazem, cripto, Chave);
    bool configurado = false;
    try {
        configurado = chaveiro.Configurado();
    } catch (const EQuenvar&) {
    }
    try {
        TBytes m = chaveiro.AbrirComSenha("senha");
        if (m.size() != 32) __builtin_trap();
        ApagarBytes(m);
    } catch (const EQuenvar&) {
    }
    try {
        TBytes m = chaveiro.AbrirComCodigo("codigo");
        ApagarBytes(m);
    } catch (const EQuenvar&) {
    }
    // A stored document, readable or not, is never replaced by a new vault.
    try {
        (void)TChaveiro(armazem, cripto, Chave).Configurar("outra", 45000.5);
        if (!Aparar(original).empty() && armazem->textos[Chave] != original) __builtin_trap();
    } catch (const EQuenvar&) {
        if (armazem->textos[Chave] != original) __builtin_trap();
    }
    if (configurado) {
        try {
            TChaveiro(armazem, cripto, Chave).TrocarSenha("senha", "nova");
        } catch (const EQuenvar&) {
        }
    }
    return 0;
}
