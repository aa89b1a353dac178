// The backup package is a ZIP archive read in memory from a decrypted backup:
// a hostile archive must end in a coded error, and what unpacks must be
// exactly what its manifest lists.
#include <memory>
#include <set>
#include <vector>

#include "apoio_fuzz.hpp"
#include "cofre/pacote.hpp"
#include "cripto/openssl.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const auto cripto = std::make_shared<TCriptoOpenSsl>();
    TPacoteDeclaracao pacote(cripto);
    std::vector<TItemPacote> itens;
    try {
        pacote.Desempacotar(fuzz::Bytes(dados, tamanho), itens);
    } catch (const EQuenvar&) {
        return 0;
    }
    for (const TItemPacote& item : itens) {
        if (BytesParaHex(cripto->Sha256(item.Conteudo)) != item.Sha256) __builtin_trap();
        (void)SanitizarNomeEntrada(item.Nome);
    }
    // Packing what was unpacked and unpacking again gives the same files.
    try {
        std::vector<TItemPacote> copia = itens;
        const TBytes refeito = pacote.Empacotar(copia, "12345678909", 2025, "2025-04-10T09:30:00");
        std::vector<TItemPacote> relidos;
        pacote.Desempacotar(refeito, relidos);
        if (relidos.size() != itens.size()) __builtin_trap();
        for (size_t i = 0; i < itens.size(); ++i)
            if (relidos[i].Conteudo != itens[i].Conteudo || relidos[i].Nome != itens[i].Nome)
                __builtin_trap();
    } catch (const EQuenvar&) {
    }
    return 0;
}
