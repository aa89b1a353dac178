/*
 * Drives the dialog that creates a marcacao the way a user does: text goes into its public
 * controls, a button or key confirms or cancels, and the accessors give the values back. The
 * message box and the shell are replaced by recording objects, declared ahead of the action they
 * must catch, so a test can count what was shown or opened. Confirming checks the title first and
 * the deadline second, and a refusal shows one message, keeps the dialog open and moves the focus.
 * The expected captions and messages are written out in full, so a change of wording in the window
 * must be made here too.
 */
#include "ui/marcacao.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>

#include "dialogos_falsos.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

const char* const kSemTitulo =
    "Escreva o que falta. E este texto que aparece na lista de pendencias, e uma marcacao sem titulo nao diz "
    "nada a quem for revisar depois.";
// The escapes are the UTF-8 bytes of a long dash. The space after them is needed: a hex escape
// takes in every hex digit that follows it.
const char* const kPrazoInvalido =
    "O prazo precisa estar no formato dd/mm/aaaa \xE2\x80\x94 por exemplo 30/04/2026. Deixe em branco se nao "
    "houver prazo.";
const char* const kPrazoForaDaFaixa = "Prazo: informe uma data de 01/01/2000 a 31/12/2100.";

// Delivers the press at once and to that widget, whether or not its window is active. sendEvent
// does not take ownership, so the event can live on the stack; no release follows.
void Teclar(QWidget* alvo, int tecla) {
    QKeyEvent aperto(QEvent::KeyPress, tecla, Qt::NoModifier);
    QApplication::sendEvent(alvo, &aperto);
}

TEST(FormMarcacao, MontaODialogoComALinhaDeAjuda) {
    const auto dlg = TFormMarcacao::Criar(nullptr, "MARIA DA SILVA \xC2\xB7 exercicio 2025");
    EXPECT_EQ(DeQt(dlg->windowTitle()), "Nova marcacao");
    EXPECT_EQ(dlg->size(), QSize(560, 430));
    EXPECT_EQ(DeQt(dlg->LblAjuda->text()), "MARIA DA SILVA \xC2\xB7 exercicio 2025");
    EXPECT_TRUE(dlg->LblAjuda->font().bold());
    EXPECT_EQ(DeQt(dlg->LblTitulo->text()), "O que falta (obrigatorio)");
    EXPECT_EQ(DeQt(dlg->EdTitulo->placeholderText()), "Aguardando o informe de rendimentos do banco");
    EXPECT_EQ(DeQt(dlg->LblPrazo->text()), "Prazo (dd/mm/aaaa)");
    ASSERT_EQ(dlg->CbSeveridade->count(), 3);
    EXPECT_EQ(DeQt(dlg->CbSeveridade->itemText(0)), "Impeditiva \xE2\x80\x94 nao transmitir assim");
    EXPECT_EQ(DeQt(dlg->CbSeveridade->itemText(1)), "Atencao \xE2\x80\x94 revisar antes");
    EXPECT_EQ(DeQt(dlg->CbSeveridade->itemText(2)), "Informacao \xE2\x80\x94 so anotar");
    EXPECT_EQ(DeQt(dlg->BtnOk->text()), "Criar");
    EXPECT_TRUE(dlg->BtnOk->isDefault());
    EXPECT_EQ(DeQt(dlg->BtnCancelar->text()), "Cancelar");
    EXPECT_EQ(dlg->palette().color(QPalette::Window), dlg->Paleta.Fundo);
    EXPECT_EQ(dlg->LblTitulo->palette().color(QPalette::WindowText), dlg->Paleta.TextoSecundario);
    EXPECT_EQ(dlg->MemoDetalhe->palette().color(QPalette::Base), dlg->Paleta.Superficie);
    // grab paints the dialog without showing it. The pixmap is measured in device pixels, so the
    // equality with 560 x 430 holds at a pixel ratio of 1.
    const QPixmap quadro = dlg->grab();
    EXPECT_EQ(quadro.size(), QSize(560, 430));
    // The picture is a by-product for looking at: it is written only when the variable is set, and
    // no expectation depends on it.
    if (const char* destino = std::getenv("QUENVAR_QUADROS"))
        quadro.save(QString::fromUtf8(destino) + "/marcacao.png");

    // Untouched, the values are empty, the severity is attention and there
    // is no deadline.
    EXPECT_EQ(dlg->Titulo(), "");
    EXPECT_EQ(dlg->Detalhe(), "");
    EXPECT_EQ(dlg->Severidade(), TSeveridade::svAtencao);
    // Starts from a value instead of an empty date, so a Prazo that left its argument untouched
    // would show.
    TDataHora prazo = TDataHora::De(1);
    dlg->Prazo(prazo);
    EXPECT_FALSE(prazo.Informada);
}

