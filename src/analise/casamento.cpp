#include "analise/casamento.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "domain/bens.hpp"

namespace quenvar {

namespace {

// The second text of a Jaro comparison made ready to be compared with many
// first texts: for each byte that occurs in it, the bit set of its positions.
// Matching then finds the first free equal byte inside the window with a few
// word operations instead of a byte-by-byte scan.
class TTextoJaro {
  public:
    TTextoJaro() = default;
    explicit TTextoJaro(std::string_view texto) { Preparar(texto); }

    void Preparar(std::string_view texto) {
        texto_ = texto;
        palavras_ = (texto.size() + 63) / 64;
        std::fill(std::begin(slot_), std::end(slot_), uint16_t{0});
        mascaras_.clear();
        size_t usados = 0;
        for (size_t j = 0; j < texto.size(); ++j) {
            const auto c = static_cast<unsigned char>(texto[j]);
            if (slot_[c] == 0) {
                slot_[c] = static_cast<uint16_t>(++usados);
                mascaras_.resize(usados * palavras_, 0);
            }
            mascaras_[(slot_[c] - 1u) * palavras_ + j / 64] |= uint64_t{1} << (j % 64);
        }
    }

    std::string_view Texto() const { return texto_; }
    size_t Palavras() const { return palavras_; }
    // Positions of byte c, Palavras() words; nullptr when c does not occur.
    const uint64_t* Posicoes(unsigned char c) const {
        return slot_[c] == 0 ? nullptr : &mascaras_[(slot_[c] - 1u) * palavras_];
    }

  private:
    std::string_view texto_;
    size_t palavras_ = 0;
    uint16_t slot_[256] = {};  // 0: the byte does not occur; else 1 + its row
    std::vector<uint64_t> mascaras_;
};

// Scratch space on the stack for the usual short texts, on the heap beyond.
template <typename T, size_t N>
class TBufferCurto {
  public:
    explicit TBufferCurto(size_t n) {
        if (n > N) {
            heap_.assign(n, T{});
            dados_ = heap_.data();
        } else {
            std::fill(pilha_, pilha_ + n, T{});
        }
    }
    TBufferCurto(const TBufferCurto&) = delete;
    TBufferCurto& operator=(const TBufferCurto&) = delete;
    T& operator[](size_t i) { return dados_[i]; }

