/*
 * Derives comparison keys, description words and yearly differences from asset items, and checks
 * the sheet's totals against its items. Keys and words are normalised so that formatting
 * differences between two years matter less. Amounts rest on TValor arithmetic, where an absent
 * amount counts as zero beside a present one. Nothing is cached: each result is computed again
 * from the current fields.
 */
#include "domain/bens.hpp"

#include <array>
#include <string_view>

namespace quenvar {

namespace {

// Base letter (in capitals) of the characters U+00C0 to U+00FF, indexed by
// the second byte of their UTF-8 form (0xC3 xx) less 0x80; a blank where the
// character is not one of the accented letters that descriptions use.
constexpr std::string_view kLetrasBase =
    "AAAAA  CEEEEIIII  OOOOO  UUUU   "
    "AAAAA  CEEEEIIII  OOOOO  UUUU   ";

bool EhContinuacao(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// Compares against capitals without accents, so the word must already be normalised.
bool EhPalavraVazia(std::string_view palavra) {
    static constexpr std::array<std::string_view, 13> kVazias = {
        "DE", "DA", "DO", "DAS", "DOS", "NO", "NA", "EM", "COM", "PARA", "E", "O", "A"};
    for (std::string_view v : kVazias)
        if (palavra == v) return true;
    return false;
}

// Accented letters become their base letter, ASCII letters are upper-cased
// and every other character (non-ASCII, punctuation, control) is a separator.
std::vector<std::string> PalavrasSignificativas(std::string_view texto) {
    std::string limpo;
    limpo.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // An accented letter takes two bytes and becomes one: "ã" is C3 A3, index 0x23, which
        // gives 'A'. The continuation test keeps the index within the table's 64 entries, and a C3
        // that ends the text falls through to a blank.
        if (c == 0xC3 && i + 1 < texto.size() && EhContinuacao(static_cast<unsigned char>(texto[i + 1]))) {
            limpo.push_back(kLetrasBase[static_cast<unsigned char>(texto[++i]) - 0x80]);
        } else if (c >= 'a' && c <= 'z') {
            limpo.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            limpo.push_back(static_cast<char>(c));
        } else {
            limpo.push_back(' ');
        }
    }
    std::vector<std::string> palavras;
    size_t ini = 0;
    while (ini < limpo.size()) {
        while (ini < limpo.size() && limpo[ini] == ' ') ++ini;
        size_t fim = ini;
        while (fim < limpo.size() && limpo[fim] != ' ') ++fim;
        // Trailing blanks leave ini at the end, where substr is still valid and gives an empty
        // word. Words keep their order and repeats: "Casa de praia em São José" gives CASA, PRAIA,
        // SAO, JOSE.
        const std::string_view palavra = std::string_view(limpo).substr(ini, fim - ini);
        if (!palavra.empty() && !EhPalavraVazia(palavra)) palavras.emplace_back(palavra);
        ini = fim;
    }
    return palavras;
}

}  // namespace

TGrupoBem TBemItem::Grupo() const {
    return GrupoBemDeTexto(grupo);
}

std::string TBemItem::Chave() const {
    return Aparar(grupo) + "|" + Aparar(codigo);
}

// Pieces are added only when filled in, each with its own label so that values of different kinds
// cannot be confused. Group 01, code 11, bank "999", agency "12-3" and account "4.567-8" give
// "01|11|cc=999/123/45678". An agency alone adds nothing.
std::string TBemItem::ChaveCasamento() const {
    std::string chave = Chave();
    if (!Aparar(niEmpresa).empty()) chave += "|ni=" + SomenteDigitos(niEmpresa);
    if (!Aparar(banco).empty() || !Aparar(conta).empty())
        chave += "|cc=" + SomenteDigitos(banco) + "/" + SomenteDigitos(agencia) + "/" + SomenteDigitos(conta);
    // Unlike the numbers above, this keeps its letters and punctuation and is only trimmed.
    const std::string mat = Aparar(matricula);
    if (!mat.empty()) chave += "|mat=" + mat;
    return chave;
}

std::vector<std::string> TBemItem::Palavras() const {
    return PalavrasSignificativas(discriminacao);
}

TValor TBemItem::Variacao() const {
    return valorExercicioAtual - valorExercicioAnterior;
}

// A revalued asset counts as an informed zero here and in Reducao, so a revaluation does not enter
// the sums of increases and reductions.
TValor TBemItem::Acrescimo() const {
    if (atualizadoValorBem) return TValor::Zero();
    return TValor::PositivoOuZero(Variacao());
}

// Subtracts in the opposite order to Variacao: from 100,00 to 80,00 the reduction is 20,00 and the
// increase zero.
TValor TBemItem::Reducao() const {
    if (atualizadoValorBem) return TValor::Zero();
    return TValor::PositivoOuZero(valorExercicioAnterior - valorExercicioAtual);
}

bool TBemItem::ReduziuSemAlienacao() const {
    return !atualizadoValorBem && !GrupoBemFinanceiro(Grupo()) && Reducao().ComoNumero() > 0;
}

TValor TBens::SomaAtual() const {
    return SomaDe([](const TBemItem& b) { return b.valorExercicioAtual; });
}

TValor TBens::SomaAnterior() const {
    return SomaDe([](const TBemItem& b) { return b.valorExercicioAnterior; });
}

TValor TBens::SomaAcrescimos() const {
    return SomaDe([](const TBemItem& b) { return b.Acrescimo(); });
}

TValor TBens::SomaReducoes() const {
    return SomaDe([](const TBemItem& b) { return b.Reducao(); });
}

// Positive when the items add up to more than the declared total, negative when they fall short.
TValor TBens::DiferencaTotalAtual() const {
    if (!totalExercicioAtual.Informado || Quantidade() == 0) return TValor::Zero();
    return SomaAtual() - totalExercicioAtual;
}

TValor TBens::DiferencaTotalAnterior() const {
    if (!totalExercicioAnterior.Informado || Quantidade() == 0) return TValor::Zero();
    return SomaAnterior() - totalExercicioAnterior;
}

// A total that cannot be compared has difference zero, so true means that no mismatch was found,
// not that both totals were present.
bool TBens::TotaisConferem() const {
    return DiferencaTotalAtual().EhZero() && DiferencaTotalAnterior().EhZero();
}

}  // namespace quenvar
