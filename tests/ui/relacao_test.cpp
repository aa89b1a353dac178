/*
 * Drives the declarant list window over generated installations and compares it with the core it
 * is built on: the same exercise is loaded by TRelacaoDeclarantes alone, and filters, titles and
 * error texts are recomputed through the logic functions or services. Each test usually calls
 * Gerar first, then Abrir, then acts on the widgets and menus. Message boxes and text prompts are
 * answered by scripted lists in dialogos, consumed in order, while shell records files opened and
 * printed. Grids and menus are addressed by position, so the order of tabs, columns and actions
 * matters throughout.
 */
#include "ui/relacao.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "apoio/armazem_memoria.hpp"
#include "apoio/relacao.hpp"
#include "dialogos_falsos.hpp"
#include "pagina_ajuda.hpp"
#include "gerador/gerador.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/grade.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"
#include "ui/relacao_logica.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

// A fixed noon in June 2025 serves as the clock for both the window and the reference, so results
// that depend on the date agree.
double Momento() {
    return TDataHora::DeCampos(2025, 6, 1, 12).Valor;
}

// Returns the rows in the order the grid shows them, after filtering. The pointers are borrowed
// from the grid, and nothing here frees them.
std::vector<const TLinhaContribuinte*> LinhasDaGrade(const TGradeRelacao& grade) {
    std::vector<const TLinhaContribuinte*> r;
    for (int no = 0; no < grade.NumeroDeNos(); ++no) r.push_back(grade.ObjetoDoNo(no));
    return r;
}

// A separator becomes "-" and keeps its place, so a position in this list is also the index to use
// with actions().
std::vector<std::string> Textos(const QMenu& menu) {
    std::vector<std::string> r;
    for (const QAction* a : menu.actions()) r.push_back(a->isSeparator() ? "-" : DeQt(a->text()));
    return r;
}

// A home with generated installations of three exercises in the declaration
// program's default place, a scripted dialogue layer and a desktop that
// starts nothing.
class FormRelacao : public ::testing::Test {
  protected:
    void Gerar(int declarantes, bool situacoes = true) {
        TOpcoesGerador opcoes;
        opcoes.Exercicios = {2023, 2024, 2025};
        opcoes.Declarantes = declarantes;
        // The seed is fixed, so every run works on the same declarants and the cases a test looks
        // up stay present.
        opcoes.Semente = 5;
        opcoes.Situacoes = situacoes;
        gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    }

    // The window loaded again at a fixed moment, so that deadlines compare
    // the same on every run; over the home's store unless given another.
    std::unique_ptr<TFormRelacao> Abrir(std::shared_ptr<IArmazemTexto> armazem = {}) {
        // The constructor already loads the list, with the ordinary clock. The clock is replaced
        // only afterwards, which is why Recarregar has to run again before the form is handed
        // over.
        auto form =
            std::make_unique<TFormRelacao>(teste::RaizDeTeste(armazem ? armazem : ambiente.Armazem()));
        // Keeps the menu commands from stopping in an open popup, so a test can click and then
        // read the menu that was built.
        form->SemPopups = true;
        form->Relacao().Relogio = Momento;
        form->Recarregar();
        return form;
    }

    // The same exercise loaded by the list's core alone.
    std::unique_ptr<TRelacaoDeclarantes> Referencia() {
        // Reads the same store and the same default folder as the window but has no widgets, so a
        // difference between the two points at the window.
        auto r =
            std::make_unique<TRelacaoDeclarantes>(std::make_shared<TFileSystemWindows>(), ambiente.Armazem());
        r->Relogio = Momento;
        r->Carregar();
        return r;
    }

    const TDeclaranteGerado& DoCaso(TCasoGerado caso) const {
        for (const auto& d : gerado.Declarantes)
            if (d.Exercicio == 2025 && d.Caso == caso) return d;
        // Throwing stops the test with the name of the case when the generator did not produce it.
        // The returned reference points into gerado, so another call to Gerar would invalidate it.
        throw std::runtime_error("caso ausente: " + NomeCasoGerado(caso));
    }

    // Selects the row of that CPF in its tab, making the tab current.
    static void Selecionar(TFormRelacao& form, const std::string& cpf) {
        // FAIL() marks the test as failed but returns only from this helper, so the test goes on
        // after a missing row.
        if (!teste::SelecionarNaRelacao(form, cpf)) FAIL() << "linha ausente: " << cpf;
    }

    static std::vector<int> Contagens(TFormRelacao& form) {
        return {form.Grades[0]->NumeroDeNos(), form.Grades[1]->NumeroDeNos(), form.Grades[2]->NumeroDeNos()};
    }

    // Nothing creates this folder in advance; a test relies on its absence to prove that no report
    // was written.
    fs::path PastaRelatorios() const { return ambiente.Home() / "Documents" / "Quenvar" / "relatórios"; }

    teste::TAmbientePgd ambiente;
    TDialogosDeTeste dialogos;
    TShellDeTeste shell;
    TResultadoGerador gerado;
};

// ---- The list ----

