#include "ui/gestao.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogos_falsos.hpp"
#include "pagina_ajuda.hpp"
#include "gerador/gerador.hpp"
#include "gestao/painel.hpp"
#include "infra/config.hpp"
#include "infra/db.hpp"
#include "relatorio/apoio_relatorios.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

const std::string Travessao = "\xE2\x80\x94";

double Momento() {
    return TDataHora::DeCampos(2025, 6, 1, 12).Valor;
}

std::vector<std::string> Celulas(const QTreeWidget* grade, int linha) {
    std::vector<std::string> r;
    const QTreeWidgetItem* item = grade->topLevelItem(linha);
    for (int c = 0; c < grade->columnCount(); ++c) r.push_back(DeQt(item->text(c)));
    return r;
}

std::vector<std::string> Cabecalhos(const QTreeWidget* grade) {
    std::vector<std::string> r;
    for (int c = 0; c < grade->columnCount(); ++c) r.push_back(DeQt(grade->headerItem()->text(c)));
    return r;
}

void Clicar(QPushButton* b) {
    b->click();
}

// The scripted boxes, also recording the initial text of each input box.
class TDialogosIniciais : public teste::TDialogosFalsos {
  public:
    std::vector<std::string> Iniciais;
    bool PedirTexto(const std::string& legenda, const std::string& rotulo, std::string& valor,
                    bool senha = false) override {
        Iniciais.push_back(valor);
        return TDialogosFalsos::PedirTexto(legenda, rotulo, valor, senha);
    }
};

// A home with generated installations of the declaration program, a
// database of its own, a scripted dialogue layer and a desktop that starts
// nothing.
class FormGestao : public ::testing::Test {
  protected:
    FormGestao() { DefinirDialogos(dialogos); }
    ~FormGestao() override {
        if (form) delete form.data();
        DefinirDialogos(nullptr);
    }

    // The program's root over the home's store and the test's database.
    TRaizPrograma Raiz() {
        TRaizPrograma raiz = teste::RaizDeTeste(ambiente.Armazem());
        raiz.Banco = banco;
        return raiz;
    }

    void Gerar(int declarantes, bool situacoes = true) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2024, 2025};
        opcoes.Declarantes = declarantes;
        opcoes.Semente = 7;
        opcoes.Situacoes = situacoes;
        gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    }

    // The window prepared at a fixed moment, its progress paced by a clock
    // that moves only when a test moves it; shown (and so loaded) on request.
    TFormGestao& Abrir(bool mostrar = true) {
        form = TFormGestao::Criar(nullptr, Raiz());
        form->Relogio = Momento;
        form->Servico().Relogio = Momento;
        form->Cronometro = [this] { return cronometro; };
        form->ProcessarMensagens = [this] {
            ++mensagens;
            if (AoProcessar) AoProcessar();
        };
        if (mostrar) form->show();
        return *form;
    }

    // Selects the list item whose Data is dado.
    static void Selecionar(QTreeWidget* grade, qint64 dado) {
        for (int i = 0; i < grade->topLevelItemCount(); ++i)
            if (grade->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == dado) {
                grade->clearSelection();
                grade->topLevelItem(i)->setSelected(true);
                return;
            }
        FAIL() << "item ausente: " << dado;
    }

    // The first row that satisfies the test.
    template <class Teste>
    int Linha(Teste teste) const {
        for (size_t i = 0; i < form->Linhas.size(); ++i)
            if (teste(form->Linhas[i])) return static_cast<int>(i);
        ADD_FAILURE() << "nenhuma linha serve";
        return 0;
    }

    std::string Status() const { return DeQt(form->LblStatus->text()); }
    fs::path PastaRelatorios() const { return ambiente.Home() / "Documents" / "Quenvar" / "relatórios"; }

    teste::TAmbientePgd ambiente;
    std::shared_ptr<TBancoQuenvar> banco = std::make_shared<TBancoQuenvar>(ambiente.Raiz() / "quenvar.db");
    std::shared_ptr<TDialogosIniciais> dialogos = std::make_shared<TDialogosIniciais>();
    TShellDeTeste shell;
    TResultadoGerador gerado;
    QPointer<TFormGestao> form;
    int mensagens = 0;
    std::function<void()> AoProcessar;
    std::chrono::steady_clock::time_point cronometro{};
    std::unique_ptr<QMdiArea> areaDoQuadro;

    // The program's frame as a window sees it: an area on screen that the
    // window opens in.
    QMdiArea& Quadro() {
        if (!areaDoQuadro) {
            areaDoQuadro = std::make_unique<QMdiArea>();
            areaDoQuadro->resize(1200, 700);
            areaDoQuadro->show();
            QApplication::processEvents();
        }
        return *areaDoQuadro;
    }
};

// ---- Frame and loading ----

TEST_F(FormGestao, MolduraMenuESecoes) {
    TFormGestao& f = Abrir(false);
    EXPECT_EQ(DeQt(f.windowTitle()), "Gestao do escritorio");
    EXPECT_EQ(DeQt(f.LblTitulo->text()), "Gestao do escritorio");
    EXPECT_EQ(DeQt(f.LblExercicio->text()), "Lendo a base do programa da Receita...");
    EXPECT_EQ(DeQt(f.LblStatus->text()), "");
    EXPECT_FALSE(f.Carregado);
    EXPECT_TRUE(f.testAttribute(Qt::WA_DeleteOnClose));
    const char* legendas[] = {"Painel",           "Contribuintes", "Honorarios",
                              "Tabela de precos", "Cobranca",      "Relatorios"};
    for (int i = 0; i < QuantidadeSecoesGestao; ++i) {
        SCOPED_TRACE(i);
        QPushButton* b = f.BotoesMenu[static_cast<size_t>(i)];
        EXPECT_EQ(DeQt(b->text()), legendas[i]);
        EXPECT_EQ(b->geometry(), QRect(8, 16 + 44 * i, 194, 38));
        EXPECT_EQ(b->property("Tag").toInt(), i);
    }
    EXPECT_EQ(DeQt(f.BtnReler->text()), "Reler a base");
    EXPECT_EQ(f.BtnReler->geometry(), QRect(8, 296, 194, 32));

    // Section 0 first; a click shows exactly its section, in bold.
    for (int clicada : {0, 3, 5, 1}) {
        SCOPED_TRACE(clicada);
        if (clicada) Clicar(f.BotoesMenu[static_cast<size_t>(clicada)]);
        EXPECT_EQ(f.Secao, clicada);
        for (int i = 0; i < QuantidadeSecoesGestao; ++i) {
            EXPECT_EQ(f.Paineis[static_cast<size_t>(i)]->isVisibleTo(&f), i == clicada);
            EXPECT_EQ(f.BotoesMenu[static_cast<size_t>(i)]->font().bold(), i == clicada);
        }
    }

    // The lists' columns as designed.
    EXPECT_EQ(Cabecalhos(f.GradeCobranca),
              (std::vector<std::string>{"Contribuinte", "Declaracao", "Situacao", "Fechada em", "Valor",
                                        "Recebido", "Saldo"}));
    EXPECT_EQ(f.GradeContribuintes->columnCount(), 9);
    EXPECT_EQ(f.GradeContribuintes->columnWidth(5), 130);

    // The colours of the palette.
    const TPaleta p = ObterPaleta();
    EXPECT_EQ(f.Topo->palette().color(QPalette::Window), p.Faixa);
    EXPECT_EQ(f.LblExercicio->palette().color(QPalette::WindowText), p.TextoFaixa);
    EXPECT_EQ(f.Menu->palette().color(QPalette::Window), p.Superficie);
    EXPECT_EQ(f.LblStatus->palette().color(QPalette::WindowText), p.TextoSecundario);
    EXPECT_EQ(f.LblValorCartao[5]->palette().color(QPalette::WindowText), p.Sucesso);
    EXPECT_EQ(f.LblValorCartao[6]->palette().color(QPalette::WindowText), p.Atencao);
    EXPECT_EQ(f.LblValorCartao[2]->palette().color(QPalette::WindowText), p.Erro);
    EXPECT_EQ(f.LblValorCartao[0]->palette().color(QPalette::WindowText), p.Texto);
}

