/*
 * Opens the taxpayer window on generated declarations and checks what a user would see or cause:
 * label texts, grid cells, pixels, stored documents, dialogue boxes and files sent to the desktop.
 * Tests write their data first and open the window afterwards, then click buttons or change the
 * selected row and read the widgets back. Expected values come largely from the core, which loads
 * the same years separately with the same clock and store. The fixture holds the shared state,
 * namely the home and store, the scripted dialogues and the desktop that records its calls, so
 * answers must be queued before the click that needs them.
 */
#include "ui/contribuinte.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "apoio/ambiente_pgd.hpp"
#include "apoio/armazem_memoria.hpp"
#include "dialogos_falsos.hpp"
#include "gerador/gerador.hpp"
#include "pagina_ajuda.hpp"
#include "shell_falso.hpp"
#include "ui/cofre.hpp"
#include "ui/grafico.hpp"
#include "ui/marcacao.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

// Text of a cell or card value for which a year has no data, which keeps a gap distinct from a
// real amount of zero.
const std::string kTraco = "—";

// Noon of 1 June 2025, handed to both the window and the reference loader, so nothing that depends
// on the clock can differ between them or between two runs.
double Momento() {
    return TDataHora::DeCampos(2025, 6, 1, 12).Valor;
}

// A label's text with its line breaks written back as "\r\n", as the core gives them.
std::string Texto(const QLabel* l) {
    // Replaces each lone "\n", so it relies on the label holding no "\r": a label with "a\r\nb"
    // would come back as "a\r\r\nb" and fail the comparison.
    return DeQt(l->text().replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

// Flattens a card into one string for each row, with "!" marking a highlighted one, so a single
// vector comparison covers order, text and emphasis. A highlighted row "Total" of "1,00" becomes
// "Total=1,00!".
std::vector<std::string> LinhasDoGrupo(const TGrupoResumo& g) {
    std::vector<std::string> r;
    for (const TLinhaResumo& l : g.Linhas) r.push_back(l.Rotulo + "=" + l.Valor + (l.Destaque ? "!" : ""));
    return r;
}

// Encodes the core's rows in the same way as LinhasDoGrupo. The two formats must change together,
// or every card comparison fails.
std::vector<std::string> LinhasEsperadas(const std::vector<TLinhaCartao>& linhas) {
    std::vector<std::string> r;
    for (const TLinhaCartao& l : linhas) r.push_back(l.Rotulo + "=" + l.Valor + (l.Destaque ? "!" : ""));
    return r;
}

// A home with generated installations in the declaration program's default
// place, a scripted dialogue layer and a desktop that starts nothing.
class FormContribuinte : public ::testing::Test {
  protected:
    // Replaces gerado as a whole, so a reference obtained from Declarante before this call must
    // not be used after it. The seed is fixed, leaving the years, the situations and the number of
    // declarants as what a test varies.
    void Gerar(std::vector<int> exercicios, bool situacoes, int declarantes) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = std::move(exercicios);
        opcoes.Declarantes = declarantes;
        opcoes.Semente = 5;
        opcoes.Situacoes = situacoes;
        gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    }

    // The index counts from zero among the declarants of that exercise alone: n++ runs only when
    // the exercise matches, so (2025, 1) gives the second declarant of 2025 wherever it stands in
    // the list. The reference points into gerado. A missing declarant throws, which fails the test
    // at once.
    const TDeclaranteGerado& Declarante(int exercicio, size_t indice) const {
        size_t n = 0;
        for (const auto& d : gerado.Declarantes)
            if (d.Exercicio == exercicio && n++ == indice) return d;
        throw std::runtime_error("declarante ausente");
    }

    // The clock is set before Inicializar, because that call loads the years. The window has no
    // parent, so the caller owns it; tests in which the window frees itself must release the
    // pointer.
    std::unique_ptr<TFormContribuinte> Abrir(const TDeclaranteGerado& d, int exercicio = 2025) {
        auto form = std::make_unique<TFormContribuinte>(teste::RaizDeTeste(ambiente.Armazem()));
        form->Relogio = Momento;
        form->Inicializar(TCpf::DeTexto(d.Cpf), d.Nome, exercicio);
        return form;
    }

    // The same five years loaded by the core alone.
    TSerieContribuinte Referencia(const TDeclaranteGerado& d, int exercicio = 2025) {
        // Shares the store and the clock with the window but uses a loader of its own. In the
        // result, index 0 is the given exercise and index 4 the oldest one, the same order as the
        // rows of the window's grid.
        TCarregadorContribuinte c(std::make_shared<TFileSystemWindows>(), ambiente.Armazem());
        c.Relogio = Momento;
        return c.Carregar(TCpf::DeTexto(d.Cpf), exercicio);
    }

    // A declarant of 2025 with data in every year of the series.
    const TDeclaranteGerado& ComCincoAnos() {
        // The returned reference lives in gerado, so it lasts until the next Gerar.
        Gerar({2021, 2022, 2023, 2024, 2025}, false, 3);
        return Declarante(2025, 1);
    }

    // Needs an existing row: topLevelItem gives null for a row out of range, which is why tests
    // assert the row count before reading cells.
    static std::string Celula(const TFormContribuinte& f, int linha, int coluna) {
        return DeQt(f.GradeSerie->topLevelItem(linha)->text(coluna));
    }

    // Clearing first leaves the given row as the sole selection, whatever was selected before.
    // Selecting a row makes the buttons of the tab act on it.
    static void SelecionarPendencia(TFormContribuinte& f, int linha) {
        f.ListaPendencias->clearSelection();
        f.ListaPendencias->selectRow(linha);
    }

    // Finds the row by its key, relying on LinhasPendencias being in the same order as the rows of
    // the table. Gives -1 when the key is absent. The answer holds only until the next reload, so
    // tests look the row up again after an action that changes the list.
    static int LinhaDaChave(const TFormContribuinte& f, const std::string& chave) {
        for (size_t i = 0; i < f.LinhasPendencias.size(); ++i)
            if (f.LinhasPendencias[i].Chave == chave) return static_cast<int>(i);
        return -1;
    }

    // The folder need not exist before the first report is written.
    fs::path PastaRelatorios() const { return ambiente.Home() / "Documents" / "Quenvar" / "relatórios"; }

    // A missing folder counts as zero, since directory_iterator would throw on it. Every entry is
    // counted, whatever its type, so zero means that nothing at all was written.
    size_t ArquivosDeRelatorio() const {
        if (!fs::exists(PastaRelatorios())) return 0;
        return static_cast<size_t>(std::distance(fs::directory_iterator(PastaRelatorios()), {}));
    }

    // Declared first and therefore destroyed last, so the home and the store outlive the other
    // members.
    teste::TAmbientePgd ambiente;
    // Records the boxes in Chamadas in the order shown. Tests clear that list between steps so
    // that indexes start again at 0, and queue answers in RespostasTexto or RespostasPerguntar
    // before the click.
    TDialogosDeTeste dialogos;
    // Abertos and Impressos list what the window asked to open or print; AbrirResponde,
    // ImprimirResponde and Impressora decide how those requests turn out.
    TShellDeTeste shell;
    // Owns the declarants to which the tests keep references, together with the paths of their XML
    // files.
    TResultadoGerador gerado;
};

// ---- Frame, series and loading ----

TEST_F(FormContribuinte, MostraOsCincoAnosComoONucleoOsLe) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const auto form = Abrir(d);
    // Loaded from the same files as the window, with no change in between, so any difference found
    // below comes from the window.
    const TSerieContribuinte ref = Referencia(d);

    EXPECT_EQ(DeQt(form->windowTitle()), "Contribuinte — " + d.Nome);
    EXPECT_EQ(Texto(form->LblNome), d.Nome);
    EXPECT_EQ(Texto(form->LblCpf), "CPF " + TCpf::DeTexto(d.Cpf).Formatado());
    // The exercise is the base year plus one: exercises 2021 to 2025 are base years 2020 to 2024.
    EXPECT_EQ(Texto(form->LblPeriodo),
              "Anos-base 2020 a 2024  ·  exercicios 2021 a 2025  ·  5 de 5 com dados");
    EXPECT_EQ(Texto(form->LblAviso), "Serie completa: os 5 anos-base tem declaracao com dados.");

    // A fatal check, because the loops below dereference the items of these rows and columns.
    ASSERT_EQ(form->GradeSerie->topLevelItemCount(), 5);
    ASSERT_EQ(form->GradeSerie->columnCount(), 12);
    EXPECT_EQ(DeQt(form->GradeSerie->headerItem()->text(9)), "A descoberto");
    // Rows go from newest to oldest: row 0 is base year 2024 and row 4 is 2020.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Celula(*form, i, 0), std::to_string(2024 - i));
        const auto celulas = CelulasSerie(ref[static_cast<size_t>(i)]);
        for (int c = 0; c < 12; ++c) EXPECT_EQ(Celula(*form, i, c), celulas[static_cast<size_t>(c)]);
        EXPECT_EQ(form->Serie[static_cast<size_t>(i)].Regras.Quantidade(),
                  ref[static_cast<size_t>(i)].Regras.Quantidade());
    }
    // Row 0 (the opened exercise) is selected and the tabs show it.
    EXPECT_EQ(form->IndiceSelecionado(), 0);
    EXPECT_EQ(Texto(form->LblTituloCaixa), "Analise de caixa - ano-base 2024 (exercicio 2025)");
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoReceitas), LinhasEsperadas(LinhasReceitas(ref[0].Caixa)));

    const char* const abas[] = {"Analise de caixa", "Calculo do imposto", "Pendencias",
                                "Evolucao patrimonial"};
    ASSERT_EQ(form->Abas->count(), 4);
    // Each caption is cut to the length of the expected text, since the pending-items tab may
    // carry a count after its name, as in "Pendencias (3)".
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(DeQt(form->Abas->tabText(a)).substr(0, std::string(abas[a]).size()), abas[a]);

    // The chart goes oldest first and has no gap.
    const TSerieGrafico& pontos = form->Grafico->Pontos();
    ASSERT_EQ(pontos.size(), 5u);
    // The chart runs opposite to the grid, so point k belongs to series entry 4 - k: point 0 is
    // 2020, held in ref[4].
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(pontos[k].Ano, 2020 + static_cast<int>(k));
        EXPECT_FALSE(pontos[k].SemDados);
        EXPECT_EQ(pontos[k].Patrimonio, ref[4 - k].PatrimonioLiquido);
    }
    EXPECT_EQ(form->Grafico->Titulo(), "Patrimonio de 2020 a 2024  ·  5 de 5 exercicios com dados");

    // The action bar, from left to right.
    const std::vector<QPushButton*> botoes = {form->BtnFechar,       form->BtnRelPreparacao,
                                              form->BtnImprimirTudo, form->BtnCofre,
                                              form->BtnRelCaixa,     form->BtnRelPatrimonio};
    const char* const textos[] = {"Fechar",          "Preparacao",       "Imprimir tudo",
                                  "Cofre de backup", "Analise de caixa", "Evolucao patrimonial"};
    // The window is given a size and shown so that the layout places the buttons; before that
    // their x positions say nothing about their order.
    form->resize(1080, 520);
    form->show();
    for (size_t b = 0; b < botoes.size(); ++b) {
        EXPECT_EQ(DeQt(botoes[b]->text()), textos[b]);
        if (b > 0) {
            EXPECT_LT(botoes[b - 1]->x(), botoes[b]->x());
        }
    }
    form->hide();
}

