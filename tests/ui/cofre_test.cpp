/*
 * Runs the backup vault window, TFormCofre, through complete user actions and compares the visible
 * result with what lands on disk, in the keychain or on the fake platform. A test prepares files
 * and settings, opens the window with Abrir, queues the answers the user would give in dialogos,
 * and then calls a handler such as AoFazerBackup or AoRestaurar. The boxes raised are logged in
 * Chamadas, so their kinds, texts and order can be checked together with the folder contents,
 * http->Pedidos and shell->Abertos. Order matters: cloud settings go in before the window opens,
 * the vault is configured before a backup or restore, and answers are queued before the handler
 * that takes them.
 */
#include "ui/cofre.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apoio/cripto_rapida.hpp"
#include "apoio/http_falso.hpp"
#include "cofre/arquivo.hpp"
#include "cofre/backup_declaracao.hpp"
#include "cripto/openssl.hpp"
#include "dialogos_falsos.hpp"
#include "pagina_ajuda.hpp"
#include "gerador/gerador.hpp"
#include "infra/config.hpp"
#include "infra/falha_escrita.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

const char* const CpfA = "12345678909";  // transmitted: two files and two receipts
const char* const CpfB = "98765432100";  // in progress: one file, ten zeros for a receipt
// SetUp writes no file for this CPF, which makes it the way to reach the branches that find
// nothing to copy or send.
const char* const CpfSemArquivos = "11144477735";
const char* const Senha = "senha forte";
// Kept as a std::string because expected texts are built by joining literals to it with +, and two
// char pointers cannot be added.
const std::string Travessao = "\xE2\x80\x94";

// The fixed clock given to the window and the keychain. Noon on 1 June 2025 is what makes exact
// texts such as "2025-06-01T12:00:00", "01/06/2025 12:00" and "Cofre configurado em 01/06/2025"
// possible in the checks.
double Momento() {
    return TDataHora::DeCampos(2025, 6, 1, 12).Valor;
}

using teste::TCriptoRapida;