// On a laptop's screen the dashboard is narrower than four cards: the cards
// wrap to fewer per row instead of running past the window's edge, and the
// caption under them moves down with the last row.
TEST_F(FormGestao, CartoesDoPainelCabemNaLargura) {
    Gerar(6);
    TFormGestao& f = Abrir();
    f.showNormal();
    for (const int largura : {1500, 1000, 760, 420}) {
        SCOPED_TRACE(largura);
        f.resize(largura, 800);
        QCoreApplication::processEvents();
        const int area = f.AreaCartoes->width();
        const int porLinha = std::clamp((area - 4) / 232, 1, 4);
        int ultimaLinha = 0;
        for (size_t i = 0; i < f.Cartoes.size(); ++i) {
            const QRect c = f.Cartoes[i]->geometry();
            EXPECT_LE(c.right(), std::max(area, 16 + 220) - 1) << i;
            EXPECT_EQ(c.y(), 16 + 104 * (static_cast<int>(i) / porLinha)) << i;
            ultimaLinha = std::max(ultimaLinha, c.bottom());
        }
        EXPECT_EQ(f.Cartoes[1]->y(), porLinha > 1 ? f.Cartoes[0]->y() : f.Cartoes[0]->y() + 104);
        EXPECT_GT(f.LblAtencao->y(), ultimaLinha);
        EXPECT_LE(f.LblAtencao->geometry().bottom(), f.AreaCartoes->height());
    }
}

// A fee forecast of billions (an absurd price times many items) is shown
// whole in its card, smaller, never cut to a shorter amount.
TEST_F(FormGestao, ValorGrandeDoCartaoApareceInteiro) {
    Gerar(6, false);
    {
        TRepositorioGestao gestao(*banco);
        gestao.GravarPreco(TItemHonorario::ihBem, TValor::DeTexto("999.999.999,99"), true);
    }
    TFormGestao& f = Abrir();
    QLabel* previsto = f.LblValorCartao[3];
    ASSERT_GT(DeQt(previsto->text()).size(), 14u) << DeQt(previsto->text());
    EXPECT_LE(QFontMetrics(previsto->font()).horizontalAdvance(previsto->text()), previsto->width());
    EXPECT_LT(previsto->font().pointSize(), 20);
    EXPECT_EQ(f.LblValorCartao[0]->font().pointSize(), 20);
}

TEST_F(FormGestao, PrimeiraExibicaoCarregaUmaVezEReleSoPeloBotao) {
    Gerar(25, false);
    std::vector<std::string> progresso;
    TFormGestao& f = Abrir(false);
    f.Servico().OnProgresso = [&](int atual, int total, const std::string& nome) {
        progresso.push_back(TextoProgresso(atual, total, nome));
        f.AoProgresso(atual, total, nome);
    };
    std::vector<std::string> vistos;
    AoProcessar = [&] { vistos.push_back(Status()); };
    f.show();
    EXPECT_TRUE(f.Carregado);
    EXPECT_TRUE(f.isMaximized());
    ASSERT_EQ(f.Linhas.size(), 25u);
    ASSERT_EQ(progresso.size(), 25u);
    EXPECT_EQ(progresso[0].substr(0, 17), "Lendo 1 de 25 " + Travessao);
    // Messages ran after declarants 10, 20 and 25 only; with the clock
    // standing still the text showed the first declarant until the last.
    EXPECT_EQ(mensagens, 3);
    EXPECT_EQ(vistos, (std::vector<std::string>{progresso[0], progresso[0], progresso[24]}));
    EXPECT_EQ(DeQt(f.LblExercicio->text()),
              "Exercicio 2025  \xC2\xB7  ano-base 2024  \xC2\xB7  25 contribuintes na base");
    EXPECT_EQ(Status(), "Somente leitura: nenhum arquivo do programa da Receita foi modificado.");
    EXPECT_EQ(f.Resumo.Total, 25);

    // Every list shows the rows in the service's order.
    ASSERT_EQ(f.GradeContribuintes->topLevelItemCount(), 25);
    ASSERT_EQ(f.GradeHonorarios->topLevelItemCount(), 25);
    ASSERT_EQ(f.GradeCobranca->topLevelItemCount(), 25);
    ASSERT_EQ(f.GradePrecos->topLevelItemCount(), QuantidadeItensHonorario);
    for (int i = 0; i < 25; ++i) {
        const TLinhaCarteira& l = f.Linhas[static_cast<size_t>(i)];
        EXPECT_EQ(Celulas(f.GradeContribuintes, i), CelulasContribuinte(l));
        EXPECT_EQ(Celulas(f.GradeHonorarios, i), CelulasHonorario(l));
        EXPECT_EQ(Celulas(f.GradeCobranca, i), CelulasCobranca(l));
        EXPECT_EQ(f.GradeCobranca->topLevelItem(i)->data(0, Qt::UserRole).toInt(), i);
    }
    const auto cartoes = CartoesDoPainel(f.Resumo);
    for (size_t i = 0; i < cartoes.size(); ++i) {
        EXPECT_EQ(DeQt(f.LblValorCartao[i]->text()), cartoes[i].Valor);
        EXPECT_EQ(DeQt(f.LblLegendaCartao[i]->text()), cartoes[i].Legenda);
    }
    const auto atencao = ListaDeAtencao(f.Linhas);
    ASSERT_EQ(f.GradeAtencao->topLevelItemCount(), static_cast<int>(atencao.size()));
    EXPECT_EQ(DeQt(f.LblAtencao->text()), TextoAtencao(f.Resumo));
    EXPECT_EQ(DeQt(f.LblResumoCobranca->text()), ResumoCobranca(f.Resumo));

    // Showing again does not load; "Reler a base" does, keeping the section.
    f.hide();
    f.show();
    EXPECT_EQ(progresso.size(), 25u);
    Clicar(f.BotoesMenu[4]);
    Clicar(f.BtnReler);
    EXPECT_EQ(progresso.size(), 50u);
    EXPECT_EQ(f.Secao, 4);
    EXPECT_EQ(f.Linhas.size(), 25u);
}