TEST_F(FormContribuinte, AnosSemDadosSaoLacunasComTraco) {
    // Only exercise 2025 has files, which leaves rows 1 to 4 as gaps and row 0 as the one year
    // with data.
    Gerar({2025}, false, 3);
    const TDeclaranteGerado& d = Declarante(2025, 0);
    const auto form = Abrir(d);

    EXPECT_EQ(Texto(form->LblPeriodo),
              "Anos-base 2020 a 2024  ·  exercicios 2021 a 2025  ·  1 de 5 com dados");
    EXPECT_EQ(Texto(form->LblAviso),
              "Exercicios sem dados aparecem como lacuna, nunca como zero. Para preencher, importe a "
              "declaracao daquele ano no programa da Receita.");
    ASSERT_EQ(form->GradeSerie->topLevelItemCount(), 5);
    // Row i of the grid is point 4 - i of the chart, so the gap in row 1 must appear at point 3.
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Celula(*form, i, 0), std::to_string(2024 - i));
        EXPECT_EQ(Celula(*form, i, 2), "Sem dados neste computador");
        for (int c = 3; c < 12; ++c) EXPECT_EQ(Celula(*form, i, c), kTraco);
        EXPECT_TRUE(form->Grafico->Pontos()[static_cast<size_t>(4 - i)].SemDados);
    }
    // The last point is base year 2024, the one with data; it shows that the gap mark is set year
    // by year.
    EXPECT_FALSE(form->Grafico->Pontos()[4].SemDados);

    // A gap year selected: every card says there is nothing to show.
    form->SelecionarAno(2);
    EXPECT_EQ(Texto(form->LblTituloCaixa), "Analise de caixa - ano-base 2022 (exercicio 2023)");
    for (const TLinhaResumo& l : form->GrupoReceitas->Linhas) EXPECT_EQ(l.Valor, kTraco);
    EXPECT_EQ(Texto(form->LblVeredito), "Sem dados para calcular neste exercicio.");
    EXPECT_EQ(Texto(form->LblMensagemResultado), "Sem declaracao com dados neste exercicio.");
    EXPECT_EQ(Texto(form->LblValorResultado), kTraco);
    EXPECT_EQ(Texto(form->LblResumoPendencias),
              "Ano-base 2022: Sem dados neste computador — nada a conferir.");
    EXPECT_EQ(form->ListaPendencias->rowCount(), 0);
    // With nothing to count the caption is the bare name, without "(0)".
    EXPECT_EQ(DeQt(form->Abas->tabText(2)), "Pendencias");
    EXPECT_FALSE(form->BtnSilenciar->isEnabled());
    EXPECT_FALSE(form->BtnReabrir->isEnabled());
    EXPECT_FALSE(form->BtnConcluir->isEnabled());
    // A marking is made by hand and needs no declaration, so this button stays enabled in a gap
    // year while the three that act on a listed item do not.
    EXPECT_TRUE(form->BtnNovaMarcacao->isEnabled());
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

