/*
 * Checks the main window at two levels: pure helper functions are run over small tables of inputs,
 * and a real TFormPrincipal is driven through its slots and public fields. The fixture builds the
 * window over a test store and swaps its clock and version checks for lambdas that read agora and
 * log into chamadas. Tests then move agora, call a slot and read the status bar back through
 * Status() and Contagem(). The replacements must be set before show(), because the first show
 * already runs the version check. Tests that open the modal list queue their answer beforehand,
 * since the call blocks until the list closes.
 */
#include "ui/principal.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "dialogos_falsos.hpp"
#include "gerador/gerador.hpp"
#include "infra/config.hpp"
#include "shell_falso.hpp"
#include "ui/gestao.hpp"
#include "ui/principal_logica.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"
#include "ui/relacao.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TShellDeTeste;

// Moments are doubles counted in days, so an hour is 1/24 and 46000.25 is six in the morning of
// day 46000.
constexpr double kHora = 1.0 / 24.0;
constexpr double kMinuto = kHora / 60.0;

// ---- Decisions without a window ----------------------------------------------

TEST(PrincipalLogica, ContagemDoStatus) {
    // A negative count means there is nothing to count and gives an empty text, which differs from
    // zero: zero is a real result and takes the plural.
    const std::pair<int, const char*> casos[] = {
        {-1, ""}, {-7, ""}, {0, "0 contribuintes"}, {1, "1 contribuinte"}, {2, "2 contribuintes"}};
    for (const auto& [contagem, texto] : casos)
        EXPECT_EQ(TextoContagemContribuintes(contagem), texto) << contagem;
}

TEST(PrincipalLogica, VinteEQuatroHorasInteiras) {
    const double antes = 46000.25;
    struct Caso {
        double depois;
        bool verifica;
    };
    // Only the distance between the two moments counts, in either direction. The third row is
    // short by 0.4 of the day's 86,400,000 milliseconds, so the distance has to be rounded to a
    // whole millisecond before it is compared with 24 hours; the first row, a full minute short,
    // must stay false.
    const Caso casos[] = {
        {antes + 23 * kHora + 59 * kMinuto, false},
        {antes + 24 * kHora, true},
        {antes + 24 * kHora - 0.4 / (24.0 * 3600 * 1000), true},  // half a millisecond short still counts
        {antes - 24 * kHora, true},                               // a clock set back counts the same
        {antes, false},
    };
    // The later moment goes first and the last check second.
    for (const auto& c : casos) EXPECT_EQ(DeveVerificarAtualizacao(c.depois, antes), c.verifica) << c.depois;
    // Never checked: any moment is more than a day after 30/12/1899.
    EXPECT_TRUE(DeveVerificarAtualizacao(antes, 0));
}

TEST(PrincipalLogica, LimitesNuncaNegativos) {
    struct Caso {
        int w, h, esquerda, topo;
    };
    // The normal window is 1200 by 760 and centred: on 1920 by 1080 the margins are (1920 - 1200)
    // / 2 = 360 and (1080 - 760) / 2 = 160. A 1024 by 600 screen would give negative margins,
    // which are held at 0 so the title bar stays reachable. With one spare pixel, 1201 by 761,
    // integer division gives 0 as well.
    const Caso casos[] = {{1920, 1080, 360, 160}, {1200, 760, 0, 0}, {1024, 600, 0, 0}, {1201, 761, 0, 0}};
    for (const auto& c : casos) {
        const TRetangulo r = LimitesNormais(c.w, c.h);
        EXPECT_EQ(r.Esquerda, c.esquerda) << c.w;
        EXPECT_EQ(r.Topo, c.topo) << c.h;
        EXPECT_EQ(r.Largura, 1200);
        EXPECT_EQ(r.Altura, 760);
    }
}

