/*
 * Checks the text similarity and the pairing of this year's assets with last year's. Jaro is
 * compared with published-style constants and with a slow scan kept here as the reference, and
 * JaroWinkler is then checked as a prefix bonus on top of it. The TCasadorDeBens tests build small
 * sheets, call Casar and read the resulting pairs: the stage that paired them, its confidence, the
 * movement and the change in value. Pairs point at the assets instead of naming them, so the
 * sheets must outlive the pairs and the checks compare addresses.
 */
#include "analise/casamento.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "apoio.hpp"

using namespace quenvar;

// Two empty texts count as equal (1.0), while one empty text against a filled one gives 0.0.
TEST(JaroWinkler, ValoresConhecidos) {
    struct Caso {
        const char* a;
        const char* b;
        double jaro;
        double jw;
    };
    // For CASA PRAIA against CASA PRAIA UBATUBA all 10 bytes match in order, so Jaro is (1 + 10/10
    // + 10/18) / 3 = 0.8519. Four common leading bytes then add 0.4 of the remaining 0.1481,
    // giving 0.9111. The SALDO row starts with different bytes, so both of its scores are equal.
    const Caso casos[] = {
        {"", "", 1.0, 1.0},
        {"", "CASA", 0.0, 0.0},
        {"CASA", "", 0.0, 0.0},
        {"ABC", "XYZ", 0.0, 0.0},
        {"CASA PRAIA", "CASA PRAIA", 1.0, 1.0},
        {"CASA PRAIA", "CASA PRAIA UBATUBA", 0.8519, 0.9111},
        {"SALDO CONTA CORRENTE BANCO", "CONTA CORRENTE BANCO", 0.7731, 0.7731},
        {"MARTHA", "MARHTA", 0.9444, 0.9611},
        {"DWAYNE", "DUANE", 0.8222, 0.8400},
        {"DIXON", "DICKSONX", 0.7667, 0.8133},
        // A window of zero: only equal positions can match.
        {"A", "A", 1.0, 1.0},
        {"AB", "BA", 0.0, 0.0},
        // Case counts: bytes are compared as they are.
        {"casa", "CASA", 0.0, 0.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The table is rounded to four decimals, so the tolerance is half a unit of the fourth.
        EXPECT_NEAR(Jaro(c.a, c.b), c.jaro, 0.00005);
        EXPECT_NEAR(JaroWinkler(c.a, c.b), c.jw, 0.00005);
        // Swapping the arguments must not change the score, or a pair would depend on which year
        // is passed first.
        EXPECT_DOUBLE_EQ(JaroWinkler(c.a, c.b), JaroWinkler(c.b, c.a));
    }
}

namespace {

// The similarity as plainly written: for each byte of s1, a byte-by-byte scan
// of the window in s2. The fast version must agree with it exactly.
double JaroDeReferencia(const std::string& s1, const std::string& s2) {
    // These two returns also keep the divisions by n1 and n2 below away from zero.
    if (s1.empty() && s2.empty()) return 1.0;
    if (s1.empty() || s2.empty()) return 0.0;
    const int n1 = static_cast<int>(s1.size());
    const int n2 = static_cast<int>(s2.size());
    // For lengths 10 and 18 the window is 18 / 2 - 1 = 8 positions to each side. For two one-byte
    // texts the formula gives -1, and the clamp to 0 still lets equal positions match.
    const int janela = std::max(0, std::max(n1, n2) / 2 - 1);
    // The flags let each byte take part in one match at most, so a repeated letter cannot be
    // counted twice.
    std::vector<bool> m1(n1), m2(n2);
    int m = 0;
    for (int i = 0; i < n1; ++i)
        for (int j = std::max(0, i - janela); j < std::min(i + janela + 1, n2); ++j)
            if (!m2[j] && s2[j] == s1[i]) {
                // The leftmost free match is taken and the scan stops. Choosing another one would
                // change which bytes are flagged, and with them the transposition count.
                m1[i] = m2[j] = true;
                ++m;
                break;
            }
    // Without this return the first term below would divide by zero.
    if (m == 0) return 0.0;
    int t = 0;
    // Walks the matched bytes of both texts in step and counts the places where they differ. Both
    // flag lists hold exactly m true entries, so the inner loop finds a flagged byte before it can
    // run past the end of m2.
    for (int i = 0, k = 0; i < n1; ++i) {
        if (!m1[i]) continue;
        while (!m2[k]) ++k;
        if (s1[i] != s2[k++]) ++t;
    }
    // Here t counts half-transpositions, hence the 0.5. MARTHA against MARHTA has m = 6 and t = 2,
    // so (5/6 + 1 + 1) / 3 = 0.9444. The comparison below is exact, so reordering these
    // floating-point operations could make the last bit differ.
    return ((m - t * 0.5) / m + static_cast<double>(m) / n1 + static_cast<double>(m) / n2) / 3.0;
}

}  // namespace

TEST(JaroWinkler, ConcordaComAVarreduraSimples) {
    // Lengths around the 64-byte word boundaries and beyond the stack
    // buffers, over small alphabets so that windows fill and bytes cross.
    std::mt19937 gerador(20250101);
    // Length 0 sends empty texts through the early returns, and every length meets every other in
    // both orders.
    const int comprimentos[] = {0, 1, 2, 3, 7, 31, 63, 64, 65, 127, 128, 129, 200, 511, 512, 513, 700};
    const std::string alfabetos[] = {"AB", "ABC ", "ACGT", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "};
    for (const std::string& alfabeto : alfabetos) {
        // The distribution includes both ends, so the upper bound has to be size() - 1.
        std::uniform_int_distribution<size_t> letra(0, alfabeto.size() - 1);
        const auto texto = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) s.push_back(alfabeto[letra(gerador)]);
            return s;
        };
        for (const int n1 : comprimentos)
            for (const int n2 : comprimentos) {
                // Both texts come from one generator with a fixed seed, so the order of draws
                // decides their content. Separate statements fix that order; as two arguments of
                // one call they could be drawn in either order.
                const std::string a = texto(n1);
                const std::string b = texto(n2);
                // The trace shows only the alphabet and the lengths. The texts themselves come
                // back by rerunning with the same seed.
                SCOPED_TRACE(alfabeto + " " + std::to_string(n1) + "x" + std::to_string(n2));
                EXPECT_EQ(Jaro(a, b), JaroDeReferencia(a, b));
                // A text against a copy of itself with a few bytes changed.
                std::string c = a;
                // Redraws positions 0, 5, 10 and so on, which may pick the same letter again. The
                // copy keeps its length, so this covers near-equal texts, while the check above
                // covers unrelated ones.
                for (size_t i = 0; i < c.size(); i += 5) c[i] = alfabeto[letra(gerador)];
                EXPECT_EQ(Jaro(a, c), JaroDeReferencia(a, c));
            }
    }
    // Every byte value, the high ones included.
    std::string todos;
    // Counts down to 0, so the text also holds a zero byte. It must stay a std::string, because a
    // C string would end there.
    for (int c = 255; c >= 0; --c) todos.push_back(static_cast<char>(c));
    std::string outro = todos;
    std::reverse(outro.begin(), outro.end());
    // Byte v sits at 255 - v in one text and at v in the other. The window is 256 / 2 - 1 = 127,
    // so only the bytes 64 to 191 match, all of them crossed: m = 128, t = 128 and a score of 0.5.
    EXPECT_EQ(Jaro(todos, outro), JaroDeReferencia(todos, outro));
    EXPECT_EQ(Jaro(todos, todos), 1.0);
}