// The progress text is painted for the first and the last declarant and
// whenever 100 ms have passed since it last was.
TEST_F(FormGestao, ProgressoPintadoACada100ms) {
    Gerar(25, false);
    std::vector<int> todos(25);
    std::iota(todos.begin(), todos.end(), 1);
    struct Caso {
        const char* nome;
        int passoMs;                // the time each declarant takes to be reached
        std::map<int, int> lentos;  // declarants reached after another time
        std::vector<int> pintados;
    };
    const Caso casos[] = {
        {"rapidos", 0, {}, {1, 25}},
        {"40 ms cada", 40, {}, {1, 4, 7, 10, 13, 16, 19, 22, 25}},
        {"100 ms cada", 100, {}, todos},
        {"um lento", 0, {{12, 99}, {13, 1}}, {1, 13, 25}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TFormGestao& f = Abrir(false);
        std::vector<int> pintados;
        f.Servico().OnProgresso = [&](int atual, int total, const std::string& nome) {
            const auto lento = c.lentos.find(atual);
            cronometro += std::chrono::milliseconds(lento == c.lentos.end() ? c.passoMs : lento->second);
            f.AoProgresso(atual, total, nome);
            if (Status() == TextoProgresso(atual, total, nome)) pintados.push_back(atual);
        };
        f.show();
        EXPECT_EQ(pintados, c.pintados);
        delete form.data();
    }
}

// A declaration cut short is never a clean row: the list's pending items give
// the reader's reason and the card of rows with pending items counts it.
TEST_F(FormGestao, DeclaracaoIlegivelDizPorQueENaoPassaPorLimpa) {
    Gerar(12);
    std::string cortado;
    for (const TDeclaranteGerado& d : gerado.Declarantes)
        if (d.Exercicio == 2025 && d.Caso == TCasoGerado::cgXmlInvalido) cortado = d.Cpf;
    ASSERT_FALSE(cortado.empty());
    TFormGestao& f = Abrir();
    const int i = Linha([&](const TLinhaCarteira& l) { return l.Cpf.Digitos == cortado; });
    EXPECT_EQ(Celulas(f.GradeContribuintes, i)[6], "Arquivo incompleto");
    int precisam = 0;
    for (const TLinhaCarteira& l : f.Linhas)
        if (l.Pendencias > 0 || l.Ilegivel()) ++precisam;
    EXPECT_EQ(DeQt(f.LblValorCartao[2]->text()), std::to_string(precisam));
    EXPECT_GT(precisam, std::count_if(f.Linhas.begin(), f.Linhas.end(),
                                      [](const TLinhaCarteira& l) { return l.Pendencias > 0; }));
    // The dashboard's attention list names it with the reason.
    int naAtencao = 0;
    for (int k = 0; k < f.GradeAtencao->topLevelItemCount(); ++k) {
        const auto celulas = Celulas(f.GradeAtencao, k);
        if (celulas[0] == "Declaracao que nao pode ser lida" &&
            celulas[1] == f.Linhas[static_cast<size_t>(i)].Nome)
            naAtencao += celulas[2] == "Arquivo incompleto" ? 1 : 100;
    }
    EXPECT_EQ(naAtencao, 1);
}

// The program opens the window in its frame's area, whose maximising shows
// the window once more from within its first show: the portfolio is still
// read once.
TEST_F(FormGestao, NaAreaDoQuadroCarregaUmaVez) {
    Gerar(12, false);
    TFormGestao& f = Abrir(false);
    int lidos = 0;
    f.Servico().OnProgresso = [&](int atual, int total, const std::string& nome) {
        ++lidos;
        f.AoProgresso(atual, total, nome);
    };
    QMdiSubWindow* moldura = Quadro().addSubWindow(&f);
    moldura->show();
    EXPECT_TRUE(moldura->isMaximized());
    EXPECT_EQ(lidos, 12);
    EXPECT_EQ(mensagens, 2);
    EXPECT_EQ(f.Linhas.size(), 12u);
    EXPECT_EQ(f.GradeContribuintes->topLevelItemCount(), 12);
}

// Reports what a widget shows each time it is painted.
class TAoPintar : public QObject {
  public:
    TAoPintar(QWidget* alvo, std::function<void()> aoPintar) : QObject(alvo), aoPintar_(std::move(aoPintar)) {
        alvo->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Paint) aoPintar_();
        return false;
    }

  private:
    std::function<void()> aoPintar_;
};

// The load's last status is painted with the menu and the sections enabled
// again: the window is painted in its final state at once, not first still
// disabled and then again.
TEST_F(FormGestao, StatusFinalPintadoComAJanelaJaHabilitada) {
    Gerar(5, false);
    TFormGestao& f = Abrir(false);
    std::vector<bool> habilitada;
    new TAoPintar(f.LblStatus, [&] {
        if (Status() == "Somente leitura: nenhum arquivo do programa da Receita foi modificado.")
            habilitada.push_back(f.Menu->isEnabled() && f.Conteudo->isEnabled());
    });
    Quadro().addSubWindow(&f)->show();
    ASSERT_FALSE(habilitada.empty());
    EXPECT_TRUE(habilitada.front());
}

// Opened in the frame, the window is painted before the first declarant is
// read and not again until the last: reading does not pay for a second paint.
TEST_F(FormGestao, NaoRepintaAJanelaEnquantoLe) {
    Gerar(25, false);
    TFormGestao& f = Abrir(false);
    // The program's own message processing, which paints what is pending.
    AoProcessar = [] { QApplication::processEvents(); };
    bool lendo = false;
    int pinturasLendo = 0;
    new TAoPintar(f.Cartoes[0], [&] { pinturasLendo += lendo ? 1 : 0; });
    f.Servico().OnProgresso = [&](int atual, int total, const std::string& nome) {
        lendo = atual > 1;
        f.AoProgresso(atual, total, nome);
        lendo = atual < total;
    };
    Quadro().addSubWindow(&f)->show();
    EXPECT_EQ(mensagens, 3);
    EXPECT_EQ(pinturasLendo, 0);
}

// Maximised inside the children's frame at its first show only: tiling
// afterwards puts both children side by side, each in its own frame.
TEST_F(FormGestao, LadoALadoComOutraJanelaFilha) {
    Gerar(3, false);
    QMdiArea area;
    area.resize(1200, 700);
    area.show();
    QMdiSubWindow* outra = area.addSubWindow(new QWidget());
    outra->show();
    form = TFormGestao::Criar(nullptr, Raiz());
    form->Relogio = Momento;
    QMdiSubWindow* quadro = area.addSubWindow(form.data());
    quadro->show();
    ASSERT_TRUE(form->Carregado);
    EXPECT_TRUE(quadro->isMaximized());

    area.tileSubWindows();
    for (QMdiSubWindow* sub : {outra, quadro}) {
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_TRUE(sub->isVisible());
        // A frame of its own: its content sits inside the title bar and borders.
        EXPECT_GT(sub->widget()->geometry().top(), 0);
    }
    EXPECT_FALSE(quadro->geometry().intersects(outra->geometry()));
    EXPECT_EQ(quadro->geometry().top(), outra->geometry().top());
    EXPECT_NE(quadro->geometry().left(), outra->geometry().left());

    // Cascading keeps it a framed child too, at its designed size as far as
    // the area allows.
    area.cascadeSubWindows();
    EXPECT_FALSE(quadro->isMaximized());
    EXPECT_GE(quadro->width(), std::min(1180, area.viewport()->width() / 2));
    EXPECT_GE(quadro->height(), std::min(620, area.viewport()->height() / 2));
}

TEST_F(FormGestao, SemInstalacaoOCabecalhoEOStatusDizemPorQue) {
    TFormGestao& f = Abrir();
    EXPECT_EQ(DeQt(f.LblExercicio->text()), "Sem base do programa da Receita");
    EXPECT_EQ(
        Status(),
        "Nenhuma instalacao do programa da Receita foi encontrada. Informe a pasta do programa da Receita "
        "em Configuracoes.");
    EXPECT_TRUE(f.Linhas.empty());
    EXPECT_EQ(f.GradeContribuintes->topLevelItemCount(), 0);
    EXPECT_EQ(DeQt(f.LblValorCartao[0]->text()), Travessao);
    EXPECT_TRUE(dialogos->Chamadas.empty());

    // Reports: nothing read, except the statement, which asks for a pick first.
    Clicar(f.BtnGerarCarteira);
    Clicar(f.BtnGerarHonorarios);
    Clicar(f.BtnGerarDemonstrativo);
    const auto infos = dialogos->DoTipo(TTipoDialogo::Informar);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].Texto, "Nao ha exercicio lido para relatar.");
    EXPECT_EQ(infos[1].Texto, "Nao ha exercicio lido para relatar.");
    EXPECT_EQ(infos[2].Texto,
              "Escolha um contribuinte em Honorarios ou em Cobranca para emitir o demonstrativo dele.");

    // Once the folder exists, "Reler a base" loads it.
    Gerar(6, false);
    Clicar(f.BtnReler);
    EXPECT_EQ(f.Linhas.size(), 6u);
    EXPECT_EQ(f.GradeContribuintes->topLevelItemCount(), 6);
    EXPECT_EQ(mensagens, 1);
}

TEST_F(FormGestao, ReleituraQueFalhaEsvaziaAsLinhasEMantemOsPaineis) {
    Gerar(8, false);
    TFormGestao& f = Abrir();
    ASSERT_EQ(f.Linhas.size(), 8u);
    const int total = f.Resumo.Total;
    fs::remove_all(ambiente.Home() / "ProgramasRFB");
    Clicar(f.BtnReler);
    EXPECT_EQ(DeQt(f.LblExercicio->text()), "Sem base do programa da Receita");
    EXPECT_TRUE(f.Linhas.empty());
    EXPECT_EQ(f.Resumo.Total, total);
    EXPECT_EQ(f.GradeHonorarios->topLevelItemCount(), 8);

    // An old item picked counts as no row.
    Selecionar(f.GradeHonorarios, 3);
    Selecionar(f.GradeCobranca, 3);
    EXPECT_EQ(f.LinhaSelecionada(f.GradeHonorarios), -1);
    Clicar(f.BtnCombinarValor);
    Clicar(f.BtnFecharDeclaracao);
    Clicar(f.BtnVoltarATabela);
    const auto infos = dialogos->DoTipo(TTipoDialogo::Informar);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].Texto, "Escolha um contribuinte na lista.");
    EXPECT_EQ(infos[1].Texto, "Escolha um contribuinte na lista.");
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::PedirTexto).empty());
}