// Names come back sorted because directory_iterator gives no fixed order. The order is by byte, so
// ".DEC" and ".REC" come before ".xml". A folder that does not exist gives the same empty list as
// an empty one.
std::vector<std::string> NomesNaPasta(const fs::path& pasta) {
    std::vector<std::string> nomes;
    if (!fs::exists(pasta)) return nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// Opened in binary mode so that encrypted bytes are not changed by newline translation. A file
// that cannot be opened yields an empty vector, not an exception.
TBytes LerBytes(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

std::string Texto(const QLabel* l) {
    return DeQt(l->text());
}

// A home with exercise 2025 of the declaration program installed (taxpayers
// A and B, and receipts of others that must never be taken), a scripted
// dialogue layer, a desktop that starts nothing and a fake platform.
class FormCofre : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the 2025 program is installed, which is why the other four rows of the grid are
        // expected to have no data.
        raiz = teste::CriarPastaPgd(ambiente.Home() / "ProgramasRFB", "IRPF2025");
        const fs::path dados = raiz / "aplicacao" / "dados";
        teste::Escrever(dados / "iddeclaracoes.xml",
                        std::string("<classe>") + "<item cpf=\"" + CpfA +
                            "\" nome=\"Ana\" exercicio=\"2025\" numReciboTransmitido=\"1234567890\"/>" +
                            "<item cpf=\"" + CpfB +
                            "\" nome=\"Bruno\" exercicio=\"2025\" numReciboTransmitido=\"0000000000\"/>" +
                            "</classe>");
        // Taxpayer A's backup is these two files plus the two receipts for 2025 written below,
        // four in total. Many tests rely on that count, so a file added here changes their
        // expected messages.
        teste::Escrever(dados / CpfA / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.DEC"), "declaracao A");
        teste::Escrever(dados / CpfA / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.xml"), "<xml A/>");
        // Taxpayer B has this single file, so B's backups are expected to hold 1 file and no
        // receipt.
        teste::Escrever(dados / CpfB / (std::string(CpfB) + "-IRPF-A-2025-2024-ORIGI.xml"), "<xml B/>");
        const fs::path trans = raiz / "transmitidas";
        teste::Escrever(trans / (std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.REC"), "recibo A");
        teste::Escrever(trans / (std::string(CpfA) + "-IRPF-A-2025-2024-RETIF.REC"), "recibo A retificadora");
        // Right CPF but another year: it must stay out of the 2025 backup, or A's count would be 5
        // instead of 4.
        teste::Escrever(trans / (std::string(CpfA) + "-IRPF-A-2024-2023-ORIGI.REC"), "recibo de outro ano");
        // The name starts with B's CPF but goes on with an X before the hyphen. Matching the CPF
        // as a bare prefix would take it and raise B's count from 1 to 2.
        teste::Escrever(trans / (std::string(CpfB) + "X-IRPF-A-2025-2024-ORIGI.REC"), "recibo de outro CPF");
        destino = ambiente.Raiz() / "destino";
        fs::create_directories(destino);
    }

    // Writes the settings to the same store the window is built on, and is called before Abrir in
    // the tests that use it. With plataforma false nothing is written about the platform, so one
    // set earlier stays; a loop that needs it gone must blank config.ini first.
    void Nuvem(bool ligada, bool plataforma = true) {
        TConfigApp config(ambiente.Armazem());
        config.DefinirBackupNaNuvem(ligada);
        if (plataforma) config.DefinirPlataforma("https://plataforma.exemplo", "chave-123", "Escritorio");
    }

    // Builds the window on the fixture's store, fake platform and fast crypto, with a file system
    // that a test can replace. The name shown is "Ana Souza" whatever the CPF, so texts with the
    // name do not tell taxpayers apart. A damaged keychain makes this call throw.
    std::unique_ptr<TFormCofre> Abrir(
        const char* cpf = CpfA, int exercicio = 2025,
        std::shared_ptr<IFileSystem> sistema = std::make_shared<TFileSystemWindows>()) {
        auto form = TFormCofre::Criar(
            nullptr, teste::RaizDeTeste(ambiente.Armazem(), http, std::move(sistema), cripto),
            TCpf::DeTexto(cpf), "Ana Souza", exercicio);
        // The clock is replaced after creation, so dates taken by later actions of the window are
        // fixed.
        form->Relogio = Momento;
        return form;
    }

    // The window with the vault set up under Senha; returns the recovery code.
    std::string Configurar(TFormCofre& form) {
        // Goes straight to the keychain and raises no dialogue, leaving the queues and Chamadas
        // untouched. The returned code is the caller's one chance to keep it, since the window
        // does not display it on this path.
        const std::string codigo = form.Chaveiro().Configurar(Senha, Momento());
        // The keychain changed behind the window's back; without this call the buttons would still
        // show the unconfigured state.
        form.AtualizarEstado();
        return codigo;
    }

    // A backup of taxpayer A's 2025 declaration written into destino.
    fs::path FazerBackup(TFormCofre& form) {
        // The answers follow the order of the dialogues: destination folder, vault password, then
        // No to opening the folder. The vault must already be configured under Senha. The No keeps
        // shell->Abertos unchanged for the test that follows.
        dialogos->RespostasArquivo.push_back(destino.string());
        dialogos->RespostasTexto.push_back(std::string(Senha));
        dialogos->RespostasPerguntar.push_back(false);
        form.AoFazerBackup();
        // Forgets the boxes of this backup so that callers can count and index those of the action
        // they are testing from zero.
        dialogos->Chamadas.clear();
        return destino / (std::string("Quenvar-") + CpfA + "-2025.qnvb");
    }

    teste::TAmbientePgd ambiente;
    TDialogosDeTeste dialogos;
    TShellDeTeste shell;
    // Shared by the window and by the direct calls to TCofreArquivo and RestaurarBackup, so a test
    // reads a backup with the same crypto that wrote it.
    std::shared_ptr<TCriptoRapida> cripto = std::make_shared<TCriptoRapida>();
    // The platform answers 500 to anything not scripted.
    std::shared_ptr<teste::THttpFalso> http = [] {
        auto falso = std::make_shared<teste::THttpFalso>();
        falso->SemResposta.Status = 500;
        return falso;
    }();
    fs::path raiz;
    fs::path destino;
};

// ---- Grid and state ----

TEST_F(FormCofre, GradeMostraOsCincoExerciciosComSituacaoReciboEArquivos) {
    const auto form = Abrir();
    EXPECT_EQ(DeQt(form->windowTitle()), "Cofre de backup " + Travessao + " Ana Souza");
    ASSERT_EQ(form->Grade->topLevelItemCount(), 5);
    const std::vector<std::string> cabecalhos = {"Ano-base", "Exerc.", "Situacao", "Recibo",
                                                 "Arquivos que entram no backup"};
    // The column order is part of the check: the tests below read the situation from column 2, the
    // receipt from column 3 and the file count from column 4.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(DeQt(form->Grade->headerItem()->text(c)), cabecalhos[size_t(c)]);
    // Row i is exercise 2025 - i; only 2025 is installed.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QTreeWidgetItem* item = form->Grade->topLevelItem(i);
        // The base year is the year before the exercise: row 0 shows 2024 and 2025, row 3 shows
        // 2021 and 2022.
        EXPECT_EQ(DeQt(item->text(0)), std::to_string(2024 - i));
        EXPECT_EQ(DeQt(item->text(1)), std::to_string(2025 - i));
        if (i > 0) {
            EXPECT_EQ(DeQt(item->text(2)), "Sem dados neste computador");
            EXPECT_EQ(DeQt(item->text(3)), Travessao);
            EXPECT_EQ(DeQt(item->text(4)), "nenhum");
        }
    }
    // The hand-written XML does not parse, yet the four files still count.
    const QTreeWidgetItem* atual = form->Grade->topLevelItem(0);
    EXPECT_EQ(DeQt(atual->text(2)), "Arquivo ilegivel");
    // The receipt comes from numReciboTransmitido in iddeclaracoes.xml, so it is shown even though
    // the declaration's own XML cannot be read.
    EXPECT_EQ(DeQt(atual->text(3)), "1234567890");
    // The four are A's .DEC and .xml and the ORIGI and RETIF receipts of 2025. The receipt of 2024
    // and the one with the X in its name are left out.
    EXPECT_EQ(DeQt(atual->text(4)), "4 arquivo(s)");
    // The newest exercise is selected on opening. The backup and upload tests depend on it: they
    // call the handlers without choosing a row and expect 2025.
    EXPECT_TRUE(atual->isSelected());
    // At its designed size the columns fit the grid: no horizontal scroll bar.
    form->show();
    // The window has to be shown first, because isVisible is false for any child of a hidden
    // window and the check would then prove nothing.
    EXPECT_FALSE(form->Grade->horizontalScrollBar()->isVisible());
    form->hide();
    int exercicio = 0;
    EXPECT_TRUE(form->ExercicioSelecionado(exercicio));
    EXPECT_EQ(exercicio, 2025);
    // Row 3 is 2025 - 3 = 2022, which shows that the exercise is taken from the chosen row and not
    // from the first one.
    form->Grade->setCurrentItem(form->Grade->topLevelItem(3));
    EXPECT_TRUE(form->ExercicioSelecionado(exercicio));
    EXPECT_EQ(exercicio, 2022);
    // In Qt, clearSelection leaves the current item where it was, so the refusal below shows that
    // the window goes by the selection and not by the current row.
    form->Grade->clearSelection();
    EXPECT_FALSE(form->ExercicioSelecionado(exercicio));
    // One box in total: the two successful calls above raised none, and the refused one raised
    // exactly this.
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "Selecione o ano na lista.");
}

TEST_F(FormCofre, SituacoesDasDeclaracoesGeradas) {
    // Removes the hand-made installation so that the generator's files are the only ones in the
    // home folder.
    fs::remove_all(raiz);
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 30;
    // A fixed seed with a fixed number of taxpayers repeats the same set of cases on each run.
    // Changing either can drop a case and break the count of six at the end.
    opcoes.Semente = 7;
    const TResultadoGerador gerado = GerarInstalacoes(ambiente.Home() / "ProgramasRFB", opcoes);
    // Cases that depend on nothing but the kind of file. A declaration that was read (cgLida) is
    // absent because its situation depends on the receipt and is worked out in the loop. A kind of
    // case found in neither place is skipped.
    const std::map<TCasoGerado, std::string> esperado = {
        {TCasoGerado::cgVazia, "Declaracao em branco"},
        {TCasoGerado::cgSemArquivo, "Sem dados neste computador"},
        {TCasoGerado::cgXmlInvalido, "Arquivo ilegivel"},
        {TCasoGerado::cgIlegivel, "Arquivo em uso pelo PGD"},
    };
    std::set<std::string> vistos;
    for (const auto& d : gerado.Declarantes) {
        std::string situacao;
        if (d.Caso == TCasoGerado::cgLida)
            situacao = d.NumRecibo.empty() ? "Em elaboracao" : "Transmitida";
        else if (esperado.count(d.Caso))
            situacao = esperado.at(d.Caso);
        else
            continue;
        // One window per distinct situation is enough: the first taxpayer that shows it is tested
        // and later ones are passed over. The situation is recorded before the checks, so vistos
        // tells which ones were reached.
        if (!vistos.insert(situacao).second) continue;
        SCOPED_TRACE(d.Cpf + " " + NomeCasoGerado(d.Caso));
        // A file the user cannot read stands for one the declaration program holds locked.
        const auto form = Abrir(d.Cpf.c_str(), 2025, std::make_shared<teste::TFileSystemRegistrado>());
        const QTreeWidgetItem* item = form->Grade->topLevelItem(0);
        EXPECT_EQ(DeQt(item->text(2)), situacao);
        // The declaration program writes ten zeros for a declaration never
        // transmitted: no receipt.
        EXPECT_EQ(DeQt(item->text(3)), d.NumRecibo.empty() ? Travessao : d.NumRecibo);
        // The expected count comes from the same listing function the backup uses, run on the
        // plain file system and not on the one given to the window. A locked or unreadable
        // declaration must therefore still count its files.
        std::string recibo;
        const auto arquivos =
            ArquivosDaDeclaracao(std::make_shared<TFileSystemWindows>(), 2025, recibo, TCpf::DeTexto(d.Cpf));
        EXPECT_EQ(DeQt(item->text(4)),
                  arquivos.empty() ? std::string("nenhum") : std::to_string(arquivos.size()) + " arquivo(s)");
    }
    // Four situations from the table plus the two of a declaration that was read. Without this
    // count the loop could skip a situation the generator did not produce and still pass.
    EXPECT_EQ(vistos.size(), 6u);
}

TEST_F(FormCofre, CofreNaoConfiguradoSoPermiteConfigurarEFechar) {
    // One row per state of the cloud setting; largura is the designed window width, which grows
    // when the upload button appears.
    struct Caso {
        bool nuvem;
        bool nuvemVisivel;
        int largura;
    };
    // 48 + (12 + width) per visible button: 808 fits in 860; with the
    // upload button, 996 does not (or a little more, where a button is wider
    // than designed to show its whole text).
    const Caso casos[] = {{false, false, 860}, {true, true, 996}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nuvem);
        Nuvem(c.nuvem);
        const auto form = Abrir();
        EXPECT_EQ(Texto(form->LblEstado),
                  "O cofre ainda nao foi configurado nesta maquina. Comece por \"Configurar o cofre\".");
        EXPECT_EQ(DeQt(form->BtnConfigurar->text()), "Configurar o cofre...");
        EXPECT_TRUE(form->BtnConfigurar->isEnabled());
        EXPECT_TRUE(form->BtnFechar->isEnabled());
        EXPECT_FALSE(form->BtnBackup->isEnabled());
        EXPECT_FALSE(form->BtnRestaurar->isEnabled());
        EXPECT_FALSE(form->BtnTrocarSenha->isEnabled());
        EXPECT_FALSE(form->BtnNuvem->isEnabled());
        // isHidden tells whether the button itself was hidden. isVisible would be false here for
        // each button, because the window is not shown.
        EXPECT_EQ(!form->BtnNuvem->isHidden(), c.nuvemVisivel);
        int rodape = 48;
        // Adds up what the footer needs, counting direct children alone and leaving out hidden
        // buttons, since a hidden one takes no room.
        for (const QPushButton* b : form->Rodape->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (!b->isHidden()) rodape += 12 + b->width();
        // The window takes the larger of the two widths. With the designed buttons the first case
        // gives max(860, 808) = 860. In the second, buttons 6 pixels wider in total would give
        // 1002, and the window must be 1002 wide.
        EXPECT_EQ(form->width(), std::max(c.largura, rodape));
        EXPECT_EQ(form->minimumWidth(), std::max(c.largura, rodape));
        // Allows the footer to pass the design by 20 pixels at most. The max in the two checks
        // above would otherwise accept a footer of any width.
        EXPECT_LE(rodape - c.largura, 20);

        // The same window goes from unconfigured to configured without being reopened, so
        // AtualizarEstado has to refresh the buttons and the label.
        Configurar(*form);
        EXPECT_TRUE(form->BtnBackup->isEnabled());
        EXPECT_TRUE(form->BtnRestaurar->isEnabled());
        EXPECT_TRUE(form->BtnTrocarSenha->isEnabled());
        // Enabled follows the vault while visible follows the setting: in the first case this
        // button is enabled yet hidden.
        EXPECT_TRUE(form->BtnNuvem->isEnabled());
        EXPECT_EQ(DeQt(form->BtnConfigurar->text()), "Gerar novo codigo...");
        // The cloud sentence is appended after two spaces, and just when the setting is on.
        EXPECT_EQ(Texto(form->LblEstado),
                  std::string("Cofre configurado em 01/06/2025. Pronto para receber backups.") +
                      (c.nuvem ? "  Envio para a nuvem ligado em Configuracoes." : ""));
        // Empty content puts the keychain back to unconfigured, which the second round needs for
        // its opening checks. This differs from broken JSON, which makes Abrir throw.
        ambiente.Armazem()->Gravar("chaveiro.json", "");
    }
}

TEST_F(FormCofre, FecharEncerraComoCancelamentoEF1AbreAAjuda) {
    const auto form = Abrir();
    form->show();
    teste::Escrever(ambiente.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // The empty last component leaves a separator at the end of the folder.
    shell->Pasta = ambiente.Raiz() / "programa" / "";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to the grid and not to the window, because a child normally holds the focus
    // when the user presses F1, and help must open from there too.
    QApplication::sendEvent(form->Grade, &f1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    // Compares the last 16 characters, the length of "ajuda.html#cofre": the folder before them
    // changes with the test environment, while the anchor must lead to the vault's section.
    EXPECT_EQ(shell->Abertos[0].substr(shell->Abertos[0].size() - 16), "ajuda.html#cofre");
    // The page names the window's buttons as it shows them, in order.
    std::vector<std::string> botoes;
    for (QPushButton* b : {form->BtnConfigurar, form->BtnBackup, form->BtnNuvem, form->BtnRestaurar,
                           form->BtnTrocarSenha})
        botoes.push_back(DeQt(b->text()));
    // An empty result means the help section names the five buttons, so renaming one in the window
    // also requires editing the help page.
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("cofre"), botoes), "");
    // The window was shown at the start, so isVisible turning false is what proves that the click
    // closed it.
    form->BtnFechar->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormCofre, ChaveiroDanificadoNaoAbreAJanela) {
    // A damaged keychain is not an unconfigured one: the window does not
    // open and offer to configure the vault over it.
    ambiente.Armazem()->Gravar("chaveiro.json", "{ isto nao e json");
    EXPECT_THROW(Abrir(), ECripto);
    // rfind with position 0 is a "starts with" test: it looks at the beginning of the text alone.
    // The damaged content has to stay in the store so that it can still be recovered.
    EXPECT_EQ(ambiente.Armazem()->Ler("chaveiro.json").rfind("{ isto nao e json", 0), 0u);
    // The constructor or the factory may fail half way; no window may be left among Qt's top-level
    // widgets after the exception.
    const QWidgetList janelas = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(janelas.begin(), janelas.end(),
                             [](QWidget* w) { return qobject_cast<TFormCofre*>(w) != nullptr; }));
}

// A keychain whose password envelope is damaged still opens with the
// recovery code: the window opens, says so, offers only the restore, and the
// restore with the code works.
TEST_F(FormCofre, EnvelopeDaSenhaDanificadoAindaRestauraComOCodigo) {
    std::string codigo;
    fs::path arquivo;
    {
        // The inner block destroys this window before the keychain is edited, so the one opened
        // afterwards has to read the damaged content from the store.
        const auto form = Abrir();
        codigo = Configurar(*form);
        arquivo = FazerBackup(*form);
    }
    auto documento = nlohmann::json::parse(ambiente.Armazem()->Ler("chaveiro.json"));
    // One field of the password envelope is replaced and the JSON stays valid. That is what
    // separates this case from the previous test, where the whole document is unreadable and the
    // window does not open.
    documento["senha"]["cifrado"] = "00";
    ambiente.Armazem()->Gravar("chaveiro.json", documento.dump(2));

    const auto form = Abrir();
    EXPECT_EQ(Texto(form->LblEstado), "Chaveiro danificado " + Travessao +
                                          " restaure uma copia dele. Os backups ainda abrem com o codigo de "
                                          "recuperacao.");
    // Restoring stays enabled because the recovery code does not need the password envelope.
    // Configuring is disabled, since it could replace the keychain that still opens the existing
    // backups.
    EXPECT_TRUE(form->BtnRestaurar->isEnabled());
    EXPECT_FALSE(form->BtnConfigurar->isEnabled());
    EXPECT_FALSE(form->BtnBackup->isEnabled());
    EXPECT_FALSE(form->BtnTrocarSenha->isEnabled());

    const fs::path pasta = ambiente.Raiz() / "restaurado";
    fs::create_directories(pasta);
    dialogos->RespostasArquivo = {arquivo.string(), pasta.string()};
    // Continue with this backup, do not use the password, do not open the folder. The No in the
    // middle is what makes the window ask for the code.
    dialogos->RespostasPerguntar = {true, false, false};
    dialogos->RespostasTexto = {codigo};
    form->AoRestaurar();
    EXPECT_EQ(NomesNaPasta(pasta).size(), 4u);
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Avisar).empty());
}

