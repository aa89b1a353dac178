#include "regras/modelos.hpp"

#include <charconv>
#include <cmath>

namespace quenvar {

TOcorrencia NovaOcorrencia(const std::string& codigo, const std::string& titulo, const std::string& mensagem,
                           const std::string& chave, TSeveridade severidade, const TValor& valor,
                           const std::string& assinatura) {
    TOcorrencia o;
    o.Codigo = codigo;
    o.Titulo = titulo;
    o.Mensagem = mensagem;
    o.Chave = chave;
    o.Severidade = severidade;
    o.Silenciada = false;
    o.Valor = valor;
    o.Assinatura = assinatura.empty() ? codigo + "|" + chave + "|" + valor.Formatar() : assinatura;
    return o;
}

std::string CortarUtf8(std::string_view texto, size_t bytes) {
    if (texto.size() <= bytes) return std::string(texto);
    size_t fim = bytes;
    // Back over the continuation bytes (10xxxxxx) of a character that does
    // not fit, at most three: a UTF-8 character has at most four bytes.
    for (int i = 0; i < 3 && fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80; ++i) --fim;
    if ((static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) fim = bytes;  // not UTF-8: plain cut
    return std::string(texto.substr(0, fim));
}

std::string FormatarDecimal(double valor, int casas) {
    if (!std::isfinite(valor)) return "0";
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed, casas);
    std::string texto(buffer, r.ec == std::errc() ? r.ptr : buffer);
    for (char& c : texto)
        if (c == '.') c = ',';
    return texto;
}

}  // namespace quenvar
