/*
 * Exchanges the professional's e-mail, password and optional two-step code for an API key. Entrar
 * posts the body built by Corpo and copies the answer into a TCredenciaisApp. An answer that asks
 * for the two-step code returns early without a key, and the caller has to call again with the
 * code. Otherwise the key must be present and usable in a header, or an EErroApi is thrown and no
 * credentials are returned.
 */
#include "sync/credenciais.hpp"

namespace quenvar {

namespace {

// A missing field, a null or another type reads as an empty string instead of throwing.
std::string Texto(const nlohmann::json& objeto, const char* nome) {
    const auto item = objeto.find(nome);
    return item != objeto.end() && item->is_string() ? item->get<std::string>() : std::string();
}

bool Booleano(const nlohmann::json& objeto, const char* nome) {
    const auto item = objeto.find(nome);
    return item != objeto.end() && item->is_boolean() && item->get<bool>();
}

EErroApi Ilegivel(const char* mensagem) {
    return EErroApi("resposta_ilegivel", mensagem, 200, "");
}

// The key travels in every later request's Authorization header: a key with
// a space, a control character or a non-ASCII byte would make every one of
// them refused and look like a network that never answers.
bool ChaveUtilizavel(const std::string& chave) {
    if (chave.size() > 1024) return false;
    // The comparison works whether char is signed or not: a byte such as 0xC3 is either negative
    // and below the space, or above '~'. An empty key passes here, which is why Entrar tests for
    // that first.
    for (const char c : chave)
        if (c <= ' ' || c > '~') return false;
    return true;
}

}  // namespace

nlohmann::ordered_json TServicoCredenciais::Corpo(const std::string& email, const std::string& senha,
                                                  const std::string& codigo) const {
    // The ordered type keeps the fields in the order they are added.
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["email"] = Minusculas(Aparar(email));
    corpo["senha"] = senha;
    corpo["device_id"] = deviceId_;
    corpo["app_versao"] = appVersao_;
    const std::string totp = Aparar(codigo);
    if (!totp.empty()) corpo["totp_code"] = totp;
    return corpo;
}

TCredenciaisApp TServicoCredenciais::Entrar(const std::string& email, const std::string& senha,
                                            const std::string& codigo) {
    const nlohmann::json resposta =
        cliente_.PostJson("v1/credenciais/", Corpo(email, senha, codigo), cliente_.NovaChaveIdempotencia());
    if (!resposta.is_object())
        throw Ilegivel("O servidor respondeu algo inesperado ao entregar as credenciais.");

    TCredenciaisApp credenciais;
    // Tested before the key, because an answer that only asks for the code would otherwise fail
    // below as a missing key.
    if (Booleano(resposta, "mfa_required")) {
        credenciais.MfaExigido = true;
        return credenciais;
    }
    credenciais.ChaveApi = Texto(resposta, "chave_api");
    credenciais.Rotacionada = Booleano(resposta, "rotacionada");
    const auto profissional = resposta.find("profissional");
    if (profissional != resposta.end() && profissional->is_object()) {
        credenciais.Nome = Texto(*profissional, "nome");
        credenciais.Documento = Texto(*profissional, "documento");
    }
    if (credenciais.ChaveApi.empty())
        throw Ilegivel("O servidor confirmou o acesso mas nao devolveu a chave.");
    if (!ChaveUtilizavel(credenciais.ChaveApi))
        throw Ilegivel("O servidor devolveu uma chave de acesso invalida. Nada foi gravado.");
    return credenciais;
}

}  // namespace quenvar