TEST_F(FormGestao, ExcecaoNaCargaNaoDeixaLinhasPelaMetade) {
    Gerar(8, false);
    TFormGestao& f = Abrir();
    ASSERT_EQ(f.Linhas.size(), 8u);
    // A failure after three rows were built.
    f.Servico().OnProgresso = [](int atual, int, const std::string&) {
        if (atual == 4) throw std::runtime_error("disco cheio");
    };
    Clicar(f.BtnReler);
    const auto erros = dialogos->DoTipo(TTipoDialogo::Erro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto, "disco cheio");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The lists still show the old rows; none of them may be taken for a
    // row of the half-built load.
    EXPECT_TRUE(f.Linhas.empty());
    EXPECT_EQ(f.GradeHonorarios->topLevelItemCount(), 8);
    Selecionar(f.GradeHonorarios, 1);
    EXPECT_EQ(f.LinhaSelecionada(f.GradeHonorarios), -1);
    EXPECT_FALSE(f.Carregando());
    EXPECT_TRUE(f.Menu->isEnabled());
    EXPECT_TRUE(f.Conteudo->isEnabled());
}

// After a reload that failed half-way the lists still show the old rows, but
// a portfolio report totals only the rows it prints: none.
TEST_F(FormGestao, RelatorioAposReleituraQueFalhaNaoMisturaCargas) {
    Gerar(8, false);
    TFormGestao& f = Abrir();
    ASSERT_EQ(f.Resumo.Total, 8);
    f.Servico().OnProgresso = [](int atual, int, const std::string&) {
        if (atual == 4) throw std::runtime_error("disco cheio");
    };
    Clicar(f.BtnReler);
    ASSERT_TRUE(f.Linhas.empty());
    ASSERT_EQ(f.Servico().Exercicio(), 2025);
    Clicar(f.BtnGerarCarteira);
    const auto linhas = teste::TextosDasLinhas(teste::LinhasPdf(PastaRelatorios() / "carteira-2025.pdf"));
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Contribuintes na base do exercício 0"), linhas.end());
    EXPECT_EQ(std::find(linhas.begin(), linhas.end(), "Contribuintes na base do exercício 8"), linhas.end());
}

TEST_F(FormGestao, DuranteACargaNaoReleNemFecha) {
    Gerar(12, false);
    TFormGestao& f = Abrir(false);
    int cargasAninhadas = 0;
    bool fechou = true;
    AoProcessar = [&] {
        EXPECT_TRUE(f.Carregando());
        EXPECT_FALSE(f.BtnReler->isEnabled() && f.Menu->isEnabled());
        const size_t antes = f.Linhas.size();
        f.Carregar();
        if (f.Linhas.size() != antes) ++cargasAninhadas;
        fechou = f.close();
    };
    f.show();
    EXPECT_EQ(mensagens, 2);
    EXPECT_EQ(cargasAninhadas, 0);
    EXPECT_FALSE(fechou);
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(f.Carregando());
    EXPECT_TRUE(f.Menu->isEnabled());
    EXPECT_EQ(f.Linhas.size(), 12u);
    // After the load the window closes and frees itself.
    AoProcessar = nullptr;
    EXPECT_TRUE(f.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormGestao, F1AbreAAjudaEmGestao) {
    TFormGestao& f = Abrir(false);
    teste::Escrever(ambiente.Raiz() / "programa" / "ajuda.html", "<html></html>");
    shell->Pasta = ambiente.Raiz() / "programa" / "";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(f.GradePrecos, &f1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_EQ(shell->Abertos[0].substr(shell->Abertos[0].size() - 17), "ajuda.html#gestao");

    // The page names the sections and the reload button as the window shows them.
    std::vector<std::string> botoes;
    for (QPushButton* b : f.BotoesMenu) botoes.push_back(DeQt(b->text()));
    botoes.push_back(DeQt(f.BtnReler->text()));
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("gestao"), botoes), "");
}

// ---- Price table ----

TEST_F(FormGestao, DefinirValorAceitaDeZeroAoLimite) {
    Gerar(6, false);
    TFormGestao& f = Abrir();
    Clicar(f.BtnDefinirValor);
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Escolha na lista a informacao que quer precificar.");

    const char* const foraDaFaixa = "Valor unitario: informe um valor de 0,00 a 999.999.999,99.";
    struct Caso {
        const char* digitado;
        std::optional<int64_t> centavos;  // nullopt: refused
        const char* aviso;
    };
    const Caso casos[] = {
        {"15", 1500, nullptr},
        {"15,00", 1500, nullptr},
        {"abc", std::nullopt, "Valor invalido. Use o formato 15,00."},
        {"-5", std::nullopt, foraDaFaixa},
        {"-50,00", std::nullopt, foraDaFaixa},
        {"99999999999999,99", std::nullopt, foraDaFaixa},
        {"999.999.999,99", 99'999'999'999, nullptr},
        {"0", 0, nullptr},
    };
    const auto bem = TItemHonorario::ihBem;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        dialogos->Chamadas.clear();
        const TValor antes = f.Servico().Gestao().CarregarPrecos().Precos[8];
        Selecionar(f.GradePrecos, 8);
        dialogos->RespostasTexto.push_back(std::string(c.digitado));
        Clicar(f.BtnDefinirValor);
        ASSERT_GE(dialogos->Chamadas.size(), 1u);
        EXPECT_EQ(dialogos->Iniciais.back(), antes.Formatar());
        EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Valor unitario");
        EXPECT_EQ(dialogos->Chamadas[0].Texto, ItemParaRotulo(bem) + "\r\nValor por unidade (ex.: 15,00):");
        const TTabelaPrecos depois = f.Servico().Gestao().CarregarPrecos();
        if (c.centavos) {
            EXPECT_EQ(depois.Precos[8], TValor::DeCentavos(*c.centavos));
            EXPECT_EQ(Status(), ItemParaRotulo(bem) + " passou a valer " + depois.Precos[8].Formatar() +
                                    " por unidade.");
            EXPECT_EQ(DeQt(f.GradePrecos->topLevelItem(8)->text(1)), depois.Precos[8].Formatar());
        } else {
            ASSERT_EQ(dialogos->Chamadas.size(), 2u);
            EXPECT_EQ(dialogos->Chamadas[1].Tipo, TTipoDialogo::Informar);
            EXPECT_EQ(dialogos->Chamadas[1].Texto, c.aviso);
            EXPECT_EQ(depois.Precos[8], antes);
        }
    }

    // The new price reaches every row's fee without reading the declarations again.
    Selecionar(f.GradePrecos, 8);
    dialogos->RespostasTexto.push_back(std::string("10,00"));
    mensagens = 0;
    Clicar(f.BtnDefinirValor);
    EXPECT_EQ(mensagens, 0);
    const int comBens = Linha([](const TLinhaCarteira& l) { return l.Honorario.Contagens[8] > 0; });
    const TLinhaCarteira& l = f.Linhas[static_cast<size_t>(comBens)];
    EXPECT_EQ(l.Honorario.Total.ComoNumero(), l.Honorario.Contagens[8] * 10 * TValor::Escala);
    EXPECT_EQ(Celulas(f.GradeHonorarios, comBens), CelulasHonorario(l));
    EXPECT_EQ(DeQt(f.LblResumoHonorarios->text()), ResumoHonorarios(f.Resumo));
    EXPECT_EQ(DeQt(f.LblValorCartao[3]->text()), f.Resumo.HonorarioPrevisto.Formatar());
    // The item stays chosen, so "Cobrar / nao cobrar" can follow at once.
    EXPECT_EQ(TFormGestao::IndiceDaGrade(f.GradePrecos), 8);

    // A double click on the price list asks for the price too.
    dialogos->Chamadas.clear();
    dialogos->RespostasTexto = {std::string("2,50")};
    Selecionar(f.GradePrecos, 0);
    emit f.GradePrecos->itemDoubleClicked(f.GradePrecos->topLevelItem(0), 0);
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, PromptValorUnitario(TItemHonorario::ihBaseCompleta));
    EXPECT_EQ(f.Servico().Gestao().CarregarPrecos().Precos[0], TValor::DeCentavos(250));

    // Cancel stores nothing.
    Selecionar(f.GradePrecos, 8);
    dialogos->RespostasTexto.push_back(std::nullopt);
    Clicar(f.BtnDefinirValor);
    EXPECT_EQ(f.Servico().Gestao().CarregarPrecos().Precos[8], TValor::DeCentavos(1000));
}

