// The list grid: columns and their widths, rows kept as the owner's objects,
// the callbacks that give cells their text, chip colour and icon, and the
// painting read back from an image of the grid.
#include "ui/grade.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace quenvar {
namespace {

struct TLinhaTeste {
    std::string Nome;
    std::string Situacao;  // the chip's text
    QColor Cor;            // the chip's colour; invalid: no pill
};

std::string Rgb(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

bool Perto(const QColor& a, const QColor& b, int tolerancia) {
    return std::abs(a.red() - b.red()) <= tolerancia && std::abs(a.green() - b.green()) <= tolerancia &&
           std::abs(a.blue() - b.blue()) <= tolerancia;
}

// How many pixels of a region of the image are near a colour.
int Contar(const QImage& img, const QRect& regiao, const QColor& cor, int tolerancia = 24) {
    int n = 0;
    const QRect r = regiao.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Perto(img.pixelColor(x, y), cor, tolerancia)) ++n;
    return n;
}

// A grid with three columns (name, chip, icon) over rows that the test owns,
// counting what the callbacks are asked.
class GradeTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        grade.OnTextoDaCelula = [this](const TLinhaTeste& l, int coluna) {
            ++pedidosTexto;
            return coluna == 0 ? l.Nome : coluna == 1 ? l.Situacao : std::string("icone");
        };
        grade.OnCorDoChip = [this](const TLinhaTeste& l, int) {
            ++pedidosCor;
            return l.Cor;
        };
        grade.OnImagem = [this](const TLinhaTeste& l, bool estado) {
            objetosImagem.push_back(&l);
            return estado ? -1 : 0;
        };
        grade.DefinirColunas({
            {"Nome", "MARIA APARECIDA", TTipoColuna::tcTexto, Qt::AlignLeft, true},
            {"Resultado", "A restituir 1.000,00", TTipoColuna::tcChip, Qt::AlignLeft, false},
            {"Tipo", "", TTipoColuna::tcIcone, Qt::AlignLeft, false},
        });
        grade.resize(600, 300);
    }

    void Carregar() {
        grade.Limpar();
        for (const auto& l : linhas) grade.Adicionar(l);
        grade.Recarregar();
    }

    // The cell's rectangle in the grid's own coordinates (those of grab()).
    QRect Celula(int no, int coluna) {
        const QRect r = grade.visualRect(grade.model()->index(no, coluna));
        return QRect(grade.viewport()->mapTo(&grade, r.topLeft()), r.size());
    }

    std::vector<TLinhaTeste> linhas = {
        {"ANA", "A restituir 10,00", QColor(22, 128, 60)},
        {"BRUNO", "Sem imposto", QColor()},
        {"CARLA", "", QColor(196, 30, 30)},
    };
    TGradeQuenvar<TLinhaTeste> grade;
    int pedidosTexto = 0;
    int pedidosCor = 0;
    std::vector<const TLinhaTeste*> objetosImagem;
};