TEST_F(FormRelacao, MostraOExercicioMaisNovoComoONucleoOLe) {
    Gerar(40);
    const auto form = Abrir();
    const auto ref = Referencia();
    // Without this check two empty lists would agree with each other and the comparisons below
    // would prove nothing.
    ASSERT_FALSE(ref->Linhas().empty());

    EXPECT_EQ(DeQt(form->windowTitle()),
              "Relacao de Declarantes no Exerc\xC3\xAD"
              "cio Corrente");
    EXPECT_EQ(form->size(), QSize(1200, 681));
    EXPECT_EQ(form->Exercicio, 2025);
    EXPECT_EQ(DeQt(form->LblExercicio->text()), "Exercicio 2025  \xC2\xB7  ano-base 2024");
    EXPECT_EQ(form->TextoStatus(), ref->TextoStatus());
    EXPECT_GT(ref->Pendentes(), 0);
    EXPECT_EQ(form->ContarVisiveis(), static_cast<int>(ref->Linhas().size()));

    // Each row in the tab of its situation, in index order, with the cells
    // of the core.
    std::map<int, std::vector<std::string>> esperadas;
    // The map is keyed by the numeric value of the situation, which runs one ahead of the tab: tab
    // 0 reads key 1, tab 2 reads key 3. Appending in the order of Linhas() keeps the order the
    // grid must show.
    for (const TLinhaContribuinte& l : ref->Linhas())
        esperadas[static_cast<int>(l.Situacao)].push_back(l.Cpf.Digitos);
    const char* const nomes[] = {"Em andamento", "Transmitidas", "Com pendencias"};
    for (int aba = 0; aba < 3; ++aba) {
        SCOPED_TRACE(aba);
        const TGradeRelacao& g = *form->Grades[static_cast<size_t>(aba)];
        const auto linhas = LinhasDaGrade(g);
        const auto& cpfs = esperadas[aba + 1];
        // Each tab must hold at least one row, otherwise its cell comparison would run zero times
        // and pass.
        EXPECT_FALSE(cpfs.empty());
        ASSERT_EQ(linhas.size(), cpfs.size());
        EXPECT_EQ(DeQt(form->Abas->tabText(aba)),
                  std::string(nomes[aba]) + " (" + std::to_string(cpfs.size()) + ")");
        ASSERT_EQ(g.Colunas().size(), 9u);
        for (size_t i = 0; i < linhas.size(); ++i) {
            EXPECT_EQ(linhas[i]->Cpf.Digitos, cpfs[i]);
            // The grid's own text is compared with the core's for each of the nine columns, so a
            // column wired to the wrong value is caught even when its title is right.
            for (int coluna = 0; coluna < 9; ++coluna)
                EXPECT_EQ(g.TextoDaCelula(static_cast<int>(i), coluna),
                          TextoDaCelula(*linhas[i], coluna, form->Relacao().Grupos()));
        }
    }
    const char* const titulos[] = {"Tipo",      "A/E/S",      "CPF numero", "Nome",       "Grupos",
                                   "Resultado", "Pendencias", "Recibo",     "Entregue em"};
    for (int coluna = 0; coluna < 9; ++coluna)
        EXPECT_EQ(form->Grades[0]->Colunas()[static_cast<size_t>(coluna)].Titulo, titulos[coluna]);

    // A transmitted declaration with impeditive findings stays under
    // "Transmitidas" and shows the error chip.
    TRepositorioMarcacoes(ambiente.Armazem(), "marcacoes.json")
        .Adicionar(LinhasDaGrade(*form->Grades[1]).front()->Cpf.Digitos, 2025, "Falta o informe do banco", "",
                   "", TSeveridade::svImpeditiva, {}, 0);
    // The finding was written straight to the store, which the open window has already read, so a
    // second window is needed to see it.
    const auto depois = Abrir();
    const TLinhaContribuinte* t = LinhasDaGrade(*depois->Grades[1]).front();
    EXPECT_TRUE(t->Regras.TemImpeditivas());
    // Column 6 is "Pendencias". The chip takes its colour from the findings, while the tab still
    // follows the situation.
    EXPECT_EQ(depois->Grades[1]->OnCorDoChip(*t, 6), depois->Grades[1]->Paleta.Erro);
}

TEST_F(FormRelacao, BuscaEGrupoFiltramAsTresAbas) {
    Gerar(40);
    const auto form = Abrir();
    const std::vector<TLinhaContribuinte>& linhas = form->Relacao().Linhas();
    const std::string cpf = linhas.front().Cpf.Digitos;
    // Six digits such as 529982 become "529.982", which exercises a partial CPF typed with its
    // punctuation.
    const std::string cpfParcial = cpf.substr(0, 3) + "." + cpf.substr(3, 3);

    // The window's counts are those of the core's filter over the same rows.
    struct Caso {
        int campo;
        const char* texto;
    };
    // The texts mix case, outer spaces, an accent, digits and a search that finds nothing. What
    // each should match is not written here: the core's filter decides it in the loop, and the
    // window has to agree.
    const Caso casos[] = {{0, ""},
                          {0, "silva"},
                          {0, "  SILVA "},
                          {0, "jose"},
                          {0, "Jos\xC3\xA9"},
                          {1, "abc"},
                          {1, cpfParcial.c_str()},
                          {1, ""},
                          {0, "xyz-nada"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.campo) + " [" + c.texto + "]");
        form->CbCampo->setCurrentIndex(c.campo);
        form->EdBusca->setText(ParaQt(c.texto));
        // The combo's index is cast directly to the search field, so the order of its items must
        // follow the values of TCampoBusca. The empty first member means no group filter.
        const TFiltroRelacao filtro{"", c.texto, static_cast<TCampoBusca>(c.campo)};
        int total = 0;
        for (int aba = 0; aba < 3; ++aba) {
            const TSituacaoDeclaracao s = SituacaoDaAba(aba);
            const int n = ContarNaSituacao(linhas, s, filtro, form->Relacao().Grupos());
            EXPECT_EQ(form->Grades[static_cast<size_t>(aba)]->NumeroDeNos(), n);
            EXPECT_EQ(DeQt(form->Abas->tabText(aba)), TituloDaAba(s, n));
            // Equal counts could hide the wrong rows, so each row shown is also put through the
            // filter itself.
            for (const TLinhaContribuinte* l : LinhasDaGrade(*form->Grades[static_cast<size_t>(aba)]))
                EXPECT_TRUE(PassaNoFiltro(*l, filtro, form->Relacao().Grupos()));
            total += n;
        }
        EXPECT_EQ(form->ContarVisiveis(), total);
    }
    // The cases above are not vacuous.
    form->CbCampo->setCurrentIndex(0);
    form->EdBusca->setText("silva");
    EXPECT_GT(form->ContarVisiveis(), 0);
    // Strictly fewer than all rows, so a filter that lets everything through fails here.
    EXPECT_LT(form->ContarVisiveis(), static_cast<int>(linhas.size()));
    form->EdBusca->setText("jose");
    EXPECT_EQ(form->ContarVisiveis(), 0);
    form->CbCampo->setCurrentIndex(1);
    form->EdBusca->setText(ParaQt(cpfParcial));
    EXPECT_GE(form->ContarVisiveis(), 1);
    form->EdBusca->setText("abc");
    // A CPF search whose text holds no digit matches no row at all. An empty text is different and
    // lets every row pass.
    EXPECT_EQ(Contagens(*form), (std::vector<int>{0, 0, 0}));

    // Choosing a group shows only its members, in every tab.
    form->EdBusca->clear();
    TRepositorioGrupos& grupos = form->Relacao().Grupos();
    const std::string id = grupos.Criar("Prioritarios", 0);
    std::vector<std::string> membros;
    // One member is taken from each tab, so the group filter must leave exactly {1, 1, 1}.
    for (int aba = 0; aba < 3; ++aba)
        membros.push_back(LinhasDaGrade(*form->Grades[static_cast<size_t>(aba)]).front()->Cpf.Digitos);
    for (const std::string& m : membros) grupos.Associar(m, id);
    form->PreencherGrupos();
    form->CbGrupo->setCurrentIndex(1);
    EXPECT_EQ(form->GrupoEscolhido(), id);
    EXPECT_EQ(Contagens(*form), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(DeQt(form->Abas->tabText(2)), "Com pendencias (1)");
    for (int aba = 0; aba < 3; ++aba)
        EXPECT_EQ(form->Grades[static_cast<size_t>(aba)]->TextoDaCelula(0, 4), "Prioritarios");
    form->CbGrupo->setCurrentIndex(0);
    // An empty id stands for no group, the same value the filter uses to let every row pass.
    EXPECT_EQ(form->GrupoEscolhido(), "");
    EXPECT_EQ(form->ContarVisiveis(), static_cast<int>(linhas.size()));
}

