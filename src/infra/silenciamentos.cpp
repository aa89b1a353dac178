/*
 * Keeps silencing records, each identified by CPF digits, exercise and signature, as a JSON array
 * under one key of the text store. Queries work on a copy loaded at first use, through an index of
 * list positions. Silenciar and Remover run inside AlterarDocumento: they reload the array, find
 * the record with Indice, change the copy and save it whole. The index must be invalidated
 * whenever records are added, removed or reloaded.
 */
#include "infra/silenciamentos.hpp"

#include <limits>

#include "infra/json_armazem.hpp"

namespace quenvar {

namespace {

// Gives 0 for a number that does not fit an int, the same value as for a missing member, instead
// of a truncated year.
int ExercicioJson(const TJsonOrdenado& objeto) {
    const int64_t v = InteiroJson(objeto, "exercicio", 0);
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? 0
                                                                                      : static_cast<int>(v);
}

}  // namespace

TRepositorioSilenciamentos::TRepositorioSilenciamentos(std::shared_ptr<IArmazemTexto> armazem,
                                                       std::string chave)
    : armazem_(std::move(armazem)), chave_(std::move(chave)) {}

// Returns at once when the copy is loaded. Otherwise the list, the index and any held unreadable
// text are reset before the read, so they always belong to the same document.
void TRepositorioSilenciamentos::Carregar() {
    if (carregado_) return;
    itens_.clear();
    porDeclaracao_.Invalidar();
    textoIlegivel_.clear();
    // A read that fails leaves the instance unloaded, so the next use tries
    // again instead of working on an empty copy.
    const std::string texto = armazem_->Ler(chave_);
    carregado_ = true;
    // A blank or absent document is an ordinary empty list, not an unreadable one, so no text is
    // put aside.
    if (Aparar(texto).empty()) return;
    const auto json = TJsonOrdenado::parse(texto, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        // carregado_ is already true, so the instance works on an empty list while the original
        // text waits for Gravar to put it aside.
        textoIlegivel_ = texto;
        return;
    }
    // An element that is not an object keeps its place as an empty record.
    itens_.resize(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        const auto& e = json[i];
        // Skipping keeps the list as long as the array, so itens_[i] still matches json[i] for the
        // elements after it.
        if (!e.is_object()) continue;
        auto& s = itens_[i];
        s.Cpf = TextoJson(e, "cpf");
        s.Exercicio = ExercicioJson(e);
        s.Assinatura = TextoJson(e, "assinatura");
        s.Justificativa = TextoJson(e, "justificativa");
        s.Autor = TextoJson(e, "autor");
        s.SilenciadoEm = NumeroJson(e, "silenciado_em", 0);
    }
}

// Used at the start of each change, so that it applies to what is stored now and not to a copy
// read earlier.
void TRepositorioSilenciamentos::Recarregar() {
    carregado_ = false;
    Carregar();
}

void TRepositorioSilenciamentos::Salvar() {
    // Saving before any read would write an empty document over the stored one.
    Carregar();
    auto lista = TJsonOrdenado::array();
    for (const auto& s : itens_) {
        TJsonOrdenado o;
        o["cpf"] = s.Cpf;
        o["exercicio"] = s.Exercicio;
        o["assinatura"] = s.Assinatura;
        o["justificativa"] = s.Justificativa;
        o["autor"] = s.Autor;
        o["silenciado_em"] = s.SilenciadoEm;
        lista.push_back(std::move(o));
    }
    // The array itself is the document, with no version or counter around it, which is the form
    // Carregar accepts.
    Gravar(JsonIndentado(lista));
}

// Hands over the members by reference: GravarDocumento can set aviso_ and, when the write fails,
// mark the copy as not loaded.
void TRepositorioSilenciamentos::Gravar(const std::string& texto) {
    GravarDocumento(*armazem_, chave_, texto, textoIlegivel_, aviso_, carregado_);
}

// Expects digits already stripped of punctuation and a loaded list, since as a const method it
// cannot load one. All three parts must match exactly; the first match wins, and -1 means none.
int TRepositorioSilenciamentos::Indice(const std::string& digitos, int exercicio,
                                       const std::string& assinatura) const {
    for (size_t i = 0; i < itens_.size(); ++i) {
        const auto& s = itens_[i];
        if (s.Cpf == digitos && s.Exercicio == exercicio && s.Assinatura == assinatura)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<TSilenciamento> TRepositorioSilenciamentos::DoContribuinte(const std::string& cpf,
                                                                       int exercicio) {
    std::vector<TSilenciamento> saida;
    Carregar();
    // Posicoes gives places in itens_, valid because Carregar ran just before and changes to the
    // list invalidate the index.
    for (size_t i : porDeclaracao_.Posicoes(itens_, SomenteDigitos(cpf), exercicio))
        saida.push_back(itens_[i]);
    return saida;
}

void TRepositorioSilenciamentos::Silenciar(const std::string& cpf, int exercicio,
                                           const std::string& assinatura, const std::string& justificativa,
                                           const std::string& autor, double quando) {
    // Cleared before the change, so that a notice left from an earlier one is not taken for this
    // one's.
    aviso_.clear();
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        const std::string digitos = SomenteDigitos(cpf);
        const int i = Indice(digitos, exercicio, assinatura);
        // Silencing the same signature again updates the reason, author and time in place. The
        // three identifying fields stay, so there is one record for the key and its position does
        // not move.
        if (i >= 0) {
            auto& s = itens_[static_cast<size_t>(i)];
            s.Justificativa = justificativa;
            s.Autor = autor;
            s.SilenciadoEm = quando;
        } else {
            // The values follow the field order of TSilenciamento; the CPF goes in as digits, the
            // form Indice and DoContribuinte search for.
            itens_.push_back({digitos, exercicio, assinatura, justificativa, autor, quando});
            porDeclaracao_.Invalidar();
        }
        Salvar();
    });
}

void TRepositorioSilenciamentos::Remover(const std::string& cpf, int exercicio,
                                         const std::string& assinatura) {
    aviso_.clear();
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        const int i = Indice(SomenteDigitos(cpf), exercicio, assinatura);
        // Nothing to remove means Salvar is skipped and the stored document is not rewritten.
        if (i < 0) return;
        itens_.erase(itens_.begin() + i);
        // Erasing shifts every later record down by one: removing position 2 moves the record at 3
        // to 2, so old positions in the index would point at the wrong records.
        porDeclaracao_.Invalidar();
        Salvar();
    });
}

}  // namespace quenvar
