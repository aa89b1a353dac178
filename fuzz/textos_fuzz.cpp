// Money, date, CPF and version texts come from files and from typing: none of
// them may crash or overflow, and what parses must display again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"

using namespace quenvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const TValor v = TValor::DeTexto(texto);
    const std::string formatado = v.Formatar();
    if (v.Informado && formatado.empty()) __builtin_trap();
    // A sum beyond the money range is a coded error, never a wrapped amount.
    try {
        (void)TValor::Somar(v, v);
    } catch (const ETransbordoValor&) {
    }
    (void)TDataHora::DeTexto(texto).FormatarDataHora();
    (void)TDataHora::DeTextoCompacto(texto).FormatarDataHora();
    (void)TCpf::DeTexto(texto).Formatado();
    (void)DocumentoValido(texto);
    (void)CompararVersoes(texto, "0.2.1");
    (void)ParteVersao(texto, 2);
    return 0;
}
