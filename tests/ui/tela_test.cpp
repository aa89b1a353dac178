#include "ui/tela.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "dialogos_falsos.hpp"
#include "gerador/gerador.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "shell_falso.hpp"
#include "ui/atualizacao.hpp"
#include "ui/cofre.hpp"
#include "ui/configuracoes.hpp"
#include "ui/contribuinte.hpp"
#include "ui/desenho.hpp"
#include "ui/disposicao_logica.hpp"
#include "ui/gestao.hpp"
#include "ui/marcacao.hpp"
#include "ui/principal.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"
#include "ui/relacao.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

std::string Texto(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Whether a user can bring the whole control into view: inside every parent up
// to the window, a scroll area's page counting as seen in full once
// scrolled, and the window inside the screen's free area. Empty when so;
// otherwise where it stops.
std::string ForaDeAlcance(const QWidget& controle, const QRect& livre) {
    const QWidget* c = &controle;
    QRect r = controle.rect();
    while (!c->isWindow()) {
        if (!c->rect().contains(r))
            return "cortado por " + DeQt(c->metaObject()->className()) + " " + Texto(r);
        const QWidget* pai = c->parentWidget();
        const auto* rolagem = pai ? qobject_cast<const QScrollArea*>(pai->parentWidget()) : nullptr;
        if (rolagem && rolagem->widget() == c) {
            // Scrolled to, the button shows at the top left of the viewport.
            r = QRect(QPoint(0, 0), r.size());
        } else {
            r.translate(c->pos());
        }
        c = pai;
    }
    if (!c->rect().contains(r)) return "fora da janela " + Texto(r);
    const QRect global(c->mapToGlobal(r.topLeft()), r.size());
    if (!livre.contains(global)) return "fora da tela " + Texto(global) + " em " + Texto(livre);
    return {};
}

// Every visible button of the window, on each page of each of its tab
// controls: those out of reach, and those too narrow for their text.
std::vector<std::string> Problemas(QWidget& janela, const QRect& livre) {
    std::vector<std::string> problemas;
    const auto conferir = [&] {
        QApplication::processEvents();
        for (const QAbstractButton* b : janela.findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(&janela)) continue;
            const std::string nome = DeQt(b->text().isEmpty() ? b->toolTip() : b->text());
            const std::string fora = ForaDeAlcance(*b, livre);
            if (!fora.empty()) problemas.push_back(nome + ": " + fora);
            if (qobject_cast<const QPushButton*>(b) && !b->text().isEmpty()) {
                const int margem = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
                const int texto = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
                if (texto + margem > b->width())
                    problemas.push_back(nome + ": texto cortado em " + std::to_string(b->width()));
            }
        }
    };
    conferir();
    for (QTabWidget* abas : janela.findChildren<QTabWidget*>()) {
        if (!abas->isVisibleTo(&janela)) continue;
        const int atual = abas->currentIndex();
        for (int i = 0; i < abas->count(); ++i) {
            abas->setCurrentIndex(i);
            conferir();
        }
        abas->setCurrentIndex(atual);
    }
    return problemas;
}

// Lets the layouts and the columns that follow them settle: a column is
// fitted once the list's scroll bars have come or gone.
void Assentar() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QRect Livre() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(TamanhoInicial, ODesenhadoQuandoCabeSenaoAAreaLivre) {
    struct Caso {
        QSize desenhado, livre, esperado;
    };
    const Caso casos[] = {
        {{1200, 681}, {1350, 696}, {1200, 681}},  // 1366 x 768 with a panel, at 100 %
        {{1200, 681}, {1077, 540}, {1077, 540}},  // the same screen at 125 %
        {{780, 748}, {1350, 696}, {780, 696}},    // too high only
        {{560, 430}, {QSize()}, {560, 430}},      // no screen known
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Texto(QRect(QPoint(), c.livre)));
        EXPECT_EQ(TamanhoInicial(c.desenhado, c.livre), c.esperado);
    }
}