TEST_F(FormRelacao, SemInstalacaoEIndiceIlegivel) {
    {
        // The inner block destroys this window before the installations are generated, so the
        // second half starts from a new one.
        const auto form = Abrir();
        EXPECT_EQ(form->Exercicio, 0);
        EXPECT_EQ(DeQt(form->LblExercicio->text()), "Nenhuma instalacao do programa da Receita encontrada");
        EXPECT_EQ(form->TextoStatus(),
                  "Informe a pasta do programa da Receita em Configuracoes para comecar.");
        EXPECT_EQ(Contagens(*form), (std::vector<int>{0, 0, 0}));
        const std::string nenhum =
            "Nenhum contribuinte encontrado na base do programa da Receita para este exercicio.";
        EXPECT_EQ(form->Grades[0]->TextoVazio, nenhum);
        EXPECT_EQ(form->Grades[1]->TextoVazio, nenhum);
        // rfind with position 0 looks only at the beginning, so a result of 0 means that the text
        // starts with this sentence. More may follow it.
        EXPECT_EQ(form->Grades[2]->TextoVazio.rfind("Nenhuma pendencia nas declaracoes deste exercicio.", 0),
                  0u);
        EXPECT_EQ(DeQt(form->Abas->tabText(0)), "Em andamento (0)");

        // Opening without a row says so and keeps the window open.
        form->AoClicarAbrir();
        ASSERT_EQ(dialogos->Chamadas.size(), 1u);
        EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
        EXPECT_EQ(dialogos->Chamadas[0].Texto, "Selecione um contribuinte na lista.");
        // Not being accepted is the point here: the form must not hand a choice to its caller
        // without a row.
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }

    // "Atualizar" finds an installation made meanwhile, then shows the
    // reader's message when its index breaks, with no row left behind.
    Gerar(6, false);
    const auto form = Abrir();
    EXPECT_EQ(form->ContarVisiveis(), 6);
    EXPECT_EQ(form->Grades[0]->TextoVazio, "");
    // The index is cut in the middle of an attribute, so it cannot be parsed. back() is the
    // installation of 2025, the newest and the one the window shows.
    teste::Escrever(gerado.Instalacoes.back().ArquivoIndice, "<classe><item cpf=");
    form->AoClicarAtualizar();
    // The broken exercise stays selected; the window does not fall back to 2024, whose index is
    // still readable.
    EXPECT_EQ(form->Exercicio, 2025);
    EXPECT_EQ(Contagens(*form), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(form->ContarVisiveis(), 0);
    std::vector<TItemIndice> itens;
    TErroDominio erro;
    // The expected message comes from running the reader on the same broken file, so the test does
    // not repeat its wording.
    ASSERT_FALSE(TLeitorRfb(std::make_shared<TFileSystemWindows>()).LerIndice(2025, itens, erro));
    EXPECT_EQ(form->TextoStatus(), erro.Mensagem);
    // The centre of every tab says that the index could not be read and
    // where, not that the office has no taxpayer.
    const std::string falha = "Nao foi possivel ler o indice de declaracoes do programa da Receita: " +
                              gerado.Instalacoes.back().ArquivoIndice.string() + "\n" + erro.Mensagem;
    for (TGradeRelacao* grade : form->Grades) EXPECT_EQ(grade->TextoVazio.rfind(falha, 0), 0u);
}

// A tab the filter emptied says that the filter hides its rows, and a row
// whose file could not be read waits among the pending ones with the
// reader's reason.
TEST_F(FormRelacao, FiltroQueEsvaziaAAbaEArquivoIlegivel) {
    Gerar(12);
    const auto form = Abrir();
    const TDeclaranteGerado& cortado = DoCaso(TCasoGerado::cgXmlInvalido);
    Selecionar(*form, cortado.Cpf);
    EXPECT_EQ(form->SituacaoDaAbaAtual(), TSituacaoDeclaracao::sdComPendencias);
    const TGradeRelacao& pendentes = *form->Grades[2];
    // Linear search for the row of the unreadable file. When it is missing the counter ends equal
    // to the number of rows, which the assertion below turns into a failure.
    int no = 0;
    while (no < pendentes.NumeroDeNos() && pendentes.ObjetoDoNo(no)->Cpf.Digitos != cortado.Cpf) ++no;
    ASSERT_LT(no, pendentes.NumeroDeNos());
    EXPECT_EQ(pendentes.TextoDaCelula(no, 6), "Arquivo incompleto");

    // By the CPF of a row in progress the pending tab shows nothing, and
    // says why.
    const int comPendencias = pendentes.NumeroDeNos();
    // With no pending row there would be nothing for the filter to hide, and the text expected
    // further down would be a different one.
    ASSERT_GT(comPendencias, 0);
    const TLinhaContribuinte* emAndamento = LinhasDaGrade(*form->Grades[0]).front();
    form->CbCampo->setCurrentIndex(1);
    // A full CPF matches its one row in the first tab and none in the pending one, so a single
    // search gives both an emptied tab and a filled one.
    form->EdBusca->setText(ParaQt(emAndamento->Cpf.Digitos));
    EXPECT_EQ(pendentes.NumeroDeNos(), 0);
    EXPECT_EQ(pendentes.TextoVazio, "O filtro esconde " + std::to_string(comPendencias) +
                                        " contribuinte(s) desta aba. Limpe a pesquisa ou escolha \"Todos os "
                                        "grupos\" para ve-los.");
    EXPECT_EQ(form->Grades[0]->NumeroDeNos(), 1);
    form->EdBusca->clear();
    // Clearing the search restores the count noted before it: the rows had only been hidden.
    EXPECT_EQ(pendentes.NumeroDeNos(), comPendencias);
}

TEST_F(FormRelacao, AbrirDevolveOContribuinteDaAbaAtual) {
    Gerar(12);
    const auto form = Abrir();
    const TLinhaContribuinte* l = LinhasDaGrade(*form->Grades[1]).back();
    // The values are copied because several windows are opened below, and each must return this
    // same person from its own rows.
    const TCpf cpf = l->Cpf;
    const std::string nome = l->Nome;

    // A row selected in another tab is not the current tab's selection.
    form->Abas->setCurrentIndex(1);
    // The row is made current in the second grid before the first tab is brought forward. The
    // selection survives there, yet LinhaSelecionada() looks only at the current tab and gives
    // null.
    form->Grades[1]->setCurrentIndex(form->Grades[1]->model()->index(form->Grades[1]->NumeroDeNos() - 1, 0));
    form->Abas->setCurrentIndex(0);
    EXPECT_EQ(form->LinhaSelecionada(), nullptr);
    form->Abas->setCurrentIndex(1);
    EXPECT_EQ(form->SituacaoDaAbaAtual(), TSituacaoDeclaracao::sdTransmitida);
    EXPECT_EQ(form->GradeAtual(), form->Grades[1]);
    ASSERT_EQ(form->LinhaSelecionada(), l);

    // Accepting copies the row into Cpf, Nome and Exercicio, the fields a caller reads once the
    // dialog has closed.
    form->BtnAbrir->click();
    EXPECT_TRUE(dialogos->Chamadas.empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->Cpf, cpf);
    EXPECT_EQ(form->Nome, nome);
    EXPECT_EQ(form->Exercicio, 2025);

    // A double click on a row and Enter (the default button) choose it too.
    const auto clique = Abrir();
    Selecionar(*clique, cpf.Digitos);
    // The signal is emitted directly, so no mouse position has to be worked out for the row.
    emit clique->Grades[1]->doubleClicked(clique->Grades[1]->currentIndex());
    EXPECT_EQ(clique->result(), QDialog::Accepted);
    EXPECT_EQ(clique->Cpf, cpf);
    const auto enter = Abrir();
    // The window must be shown for Enter to work: QDialog clicks its default button only while
    // that button is visible. The key goes to the search box, which passes it on to the dialog.
    enter->show();
    Selecionar(*enter, cpf.Digitos);
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(enter->EdBusca, &tecla);
    EXPECT_EQ(enter->result(), QDialog::Accepted);
    EXPECT_EQ(enter->Nome, nome);
    EXPECT_TRUE(dialogos->Chamadas.empty());

    // "Fechar" gives Cancel.
    const auto outro = Abrir();
    // Shown first so that the check on isVisible() below proves the button closed it.
    outro->show();
    outro->BtnFechar->click();
    EXPECT_EQ(outro->result(), QDialog::Rejected);
    EXPECT_FALSE(outro->isVisible());
}

TEST_F(FormRelacao, MenuDaLinhaEAjuda) {
    Gerar(6, false);
    const auto form = Abrir();
    EXPECT_EQ(Textos(*form->MenuLinha),
              (std::vector<std::string>{"Abrir contribuinte", "-", "Analise de caixa", "Evolucao patrimonial",
                                        "Preparacao da declaracao", "-", "Imprimir os tres"}));
    EXPECT_EQ(Textos(*form->MenuRelatorios),
              (std::vector<std::string>{"Analise de caixa", "Evolucao patrimonial",
                                        "Preparacao da declaracao", "-", "Imprimir os tres"}));
    // Each report action carries its type as data, 0 to 2, and -1 stands for all three at once.
    // "Abrir contribuinte" and the separators carry no such tag and are skipped when the tags are
    // read.
    const std::vector<int> tags{0, 1, 2, -1};
    for (QMenu* menu : {form->MenuLinha, form->MenuRelatorios}) {
        std::vector<int> lidas;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a != form->MiAbrir) lidas.push_back(a->data().toInt());
        EXPECT_EQ(lidas, tags);
    }

    // Without a selected row each action is hidden, separators included, so the menu has nothing
    // to show. "Abrir contribuinte" is disabled as well as hidden.
    form->AoAbrirMenuDaLinha();
    for (QAction* a : form->MenuLinha->actions()) EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(form->MiAbrir->isEnabled());
    Selecionar(*form, form->Relacao().Linhas().front().Cpf.Digitos);
    form->AoAbrirMenuDaLinha();
    for (QAction* a : form->MenuLinha->actions()) EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(form->MiAbrir->isEnabled());

    // F1 on any control opens the help page at "relacao".
    teste::Escrever(ambiente.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // The program folder is pointed at the temporary one that holds the page. Joining an empty
    // name leaves a separator at the end of the path.
    shell->Pasta = ambiente.Raiz() / "programa" / "";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key is sent to the search box and not to the window, which shows that F1 also works
    // while a control has the focus.
    QApplication::sendEvent(form->EdBusca, &f1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    // "ajuda.html#relacao" has 18 characters, so only the end of the address is compared and the
    // temporary folder before it does not matter.
    EXPECT_EQ(shell->Abertos[0].substr(shell->Abertos[0].size() - 18), "ajuda.html#relacao");

    // The page at that topic names the tabs and the row's menu as the window
    // shows them, in its order.
    const std::string secao = teste::SecaoDaAjuda("relacao");
    std::vector<std::string> abas;
    // The count in brackets changes with the data and is removed before the title is looked up in
    // the page.
    for (int i = 0; i < form->Abas->count(); ++i) abas.push_back(teste::SemContagem(form->Abas->tabText(i)));
    // The helper returns what it could not find, so an empty text means that each name was there.
    EXPECT_EQ(teste::FaltaNaAjuda(secao, abas), "");
    std::vector<std::string> menu;
    for (const std::string& t : Textos(*form->MenuLinha))
        if (t != "-") menu.push_back(t);
    EXPECT_EQ(teste::FaltaNaAjuda(secao, menu), "");
    EXPECT_EQ(teste::FaltaNaAjuda(secao, {"Atualizar", "Abrir contribuinte", "Relatorios", "Agrupar",
                                          "Criar grupo"}),
              "");
}

TEST_F(FormRelacao, CelulasImagensEChipsDasGrades) {
    Gerar(24);
    const auto form = Abrir();
    const TPaleta paleta = ObterPaleta();
    TGradeRelacao& g = *form->Grades[0];
    ASSERT_EQ(g.Imagens.size(), 3u);
    EXPECT_EQ(g.Imagens[0].size(), QSize(16, 16));
    // The comparison is made on images, pixel by pixel; the legend above the tabs must use the
    // same icons as the rows.
    EXPECT_EQ(g.Imagens[0].toImage(), form->IconesTipo[0].toImage());
    EXPECT_EQ(form->ImgCompleta->pixmap().toImage(), form->IconesTipo[0].toImage());
    EXPECT_EQ(form->ImgSimplificada->pixmap().toImage(), form->IconesTipo[1].toImage());
    EXPECT_NE(form->IconesTipo[0].toImage(), form->IconesTipo[1].toImage());

    // No row: no text, no chip, no image.
    const int semLinha = g.NumeroDeNos();
    EXPECT_EQ(g.TextoDaCelula(semLinha, 3), "");
    EXPECT_FALSE(g.CorDoChip(semLinha, 5).isValid());
    EXPECT_EQ(g.ImagemDoNo(semLinha, false), -1);
    int chips = 0;
    for (const TLinhaContribuinte& l : form->Relacao().Linhas()) {
        TGradeRelacao& grade = *form->Grades[static_cast<size_t>(AbaDaSituacao(l.Situacao))];
        EXPECT_EQ(grade.OnImagem(l, false), ImagemDoTipo(l));
        EXPECT_EQ(grade.OnImagem(l, true), -1);
        // Column 9 lies beyond the nine real ones, 0 to 8, so the window and the core must also
        // agree on a column that does not exist.
        for (int coluna : {0, 4, 5, 6, 9}) {
            const QColor cor = grade.OnCorDoChip(l, coluna);
            switch (CorDoChip(l, coluna)) {
                case TCorChip::ccSucesso:
                    EXPECT_EQ(cor, paleta.Sucesso);
                    break;
                case TCorChip::ccAtencao:
                    EXPECT_EQ(cor, paleta.Atencao);
                    break;
                case TCorChip::ccErro:
                    EXPECT_EQ(cor, paleta.Erro);
                    break;
                case TCorChip::ccNenhuma:
                    EXPECT_FALSE(cor.isValid());
                    // Cancels the increment after the switch, so a cell without a chip adds
                    // nothing. With three coloured cells out of five the counter rises by 3.
                    --chips;
                    break;
            }
            ++chips;
        }
    }
    // Guards against a run in which no cell had a chip and the colour branches were never reached.
    EXPECT_GT(chips, 0);

    // Every tab paints.
    for (int aba = 0; aba < 3; ++aba) {
        form->Abas->setCurrentIndex(aba);
        const QPixmap quadro = form->grab();
        EXPECT_EQ(quadro.size(), QSize(1200, 681));
        // When this variable names a folder, the three painted tabs are also saved there as PNG
        // files for a person to look at. The checks are the same either way.
        if (const char* destino = std::getenv("QUENVAR_QUADROS"))
            quadro.save(QString::fromUtf8(destino) + "/relacao-" + QString::number(aba) + ".png");
    }
}

TEST_F(FormRelacao, FalhaDoArmazem) {
    Gerar(6, false);
    // The store is separate from the installations: it starts empty and can be told to fail, while
    // the six declarants still come from the generated folders.
    auto armazem = std::make_shared<teste::TArmazemEmMemoria>();

    // The preparation's failure reaches the caller; nothing is left behind.
    armazem->falharLeitura = true;
    // The constructor itself reads the store, so its failure comes out as an exception. The check
    // after it makes sure no half-built list is left among the top-level widgets.
    EXPECT_THROW(TFormRelacao(teste::RaizDeTeste(armazem)), EQuenvar);
    EXPECT_TRUE(QApplication::topLevelWidgets().empty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<TFormRelacao*>(w) != nullptr; }));

    // A command's failure is shown, and the window stays usable.
    armazem->falharLeitura = false;
    const auto form = Abrir(armazem);
    // Set only after the window has opened, so the failure falls on the command that saves and not
    // on the loading.
    armazem->falharGravacao = true;
    Selecionar(*form, form->Relacao().Linhas().front().Cpf.Digitos);
    dialogos->RespostasTexto = {std::string("Familia")};
    form->AoClicarCriarGrupo();
    const auto erros = dialogos->DoTipo(TTipoDialogo::Erro);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Texto, "o banco esta ocupado");
    // The six rows are still listed: a group that could not be saved costs the user a message and
    // not the list.
    EXPECT_EQ(form->ContarVisiveis(), 6);
}