TEST_F(FormContribuinte, TrocarOAnoRefazAsAbasERecarregarMantemALinha) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const auto form = Abrir(d);
    const TSerieContribuinte ref = Referencia(d);

    // A row other than the initial one, so that the reload further down can tell a kept selection
    // from a return to row 0.
    form->SelecionarAno(3);
    const TAnoDaSerie& a = ref[3];
    EXPECT_EQ(Texto(form->LblTituloCaixa), "Analise de caixa - ano-base 2021 (exercicio 2022)");
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoDespesas), LinhasEsperadas(LinhasDespesas(a.Caixa)));
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoRendimentos), LinhasEsperadas(LinhasRendimentos(a.Resumo)));
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoDeducoes), LinhasEsperadas(LinhasDeducoes(a.Resumo)));
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoImpostoDevido), LinhasEsperadas(LinhasImpostoDevido(a.Resumo)));
    EXPECT_EQ(LinhasDoGrupo(*form->GrupoImpostoPago), LinhasEsperadas(LinhasImpostoPago(a.Resumo)));
    // The first cards of both tax columns line up.
    EXPECT_EQ(form->GrupoRendimentos->height(), form->GrupoDeducoes->height());
    // Equal heights alone could both be too small; comparing with the larger of the two needed
    // heights shows that neither card cuts its rows.
    EXPECT_EQ(form->GrupoRendimentos->height(),
              std::max(form->GrupoRendimentos->AlturaNecessaria(), form->GrupoDeducoes->AlturaNecessaria()));
    EXPECT_EQ(form->GrupoImpostoPago->height(), form->GrupoImpostoPago->AlturaNecessaria());
    const TCartaoSaldo saldo = CartaoSaldo(a);
    EXPECT_EQ(Texto(form->LblSaldo), saldo.Saldo);
    EXPECT_EQ(Texto(form->LblVeredito), saldo.Veredito);
    // The core gives only a tone, and the window turns it into a colour of its own palette, so the
    // expected colour is derived from the tone here.
    EXPECT_EQ(form->LblSaldo->palette().color(QPalette::WindowText),
              saldo.TomValores == TTomTexto::ttErro ? form->Paleta.Erro : form->Paleta.Sucesso);
    const TCartaoResultado resultado = CartaoResultado(a);
    EXPECT_EQ(Texto(form->LblTituloResultado), resultado.Titulo);
    EXPECT_EQ(Texto(form->LblValorResultado), resultado.Valor);
    EXPECT_EQ(Texto(form->LblMensagemResultado), resultado.Mensagem);

    // The pending-items tab follows every row, as the core words it.
    const int regras = static_cast<int>(form->Carregador().Motor().Regras().size());
    ASSERT_GT(regras, 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        form->SelecionarAno(i);
        const TCabecalhoPendencias c = CabecalhoPendencias(&ref[static_cast<size_t>(i)], regras);
        EXPECT_EQ(Texto(form->LblResumoPendencias), c.Resumo);
        EXPECT_EQ(DeQt(form->Abas->tabText(2)), c.Aba);
        EXPECT_EQ(form->BtnConcluir->isEnabled(), c.AcoesHabilitadas);
        // Must hold before the inner loop, which runs over the table's rows and uses the same
        // index in the core's findings; extra rows would read past the end.
        ASSERT_EQ(form->ListaPendencias->rowCount(), ref[static_cast<size_t>(i)].Regras.Quantidade());
        for (int linha = 0; linha < form->ListaPendencias->rowCount(); ++linha) {
            const auto celulas =
                CelulasPendencia(ref[static_cast<size_t>(i)].Regras.Ocorrencias[static_cast<size_t>(linha)]);
            for (int col = 0; col < 6; ++col)
                EXPECT_EQ(DeQt(form->ListaPendencias->item(linha, col)->text()),
                          celulas[static_cast<size_t>(col)]);
        }
    }

    form->SelecionarAno(3);
    form->Recarregar();
    EXPECT_EQ(form->IndiceSelecionado(), 3);
    EXPECT_EQ(Texto(form->LblTituloCaixa), "Analise de caixa - ano-base 2021 (exercicio 2022)");

    // The balance card's colours: zero is covered; a negative balance is the
    // uncovered verdict, shown on two plain lines.
    struct CasoSaldo {
        int64_t centavos;
        QColor cor;
        const char* veredito;
    };
    const CasoSaldo saldos[] = {
        {0, form->Paleta.Sucesso, "Recursos comprovados cobrem os dispendios do ano."},
        {-150000, form->Paleta.Erro,
         "VARIACAO PATRIMONIAL A DESCOBERTO: os dispendios superam os recursos\ncomprovados. E o que a "
         "fiscalizacao procura."},
    };
    for (const CasoSaldo& c : saldos) {
        SCOPED_TRACE(c.centavos);
        // Writes into the window's own series, and MostrarCaixa redraws from it without loading
        // again. The amount is in cents: -150000 is a balance of -1.500,00.
        form->Serie[3].Caixa.Sobra = TValor::DeCentavos(c.centavos);
        form->MostrarCaixa();
        // Read without Texto on purpose of the line break: the label must hold a plain "\n", and a
        // "\r" left over from the core's text would fail here.
        EXPECT_EQ(DeQt(form->LblVeredito->text()), c.veredito);
        EXPECT_EQ(form->LblSaldo->palette().color(QPalette::WindowText), c.cor);
        EXPECT_EQ(form->LblMedia->palette().color(QPalette::WindowText), c.cor);
    }

    // Without a selected row the cash tab asks for one and shows an empty year.
    form->GradeSerie->clearSelection();
    // Both tabs are redrawn explicitly, so the check covers how they render an absent selection,
    // whatever signals the clearing itself raises.
    form->MostrarCaixa();
    form->MostrarPendencias();
    EXPECT_EQ(Texto(form->LblTituloCaixa), "Analise de caixa - selecione um ano na lista acima");
    EXPECT_EQ(Texto(form->LblVeredito), "Sem dados para calcular neste exercicio.");
    EXPECT_EQ(Texto(form->LblResumoPendencias), "Selecione um ano na lista acima.");
}

TEST_F(FormContribuinte, FecharLiberaAJanelaDentroDaAreaMdi) {
    const TDeclaranteGerado& d = ComCincoAnos();
    QMdiArea area;
    // Ownership leaves the unique_ptr and passes to the MDI frame. The QPointers turn null when
    // their objects are destroyed, which is how the test sees the release.
    QPointer<TFormContribuinte> form(Abrir(d).release());
    QPointer<QMdiSubWindow> quadro(area.addSubWindow(form));
    quadro->show();
    form->BtnFechar->click();
    // Qt carries out deleteLater when control returns to an event loop, and the test runs none
    // here, so the pending deletions are flushed by hand. The null receiver covers every object,
    // both window and frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(quadro.isNull());
}

