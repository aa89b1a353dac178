// The declaration program's index file comes from a folder anyone can write:
// any bytes must end in items or a coded error, never in a crash.
#include <string>
#include <vector>

#include "apoio_fuzz.hpp"
#include "rfb/indice_xml.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::vector<TItemIndice> lista;
    TErroDominio erro;
    const bool ok = TIndiceXmlParser().Interpretar(fuzz::Texto(dados, tamanho), lista, erro);
    if (!ok && erro.Codigo.empty()) __builtin_trap();
    for (const TItemIndice& item : lista) {
        (void)item.TemRecibo();
        // The folder name becomes a path under the data folder: digits only.
        for (const char c : item.NomePasta())
            if (c < '0' || c > '9') __builtin_trap();
        (void)item.MascaraXml();
        (void)item.DataCriacao.FormatarDataHora();
    }
    return 0;
}