TEST_F(FormRelacao, LogoDoEscritorioOuOPadrao) {
    Gerar(3, false);
    const auto padrao = Abrir();
    // Kept as pixels, so the last step can show that a damaged file leads back to exactly this
    // picture.
    const QImage imagemPadrao = padrao->ImgLogo->pixmap().toImage();
    ASSERT_FALSE(imagemPadrao.isNull());

    // The office's own picture, reduced into the band's image.
    const fs::path logo = ambiente.Raiz() / "appdata" / "Quenvar" / "logo-escritorio.png";
    fs::create_directories(logo.parent_path());
    QImage vermelho(80, 40, QImage::Format_RGB32);
    vermelho.fill(Qt::red);
    ASSERT_TRUE(vermelho.save(QString::fromStdString(logo.string())));
    const auto proprio = Abrir();
    const QImage imagem = proprio->ImgLogo->pixmap().toImage();
    ASSERT_FALSE(imagem.isNull());
    // The file is 80 pixels wide and the result 136, so the width belongs to the band and not to
    // the picture. The centre is sampled because a picture of any proportion reaches it.
    EXPECT_EQ(imagem.width(), 136);
    EXPECT_EQ(imagem.pixelColor(imagem.width() / 2, imagem.height() / 2), QColor(Qt::red));

    // A picture that does not load gives the default logo.
    teste::Escrever(logo, "isto nao e um png");
    EXPECT_EQ(Abrir()->ImgLogo->pixmap().toImage(), imagemPadrao);
}