  private:
    T pilha_[N];
    std::vector<T> heap_;
    T* dados_ = pilha_;
};

// Jaro of s1 against a prepared s2. For each byte of s1 in order, the first
// position of s2 inside the window that holds the same byte and is not yet
// matched: the lowest set bit of (positions of the byte) minus (matched),
// cut to the window.
double JaroPreparado(std::string_view s1, const TTextoJaro& t2) {
    const std::string_view s2 = t2.Texto();
    const size_t n1 = s1.size();
    const size_t n2 = s2.size();
    if (n1 == 0 && n2 == 0) return 1.0;
    if (n1 == 0 || n2 == 0) return 0.0;

    const size_t maior = std::max(n1, n2);
    const size_t janela = maior / 2 >= 1 ? maior / 2 - 1 : 0;
    const size_t palavras = t2.Palavras();

    TBufferCurto<uint64_t, 8> marcado2(palavras);
    TBufferCurto<char, 512> casados1(n1);  // bytes of s1 that matched, in order
    size_t m = 0;
    for (size_t i = 0; i < n1; ++i) {
        const uint64_t* posicoes = t2.Posicoes(static_cast<unsigned char>(s1[i]));
        if (posicoes == nullptr) continue;
        const size_t inicio = i > janela ? i - janela : 0;
        const size_t fim = std::min(i + janela + 1, n2);  // exclusive
        if (inicio >= fim) continue;
        const size_t ultima = fim - 1;
        for (size_t w = inicio / 64; w <= ultima / 64; ++w) {
            uint64_t livres = posicoes[w] & ~marcado2[w];
            if (w == inicio / 64) livres &= ~uint64_t{0} << (inicio % 64);
            if (w == ultima / 64 && ultima % 64 != 63) livres &= (uint64_t{1} << (ultima % 64 + 1)) - 1;
            if (livres != 0) {
                marcado2[w] |= livres & (~livres + 1);  // lowest set bit
                casados1[m++] = s1[i];
                break;
            }
        }
    }
    if (m == 0) return 0.0;

    // Half-transpositions: the matched bytes of both texts, each in order.
    size_t meias = 0;
    size_t k = 0;
    for (size_t w = 0; w < palavras; ++w) {
        for (uint64_t bits = marcado2[w]; bits != 0; bits &= bits - 1) {
            const size_t j = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            if (s2[j] != casados1[k++]) ++meias;
        }
    }

    const double dm = static_cast<double>(m);
    return ((dm - static_cast<double>(meias) * 0.5) / dm + dm / static_cast<double>(n1) +
            dm / static_cast<double>(n2)) /
           3.0;
}

size_t PrefixoComum(std::string_view s1, std::string_view s2) {
    const size_t limite = std::min<size_t>({s1.size(), s2.size(), 4});
    size_t prefixo = 0;
    while (prefixo < limite && s1[prefixo] == s2[prefixo]) ++prefixo;
    return prefixo;
}

double ComBonus(double j, size_t prefixo) {
    const double r = j + (1.0 - j) * (static_cast<double>(prefixo) * 0.1);
    return r > 1.0 ? 1.0 : r;
}

// Highest Jaro-Winkler two texts of these lengths and this common prefix can
// reach: every byte of the shorter one matching, no transposition.
double TetoJaroWinkler(size_t n1, size_t n2, size_t prefixo) {
    if (n1 == 0 || n2 == 0) return 1.0;
    const double m = static_cast<double>(std::min(n1, n2));
    const double j = (1.0 + m / static_cast<double>(n1) + m / static_cast<double>(n2)) / 3.0;
    return ComBonus(j, prefixo);
}

std::string TextoDasPalavras(const TBemItem& bem) {
    std::string texto;
    for (const std::string& p : bem.Palavras()) {
        if (!texto.empty()) texto.push_back(' ');
        texto += p;
    }
    return texto;
}

// What the stages compare of one asset, computed once per call.
struct TDadosBem {
    const TBemItem* bem = nullptr;
    std::string indice;
    std::string indiceAnterior;
    std::string chave;
    std::string chaveCasamento;
    std::string texto;  // joined significant words, filled when stage 5 needs it
    bool temTexto = false;
    TTextoJaro preparo;  // texto made ready as the second text of Jaro
    bool temPreparo = false;

    // The keys are made only when some stage may compare them.
    TDadosBem(const TBemItem& b, bool comChaves) : bem(&b) {
        if (!comChaves) return;
        indice = Aparar(b.indice);
        indiceAnterior = Aparar(b.indiceAnterior);
        chave = b.Chave();
        chaveCasamento = b.ChaveCasamento();
    }

    const std::string& Texto() {
        if (!temTexto) {
            texto = TextoDasPalavras(*bem);
            temTexto = true;
        }
        return texto;
    }

    // Refers to texto: the element must not move once this is asked for.
    const TTextoJaro& Preparo() {
        if (!temPreparo) {
            preparo.Preparar(Texto());
            temPreparo = true;
        }
        return preparo;
    }
};

// Previous assets sharing one key, in list order. Taken assets stay taken, so
// the cursor only moves forward past them.
struct TBalde {
    std::vector<int> posicoes;
    size_t cursor = 0;