TEST(JaroWinkler, MeiasTransposicoesEBonusDePrefixo) {
    // Two swapped bytes make two half-transpositions, i.e. one transposition:
    // m = 4, t = 2 -> ((4 - 1) / 4 + 1 + 1) / 3.
    EXPECT_DOUBLE_EQ(Jaro("ABCD", "ABDC"), (0.75 + 1.0 + 1.0) / 3.0);
    // The prefix bonus stops at four bytes even when more are common.
    const double j = Jaro("ABCDEFGH", "ABCDEFXY");
    // Six of eight bytes match, so j is (1 + 0.75 + 0.75) / 3 = 0.8333. The bonus is 4 * 0.1 of
    // the remainder, which gives 0.9, not the 6 * 0.1 that the common prefix would suggest.
    EXPECT_DOUBLE_EQ(JaroWinkler("ABCDEFGH", "ABCDEFXY"), j + (1.0 - j) * 0.4);
    // The bonus applies even to a low Jaro score.
    const double baixo = Jaro("AXXXXXXXXX", "AYYYYYYYYY");
    // One match in ten bytes gives (1 + 0.1 + 0.1) / 3 = 0.4, and one common leading byte lifts it
    // to 0.46.
    EXPECT_DOUBLE_EQ(JaroWinkler("AXXXXXXXXX", "AYYYYYYYYY"), baixo + (1.0 - baixo) * 0.1);
    // Long texts beyond the stack buffer give the same answer as short ones.
    const std::string longo(1000, 'Q');
    EXPECT_DOUBLE_EQ(Jaro(longo, longo), 1.0);
}

