/*
 * Works on an in-memory copy of one JSON document. Queries load it on first use and then answer
 * from the copy, while Criar, Associar and Desassociar run inside AlterarDocumento, where they
 * reload, change the lists and call Salvar. Memberships are flat strings of CPF digits, a bar and
 * the group id, held sorted so that lookups can use binary search. Groups stay sorted by
 * normalised name, so positions and pointers into the list hold only until the next change or
 * reload.
 */
#include "infra/grupos.hpp"

#include <algorithm>
#include <limits>

#include "infra/json_armazem.hpp"

namespace quenvar {

namespace {

// Membership entries compare as the text store's string lists do: ASCII
// letters without regard to case.
bool AntesSemCaixa(const std::string& a, const std::string& b) {
    return Minusculas(a) < Minusculas(b);
}

// Puts the digits first, so one taxpayer's entries sit together in the sorted list and the first
// bar ends the CPF: "111.222.333-44" with group "g1" gives "11122233344|g1".
std::string Entrada(const std::string& cpf, const std::string& grupoId) {
    return SomenteDigitos(cpf) + "|" + grupoId;
}

}  // namespace

TRepositorioGrupos::TRepositorioGrupos(std::shared_ptr<IArmazemTexto> armazem, std::string chave)
    : armazem_(std::move(armazem)), chave_(std::move(chave)) {}

void TRepositorioGrupos::Carregar() {
    if (carregado_) return;
    grupos_.clear();
    associacoes_.clear();
    sequencia_ = 0;
    textoIlegivel_.clear();
    // A read that fails leaves the instance unloaded, so the next use tries
    // again instead of working on an empty copy.
    const std::string texto = armazem_->Ler(chave_);
    // Set before parsing, so an empty or unreadable text also counts as loaded and leaves empty
    // lists instead of being read again at each query.
    carregado_ = true;
    if (Aparar(texto).empty()) return;
    // With exceptions turned off, malformed text comes back as a discarded value, which the check
    // below turns into the unreadable case.
    const auto json = TJsonOrdenado::parse(texto, nullptr, false);
    // A missing list is accepted, but one of another type makes the whole document unreadable: {}
    // loads as empty, {"grupos": 5} does not load.
    const auto listaOuAusente = [&](const char* nome) {
        return !json.contains(nome) || json[nome].is_array();
    };
    const bool legivel =
        !json.is_discarded() && json.is_object() && listaOuAusente("grupos") && listaOuAusente("associacoes");
    if (!legivel) {
        // Kept so that the next save can put this text aside before replacing it.
        textoIlegivel_ = texto;
        return;
    }
    // A counter outside the range falls back to 0, as -5 does. Criar copes with a low counter by
    // stepping over identifiers in use.
    const int64_t sequencia = InteiroJson(json, "sequencia", 0);
    sequencia_ =
        sequencia >= 0 && sequencia < std::numeric_limits<int>::max() ? static_cast<int>(sequencia) : 0;
    if (json.contains("grupos")) {
        for (const auto& e : json["grupos"]) {
            if (!e.is_object()) continue;
            TGrupo g;
            g.Id = TextoJson(e, "id");
            g.Nome = TextoJson(e, "nome");
            g.Observacao = TextoJson(e, "observacao");
            const int64_t cor = InteiroJson(e, "cor", 0);
            g.Cor = cor >= std::numeric_limits<int>::min() && cor <= std::numeric_limits<int>::max()
                        ? static_cast<int>(cor)
                        : 0;
            if (!g.Id.empty() && !g.Nome.empty()) grupos_.push_back(std::move(g));
        }
    }
    // Each entry goes through the sorted insert, so the document's own order does not matter and
    // duplicates collapse into one.
    if (json.contains("associacoes")) {
        // Entries of unknown groups or without a CPF are kept as they are.
        for (const auto& e : json["associacoes"])
            if (e.is_object()) AdicionarAssociacao(Entrada(TextoJson(e, "cpf"), TextoJson(e, "grupo")));
    }
    OrdenarGrupos();
}

// Clearing the flag first makes Carregar read the store again; if that read fails, the flag stays
// false and the next use retries.
void TRepositorioGrupos::Recarregar() {
    carregado_ = false;
    Carregar();
}

void TRepositorioGrupos::OrdenarGrupos() {
    // Stable, so groups whose normalised names are equal keep their document order.
    std::stable_sort(grupos_.begin(), grupos_.end(), [](const TGrupo& a, const TGrupo& b) {
        return NormalizarNomeGrupo(a.Nome) < NormalizarNomeGrupo(b.Nome);
    });
}

int TRepositorioGrupos::IndiceAssociacao(const std::string& entrada) const {
    const auto it = std::lower_bound(associacoes_.begin(), associacoes_.end(), entrada, AntesSemCaixa);
    // lower_bound gives the first entry not below the one sought, which may be a different one, so
    // equality is tested separately.
    if (it == associacoes_.end() || Minusculas(*it) != Minusculas(entrada)) return -1;
    return static_cast<int>(it - associacoes_.begin());
}

bool TRepositorioGrupos::AdicionarAssociacao(const std::string& entrada) {
    const auto it = std::lower_bound(associacoes_.begin(), associacoes_.end(), entrada, AntesSemCaixa);
    if (it != associacoes_.end() && Minusculas(*it) == Minusculas(entrada)) return false;
    // Inserting at the position found keeps the order that both binary searches depend on.
    associacoes_.insert(it, entrada);
    return true;
}

void TRepositorioGrupos::Salvar() {
    // Saving before any read would write an empty document over the stored one.
    Carregar();
    auto grupos = TJsonOrdenado::array();
    for (const auto& g : grupos_) {
        TJsonOrdenado o;
        o["id"] = g.Id;
        o["nome"] = g.Nome;
        o["observacao"] = g.Observacao;
        o["cor"] = g.Cor;
        grupos.push_back(std::move(o));
    }
    auto associacoes = TJsonOrdenado::array();
    for (const auto& entrada : associacoes_) {
        // Splits at the first bar only, so "123|a|b" is written as cpf "123" and grupo "a|b".
        const size_t barra = entrada.find('|');
        if (barra == std::string::npos) continue;
        TJsonOrdenado o;
        o["cpf"] = entrada.substr(0, barra);
        o["grupo"] = entrada.substr(barra + 1);
        associacoes.push_back(std::move(o));
    }
    TJsonOrdenado documento;
    documento["versao"] = 1;
    documento["sequencia"] = sequencia_;
    documento["grupos"] = std::move(grupos);
    documento["associacoes"] = std::move(associacoes);
    GravarDocumento(*armazem_, chave_, JsonIndentado(documento), textoIlegivel_, aviso_, carregado_);
}

const std::vector<TGrupo>& TRepositorioGrupos::Grupos() {
    Carregar();
    return grupos_;
}

int TRepositorioGrupos::IndiceDoGrupo(const std::string& grupoId) {
    Carregar();
    for (size_t i = 0; i < grupos_.size(); ++i)
        if (grupos_[i].Id == grupoId) return static_cast<int>(i);
    return -1;
}

// The pointer refers to an element of grupos_, so a later reload, insertion or sort can leave it
// dangling or on another group.
const TGrupo* TRepositorioGrupos::GrupoPorId(const std::string& grupoId) {
    const int i = IndiceDoGrupo(grupoId);
    return i < 0 ? nullptr : &grupos_[static_cast<size_t>(i)];
}

std::string TRepositorioGrupos::Criar(const std::string& nome, int cor) {
    const std::string n = Aparar(nome);
    if (n.empty()) throw EGrupoDuplicado("grupo_vazio", "O nome do grupo nao pode ser vazio.");
    aviso_.clear();
    std::string criado;
    // An exception thrown inside the action also marks the copy as unloaded, so the next query
    // reads the store again.
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        // Reloading inside the change makes the duplicate check and the counter use what is stored
        // now, not an older copy.
        Recarregar();
        const std::string normalizado = NormalizarNomeGrupo(n);
        for (const auto& g : grupos_)
            if (NormalizarNomeGrupo(g.Nome) == normalizado)
                throw EGrupoDuplicado("grupo_duplicado", "Ja existe um grupo chamado \"" + g.Nome + "\".");
        // A counter edited by hand, or left behind by another copy of the
        // program, may lag behind the identifiers in use; a new one never repeats.
        TGrupo grupo;
        // With the counter at 3 and the identifier generated for 4 already taken, 5 is tried next
        // and is the counter value saved.
        do {
            // Stops at one below the int maximum, the highest counter Carregar accepts, and keeps
            // the increment from overflowing.
            if (sequencia_ >= std::numeric_limits<int>::max() - 1)
                throw EQuenvar("grupo_sequencia", "A numeracao dos grupos se esgotou.");
            ++sequencia_;
            grupo.Id = GerarIdGrupo(n, sequencia_);
        } while (IndiceDoGrupo(grupo.Id) >= 0);
        grupo.Nome = n;
        grupo.Cor = cor;
        // Copied before the move below empties the group.
        criado = grupo.Id;
        grupos_.push_back(std::move(grupo));
        OrdenarGrupos();
        Salvar();
    });
    return criado;
}

