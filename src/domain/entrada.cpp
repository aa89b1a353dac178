#include "domain/entrada.hpp"

#include <cmath>

namespace quenvar {

namespace {

const char* const kCodigoValor = "E-ENTRADA-001";
const char* const kCodigoData = "E-ENTRADA-002";

TDataHora PrimeiraData() {
    return TDataHora::DeCampos(kPrimeiroAnoDigitado, 1, 1);
}

TDataHora UltimaData() {
    return TDataHora::DeCampos(kUltimoAnoDigitado, 12, 31);
}

// The date is read and inside [primeira, ultima]; else erro names the field
// and the range.
bool DataEntre(std::string_view texto, std::string_view nome, std::string_view mensagemFormato,
               const TDataHora& primeira, const TDataHora& ultima, TDataHora& data, TErroDominio& erro) {
    const TDataHora lida = TDataHora::DeTexto(texto);
    if (!lida.Informada) {
        erro = TErroDominio::Criar(kCodigoData, std::string(mensagemFormato), std::string(texto));
        return false;
    }
    if (lida.Valor < primeira.Valor || lida.Valor >= ultima.Valor + 1) {
        erro = TErroDominio::Criar(kCodigoData,
                                   std::string(nome) + ": informe uma data de " + primeira.FormatarData() +
                                       " a " + ultima.FormatarData() + ".",
                                   std::string(texto));
        return false;
    }
    data = lida;
    return true;
}

// The Brazilian form of an amount, the only one a typed amount may take: an
// optional minus, digits (plain, or grouped in threes by points), then
// optionally a comma and one or two decimals. "150.00" or "2.5" would read
// as 15.000,00 and 25,00, and "1,234" would lose its last digit, so they are
// refused instead of read.
bool FormaBrasileira(std::string_view texto) {
    size_t i = 0;
    if (i < texto.size() && texto[i] == '-') ++i;
    const auto digitos = [&](size_t maximo) {
        const size_t inicio = i;
        while (i < texto.size() && i - inicio < maximo && texto[i] >= '0' && texto[i] <= '9') ++i;
        return i - inicio;
    };
    const size_t primeiro = digitos(texto.size());
    if (primeiro == 0) return false;
    if (i < texto.size() && texto[i] == '.') {
        if (primeiro > 3) return false;
        while (i < texto.size() && texto[i] == '.') {
            ++i;
            if (digitos(3) != 3) return false;
        }
    }
    if (i < texto.size() && texto[i] == ',') {
        ++i;
        const size_t casas = digitos(2);
        if (casas == 0) return false;
    }
    return i == texto.size();
}

}  // namespace

bool LerValorDigitado(std::string_view texto, const TCampoValor& campo, TValor& valor, TErroDominio& erro) {
    const std::string_view aparado = ApararVista(texto);
    const TValor lido = FormaBrasileira(aparado) ? TValor::DeTexto(aparado) : TValor::Vazio();
    const int64_t quantia = lido.ComoNumero();
    // The office keeps whole cents: a payment must come to one at least.
    constexpr int64_t umCentavo = TValor::Escala / 100;
    if (!lido.Informado || (campo.SoPositivo && quantia < umCentavo)) {
        erro = TErroDominio::Criar(kCodigoValor, "Valor invalido. Use o formato " + campo.Exemplo + ".",
                                   std::string(texto));
        return false;
    }
    if (quantia < 0 || quantia > kMaiorValorDigitado) {
        const std::string menor = campo.SoPositivo ? "0,01" : "0,00";
        erro = TErroDominio::Criar(kCodigoValor,
                                   campo.Nome + ": informe um valor de " + menor + " a " +
                                       TValor::De(kMaiorValorDigitado).Formatar() + ".",
                                   std::string(texto));
        return false;
    }
    valor = lido;
    return true;
}

bool LerDataDigitada(std::string_view texto, std::string_view nome, std::string_view mensagemFormato,
                     TDataHora& data, TErroDominio& erro) {
    return DataEntre(texto, nome, mensagemFormato, PrimeiraData(), UltimaData(), data, erro);
}

bool LerDataDeRecebimento(std::string_view texto, double hoje, TDataHora& data, TErroDominio& erro) {
    int ano, mes, dia, hora, minuto, segundo;
    DecodificarDataHora(std::trunc(hoje), ano, mes, dia, hora, minuto, segundo);
    // The same day a year on; from 29 February, the 1st of March.
    TDataHora daquiAUmAno = TDataHora::DeCampos(ano + 1, mes, dia);
    if (!daquiAUmAno.Informada) daquiAUmAno = TDataHora::DeCampos(ano + 1, 3, 1);
    const TDataHora ultima =
        daquiAUmAno.Informada && daquiAUmAno.Valor < UltimaData().Valor ? daquiAUmAno : UltimaData();
    return DataEntre(texto, "Data do recebimento", "Data invalida. Use o formato dd/mm/aaaa.", PrimeiraData(),
                     ultima, data, erro);
}

}  // namespace quenvar