namespace {

using namespace quenvar::teste;

// An amount that was not given, which the cases below keep apart from a given zero.
const TValor kAusente = TValor::Vazio();

// Finds the pair of a current asset.
const TParBens& ParDe(const std::vector<TParBens>& pares, const TBemItem& atual) {
    // Matches by address, so the asset must come from the very sheet passed to Casar. The result
    // refers into the vector, which has to outlive it.
    for (const TParBens& p : pares)
        if (p.BemAtual == &atual) return p;
    // Every current asset is expected to have an entry, paired or not, so a missing one ends the
    // test with an exception.
    throw std::logic_error("asset without a pair");
}

}  // namespace

TEST(TCasadorDeBens, SimilaridadeDasPalavras) {
    TBens bens;
    // These references are used after more assets are added, so the test relies on TBens keeping
    // its items in place.
    const TBemItem& casa = NovoBem(bens, "01", "11", "Casa na praia", kAusente, kAusente);
    const TBemItem& casaUbatuba = NovoBem(bens, "01", "11", "CASA - praia, Ubatuba", kAusente, kAusente);
    const TBemItem& saldo = NovoBem(bens, "06", "01", "Saldo em conta corrente do Banco", kAusente, kAusente);
    const TBemItem& conta = NovoBem(bens, "06", "01", "Conta corrente no banco", kAusente, kAusente);
    const TBemItem& vazio1 = NovoBem(bens, "06", "01", "de da do", kAusente, kAusente);
    const TBemItem& vazio2 = NovoBem(bens, "06", "01", "", kAusente, kAusente);
    const TCasadorDeBens casador;
    EXPECT_DOUBLE_EQ(casador.Limiar, 0.82);
    // The score equals that of CASA PRAIA against CASA PRAIA UBATUBA: letter case, punctuation and
    // the word "na" make no difference.
    EXPECT_NEAR(casador.Similaridade(casa, casaUbatuba), 0.9111, 0.00005);
    EXPECT_NEAR(casador.Similaridade(saldo, conta), 0.7731, 0.00005);
    // "de da do" has no word left to compare, so it counts as empty and equals the empty
    // description.
    EXPECT_DOUBLE_EQ(casador.Similaridade(vazio1, vazio2), 1.0);
    EXPECT_DOUBLE_EQ(casador.Similaridade(casa, vazio2), 0.0);
}