TEST_F(FormGestao, CobrarOuNaoInverteSoOItemEscolhido) {
    Gerar(4, false);
    TFormGestao& f = Abrir();
    Clicar(f.BtnCobrarOuNao);
    EXPECT_TRUE(dialogos->Chamadas.empty());
    f.Servico().Gestao().GravarPreco(TItemHonorario::ihDivida, TValor::DeCentavos(700), true);
    Selecionar(f.GradePrecos, 9);
    Clicar(f.BtnCobrarOuNao);
    TTabelaPrecos t = f.Servico().Gestao().CarregarPrecos();
    EXPECT_FALSE(t.Ativos[9]);
    EXPECT_EQ(t.Precos[9], TValor::DeCentavos(700));
    EXPECT_EQ(DeQt(f.GradePrecos->topLevelItem(9)->text(2)), "Nao");
    Selecionar(f.GradePrecos, 9);
    Clicar(f.BtnCobrarOuNao);
    t = f.Servico().Gestao().CarregarPrecos();
    EXPECT_TRUE(t.Ativos[9]);
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

// A fee beyond the money range (from a price stored before amounts were
// bounded) is shown as an error box, never as a stopped amount in the lists,
// and the price list stays usable to correct it.
TEST_F(FormGestao, HonorarioForaDaFaixaViraErroNaJanela) {
    Gerar(12, false);
    const TValor absurdo = TValor::De(std::numeric_limits<int64_t>::max() / 3 * 2);
    TFormGestao& f = Abrir();
    const int comBens = Linha([](const TLinhaCarteira& l) { return l.Honorario.Contagens[8] >= 2; });
    const int bens = f.Linhas[static_cast<size_t>(comBens)].Honorario.Contagens[8];
    const std::string antes = Celulas(f.GradeHonorarios, comBens)[3];

    // An edit that recomputes the fees meets it.
    f.Servico().Gestao().GravarPreco(TItemHonorario::ihBem, absurdo, true);
    Selecionar(f.GradePrecos, 0);
    Clicar(f.BtnCobrarOuNao);
    auto erros = dialogos->DoTipo(TTipoDialogo::Erro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto, ETransbordoValor().what());
    // The lists keep the last figures they could tell.
    EXPECT_EQ(Celulas(f.GradeHonorarios, comBens)[3], antes);

    // So does reading the base, also at the window's first show.
    delete form.data();
    dialogos->Chamadas.clear();
    TFormGestao& g = Abrir();
    erros = dialogos->DoTipo(TTipoDialogo::Erro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto, ETransbordoValor().what());
    EXPECT_TRUE(g.Linhas.empty());
    EXPECT_FALSE(g.Carregando());
    for (int k = 0; k < g.GradeHonorarios->topLevelItemCount(); ++k)
        for (const std::string& celula : Celulas(g.GradeHonorarios, k))
            EXPECT_EQ(celula.find("922.337.203.685.477"), std::string::npos);

    // The price list still shows the prices, so the price can be set right
    // and the base read again.
    ASSERT_EQ(g.GradePrecos->topLevelItemCount(), QuantidadeItensHonorario);
    EXPECT_EQ(DeQt(g.GradePrecos->topLevelItem(8)->text(1)), absurdo.Formatar());
    Selecionar(g.GradePrecos, 8);
    dialogos->RespostasTexto = {std::string("10,00")};
    Clicar(g.BtnDefinirValor);
    Clicar(g.BtnReler);
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Erro).size(), 1u);
    ASSERT_EQ(g.Linhas.size(), 12u);
    EXPECT_EQ(g.Linhas[static_cast<size_t>(comBens)].Honorario.Total, TValor::DeCentavos(1000 * bens));
}

// ---- Fees ----

// Every priced item, the table total and the agreed value show in the item
// list without scrolling.
TEST_F(FormGestao, ItensDoHonorarioCabemSemRolagem) {
    Gerar(3, false);
    TFormGestao& f = Abrir();
    f.resize(1180, 620);
    Clicar(f.BotoesMenu[2]);
    TLinhaCarteira& l = f.Linhas[1];
    l.Honorario.Linhas.assign(QuantidadeItensHonorario,
                              l.Honorario.Linhas.empty() ? TLinhaHonorario{} : l.Honorario.Linhas.front());
    l.Honorario.ValorCombinado = TValor::DeCentavos(75000);
    Selecionar(f.GradeHonorarios, 1);
    f.MostrarItensHonorario();
    QApplication::processEvents();
    QTreeWidget* itens = f.GradeItensHonorario;
    ASSERT_EQ(itens->topLevelItemCount(), QuantidadeItensHonorario + 2);
    const QTreeWidgetItem* ultimo = itens->topLevelItem(itens->topLevelItemCount() - 1);
    EXPECT_EQ(DeQt(ultimo->text(0)), "VALOR COMBINADO");
    EXPECT_LE(itens->visualItemRect(ultimo).bottom(), itens->viewport()->height());
    EXPECT_FALSE(itens->verticalScrollBar()->isVisible());
}

// The fees' and the billing's summaries keep every amount in view, on two
// lines where a narrow window leaves too little room for one.
TEST_F(FormGestao, ResumosDasBarrasCabemEmJanelaEstreita) {
    Gerar(3, false);
    TFormGestao& f = Abrir();
    f.Resumo.HonorarioPrevisto = TValor::DeCentavos(123456789);
    f.Resumo.HonorarioFechado = TValor::DeCentavos(123456789);
    f.Resumo.Recebido = TValor::DeCentavos(98765432);
    f.Resumo.SaldoAReceber = TValor::DeCentavos(24691357);
    f.PreencherHonorarios();
    f.PreencherCobranca();
    for (const int largura : {1400, 1200}) {
        f.showNormal();
        f.resize(largura, 620);
        for (const auto& [secao, rotulo] : {std::pair{2, f.LblResumoHonorarios}, std::pair{4, f.LblResumoCobranca}}) {
            SCOPED_TRACE(largura);
            SCOPED_TRACE(DeQt(rotulo->text()));
            f.MostrarSecao(secao);
            QApplication::processEvents();
            const QWidget* barra = rotulo->parentWidget();
            EXPECT_LE(rotulo->geometry().right(), barra->width());
            EXPECT_LE(rotulo->heightForWidth(rotulo->width()), rotulo->height());
        }
    }
}