TEST_F(FormContribuinte, F1AbreAAjudaEmFichaEEscFecha) {
    const TDeclaranteGerado& d = ComCincoAnos();
    // Released because closing makes the window delete itself; a unique_ptr still holding it would
    // delete it a second time.
    QPointer<TFormContribuinte> form(Abrir(d).release());
    teste::Escrever(ambiente.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // Joining an empty component leaves a separator at the end of the folder's path.
    shell->Pasta = ambiente.Raiz() / "programa" / "";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the findings list, not to the window, so F1 has to work while a child widget
    // has the focus.
    QApplication::sendEvent(form->ListaPendencias, &f1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    // "ajuda.html#ficha" has 16 characters, so only the file name and the section are compared;
    // the part before them depends on where the test environment lives.
    EXPECT_EQ(shell->Abertos[0].substr(shell->Abertos[0].size() - 16), "ajuda.html#ficha");

    // The page names the window's tabs and buttons as it shows them, in order;
    // the pending-items tab's buttons have a topic of their own.
    std::vector<std::string> abas;
    // The count after a caption varies with the data and is not in the help page, so it is
    // stripped before the search.
    for (int i = 0; i < form->Abas->count(); ++i) abas.push_back(teste::SemContagem(form->Abas->tabText(i)));
    std::vector<std::string> botoes;
    for (QPushButton* b : {form->BtnRelPreparacao, form->BtnRelCaixa, form->BtnRelPatrimonio,
                           form->BtnImprimirTudo, form->BtnCofre})
        botoes.push_back(DeQt(b->text()));
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("ficha"), abas), "");
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("ficha"), botoes), "");
    std::vector<std::string> pendencias;
    for (QPushButton* b : {form->BtnNovaMarcacao, form->BtnConcluir, form->BtnSilenciar, form->BtnReabrir})
        pendencias.push_back(DeQt(b->text()));
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("pendencias"), pendencias), "");

    // Escape works as the cancel button: the window closes and frees itself.
    QShortcut* esc = nullptr;
    // The shortcut is found by its key among the window's children, so the test needs no name for
    // it; the fatal check below stops the test if none has Escape.
    for (QShortcut* sc : form->findChildren<QShortcut*>())
        if (sc->key() == QKeySequence(Qt::Key_Escape)) esc = sc;
    ASSERT_NE(esc, nullptr);
    // Emitting the signal runs what is connected to the shortcut without needing an active window
    // with keyboard focus, which a real key press would.
    emit esc->activated();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Does nothing when the window has already gone, since the pointer is then null; if the check
    // above failed, it frees the window that survived.
    delete form.data();
}