// The picture is scaled by the larger of the two ratios, so it covers the area without being
// distorted. For 600 by 752 the ratios are 0.43 and 1, so it keeps 1380 by 752 and starts at -390;
// for 2760 by 1000 they are 2 and 1.33, so it grows to 2760 by 1504 and starts at -252.
TEST(PrincipalLogica, FundoCobreAAreaCortandoIgualDosDoisLados) {
    // Taller than the picture: the sides are cut; wider: top and bottom.
    const TRetangulo alto = RetanguloDoFundo(600, 752, 1380, 752);
    EXPECT_EQ(alto.Altura, 752);
    EXPECT_EQ(alto.Largura, 1380);
    EXPECT_EQ(alto.Esquerda, (600 - 1380) / 2);
    EXPECT_EQ(alto.Topo, 0);
    const TRetangulo largo = RetanguloDoFundo(2760, 1000, 1380, 752);
    EXPECT_EQ(largo.Largura, 2760);
    EXPECT_EQ(largo.Altura, 1504);
    EXPECT_EQ(largo.Esquerda, 0);
    EXPECT_EQ(largo.Topo, (1000 - 1504) / 2);
    // A picture without width has no ratio to scale by, and the result is an empty rectangle
    // instead of a division by zero.
    EXPECT_EQ(RetanguloDoFundo(100, 100, 0, 752).Largura, 0);
}

// ---- The window ----------------------------------------------------------------

class FormPrincipal : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TFormPrincipal>(teste::RaizDeTeste(ambiente.Armazem()));
        // The lambda reads agora at each call, so a test moves the window's clock just by
        // assigning to it.
        form->Relogio = [this] { return agora; };
        form->ConferirVersao = [this](const std::shared_ptr<ICripto>&) { chamadas.push_back("conferir"); };
        form->VerificarAtualizacoes = [this](QWidget*, const std::shared_ptr<ICripto>&) {
            // The log keeps UltimaVerificacao as it stood when the check began, which lets a test
            // tell whether the window recorded the moment before or after the call. std::to_string
            // writes six decimals, hence "0.000000" for a window that has not checked yet.
            chamadas.push_back("verificar " + std::to_string(form->UltimaVerificacao));
            return textoVerificacao;
        };
    }

    std::string Status() const { return DeQt(form->StatusMensagem->text()); }
    std::string Contagem() const { return DeQt(form->StatusContagem->text()); }

    teste::TAmbientePgd ambiente;
    TShellDeTeste shell;
    // Declared after ambiente and shell, so it is destroyed before them and the window never
    // outlives the environment it was built on.
    std::unique_ptr<TFormPrincipal> form;
    double agora = 46000.5;
    std::vector<std::string> chamadas;
    std::string textoVerificacao;
};

// The window is inspected before any show(), so the last three expectations describe the state the
// first show starts from: no background loaded, no check made.
TEST_F(FormPrincipal, ComoFoiDesenhada) {
    EXPECT_EQ(DeQt(form->windowTitle()), "Quenvar");
    EXPECT_EQ(DeQt(form->StatusVersao->text()), "v 0.2.1");
    EXPECT_EQ(DeQt(form->BtnAbrirDeclaracao->toolTip()), "Abrir a relacao de declarantes");
    EXPECT_EQ(DeQt(form->BtnGestao->toolTip()), "Gestao do escritorio: painel, honorarios e cobranca");
    EXPECT_EQ(DeQt(form->BtnConfiguracoes->toolTip()), "Configuracoes");
    EXPECT_EQ(DeQt(form->BtnSair->toolTip()), "Sair do Quenvar");
    for (QToolButton* b : {form->BtnAbrirDeclaracao, form->BtnGestao, form->BtnConfiguracoes, form->BtnSair})
        EXPECT_FALSE(b->icon().isNull()) << DeQt(b->objectName());
    // The interval is in milliseconds: 30 * 60 * 1000, a tick every half hour. The 24-hour rule is
    // applied inside the tick, not by the timer.
    EXPECT_EQ(form->TimerAtualizacao->interval(), 1800000);
    EXPECT_TRUE(form->TimerAtualizacao->isActive());
    EXPECT_EQ(DeQt(form->MiCascata->text()), "Em &cascata");
    EXPECT_EQ(DeQt(form->MiLadoALado->text()), "Lado a &lado");
    EXPECT_EQ(DeQt(form->MiOrganizar->text()), "&Organizar icones");
    EXPECT_TRUE(form->PrimeiraExibicao);
    EXPECT_EQ(form->UltimaVerificacao, 0);
    EXPECT_TRUE(form->Area->Fundo().isNull());
}

