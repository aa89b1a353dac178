/*
 * Builds the file mask for a declaration's receipts and reads a receipt's text line by line up to
 * the first RC record, which alone decides the result. Both outputs are reset on entry, so a
 * failed read leaves a blank receipt and a filled error.
 */
#include "rfb/recibo.hpp"

#include "rfb/documento_xml.hpp"

namespace quenvar {

namespace {

// The date-time starts at offset 16 and takes 14 bytes, so 16 + 14 = 30 keeps both fixed-position
// cuts below inside the line.
constexpr size_t kTamanhoMinimoRc = 30;

}  // namespace

std::string MascaraRecibo(std::string_view cpf, int exercicio) {
    return SomenteDigitos(cpf) + "-IRPF-*-" + std::to_string(exercicio) + "-*.REC";
}

bool TReciboParser::Interpretar(std::string_view texto, TRecibo& recibo, TErroDominio& erro) const {
    erro.Limpar();
    recibo = TRecibo{};
    int linhas = 0;
    size_t pos = 0;
    while (pos < texto.size()) {
        size_t fim = texto.find_first_of("\r\n", pos);
        if (fim == std::string_view::npos) fim = texto.size();
        const std::string_view linha = texto.substr(pos, fim - pos);
        ++linhas;
        if (linha.substr(0, 2) == "RC") {
            if (linha.size() < kTamanhoMinimoRc) {
                erro = TErroDominio::Criar("E-REC-002",
                                           "O registro RC do recibo esta menor que o layout esperado.",
                                           "esperado >= " + std::to_string(kTamanhoMinimoRc) +
                                               " bytes, obtido " + std::to_string(linha.size()));
                return false;
            }
            recibo.Numero = Aparar(SanearUtf8(linha.substr(2, 11)));
            recibo.DataHora = TDataHora::DeTextoCompacto(linha.substr(16, 14));
            // An unreadable date-time still returns true, so callers must check Valido as well as
            // the result.
            recibo.Valido = recibo.DataHora.Informada;
            return true;
        }
        // CR LF, LF and CR each end one line.
        pos = fim;
        // For "A\r\nRC", pos goes from 1 to 3; stepping over only the CR would count an extra
        // empty line in linhas.
        if (pos < texto.size() && texto[pos] == '\r') {
            ++pos;
            if (pos < texto.size() && texto[pos] == '\n') ++pos;
        } else if (pos < texto.size()) {
            ++pos;
        }
    }
    erro = TErroDominio::Criar("E-REC-001", "O recibo nao contem o registro RC.",
                               std::to_string(linhas) + " linhas lidas");
    return false;
}

bool TReciboParser::InterpretarBytes(const std::vector<uint8_t>& bytes, TRecibo& recibo,
                                     TErroDominio& erro) const {
    // The view borrows the vector's bytes without copying; an empty vector ends in E-REC-001 with
    // 0 lines.
    return Interpretar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), recibo,
                       erro);
}

}  // namespace quenvar