    int PrimeiroLivre(const std::vector<char>& tomado) {
        while (cursor < posicoes.size() && tomado[posicoes[cursor]]) ++cursor;
        return cursor < posicoes.size() ? posicoes[cursor] : -1;
    }
};

using TIndicePorChave = std::unordered_map<std::string, TBalde>;

template <typename F>
TIndicePorChave Indexar(const std::vector<TDadosBem>& bens, F chaveDe) {
    TIndicePorChave indice;
    for (size_t i = 0; i < bens.size(); ++i) indice[chaveDe(bens[i])].posicoes.push_back(static_cast<int>(i));
    return indice;
}

std::string ChaveDeValor(const std::string& chave, int64_t valor) {
    std::string k = chave;
    k.push_back('\0');
    char bytes[sizeof valor];
    std::memcpy(bytes, &valor, sizeof valor);
    k.append(bytes, sizeof valor);
    return k;
}

void Classificar(TParBens& par, const TBemItem& atual, const TValor& anterior) {
    par.Variacao = TValor::Subtrair(atual.valorExercicioAtual, anterior);
    const int64_t v = par.Variacao.ComoNumero();
    if (atual.atualizadoValorBem)
        par.Movimento = TMovimentoBem::mvReavaliacao;
    else if (v > 0)
        par.Movimento = TMovimentoBem::mvValorizacao;
    else if (v < 0)
        par.Movimento = GrupoBemFinanceiro(atual.Grupo()) ? TMovimentoBem::mvResgate
                                                          : TMovimentoBem::mvReducaoSemAlienacao;
    else
        par.Movimento = TMovimentoBem::mvMantido;
}

}  // namespace

double Jaro(std::string_view s1, std::string_view s2) {
    return JaroPreparado(s1, TTextoJaro(s2));
}

double JaroWinkler(std::string_view s1, std::string_view s2) {
    return ComBonus(Jaro(s1, s2), PrefixoComum(s1, s2));
}

double ConfiancaDoEstagio(TEstagioCasamento estagio) {
    switch (estagio) {
        case TEstagioCasamento::ecIndiceAnterior:
            return 1.0;
        case TEstagioCasamento::ecMesmoIndice:
            return 0.95;
        case TEstagioCasamento::ecIdentificador:
            return 0.9;
        case TEstagioCasamento::ecPonteDeValor:
            return 0.85;
        case TEstagioCasamento::ecSimilaridade:
            return 0.7;
        case TEstagioCasamento::ecUnicoDoTipo:
            return 0.6;
        case TEstagioCasamento::ecFotoInterna:
            return 0.8;
        case TEstagioCasamento::ecNenhum:
            break;
    }
    return 0.0;
}

double TCasadorDeBens::Similaridade(const TBemItem& a, const TBemItem& b) const {
    return JaroWinkler(TextoDasPalavras(a), TextoDasPalavras(b));
}

std::vector<TParBens> TCasadorDeBens::Casar(const TBens& atual, const TBens* anterior) const {
    // Without a previous asset no stage pairs anything (each needs assets
    // left on both sides), and no key is compared.
    const bool comChaves = anterior != nullptr && !anterior->Itens().empty();
    std::vector<TDadosBem> a;
    a.reserve(atual.Itens().size());
    for (const TBemItem& b : atual.Itens()) a.emplace_back(b, comChaves);
    std::vector<TDadosBem> p;
    if (comChaves) {
        p.reserve(anterior->Itens().size());
        for (const TBemItem& b : anterior->Itens()) p.emplace_back(b, true);
    }

    std::vector<char> tomado(p.size(), 0);
    std::vector<int> parceiro(a.size(), -1);
    std::vector<TEstagioCasamento> estagio(a.size(), TEstagioCasamento::ecNenhum);
    size_t pareados = 0;
    const auto parear = [&](size_t i, int j, TEstagioCasamento e) {
        parceiro[i] = j;
        estagio[i] = e;
        tomado[j] = 1;
        ++pareados;
    };
    // A stage has work only while both sides have assets left.
    const auto faltam = [&] { return pareados < a.size() && pareados < p.size(); };

    // Stages 1 to 4 pair on an equal key: each unpaired current asset that
    // has a key takes the first free previous asset with the same key.
    const auto parearPorChave = [&](TEstagioCasamento e, auto chaveDoAnterior, auto chaveDoAtual) {
        if (!faltam()) return;
        TIndicePorChave indice = Indexar(p, chaveDoAnterior);
        for (size_t i = 0; i < a.size(); ++i) {
            if (parceiro[i] >= 0) continue;
            const std::optional<std::string> chave = chaveDoAtual(a[i]);
            if (!chave) continue;
            const auto it = indice.find(*chave);
            if (it == indice.end()) continue;
            const int j = it->second.PrimeiroLivre(tomado);
            if (j >= 0) parear(i, j, e);
        }
    };
    using TChave = std::optional<std::string>;
    // Stage 1: the asset names its previous index; group and code are not compared.
    parearPorChave(
        TEstagioCasamento::ecIndiceAnterior, [](const TDadosBem& d) { return d.indice; },
        [](const TDadosBem& d) { return d.indiceAnterior.empty() ? TChave{} : TChave{d.indiceAnterior}; });
    // Stage 2: same index, group and code.
    const auto indiceEChave = [](const TDadosBem& d) { return d.indice + '\0' + d.chave; };
    parearPorChave(TEstagioCasamento::ecMesmoIndice, indiceEChave,
                   [&](const TDadosBem& d) { return d.indice.empty() ? TChave{} : TChave{indiceEChave(d)}; });
    // Stage 3: same company, account or registration.
    parearPorChave(
        TEstagioCasamento::ecIdentificador, [](const TDadosBem& d) { return d.chaveCasamento; },
        [](const TDadosBem& d) { return d.chaveCasamento == d.chave ? TChave{} : TChave{d.chaveCasamento}; });
    // Stage 4: value bridge. Two zeros are no evidence that two assets are
    // the same (a new asset would turn into a valuation of an old, worthless
    // one), so only a non-zero amount bridges.
    parearPorChave(
        TEstagioCasamento::ecPonteDeValor,
        [](const TDadosBem& d) { return ChaveDeValor(d.chave, d.bem->valorExercicioAtual.ComoNumero()); },
        [](const TDadosBem& d) {
            const TValor& v = d.bem->valorExercicioAnterior;
            return !v.Informado || v.Valor == 0 ? TChave{} : TChave{ChaveDeValor(d.chave, v.Valor)};
        });
    // Stage 5: similar description within the same group and code; the
    // best score wins, the later asset on a tie.
    if (faltam()) {
        TIndicePorChave porChave = Indexar(p, [](const TDadosBem& d) { return d.chave; });
        for (size_t i = 0; i < a.size(); ++i) {
            if (parceiro[i] >= 0) continue;
            const auto it = porChave.find(a[i].chave);
            if (it == porChave.end()) continue;
            const std::string& texto = a[i].Texto();
            double melhor = Limiar;
            int escolhido = -1;
            for (const int j : it->second.posicoes) {
                if (tomado[j]) continue;
                const TTextoJaro& outro = p[j].Preparo();
                const size_t prefixo = PrefixoComum(texto, outro.Texto());
                // Skip a candidate that cannot reach the best score; the
                // margin keeps rounding from skipping an exact tie.
                if (TetoJaroWinkler(texto.size(), outro.Texto().size(), prefixo) + 1e-9 < melhor) continue;
                const double s = ComBonus(JaroPreparado(texto, outro), prefixo);
                if (s >= melhor) {
                    melhor = s;
                    escolhido = j;
                }
            }
            if (escolhido >= 0) parear(i, escolhido, TEstagioCasamento::ecSimilaridade);
        }
    }
    // Stage 6: the only asset of its group and code in both years,
    // counted over every asset, paired or not.
    if (faltam()) {
        std::unordered_map<std::string, int> quantosAtual;
        for (const TDadosBem& d : a) ++quantosAtual[d.chave];
        TIndicePorChave porChave = Indexar(p, [](const TDadosBem& d) { return d.chave; });
        for (size_t i = 0; i < a.size(); ++i) {
            if (parceiro[i] >= 0 || quantosAtual[a[i].chave] != 1) continue;
            const auto it = porChave.find(a[i].chave);
            if (it == porChave.end() || it->second.posicoes.size() != 1) continue;
            const int j = it->second.posicoes[0];
            if (!tomado[j]) parear(i, j, TEstagioCasamento::ecUnicoDoTipo);
        }
    }

    std::vector<TParBens> pares;
    pares.reserve(a.size() + p.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const TBemItem& bem = *a[i].bem;
        TParBens par;
        par.BemAtual = &bem;
        if (parceiro[i] >= 0) {
            const TBemItem& outro = *p[parceiro[i]].bem;
            par.BemAnterior = &outro;
            par.Estagio = estagio[i];
            par.Confianca = ConfiancaDoEstagio(estagio[i]);
            Classificar(par, bem, outro.valorExercicioAtual);
        } else if (bem.valorExercicioAnterior.Informado && bem.valorExercicioAnterior.Valor != 0) {
            par.Estagio = TEstagioCasamento::ecFotoInterna;
            par.Confianca = ConfiancaDoEstagio(par.Estagio);
            Classificar(par, bem, bem.valorExercicioAnterior);
        } else {
            par.Movimento = TMovimentoBem::mvAquisicao;
            par.Variacao = bem.valorExercicioAtual;
        }
        pares.push_back(par);
    }
    for (size_t j = 0; j < p.size(); ++j) {
        if (tomado[j]) continue;
        TParBens par;
        par.BemAnterior = p[j].bem;
        par.Movimento = TMovimentoBem::mvBaixa;
        par.Variacao = TValor::Subtrair(TValor::Zero(), p[j].bem->valorExercicioAtual);
        pares.push_back(par);
    }
    return pares;
}

}  // namespace quenvar