// Every amount column of the sections' lists is right-aligned, its title and
// its cells, as every money column of the program; the other columns are not.
TEST_F(FormGestao, ColunasDeValorAlinhadasADireita) {
    Gerar(4);
    TFormGestao& f = Abrir();
    QApplication::processEvents();
    struct Caso {
        QTreeWidget* lista;
        std::vector<std::string> valores;
    };
    const Caso casos[] = {
        {f.GradeAtencao, {"Valor"}},
        {f.GradeContribuintes, {"Saldo de caixa", "Honorario"}},
        {f.GradeHonorarios, {"Calculado", "Combinado", "A cobrar"}},
        {f.GradeItensHonorario, {"Unitario", "Subtotal"}},
        {f.GradePrecos, {"Valor unitario"}},
        {f.GradeCobranca, {"Valor", "Recebido", "Saldo"}},
        {f.GradeRecebimentos, {"Valor"}},
    };
    for (const Caso& c : casos) {
        for (int coluna = 0; coluna < c.lista->columnCount(); ++coluna) {
            const std::string titulo = DeQt(c.lista->headerItem()->text(coluna));
            SCOPED_TRACE(titulo);
            const bool valor = std::find(c.valores.begin(), c.valores.end(), titulo) != c.valores.end();
            const Qt::Alignment esperado = valor ? Qt::AlignRight : Qt::AlignLeft;
            EXPECT_EQ(Qt::Alignment(c.lista->headerItem()->textAlignment(coluna)) & Qt::AlignHorizontal_Mask,
                      esperado);
            for (int i = 0; i < c.lista->topLevelItemCount(); ++i)
                EXPECT_EQ(
                    Qt::Alignment(c.lista->topLevelItem(i)->textAlignment(coluna)) & Qt::AlignHorizontal_Mask,
                    esperado);
        }
    }
    // Lists with rows, so that the cells were looked at.
    EXPECT_GT(f.GradeCobranca->topLevelItemCount(), 0);
    EXPECT_GT(f.GradePrecos->topLevelItemCount(), 0);
}

// Right of the last column a list's header is painted as its sections are,
// not left showing the panel behind it.
TEST_F(FormGestao, CabecalhoPintadoAlemDaUltimaColuna) {
    // The program's own style and palette, as at start-up, given back at the end.
    const QPalette paletaAntes = QApplication::palette();
    const QString estiloAntes = QApplication::style()->name();
    AplicarAparenciaDoPrograma();
    struct TRestaura {
        QPalette paleta;
        QString estilo;
        ~TRestaura() {
            QApplication::setStyle(estilo);
            QApplication::setPalette(paleta);
        }
    } restaura{paletaAntes, estiloAntes};
    Gerar(3, false);
    TFormGestao& f = Abrir();
    const std::pair<int, QTreeWidget*> listas[] = {
        {0, f.GradeAtencao}, {1, f.GradeContribuintes}, {4, f.GradeCobranca}};
    for (const auto& [secao, grade] : listas) {
        SCOPED_TRACE(DeQt(grade->headerItem()->text(0)));
        f.MostrarSecao(secao);
        QApplication::processEvents();
        QHeaderView* cabecalho = grade->header();
        // Narrow columns leave room past the last one, whatever the screen's size.
        for (int c = 0; c < cabecalho->count(); ++c) cabecalho->resizeSection(c, 40);
        QApplication::processEvents();
        ASSERT_LT(cabecalho->length() + 40, cabecalho->width());
        // The window as the user sees it, so that what shows through is the panel.
        const QImage imagem = f.grab().toImage();
        const int y = cabecalho->height() / 2;
        const int ultima = cabecalho->count() - 1;
        // Inside the last section, away from its text, and past its end.
        // An amount's title is right-aligned: its section is sampled at the left.
        const bool direita = grade->headerItem()->textAlignment(ultima) & Qt::AlignRight;
        const QPoint secaoPt =
            cabecalho->mapTo(&f, QPoint(cabecalho->sectionViewportPosition(ultima) +
                                            (direita ? 2 : cabecalho->sectionSize(ultima) - 6),
                                        y));
        const QPoint alem = cabecalho->mapTo(&f, QPoint(cabecalho->length() + 20, y));
        const double r = imagem.devicePixelRatio();
        // The sections' shading differs from a flat fill by a few levels at most;
        // the panel's colour, which showed through before, differs by more.
        const QColor a = imagem.pixelColor(alem * r);
        const QColor b = imagem.pixelColor(secaoPt * r);
        const int diferenca = std::max(
            {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        EXPECT_LE(diferenca, 6) << a.name().toStdString() << " " << b.name().toStdString();
    }
}

// In a 1400-px window the declarants list shows every column whole, without
// scrolling sideways.
TEST_F(FormGestao, ListaDeContribuintesCabeEm1400SemCortar) {
    Gerar(12);
    TFormGestao& f = Abrir();
    QApplication::processEvents();
    f.showNormal();
    f.resize(1400, 800);
    f.MostrarSecao(1);
    QApplication::processEvents();
    QTreeWidget* grade = f.GradeContribuintes;
    ASSERT_EQ(f.width(), 1400);
    EXPECT_FALSE(grade->horizontalScrollBar()->isVisible());
    EXPECT_LE(grade->header()->length(), grade->viewport()->width());
    const QFontMetrics celula(grade->font());
    for (int c = 0; c < grade->columnCount(); ++c) {
        SCOPED_TRACE(DeQt(grade->headerItem()->text(c)));
        EXPECT_LE(QFontMetrics(grade->header()->font()).horizontalAdvance(grade->headerItem()->text(c)) + 8,
                  grade->columnWidth(c));
        for (int i = 0; i < grade->topLevelItemCount(); ++i)
            EXPECT_LE(celula.horizontalAdvance(grade->topLevelItem(i)->text(c)) + 8, grade->columnWidth(c))
                << DeQt(grade->topLevelItem(i)->text(c));
    }
}

TEST_F(FormGestao, CombinarValorEVoltarATabela) {
    Gerar(5, false);
    TFormGestao& f = Abrir();
    f.Servico().Gestao().GravarPreco(TItemHonorario::ihBem, TValor::DeCentavos(1500), true);
    f.AtualizarResumo();
    const int i = 2;
    const TLinhaCarteira l = f.Linhas[i];
    const std::string cpf = l.Cpf.Digitos;

    Clicar(f.BtnVoltarATabela);
    EXPECT_TRUE(dialogos->Chamadas.empty());
    Clicar(f.BtnCombinarValor);
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Escolha um contribuinte na lista.");

    // Selecting a fees row shows its items.
    Selecionar(f.GradeHonorarios, i);
    ASSERT_EQ(f.GradeItensHonorario->topLevelItemCount(), static_cast<int>(ItensDoHonorario(l).size()));

    // Letters are refused.
    dialogos->Chamadas.clear();
    dialogos->RespostasTexto = {std::string("muito")};
    Clicar(f.BtnCombinarValor);
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Valor combinado");
    EXPECT_EQ(dialogos->Iniciais.back(), l.HonorarioACobrar().Formatar());
    EXPECT_EQ(dialogos->Chamadas[0].Texto,
              l.Nome + "\r\nPela tabela: " + l.Honorario.Total.Formatar() + ". Valor combinado:");
    EXPECT_EQ(dialogos->Chamadas[1].Texto, "Valor invalido. Use o formato 750,00.");
    EXPECT_FALSE(f.Servico().Gestao().LerHonorario(cpf, 2025).Informado);

    // A negative value, or one above 999.999.999,99, is refused naming the field.
    for (const char* digitado : {"-50,00", "99999999999999,99"}) {
        SCOPED_TRACE(digitado);
        Selecionar(f.GradeHonorarios, i);
        dialogos->Chamadas.clear();
        dialogos->RespostasTexto = {std::string(digitado), std::string("nota")};
        Clicar(f.BtnCombinarValor);
        ASSERT_EQ(dialogos->Chamadas.size(), 2u);
        EXPECT_EQ(dialogos->Chamadas[1].Texto, "Valor combinado: informe um valor de 0,00 a 999.999.999,99.");
        EXPECT_FALSE(f.Servico().Gestao().LerHonorario(cpf, 2025).Informado);
    }

    // A value with its reason.
    Selecionar(f.GradeHonorarios, i);
    dialogos->Chamadas.clear();
    dialogos->RespostasTexto = {std::string("750,00"), std::string("cliente antigo")};
    Clicar(f.BtnCombinarValor);
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[1].Texto, "Por que? (aparece no demonstrativo do cliente)");
    EXPECT_EQ(f.Servico().Gestao().LerHonorario(cpf, 2025), TValor::DeCentavos(75000));
    EXPECT_EQ(f.Servico().Gestao().LerObservacaoHonorario(cpf, 2025), "cliente antigo");
    EXPECT_EQ(Status(), l.Nome + " passou a ter valor combinado de 750,00.");
    EXPECT_EQ(DeQt(f.GradeHonorarios->topLevelItem(i)->text(4)), "750,00");
    // The row stays chosen and its items show the agreed value at once.
    EXPECT_EQ(f.LinhaSelecionada(f.GradeHonorarios), i);
    EXPECT_EQ(Celulas(f.GradeItensHonorario, f.GradeItensHonorario->topLevelItemCount() - 1),
              (std::vector<std::string>{"VALOR COMBINADO", "", "", "750,00", "cliente antigo"}));

    // Cancelling the reason keeps the earlier note and still stores the value.
    Selecionar(f.GradeHonorarios, i);
    dialogos->RespostasTexto = {std::string("800"), std::nullopt};
    Clicar(f.BtnCombinarValor);
    EXPECT_EQ(f.Servico().Gestao().LerHonorario(cpf, 2025), TValor::DeCentavos(80000));
    EXPECT_EQ(f.Servico().Gestao().LerObservacaoHonorario(cpf, 2025), "cliente antigo");
    Selecionar(f.GradeHonorarios, i);
    const auto ultima = Celulas(f.GradeItensHonorario, f.GradeItensHonorario->topLevelItemCount() - 1);
    EXPECT_EQ(ultima, (std::vector<std::string>{"VALOR COMBINADO", "", "", "800,00", "cliente antigo"}));

    // Back to the table, without a question.
    dialogos->Chamadas.clear();
    Selecionar(f.GradeHonorarios, i);
    Clicar(f.BtnVoltarATabela);
    EXPECT_TRUE(dialogos->Chamadas.empty());
    EXPECT_FALSE(f.Servico().Gestao().LerHonorario(cpf, 2025).Informado);
    EXPECT_EQ(DeQt(f.GradeHonorarios->topLevelItem(i)->text(4)), Travessao);
    EXPECT_EQ(Status(), l.Nome + " voltou a valer o da tabela.");
}

// ---- Billing ----

// A declaration that could not be read has no computed fee: closing it asks
// and reports the amount it stores, 0,00.
TEST_F(FormGestao, FecharDeclaracaoNaoLidaMostraOValorGuardado) {
    Gerar(12);
    TFormGestao& f = Abrir();
    const int i = Linha([](const TLinhaCarteira& l) { return !l.TemDeclaracao; });
    const TLinhaCarteira l = f.Linhas[static_cast<size_t>(i)];
    ASSERT_FALSE(l.Honorario.Total.Informado);
    Selecionar(f.GradeCobranca, i);
    dialogos->RespostasPerguntar = {true};
    Clicar(f.BtnFecharDeclaracao);
    const auto perguntas = dialogos->DoTipo(TTipoDialogo::Perguntar);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Texto.rfind("Fechar a declaracao de " + l.Nome + " por 0,00?", 0), 0u);
    EXPECT_EQ(Status(), l.Nome + " fechada por 0,00.");
    const TFechamento fech = f.Servico().Gestao().LerFechamento(l.Cpf.Digitos, 2025);
    EXPECT_TRUE(FechamentoFechado(fech));
    EXPECT_EQ(fech.Valor, TValor::Zero());
}