TEST_F(FormContribuinte, FalhaAoInicializarPassaAoChamador) {
    const TDeclaranteGerado& d = ComCincoAnos();
    QWidget dono;
    auto quebrado = std::make_shared<teste::TArmazemEmMemoria>();
    // Both reading and writing fail, so the load cannot get past its first use of the store.
    quebrado->falharLeitura = quebrado->falharGravacao = true;
    EXPECT_THROW(
        TFormContribuinte::Criar(&dono, teste::RaizDeTeste(quebrado), TCpf::DeTexto(d.Cpf), d.Nome, 2025),
        std::exception);
    // Nothing half-built stays with the owner.
    EXPECT_TRUE(dono.findChildren<TFormContribuinte*>().isEmpty());
    // The exception is the whole report: showing a box as well would tell the user of one failure
    // twice.
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

TEST_F(FormContribuinte, SituacaoDesenhadaComoChipNaCorDoEstado) {
    Gerar({2025}, false, 3);
    const auto form = Abrir(Declarante(2025, 0));
    form->resize(1080, 520);
    form->show();
    // Row 3 is base year 2021, one of the gaps, and column 2 holds the situation.
    const QRect celula = form->GradeSerie->visualRect(form->GradeSerie->model()->index(3, 2));
    // A row that is not laid out or not visible gives an empty rectangle, and the pixels read
    // below would then mean nothing.
    ASSERT_FALSE(celula.isEmpty());
    // The viewport is grabbed, not the whole grid, because visualRect gives viewport coordinates;
    // with the header included the points would fall on another row.
    const QImage imagem = form->GradeSerie->viewport()->grab().toImage();
    // A gap year's chip is in the secondary text colour, on the surface.
    const QPoint dentro(celula.left() + 10, celula.center().y());
    // Points are in logical pixels and the image in device pixels, hence the factor: at a ratio of
    // 2, x = 10 is read at 20. Ten pixels into the cell lies inside the chip, and three lies in
    // the margin before it.
    EXPECT_EQ(imagem.pixelColor(dentro * imagem.devicePixelRatio()).rgb(),
              form->Paleta.TextoSecundario.rgb());
    const QPoint fora(celula.left() + 3, celula.center().y());
    EXPECT_EQ(imagem.pixelColor(fora * imagem.devicePixelRatio()).rgb(), form->Paleta.Superficie.rgb());
    // The widest chip, a transmitted year's, fits its column with both margins.
    EXPECT_GE(celula.width(),
              16 + LarguraChip(QFontMetrics(form->GradeSerie->font()), "Transmitida em 09/04/2025"));
    form->hide();

    // A year whose file is there but cut short says so in the error colour,
    // never in the grey of a year without data.
    const TDeclaranteGerado& d = Declarante(2025, 0);
    // Keeping the first half leaves XML whose elements are never closed, so the file exists but
    // cannot be read to its end.
    const std::string inteiro = teste::LerTexto(d.ArquivoXml);
    teste::Escrever(d.ArquivoXml, inteiro.substr(0, inteiro.size() / 2));
    // A second window is opened after the file was cut, since the first has already loaded the
    // whole one.
    const auto cortado = Abrir(d);
    cortado->resize(1080, 520);
    cortado->show();
    EXPECT_EQ(Celula(*cortado, 0, 2), "Arquivo incompleto");
    // Its slot in the chart says so too; the years without a file do not.
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(cortado->Grafico->Pontos()[k].Ilegivel, k == 4) << k;
    // Row 0 is the year of the shortened file. It is also the row selected on opening, so the
    // selection has to move before the grab.
    const QRect primeiro = cortado->GradeSerie->visualRect(cortado->GradeSerie->model()->index(0, 2));
    // Off the selected row, whose cell takes the selection's colour.
    cortado->GradeSerie->setCurrentItem(cortado->GradeSerie->topLevelItem(3));
    const QImage comErro = cortado->GradeSerie->viewport()->grab().toImage();
    const QPoint chip(primeiro.left() + 10, primeiro.center().y());
    EXPECT_EQ(comErro.pixelColor(chip * comErro.devicePixelRatio()).rgb(), cortado->Paleta.Erro.rgb());
    cortado->hide();
}

// The texts of a card's row: none sits over another or past the card; a
// figure shows whole (an amount cut short reads as another amount), a
// sentence whole or cut line by line with an ellipsis, the whole in its tip.
void ConferirCartao(const QWidget& cartao, const std::vector<QLabel*>& figuras,
                    const std::vector<QLabel*>& frases) {
    // Figures and sentences are joined so that overlaps are looked for across both kinds as well
    // as within each.
    std::vector<QLabel*> todos = figuras;
    todos.insert(todos.end(), frases.begin(), frases.end());
    for (size_t i = 0; i < todos.size(); ++i) {
        SCOPED_TRACE(DeQt(todos[i]->text()));
        const QRect r = todos[i]->geometry();
        EXPECT_GE(r.left(), RecuoDoCartao());
        EXPECT_LE(r.right(), cartao.width() - RecuoDoCartao());
        // Starts at i + 1, so each pair is compared once and no label is compared with itself.
        for (size_t j = i + 1; j < todos.size(); ++j)
            EXPECT_FALSE(r.intersects(todos[j]->geometry())) << DeQt(todos[j]->text());
        // The width is checked line by line, since the label breaks at "\n" and its widest line
        // decides whether anything is cut.
        for (const QString& linha : todos[i]->text().split(QLatin1Char('\n')))
            EXPECT_LE(todos[i]->fontMetrics().horizontalAdvance(linha), r.width()) << DeQt(linha);
    }
    // A tip is given only to a shortened text, so a figure must have none.
    for (QLabel* f : figuras) EXPECT_EQ(f->toolTip(), QString());
    for (QLabel* f : frases) {
        // Without a tip the sentence is shown whole, and the width check above is enough.
        if (f->toolTip().isEmpty()) continue;
        // A line found in the tip is whole; one that is not found must have been cut and end in an
        // ellipsis. With the tip "um dois tres" and the lines "um" and "dois t…", only the second
        // reaches the check.
        for (const QString& linha : f->text().split(QLatin1Char('\n')))
            if (!f->toolTip().contains(linha)) {
                EXPECT_TRUE(linha.endsWith(QChar(0x2026))) << DeQt(linha);
            }
    }
}

// An asset of 9.999.999.999.999,99 gives a balance of minus ten trillion,
// a monthly mean of a twelfth of it and the red verdict: the figures step
// down until each ends before the next text, and at any width no text of
// the balance card sits over another. A tax to pay of that size does the
// same on the result card.
TEST_F(FormContribuinte, SaldoEnormeNaoCobreAMediaNemOVeredito) {
    const TDeclaranteGerado& d = ComCincoAnos();
    std::string xml = teste::LerTexto(d.ArquivoXml);
    const std::string campo = "valorExercicioAtual=\"";
    // The inner search starts the outer one at the assets section, so an attribute of the same
    // name earlier in the file is left alone. The position ends just after the opening quote, and
    // the replacement runs up to the closing one: in valorExercicioAtual="100,00" only 100,00
    // changes.
    const size_t inicio = xml.find(campo, xml.find("<bens")) + campo.size();
    xml.replace(inicio, xml.find('"', inicio) - inicio, "9.999.999.999.999,99");
    teste::Escrever(d.ArquivoXml, xml);
    const auto form = Abrir(d);
    const TAnoDaSerie& ano = form->Serie[0];
    // The bound lies 999.999,99 short of the asset's value, which leaves room for the year's other
    // figures to reduce the shortfall. If it fails, the figures are not large enough for the
    // layout checks to prove anything.
    ASSERT_LT(ano.Caixa.Sobra.Valor, TValor::DeTexto("-9.999.999.000.000,00").Valor);
    const TCartaoSaldo saldo = CartaoSaldo(ano);
    form->show();
    // Goes from wide to narrow, each time letting the layout run before measuring. The order
    // matters: the checks after the loop rely on the window still being 760 wide.
    for (const int largura : {1400, 1080, 760}) {
        SCOPED_TRACE(largura);
        form->resize(largura, 700);
        QApplication::processEvents();
        EXPECT_EQ(Texto(form->LblSaldo), saldo.Saldo);
        EXPECT_EQ(Texto(form->LblMedia), saldo.Media);
        EXPECT_EQ(form->LblVeredito->palette().color(QPalette::WindowText), form->Paleta.Erro);
        // Shows that the font really stepped down; without this check, a card wide enough for the
        // full size would pass too.
        EXPECT_LT(form->LblSaldo->font().pointSize(), 20);
        ConferirCartao(*form->CartaoSaldo,
                       {form->LblRotuloSaldo, form->LblSaldo, form->LblRotuloMedia, form->LblMedia},
                       {form->LblVeredito});
    }
    // Narrow, the verdict is cut and reads whole in its tip.
    EXPECT_NE(Texto(form->LblVeredito), saldo.Veredito);
    EXPECT_EQ(DeQt(form->LblVeredito->toolTip().replace(QStringLiteral("\n"), QStringLiteral("\r\n"))),
              saldo.Veredito);

    // Changed in the window's own series, as the generated declaration has no tax of this size;
    // MostrarCaixa then redraws the result card from it.
    form->Serie[0].Resumo.SaldoImpostoPagar = TValor::DeTexto("9.999.999.999.999,99");
    form->MostrarCaixa();
    // The result card is on the second tab, which must be the current one for the resizes below to
    // lay it out.
    form->Abas->setCurrentIndex(1);
    for (const int largura : {1080, 760}) {
        SCOPED_TRACE(largura);
        form->resize(largura, 700);
        QApplication::processEvents();
        EXPECT_EQ(Texto(form->LblValorResultado), "9.999.999.999.999,99");
        ConferirCartao(*form->CartaoResultado, {form->LblTituloResultado, form->LblValorResultado},
                       {form->LblMensagemResultado});
    }
    form->hide();
}

// At 1400 px the year grid shows every column without scrolling sideways,
// and no cell or title is cut, for taxpayers with transmitted years, pending
// items and gaps alike.
TEST_F(FormContribuinte, GradeDosAnosCabeEm1400SemCortar) {
    // Situations are switched on here, so that the chip column gets varied texts.
    Gerar({2021, 2022, 2023, 2024, 2025}, true, 6);
    for (size_t k = 0; k < 6; ++k) {
        const TDeclaranteGerado& d = Declarante(2025, k);
        SCOPED_TRACE(d.Nome);
        const auto form = Abrir(d);
        form->resize(1400, 700);
        form->show();
        QApplication::processEvents();
        QTreeWidget* grade = form->GradeSerie;
        EXPECT_FALSE(grade->horizontalScrollBar()->isVisible());
        // The header's length is the sum of the column widths, so this holds even where the scroll
        // bar is merely hidden by policy.
        EXPECT_LE(grade->header()->length(), grade->viewport()->width());
        const QFontMetrics celula(grade->font());
        const QFontMetrics titulo(grade->header()->font());
        for (int c = 0; c < grade->columnCount(); ++c) {
            SCOPED_TRACE(DeQt(grade->headerItem()->text(c)));
            // Asks for 8 pixels beyond the bare text, because a title exactly as wide as its
            // column would be cut by the cell's margins.
            EXPECT_LE(titulo.horizontalAdvance(grade->headerItem()->text(c)) + 8, grade->columnWidth(c));
            for (int i = 0; i < grade->topLevelItemCount(); ++i) {
                const QString texto = grade->topLevelItem(i)->text(c);
                // Column 2 is drawn as a chip, which has padding around its text, so its width
                // comes from LarguraChip and not from the text alone.
                const int largura = c == 2 ? LarguraChip(celula, texto) : celula.horizontalAdvance(texto);
                EXPECT_LE(largura + 8, grade->columnWidth(c)) << DeQt(texto);
            }
        }
        form->hide();
    }
}

TEST_F(FormContribuinte, CofreAbreAJanelaDoContribuinte) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const auto form = Abrir(d);
    std::string titulo;
    // The click below blocks inside the dialogue's own event loop, so the closing code is queued
    // beforehand and runs from within that loop. If the active modal window is not the expected
    // one, titulo stays empty and the comparison fails.
    QTimer::singleShot(0, [&titulo] {
        if (auto* cofre = qobject_cast<TFormCofre*>(QApplication::activeModalWidget())) {
            titulo = DeQt(cofre->windowTitle());
            // Ends the modal loop, which lets the click return; without it the test would hang.
            cofre->reject();
        }
    });
    form->BtnCofre->click();
    EXPECT_EQ(titulo, "Cofre de backup \u2014 " + form->Nome);
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

// ---- Pending items ----

// A manual marking of exercise 2025 for the CPF in the store; returns its
// identifier.
std::string MarcarFaltaDoInforme(const std::shared_ptr<IArmazemTexto>& armazem, const std::string& cpf) {
    // Goes straight to the store, so it must run before the window is opened for the item to be
    // listed. The list's key for it is "manual#" followed by the returned identifier.
    return TRepositorioMarcacoes(armazem, "marcacoes.json")
        .Adicionar(cpf, 2025, "Falta o informe do banco", "", "", TSeveridade::svAtencao, {}, Momento());
}

// The findings list fills its row however wide the window: what was found
// takes the width the other columns leave, each other column shows its
// widest text whole, and every cell gives its whole text as its tooltip.
TEST_F(FormContribuinte, PendenciasOcupamALinhaComTextoInteiroNaDica) {
    const TDeclaranteGerado& d = ComCincoAnos();
    // Markings are stored under the CPF's digits alone, so the text of the declaration is reduced
    // to them first.
    const std::string cpf = TCpf::DeTexto(d.Cpf).Digitos;
    const std::string titulo =
        "Aguardando o informe de rendimentos do banco, o extrato da previdencia complementar e o recibo "
        "do plano de saude de todos os dependentes";
    TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json")
        .Adicionar(cpf, 2025, titulo, "", "", TSeveridade::svAtencao, {}, Momento());
    const auto form = Abrir(d);
    // The table gets its real width only while its tab is the current one.
    form->Abas->setCurrentWidget(form->AbaPendencias);
    form->show();
    QTableWidget* lista = form->ListaPendencias;
    ASSERT_GT(lista->rowCount(), 0);
    for (const int largura : {1000, 1600}) {
        SCOPED_TRACE(largura);
        form->resize(largura, 700);
        // Handling a resize can post further layout events, so the queue is run more than once
        // before the columns are measured.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        int soma = 0;
        for (int c = 0; c < lista->columnCount(); ++c) soma += lista->columnWidth(c);
        // Exact equality rules out both an empty strip at the right and columns running past the
        // edge, at either width.
        EXPECT_EQ(soma, lista->viewport()->width());
    }
    bool achado = false;
    for (int linha = 0; linha < lista->rowCount(); ++linha)
        for (int c = 0; c < lista->columnCount(); ++c) {
            const QTableWidgetItem* item = lista->item(linha, c);
            EXPECT_EQ(item->toolTip(), item->text());
            achado = achado || DeQt(item->text()).find(titulo) != std::string::npos;
            // Column 4 is the one that takes the remaining width and may cut its text, so it is
            // left out; the tooltip check above still covers it.
            if (c != 4) {
                EXPECT_LE(lista->fontMetrics().horizontalAdvance(item->text()), lista->columnWidth(c) - 8);
            }
        }
    EXPECT_TRUE(achado);
}

// A silencings document that cannot be read is set aside by the first
// change; the user is told where it went, once.
TEST_F(FormContribuinte, DocumentoIlegivelGuardadoEAvisadoUmaVez) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const std::string cpf = TCpf::DeTexto(d.Cpf).Digitos;
    const std::string id = MarcarFaltaDoInforme(ambiente.Armazem(), cpf);
    // Written before the window opens, so the load itself has to cope with the broken text and
    // still list the manual marking.
    ambiente.Armazem()->Gravar("silenciamentos.json", "{ isto nao e json");
    const auto form = Abrir(d);
    const int linha = LinhaDaChave(*form, "manual#" + id);
    ASSERT_GE(linha, 0);

    dialogos->RespostasTexto = {std::string("conferido")};
    SelecionarPendencia(*form, linha);
    form->BtnSilenciar->click();
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Texto,
              "O documento silenciamentos.json estava ilegivel e foi substituido. O texto anterior foi "
              "guardado em silenciamentos.json.ilegivel.");
    // rfind with position 0 gives 0 only if the text starts with the argument, so the kept copy
    // may have something after it.
    EXPECT_EQ(ambiente.Armazem()->Ler("silenciamentos.json.ilegivel").rfind("{ isto nao e json", 0), 0u);

    // The silencing reloaded the list, so the row is looked up again by its key.
    SelecionarPendencia(*form, LinhaDaChave(*form, "manual#" + id));
    form->BtnReabrir->click();
    // Still one warning: by the second change the document had been replaced with a readable one,
    // so there was nothing to set aside.
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Avisar).size(), 1u);
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());
}