TEST(Ancorar, CadaBordaMantemSuaDistancia) {
    struct Caso {
        unsigned ancoras;
        QRect maior, menor;  // in a parent of 300 x 160, and of 150 x 80
    };
    // Designed at 20,10 60x30 in a parent of 200 x 100.
    const Caso casos[] = {
        {akEsquerda | akTopo, {20, 10, 60, 30}, {20, 10, 60, 30}},
        {akTopo | akDireita, {120, 10, 60, 30}, {-30, 10, 60, 30}},
        {akDireita | akBase, {120, 70, 60, 30}, {-30, -10, 60, 30}},
        {akEsquerda | akTopo | akDireita, {20, 10, 160, 30}, {20, 10, 10, 30}},
        {akEsquerda | akBase, {20, 70, 60, 30}, {20, -10, 60, 30}},
        {akTodas, {20, 10, 160, 90}, {20, 10, 10, 10}},
        {0, {20, 10, 60, 30}, {20, 10, 60, 30}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ancoras);
        QWidget pai;
        pai.resize(200, 100);
        auto* controle = new QWidget(&pai);
        controle->setGeometry(20, 10, 60, 30);
        Ancorar(controle, c.ancoras);
        pai.show();
        pai.resize(300, 160);
        QApplication::processEvents();
        EXPECT_EQ(Texto(controle->geometry()), Texto(c.maior));
        pai.resize(150, 80);
        QApplication::processEvents();
        EXPECT_EQ(Texto(controle->geometry()), Texto(c.menor));
    }
    // Stretched below nothing, a control is empty, and whole again once the parent grows back.
    EXPECT_EQ(GeometriaAncorada({20, 10, 60, 30}, akTodas, {200, 100}, {100, 50}), QRect(20, 10, 0, 0));
}

// A label fitted to a new text keeps that size, and anchors follow a control
// moved onto the scrolling page of its window.
TEST(Ancorar, RotuloAjustadoDepoisEPaginaDaJanela) {
    QWidget janela;
    janela.resize(400, 300);
    auto* rotulo = new QLabel(QStringLiteral("a"), &janela);
    rotulo->setGeometry(300, 250, 20, 20);
    Ancorar(rotulo, akDireita | akBase);
    auto* botao = new QPushButton(QStringLiteral("Fechar"), &janela);
    botao->setGeometry(300, 200, 90, 30);
    Ancorar(botao, akDireita | akBase);
    auto* oculto = new QWidget(&janela);
    oculto->hide();

    QScrollArea* rolagem = EnvolverEmRolagem(janela);
    rotulo->resize(60, 20);
    janela.resize(500, 350);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(botao->parentWidget(), rolagem->widget());
    EXPECT_EQ(Texto(botao->geometry()), Texto(QRect(400, 250, 90, 30)));
    EXPECT_EQ(Texto(rotulo->geometry()), Texto(QRect(400, 300, 60, 20)));
    EXPECT_TRUE(botao->isVisible());
    EXPECT_FALSE(oculto->isVisibleTo(&janela));
    // Smaller than its design, the page keeps its size and scrolls.
    janela.resize(200, 150);
    QApplication::processEvents();
    EXPECT_EQ(rolagem->widget()->size(), QSize(400, 300));
    EXPECT_EQ(Texto(botao->geometry()), Texto(QRect(300, 200, 90, 30)));
}

TEST(ExpandirColuna, AsColunasSomamALarguraDaLista) {
    QTableWidget lista(3, 4);
    lista.verticalHeader()->hide();
    lista.horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 4; ++c) lista.setColumnWidth(c, 80);
    lista.resize(600, 200);
    ExpandirColuna(lista, *lista.horizontalHeader(), 2, 100);
    lista.show();
    Assentar();
    const auto soma = [&] {
        int s = 0;
        for (int c = 0; c < 4; ++c) s += lista.columnWidth(c);
        return s;
    };
    EXPECT_EQ(soma(), lista.viewport()->width());
    lista.resize(900, 200);
    Assentar();
    EXPECT_EQ(soma(), lista.viewport()->width());
    // Narrower than the others and its minimum, it keeps the minimum.
    lista.resize(250, 200);
    Assentar();
    EXPECT_EQ(lista.columnWidth(2), 100);
}

// Each of the program's windows, on the screen the tests run on (and, as
// registered in CMake, on a 1366 x 768 screen at 100 % and at 125 %): every
// button within reach and wide enough for its text.
class TelaPequena : public ::testing::Test {
  protected:
    TelaPequena() {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = 6;
        opcoes.Semente = 3;
        gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
        TConfigApp config(ambiente.Armazem());
        // The widest footer of the vault, with its upload button.
        config.DefinirBackupNaNuvem(true);
    }

    // The program's root over the home's store and the test's database.
    TRaizPrograma Raiz() const {
        TRaizPrograma raiz = teste::RaizDeTeste(ambiente.Armazem());
        raiz.Banco = banco;
        return raiz;
    }

