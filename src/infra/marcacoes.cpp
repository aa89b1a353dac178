/*
 * Keeps a list of markings in memory as a copy of one JSON document and writes the whole list back
 * on each change. Queries load the copy once and then answer from it through an index by CPF and
 * exercise. Changes run inside AlterarDocumento, where they reload the document, alter the copy
 * and call Salvar, in that order. The index holds positions in the list, so it is invalidated
 * whenever the list is rebuilt or grows.
 */
#include "infra/marcacoes.hpp"

#include <algorithm>
#include <limits>

#include "infra/json_armazem.hpp"

namespace quenvar {

namespace {

// Counters and identifier numbers beyond this are taken as damage: they
// would overflow when the next identifier is made.
constexpr int64_t kMaiorNumero = 999'999'999'999'999;

// The number of an identifier "m<digits>"; -1 for any other form.
int64_t NumeroDoId(const std::string& id) {
    // Sixteen characters are "m" plus at most 15 digits, which cannot overflow int64 in the loop
    // below. "m12" gives 12, while "m", "x12" and "m1a" give -1.
    if (id.size() < 2 || id.size() > 16 || id[0] != 'm') return -1;
    int64_t n = 0;
    for (size_t i = 1; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return -1;
        n = n * 10 + (id[i] - '0');
    }
    return n <= kMaiorNumero ? n : -1;
}

// The words written here are read back by SeveridadeDeTexto in MarcacaoDoJson, so changing one
// affects documents already stored.
std::string SeveridadeParaTexto(TSeveridade s) {
    switch (s) {
        case TSeveridade::svAtencao:
            return "atencao";
        case TSeveridade::svImpeditiva:
            return "impeditiva";
        default:
            return "info";
    }
}

TMarcacaoGravada MarcacaoDoJson(const TJsonOrdenado& o) {
    TMarcacaoGravada m;
    m.Id = TextoJson(o, "id");
    m.Cpf = SomenteDigitos(TextoJson(o, "cpf"));
    const int64_t exercicio = InteiroJson(o, "exercicio", 0);
    // A number that does not fit an int leaves the default 0 instead of being cut to some other
    // year.
    if (exercicio >= std::numeric_limits<int>::min() && exercicio <= std::numeric_limits<int>::max())
        m.Exercicio = static_cast<int>(exercicio);
    m.Titulo = TextoJson(o, "titulo");
    m.Detalhe = TextoJson(o, "detalhe");
    // A missing severity reads as "atencao", the same default as the struct's.
    m.Severidade = SeveridadeDeTexto(TextoJson(o, "severidade", "atencao"));
    m.Responsavel = TextoJson(o, "responsavel");
    m.Concluida = BooleanoJson(o, "concluida", false);
    m.CriadaEm = NumeroJson(o, "criada_em", 0);
    const std::string prazo = TextoJson(o, "prazo");
    // An empty text leaves the deadline not informed; Salvar writes such a deadline as an empty
    // string, so the two agree.
    if (!prazo.empty()) m.Prazo = TDataHora::DeTexto(prazo);
    return m;
}

}  // namespace

TRepositorioMarcacoes::TRepositorioMarcacoes(std::shared_ptr<IArmazemTexto> armazem, std::string chave)
    : armazem_(std::move(armazem)), chave_(std::move(chave)) {}

// Does nothing once loaded; Recarregar is the way to force a new read. All state derived from the
// document is reset before reading, so nothing of an older copy mixes with the new one.
void TRepositorioMarcacoes::Carregar() {
    if (carregado_) return;
    itens_.clear();
    porDeclaracao_.Invalidar();
    sequencia_ = 0;
    textoIlegivel_.clear();
    // A read that fails leaves the instance unloaded, so the next use tries
    // again instead of working on an empty copy.
    const std::string texto = armazem_->Ler(chave_);
    carregado_ = true;
    if (Aparar(texto).empty()) return;
    // With exceptions turned off, malformed text comes back as a discarded value, tested next.
    const auto json = TJsonOrdenado::parse(texto, nullptr, false);
    // A document without "marcacoes" is readable and simply has no items; one where that member is
    // not an array counts as unreadable.
    const bool legivel = !json.is_discarded() && json.is_object() &&
                         (!json.contains("marcacoes") || json["marcacoes"].is_array());
    if (!legivel) {
        // The instance goes on with an empty list, and the text is held so that Gravar can put it
        // aside before the document is replaced.
        textoIlegivel_ = texto;
        return;
    }
    const int64_t sequencia = InteiroJson(json, "sequencia", 0);
    // A counter outside the range restarts at 0; Adicionar still avoids repeats because it also
    // looks at the identifiers in use.
    sequencia_ = sequencia >= 0 && sequencia <= kMaiorNumero ? sequencia : 0;
    if (!json.contains("marcacoes")) return;
    for (const auto& e : json["marcacoes"]) {
        if (!e.is_object()) continue;
        TMarcacaoGravada m = MarcacaoDoJson(e);
        if (!m.Id.empty()) itens_.push_back(std::move(m));
    }
}

void TRepositorioMarcacoes::Recarregar() {
    carregado_ = false;
    Carregar();
}

// Within a change the copy is already loaded, so the Carregar call below returns at once and does
// not discard the alteration being saved.
void TRepositorioMarcacoes::Salvar() {
    // Saving before any read would write an empty document over the stored one.
    Carregar();
    auto lista = TJsonOrdenado::array();
    for (const auto& m : itens_) {
        TJsonOrdenado o;
        o["id"] = m.Id;
        o["cpf"] = m.Cpf;
        o["exercicio"] = m.Exercicio;
        o["titulo"] = m.Titulo;
        o["detalhe"] = m.Detalhe;
        o["severidade"] = SeveridadeParaTexto(m.Severidade);
        o["responsavel"] = m.Responsavel;
        o["concluida"] = m.Concluida;
        o["criada_em"] = m.CriadaEm;
        o["prazo"] = m.Prazo.Informada ? m.Prazo.FormatarData() : std::string();
        lista.push_back(std::move(o));
    }
    TJsonOrdenado documento;
    documento["versao"] = 1;
    documento["sequencia"] = sequencia_;
    documento["marcacoes"] = std::move(lista);
    Gravar(JsonIndentado(documento));
}

void TRepositorioMarcacoes::Gravar(const std::string& texto) {
    GravarDocumento(*armazem_, chave_, texto, textoIlegivel_, aviso_, carregado_);
}

std::string TRepositorioMarcacoes::Adicionar(const std::string& cpf, int exercicio, const std::string& titulo,
                                             const std::string& detalhe, const std::string& responsavel,
                                             TSeveridade severidade, const TDataHora& prazo,
                                             double criadaEm) {
    // Checked before the store is involved, so a blank title costs no read and leaves aviso_ as it
    // was.
    if (Aparar(titulo).empty()) throw EQuenvar("marcacao_sem_titulo", "A marcacao precisa de um titulo.");
    aviso_.clear();
    std::string id;
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        // A counter edited by hand, or left behind by another copy of the program,
        // may lag behind the numbers in use; a new identifier never repeats one.
        int64_t maior = sequencia_;
        // With a stored counter of 5 and items "m2" and "m9", maior becomes 9 and the new
        // identifier is "m10". Identifiers of another form give -1 and never win, as sequencia_ is
        // not negative.
        for (const auto& m : itens_) maior = std::max(maior, NumeroDoId(m.Id));
        if (maior >= kMaiorNumero)
            throw EQuenvar("marcacao_sequencia", "A numeracao das marcacoes se esgotou.");
        sequencia_ = maior + 1;
        TMarcacaoGravada m;
        m.Id = "m" + std::to_string(sequencia_);
        m.Cpf = SomenteDigitos(cpf);
        m.Exercicio = exercicio;
        m.Titulo = Aparar(titulo);
        m.Detalhe = Aparar(detalhe);
        m.Responsavel = Aparar(responsavel);
        m.Severidade = severidade;
        m.Prazo = prazo;
        m.CriadaEm = criadaEm;
        itens_.push_back(m);
        porDeclaracao_.Invalidar();
        Salvar();
        // Set only after Salvar has returned; the capture by reference carries it out to the
        // caller.
        id = m.Id;
    });
    return id;
}