// ---- Groups ----

// A groups document that cannot be read is set aside by the first change;
// the user is told where it went, once.
TEST_F(FormRelacao, GruposIlegiveisGuardadosEAvisadosUmaVez) {
    Gerar(3);
    // The text is not valid JSON. The window must still open, and the notices counted at the end
    // cover the opening and both commands together.
    ambiente.Armazem()->Gravar("grupos.json", "[ quebrado");
    const auto form = Abrir();
    // One answer is used for each prompt, so the first command creates "Alfa" and the second
    // "Beta".
    dialogos->RespostasTexto = {std::string("Alfa"), std::string("Beta")};
    form->AoClicarCriarGrupo();
    form->AoClicarCriarGrupo();
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Texto,
              "O documento grupos.json estava ilegivel e foi substituido. O texto anterior foi guardado em "
              "grupos.json.ilegivel.");
    EXPECT_EQ(form->CbGrupo->count(), 3);
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());
}

TEST_F(FormRelacao, CriarGrupoEAlternarMembros) {
    Gerar(12);
    const auto form = Abrir();
    ASSERT_EQ(form->CbGrupo->count(), 1);
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(0)), "Todos os grupos");

    // Without a row the group is created empty; Cancel and a duplicate or
    // blank name create nothing.
    dialogos->RespostasTexto = {std::string("Gama"), std::nullopt, std::string("Gama"), std::string("   "),
                                std::string("Beta")};
    // No row is selected yet, so "Gama" starts with no member. Only this first prompt is examined;
    // the next three commands use the cancelled, repeated and blank answers in turn.
    form->AoClicarCriarGrupo();
    const auto pedidos = dialogos->DoTipo(TTipoDialogo::PedirTexto);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Legenda, "Criar grupo");
    EXPECT_EQ(pedidos[0].Texto, "Nome do grupo (por exemplo: Familia Pelvora, Empresa X):");
    EXPECT_FALSE(pedidos[0].Senha);
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(1)), "Gama (0)");
    form->AoClicarCriarGrupo();
    form->AoClicarCriarGrupo();
    form->AoClicarCriarGrupo();
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Informar);
    // Three failed attempts give two notices, since Cancel is a choice and calls for no message.
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].Texto, "Ja existe um grupo chamado \"Gama\".");
    EXPECT_EQ(avisos[1].Texto, "O nome do grupo nao pode ser vazio.");
    EXPECT_EQ(form->CbGrupo->count(), 2);
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());

    // With a row selected the new group gets it.
    const std::string cpf = LinhasDaGrade(*form->Grades[2]).front()->Cpf.Digitos;
    Selecionar(*form, cpf);
    form->AoClicarCriarGrupo();
    ASSERT_EQ(form->CbGrupo->count(), 3);
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(1)), "Beta (1)");
    // The combo is sorted by name, so "Beta", although created later, pushes "Gama" from position
    // 1 to 2.
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(2)), "Gama (0)");
    EXPECT_EQ(form->CbGrupo->currentIndex(), 0);
    EXPECT_EQ(form->Grades[2]->TextoDaCelula(0, 4), "Beta");
    // The row stays chosen, so a second group made at once gets it too.
    ASSERT_NE(form->LinhaSelecionada(), nullptr);
    EXPECT_EQ(form->LinhaSelecionada()->Cpf.Digitos, cpf);

    // With "Gama" chosen, a group whose name sorts first keeps the combo at
    // its position, which now shows "Beta", and the tabs follow at once.
    form->CbGrupo->setCurrentIndex(2);
    // "Gama" has no members, so no row is shown and none is selected. That is why "Alfa" is then
    // created with 0 members.
    EXPECT_EQ(form->ContarVisiveis(), 0);
    dialogos->RespostasTexto = {std::string("Alfa")};
    form->AoClicarCriarGrupo();
    ASSERT_EQ(form->CbGrupo->count(), 4);
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(1)), "Alfa (0)");
    EXPECT_EQ(form->CbGrupo->currentIndex(), 2);
    EXPECT_EQ(DeQt(form->CbGrupo->currentText()), "Beta (1)");
    // The combo has one extra item at the top, so index 2 corresponds to element 1 of the
    // repository's list.
    EXPECT_EQ(form->GrupoEscolhido(), form->Relacao().Grupos().Grupos()[1].Id);
    EXPECT_EQ(Contagens(*form), (std::vector<int>{0, 0, 1}));

    // The group menu: a check mark for each group of the selected row, then
    // "Criar grupo...".
    Selecionar(*form, cpf);
    form->AoClicarAgrupar();
    EXPECT_EQ(Textos(*form->MenuGrupos),
              (std::vector<std::string>{"Alfa", "Beta", "Gama", "-", "Criar grupo..."}));
    std::vector<bool> marcados;
    // Separators and the command at the end are read too and are never checked, so the five values
    // line up with the five texts above.
    for (QAction* a : form->MenuGrupos->actions()) marcados.push_back(a->isChecked());
    EXPECT_EQ(marcados, (std::vector<bool>{false, true, false, false, false}));

    // Taking the row out of the chosen group removes it from every tab and
    // its count drops.
    form->MenuGrupos->actions()[1]->trigger();
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(2)), "Beta (0)");
    EXPECT_EQ(form->CbGrupo->currentIndex(), 2);
    EXPECT_EQ(form->ContarVisiveis(), 0);
    EXPECT_EQ(form->LinhaSelecionada(), nullptr);

    // Putting it into "Gama" from the menu.
    form->CbGrupo->setCurrentIndex(0);
    Selecionar(*form, cpf);
    // The menu describes the row selected when it was built, so it is built again after the change
    // before position 2, "Gama", is used.
    form->MontarMenuGrupos();
    form->MenuGrupos->actions()[2]->trigger();
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(3)), "Gama (1)");
    // Only "Gama" appears in the cell, which shows that the earlier removal from "Beta" was saved.
    EXPECT_EQ(form->Grades[2]->TextoDaCelula(0, 4), "Gama");
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());
}

