// Transmission receipts are read from the declaration program's folders: any
// bytes must give a receipt or a coded error, never a crash.
#include <string>

#include "apoio_fuzz.hpp"
#include "rfb/recibo.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const TReciboParser leitor;
    TRecibo recibo;
    TErroDominio erro;
    if (!leitor.InterpretarBytes(fuzz::Bytes(dados, tamanho), recibo, erro) && erro.Codigo.empty())
        __builtin_trap();
    if (recibo.Valido) (void)recibo.DataHora.FormatarDataHora();
    TRecibo doTexto;
    TErroDominio erroTexto;
    (void)leitor.Interpretar(fuzz::Texto(dados, tamanho), doTexto, erroTexto);
    (void)MascaraRecibo(fuzz::Texto(dados, tamanho), 2025);
    return 0;
}
