/*
 * Helpers for repositories that keep JSON documents in the text store. The readers return the
 * given default when a member is missing or of another type, so a damaged field does not raise.
 * The writing functions take the caller's loaded flag and notice by reference and reset both on
 * failure, before passing the exception on.
 */
#include "infra/json_armazem.hpp"

#include <limits>

namespace quenvar {

namespace {

// The pointer refers into objeto and is valid only while that value lives unchanged.
const TJsonOrdenado* Membro(const TJsonOrdenado& objeto, const char* nome) {
    if (!objeto.is_object()) return nullptr;
    const auto it = objeto.find(nome);
    return it == objeto.end() ? nullptr : &*it;
}

// Enough side keys for any real history; past them the last one is reused.
constexpr int kMaxChavesLaterais = 100;

}  // namespace

std::string TextoJson(const TJsonOrdenado& objeto, const char* nome, const std::string& padrao) {
    const auto* m = Membro(objeto, nome);
    return m && m->is_string() ? m->get<std::string>() : padrao;
}

int64_t InteiroJson(const TJsonOrdenado& objeto, const char* nome, int64_t padrao) {
    const auto* m = Membro(objeto, nome);
    if (!m) return padrao;
    // Tested first because is_number_integer also holds for unsigned values, and
    // 9223372036854775808 would not fit int64_t; it yields padrao.
    if (m->is_number_unsigned()) {
        const auto v = m->get<uint64_t>();
        return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? padrao
                                                                              : static_cast<int64_t>(v);
    }
    return m->is_number_integer() ? m->get<int64_t>() : padrao;
}

double NumeroJson(const TJsonOrdenado& objeto, const char* nome, double padrao) {
    const auto* m = Membro(objeto, nome);
    return m && m->is_number() ? m->get<double>() : padrao;
}

bool BooleanoJson(const TJsonOrdenado& objeto, const char* nome, bool padrao) {
    const auto* m = Membro(objeto, nome);
    return m && m->is_boolean() ? m->get<bool>() : padrao;
}

std::string JsonIndentado(const TJsonOrdenado& valor) {
    // Invalid UTF-8 is written as the replacement character instead of making dump throw.
    return valor.dump(2, ' ', false, TJsonOrdenado::error_handler_t::replace);
}

std::string GuardarTextoIlegivel(IArmazemTexto& armazem, const std::string& chave, const std::string& texto) {
    std::string lateral;
    bool jaGuardado = false;
    // Stops at the first free key or at one already holding this text, so a repeated attempt adds
    // no second copy. For "grupos.json" the keys are "grupos.json.ilegivel", then
    // "grupos.json.ilegivel.2".
    for (int n = 1; n <= kMaxChavesLaterais; ++n) {
        lateral = chave + ".ilegivel" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (!armazem.Existe(lateral)) break;
        jaGuardado = Aparar(armazem.Ler(lateral)) == Aparar(texto);
        if (jaGuardado) break;
    }
    if (!jaGuardado) armazem.Gravar(lateral, texto);
    return "O documento " + chave + " estava ilegivel e foi substituido. O texto anterior foi guardado em " +
           lateral + ".";
}

void GravarDocumento(IArmazemTexto& armazem, const std::string& chave, const std::string& texto,
                     std::string& textoIlegivel, std::string& aviso, bool& carregado) {
    try {
        // The side copy comes first: if it fails, the exception skips the write below and the
        // stored text stays.
        if (!textoIlegivel.empty()) {
            aviso = GuardarTextoIlegivel(armazem, chave, textoIlegivel);
            textoIlegivel.clear();
        }
        armazem.Gravar(chave, texto);
    } catch (...) {
        // The caller's copy may hold a change that never reached the store, so it must be loaded
        // again.
        carregado = false;
        aviso.clear();
        throw;
    }
}

void AlterarDocumento(IArmazemTexto& armazem, bool& carregado, std::string& aviso,
                      const std::function<void()>& acao) {
    // Also covers failures outside GravarDocumento, such as an exception from acao itself or from
    // Alterar after acao returned.
    try {
        armazem.Alterar(acao);
    } catch (...) {
        carregado = false;
        aviso.clear();
        throw;
    }
}

}  // namespace quenvar