TEST_F(FormPrincipal, StatusComContagem) {
    form->MostrarStatus("Pronto.", 3);
    EXPECT_EQ(Status(), "Pronto.");
    EXPECT_EQ(Contagem(), "3 contribuintes");
    // A negative count clears the number left by the previous call; without that, "3
    // contribuintes" would stay beside an unrelated status.
    form->MostrarStatus("", -1);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Contagem(), "");
}

TEST_F(FormPrincipal, PrimeiraExibicaoCarregaOFundoEVerificaUmaVezSo) {
    textoVerificacao = "Versao 0.3.0 disponivel.";
    form->show();
    EXPECT_FALSE(form->PrimeiraExibicao);
    // The bookkeeping before the check; the moment is taken after it.
    EXPECT_EQ(chamadas, (std::vector<std::string>{"conferir", "verificar 0.000000"}));
    EXPECT_EQ(form->UltimaVerificacao, agora);
    EXPECT_EQ(Status(), "Versao 0.3.0 disponivel.");
    EXPECT_EQ(Contagem(), "");
    // The picture keeps its own size here; fitting it to the area is left to the painting.
    EXPECT_EQ(form->Area->Fundo().size(), QSize(1380, 752));

    // Hiding and showing again must add no call: the first show cleared PrimeiraExibicao, and that
    // flag guards both the loading and the check.
    form->hide();
    form->show();
    EXPECT_EQ(chamadas.size(), 2u);
}

TEST_F(FormPrincipal, TimerVerificaSoDepoisDe24Horas) {
    form->show();
    // The first show has already logged two calls; dropping them leaves the later counts to the
    // timer slot alone.
    chamadas.clear();
    const double primeira = agora;
    agora = primeira + 23 * kHora + 59 * kMinuto;
    form->AoTempoDeVerificarAtualizacao();
    EXPECT_TRUE(chamadas.empty());

    agora = primeira + 24 * kHora;
    textoVerificacao = "";
    // A known status makes it visible whether the empty answer of the check overwrites it.
    form->MostrarStatus("antes", -1);
    form->AoTempoDeVerificarAtualizacao();
    // The moment is set before the check, so a tick during it does nothing.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0], "verificar " + std::to_string(agora));
    EXPECT_EQ(Status(), "antes");  // an empty text leaves the status alone

    // This is 47 hours after the first check but 23 after the second, so the slot must measure
    // from the latest check to stay silent.
    agora += 23 * kHora;
    form->AoTempoDeVerificarAtualizacao();
    EXPECT_EQ(chamadas.size(), 1u);
}

TEST_F(FormPrincipal, GestaoSoUmaVez) {
    int aberturas = 0;
    form->AbrirGestao = [&](TFormPrincipal* dono) {
        ++aberturas;
        // The replacement adds a real TFormGestao to the area, so the second click has an open one
        // to find.
        dono->Area->addSubWindow(new TFormGestao(dono->Raiz))->show();
    };
    form->AoClicarGestao();
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(Status(), "Gestao do escritorio aberta.");
    // Other values are put in the bar so that the expectations after the second click cannot pass
    // on what the first one left, the count included.
    form->MostrarStatus("outra coisa", 4);
    form->AoClicarGestao();
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(Status(), "Gestao do escritorio ja esta aberta.");
    EXPECT_EQ(Contagem(), "");
    EXPECT_EQ(form->Area->subWindowList().size(), 1);
}