    // The last declarant's taxpayer window, maximised in the main window's area.
    TFormContribuinte* AbrirFicha(TFormPrincipal& principal) {
        const TDeclaranteGerado& d = gerado.Declarantes.back();
        auto ficha =
            TFormContribuinte::Criar(&principal, principal.Raiz, TCpf::DeTexto(d.Cpf), d.Nome, d.Exercicio);
        TFormContribuinte* f = ficha.get();
        principal.Area->addSubWindow(ficha.release())->showMaximized();
        return f;
    }

    void Conferir(QWidget& janela) {
        janela.show();
        QApplication::processEvents();
        for (const std::string& p : Problemas(janela, Livre())) ADD_FAILURE() << p;
    }

    teste::TAmbientePgd ambiente;
    std::shared_ptr<TBancoQuenvar> banco = std::make_shared<TBancoQuenvar>(ambiente.Raiz() / "quenvar.db");
    teste::TDialogosDeTeste dialogos;
    teste::TShellDeTeste shell;
    TResultadoGerador gerado;
};

TEST_F(TelaPequena, JanelasModais) {
    const TDeclaranteGerado& d = gerado.Declarantes.back();
    TManifestoAtualizacao manifesto;
    manifesto.Versao = "0.3.0";
    manifesto.Notas = "Corrige o resumo do caixa.";
    const std::function<std::unique_ptr<QWidget>()> janelas[] = {
        [this] { return std::make_unique<TFormRelacao>(Raiz()); },
        [this] { return TFormConfiguracoes::Executar(nullptr, Raiz()); },
        [] { return TFormMarcacao::Criar(nullptr, "Nova marcacao para o ano-base 2024"); },
        [&manifesto] { return TFormAtualizacao::Criar(nullptr, manifesto); },
        [this, &d] { return TFormCofre::Criar(nullptr, Raiz(), TCpf::DeTexto(d.Cpf), d.Nome, d.Exercicio); },
    };
    for (const auto& criar : janelas) {
        const std::unique_ptr<QWidget> janela = criar();
        SCOPED_TRACE(DeQt(janela->windowTitle()));
        Conferir(*janela);
        // Never larger than the free area, never smaller than its design when that fits.
        EXPECT_TRUE(Livre().contains(janela->frameGeometry())) << Texto(janela->frameGeometry());
    }
}

// The taxpayer and office windows as the main window shows them: maximised
// in its area, cascaded and side by side.
TEST_F(TelaPequena, JanelasDaAreaMdi) {
    TFormPrincipal principal(Raiz());
    principal.show();
    QApplication::processEvents();
    AbrirFicha(principal);
    auto* gestao = TFormGestao::Criar(&principal, principal.Raiz);
    principal.Area->addSubWindow(gestao)->show();
    QApplication::processEvents();
    const std::function<void()> arranjos[] = {[] {}, [&] { principal.Area->cascadeSubWindows(); },
                                              [&] { principal.Area->tileSubWindows(); }};
    for (size_t a = 0; a < std::size(arranjos); ++a) {
        SCOPED_TRACE(a);
        arranjos[a]();
        for (QMdiSubWindow* sub : principal.Area->subWindowList()) {
            SCOPED_TRACE(DeQt(sub->windowTitle()));
            principal.Area->setActiveSubWindow(sub);
            if (auto* g = qobject_cast<TFormGestao*>(sub->widget())) {
                for (int secao = 0; secao < QuantidadeSecoesGestao; ++secao) {
                    SCOPED_TRACE(secao);
                    g->MostrarSecao(secao);
                    for (const std::string& p : Problemas(principal, Livre())) ADD_FAILURE() << p;
                }
            } else {
                for (const std::string& p : Problemas(principal, Livre())) ADD_FAILURE() << p;
            }
        }
    }
}

// The whole rows a list shows: those its viewport holds, the viewport
// within reach (a page that scrolls counting as seen once scrolled to it).
// A list without rows is measured in the row height given.
int LinhasMostradas(const QAbstractItemView& lista, int alturaLinha) {
    const std::string fora = ForaDeAlcance(*lista.viewport(), Livre());
    if (!fora.empty()) {
        ADD_FAILURE() << fora;
        return 0;
    }
    const int linha = lista.model()->rowCount() > 0 ? lista.sizeHintForRow(0) : alturaLinha;
    return LinhasVisiveis(lista.viewport()->height(), linha);
}