TEST_F(FormContribuinte, SilenciarPedeNotaEReabrirDesfaz) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const std::string cpf = TCpf::DeTexto(d.Cpf).Digitos;
    const std::string id = MarcarFaltaDoInforme(ambiente.Armazem(), cpf);
    const auto form = Abrir(d);
    // Includes the marking added above. Silencing must leave this count as it is, so it is
    // compared again later.
    const int n = form->ListaPendencias->rowCount();
    ASSERT_GT(n, 0);
    EXPECT_EQ(DeQt(form->Abas->tabText(2)), "Pendencias (" + std::to_string(n) + ")");
    EXPECT_TRUE(form->BtnSilenciar->isEnabled());
    const int linha = LinhaDaChave(*form, "manual#" + id);
    ASSERT_GE(linha, 0);
    EXPECT_EQ(DeQt(form->ListaPendencias->item(linha, 2)->text()), "aberta");
    EXPECT_EQ(DeQt(form->ListaPendencias->item(linha, 3)->text()), "Marcacao");

    // No finding selected.
    form->BtnSilenciar->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Selecione uma pendencia na lista.");

    // Cancel, then blanks only: nothing is stored.
    TRepositorioSilenciamentos silenciados(ambiente.Armazem(), "silenciamentos.json");
    dialogos->Chamadas.clear();
    // Answers for two prompts in turn: nullopt is a cancelled prompt, and the other is made only
    // of blanks.
    dialogos->RespostasTexto = {std::nullopt, std::string("   \t ")};
    SelecionarPendencia(*form, linha);
    form->BtnSilenciar->click();
    SelecionarPendencia(*form, linha);
    form->BtnSilenciar->click();
    // The cancelled attempt gives one call, the prompt. The blank one gives two, the prompt and
    // the refusal, which makes three, with the refusal at index 2.
    ASSERT_EQ(dialogos->Chamadas.size(), 3u);
    EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::PedirTexto);
    EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Silenciar pendencia");
    EXPECT_EQ(dialogos->Chamadas[0].Texto, PromptSilenciar("Falta o informe do banco"));
    EXPECT_EQ(dialogos->Chamadas[2].Texto,
              "A justificativa e obrigatoria: ela fica gravada junto e explica a decisao para quem revisar a "
              "declaracao depois.");
    EXPECT_TRUE(silenciados.DoContribuinte(cpf, 2025).empty());

    // A note silences it, trimmed; the reload shows it silenced and still counted.
    dialogos->Chamadas.clear();
    dialogos->RespostasTexto = {std::string("  conferido com o extrato  ")};
    SelecionarPendencia(*form, linha);
    form->BtnSilenciar->click();
    // One call for the prompt and one for the confirmation.
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[1].Texto, TextoSilenciada());
    // A new repository object, opened after the change, so the check looks at what reached the
    // store.
    TRepositorioSilenciamentos depois(ambiente.Armazem(), "silenciamentos.json");
    const auto lista = depois.DoContribuinte(cpf, 2025);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Justificativa, "conferido com o extrato");
    const int nova = LinhaDaChave(*form, "manual#" + id);
    ASSERT_GE(nova, 0);
    EXPECT_EQ(DeQt(form->ListaPendencias->item(nova, 2)->text()), "silenciada");
    EXPECT_EQ(form->ListaPendencias->rowCount(), n);
    EXPECT_EQ(DeQt(form->Abas->tabText(2)), "Pendencias (" + std::to_string(n) + ")");
    EXPECT_EQ(form->IndiceSelecionado(), 0);

    // Silencing again only says so; reopening removes the silencing.
    dialogos->Chamadas.clear();
    SelecionarPendencia(*form, nova);
    form->BtnSilenciar->click();
    // A single call shows that the note was not asked for before the state was checked.
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Esta pendencia ja esta silenciada.");
    dialogos->Chamadas.clear();
    SelecionarPendencia(*form, nova);
    form->BtnReabrir->click();
    EXPECT_TRUE(dialogos->Chamadas.empty());
    EXPECT_TRUE(TRepositorioSilenciamentos(ambiente.Armazem(), "silenciamentos.json")
                    .DoContribuinte(cpf, 2025)
                    .empty());
    const int aberta = LinhaDaChave(*form, "manual#" + id);
    ASSERT_GE(aberta, 0);
    EXPECT_EQ(DeQt(form->ListaPendencias->item(aberta, 2)->text()), "aberta");
    SelecionarPendencia(*form, aberta);
    form->BtnReabrir->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Esta pendencia ja esta aberta.");
}