TEST_F(FormRelacao, MenusSemLinhaESemGrupos) {
    Gerar(6, false);
    const auto form = Abrir();
    form->AoClicarAgrupar();
    form->AoClicarRelatorios();
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Informar);
    // Each command reports the missing row with its own text, in the order in which they were
    // called.
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].Texto, "Selecione um contribuinte na lista para escolher os grupos dele.");
    EXPECT_EQ(avisos[1].Texto, "Selecione um contribuinte na lista para gerar o relatorio.");
    EXPECT_EQ(avisos[1].Legenda, "Quenvar");

    Selecionar(*form, form->Relacao().Linhas().front().Cpf.Digitos);
    form->AoClicarAgrupar();
    EXPECT_EQ(Textos(*form->MenuGrupos),
              (std::vector<std::string>{"Nenhum grupo criado ainda", "-", "Criar grupo..."}));
    // The first entry is a notice and not a command, so it cannot be clicked.
    EXPECT_FALSE(form->MenuGrupos->actions()[0]->isEnabled());
    form->AoClicarRelatorios();
    // Still the two notices from before: with a row selected both commands build their menus and
    // ask nothing.
    EXPECT_EQ(dialogos->Chamadas.size(), 2u);

    // "Criar grupo..." of the menu asks the name.
    dialogos->RespostasTexto = {std::string("Familia")};
    form->MenuGrupos->actions()[2]->trigger();
    // The row was still selected, so the group starts with one member instead of none.
    EXPECT_EQ(DeQt(form->CbGrupo->itemText(1)), "Familia (1)");
}