// One case per stage: the stage that pairs, its confidence and the partner.
TEST(TCasadorDeBens, CadaEstagioFormaSeuPar) {
    struct Caso {
        const char* nome;
        // A plain function pointer, so the lambdas capture nothing and build everything through
        // the two sheets.
        void (*montar)(TBens& atual, TBens& anterior);
        TEstagioCasamento estagio;
        double confianca;
        int parceiro;  // position in the previous sheet, -1 for none
    };
    const Caso casos[] = {
        {"indice anterior ignora grupo e codigo",
         [](TBens& at, TBens& an) {
             // The spaces around 3 are ignored, and the partner is found although its group, code
             // and description all differ.
             NovoBem(at, "01", "11", "Apartamento", Reais(100), Reais(100)).indiceAnterior = " 3 ";
             NovoBem(an, "02", "21", "Carro", kAusente, Reais(1)).indice = "2";
             NovoBem(an, "02", "21", "Moto", kAusente, Reais(1)).indice = "3";
         },
         TEstagioCasamento::ecIndiceAnterior, 1.0, 1},
        {"mesmo indice exige mesma chave",
         [](TBens& at, TBens& an) {
             // The first candidate has the same index and description but code 12, so it is passed
             // over. The second matches once the trailing space of its index is ignored.
             NovoBem(at, "01", "11", "Apartamento", kAusente, Reais(100)).indice = "4";
             NovoBem(an, "01", "12", "Apartamento", kAusente, Reais(7)).indice = "4";
             NovoBem(an, "01", "11", "Terreno", kAusente, Reais(9)).indice = "4 ";
             NovoBem(an, "01", "11", "Outro terreno", kAusente, Reais(9));
         },
         TEstagioCasamento::ecMesmoIndice, 0.95, 1},
        {"identificador da empresa em digitos",
         [](TBens& at, TBens& an) {
             // Only the digits are compared, so 12.345.678/0001-90 equals 12345678000190. The
             // first candidate has the identical description and would win on similarity, which
             // shows that the identifier is tried earlier.
             NovoBem(at, "03", "01", "Quotas", kAusente, Reais(10)).niEmpresa = "12.345.678/0001-90";
             NovoBem(an, "03", "01", "Quotas", kAusente, Reais(10)).niEmpresa = "98765432000100";
             NovoBem(an, "03", "01", "Outras quotas", kAusente, Reais(10)).niEmpresa = "12345678000190";
         },
         TEstagioCasamento::ecIdentificador, 0.9, 1},
        {"ponte de valor na mesma chave",
         [](TBens& at, TBens& an) {
             // The bridge compares the previous value stated this year, 50000, with the current
             // value stated last year. Lancha has the amount but another code, and Carro has the
             // code but is off by 1, so Automovel is taken.
             NovoBem(at, "02", "01", "Veiculo Fiat", Reais(50000), Reais(45000));
             NovoBem(an, "02", "02", "Lancha", kAusente, Reais(50000));
             NovoBem(an, "02", "01", "Carro", kAusente, Reais(49999));
             NovoBem(an, "02", "01", "Automovel", kAusente, Reais(50000));
         },
         TEstagioCasamento::ecPonteDeValor, 0.85, 2},
        {"descricao parecida",
         [](TBens& at, TBens& an) {
             // No previous value is given, so the value bridge cannot apply. Casa na praia scores
             // 0.9111, above the default threshold of 0.82.
             NovoBem(at, "01", "11", "Casa praia Ubatuba", kAusente, Reais(300));
             NovoBem(an, "01", "11", "Terreno rural", kAusente, Reais(1));
             NovoBem(an, "01", "11", "Casa na praia", kAusente, Reais(2));
         },
         TEstagioCasamento::ecSimilaridade, 0.7, 1},
        {"empate de similaridade fica com o ultimo",
         [](TBens& at, TBens& an) {
             // The first two candidates both score 1.0 once the colon is ignored, and the later
             // one must win.
             NovoBem(at, "01", "11", "Casa praia", kAusente, Reais(300));
             NovoBem(an, "01", "11", "Casa praia", kAusente, Reais(1));
             NovoBem(an, "01", "11", "Casa: praia", kAusente, Reais(2));
             NovoBem(an, "01", "11", "Sitio", kAusente, Reais(3));
         },
         TEstagioCasamento::ecSimilaridade, 0.7, 1},
        {"unico do tipo nos dois anos",
         [](TBens& at, TBens& an) {
             // CDB and Titulo XPTO are too unlike to pair by description, but each is the only
             // 04/02 of its year.
             NovoBem(at, "04", "02", "CDB banco A", kAusente, Reais(10));
             NovoBem(at, "04", "03", "LCI", kAusente, Reais(10));
             NovoBem(an, "04", "01", "Poupanca", kAusente, Reais(5));
             NovoBem(an, "04", "02", "Titulo XPTO", kAusente, Reais(5));
         },
         TEstagioCasamento::ecUnicoDoTipo, 0.6, 1},
        {"dois do tipo no ano atual: nenhum par",
         [](TBens& at, TBens& an) {
             NovoBem(at, "04", "02", "CDB banco A", kAusente, Reais(10));
             NovoBem(at, "04", "02", "Fundo Z", kAusente, Reais(10));
             NovoBem(an, "04", "02", "Titulo XPTO", kAusente, Reais(5));
         },
         TEstagioCasamento::ecNenhum, 0.0, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TBens atual, anterior;
        c.montar(atual, anterior);
        const TCasadorDeBens casador;
        const auto pares = casador.Casar(atual, &anterior);
        // Only the first current asset is judged; the others are there to shape the case.
        const TParBens& par = ParDe(pares, atual.Item(0));
        EXPECT_EQ(par.Estagio, c.estagio);
        EXPECT_DOUBLE_EQ(par.Confianca, c.confianca);
        EXPECT_EQ(par.BemAnterior, c.parceiro < 0 ? nullptr : &anterior.Item(c.parceiro));
    }
}

TEST(TCasadorDeBens, EstagiosCorremUmAposOOutroSobreTodosOsBens) {
    // The first current asset would pair with the only previous asset by
    // description, but the second names it by its previous index: stage 1
    // runs over every asset before stage 5 is tried.
    TBens atual, anterior;
    NovoBem(atual, "01", "11", "Casa praia", kAusente, Reais(10));
    NovoBem(atual, "01", "11", "Sitio", kAusente, Reais(10)).indiceAnterior = "1";
    NovoBem(anterior, "01", "11", "Casa praia", kAusente, Reais(10)).indice = "1";
    const auto pares = TCasadorDeBens().Casar(atual, &anterior);
    // One entry for each current asset and no sale, since the only previous asset has been taken.
    ASSERT_EQ(pares.size(), 2u);
    EXPECT_EQ(pares[0].BemAnterior, nullptr);
    EXPECT_EQ(pares[0].Movimento, TMovimentoBem::mvAquisicao);
    EXPECT_EQ(pares[1].BemAnterior, &anterior.Item(0));
    EXPECT_EQ(pares[1].Estagio, TEstagioCasamento::ecIndiceAnterior);
}

TEST(TCasadorDeBens, LimiarDeSimilaridadeInclusivo) {
    TBens atual, anterior;
    NovoBem(atual, "01", "11", "Casa praia Ubatuba", kAusente, Reais(10));
    NovoBem(atual, "01", "11", "Galpao", kAusente, Reais(10));  // keeps stage 6 out
    NovoBem(anterior, "01", "11", "Casa praia", kAusente, Reais(10));
    TCasadorDeBens casador;
    const double s = casador.Similaridade(atual.Item(0), anterior.Item(0));
    // A threshold equal to the score must still pair. The next representable number above it must
    // not, which fixes the comparison as >= and not >.
    casador.Limiar = s;
    EXPECT_EQ(casador.Casar(atual, &anterior)[0].Estagio, TEstagioCasamento::ecSimilaridade);
    casador.Limiar = std::nextafter(s, 2.0);
    EXPECT_EQ(casador.Casar(atual, &anterior)[0].Estagio, TEstagioCasamento::ecNenhum);

    // Below the default threshold: 0.7731 does not pair.
    TBens atual2, anterior2;
    NovoBem(atual2, "06", "01", "Saldo em conta corrente do Banco", kAusente, Reais(10));
    // A second 06/01 asset, so that the single-of-its-type stage cannot pair what similarity
    // rejects.
    NovoBem(atual2, "06", "01", "Poupanca", kAusente, Reais(10));
    NovoBem(anterior2, "06", "01", "Conta corrente banco", kAusente, Reais(10));
    EXPECT_EQ(TCasadorDeBens().Casar(atual2, &anterior2)[0].Estagio, TEstagioCasamento::ecNenhum);
}

// Two zero amounts are no evidence: an asset bought this year (previous value
// 0,00) must not become a valuation of an old zero-valued asset.
TEST(TCasadorDeBens, PonteDeValorIgnoraZeros) {
    TBens atual, anterior;
    NovoBem(atual, "03", "01", "Acoes empresa nova", Reais(0), Reais(8000));
    NovoBem(atual, "03", "01", "Quotas antigas", Reais(1200), Reais(1200));
    // Its zero equals the zero previous value of the first current asset. Two 03/01 assets on each
    // side also keep the single-of-its-type stage out.
    NovoBem(anterior, "03", "01", "Participacao extinta", kAusente, Reais(0));
    NovoBem(anterior, "03", "01", "Quotas sociedade", kAusente, Reais(1200));
    const auto pares = TCasadorDeBens().Casar(atual, &anterior);
    ASSERT_EQ(pares.size(), 3u);
    EXPECT_EQ(pares[0].Estagio, TEstagioCasamento::ecNenhum);
    EXPECT_EQ(pares[0].Movimento, TMovimentoBem::mvAquisicao);
    EXPECT_EQ(pares[0].Variacao, Reais(8000));
    EXPECT_EQ(pares[1].Estagio, TEstagioCasamento::ecPonteDeValor);
    EXPECT_EQ(pares[1].BemAnterior, &anterior.Item(1));
    EXPECT_EQ(pares[2].BemAnterior, &anterior.Item(0));
    EXPECT_EQ(pares[2].Movimento, TMovimentoBem::mvBaixa);
    // Selling an asset worth zero gives a change of zero, still a given amount.
    EXPECT_EQ(pares[2].Variacao, TValor::Zero());
}

TEST(TCasadorDeBens, ClassificaOMovimentoDoPar) {
    struct Caso {
        const char* nome;
        const char* grupo;
        TValor anterior;
        TValor atual;
        bool reavaliado;
        TMovimentoBem movimento;
        TValor variacao;
    };
    // The change is the current value minus the partner's value. A fall from 300 to 200 is a
    // redemption in groups 04, 06 and 07 but a reduction in 01 and 08. The revaluation flag
    // overrides the sign either way, and an absent current value counts as zero: 0 - 100 = -100.
    const Caso casos[] = {
        {"valorizacao", "01", Reais(100), Reais(150), false, TMovimentoBem::mvValorizacao, Reais(50)},
        {"mantido", "01", Reais(100), Reais(100), false, TMovimentoBem::mvMantido, Reais(0)},
        {"reducao de imovel", "01", Reais(300), Reais(200), false, TMovimentoBem::mvReducaoSemAlienacao,
         Reais(-100)},
        {"resgate de aplicacao", "04", Reais(300), Reais(200), false, TMovimentoBem::mvResgate, Reais(-100)},
        {"resgate de deposito", "06", Reais(300), Reais(200), false, TMovimentoBem::mvResgate, Reais(-100)},
        {"resgate de fundo", "07", Reais(300), Reais(200), false, TMovimentoBem::mvResgate, Reais(-100)},
        {"cripto nao e financeiro", "08", Reais(300), Reais(200), false, TMovimentoBem::mvReducaoSemAlienacao,
         Reais(-100)},
        {"reavaliado sobe", "01", Reais(100), Reais(900), true, TMovimentoBem::mvReavaliacao, Reais(800)},
        {"reavaliado desce", "01", Reais(900), Reais(100), true, TMovimentoBem::mvReavaliacao, Reais(-800)},
        {"atual ausente", "02", Reais(100), kAusente, false, TMovimentoBem::mvReducaoSemAlienacao,
         Reais(-100)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TBens atual, anterior;
        TBemItem& b = NovoBem(atual, c.grupo, "01", "Bem", kAusente, c.atual);
        // Pairing by previous index fixes the partner in every case, so only the classification
        // varies. The asset's own previous value is left absent, so the change must come from the
        // partner.
        b.indiceAnterior = "1";
        b.atualizadoValorBem = c.reavaliado;
        NovoBem(anterior, c.grupo, "01", "Bem", kAusente, c.anterior).indice = "1";
        const auto pares = TCasadorDeBens().Casar(atual, &anterior);
        ASSERT_EQ(pares.size(), 1u);
        EXPECT_EQ(pares[0].Movimento, c.movimento);
        EXPECT_EQ(pares[0].Variacao, c.variacao);
    }
}

TEST(TCasadorDeBens, BensSemParceiro) {
    struct Caso {
        const char* nome;
        TValor anterior;
        TValor atual;
        TEstagioCasamento estagio;
        double confianca;
        TMovimentoBem movimento;
        TValor variacao;
    };
    // Without a partner, a non-zero previous value in the asset itself serves as last year's
    // figure: 4000 - 5000 = -1000. An absent or zero one makes the asset an acquisition. With
    // neither value given, the change stays absent and does not become zero.
    const Caso casos[] = {
        {"foto interna", Reais(5000), Reais(4000), TEstagioCasamento::ecFotoInterna, 0.8,
         TMovimentoBem::mvReducaoSemAlienacao, Reais(-1000)},
        {"foto interna sem valor atual", Reais(5000), kAusente, TEstagioCasamento::ecFotoInterna, 0.8,
         TMovimentoBem::mvReducaoSemAlienacao, Reais(-5000)},
        {"anterior ausente", kAusente, Reais(4000), TEstagioCasamento::ecNenhum, 0.0,
         TMovimentoBem::mvAquisicao, Reais(4000)},
        {"anterior zero", Reais(0), Reais(4000), TEstagioCasamento::ecNenhum, 0.0, TMovimentoBem::mvAquisicao,
         Reais(4000)},
        {"nada informado", kAusente, kAusente, TEstagioCasamento::ecNenhum, 0.0, TMovimentoBem::mvAquisicao,
         kAusente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TBens atual;
        NovoBem(atual, "01", "11", "Casa", c.anterior, c.atual);
        // No previous sheet at all: no sales either.
        const auto pares = TCasadorDeBens().Casar(atual, nullptr);
        ASSERT_EQ(pares.size(), 1u);
        EXPECT_EQ(pares[0].BemAtual, &atual.Item(0));
        EXPECT_EQ(pares[0].BemAnterior, nullptr);
        EXPECT_EQ(pares[0].Estagio, c.estagio);
        EXPECT_DOUBLE_EQ(pares[0].Confianca, c.confianca);
        EXPECT_EQ(pares[0].Movimento, c.movimento);
        EXPECT_EQ(pares[0].Variacao, c.variacao);
        // Having no partner rules out doubt, even where the confidence is 0.0.
        EXPECT_FALSE(pares[0].Duvidoso(0.8));
    }
}

TEST(TCasadorDeBens, OrdemDaSaidaEBaixas) {
    TBens atual, anterior;
    NovoBem(atual, "01", "11", "Terreno", kAusente, Reais(10)).indiceAnterior = "2";
    NovoBem(atual, "02", "01", "Carro novo", kAusente, Reais(20));
    NovoBem(anterior, "05", "01", "Emprestimo a terceiro", kAusente, Reais(700)).indice = "1";
    NovoBem(anterior, "01", "11", "Terreno", kAusente, Reais(10)).indice = "2";
    NovoBem(anterior, "09", "99", "Joias", kAusente, kAusente).indice = "3";
    // Current assets come first in sheet order, followed by the previous assets nobody took, also
    // in sheet order.
    const auto pares = TCasadorDeBens().Casar(atual, &anterior);
    ASSERT_EQ(pares.size(), 4u);
    EXPECT_EQ(pares[0].BemAtual, &atual.Item(0));
    EXPECT_EQ(pares[1].BemAtual, &atual.Item(1));
    EXPECT_EQ(pares[2].BemAtual, nullptr);
    EXPECT_EQ(pares[2].BemAnterior, &anterior.Item(0));
    EXPECT_EQ(pares[2].Estagio, TEstagioCasamento::ecNenhum);
    EXPECT_EQ(pares[2].Movimento, TMovimentoBem::mvBaixa);
    EXPECT_EQ(pares[2].Variacao, Reais(-700));
    // The description comes from the previous asset when there is no current one, and is empty
    // when there is neither.
    EXPECT_EQ(pares[2].Discriminacao(), "Emprestimo a terceiro");
    EXPECT_EQ(pares[3].BemAnterior, &anterior.Item(2));
    // A sale of an asset without a value changes by a given zero, unlike an acquisition without
    // values, whose change stays absent.
    EXPECT_EQ(pares[3].Variacao, TValor::Zero());
    EXPECT_EQ(pares[1].Discriminacao(), "Carro novo");
    EXPECT_EQ(TParBens{}.Discriminacao(), "");
}

TEST(TParBens, DuvidosoPorEstagio) {
    struct Caso {
        TEstagioCasamento estagio;
        bool duvidoso;
    };
    const Caso casos[] = {
        {TEstagioCasamento::ecIndiceAnterior, false}, {TEstagioCasamento::ecMesmoIndice, false},
        {TEstagioCasamento::ecIdentificador, false},  {TEstagioCasamento::ecPonteDeValor, false},
        {TEstagioCasamento::ecSimilaridade, true},    {TEstagioCasamento::ecUnicoDoTipo, true},
    };
    // The two assets only supply non-null addresses; their content plays no part.
    TBemItem a, b;
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.estagio));
        TParBens par;
        par.BemAtual = &a;
        par.BemAnterior = &b;
        par.Estagio = c.estagio;
        par.Confianca = ConfiancaDoEstagio(c.estagio);
        // With a limit of 0.8, the value bridge at 0.85 passes, while similarity at 0.7 and the
        // single-of-its-type stage at 0.6 are doubtful.
        EXPECT_EQ(par.Duvidoso(0.8), c.duvidoso);
        par.BemAnterior = nullptr;
        EXPECT_FALSE(par.Duvidoso(0.8));
    }
}