void TRepositorioMarcacoes::Concluir(const std::string& id) {
    aviso_.clear();
    AlterarDocumento(*armazem_, carregado_, aviso_, [&] {
        Recarregar();
        const int i = IndiceDoId(id);
        // Leaving the action here skips Salvar, so an unknown identifier causes no write.
        if (i < 0) return;
        itens_[static_cast<size_t>(i)].Concluida = true;
        Salvar();
    });
}

// The position holds only until the list is next reloaded, which is why Concluir asks for it after
// Recarregar.
int TRepositorioMarcacoes::IndiceDoId(const std::string& id) {
    Carregar();
    for (size_t i = 0; i < itens_.size(); ++i)
        if (itens_[i].Id == id) return static_cast<int>(i);
    return -1;
}

std::vector<TMarcacaoGravada> TRepositorioMarcacoes::DaDeclaracao(const std::string& cpf, int exercicio) {
    std::vector<TMarcacaoGravada> saida;
    Carregar();
    // The CPF is reduced to digits here just as it is on reading and adding, so a query with or
    // without punctuation finds the same items.
    for (size_t i : porDeclaracao_.Posicoes(itens_, SomenteDigitos(cpf), exercicio))
        saida.push_back(itens_[i]);
    return saida;
}

std::vector<TMarcacaoManual> TRepositorioMarcacoes::Pendentes(const std::string& cpf, int exercicio) {
    std::vector<TMarcacaoManual> saida;
    // The values are listed in the field order of TMarcacaoManual; several are strings, so a
    // swapped pair would still compile.
    for (const auto& m : DaDeclaracao(cpf, exercicio))
        if (!m.Concluida) saida.push_back({m.Id, m.Titulo, m.Detalhe, m.Severidade, m.Responsavel, m.Prazo});
    return saida;
}

}  // namespace quenvar
