// The layout arithmetic of the taxpayer and office windows: list heights,
// the share of a section between its list and its detail list, the place
// of a bar's summary and the row of texts of a card.
#include "ui/disposicao_logica.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenvar {
namespace {

TEST(DisposicaoLogica, AlturaELinhasDaLista) {
    EXPECT_EQ(AlturaParaLinhas(8, 16, 60), 188);
    EXPECT_EQ(AlturaParaLinhas(0, 16, 60), 60);
    EXPECT_EQ(AlturaParaLinhas(-3, 16, 60), 60);
    EXPECT_EQ(LinhasVisiveis(128, 16), 8);
    EXPECT_EQ(LinhasVisiveis(127, 16), 7);  // a row cut short is not shown
    EXPECT_EQ(LinhasVisiveis(100, 0), 0);
    EXPECT_EQ(LinhasVisiveis(-5, 16), 0);
}

TEST(DisposicaoLogica, RepartirAlturaDaPrioridadeALista) {
    struct Caso {
        int livre, minimoPrincipal, desejadoDetalhe, minimoDetalhe;
        int principal, detalhe;
    };
    const Caso casos[] = {
        {900, 200, 300, 100, 600, 300},  // room for both: the detail gets what it asks
        {450, 200, 300, 100, 200, 250},  // the list keeps its least, the detail the rest
        {250, 200, 300, 100, 200, 100},  // too low: both at their least, the page scrolls
        {500, 200, 300, 100, 200, 300},  // exactly enough
        {900, 200, 50, 100, 800, 100},   // a detail never lower than its least
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.livre);
        const TRepartoDaAltura r =
            RepartirAltura(c.livre, c.minimoPrincipal, c.desejadoDetalhe, c.minimoDetalhe);
        EXPECT_EQ(r.Principal, c.principal);
        EXPECT_EQ(r.Detalhe, c.detalhe);
    }
}

TEST(DisposicaoLogica, ResumoAoLadoOuAbaixoDosBotoes) {
    // Fits beside the buttons: from x to the right margin, the bar unchanged.
    TLugarDoResumo l = LugarDoResumo(1000, 676, 300);
    EXPECT_FALSE(l.Abaixo);
    EXPECT_EQ(l.X, 676);
    EXPECT_EQ(l.Largura, 1000 - 8 - 676);
    EXPECT_EQ(AlturaDaBarra(l, 16), 44);
    // One pixel too wide: on a line of its own, the bar higher by the text.
    l = LugarDoResumo(983, 676, 300);
    EXPECT_TRUE(l.Abaixo);
    EXPECT_EQ(l.X, 16);
    EXPECT_EQ(l.Largura, 983 - 16 - 8);
    EXPECT_EQ(AlturaDaBarra(l, 16), 44 + 16 + 6);
    EXPECT_EQ(AlturaDaBarra(l, 48), 44 + 48 + 6);
    // A bar narrower than its margins gives no negative width.
    EXPECT_EQ(LugarDoResumo(10, 676, 300).Largura, 0);
}

TEST(DisposicaoLogica, ColunaDeValorCabeOMaiorValor) {
    struct Caso {
        int maior, cartao, coluna;
    };
    const Caso casos[] = {
        {70, 520, 140},   // ordinary amounts: the designed column
        {122, 520, 140},  // exactly as wide as the designed column holds
        {160, 520, 178},  // ten trillion: the column widens to hold it
        {300, 520, 260},  // never more than half the card
        {300, 200, 140},  // nor less than designed
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.maior);
        EXPECT_EQ(LarguraDaColunaDeValor(c.maior, c.cartao), c.coluna);
    }
}

// No two texts of the row overlap, whatever their widths.
void ConferirSemSobreposicao(const std::vector<TLugarNaFaixa>& lugares, int folga) {
    for (size_t i = 1; i < lugares.size(); ++i)
        EXPECT_GE(lugares[i].X, lugares[i - 1].X + lugares[i - 1].Largura + folga) << i;
}

TEST(DisposicaoLogica, FaixaDeTextosDoCartao) {
    // The balance card: balance at 21, monthly mean at 305, verdict at 545,
    // the card's text ending at 1040; each figure measured from 20 (or 16)
    // points down to 8.
    const auto larguras = [](int desenhada, int passos) {
        std::vector<int> r;
        for (int p = 0; p < passos; ++p) r.push_back(desenhada - desenhada * p / (passos + 2));
        return r;
    };
    const int folga = 12;
    struct Caso {
        std::string nome;
        int saldo, media, veredito, direita;
        std::vector<int> passos, xs, larguras;
    };
    const Caso casos[] = {
        // Ordinary amounts keep their designed places and sizes.
        {"comum", 150, 120, 420, 1040, {0, 0, 0}, {21, 305, 545}, {150, 120, 420}},
        // A balance of trillions steps down until it ends before the mean.
        {"saldo grande", 345, 120, 420, 1040, {4, 0, 0}, {21, 305, 545}, {253, 120, 420}},
        // A narrow card cuts the verdict to its room.
        {"estreita", 150, 120, 420, 800, {0, 0, 0}, {21, 305, 545}, {150, 120, 255}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::vector<TTextoDaFaixa> textos = {{21, larguras(c.saldo, 13), false},
                                                   {305, larguras(c.media, 9), false},
                                                   {545, {c.veredito}, true}};
        const auto lugares = DisporFaixa(textos, c.direita, folga);
        ASSERT_EQ(lugares.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lugares[i].Passo, c.passos[i]);
            EXPECT_EQ(lugares[i].X, c.xs[i]);
            EXPECT_EQ(lugares[i].Largura, c.larguras[i]);
        }
        ConferirSemSobreposicao(lugares, folga);
    }
}

TEST(DisposicaoLogica, FiguraQueNaoCabeEmpurraAsSeguintes) {
    // Even at its smallest the balance reaches past the mean's place: it is
    // never cut, and the mean and the verdict move right, the verdict cut
    // to what is left of the card.
    const std::vector<TTextoDaFaixa> textos = {
        {21, {500, 400, 300}, false}, {305, {250, 150}, false}, {545, {420}, true}};
    const auto lugares = DisporFaixa(textos, 1040, 12);
    EXPECT_EQ(lugares[0].Passo, 2);
    EXPECT_EQ(lugares[0].Largura, 300);
    EXPECT_EQ(lugares[1].X, 21 + 300 + 12);
    EXPECT_EQ(lugares[1].Passo, 1);  // its own place shrank to 545 - 12 - 333 = 200
    EXPECT_EQ(lugares[2].X, 545);
    ConferirSemSobreposicao(lugares, 12);
    // With nothing left for it, the cut text gets no room at all.
    const auto apertado = DisporFaixa(textos, 400, 12);
    ConferirSemSobreposicao(apertado, 12);
    EXPECT_EQ(apertado[2].Largura, 0);
}

}  // namespace
}  // namespace quenvar
