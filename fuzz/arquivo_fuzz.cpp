// Backup files come back from the cloud or a pen drive and may be damaged or
// forged: reading the header and decrypting must end in the content or in a
// coded error, and must not allocate what the file merely claims.
#include <memory>

#include "apoio_fuzz.hpp"
#include "cofre/arquivo.hpp"
#include "cripto/openssl.hpp"

using namespace quenvar;

namespace {

// The seeds are encrypted under this master key: the bytes 0 to 31.
TBytes ChaveMestra() {
    TBytes chave(32);
    for (size_t i = 0; i < chave.size(); ++i) chave[i] = static_cast<uint8_t>(i);
    return chave;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const auto cripto = std::make_shared<TCriptoOpenSsl>();
    static const TBytes chave = ChaveMestra();
    TCofreArquivo cofre(cripto);
    const TBytes arquivo = fuzz::Bytes(dados, tamanho);
    try {
        (void)cofre.LerCabecalho(arquivo);
    } catch (const EQuenvar&) {
    }
    try {
        TCabecalhoQnvb cabecalho;
        const TBytes conteudo = cofre.Decifrar(chave, arquivo, cabecalho);
        // What opened must open again once written anew with the same header.
        TCabecalhoQnvb relido;
        if (cofre.Decifrar(chave, cofre.Cifrar(chave, cabecalho, conteudo), relido) != conteudo)
            __builtin_trap();
        if (!(relido == cabecalho)) __builtin_trap();
    } catch (const EQuenvar&) {
    }
    try {
        (void)JsonParaCabecalho(std::string(fuzz::Texto(dados, tamanho)));
    } catch (const EQuenvar&) {
    }
    return 0;
}