// ---- Keychain commands ----

TEST_F(FormCofre, ConfigurarMostraOCodigoUmaVezEOCodigoAbreOCofre) {
    const auto form = Abrir();
    // The password and its repetition; they must match for the keychain to be created.
    dialogos->RespostasTexto = {std::string(Senha), std::string(Senha)};
    form->AoConfigurar();
    ASSERT_TRUE(form->Chaveiro().Configurado());
    const auto textos = dialogos->DoTipo(TTipoDialogo::PedirTexto);
    ASSERT_EQ(textos.size(), 2u);
    EXPECT_EQ(textos[0].Legenda, "Criar a senha do cofre");
    EXPECT_EQ(textos[0].Texto, "Senha do cofre:");
    EXPECT_TRUE(textos[0].Senha);
    EXPECT_EQ(textos[1].Legenda, "Criar a senha do cofre");
    EXPECT_EQ(textos[1].Texto, "Repita a senha:");
    EXPECT_TRUE(textos[1].Senha);

    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Codigo de recuperacao");
    const std::string& t = avisos[0].Texto;
    const std::string inicio = "ANOTE ESTE CODIGO E GUARDE FORA DO COMPUTADOR:\r\n\r\n        ";
    ASSERT_EQ(t.rfind(inicio, 0), 0u);
    // The code is whatever stands between the fixed opening and the next line break, so the test
    // does not depend on its length or format.
    const size_t fim = t.find("\r\n", inicio.size());
    const std::string codigo = t.substr(inicio.size(), fim - inicio.size());
    EXPECT_EQ(t.substr(fim),
              "\r\n\r\nEle e a UNICA forma de abrir os backups se voce perder a senha.\r\n\r\n"
              "Este codigo nao fica gravado em lugar nenhum e nao sera mostrado de novo. "
              "Perder a senha E o codigo significa perder os backups " +
                  Travessao +
                  " nem o Quenvar consegue abri-los, e e exatamente isso que impede que outra "
                  "pessoa os abra.");
    // Both ways of opening must give the same key. If they did not, a backup made with the
    // password could not be opened with the code just shown.
    EXPECT_EQ(form->Chaveiro().AbrirComCodigo(codigo), form->Chaveiro().AbrirComSenha(Senha));
    EXPECT_EQ(form->Chaveiro().CriadoEm(), "2025-06-01T12:00:00");
    EXPECT_EQ(DeQt(form->BtnConfigurar->text()), "Gerar novo codigo...");
}