// ---- Reports ----

TEST_F(FormRelacao, RelatorioGeradoEPerguntaSeAbre) {
    Gerar(12);
    const auto form = Abrir();
    const TDeclaranteGerado& lida = DoCaso(TCasoGerado::cgLida);
    const fs::path pdf = PastaRelatorios() / ("evolucao-patrimonial-" + lida.Cpf + "-2025.pdf");

    // Nothing without a row.
    form->GerarRelatorio(TTipoRelatorio::trCaixa);
    form->ImprimirOsTres();
    EXPECT_TRUE(dialogos->Chamadas.empty());

    Selecionar(*form, lida.Cpf);
    // Two questions are answered: yes for the first report, which opens it, and no for the second.
    dialogos->RespostasPerguntar = {true, false};
    form->MenuRelatorios->actions()[1]->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Perguntar);
    EXPECT_EQ(dialogos->Chamadas[0].Texto,
              "Relatorio gerado em:\r\n" + pdf.string() +
                  "\r\n\r\nDeseja abrir agora? Use Ctrl+P no visualizador para imprimir.");
    EXPECT_TRUE(fs::is_regular_file(pdf));
    EXPECT_EQ(shell->Abertos, (std::vector<std::string>{pdf.string()}));

    // No: nothing is opened. The row menu's items do the same.
    Selecionar(*form, lida.Cpf);
    // In the row menu position 2 is "Analise de caixa", after "Abrir contribuinte" and a
    // separator. The report menu has neither, so the same report is at 0 there.
    form->MenuLinha->actions()[2]->trigger();
    EXPECT_TRUE(fs::is_regular_file(PastaRelatorios() / ("analise-caixa-" + lida.Cpf + "-2025.pdf")));
    EXPECT_EQ(dialogos->Chamadas.size(), 2u);
    // The second file was written but not opened, so the list of opened files still holds only the
    // first.
    EXPECT_EQ(shell->Abertos.size(), 1u);

    // A declaration that cannot be loaded: the service's message and
    // detail, and no question.
    const TDeclaranteGerado& semArquivo = DoCaso(TCasoGerado::cgSemArquivo);
    Selecionar(*form, semArquivo.Cpf);
    form->MenuRelatorios->actions()[2]->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 3u);
    EXPECT_EQ(dialogos->Chamadas[2].Tipo, TTipoDialogo::Informar);
    EXPECT_FALSE(dialogos->Chamadas[2].Ampulheta);
    fs::path caminho;
    TErroDominio erro;
    // The service is run directly on the same declarant to obtain the expected message and detail,
    // so the window is checked for passing both on unchanged.
    ASSERT_FALSE(TServicoRelatorios(std::make_shared<TFileSystemWindows>())
                     .Gerar(TTipoRelatorio::trPreparacao, semArquivo.Nome, TCpf::DeTexto(semArquivo.Cpf),
                            2025, caminho, erro));
    EXPECT_EQ(erro.Codigo, "E-REL-001");
    EXPECT_EQ(dialogos->Chamadas[2].Texto, erro.Mensagem + "\r\n\r\n" + erro.Detalhe);
    EXPECT_EQ(shell->Abertos.size(), 1u);
}