TEST(FormMarcacao, SeveridadePorItem) {
    // The index -1 is a combo box with nothing selected; it falls back to attention, the same
    // severity an untouched dialog gives.
    const std::pair<int, TSeveridade> casos[] = {{0, TSeveridade::svImpeditiva},
                                                 {1, TSeveridade::svAtencao},
                                                 {2, TSeveridade::svInformacao},
                                                 {-1, TSeveridade::svAtencao}};
    TFormMarcacao dlg("ajuda");
    for (const auto& [item, severidade] : casos) {
        SCOPED_TRACE(item);
        EXPECT_EQ(SeveridadeDoItem(item), severidade);
        dlg.CbSeveridade->setCurrentIndex(item);
        EXPECT_EQ(dlg.Severidade(), severidade);
    }
}

TEST(FormMarcacao, TextosPerdemBrancosEControlesDasPontas) {
    TFormMarcacao dlg("ajuda");
    // The tab and the control character 0x01 go together with the blanks, from both ends; the
    // blanks between the words stay.
    dlg.EdTitulo->setText(ParaQt(" \tFalta o informe do banco\x01 "));
    dlg.EdResponsavel->setText(ParaQt("  Jo\xC3\xA3o "));
    // Only the ends are trimmed: the break between the two lines survives, and is read back as CR
    // LF although the box holds a single LF.
    dlg.MemoDetalhe->setPlainText(ParaQt("\n  Banco X\nconta 123  \n\n"));
    EXPECT_EQ(dlg.Titulo(), "Falta o informe do banco");
    EXPECT_EQ(dlg.Responsavel(), "Jo\xC3\xA3o");
    EXPECT_EQ(dlg.Detalhe(), "Banco X\r\nconta 123");
}