TEST_F(FormContribuinte, ConcluirSoValeParaMarcacaoManual) {
    // A larger group with situations switched on, since the search below needs a declarant with at
    // least one automatic finding.
    Gerar({2021, 2022, 2023, 2024, 2025}, true, 30);
    // A declarant whose opened year has a finding of an automatic rule.
    const TDeclaranteGerado* escolhido = nullptr;
    // Loads each candidate through the core and stops at the first that fits. The pointer is into
    // gerado and stays valid, as nothing is generated again in this test.
    for (const auto& d : gerado.Declarantes) {
        if (d.Exercicio != 2025) continue;
        const TSerieContribuinte s = Referencia(d);
        if (!s[0].ComDados()) continue;
        // An empty ChaveManual means that the finding came from a rule and not from a marking.
        // Index 0 is the opened exercise, so findings of older years do not count.
        for (const TOcorrencia& oc : s[0].Regras.Ocorrencias)
            if (ChaveManual(oc).empty()) escolhido = &d;
        if (escolhido) break;
    }
    ASSERT_NE(escolhido, nullptr);
    const std::string cpf = TCpf::DeTexto(escolhido->Cpf).Digitos;
    // Added after the search and before the window opens, so the opened year now has one finding
    // of each kind.
    const std::string id =
        TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json")
            .Adicionar(cpf, 2025, "Pedir recibo medico", "", "", TSeveridade::svImpeditiva, {}, Momento());
    const auto form = Abrir(*escolhido);
    const int n = form->ListaPendencias->rowCount();

    int automatica = -1;
    // Keeps the last automatic row; which one it is does not matter, as the refusal depends on the
    // kind of finding.
    for (size_t i = 0; i < form->LinhasPendencias.size(); ++i)
        if (ChaveManual(form->LinhasPendencias[i]).empty()) automatica = static_cast<int>(i);
    ASSERT_GE(automatica, 0);
    SelecionarPendencia(*form, automatica);
    form->BtnConcluir->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, TextoNaoConcluivel());
    EXPECT_EQ(form->ListaPendencias->rowCount(), n);

    const int manual = LinhaDaChave(*form, "manual#" + id);
    ASSERT_GE(manual, 0);
    SelecionarPendencia(*form, manual);
    form->BtnConcluir->click();
    // Still the single call of the refusal above: concluding a marking shows no box of its own.
    EXPECT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(LinhaDaChave(*form, "manual#" + id), -1);
    EXPECT_EQ(form->ListaPendencias->rowCount(), n - 1);
    EXPECT_TRUE(TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json").Pendentes(cpf, 2025).empty());
}

TEST_F(FormContribuinte, NovaMarcacaoGravaNoAnoSelecionado) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const std::string cpf = TCpf::DeTexto(d.Cpf).Digitos;
    const auto form = Abrir(d);
    TRepositorioMarcacoes marcacoes(ambiente.Armazem(), "marcacoes.json");

    // No year selected.
    form->GradeSerie->clearSelection();
    // The missing year is reported before a dialogue would open, which is why ExecutarModal does
    // not have to be set yet.
    form->BtnNovaMarcacao->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Selecione o ano em que a pendencia existe.");

    // A cancelled dialog stores nothing.
    std::string ajuda;
    // Takes the place of the modal loop: it sees the dialogue as the window prepared it and
    // returns the result a user would have given. Without it, the click would wait for a person.
    form->ExecutarModal = [&](QDialog& dlg) {
        ajuda = DeQt(static_cast<TFormMarcacao&>(dlg).LblAjuda->text());
        return static_cast<int>(QDialog::Rejected);
    };
    // Row 1 is base year 2023, exercise 2024, and markings are stored by exercise; hence 2024 in
    // the queries below.
    form->SelecionarAno(1);
    form->BtnNovaMarcacao->click();
    EXPECT_EQ(ajuda, d.Nome + " — ano-base 2023 (exercicio 2024)");
    EXPECT_TRUE(marcacoes.DaDeclaracao(cpf, 2024).empty());

    form->ExecutarModal = [](QDialog& dlg) {
        static_cast<TFormMarcacao&>(dlg).EdTitulo->setText(ParaQt("Falta o informe do banco"));
        return static_cast<int>(QDialog::Accepted);
    };
    // Starts on another tab, so that the move to the pending-items tab after saving can be seen.
    form->Abas->setCurrentIndex(0);
    form->BtnNovaMarcacao->click();
    const auto gravadas = TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json").Pendentes(cpf, 2024);
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].Titulo, "Falta o informe do banco");
    EXPECT_EQ(form->IndiceSelecionado(), 1);
    // A stored marking brings its tab forward with the year still selected, which puts the new row
    // in view.
    EXPECT_EQ(form->Abas->currentIndex(), 2);
    EXPECT_GE(LinhaDaChave(*form, "manual#" + gravadas[0].Id), 0);
    // The one call is still the message about the missing year; neither cancelling nor saving
    // added a box.
    EXPECT_EQ(dialogos->Chamadas.size(), 1u);

    // A title the repository refuses ends the action with an error box and
    // stores nothing.
    form->ExecutarModal = [](QDialog&) { return static_cast<int>(QDialog::Accepted); };
    // Back to the first tab: here the refused marking must leave the tab where it was, unlike the
    // saved one.
    form->Abas->setCurrentIndex(0);
    form->BtnNovaMarcacao->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[1].Tipo, TTipoDialogo::Erro);
    EXPECT_EQ(TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json").DaDeclaracao(cpf, 2024).size(), 1u);
    EXPECT_EQ(form->Abas->currentIndex(), 0);
}