TEST_F(GradeTeste, CriadaComAparenciaDaLista) {
    TGradeQuenvar<TLinhaTeste> g;
    EXPECT_EQ(g.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(g.font().family(), NomeFonte());
    EXPECT_EQ(g.font().pointSize(), 10);
    EXPECT_EQ(g.header()->font().pointSize(), 8);
    EXPECT_EQ(g.header()->height(), 28);
    EXPECT_FALSE(g.header()->isHidden());
    EXPECT_FALSE(g.rootIsDecorated());
    EXPECT_FALSE(g.expandsOnDoubleClick());
    EXPECT_EQ(g.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(g.hasMouseTracking());
    EXPECT_TRUE(g.Linhas.empty());
    EXPECT_EQ(g.Paleta.Selecao, ObterPaleta().Selecao);
}

TEST_F(GradeTeste, LarguraDasColunasPeloExemploPeloTituloEPelasImagens) {
    const QFontMetricsF corpoF(grade.font());
    const QFontMetricsF cabecalhoF(grade.header()->font());
    const auto corpo = [&](const char* t) {
        return static_cast<int>(std::ceil(corpoF.horizontalAdvance(t)));
    };
    const auto cabecalho = [&](const char* t) {
        return static_cast<int>(std::ceil(cabecalhoF.horizontalAdvance(t)));
    };
    struct Caso {
        TColunaGrade coluna;
        int largura;
    };
    const Caso casos[] = {
        {{"Nome", "MARIA APARECIDA", TTipoColuna::tcTexto},
         std::max(corpo("MARIA APARECIDA"), cabecalho("Nome")) + 16},
        {{"Um titulo bem mais comprido", "S", TTipoColuna::tcTexto},
         std::max(corpo("S"), cabecalho("Um titulo bem mais comprido")) + 16},
        {{"R", "A restituir", TTipoColuna::tcChip}, std::max(corpo("A restituir") + 16, cabecalho("R")) + 16},
        {{"", "", TTipoColuna::tcTexto}, 16},
        {{"Tipo", "um exemplo que nao conta", TTipoColuna::tcIcone}, 56},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.coluna.Titulo);
        EXPECT_EQ(grade.LarguraDaColuna(c.coluna), c.largura);
    }
    grade.Imagens = {QPixmap(20, 20)};
    EXPECT_EQ(grade.LarguraDaColuna({"Tipo", "", TTipoColuna::tcIcone}), 64);
    grade.Imagens = {QPixmap()};
    EXPECT_EQ(grade.LarguraDaColuna({"Tipo", "", TTipoColuna::tcIcone}), 56);
}

// A column sized by its sample shows that sample whole: the cell's text area
// (the column less its two 8-px margins) holds it without an ellipsis.
TEST_F(GradeTeste, OExemploCabeNaColunaSemReticencias) {
    const QFontMetrics metricas(grade.font());
    for (const char* exemplo : {"Prioritarios", "31/12/2025 23:59:59", "MARIA APARECIDA DE OLIVEIRA",
                                "111.444.777-35", "0123456789", "S", "Em elaboracao"}) {
        SCOPED_TRACE(exemplo);
        const int largura = grade.LarguraDaColuna({"", exemplo, TTipoColuna::tcTexto});
        EXPECT_EQ(metricas.elidedText(exemplo, Qt::ElideRight, largura - 16), QString(exemplo));
    }
}

// A text cut to its column reads whole in the cell's tooltip; a text that
// fits has none, and an icon cell never has one.
TEST_F(GradeTeste, TextoCortadoInteiroNaDica) {
    // The name column takes the grid's free width: only a name wider than the grid is cut.
    linhas = {{"MARIA APARECIDA DE OLIVEIRA SOUZA E SILVA PEREIRA DOS SANTOS ALMEIDA COSTA RIBEIRO",
               "Sem imposto", QColor()},
              {"ANA", "A restituir 1.234.567,89 a conferir", QColor()}};
    Carregar();
    grade.header()->resizeSection(1, 120);
    const auto dica = [&](int no, int coluna) {
        return grade.model()->index(no, coluna).data(Qt::ToolTipRole);
    };
    EXPECT_EQ(dica(0, 0).toString().toStdString(), linhas[0].Nome);
    EXPECT_EQ(dica(1, 1).toString().toStdString(), linhas[1].Situacao);
    EXPECT_FALSE(dica(1, 0).isValid());
    EXPECT_FALSE(dica(0, 1).isValid());
    EXPECT_FALSE(dica(0, 2).isValid());
}

TEST_F(GradeTeste, DefinirColunasMontaCabecalhoETipos) {
    ASSERT_EQ(grade.header()->count(), 3);
    EXPECT_EQ(grade.Tipos,
              (std::vector<TTipoColuna>{TTipoColuna::tcTexto, TTipoColuna::tcChip, TTipoColuna::tcIcone}));
    EXPECT_EQ(grade.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(grade.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Resultado"));
    EXPECT_EQ(grade.TipoDaColuna(-1), TTipoColuna::tcTexto);
    EXPECT_EQ(grade.TipoDaColuna(3), TTipoColuna::tcTexto);
    EXPECT_EQ(grade.TipoDaColuna(1), TTipoColuna::tcChip);

    // Each column starts at its own width: a wide column does not widen the others.
    EXPECT_EQ(grade.header()->sectionSize(1), grade.LarguraDaColuna(grade.Colunas()[1]));
    EXPECT_EQ(grade.header()->sectionSize(2), 56);

    // Right and centre alignment reach the header and the cells.
    grade.DefinirColunas({{"Valor", "1.000,00", TTipoColuna::tcTexto, Qt::AlignRight, false},
                          {"A/E/S", "S", TTipoColuna::tcTexto, Qt::AlignHCenter, false}});
    ASSERT_EQ(grade.header()->count(), 2);
    EXPECT_EQ(grade.Tipos.size(), 2u);
    const auto alinhamento = [&](int coluna) {
        return grade.model()
                   ->headerData(coluna, Qt::Horizontal, Qt::TextAlignmentRole)
                   .value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alinhamento(0), Qt::AlignRight);
    EXPECT_EQ(alinhamento(1), Qt::AlignHCenter);
}

TEST_F(GradeTeste, SoAPrimeiraColunaExpansivelOcupaOResto) {
    const TColunaGrade icone{"Tipo", "", TTipoColuna::tcIcone};
    const TColunaGrade nome{"Nome", "MARIA", TTipoColuna::tcTexto, Qt::AlignLeft, true};
    const TColunaGrade grupos{"Grupos", "Prioritarios", TTipoColuna::tcTexto, Qt::AlignLeft, true};
    grade.DefinirColunas({icone, nome, grupos});
    grade.resize(800, 300);
    grade.show();  // a hidden widget keeps its old viewport until shown
    ASSERT_GT(grade.viewport()->width(), 700);
    const int largura = grade.viewport()->width();
    const int wIcone = grade.LarguraDaColuna(icone);
    const int wGrupos = grade.LarguraDaColuna(grupos);
    EXPECT_EQ(grade.header()->sectionSize(0), wIcone);
    EXPECT_EQ(grade.header()->sectionSize(2), wGrupos);
    EXPECT_EQ(grade.header()->sectionSize(1), largura - wIcone - wGrupos);

    // It follows the grid's width, never below its own minimum.
    grade.resize(1000, 300);
    ASSERT_GT(grade.viewport()->width(), 900);
    EXPECT_EQ(grade.header()->sectionSize(1), grade.viewport()->width() - wIcone - wGrupos);
    grade.resize(100, 300);
    EXPECT_EQ(grade.header()->sectionSize(1), grade.LarguraDaColuna(nome));

    // A column narrowed by the user stops at its minimum; the expanding one takes the rest.
    grade.resize(800, 300);
    grade.header()->resizeSection(2, wGrupos + 40);
    EXPECT_EQ(grade.header()->sectionSize(1), grade.viewport()->width() - wIcone - wGrupos - 40);
    grade.header()->resizeSection(0, 3);
    EXPECT_EQ(grade.header()->sectionSize(0), wIcone);
}

TEST_F(GradeTeste, SemColunaExpansivelAsLargurasNaoMudam) {
    const TColunaGrade a{"A", "texto", TTipoColuna::tcTexto};
    const TColunaGrade b{"B", "outro texto maior", TTipoColuna::tcTexto};
    grade.DefinirColunas({a, b});
    grade.resize(900, 300);
    EXPECT_EQ(grade.header()->sectionSize(0), grade.LarguraDaColuna(a));
    EXPECT_EQ(grade.header()->sectionSize(1), grade.LarguraDaColuna(b));
    EXPECT_FALSE(grade.header()->stretchLastSection());
}

TEST_F(GradeTeste, LinhasSoAparecemNoRecarregar) {
    grade.Adicionar(linhas[0]);
    grade.Adicionar(linhas[1]);
    EXPECT_EQ(grade.Linhas.size(), 2u);
    EXPECT_EQ(grade.model()->rowCount(), 0);
    grade.Recarregar();
    EXPECT_EQ(grade.model()->rowCount(), 2);
    EXPECT_EQ(grade.ObjetoDoNo(1), &linhas[1]);

    // Rows added later stay hidden until the next reload.
    grade.Adicionar(linhas[2]);
    EXPECT_EQ(grade.model()->rowCount(), 2);
    grade.Recarregar();
    EXPECT_EQ(grade.model()->rowCount(), 3);

    // Limpar takes both the rows and the nodes away at once; the rows themselves live on.
    grade.Limpar();
    EXPECT_TRUE(grade.Linhas.empty());
    EXPECT_EQ(grade.model()->rowCount(), 0);
    EXPECT_EQ(linhas[0].Nome, "ANA");
}

TEST_F(GradeTeste, ObjetoDoNoETextoDasCelulas) {
    Carregar();
    struct Caso {
        int no;
        const TLinhaTeste* obj;
    };
    const Caso casos[] = {{-1, nullptr}, {0, &linhas[0]}, {2, &linhas[2]}, {3, nullptr}, {99, nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.no);
        EXPECT_EQ(grade.ObjetoDoNo(c.no), c.obj);
    }
    EXPECT_EQ(grade.TextoDaCelula(1, 0), "BRUNO");
    EXPECT_EQ(grade.TextoDaCelula(1, 1), "Sem imposto");
    EXPECT_EQ(grade.TextoDaCelula(1, -1), "");

    // The tree's own text is only that of text columns: chips and icons are painted.
    auto* m = grade.model();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("ANA"));
    EXPECT_FALSE(m->data(m->index(0, 1)).isValid());
    EXPECT_FALSE(m->data(m->index(0, 2)).isValid());

    // A node beyond the rows (the list shrank before a reload) has no row:
    // blank cells, and the owner is not asked.
    grade.Linhas.pop_back();
    pedidosTexto = 0;
    EXPECT_EQ(grade.ObjetoDoNo(2), nullptr);
    EXPECT_EQ(grade.TextoDaCelula(2, 0), "");
    EXPECT_FALSE(m->data(m->index(2, 0)).toString().size() > 0);
    EXPECT_EQ(pedidosTexto, 0);

    // Without the owner's callback every cell is blank.
    grade.OnTextoDaCelula = nullptr;
    EXPECT_EQ(grade.TextoDaCelula(0, 0), "");
}

TEST_F(GradeTeste, ObjetoSelecionadoPelaSelecaoOuPeloNoCorrente) {
    Carregar();
    EXPECT_EQ(grade.ObjetoSelecionado(), nullptr);
    grade.selectionModel()->setCurrentIndex(grade.model()->index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(grade.ObjetoSelecionado(), &linhas[2]);
    grade.selectionModel()->select(grade.model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(grade.ObjetoSelecionado(), &linhas[1]);
    grade.Limpar();
    EXPECT_EQ(grade.ObjetoSelecionado(), nullptr);
}

TEST_F(GradeTeste, CliqueDireitoSelecionaALinha) {
    Carregar();
    grade.show();
    const QPoint ponto = grade.visualRect(grade.model()->index(2, 0)).center();
    QMouseEvent clique(QEvent::MouseButtonPress, ponto, grade.viewport()->mapToGlobal(ponto), Qt::RightButton,
                       Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(grade.viewport(), &clique);
    EXPECT_EQ(grade.ObjetoSelecionado(), &linhas[2]);
    EXPECT_TRUE(grade.selectionModel()->isRowSelected(2, QModelIndex()));
}

TEST_F(GradeTeste, CorDaLinhaSelecaoAntesDaLinhaQuente) {
    Carregar();
    const QColor quente = MisturarCores(grade.Paleta.Superficie, grade.Paleta.Selecao, 0.45);
    EXPECT_EQ(quente, QColor(237, 249, 255));
    grade.selectionModel()->select(grade.model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grade.DefinirLinhaQuente(0);
    EXPECT_EQ(grade.CorDaLinha(0), grade.Paleta.Selecao);
    grade.DefinirLinhaQuente(1);
    EXPECT_EQ(grade.CorDaLinha(0), grade.Paleta.Selecao);
    EXPECT_EQ(grade.CorDaLinha(1), quente);
    EXPECT_EQ(grade.CorDaLinha(2), grade.Paleta.Superficie);

    // And so they are painted.
    const QImage img = grade.grab().toImage();
    const QRect c0 = Celula(0, 0), c1 = Celula(1, 0), c2 = Celula(2, 0);
    EXPECT_EQ(img.pixelColor(c0.right() - 2, c0.top() + 2), grade.Paleta.Selecao);
    EXPECT_EQ(img.pixelColor(c1.right() - 2, c1.top() + 2), quente);
    EXPECT_EQ(img.pixelColor(c2.right() - 2, c2.top() + 2), grade.Paleta.Superficie);
}

TEST_F(GradeTeste, PintaChipsTextoSemPilulaEIcones) {
    QPixmap vermelho(16, 16);
    vermelho.fill(QColor(255, 0, 0));
    grade.Imagens = {vermelho};
    Carregar();
    pedidosCor = 0;
    const QImage img = grade.grab().toImage();
    const QColor fundo = grade.Paleta.Superficie;
    EXPECT_EQ(pedidosCor, 2);  // not for the empty chip text of the third row

    // A chip: the pill is an 18 % tint of the chip colour over the row colour,
    // and its text is in the chip colour itself.
    const QRect chip = Celula(0, 1);
    const QColor tinta = MisturarCores(fundo, linhas[0].Cor, 0.18);
    EXPECT_TRUE(Perto(img.pixelColor(chip.left() + 10, chip.center().y()), tinta, 3))
        << Rgb(img.pixelColor(chip.left() + 10, chip.center().y()));
    EXPECT_GT(Contar(img, chip, tinta, 0), 200);
    EXPECT_GT(Contar(img, chip, linhas[0].Cor, 40), 0);

    // No chip colour: the text in the secondary colour, without a pill.
    const QRect semCor = Celula(1, 1);
    // (a stray anti-aliased glyph pixel may match the tint; a pill would give hundreds)
    EXPECT_LT(Contar(img, semCor, MisturarCores(fundo, grade.Paleta.TextoSecundario, 0.18), 0), 10);
    EXPECT_GT(Contar(img, semCor, grade.Paleta.TextoSecundario, 40), 0);

    // An empty chip text: only the row colour.
    const QRect vazio = Celula(2, 1).adjusted(0, 0, 0, -2);
    EXPECT_EQ(Contar(img, vazio, fundo, 0), vazio.width() * vazio.height());

    // The icon of the owner's index, asked as a normal image with the row.
    const QRect icone = Celula(0, 2);
    EXPECT_GT(Contar(img, icone, QColor(255, 0, 0), 0), 100);
    ASSERT_FALSE(objetosImagem.empty());
    for (const TLinhaTeste* obj : objetosImagem)
        EXPECT_TRUE(obj == &linhas[0] || obj == &linhas[1] || obj == &linhas[2]);

    // The text column in the palette's text colour.
    EXPECT_GT(Contar(img, Celula(0, 0), grade.Paleta.Texto, 40), 0);
}

TEST_F(GradeTeste, NoSemLinhaNaoPedeChipNemImagem) {
    Carregar();
    grade.Linhas.resize(1);  // nodes 1 and 2 now have no row
    pedidosCor = 0;
    objetosImagem.clear();
    const QImage img = grade.grab().toImage();
    EXPECT_EQ(pedidosCor, 1);
    for (const TLinhaTeste* obj : objetosImagem) EXPECT_EQ(obj, &linhas[0]);
    const QRect vazio = Celula(1, 0).united(Celula(1, 2)).adjusted(0, 0, 0, -2);
    EXPECT_EQ(Contar(img, vazio, grade.Paleta.Superficie, 0), vazio.width() * vazio.height());
}

TEST_F(GradeTeste, LinhasHorizontaisNaCorDaBorda) {
    Carregar();
    const QImage img = grade.grab().toImage();
    const QRect c0 = Celula(0, 0);
    EXPECT_EQ(img.pixelColor(c0.right() - 2, c0.bottom()), grade.Paleta.Borda);
    EXPECT_EQ(img.pixelColor(c0.right() - 2, c0.bottom() - 1), grade.Paleta.Superficie);
}

TEST_F(GradeTeste, TextoVazioSoSemLinhasEComEspaco) {
    const QColor secundario = grade.Paleta.TextoSecundario;
    // Only the area under the header counts: the captions are in the same colour.
    const auto textoVisivel = [&] {
        const QImage img = grade.grab().toImage();
        const QRect area(grade.viewport()->mapTo(&grade, QPoint(0, 0)), grade.viewport()->size());
        return Contar(img, area, secundario, 30) > 0;
    };
    grade.TextoVazio = "Nenhuma declaracao encontrada nesta situacao.";
    EXPECT_TRUE(textoVisivel());

    // Drawn inside a 32-pixel margin of the area under the header.
    {
        const QImage img = grade.grab().toImage();
        const QPoint origem = grade.viewport()->mapTo(&grade, QPoint(0, 0));
        EXPECT_EQ(Contar(img, QRect(origem.x(), origem.y(), 600, 32), secundario, 30), 0);
        EXPECT_EQ(Contar(img, QRect(origem.x(), origem.y(), 32, 300), secundario, 30), 0);
    }

    // With rows present it is never drawn, even before they are shown.
    grade.Adicionar(linhas[1]);
    EXPECT_FALSE(textoVisivel());
    grade.Recarregar();
    EXPECT_FALSE(Contar(grade.grab().toImage(), Celula(0, 0).adjusted(0, Celula(0, 0).height(), 0, 200),
                        secundario, 30) > 0);
    grade.Limpar();
    grade.Recarregar();
    EXPECT_TRUE(textoVisivel());

    // An empty text leaves a plain surface.
    grade.TextoVazio.clear();
    EXPECT_FALSE(textoVisivel());

    // Too small a grid leaves no room inside the margin.
    grade.TextoVazio = "Nenhuma declaracao.";
    grade.resize(63, 300);
    EXPECT_FALSE(textoVisivel());
    grade.resize(600, 28 + 63);
    EXPECT_FALSE(textoVisivel());
}

TEST_F(GradeTeste, AplicarTemaVoltaAPaleta) {
    grade.Paleta.Selecao = QColor(255, 0, 0);
    grade.Paleta.Superficie = QColor(0, 0, 0);
    grade.AplicarTema();
    EXPECT_EQ(grade.Paleta.Selecao, ObterPaleta().Selecao);
    EXPECT_EQ(grade.Paleta.Superficie, ObterPaleta().Superficie);
    EXPECT_EQ(grade.palette().color(QPalette::Base), ObterPaleta().Superficie);
    EXPECT_EQ(grade.palette().color(QPalette::Text), ObterPaleta().Texto);
    EXPECT_EQ(grade.header()->palette().color(QPalette::ButtonText), ObterPaleta().TextoSecundario);
}

// A report list sized to its content: each column as wide as its widest
// cell exactly as QFontMetrics measures it, plus the margins, whatever the
// letters: kerned pairs, ligatures, accents, dashes, marks and scripts shaped
// in context. One text per column, so that each is checked on its own.
TEST(AjustarColunasAoConteudo, CadaColunaComALarguraMedidaDoTexto) {
    const QStringList textos = {
        "AVATAR WAVY",
        "TOTAL LTDA",
        "Yo Vo Wa",
        "«Æ» 'A' \"V\"",
        "To. Ty, P.",
        "office affluent",
        "fiel fluxo",
        "JOÃO D'ÁVILA",
        "Conceição Müller",
        "ÇÃÕÉÍ ŁŠŽ ĞŒ",
        "1.234,56",
        "-98.765,43",
        "123.456.789-00",
        "Restituir 10,00",
        "\u2014",
        "Pendência \u2014 3 · 4",
        "\u201Caspas\u201D \u2026 \u2013 \u2022",
        "e\u0301 combinado",
        "שלום",
        "مرحبا",
        "日本語",
        "\U0001F600 ok",
        "Ǆ ǅ ȘȚ",
        "",
        " ",
        "  dois  espaços  ",
    };
    for (const bool negrito : {false, true}) {
        QTreeWidget lista;
        QFont fonte(NomeFonte(), 10);
        fonte.setBold(negrito);
        lista.setFont(fonte);
        lista.setColumnCount(static_cast<int>(textos.size()));
        // Untitled and without a least width, so that only the cell sizes its column.
        lista.setHeaderLabels(QStringList(textos.size(), QString()));
        lista.header()->setMinimumSectionSize(1);
        auto* item = new QTreeWidgetItem(&lista);
        for (int c = 0; c < textos.size(); ++c) item->setText(c, textos[c]);
        AjustarColunasAoConteudo(lista, 16);
        const QFontMetrics celula(lista.font());
        for (int c = 0; c < textos.size(); ++c) {
            SCOPED_TRACE(textos[c].toStdString() + (negrito ? " (negrito)" : ""));
            EXPECT_EQ(lista.columnWidth(c), celula.horizontalAdvance(textos[c]) + 16);
        }
    }
}

}  // namespace
}  // namespace quenvar