// perguntas is the number of prompts expected before the window gives up, and a null aviso means
// it must give up without a word.
TEST_F(FormCofre, ConfigurarComSenhasDiferentesOuCanceladoNaoCriaNada) {
    struct Caso {
        const char* nome;
        std::vector<std::optional<std::string>> respostas;
        size_t perguntas;
        const char* aviso;
    };
    // The first case differs by one trailing space, so the passwords are compared as typed and not
    // trimmed. A blank or empty first answer ends the action after one prompt, just like a cancel,
    // and the repetition is not asked for.
    const Caso casos[] = {
        {"diferentes",
         {std::string(Senha), std::string("senha forte ")},
         2,
         "As duas senhas nao sao iguais. Nada foi criado \xE2\x80\x94 tente de novo."},
        {"so brancos", {std::string("   ")}, 1, nullptr},
        {"vazia", {std::string()}, 1, nullptr},
        {"cancelada", {std::nullopt}, 1, nullptr},
        {"repeticao cancelada", {std::string(Senha), std::nullopt}, 2, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->Chamadas.clear();
        dialogos->RespostasTexto.assign(c.respostas.begin(), c.respostas.end());
        const auto form = Abrir();
        form->AoConfigurar();
        EXPECT_FALSE(form->Chaveiro().Configurado());
        EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::PedirTexto).size(), c.perguntas);
        const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
        if (c.aviso) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_EQ(avisos[0].Texto, c.aviso);
        } else {
            EXPECT_TRUE(avisos.empty());
        }
        // Prompts and warnings must add up to the whole log, so a box of another kind would also
        // fail here.
        EXPECT_EQ(dialogos->Chamadas.size(), c.perguntas + avisos.size());
        EXPECT_FALSE(form->BtnBackup->isEnabled());
    }
}

TEST_F(FormCofre, NovoCodigoInvalidaOAnteriorSoComASenhaCerta) {
    const auto form = Abrir();
    const std::string antigo = Configurar(*form);
    const std::string pergunta =
        "Gerar um codigo de recuperacao novo invalida o anterior.\r\n\r\nFaca isso se o papel com o codigo "
        "se "
        "perdeu ou foi visto por alguem. Continuar?";

    // No: nothing asked, nothing changed.
    form->AoConfigurar();
    // No answer was queued and the action stops at the question, so an empty RespostasPerguntar
    // stands for No. Other tests use this to decline opening a folder.
    ASSERT_EQ(dialogos->Chamadas.size(), 1u);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, pergunta);

    // Wrong password: told so, the old code still opens.
    dialogos->Chamadas.clear();
    dialogos->RespostasPerguntar = {true};
    dialogos->RespostasTexto = {std::string("errada")};
    form->AoConfigurar();
    auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Texto, "A senha nao abre o cofre.");
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::PedirTexto)[0].Legenda, "Confirmar a senha do cofre");
    // Shows that the wrong password was refused before anything was replaced: the old code must
    // still open the vault after the warning.
    EXPECT_NO_THROW(form->Chaveiro().AbrirComCodigo(antigo));

    // Right password: a new code that opens, the old one no longer does.
    dialogos->Chamadas.clear();
    dialogos->RespostasPerguntar = {true};
    dialogos->RespostasTexto = {std::string(Senha)};
    form->AoConfigurar();
    avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Legenda, "Codigo de recuperacao");
    const std::string inicio = "ANOTE ESTE CODIGO E GUARDE FORA DO COMPUTADOR:\r\n\r\n        ";
    // Cuts the new code out of the message in the same way as the configuration test: from the end
    // of the fixed opening up to the next line break.
    const std::string novo =
        avisos[0].Texto.substr(inicio.size(), avisos[0].Texto.find("\r\n", inicio.size()) - inicio.size());
    EXPECT_NE(novo, antigo);
    EXPECT_NO_THROW(form->Chaveiro().AbrirComCodigo(novo));
    // The new code replaces the old one. If both opened the vault, a lost or seen paper would
    // remain usable, which is what the question promises to prevent.
    EXPECT_THROW(form->Chaveiro().AbrirComCodigo(antigo), ECriptoAutenticacao);
}

