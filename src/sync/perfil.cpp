/*
 * Reads and saves the office's registration, translating between the platform's JSON and
 * TCadastroEscritorio. One table, kCampos, drives both directions: DeJson fills every listed field
 * from it, while EditaveisJson sends only the entries from kPrimeiroEditavel on. TServicoPerfil
 * passes each answer, whether from reading or saving, through LerObjeto, so both calls treat an
 * unexpected answer alike.
 */
#include "sync/perfil.hpp"

#include <utility>

namespace quenvar {

namespace {

// The JSON member name and the field of each registration text, in the
// order the platform lists them; the first five are not editable.
using TCampo = std::pair<const char*, std::string TCadastroEscritorio::*>;
// An index into kCampos, so it depends on the table's order: entries 0 to 4 are only read, and 5
// to 21 are also sent. A read-only entry added at the front must raise this number.
constexpr int kPrimeiroEditavel = 5;
const TCampo kCampos[] = {
    {"nome", &TCadastroEscritorio::Nome},
    {"documento", &TCadastroEscritorio::Documento},
    {"email", &TCadastroEscritorio::Email},
    {"tipo", &TCadastroEscritorio::Tipo},
    {"recebido_em", &TCadastroEscritorio::RecebidoEm},
    {"nome_fantasia", &TCadastroEscritorio::NomeFantasia},
    {"registro_profissional", &TCadastroEscritorio::RegistroProfissional},
    {"inscricao_estadual", &TCadastroEscritorio::InscricaoEstadual},
    {"inscricao_municipal", &TCadastroEscritorio::InscricaoMunicipal},
    {"cep", &TCadastroEscritorio::Cep},
    {"logradouro", &TCadastroEscritorio::Logradouro},
    {"numero", &TCadastroEscritorio::Numero},
    {"complemento", &TCadastroEscritorio::Complemento},
    {"bairro", &TCadastroEscritorio::Bairro},
    {"cidade", &TCadastroEscritorio::Cidade},
    {"uf", &TCadastroEscritorio::Uf},
    {"codigo_ibge", &TCadastroEscritorio::CodigoIbge},
    {"telefone", &TCadastroEscritorio::Telefone},
    {"celular", &TCadastroEscritorio::Celular},
    {"site", &TCadastroEscritorio::Site},
    {"responsavel_nome", &TCadastroEscritorio::ResponsavelNome},
    {"responsavel_email", &TCadastroEscritorio::ResponsavelEmail},
};

// A member's text: strings as they are, numbers and booleans in their JSON
// form, anything else (null, absent, objects) empty.
std::string TextoDoMembro(const nlohmann::json& objeto, const char* nome) {
    const auto item = objeto.find(nome);
    if (item == objeto.end()) return {};
    if (item->is_string()) return item->get<std::string>();
    // dump gives the bare JSON form, so the number 120 becomes "120" and true becomes "true".
    if (item->is_number() || item->is_boolean()) return item->dump();
    return {};
}

TCadastroEscritorio LerObjeto(const nlohmann::json& resposta, const char* mensagem) {
    // Only an answer that is not an object raises. The 200 is a fixed value put into the error,
    // not a status read from the answer.
    if (!resposta.is_object()) throw EErroApi("resposta_ilegivel", mensagem, 200, "");
    return TCadastroEscritorio::DeJson(resposta);
}

}  // namespace

TCadastroEscritorio TCadastroEscritorio::DeJson(const nlohmann::json& resposta) {
    TCadastroEscritorio cadastro;
    if (!resposta.is_object()) return cadastro;
    const auto dados = resposta.find("cadastro");
    // An object without a usable "cadastro" is no error: the caller gets a record with blank texts
    // and Completo false.
    if (dados == resposta.end() || !dados->is_object()) return cadastro;
    for (const auto& [nome, campo] : kCampos) cadastro.*campo = TextoDoMembro(*dados, nome);
    const auto completo = resposta.find("completo");
    // "completo" stands beside "cadastro", not inside it, and only the JSON boolean true counts; 1
    // or "true" leaves the record incomplete.
    cadastro.Completo = completo != resposta.end() && completo->is_boolean() && completo->get<bool>();
    return cadastro;
}

nlohmann::ordered_json TCadastroEscritorio::EditaveisJson() const {
    // ordered_json keeps the members in the order they are inserted, where the plain json type
    // would sort them by name.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    for (size_t i = kPrimeiroEditavel; i < std::size(kCampos); ++i) {
        const auto& [nome, campo] = kCampos[i];
        std::string valor = Aparar(this->*campo);
        // The state code is recognised by its member pointer, so " sp " is sent as "SP" while the
        // other texts keep their case.
        if (campo == &TCadastroEscritorio::Uf) valor = Maiusculas(valor);
        corpo[nome] = valor;
    }
    return corpo;
}

std::string TCadastroEscritorio::CamposFaltando() const {
    // The platform's verdict comes first: a complete record names nothing, even with blank address
    // fields. The reverse does not hold, as an incomplete record with a full address also gives an
    // empty text.
    if (Completo) return {};
    const std::pair<const char*, const std::string*> endereco[] = {
        {"logradouro", &Logradouro}, {"numero", &Numero}, {"bairro", &Bairro},
        {"cidade", &Cidade},         {"UF", &Uf},         {"CEP", &Cep},
    };
    std::string faltando;
    for (const auto& [rotulo, valor] : endereco) {
        if (!Aparar(*valor).empty()) continue;
        // The separator goes in before every label but the first, so a blank Numero and Cep give
        // "numero, CEP".
        if (!faltando.empty()) faltando += ", ";
        faltando += rotulo;
    }
    return faltando;
}

TCadastroEscritorio TServicoPerfil::Obter() {
    return LerObjeto(cliente_.GetJson("v1/perfil/"),
                     "O servidor respondeu algo inesperado no cadastro do escritorio.");
}

// The result is read from the platform's answer and the argument stays unchanged, so a caller who
// wants the saved state must take the returned record.
TCadastroEscritorio TServicoPerfil::Gravar(const TCadastroEscritorio& cadastro) {
    return LerObjeto(cliente_.PutJson("v1/perfil/", cadastro.EditaveisJson()),
                     "O servidor respondeu algo inesperado ao gravar o cadastro.");
}

}  // namespace quenvar