// Closes (or accepts, with the first row chosen) the modal declarant list as
// soon as it runs.
void ResponderRelacao(bool escolher) {
    // The command that opens the list blocks in its modal loop, so the answer must be queued
    // before the call; a zero timer fires once that loop runs. If another window is modal, or
    // none, the lambda returns without closing anything.
    QTimer::singleShot(0, [escolher] {
        auto* relacao = qobject_cast<TFormRelacao*>(QApplication::activeModalWidget());
        if (!relacao) return;
        if (!escolher) {
            relacao->reject();
            return;
        }
        // The fields the main window reads after an accepted list are filled by hand, so no row
        // has to be selected and the result does not depend on the generated names.
        relacao->Cpf = TCpf::DeTexto("52998224725");
        relacao->Nome = "Maria";
        relacao->Exercicio = 2025;
        relacao->accept();
    });
}

TEST_F(FormPrincipal, RelacaoFechadaMostraSeuStatusEContagem) {
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 3;
    opcoes.Situacoes = false;
    GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    std::vector<std::string> fichas;
    // Each record that would be opened is logged as one line, which checks the arguments and the
    // number of openings together.
    form->AbrirFicha = [&](TFormPrincipal*, const TCpf& cpf, const std::string& nome, int exercicio) {
        fichas.push_back(cpf.Digitos + " " + nome + " " + std::to_string(exercicio));
    };

    ResponderRelacao(false);
    form->AoClicarAbrirDeclaracao();
    EXPECT_TRUE(fichas.empty());
    EXPECT_FALSE(Status().empty());
    EXPECT_EQ(Contagem(), "3 contribuintes");

    ResponderRelacao(true);
    form->AoClicarAbrirDeclaracao();
    EXPECT_EQ(fichas, (std::vector<std::string>{"52998224725 Maria 2025"}));
    EXPECT_EQ(Status(), "Ficha de Maria aberta.");
    EXPECT_EQ(Contagem(), "3 contribuintes");
}

// While the list is open its filter changes what it shows, and the status
// bar follows: the count of the rows that pass and the list's status.
TEST_F(FormPrincipal, ContagemSegueOFiltroDaRelacaoAberta) {
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 3;
    opcoes.Situacoes = false;
    const TResultadoGerador gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    // A stale status and count are set first, so the first snapshot proves that opening the list
    // replaced them.
    form->MostrarStatus("Informe a pasta do programa da Receita em Configuracoes para comecar.", 1);

    std::vector<std::string> vistas;
    // The snapshots are taken while the list is open and compared after it closes. The captured
    // locals stay alive meanwhile, because the click below returns only after reject().
    QTimer::singleShot(0, [&] {
        auto* relacao = qobject_cast<TFormRelacao*>(QApplication::activeModalWidget());
        if (!relacao) return;
        vistas.push_back((Status() == relacao->TextoStatus() ? "status da relacao" : Status()) + " | " +
                         Contagem());
        // Index 1 searches by CPF. The text without digits further down therefore matches no row,
        // while clearing the box brings all three back.
        relacao->CbCampo->setCurrentIndex(1);
        relacao->EdBusca->setText(ParaQt(gerado.Declarantes[1].Cpf));
        vistas.push_back(Contagem());
        relacao->EdBusca->setText(ParaQt("nenhum nome assim"));
        vistas.push_back(Contagem());
        relacao->EdBusca->clear();
        vistas.push_back(Contagem());
        // The filter is still active when the list closes, so the count that must remain in the
        // bar is 1 and not 3.
        relacao->EdBusca->setText(ParaQt(gerado.Declarantes[1].Cpf));
        relacao->reject();
    });
    form->AoClicarAbrirDeclaracao();
    EXPECT_EQ(vistas, (std::vector<std::string>{"status da relacao | 3 contribuintes", "1 contribuinte",
                                                "0 contribuintes", "3 contribuintes"}));
    EXPECT_EQ(Contagem(), "1 contribuinte");
}

