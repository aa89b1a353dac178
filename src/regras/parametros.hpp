#pragma once
// Adjustable parameters of the pending-item rules, read from the optional
// file regras_pendencia.json: a rule can be switched off and have its
// severity, title, numeric limits, exempt asset groups and deadlines changed.
// Every value that is missing, of another JSON type or out of range keeps
// the rule's default, so one bad value never spoils the others.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "domain/tipos.hpp"

namespace quenvar {

class TParametrosRegras {
  public:
    // Numeric parameters above this are taken as mistakes (no amount of a
    // declaration comes near it) and keep their defaults.
    static constexpr double kMaiorNumero = 1e12;

    // The first existing file among: <program folder>/config/regras_pendencia.json,
    // <program folder>/../config/regras_pendencia.json and
    // config/regras_pendencia.json under the working folder, as a full path;
    // empty when none exists.
    static std::filesystem::path CaminhoPadrao();
    static std::filesystem::path PrimeiroExistente(const std::filesystem::path& pastaPrograma,
                                                   const std::filesystem::path& pastaTrabalho);

    // Drops what was loaded, then reads the file as UTF-8 JSON, bytes that
    // are not UTF-8 becoming U+FFFD; false, with no parameters, for an empty
    // path, a missing or unreadable file, invalid JSON or a top level that is
    // not an object.
    bool Carregar(const std::filesystem::path& caminho);
    // The same from a text already in memory.
    bool CarregarTexto(const std::string& texto);

    // The rule's object under "regras"; nullptr when there is none.
    const nlohmann::json* Regra(const std::string& id) const;
    // "ativa" when it is a Boolean.
    bool Ativa(const std::string& id, bool padrao) const;
    // "severidade" when it is a text (impeditiva, atencao, anything else
    // information).
    TSeveridade Severidade(const std::string& id, TSeveridade padrao) const;
    // "titulo" when it is a text that is not blank.
    std::string Titulo(const std::string& id, const std::string& padrao) const;
    // The member when it is a finite number from 0 to kMaiorNumero.
    double Numero(const std::string& id, const std::string& nome, double padrao) const;
    // The group code is one of the texts of "grupos_isentos" (compared exactly).
    bool GrupoIsento(const std::string& id, const std::string& grupo) const;
    // The deadline of the exercise in "prazo_por_exercicio" (yyyy-mm-dd, any
    // separators) at 00:00:00; absent when missing or not a valid date.
    TDataHora Prazo(const std::string& id, int exercicio) const;

    // The parsed file; null when there are no parameters.
    nlohmann::json Json;
};

}  // namespace quenvar