// ---- Reports and printing ----

TEST_F(FormContribuinte, RelatorioDoAnoSelecionado) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const auto form = Abrir(d);

    // No row selected: the message, and nothing written.
    form->GradeSerie->clearSelection();
    form->BtnRelCaixa->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Selecione um ano na lista para gerar o relatorio.");
    EXPECT_EQ(ArquivosDeRelatorio(), 0u);

    // A report button and the answer given to its question about opening the file.
    struct Caso {
        QPushButton* botao;
        bool abrir;
    };
    // The answers alternate, so a file opened in spite of a No would show up as one entry too many
    // in the desktop's list.
    const Caso casos[] = {
        {form->BtnRelCaixa, true}, {form->BtnRelPatrimonio, false}, {form->BtnRelPreparacao, true}};
    form->SelecionarAno(2);
    size_t abertos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(DeQt(c.botao->text()));
        dialogos->Chamadas.clear();
        dialogos->RespostasPerguntar = {c.abrir};
        c.botao->click();
        ASSERT_EQ(dialogos->Chamadas.size(), 1u);
        ASSERT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Perguntar);
        const std::string& pergunta = dialogos->Chamadas[0].Texto;
        const std::string prefixo = "Relatorio gerado em:\r\n";
        ASSERT_EQ(pergunta.rfind(prefixo, 0), 0u);
        // The path is what stands between the prefix and the first blank line. It is taken from
        // the message itself because the file's name is not known beforehand, and the full wording
        // is then rebuilt from it.
        const std::string caminho =
            pergunta.substr(prefixo.size(), pergunta.find("\r\n\r\n") - prefixo.size());
        EXPECT_TRUE(fs::exists(caminho));
        EXPECT_EQ(fs::path(caminho).parent_path(), PastaRelatorios());
        EXPECT_EQ(pergunta, PerguntaAbrirRelatorio(caminho));
        if (c.abrir) {
            ++abertos;
            ASSERT_EQ(shell->Abertos.size(), abertos);
            EXPECT_EQ(shell->Abertos.back(), caminho);
        }
    }
    // Counts the Yes answers only, two in all, so the report answered with No was written but not
    // opened.
    EXPECT_EQ(shell->Abertos.size(), abertos);

    // "Abrir agora?" answered Yes on a desktop that cannot open the file:
    // the user is told which file, instead of nothing happening.
    shell->AbrirResponde = false;
    dialogos->Chamadas.clear();
    dialogos->RespostasPerguntar = {true};
    form->BtnRelCaixa->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[1].Tipo, TTipoDialogo::Avisar);
    // The desktop records the request even when it refuses it, so the last entry is the path of
    // this failed attempt.
    EXPECT_EQ(dialogos->Chamadas[1].Texto, TextoFalhaAoAbrir(shell->Abertos.back()));
}

TEST_F(FormContribuinte, RelatorioDeAnoSemDadosMostraOErroSemAmpulheta) {
    Gerar({2025}, false, 3);
    const auto form = Abrir(Declarante(2025, 0));
    // Row 3 is base year 2021, a gap, since only exercise 2025 was generated.
    form->SelecionarAno(3);
    // With a printer present the print action gets past its printer check and fails on the missing
    // data, as the report does.
    shell->Impressora = true;
    form->BtnRelCaixa->click();
    form->BtnImprimirTudo->click();
    // Each failure's box comes after the hourglass is gone.
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    for (const auto& chamada : dialogos->Chamadas) {
        // A year without data is an expected situation, so it is told as information and not with
        // the error box.
        EXPECT_EQ(chamada.Tipo, TTipoDialogo::Informar);
        EXPECT_NE(chamada.Texto.find("\r\n\r\n"), std::string::npos);
        EXPECT_FALSE(chamada.Ampulheta);
    }
    EXPECT_TRUE(shell->Abertos.empty());
    EXPECT_TRUE(shell->Impressos.empty());
    EXPECT_EQ(ArquivosDeRelatorio(), 0u);
}

TEST_F(FormContribuinte, ImprimirTudo) {
    const TDeclaranteGerado& d = ComCincoAnos();
    const auto form = Abrir(d);
    form->SelecionarAno(1);
    // The empty component adds the final separator, which both the message and the opened path
    // carry.
    const std::string pasta = (PastaRelatorios() / "").string();

    // Without a printer nothing is written.
    shell->Impressora = false;
    form->BtnImprimirTudo->click();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, TextoSemImpressora());
    EXPECT_EQ(ArquivosDeRelatorio(), 0u);
    EXPECT_TRUE(shell->Impressos.empty());

    // All three sent: the base year of the selected row and the folder.
    shell->Impressora = true;
    dialogos->Chamadas.clear();
    form->BtnImprimirTudo->click();
    // One print request for each of the three reports, which is the number given in the message
    // below.
    EXPECT_EQ(shell->Impressos.size(), 3u);
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(
        dialogos->Chamadas[0].Texto,
        "3 relatorios do ano-base 2023 enviados para a impressora padrao.\r\n\r\nOs PDFs ficaram em:\r\n" +
            pasta);

    // None sent: the question; No does nothing, Yes opens the folder.
    shell->ImprimirResponde = false;
    // No comes first, so the list of opened paths can still be checked as empty; after Yes it
    // holds exactly one entry.
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        dialogos->Chamadas.clear();
        dialogos->RespostasPerguntar = {sim};
        form->BtnImprimirTudo->click();
        ASSERT_EQ(dialogos->Chamadas.size(), 1u);
        EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Perguntar);
        // Only the start of the question is compared; it must say that the reports were generated
        // although none was printed.
        EXPECT_EQ(dialogos->Chamadas[0].Texto.rfind("Os 3 relatorios foram gerados", 0), 0u);
        if (sim) {
            ASSERT_EQ(shell->Abertos.size(), 1u);
            EXPECT_EQ(shell->Abertos[0], pasta);
        } else {
            EXPECT_TRUE(shell->Abertos.empty());
        }
    }
}

}  // namespace
}  // namespace quenvar