// On the screen the test runs on, each list of the office window shows at
// least 8 rows (a detail list below a list at least 3, more as the user
// moves the handle), and the fee and billing totals get the height their
// lines need, inside their bar and within reach.
TEST_F(TelaPequena, ListasDoEscritorioMostramOitoLinhas) {
    TFormPrincipal principal(Raiz());
    principal.show();
    QApplication::processEvents();
    auto* gestao = TFormGestao::Criar(&principal, principal.Raiz);
    principal.Area->addSubWindow(gestao)->showMaximized();
    QApplication::processEvents();
    ASSERT_GT(gestao->GradeHonorarios->topLevelItemCount(), 0);
    // An office's totals in the millions, their texts as long as they get.
    gestao->Resumo.HonorarioPrevisto = TValor::DeCentavos(987654321);
    gestao->Resumo.HonorarioFechado = TValor::DeCentavos(987654321);
    gestao->Resumo.Recebido = TValor::DeCentavos(876543210);
    gestao->Resumo.SaldoAReceber = TValor::DeCentavos(111111111);
    gestao->PreencherHonorarios();
    gestao->PreencherCobranca();
    const int linha = gestao->GradeHonorarios->sizeHintForRow(0);
    struct Caso {
        int secao;
        std::vector<std::pair<QTreeWidget*, int>> listas;
        QLabel* total;
    };
    const Caso casos[] = {
        {0, {{gestao->GradeAtencao, 8}}, nullptr},
        {1, {{gestao->GradeContribuintes, 8}}, nullptr},
        {2, {{gestao->GradeHonorarios, 8}, {gestao->GradeItensHonorario, 3}}, gestao->LblResumoHonorarios},
        {3, {{gestao->GradePrecos, 8}}, nullptr},
        {4, {{gestao->GradeCobranca, 8}, {gestao->GradeRecebimentos, 3}}, gestao->LblResumoCobranca},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.secao);
        gestao->MostrarSecao(c.secao);
        // A picked row fills the detail list below it.
        c.listas.front().first->setCurrentItem(c.listas.front().first->topLevelItem(0));
        Assentar();
        for (const auto& [lista, minimo] : c.listas) {
            SCOPED_TRACE(DeQt(lista->headerItem()->text(0)));
            EXPECT_GE(LinhasMostradas(*lista, linha), minimo);
        }
        if (c.total) {
            SCOPED_TRACE(DeQt(c.total->text()));
            EXPECT_GE(c.total->height(), c.total->heightForWidth(c.total->width()));
            EXPECT_TRUE(c.total->parentWidget()->rect().contains(c.total->geometry()));
            EXPECT_EQ(ForaDeAlcance(*c.total, Livre()), "");
        }
    }
}

// On the screen the test runs on, the taxpayer window shows its five years
// whole and at least five lines of the sources and of the uses of funds,
// each list within reach.
TEST_F(TelaPequena, ContribuinteMostraCincoLinhas) {
    TFormPrincipal principal(Raiz());
    principal.show();
    QApplication::processEvents();
    TFormContribuinte* f = AbrirFicha(principal);
    Assentar();
    QTreeWidget* serie = f->GradeSerie;
    ASSERT_EQ(serie->topLevelItemCount(), 5);
    EXPECT_EQ(ForaDeAlcance(*serie->viewport(), Livre()), "");
    // Each year's row whole in height (the columns may scroll sideways).
    for (int i = 0; i < serie->topLevelItemCount(); ++i) {
        const QRect linha = serie->visualItemRect(serie->topLevelItem(i));
        EXPECT_GE(linha.top(), 0) << i;
        EXPECT_LE(linha.bottom(), serie->viewport()->height() - 1) << i;
    }
    for (const auto& [rolagem, grupo] :
         {std::pair{f->RolagemReceitas, f->GrupoReceitas}, std::pair{f->RolagemDespesas, f->GrupoDespesas}}) {
        SCOPED_TRACE(grupo->Titulo);
        ASSERT_GT(grupo->Linhas.size(), 5u);
        EXPECT_EQ(ForaDeAlcance(*rolagem->viewport(), Livre()), "");
        EXPECT_GE(LinhasVisiveis(rolagem->viewport()->height() - TGrupoResumo::AlturaDoTitulo,
                                 TGrupoResumo::AlturaDaLinha),
                  5);
    }
}

}  // namespace
}  // namespace quenvar