// What "Criar" does for each title and deadline: the box shown (none when
// accepted), the control given the focus, and the deadline read afterwards.
TEST(FormMarcacao, ConfirmarValidaTituloEPrazo) {
    struct Caso {
        const char* titulo;
        const char* prazo;
        const char* mensagem;  // nullptr: accepted
        int dia, mes, ano;     // the deadline read; 0: absent
    };
    // A deadline of blanks counts as absent, but the bare slashes of an unfilled date are an
    // error. Dashes are accepted and the day comes first: 01-05-2026 is the first of May. With an
    // empty title and 31/02/2026 only the title is reported, since it is checked first.
    const Caso casos[] = {
        {"Falta o informe", "", nullptr, 0, 0, 0},
        {"Falta o informe", " \t ", nullptr, 0, 0, 0},
        {"Falta o informe", " 30/04/2026 ", nullptr, 30, 4, 2026},
        {"Falta o informe", "01-05-2026", nullptr, 1, 5, 2026},
        {"Falta o informe", "31/02/2026", kPrazoInvalido, 0, 0, 0},
        {"Falta o informe", "amanha", kPrazoInvalido, 0, 0, 0},
        {"Falta o informe", "  /  /    ", kPrazoInvalido, 0, 0, 0},
        // A deadline outside 2000 to 2100 is a typing slip, never a date to chase.
        {"Falta o informe", "01/01/1900", kPrazoForaDaFaixa, 0, 0, 0},
        {"Falta o informe", "01/01/2101", kPrazoForaDaFaixa, 0, 0, 0},
        {"Falta o informe", "31/12/2100", nullptr, 31, 12, 2100},
        {"", "30/04/2026", kSemTitulo, 30, 4, 2026},
        {"  \t ", "", kSemTitulo, 0, 0, 0},
        {"", "31/02/2026", kSemTitulo, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("[") + c.titulo + "] [" + c.prazo + "]");
        // A new recorder for each case, so the counts below start from zero.
        TDialogosDeTeste dialogos;
        TFormMarcacao dlg("ajuda");
        dlg.EdTitulo->setText(ParaQt(c.titulo));
        dlg.EdPrazo->setText(ParaQt(c.prazo));
        // Puts the focus on neither text box, so that finding it on one of them later proves
        // AoConfirmar moved it.
        dlg.BtnOk->setFocus();
        dlg.AoConfirmar();
        if (!c.mensagem) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(dialogos->Chamadas.empty());
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Rejected);  // still open: no result yet
            ASSERT_EQ(dialogos->Chamadas.size(), 1u);
            EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
            EXPECT_EQ(dialogos->Chamadas[0].Texto, c.mensagem);
            EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Quenvar");
            // The messages are compared by address, not by text, so the table must use the
            // constant kSemTitulo itself. focusWidget of the dialog works without showing it: it
            // is the child that has, or would get, the focus.
            EXPECT_EQ(dlg.focusWidget(), c.mensagem == kSemTitulo ? static_cast<QWidget*>(dlg.EdTitulo)
                                                                  : static_cast<QWidget*>(dlg.EdPrazo));
        }
        // The deadline is read whatever the confirmation said: an empty title with 30/04/2026
        // still gives that date, while a refused deadline reads as empty. DeCampos takes year,
        // month, day, the reverse of the table's order.
        TDataHora prazo;
        dlg.Prazo(prazo);
        EXPECT_EQ(prazo, c.dia ? TDataHora::DeCampos(c.ano, c.mes, c.dia) : TDataHora::Vazia());
    }
}

TEST(FormMarcacao, EnterConfirmaEscECancelarFecham) {
    TDialogosDeTeste dialogos;
    {
        // Enter presses "Criar", which still validates.
        TFormMarcacao dlg("ajuda");
        // QDialog turns Enter into a click only on a default button that is visible, so the dialog
        // must be shown first.
        dlg.show();
        Teclar(&dlg, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Informar).size(), 1u);
        dlg.EdTitulo->setText("Conferir aluguel");
        Teclar(&dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    {
        TFormMarcacao dlg("ajuda");
        dlg.EdTitulo->setText("Conferir aluguel");
        dlg.show();
        Teclar(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    {
        TFormMarcacao dlg("ajuda");
        dlg.EdTitulo->setText("Conferir aluguel");
        dlg.show();
        dlg.BtnCancelar->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // The one message is that of the first Enter, with no title. Escape and Cancelar closed a
    // dialog with a typed title without asking anything.
    EXPECT_EQ(dialogos->Chamadas.size(), 1u);
}

TEST(FormMarcacao, F1AbreAAjudaEmPendencias) {
    TDialogosDeTeste dialogos;
    TShellDeTeste shell;
    TFormMarcacao dlg("ajuda");
    // The page next to the program opens at the topic "pendencias".
    teste::TAmbientePgd ambiente;
    teste::Escrever(ambiente.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // The empty last part leaves a separator at the end of the folder's path.
    shell->Pasta = ambiente.Raiz() / "programa" / "";
    // The key goes to a text box and not to the dialog, so the help must also answer while a field
    // is being typed in.
    Teclar(dlg.EdTitulo, Qt::Key_F1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    const std::string& url = shell->Abertos[0];
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    // Only the two ends of the address are compared, because the middle is the path of the
    // temporary folder.
    EXPECT_EQ(url.substr(url.size() - std::string("ajuda.html#pendencias").size()), "ajuda.html#pendencias");
    EXPECT_TRUE(dialogos->Chamadas.empty());
}

}  // namespace
}  // namespace quenvar