TEST_F(FormRelacao, ImprimirOsTres) {
    Gerar(12);
    const auto form = Abrir();
    const TDeclaranteGerado& lida = DoCaso(TCasoGerado::cgLida);
    const std::string fim = "-" + lida.Cpf + "-2025.pdf";
    // Position 4 comes after three reports and a separator. The tag is checked next, so a change
    // in the menu's order fails here instead of running another command.
    QAction* imprimir = form->MenuRelatorios->actions()[4];
    ASSERT_EQ(imprimir->data().toInt(), -1);

    // No printer: a message, nothing written.
    shell->Impressora = false;
    Selecionar(*form, lida.Cpf);
    imprimir->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto,
              "Nenhuma impressora instalada neste computador.\r\n\r\nEscolha um relatorio no menu para gerar "
              "o PDF.");
    // The printer is looked for before any report is generated, so not even the folder exists yet.
    EXPECT_FALSE(fs::exists(PastaRelatorios()));

    // Every report printed, in order.
    shell->Impressora = true;
    Selecionar(*form, lida.Cpf);
    imprimir->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[1].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(dialogos->Chamadas[1].Texto,
              "3 relatorios de " + lida.Nome + " enviados para a impressora padrao.");
    // The order is compared as well: cash, assets, preparation.
    EXPECT_EQ(shell->Impressos, (std::vector<fs::path>{PastaRelatorios() / ("analise-caixa" + fim),
                                                       PastaRelatorios() / ("evolucao-patrimonial" + fim),
                                                       PastaRelatorios() / ("preparacao" + fim)}));

    // The cash report cannot be written: the other two are printed and the
    // box counts them alone.
    fs::remove(PastaRelatorios() / ("analise-caixa" + fim));
    // A folder takes the name of the report, and the entry inside keeps it from being removed as
    // empty, so the file cannot be written. The other two reports do not depend on it.
    fs::create_directories(PastaRelatorios() / ("analise-caixa" + fim) / "dentro");
    shell->Impressos.clear();
    Selecionar(*form, lida.Cpf);
    imprimir->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 3u);
    // The printed number is compared with the reports generated, 2 of 2, so the text is the
    // ordinary one and not the "2 de 3" warning.
    EXPECT_EQ(dialogos->Chamadas[2].Texto,
              "2 relatorios de " + lida.Nome + " enviados para a impressora padrao.");
    EXPECT_EQ(shell->Impressos.size(), 2u);

    // The printer refuses them all: offer the reports folder.
    shell->ImprimirResponde = false;
    // The single answer accepts the offer, which must open the folder and none of the files.
    dialogos->RespostasPerguntar = {true};
    Selecionar(*form, lida.Cpf);
    imprimir->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 4u);
    EXPECT_EQ(dialogos->Chamadas[3].Tipo, TTipoDialogo::Perguntar);
    EXPECT_EQ(
        dialogos->Chamadas[3].Texto,
        "Os relatorios foram gerados, mas o Windows nao conseguiu envia-los direto para a impressora.\r\n\r\n"
        "Deseja abrir a pasta para imprimir pelo visualizador?");
    // This is the only entry in the list, because none of the earlier print runs opened anything.
    EXPECT_EQ(shell->Abertos, (std::vector<std::string>{(PastaRelatorios() / "").string()}));

    // No declaration: the service's failure, nothing printed.
    shell->Impressos.clear();
    Selecionar(*form, DoCaso(TCasoGerado::cgSemArquivo).Cpf);
    imprimir->trigger();
    ASSERT_EQ(dialogos->Chamadas.size(), 5u);
    EXPECT_EQ(dialogos->Chamadas[4].Tipo, TTipoDialogo::Informar);
    std::vector<fs::path> escritos;
    TErroDominio erro;
    const TDeclaranteGerado& semArquivo = DoCaso(TCasoGerado::cgSemArquivo);
    // GerarTodos is called directly for the same declarant, and the text built from its error must
    // match the message box.
    ASSERT_FALSE(TServicoRelatorios(std::make_shared<TFileSystemWindows>())
                     .GerarTodos(semArquivo.Nome, 2025, TCpf::DeTexto(semArquivo.Cpf), escritos, erro));
    EXPECT_EQ(dialogos->Chamadas[4].Texto, erro.Mensagem + "\r\n\r\n" + erro.Detalhe);
    EXPECT_TRUE(shell->Impressos.empty());
}

// ---- Texts of the report commands ----

TEST(RelacaoLogica, AvisoDaImpressao) {
    struct Caso {
        int impressos, gerados;
        TTipoAvisoImpressao tipo;
        const char* texto;
    };
    // The two numbers alone choose the kind of notice: equal gives plain information, fewer
    // printed than generated gives a warning with both numbers, and none printed asks about
    // opening the folder. The name appears only in the first kind.
    const Caso casos[] = {
        {3, 3, TTipoAvisoImpressao::taInformar, "3 relatorios de ANA enviados para a impressora padrao."},
        {1, 1, TTipoAvisoImpressao::taInformar, "1 relatorios de ANA enviados para a impressora padrao."},
        {2, 3, TTipoAvisoImpressao::taAvisar, "2 de 3 relatorios foram enviados para a impressora."},
        {0, 2, TTipoAvisoImpressao::taPerguntarPasta,
         "Os relatorios foram gerados, mas o Windows nao conseguiu envia-los direto para a "
         "impressora.\r\n\r\n"
         "Deseja abrir a pasta para imprimir pelo visualizador?"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.impressos) + "/" + std::to_string(c.gerados));
        const TAvisoImpressao aviso = AvisoDaImpressao(c.impressos, c.gerados, "ANA");
        EXPECT_EQ(aviso.Tipo, c.tipo);
        EXPECT_EQ(aviso.Texto, c.texto);
    }
    TErroDominio erro;
    erro.Mensagem = "Falhou.";
    erro.Detalhe = "Por isto.";
    // Message and detail are joined by a blank line with Windows line ends; the window tests build
    // the same shape by hand.
    EXPECT_EQ(TextoFalhaRelatorio(erro), "Falhou.\r\n\r\nPor isto.");
    // The path is placed in the text exactly as given, so a plain string is enough and no file has
    // to exist.
    EXPECT_EQ(PerguntaAbrirRelatorio("/tmp/r.pdf"),
              "Relatorio gerado em:\r\n/tmp/r.pdf\r\n\r\nDeseja abrir agora? Use Ctrl+P no visualizador para "
              "imprimir.");
}

}  // namespace
}  // namespace quenvar