void TRepositorioGrupos::Associar(const std::string& cpf, const std::string& grupoId) {
    aviso_.clear();
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        if (GrupoPorId(grupoId) == nullptr) return;
        AdicionarAssociacao(Entrada(cpf, grupoId));
        Salvar();
    });
}

void TRepositorioGrupos::Desassociar(const std::string& cpf, const std::string& grupoId) {
    aviso_.clear();
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        // Searched after the reload, since a position from the earlier copy could point at another
        // entry.
        const int i = IndiceAssociacao(Entrada(cpf, grupoId));
        if (i < 0) return;
        associacoes_.erase(associacoes_.begin() + i);
        Salvar();
    });
}

bool TRepositorioGrupos::EstaAssociado(const std::string& cpf, const std::string& grupoId) {
    Carregar();
    return IndiceAssociacao(Entrada(cpf, grupoId)) >= 0;
}

// Walks the groups and looks up each pair, so memberships of unknown groups never appear in the
// result.
std::vector<std::string> TRepositorioGrupos::GruposDoCpf(const std::string& cpf) {
    Carregar();
    const std::string digitos = SomenteDigitos(cpf);
    std::vector<std::string> ids;
    for (const auto& g : grupos_)
        if (IndiceAssociacao(digitos + "|" + g.Id) >= 0) ids.push_back(g.Id);
    return ids;
}

std::string TRepositorioGrupos::NomesDosGrupos(const std::string& cpf) {
    std::string nomes;
    for (const auto& id : GruposDoCpf(cpf)) {
        if (!nomes.empty()) nomes += ", ";
        // Needs no null check: the ids were just taken from grupos_, and the loaded copy is not
        // read again in between.
        nomes += GrupoPorId(id)->Nome;
    }
    return nomes;
}

// Entries are ordered by CPF, not by group, so members are scattered and the whole list is
// scanned.
std::vector<std::string> TRepositorioGrupos::CpfsDoGrupo(const std::string& grupoId) {
    Carregar();
    std::vector<std::string> cpfs;
    for (const auto& entrada : associacoes_) {
        const size_t barra = entrada.find('|');
        if (barra == std::string::npos) continue;
        if (entrada.compare(barra + 1, std::string::npos, grupoId) == 0)
            cpfs.push_back(entrada.substr(0, barra));
    }
    return cpfs;
}

int TRepositorioGrupos::QuantidadeNoGrupo(const std::string& grupoId) {
    return static_cast<int>(CpfsDoGrupo(grupoId).size());
}

}  // namespace quenvar