TEST_F(FormGestao, FecharReabrirERecebimentos) {
    Gerar(5, false);
    TFormGestao& f = Abrir();
    const int i = 1;
    const TLinhaCarteira l = f.Linhas[i];
    const std::string cpf = l.Cpf.Digitos;
    f.Servico().Gestao().GravarHonorario(cpf, 2025, TValor::DeCentavos(90000), "");
    f.AtualizarResumo();

    // Nothing picked.
    Clicar(f.BtnFecharDeclaracao);
    Clicar(f.BtnRegistrarRecebimento);
    Clicar(f.BtnEstornarRecebimento);
    Clicar(f.BtnReabrir);
    ASSERT_EQ(dialogos->Chamadas.size(), 3u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Escolha um contribuinte na lista.");
    EXPECT_EQ(dialogos->Chamadas[1].Texto, "Escolha um contribuinte na lista.");
    EXPECT_EQ(dialogos->Chamadas[2].Texto, "Escolha o recebimento na lista de baixo para estornar.");

    // Reopening an open row does nothing.
    dialogos->Chamadas.clear();
    Selecionar(f.GradeCobranca, i);
    Clicar(f.BtnReabrir);
    EXPECT_TRUE(dialogos->Chamadas.empty());

    // No keeps it open; Yes closes it at the agreed value.
    Selecionar(f.GradeCobranca, i);
    dialogos->RespostasPerguntar = {false};
    Clicar(f.BtnFecharDeclaracao);
    EXPECT_FALSE(FechamentoFechado(f.Servico().Gestao().LerFechamento(cpf, 2025)));
    Selecionar(f.GradeCobranca, i);
    dialogos->RespostasPerguntar = {true};
    Clicar(f.BtnFecharDeclaracao);
    const auto perguntas = dialogos->DoTipo(TTipoDialogo::Perguntar);
    ASSERT_EQ(perguntas.size(), 2u);
    EXPECT_EQ(perguntas[1].Texto, PerguntaFechar(l, TValor::DeCentavos(90000)));
    TFechamento fech = f.Servico().Gestao().LerFechamento(cpf, 2025);
    EXPECT_TRUE(FechamentoFechado(fech));
    EXPECT_EQ(fech.Valor, TValor::DeCentavos(90000));
    EXPECT_EQ(fech.FechadoEm.FormatarData(), "01/06/2025");
    EXPECT_EQ(Status(), l.Nome + " fechada por 900,00.");
    EXPECT_EQ(DeQt(f.GradeCobranca->topLevelItem(i)->text(3)), "01/06/2025");
    Selecionar(f.GradeCobranca, i);
    dialogos->Chamadas.clear();
    Clicar(f.BtnFecharDeclaracao);
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Esta declaracao ja esta fechada.");

    // Payments: refused values and dates, cancelled boxes, then one stored.
    struct Caso {
        std::vector<std::optional<std::string>> respostas;
        const char* aviso;  // nullptr: stored; empty: nothing shown nor stored
    };
    const std::string valido = "300,00";
    const std::string dataValida = "02/06/2025";  // a day after the window's today
    const char* const dataForaDaFaixa = "Data do recebimento: informe uma data de 01/01/2000 a 01/06/2026.";
    const Caso casos[] = {
        {{std::string("0")}, "Valor invalido. Use o formato 450,00."},
        {{std::string("-10")}, "Valor invalido. Use o formato 450,00."},
        {{std::string("99999999999999,99")}, "Valor recebido: informe um valor de 0,01 a 999.999.999,99."},
        {{valido, std::string("31/02/2025")}, "Data invalida. Use o formato dd/mm/aaaa."},
        {{valido, std::string("01/01/1900")}, dataForaDaFaixa},
        {{valido, std::string("01/01/2099")}, dataForaDaFaixa},
        {{std::nullopt}, ""},
        {{valido, std::nullopt}, ""},
        // Cancel on the form or on the note ends the action too.
        {{valido, dataValida, std::nullopt}, ""},
        {{valido, dataValida, std::string("Pix"), std::nullopt}, ""},
        {{valido, dataValida, std::string("Pix"), std::string("1a parcela")}, nullptr},
    };
    for (size_t k = 0; k < std::size(casos); ++k) {
        const Caso& c = casos[k];
        SCOPED_TRACE(k);
        dialogos->Chamadas.clear();
        Selecionar(f.GradeCobranca, i);
        dialogos->RespostasTexto = {c.respostas.begin(), c.respostas.end()};
        Clicar(f.BtnRegistrarRecebimento);
        // Each answer went to a box, and no box came after a refusal or a Cancel.
        EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::PedirTexto).size(), c.respostas.size());
        EXPECT_TRUE(dialogos->RespostasTexto.empty());
        const auto infos = dialogos->DoTipo(TTipoDialogo::Informar);
        if (c.aviso && *c.aviso) {
            ASSERT_EQ(infos.size(), 1u);
            EXPECT_EQ(infos[0].Texto, c.aviso);
        } else {
            EXPECT_TRUE(infos.empty());
        }
        EXPECT_EQ(f.Servico().Gestao().ListarPagamentos(cpf, 2025).size(), c.aviso ? 0u : 1u);
    }
    const auto pedidos = dialogos->DoTipo(TTipoDialogo::PedirTexto);
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[0].Legenda, "Registrar recebimento");
    EXPECT_EQ(pedidos[0].Texto, l.Nome + "\r\nValor recebido:");
    EXPECT_EQ(pedidos[1].Texto, "Data do recebimento:");
    EXPECT_EQ(pedidos[2].Texto, "Forma (Pix, transferencia, dinheiro...):");
    EXPECT_EQ(pedidos[3].Texto, "Observacao (parcela, acordo, nota):");
    const auto pagamentos = f.Servico().Gestao().ListarPagamentos(cpf, 2025);
    EXPECT_EQ(pagamentos[0].Valor, TValor::DeCentavos(30000));
    EXPECT_EQ(pagamentos[0].Forma, "Pix");
    EXPECT_EQ(pagamentos[0].Observacao, "1a parcela");
    EXPECT_EQ(pagamentos[0].PagoEm.FormatarData(), "02/06/2025");
    EXPECT_EQ(Status(), "Recebimento de 300,00 registrado para " + l.Nome + ".");
    EXPECT_EQ(DeQt(f.GradeCobranca->topLevelItem(i)->text(6)), "600,00");
    EXPECT_EQ(DeQt(f.LblResumoCobranca->text()), ResumoCobranca(f.Resumo));
    // The row stays chosen and its payment is listed without choosing it again.
    EXPECT_EQ(f.LinhaSelecionada(f.GradeCobranca), i);
    EXPECT_EQ(f.GradeRecebimentos->topLevelItemCount(), 1);

    // The initial texts: the balance, today, "Pix" and an empty note.
    EXPECT_EQ(dialogos->Iniciais[0], "900,00");
    const size_t n = dialogos->Iniciais.size();
    ASSERT_GE(n, 4u);
    EXPECT_EQ(std::vector<std::string>(dialogos->Iniciais.end() - 4, dialogos->Iniciais.end()),
              (std::vector<std::string>{"900,00", "01/06/2025", "Pix", ""}));

    // Selecting the billing row lists its payments; reopening keeps them.
    Selecionar(f.GradeCobranca, i);
    ASSERT_EQ(f.GradeRecebimentos->topLevelItemCount(), 1);
    EXPECT_EQ(Celulas(f.GradeRecebimentos, 0),
              (std::vector<std::string>{"02/06/2025", "300,00", "Pix", "1a parcela"}));
    dialogos->RespostasPerguntar = {true};
    Clicar(f.BtnReabrir);
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Perguntar).back().Texto, PerguntaReabrir(l));
    EXPECT_FALSE(FechamentoFechado(f.Servico().Gestao().LerFechamento(cpf, 2025)));
    EXPECT_EQ(f.Servico().Gestao().ListarPagamentos(cpf, 2025).size(), 1u);
    EXPECT_EQ(Status(), l.Nome + " voltou para a bancada.");

    // Reversing the payment.
    Selecionar(f.GradeCobranca, i);
    Selecionar(f.GradeRecebimentos, pagamentos[0].Id);
    dialogos->RespostasPerguntar = {false};
    Clicar(f.BtnEstornarRecebimento);
    EXPECT_EQ(f.Servico().Gestao().ListarPagamentos(cpf, 2025).size(), 1u);
    Selecionar(f.GradeRecebimentos, pagamentos[0].Id);
    dialogos->RespostasPerguntar = {true};
    Clicar(f.BtnEstornarRecebimento);
    EXPECT_EQ(
        dialogos->DoTipo(TTipoDialogo::Perguntar).back().Texto,
        "Estornar este recebimento?\r\n\r\nEle sai do extrato do contribuinte e o saldo volta a aparecer "
        "como a receber.");
    EXPECT_TRUE(f.Servico().Gestao().ListarPagamentos(cpf, 2025).empty());
    EXPECT_EQ(Status(), "Recebimento estornado.");
    EXPECT_EQ(f.GradeRecebimentos->topLevelItemCount(), 0);
}