// After the settings are saved the bar tells what the folder they name holds
// now; a cancelled settings window leaves it as it was.
TEST_F(FormPrincipal, ConfiguracoesSalvasMostramOQueAPastaTem) {
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2024, 2025};
    opcoes.Declarantes = 4;
    opcoes.Situacoes = false;
    const fs::path pasta = ambiente.Raiz() / "escritorio" / "rfb";
    GerarInstalacoes(pasta, opcoes);
    std::string novaPasta;
    bool salvar = true;
    form->AbrirConfiguracoes = [&](TFormPrincipal*) {
        // The path is written to the same store the window reads, and the return value tells the
        // window whether anything was saved. A cancelled case changes neither.
        if (salvar) TConfigApp(form->Raiz.Armazem).DefinirRaizPGD(novaPasta);
        return salvar;
    };
    struct Caso {
        const char* nome;
        std::string pasta;
        bool salvar;
        const char* status;
        const char* contagem;
    };
    // The cases run in this order on one window and each builds on the last. The cancelled one
    // names an empty folder but must still show the 2025 result of the case before it; the last
    // one saves that folder, and both the status and the count change.
    const Caso casos[] = {
        {"pasta com o programa", pasta.string(), true, "Exercicio 2025  \xC2\xB7  ano-base 2024",
         "4 contribuintes"},
        {"cancelada", (ambiente.Raiz() / "vazia").string(), false, "Exercicio 2025  \xC2\xB7  ano-base 2024",
         "4 contribuintes"},
        {"pasta sem o programa", (ambiente.Raiz() / "vazia").string(), true,
         "Informe a pasta do programa da Receita em Configuracoes para comecar.", ""},
    };
    teste::TDialogosDeTeste dialogos;
    form->MostrarStatus("1 contribuinte de antes", 1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        novaPasta = c.pasta;
        salvar = c.salvar;
        form->AoClicarConfiguracoes();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Contagem(), c.contagem);
    }
    // A folder without the program is reported in the status bar alone, with no message box.
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

// Children wider than the client area are tiled or cascaded inside it: the
// main window keeps its size instead of growing past the screen to fit a
// child's minimum width, and the area scrolls to the rest.
TEST_F(FormPrincipal, LadoALadoECascataNaoAlarganAJanela) {
    form->show();
    QApplication::processEvents();
    const QSize antes = form->size();
    // Side by side the two children need 1800 pixels, more than the normal width of 1200, so
    // tiling cannot satisfy both minimum widths. The area takes ownership of each child added to
    // it.
    for (const int largura : {1100, 700}) {
        auto* filha = new QWidget;
        filha->setMinimumSize(largura, 500);
        form->Area->addSubWindow(filha)->show();
    }
    QApplication::processEvents();
    for (const bool ladoALado : {true, false}) {
        if (ladoALado)
            form->AoClicarLadoALado();
        else
            form->AoClicarCascata();
        // Layout requests are delivered as events, so an unwanted growth of the window would show
        // only after they have been processed.
        QApplication::processEvents();
        EXPECT_EQ(form->size(), antes) << ladoALado;
        EXPECT_LE(form->Area->width(), antes.width()) << ladoALado;
    }
}

TEST_F(FormPrincipal, FundoCobreAAreaInteira) {
    form->resize(900, 700);
    form->show();
    QApplication::processEvents();
    const QImage tela = form->Area->viewport()->grab().toImage();
    ASSERT_FALSE(tela.isNull());
    // The picture's pale colours reach every corner: nothing of the area's
    // own dark background is left.
    for (const QPoint p : {QPoint(1, 1), QPoint(tela.width() - 2, 1), QPoint(1, tela.height() - 2),
                           QPoint(tela.width() - 2, tela.height() - 2)}) {
        // The points lie one pixel inside each corner. Lightness runs from 0 to 255, and above 200
        // only a pale colour passes, so one uncovered corner is enough to fail.
        const QColor c = tela.pixelColor(p);
        EXPECT_GT(c.lightness(), 200) << p.x() << "," << p.y();
    }
}

// The order is part of the expectation: widths are compared as a list, from the smallest to the
// largest.
TEST(IconePrograma, SeteTamanhos) {
    const QIcon icone = IconePrograma();
    std::vector<int> lados;
    for (const QSize& s : icone.availableSizes()) lados.push_back(s.width());
    EXPECT_EQ(lados, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace quenvar
