#pragma once
// Shared pieces of the JSON documents that the repositories keep in the text
// store: typed reading of members with defaults, indented writing, and the
// safekeeping of a stored text that could not be read before it is replaced.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "infra/armazem.hpp"

namespace quenvar {

using TJsonOrdenado = nlohmann::ordered_json;

// Members read by their JSON type: a member that is missing or of another
// type gives the default. Integers outside the int64 range count as missing.
std::string TextoJson(const TJsonOrdenado& objeto, const char* nome, const std::string& padrao = {});
int64_t InteiroJson(const TJsonOrdenado& objeto, const char* nome, int64_t padrao = 0);
double NumeroJson(const TJsonOrdenado& objeto, const char* nome, double padrao = 0);
bool BooleanoJson(const TJsonOrdenado& objeto, const char* nome, bool padrao = false);

// Indented by two spaces, UTF-8 kept as is; bytes that are not UTF-8 become
// U+FFFD instead of failing the save.
std::string JsonIndentado(const TJsonOrdenado& valor);

// Keeps a text that could not be read under a side key (chave + ".ilegivel",
// or ".ilegivel.2", ".ilegivel.3"... when an earlier, different text already
// sits there) and returns the message that tells the user where it went. A
// text already kept under one of those keys is not written again.
std::string GuardarTextoIlegivel(IArmazemTexto& armazem, const std::string& chave, const std::string& texto);

// Writes a repository's document in place of the stored one. An unreadable
// text kept from the last read goes first to its side key, and aviso tells
// the user where. When the write fails, carregado becomes false and aviso is
// cleared before the error passes on, so that the next use reads what is
// stored instead of showing a change that was never kept.
void GravarDocumento(IArmazemTexto& armazem, const std::string& chave, const std::string& texto,
                     std::string& textoIlegivel, std::string& aviso, bool& carregado);

// Runs a repository's re-read, change and write (acao) as one unit of the
// store (IArmazemTexto::Alterar), so that another running copy's change made
// meanwhile is neither lost nor repeated. When it fails, nothing of it is
// kept: carregado becomes false, so the next use reads what is stored
// instead of a change that was never kept, and aviso is cleared.
void AlterarDocumento(IArmazemTexto& armazem, bool& carregado, std::string& aviso,
                      const std::function<void()>& acao);

}  // namespace quenvar