TEST_F(FormCofre, TrocarSenha) {
    // respostas also fixes how many prompts must appear, aviso and informacao are null when no
    // such box is expected, and senhaQueAbre is the password that must work afterwards.
    struct Caso {
        const char* nome;
        std::vector<std::optional<std::string>> respostas;
        const char* aviso;
        const char* informacao;
        const char* senhaQueAbre;
    };
    const char* const trocada =
        "Senha trocada.\r\n\r\nOs backups ja feitos continuam validos e NAO precisaram ser refeitos "
        "\xE2\x80\x94 "
        "eles abrem com a senha nova. O codigo de recuperacao tambem continua o mesmo.";
    // In "diferentes" the mismatch is reported before the current password is judged. In "atual
    // errada" the three prompts still appear, because the current password is checked after the
    // new one has been typed twice. A cancel at any of the three prompts ends the action silently.
    const Caso casos[] = {
        {"diferentes",
         {std::string(Senha), std::string("nova"), std::string("outra")},
         "As duas senhas nao sao iguais. Nada foi alterado.",
         nullptr,
         Senha},
        {"atual errada",
         {std::string("errada"), std::string("nova"), std::string("nova")},
         "A senha atual esta errada. Nada foi alterado.",
         nullptr,
         Senha},
        // The window leaves a blank new password to the keychain, which refuses it.
        {"nova em branco",
         {std::string(Senha), std::string("  "), std::string("  ")},
         "A senha do cofre nao pode ser vazia.",
         nullptr,
         Senha},
        {"atual cancelada", {std::nullopt}, nullptr, nullptr, Senha},
        {"nova cancelada", {std::string(Senha), std::nullopt}, nullptr, nullptr, Senha},
        {"repeticao cancelada",
         {std::string(Senha), std::string("nova"), std::nullopt},
         nullptr,
         nullptr,
         Senha},
        {"trocada", {std::string(Senha), std::string("nova"), std::string("nova")}, nullptr, trocada, "nova"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh keychain for each case, so that Senha is the current password again whatever the
        // previous case did.
        ambiente.Armazem()->Gravar("chaveiro.json", "");
        const auto form = Abrir();
        const std::string codigo = Configurar(*form);
        // Taken before the change, as the reference for what the vault must still open to.
        const TBytes mestra = form->Chaveiro().AbrirComCodigo(codigo);
        dialogos->Chamadas.clear();
        dialogos->RespostasTexto.assign(c.respostas.begin(), c.respostas.end());
        form->AoTrocarSenha();
        const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
        const auto infos = dialogos->DoTipo(TTipoDialogo::Informar);
        ASSERT_EQ(avisos.size(), c.aviso ? 1u : 0u);
        if (c.aviso) {
            EXPECT_EQ(avisos[0].Texto, c.aviso);
        }
        ASSERT_EQ(infos.size(), c.informacao ? 1u : 0u);
        if (c.informacao) {
            EXPECT_EQ(infos[0].Texto, c.informacao);
        }
        // The key itself must survive a change of password; just the way to reach it changes. This
        // is why backups already made stay readable, and why the recovery code checked on the next
        // line goes on working.
        EXPECT_EQ(form->Chaveiro().AbrirComSenha(c.senhaQueAbre), mestra);
        EXPECT_EQ(form->Chaveiro().AbrirComCodigo(codigo), mestra);
        const auto textos = dialogos->DoTipo(TTipoDialogo::PedirTexto);
        const std::vector<std::pair<std::string, std::string>> prompts = {
            {"Senha atual do cofre", "Senha do cofre:"},
            {"Nova senha do cofre", "Nova senha:"},
            {"Nova senha do cofre", "Repita a nova senha:"}};
        // As many prompts as answers: "nova cancelada" queues two answers and must show two
        // prompts, so a cancel stops the sequence at once.
        ASSERT_EQ(textos.size(), c.respostas.size());
        for (size_t i = 0; i < textos.size(); ++i) {
            EXPECT_EQ(textos[i].Legenda, prompts[i].first);
            EXPECT_EQ(textos[i].Texto, prompts[i].second);
            EXPECT_TRUE(textos[i].Senha);
        }
    }
}

// ---- Backup to a folder ----

TEST_F(FormCofre, BackupGravaOArquivoCifradoComOsArquivosDaDeclaracao) {
    const auto form = Abrir();
    Configurar(*form);
    // Folder, password, then Yes to opening the folder, in the order the window asks.
    dialogos->RespostasArquivo.push_back(destino.string());
    dialogos->RespostasTexto.push_back(std::string(Senha));
    dialogos->RespostasPerguntar.push_back(true);
    form->AoFazerBackup();

    const fs::path arquivo = destino / "Quenvar-12345678909-2025.qnvb";
    // Comparing the whole listing also shows that no temporary file is left beside the backup.
    EXPECT_EQ(NomesNaPasta(destino), std::vector<std::string>{"Quenvar-12345678909-2025.qnvb"});
    const auto& chamadas = dialogos->Chamadas;
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(chamadas[0].Tipo, TTipoDialogo::Pasta);
    EXPECT_EQ(chamadas[0].Legenda, "Onde guardar o backup?");
    EXPECT_EQ(chamadas[0].Texto, "");
    EXPECT_EQ(chamadas[1].Legenda, "Cofre");
    EXPECT_EQ(chamadas[1].Texto, "Senha do cofre:");
    EXPECT_TRUE(chamadas[1].Senha);
    EXPECT_EQ(chamadas[2].Tipo, TTipoDialogo::Perguntar);
    EXPECT_EQ(chamadas[2].Texto, "Backup do exercicio 2025 gravado com 4 arquivo(s):\r\n" + arquivo.string() +
                                     "\r\n\r\nAbrir a pasta?");
    // Yes opens the folder and not the backup file, whose name the question has just shown.
    EXPECT_EQ(shell->Abertos, std::vector<std::string>{destino.string()});

    const TBytes bytes = LerBytes(arquivo);
    TCofreArquivo leitor(cripto);
    // The header is read without a key. The restore relies on this to show CPF, exercise and
    // receipt before asking for the password.
    const TCabecalhoQnvb cab = leitor.LerCabecalho(bytes);
    EXPECT_EQ(cab.Cpf, CpfA);
    EXPECT_EQ(cab.Exercicio, 2025);
    EXPECT_EQ(cab.Recibo, "1234567890");
    EXPECT_EQ(cab.CriadoEm, "2025-06-01T12:00:00");
    EXPECT_EQ(cab.App, "Quenvar");

    // The files come back as they were.
    const fs::path volta = ambiente.Raiz() / "volta";
    fs::create_directories(volta);
    RestaurarBackup(cripto, form->Chaveiro().AbrirComSenha(Senha), bytes, volta);
    // Files that came from two folders, the declaration's own and transmitidas, come back side by
    // side in one. The order is that of NomesNaPasta.
    EXPECT_EQ(NomesNaPasta(volta),
              (std::vector<std::string>{
                  "12345678909-IRPF-A-2025-2024-ORIGI.DEC", "12345678909-IRPF-A-2025-2024-ORIGI.REC",
                  "12345678909-IRPF-A-2025-2024-ORIGI.xml", "12345678909-IRPF-A-2025-2024-RETIF.REC"}));
    // The rectifying receipt is checked by content because it shares CPF and year with the
    // original one, and the two must not be mixed up.
    EXPECT_EQ(LerBytes(volta / "12345678909-IRPF-A-2025-2024-RETIF.REC"),
              TextoParaBytes("recibo A retificadora"));
}

TEST_F(FormCofre, BackupSemReciboLevaSoAPastaDaDeclaracao) {
    const auto form = Abrir(CpfB);
    Configurar(*form);
    const fs::path arquivo = destino / (std::string("Quenvar-") + CpfB + "-2025.qnvb");
    dialogos->RespostasArquivo.push_back(destino.string());
    dialogos->RespostasTexto.push_back(std::string(Senha));
    form->AoFazerBackup();
    ASSERT_TRUE(fs::exists(arquivo));
    // 51 characters reach just past the colon to the "\r", which fixes the count as 1 without
    // repeating the path that follows. Counting the receipt with the X in its name would make it
    // 2.
    EXPECT_EQ(dialogos->DoTipo(TTipoDialogo::Perguntar).at(0).Texto.substr(0, 51),
              "Backup do exercicio 2025 gravado com 1 arquivo(s):\r");
    EXPECT_TRUE(shell->Abertos.empty());  // answered No
    const TBytes bytes = LerBytes(arquivo);
    // Ten zeros in iddeclaracoes.xml count as no receipt: the header must hold an empty text, and
    // the grid a dash, and neither may show the zeros.
    EXPECT_EQ(TCofreArquivo(cripto).LerCabecalho(bytes).Recibo, "");
    EXPECT_EQ(DeQt(form->Grade->topLevelItem(0)->text(3)), Travessao);
}

TEST_F(FormCofre, BackupQueNaoChegaAoCofreNaoGravaNada) {
    struct Caso {
        const char* nome;
        const char* cpf;
        // Here the value just tells whether a folder is chosen: the loop answers with destino when
        // it is set and with a cancel when it is not.
        std::optional<std::string> pasta;
        std::optional<std::string> senha;
        std::vector<TTipoDialogo> chamadas;
        std::string mensagem;
    };
    const std::string errada =
        "A senha nao abre o cofre.\r\n\r\nSe voce perdeu a senha, use \"Restaurar de arquivo\" e informe o "
        "codigo "
        "de recuperacao quando ele for pedido.";
    // The cases stop one step further each time: no files, no folder, no password, wrong password.
    // A blank password counts as a cancel and brings no warning, while a wrong one explains how to
    // use the recovery code.
    const Caso casos[] = {
        {"sem arquivos",
         CpfSemArquivos,
         std::nullopt,
         std::nullopt,
         {TTipoDialogo::Informar},
         "Nao ha arquivos da declaracao do exercicio 2025 neste computador para copiar."},
        {"pasta cancelada", CpfA, std::nullopt, std::nullopt, {TTipoDialogo::Pasta}, ""},
        {"senha cancelada",
         CpfA,
         "destino",
         std::nullopt,
         {TTipoDialogo::Pasta, TTipoDialogo::PedirTexto},
         ""},
        {"senha em branco",
         CpfA,
         "destino",
         std::string(" "),
         {TTipoDialogo::Pasta, TTipoDialogo::PedirTexto},
         ""},
        {"senha errada",
         CpfA,
         "destino",
         std::string("errada"),
         {TTipoDialogo::Pasta, TTipoDialogo::PedirTexto, TTipoDialogo::Avisar},
         errada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ambiente.Armazem()->Gravar("chaveiro.json", "");
        const auto form = Abrir(c.cpf);
        Configurar(*form);
        dialogos->Chamadas.clear();
        if (c.pasta)
            dialogos->RespostasArquivo = {destino.string()};
        else
            dialogos->RespostasArquivo = {std::nullopt};
        dialogos->RespostasTexto = {c.senha};
        form->AoFazerBackup();
        std::vector<TTipoDialogo> tipos;
        for (const auto& ch : dialogos->Chamadas) tipos.push_back(ch.Tipo);
        // The exact list shows where the action stopped. For "sem arquivos" it is a single notice,
        // so the user is not asked for a folder when there is nothing to copy.
        EXPECT_EQ(tipos, c.chamadas);
        if (!c.mensagem.empty()) {
            EXPECT_EQ(dialogos->Chamadas.back().Texto, c.mensagem);
        }
        EXPECT_TRUE(NomesNaPasta(destino).empty());
        // A case that stops early leaves answers in the queues; cleared here, they cannot be taken
        // for the next case's answers.
        dialogos->RespostasArquivo.clear();
        dialogos->RespostasTexto.clear();
    }
}

// ---- Upload ----

TEST_F(FormCofre, EnviarParaANuvemSobeOBackupCifrado) {
    Nuvem(true);
    const auto form = Abrir();
    Configurar(*form);
    // Queued before the upload, because the fake answers 500 to a request that has nothing
    // scripted. The 2048 bytes become "2 KB" in the closing message, and recebido_em is shown as
    // it came.
    http->Respostas.push_back(teste::THttpFalso::Resposta(
        201, R"({"id":"b1","exercicio":2025,"bytes":2048,"recebido_em":"2025-06-01T12:00:05Z"})"));
    dialogos->RespostasPerguntar = {true};
    dialogos->RespostasTexto = {std::string(Senha)};
    form->AoEnviarParaNuvem();

    const auto& chamadas = dialogos->Chamadas;
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(chamadas[0].Tipo, TTipoDialogo::Perguntar);
    EXPECT_EQ(
        chamadas[0].Texto,
        "Enviar o backup do exercicio 2025 de Ana Souza para a nuvem?\r\n\r\nSobem 4 arquivo(s), cifrados "
        "nesta maquina. A senha e o codigo de recuperacao NAO sobem " +
            Travessao + " sem eles ninguem abre o arquivo, nem quem o guarda.");
    EXPECT_EQ(chamadas[1].Tipo, TTipoDialogo::PedirTexto);
    EXPECT_EQ(chamadas[2].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(chamadas[2].Texto,
              "Backup do exercicio 2025 enviado para a nuvem (2 KB).\r\nRecebido em 2025-06-01T12:00:05Z.");

    ASSERT_EQ(http->Pedidos.size(), 1u);
    const auto& pedido = http->Pedidos[0];
    EXPECT_EQ(pedido.Metodo, "POST");
    EXPECT_EQ(pedido.Url, "https://plataforma.exemplo/api/quenvar/v1/cofre/backups/12345678909/2025/");
    // The body posted is the backup file itself, so the reader used for files on disk can read its
    // header.
    const TCabecalhoQnvb cab = TCofreArquivo(cripto).LerCabecalho(pedido.Corpo);
    EXPECT_EQ(cab.Cpf, CpfA);
    EXPECT_EQ(cab.Recibo, "1234567890");
    const std::string sha = BytesParaHex(cripto->Sha256(pedido.Corpo));
    // The key is built from the hash of the exact body sent: the same bytes give the same key, and
    // a body that differs gives another one.
    EXPECT_EQ(pedido.Cabecalho("Idempotency-Key"), "cofre-" + sha);
    // The upload only reads; nothing lands in a folder.
    EXPECT_TRUE(NomesNaPasta(destino).empty());
}

TEST_F(FormCofre, EnvioQueFalhaNaPlataformaAvisaEApontaOBackupEmPasta) {
    Nuvem(true);
    const auto form = Abrir();
    Configurar(*form);
    http->Respostas.push_back(
        teste::THttpFalso::Resposta(403, R"({"erro":"sem_permissao","detalhe":"Plano sem cofre."})"));
    dialogos->RespostasPerguntar = {true};
    dialogos->RespostasTexto = {std::string(Senha)};
    form->AoEnviarParaNuvem();
    const auto avisos = dialogos->DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    // The platform's "detalhe" is shown between the window's own sentences, and the user is
    // pointed to the folder backup, which does not need the platform.
    EXPECT_EQ(
        avisos[0].Texto,
        "Nao foi possivel enviar o backup para a nuvem.\r\n\r\nPlano sem cofre.\r\n\r\nO backup em pasta "
        "continua disponivel em \"Fazer backup do ano\".");
    EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Informar).empty());
    // One request in all: a 403 is not tried again.
    EXPECT_EQ(http->Pedidos.size(), 1u);
}

TEST_F(FormCofre, EnvioSemPlataformaSemArquivosOuRecusadoNaoSobeNada) {
    struct Caso {
        const char* nome;
        // When false, the upload switch is on but no platform is defined, a state the user can
        // reach in the settings.
        bool plataforma;
        const char* cpf;
        std::vector<TTipoDialogo> chamadas;
        const char* mensagem;
    };
    // The checks run in the order of the cases: platform, files, the user's consent, the password.
    // A null mensagem means that just the kinds of box are compared.
    const Caso casos[] = {
        {"sem plataforma", false, CpfA, {TTipoDialogo::Informar}, nullptr},
        {"sem arquivos",
         true,
         CpfSemArquivos,
         {TTipoDialogo::Informar},
         "Nao ha arquivos da declaracao do exercicio 2025 neste computador para enviar."},
        {"respondeu nao", true, CpfA, {TTipoDialogo::Perguntar}, nullptr},
        {"senha cancelada", true, CpfA, {TTipoDialogo::Perguntar, TTipoDialogo::PedirTexto}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ambiente.Armazem()->Gravar("chaveiro.json", "");
        // Nuvem does not erase a platform set earlier, so the settings are blanked to keep one
        // case from inheriting those of another.
        ambiente.Armazem()->Gravar("config.ini", "");
        Nuvem(true, c.plataforma);
        const auto form = Abrir(c.cpf);
        Configurar(*form);
        dialogos->Chamadas.clear();
        // Yes in each case but one. No text answer is queued at all, and "senha cancelada" relies
        // on that: an empty RespostasTexto acts as a cancel.
        dialogos->RespostasPerguntar = {std::string(c.nome) != "respondeu nao"};
        form->AoEnviarParaNuvem();
        std::vector<TTipoDialogo> tipos;
        for (const auto& ch : dialogos->Chamadas) tipos.push_back(ch.Tipo);
        EXPECT_EQ(tipos, c.chamadas);
        if (c.mensagem) {
            EXPECT_EQ(dialogos->Chamadas.back().Texto, c.mensagem);
        }
        EXPECT_TRUE(http->Pedidos.empty());
        // The first two cases end before the question and leave their answer unused.
        dialogos->RespostasPerguntar.clear();
    }
}

// ---- Restore ----

TEST_F(FormCofre, RestaurarComSenhaOuCodigoGravaSoNaPastaEscolhida) {
    struct Caso {
        const char* nome;
        bool comSenha;
        // Has a meaning only when comSenha is false.
        bool hifens;
    };
    const Caso casos[] = {
        {"senha", true, false}, {"codigo com hifens", false, true}, {"codigo sem hifens", false, false}};
    const auto form = Abrir();
    const std::string codigo = Configurar(*form);
    const fs::path arquivo = FazerBackup(*form);
    ASSERT_TRUE(fs::exists(arquivo));
    std::string semHifens = codigo;
    semHifens.erase(std::remove(semHifens.begin(), semHifens.end(), '-'), semHifens.end());
    // Makes sure the code does contain hyphens; otherwise the last two cases would test the same
    // text.
    ASSERT_NE(semHifens, codigo);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own folder, ending in s, h or c. In a shared one the second restore
        // would find the files of the first and ask about replacing them, which would break the
        // count of 6 boxes.
        const fs::path pasta = ambiente.Raiz() / (std::string("restaurado-") + (c.comSenha ? "s"
                                                                                : c.hifens ? "h"
                                                                                           : "c"));
        fs::create_directories(pasta);
        dialogos->Chamadas.clear();
        dialogos->RespostasArquivo = {arquivo.string(), pasta.string()};
        // Continue with this backup, password or code, open the folder at the end.
        dialogos->RespostasPerguntar = {true, c.comSenha, true};
        dialogos->RespostasTexto = {c.comSenha ? std::string(Senha) : c.hifens ? codigo : semHifens};
        form->AoRestaurar();

        const auto& ch = dialogos->Chamadas;
        // The six are the file, the header question, password or code, the secret, the folder and
        // the closing question. Position 3 is the box that changes from case to case.
        ASSERT_EQ(ch.size(), 6u);
        EXPECT_EQ(ch[0].Tipo, TTipoDialogo::ArquivoAbrir);
        EXPECT_EQ(ch[0].Legenda, "Escolha o backup a restaurar");
        EXPECT_EQ(ch[1].Texto,
                  "Este backup contem:\r\n\r\n  CPF: 123.456.789-09\r\n  Exercicio: 2025 (ano-base 2024)\r\n"
                  "  Recibo: 1234567890\r\n  Gerado em: 01/06/2025 12:00\r\n\r\nContinuar?");
        EXPECT_EQ(
            ch[2].Texto,
            "Voce vai abrir com a SENHA do cofre?\r\n\r\nEscolha Nao para usar o codigo de recuperacao.");
        if (c.comSenha) {
            EXPECT_EQ(ch[3].Legenda, "Cofre");
            EXPECT_EQ(ch[3].Texto, "Senha do cofre:");
            EXPECT_TRUE(ch[3].Senha);
        } else {
            EXPECT_EQ(ch[3].Legenda, "Codigo de recuperacao");
            EXPECT_EQ(ch[3].Texto, "Digite o codigo (os hifens sao opcionais):");
            // The code is shown while it is typed, unlike the password: it is long and copied from
            // paper.
            EXPECT_FALSE(ch[3].Senha);
        }
        EXPECT_EQ(ch[4].Tipo, TTipoDialogo::Pasta);
        EXPECT_EQ(ch[4].Legenda, "Onde colocar os arquivos restaurados?");
        EXPECT_EQ(
            ch[5].Texto,
            "4 arquivo(s) restaurado(s) em:\r\n" + pasta.string() +
                "\r\n\r\nOs arquivos NAO foram copiados para o programa da Receita. Para usa-los, feche o "
                "programa da Receita e, na pasta de instalacao dele (IRPF2025), copie os recibos (.REC) "
                "para a pasta transmitidas e os demais arquivos para a pasta aplicacao/dados/12345678909."
                "\r\n\r\nAbrir a pasta agora?");
        EXPECT_EQ(NomesNaPasta(pasta).size(), 4u);
        EXPECT_EQ(LerBytes(pasta / "12345678909-IRPF-A-2025-2024-ORIGI.DEC"), TextoParaBytes("declaracao A"));
        // The list of opened folders grows over the three rounds, so the last entry is the one
        // that belongs to this case.
        EXPECT_EQ(shell->Abertos.back(), pasta.string());
    }
}

// Files of the same names in the chosen folder: one question says how many
// before anything is written; refused, the folder stays as it was. A folder
// in the way of one file fails the whole restore and says nothing changed.
TEST_F(FormCofre, RestaurarSobreArquivosExistentesPerguntaAntes) {
    const auto form = Abrir();
    const std::string codigo = Configurar(*form);
    const fs::path arquivo = FazerBackup(*form);
    const fs::path pasta = ambiente.Raiz() / "restaurado";
    const std::string dec = std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.DEC";
    const std::string xml = std::string(CpfA) + "-IRPF-A-2025-2024-ORIGI.xml";
    // Two of the backup's four names are already taken, with contents that differ from the
    // backup's, so a replaced file can be told from a kept one.
    teste::Escrever(pasta / dec, "meu mais novo");
    teste::Escrever(pasta / xml, "meu xml");

    // Queues a fresh set of answers on each call: continue, use the password, replace or not, do
    // not open the folder. After a refusal the last one stays unused, and the next call overwrites
    // it.
    auto restaurar = [&](bool substituir) {
        dialogos->Chamadas.clear();
        dialogos->RespostasArquivo = {arquivo.string(), pasta.string()};
        dialogos->RespostasPerguntar = {true, true, substituir, false};
        dialogos->RespostasTexto = {std::string(Senha)};
        form->AoRestaurar();
    };
    restaurar(false);
    const auto& ch = dialogos->Chamadas;
    ASSERT_EQ(ch.size(), 6u);
    EXPECT_EQ(ch[5].Tipo, TTipoDialogo::Perguntar);
    EXPECT_EQ(ch[5].Texto, "2 arquivo(s) com o mesmo nome ja existe(m) em:\r\n" + pasta.string() +
                               "\r\n\r\nSubstitui-los pelos arquivos do backup?");
    // The two receipts had no file in their way, yet they must not appear: the refusal applies to
    // the whole restore and not just to the files in conflict.
    EXPECT_EQ(NomesNaPasta(pasta), (std::vector<std::string>{dec, xml}));
    EXPECT_EQ(LerBytes(pasta / dec), TextoParaBytes("meu mais novo"));

    restaurar(true);
    // One box more than after the refusal: the closing question, which appears once the files are
    // written.
    EXPECT_EQ(dialogos->Chamadas.size(), 7u);
    EXPECT_EQ(NomesNaPasta(pasta).size(), 4u);
    EXPECT_EQ(LerBytes(pasta / dec), TextoParaBytes("declaracao A"));

    const fs::path outra = ambiente.Raiz() / "outra";
    teste::Escrever(outra / dec, "meu mais novo");
    // A folder with the name of one of the files cannot be replaced by that file, so this restore
    // has to fail even though the user agrees to replace.
    fs::create_directories(outra / xml);
    dialogos->Chamadas.clear();
    dialogos->RespostasArquivo = {arquivo.string(), outra.string()};
    dialogos->RespostasPerguntar = {true, false, true};
    dialogos->RespostasTexto = {codigo};
    form->AoRestaurar();
    ASSERT_FALSE(dialogos->Chamadas.empty());
    EXPECT_EQ(dialogos->Chamadas.back().Tipo, TTipoDialogo::Avisar);
    const std::string aviso = dialogos->Chamadas.back().Texto;
    EXPECT_EQ(aviso.rfind("O backup nao pode ser restaurado.", 0), 0u);
    EXPECT_NE(aviso.find("Nenhum arquivo da pasta foi alterado."), std::string::npos);
    // The receipts, which had nothing in their way, are absent as well, and the next check shows
    // the older .DEC unchanged: either the whole group is written or none of it.
    EXPECT_EQ(NomesNaPasta(outra), (std::vector<std::string>{dec, xml}));
    EXPECT_EQ(LerBytes(outra / dec), TextoParaBytes("meu mais novo"));
}

// A restore into a folder where an earlier one was cut short, after which
// the user saved a file it had replaced: the undo keeps the user's file, the
// window says where the earlier version went, and the closing message of a
// backup without receipts sends every file to the CPF's folder.
TEST_F(FormCofre, RestaurarDepoisDeUmaInterrompidaDizOndeFicouAVersaoAnterior) {
    const auto form = Abrir(CpfB);
    Configurar(*form);
    dialogos->RespostasArquivo = {destino.string()};
    dialogos->RespostasTexto = {std::string(Senha)};
    dialogos->RespostasPerguntar = {false};
    form->AoFazerBackup();
    const fs::path arquivo = destino / (std::string("Quenvar-") + CpfB + "-2025.qnvb");
    const fs::path pasta = ambiente.Raiz() / "restaurado";
    teste::Escrever(pasta / "notas.txt", "antigo");
    // Leaves a group replacement of notas.txt cut short on purpose. The lambda ignores its number
    // and picks out the confirming stage. What remains in the folder is what the next restore has
    // to undo first.
    ASSERT_TRUE(teste::TrocaEmGrupoInterrompida({{pasta / "notas.txt", "da restauracao"}},
                                                [](int, bool confirmando) { return confirmando; }));
    // Saved under another name and then renamed over notas.txt, so that name now leads to a
    // different file from the one the interrupted replacement put there. The undo must notice this
    // and leave it alone.
    teste::Escrever(pasta / "salvando.tmp", "do usuario");
    fs::rename(pasta / "salvando.tmp", pasta / "notas.txt");

    dialogos->Chamadas.clear();
    dialogos->RespostasArquivo = {arquivo.string(), pasta.string()};
    dialogos->RespostasPerguntar = {true, true, false};
    dialogos->RespostasTexto = {std::string(Senha)};
    form->AoRestaurar();
    const auto& ch = dialogos->Chamadas;
    // The usual six boxes plus the notice about the undo, which comes after the folder is chosen
    // and before the closing question.
    ASSERT_EQ(ch.size(), 7u);
    EXPECT_EQ(ch[5].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(
        ch[5].Texto,
        "Uma gravacao interrompida foi desfeita, mas alguns arquivos ficaram como estavam, porque tinham "
        "sido salvos de novo depois dela ou porque nao puderam ser trocados com seguranca. A versao "
        "anterior de cada um foi guardada em:\r\n\r\n" +
            (pasta / "notas.txt.anterior").string());
    // B's backup has no .REC, so the instructions leave out the transmitidas folder and send the
    // single file to the CPF's folder.
    EXPECT_EQ(ch[6].Texto,
              "1 arquivo(s) restaurado(s) em:\r\n" + pasta.string() +
                  "\r\n\r\nOs arquivos NAO foram copiados para o programa da Receita. Para "
                  "usa-los, feche o programa da Receita e, na pasta de instalacao dele (IRPF2025), "
                  "copie os arquivos para a pasta aplicacao/dados/98765432100.\r\n\r\nAbrir a "
                  "pasta agora?");
    // The user's later save wins, and the text from before the interrupted replacement is kept
    // beside it under ".anterior"; neither version is lost.
    EXPECT_EQ(LerBytes(pasta / "notas.txt"), TextoParaBytes("do usuario"));
    EXPECT_EQ(LerBytes(pasta / "notas.txt.anterior"), TextoParaBytes("antigo"));
    // The full listing shows that the undo leaves no working files of its own in the folder.
    EXPECT_EQ(NomesNaPasta(pasta),
              (std::vector<std::string>{std::string(CpfB) + "-IRPF-A-2025-2024-ORIGI.xml", "notas.txt",
                                        "notas.txt.anterior"}));
}

TEST_F(FormCofre, RestauracaoRecusadaNaoGravaNada) {
    const auto form = Abrir();
    Configurar(*form);
    const fs::path arquivo = FazerBackup(*form);
    TBytes danificado = LerBytes(arquivo);
    // Flips a single bit 20 bytes before the end. The header still reads, so the window gets as
    // far as asking for the password and the folder, and the damage is found when the content is
    // opened.
    danificado[danificado.size() - 20] ^= 0x01;
    const fs::path arquivoDanificado = ambiente.Raiz() / "danificado.qnvb";
    teste::Escrever(arquivoDanificado, std::string(danificado.begin(), danificado.end()));
    const fs::path naoBackup = ambiente.Raiz() / "texto.qnvb";
    teste::Escrever(naoBackup, "isto nao e um backup");
    // A huge file that is not a backup (sparse: no bytes on disk) is refused
    // by its first bytes, never read whole.
    const fs::path enorme = ambiente.Raiz() / "filme.qnvb";
    teste::Escrever(enorme, "isto nao e um backup");
    // Stretches the file to 3 GiB; its first bytes stay those of a text.
    fs::resize_file(enorme, uintmax_t{3} << 30);
    const fs::path pasta = ambiente.Raiz() / "restaurado";
    fs::create_directories(pasta);

    std::string mensagemCabecalho;
    // Takes the expected text from the reader itself, so the window is checked for showing the
    // reader's own reason and the wording is not repeated here.
    try {
        TCofreArquivo(cripto).LerCabecalho(LerBytes(naoBackup));
    } catch (const ECripto& e) {
        mensagemCabecalho = e.what();
    }
    // An empty aviso means "no warning expected" in the table below, so an empty message here
    // would turn the first two cases into the opposite check.
    ASSERT_FALSE(mensagemCabecalho.empty());

    struct Caso {
        const char* nome;
        fs::path arquivo;
        std::vector<bool> perguntas;
        std::optional<std::string> segredo;
        bool escolhePasta;
        size_t chamadas;
        std::string aviso;  // the start of the last box, when it is a warning
    };
    // The number of boxes shows where the restore stopped. Not a backup: file and warning, 2.
    // Secret cancelled: file, header, password or code, secret, 4. Wrong secret: the same 4 and a
    // warning, 5. Folder cancelled: the 4 and the folder, also 5, but with no warning. Damaged:
    // those 5 and a warning, 6.
    const Caso casos[] = {
        {"nao e backup", naoBackup, {}, std::nullopt, false, 2, mensagemCabecalho},
        {"enorme e nao e backup", enorme, {}, std::nullopt, false, 2, mensagemCabecalho},
        {"cabecalho recusado", arquivo, {false}, std::nullopt, false, 2, ""},
        {"segredo cancelado", arquivo, {true, true}, std::nullopt, false, 4, ""},
        {"senha errada",
         arquivo,
         {true, true},
         std::string("errada"),
         false,
         5,
         "Nao foi possivel abrir o cofre com o que voce informou.\r\n\r\nA senha informada nao e a senha do "
         "cofre. Confira a senha ou, se a perdeu, restaure de novo e escolha Nao para usar o codigo de "
         "recuperacao."},
        {"codigo errado",
         arquivo,
         {true, false},
         std::string("AAAA-BBBB"),
         false,
         5,
         "Nao foi possivel abrir o cofre com o que voce informou.\r\n\r\nO codigo de recuperacao informado "
         "nao "
         "e o deste cofre. Confira o codigo anotado da ultima vez que ele foi gerado (os hifens sao "
         "opcionais)."},
        {"pasta cancelada", arquivo, {true, true}, std::string(Senha), false, 5, ""},
        {"danificado",
         arquivoDanificado,
         {true, true},
         std::string(Senha),
         true,
         6,
         "O backup nao pode ser restaurado.\r\n\r\nO cofre desta maquina abriu, mas a chave dele nao abre "
         "este "
         "arquivo: o backup foi feito pelo cofre de outra maquina, ou o arquivo foi alterado ou truncado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos->Chamadas.clear();
        dialogos->RespostasArquivo = {c.arquivo.string()};
        // The second file answer is the target folder, or a cancel. Cases that stop earlier do not
        // reach it.
        dialogos->RespostasArquivo.push_back(c.escolhePasta ? std::optional<std::string>(pasta.string())
                                                            : std::nullopt);
        dialogos->RespostasPerguntar.assign(c.perguntas.begin(), c.perguntas.end());
        dialogos->RespostasTexto = {c.segredo};
        form->AoRestaurar();
        EXPECT_EQ(dialogos->Chamadas.size(), c.chamadas);
        if (!c.aviso.empty()) {
            EXPECT_EQ(dialogos->Chamadas.back().Tipo, TTipoDialogo::Avisar);
            // Compares just the beginning, so a warning may go on after the expected text. substr
            // shortens to what exists, so a shorter message fails the comparison and does not
            // throw.
            EXPECT_EQ(dialogos->Chamadas.back().Texto.substr(0, c.aviso.size()), c.aviso);
        } else {
            EXPECT_NE(dialogos->Chamadas.back().Tipo, TTipoDialogo::Avisar);
        }
        // For the damaged backup this shows that nothing is written before the content has been
        // verified, although the folder was already chosen.
        EXPECT_TRUE(NomesNaPasta(pasta).empty());
        // A refusal is a warning to the user and not an error box, whichever step it comes from.
        EXPECT_TRUE(dialogos->DoTipo(TTipoDialogo::Erro).empty());
        // Answers that a case left unused must not reach the next one, where they would answer the
        // wrong question.
        dialogos->RespostasArquivo.clear();
        dialogos->RespostasPerguntar.clear();
        dialogos->RespostasTexto.clear();
    }
    // Nothing was opened in the whole test: the backup at the start declined it, and a refused
    // restore does not offer it.
    EXPECT_TRUE(shell->Abertos.empty());
}

}  // namespace
}  // namespace quenvar