// ---- Reports ----

TEST_F(FormGestao, RelatoriosDoEscritorio) {
    Gerar(5, false);
    TFormGestao& f = Abrir();
    EXPECT_EQ(f.NomeDoEscritorio(), "Escritorio");
    TContextoRelatorio ctx = f.ContextoDoEscritorio();
    EXPECT_TRUE(ctx.Cpf.Vazio());
    EXPECT_EQ(ctx.Nome, "Escritorio");
    EXPECT_EQ(ctx.Extra, "Escritorio");
    EXPECT_EQ(ctx.Exercicio, 2025);
    EXPECT_EQ(ctx.AnoBase, 2024);
    TConfigApp(ambiente.Armazem()).DefinirPlataforma("", "", "Contabil Silva");
    EXPECT_EQ(f.ContextoDoEscritorio().Extra, "Contabil Silva");

    // The note names the folder the files really go to.
    int notas = 0;
    for (const QLabel* l : f.Paineis[5]->findChildren<QLabel*>())
        if (DeQt(l->text()).rfind("Os arquivos vao para ", 0) == 0) {
            ++notas;
            EXPECT_EQ(DeQt(l->text()), "Os arquivos vao para " + PastaRelatorios().string() + ".");
        }
    EXPECT_EQ(notas, 1);

    // Portfolio: written, offered, opened on Yes.
    dialogos->RespostasPerguntar = {true};
    Clicar(f.BtnGerarCarteira);
    const std::string carteira = (PastaRelatorios() / "carteira-2025.pdf").string();
    const auto perguntas = dialogos->DoTipo(TTipoDialogo::Perguntar);
    ASSERT_EQ(perguntas.size(), 1u);
    const std::string& caminho = carteira;
    EXPECT_EQ(perguntas[0].Texto, "Relatorio gravado em:\r\n" + caminho + "\r\n\r\nAbrir agora?");
    EXPECT_TRUE(fs::exists(caminho));
    EXPECT_EQ(fs::path(caminho).parent_path(), PastaRelatorios());
    ASSERT_EQ(shell->Abertos.size(), 1u);
    EXPECT_EQ(shell->Abertos[0], caminho);
    EXPECT_EQ(Status(), "Relatorio gravado em " + caminho);

    // Fees: No leaves the status and opens nothing.
    dialogos->RespostasPerguntar = {false};
    Clicar(f.BtnGerarHonorarios);
    EXPECT_EQ(shell->Abertos.size(), 1u);
    EXPECT_EQ(Status(), "Relatorio gravado em " + (PastaRelatorios() / "honorarios-2025.pdf").string());
    EXPECT_TRUE(fs::exists(PastaRelatorios() / "honorarios-2025.pdf"));

    // Statement: of the fees list's pick before the billing list's.
    dialogos->Chamadas.clear();
    Selecionar(f.GradeHonorarios, 3);
    Selecionar(f.GradeCobranca, 1);
    Clicar(f.BtnGerarDemonstrativo);
    EXPECT_EQ(Status(),
              "Relatorio gravado em " +
                  (PastaRelatorios() / ("honorarios-" + f.Linhas[3].Cpf.Digitos + "-2024.pdf")).string());
    f.GradeHonorarios->clearSelection();
    Selecionar(f.GradeCobranca, 1);
    Clicar(f.BtnDemonstrativo);
    EXPECT_EQ(Status(),
              "Relatorio gravado em " +
                  (PastaRelatorios() / ("honorarios-" + f.Linhas[1].Cpf.Digitos + "-2024.pdf")).string());

    // A file that cannot be written: an error box, the status unchanged, nothing offered.
    const std::string antes = Status();
    const fs::path bloqueio = Status().substr(21);
    fs::remove(bloqueio);
    fs::create_directories(bloqueio / "ocupado");
    dialogos->Chamadas.clear();
    Clicar(f.BtnDemonstrativo);
    const auto erros = dialogos->DoTipo(TTipoDialogo::Erro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto.substr(0, 38), "Nao foi possivel gravar o relatorio.\r\n");
    EXPECT_GT(erros[0].Texto.size(), 38u);
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Perguntar).empty());
    EXPECT_EQ(Status(), antes);
}

}  // namespace
}  // namespace quenvar
