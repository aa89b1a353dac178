// Key sets and signed tokens come from the network: parsing and verifying
// them must give a verdict, never a crash, and nothing unsigned may pass.
#include <memory>
#include <string>

#include "apoio_fuzz.hpp"
#include "cripto/openssl.hpp"
#include "sync/jws.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static TCriptoOpenSsl cripto;
    const std::string_view todo = fuzz::Texto(dados, tamanho);
    // The key set, a NUL, then the token.
    const auto [jwks, token] = fuzz::Dividir(todo);
    try {
        (void)Base64UrlDecodificar(todo);
    } catch (const EQuenvar&) {
    }
    std::string cabecalho, corpo, assinatura;
    (void)SepararJws(token, cabecalho, corpo, assinatura);
    const TChavesJwk chaves = LerJwks(jwks);
    for (const TChaveJwk& chave : chaves)
        if (!ChaveJwkValida(chave)) __builtin_trap();
    // A moment before any expiry the seeds carry.
    const TResultadoJws r = VerificarJws(token, chaves, cripto, 45000.0);
    if (r.Valido && (chaves.empty() || !r.Erro.empty())) __builtin_trap();
    if (!r.Valido && r.Erro.empty()) __builtin_trap();
    return 0;
}
