/*
 * These tests drive the settings window through its public widgets and handlers, then judge it by
 * what it shows, what it stores in config.ini and what it asked of the fakes. A test usually
 * stores the starting configuration first, because the window reads it while opening, and queues
 * dialog and HTTP answers before the click that uses them. The fakes record each call, so a test
 * can also prove that no question, warning or request was made. The fixture shares one store, one
 * HTTP fake and the dialog and shell fakes with the window, which lets a test change their state
 * between two actions.
 */
#include "ui/configuracoes.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "apoio/http_falso.hpp"
#include "atualizacao/fluxo.hpp"
#include "cripto/openssl.hpp"
#include "dialogos_falsos.hpp"
#include "pagina_ajuda.hpp"
#include "infra/ambiente.hpp"
#include "infra/config.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/icones.hpp"
#include "ui/perfil.hpp"
#include "ui/qt_texto.hpp"
#include "ui/raiz_teste.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

// Holds the 8-byte PNG signature plus 64 zero bytes, 72 in all. That is enough for the window to
// accept the file as a logo, yet no picture can be decoded from it, and the logo test relies on
// both facts.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');

// The local file system, with the marker that allows choosing the
// environment beside the program when asked for.
class TFsComMarcador : public TFileSystemWindows {
  public:
    // The flag is fixed at construction, so a window opened with it keeps the same answer for its
    // whole life.
    explicit TFsComMarcador(bool marcador) : marcador_(marcador) {}
    // Only the file name is compared, so the marker is found in whatever folder the program looks
    // for it. With the flag off, every path goes to the real disk, including a marker that might
    // really exist there.
    bool FileExists(const fs::path& caminho) const override {
        if (marcador_ && caminho.filename() == "ambientes.dev") return true;
        return TFileSystemWindows::FileExists(caminho);
    }

  private:
    bool marcador_;
};

// Holds the surroundings of one window. GoogleTest builds a new fixture for each test, so recorded
// calls and queued answers don't carry over. The windows are locals of the test bodies and are
// therefore destroyed before these members.
class FormConfiguracoes : public ::testing::Test {
  protected:
    // Call this before Abrir: the window takes its values from the store in Carregar, so text
    // written later would not show in its fields.
    void Configurar(const std::string& ini) { ambiente_.Armazem()->Gravar("config.ini", ini); }
    // The fallback "?" tells a key that was never written from one stored empty. After a refused
    // save Cofre/Nuvem reads "?", while a cleared PGD folder reads "".
    std::string Ler(const char* secao, const char* chave) {
        return LerValorIni(ambiente_.Armazem()->Ler("config.ini"), secao, chave, "?");
    }
    // Builds a window on the fixture's store and HTTP fake, replaces its hooks and loads it. With
    // marcador false the environment can't be chosen.
    std::unique_ptr<TFormConfiguracoes> Abrir(bool marcador = false) {
        auto janela = std::make_unique<TFormConfiguracoes>(
            teste::RaizDeTeste(ambiente_.Armazem(), http_, std::make_shared<TFsComMarcador>(marcador)));
        // A fixed 32-character device value keeps the tests independent of the machine they run
        // on.
        janela->Dispositivo = [](ICripto&) { return std::string(32, 'a'); };
        // The default hook fails the test, so an update check that starts unasked is noticed. A
        // test that expects a check must assign its own hook after Abrir.
        janela->VerificarAtualizacoes = [](QWidget*, const std::shared_ptr<ICripto>&) -> std::string {
            ADD_FAILURE() << "verificacao inesperada";
            return {};
        };
        // Loading comes after both hooks are set, so that anything it triggers already meets the
        // replacements.
        janela->Carregar();
        return janela;
    }
    // Gives one entry per line of the findings box. Blank lines are kept as empty strings, which
    // is why the "nothing found" expectation has an empty entry in the middle.
    std::vector<std::string> Linhas(const TFormConfiguracoes& janela) {
        std::vector<std::string> r;
        for (const QString& l : janela.MemoAchados->toPlainText().split('\n')) r.push_back(DeQt(l));
        return r;
    }

    teste::TAmbientePgd ambiente_;
    TDialogosDeTeste dialogos_;
    TShellDeTeste shell_;
    // Shared with the window, so replies queued here before or after Abrir are the ones it
    // receives, and its requests can be read back from Pedidos.
    std::shared_ptr<teste::THttpFalso> http_ = std::make_shared<teste::THttpFalso>();
};

TEST_F(FormConfiguracoes, CarregaAsConfiguracoes) {
    const fs::path pgd = ambiente_.Raiz() / "rfb";
    // The folder is stored with a trailing slash on purpose: the field is expected to show it
    // without one.
    Configurar("[PGD]\r\nRaiz=" + pgd.string() +
               "/\r\n[Cofre]\r\nNuvem=1\r\n[Atualizacao]\r\nCanal=previa\r\nOrigem=inno\r\n");
    const auto janela = Abrir();
    EXPECT_EQ(DeQt(janela->windowTitle()), "Quenvar \xE2\x80\x94 Configuracoes");
    EXPECT_EQ(janela->size(), QSize(780, 748));
    ASSERT_EQ(janela->Abas->count(), 4);
    EXPECT_EQ(DeQt(janela->Abas->tabText(0)), "Escritorio");
    EXPECT_EQ(DeQt(janela->Abas->tabText(2)), "Programa da Receita");
    EXPECT_EQ(DeQt(janela->Abas->tabText(3)), "Dados e backup");
    EXPECT_EQ(janela->Abas->currentWidget(), janela->AbaEscritorio);
    EXPECT_TRUE(janela->BtnSalvar->isDefault());
    EXPECT_EQ(janela->BtnSalvar->width(), 160);
    EXPECT_EQ(janela->palette().color(QPalette::Window), janela->Paleta.Fundo);
    EXPECT_EQ(janela->LblPgd->palette().color(QPalette::WindowText), janela->Paleta.TextoSecundario);
    EXPECT_EQ(janela->MemoAchados->palette().color(QPalette::Base), janela->Paleta.Superficie);

    EXPECT_EQ(DeQt(janela->EdPgd->text()), pgd.string());
    EXPECT_TRUE(janela->ChkNuvem->isChecked());
    EXPECT_TRUE(janela->ChkCanalPrevia->isChecked());
    EXPECT_TRUE(janela->ChkCanalPrevia->isEnabled());
    EXPECT_TRUE(janela->BtnVerificarAtualizacao->isEnabled());
    EXPECT_EQ(DeQt(janela->LblAtualizacaoEstado->text()), "Versao instalada: 0.2.1");
    EXPECT_EQ(DeQt(janela->EdDados->text()), (ambiente_.Raiz() / "appdata" / "Quenvar").string());
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means
    // "starts with". The text after the first line break is left open.
    EXPECT_EQ(DeQt(janela->LblLogoDica->text())
                  .rfind("Aparece na tela e no cabecalho dos relatorios. Tamanho "
                         "ideal: 600 x 180 pixels (proporcao 10:3).\n",
                         0),
              0u);

    // Without the marker: production, not to be chosen.
    EXPECT_FALSE(janela->CbAmbiente->isEnabled());
    EXPECT_EQ(janela->CbAmbiente->currentIndex(), IndiceProducao());
    EXPECT_EQ(DeQt(janela->LblAmbienteDica->text()), "Esta instalacao fala com o ambiente de producao.");

    // The office-profile frame sits on the office page, loaded: without a
    // platform it asks nothing.
    ASSERT_NE(janela->Cadastro, nullptr);
    EXPECT_EQ(janela->Cadastro->pos(), QPoint(0, 204));
    EXPECT_FALSE(janela->Cadastro->BtnSalvar->isEnabled());
    // With no server or key stored, merely opening the window must send no request.
    EXPECT_TRUE(http_->Pedidos.empty());

    EXPECT_FALSE(janela->BtnRemoverLogo->isEnabled());
    EXPECT_EQ(DeQt(janela->EdLogo->text()), "(nenhum informado \xE2\x80\x94 vale a marca do Quenvar)");
    EXPECT_FALSE(janela->ImgLogo->pixmap().isNull());  // the program's own logo
    // Optional screenshots: when the variable names a folder, each tab is saved there as
    // configuracoes-0.png, configuracoes-1.png and so on. Nothing is asserted about them, and the
    // loop stays last because it changes the current tab.
    if (const char* destino = std::getenv("QUENVAR_QUADROS"))
        for (int aba = 0; aba < janela->Abas->count(); ++aba) {
            janela->Abas->setCurrentIndex(aba);
            janela->grab().save(QString::fromUtf8(destino) + "/configuracoes-" + QString::number(aba) +
                                ".png");
        }
}

TEST_F(FormConfiguracoes, CopiaForaDoInstaladorNaoVerificaNemTrocaCanal) {
    Configurar("[Atualizacao]\r\nCanal=previa\r\nOrigem=zip\r\n");
    const auto janela = Abrir();
    EXPECT_FALSE(janela->ChkCanalPrevia->isEnabled());
    EXPECT_FALSE(janela->BtnVerificarAtualizacao->isEnabled());
    EXPECT_EQ(DeQt(janela->LblAtualizacaoEstado->text()), "Esta copia nao veio do instalador do Quenvar.");
    // Qt lets code change a disabled check box, so the box now disagrees with the stored channel.
    // Saving must still succeed and leave "previa" in place, which shows that the box is ignored
    // for a copy that didn't come from the installer.
    janela->ChkCanalPrevia->setChecked(false);
    janela->AoSalvar();
    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_EQ(Ler("Atualizacao", "Canal"), "previa");
}

TEST_F(FormConfiguracoes, ListaAsInstalacoes) {
    teste::CriarPastaPgd(ambiente_.Home() / "ProgramasRFB", "IRPF2024");
    const fs::path outra = ambiente_.Raiz() / "outra";
    // This folder lies outside the default places, so it is missing from the first listing and
    // appears only once its parent is typed. The false argument yields the entry marked as having
    // no declarations.
    teste::CriarPastaPgd(outra, "IRPF2025", false);
    const auto janela = Abrir();
    EXPECT_EQ(Linhas(*janela),
              (std::vector<std::string>{"IRPF2024   " +
                                        (ambiente_.Home() / "ProgramasRFB" / "IRPF2024").string()}));

    // Typing relists at each change, the typed folder first.
    janela->EdPgd->setText(ParaQt(outra.string()));
    EXPECT_EQ(Linhas(*janela),
              (std::vector<std::string>{
                  "IRPF2025   " + (outra / "IRPF2025").string() + "   (instalado, mas sem declaracoes)",
                  "IRPF2024   " + (ambiente_.Home() / "ProgramasRFB" / "IRPF2024").string()}));

    // "Detectar" empties the folder and lists the default places only.
    janela->BtnDetectar->click();
    EXPECT_EQ(janela->EdPgd->text(), QString());
    EXPECT_EQ(Linhas(*janela).size(), 1u);

    // With the default place gone and the field already empty, no source of installations is left
    // and the box must show its hint instead of a list.
    fs::remove_all(ambiente_.Home() / "ProgramasRFB");
    janela->AoDetectar();
    EXPECT_EQ(Linhas(*janela),
              (std::vector<std::string>{
                  "Nenhuma instalacao do programa da Receita encontrada.", "",
                  "Indique acima a pasta que contem as pastas IRPF2022, IRPF2023 e assim por diante."}));
}

TEST_F(FormConfiguracoes, ProcurarEAbrirAPastaDeDados) {
    const auto janela = Abrir();
    // The answer has to be queued before the click, because the fake dialog replies during it. The
    // trailing slash checks that the chosen folder is trimmed before it reaches the field.
    dialogos_->RespostasArquivo.push_back((ambiente_.Raiz() / "escolhida/").string());
    janela->BtnProcurar->click();
    ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::Pasta).size(), 1u);
    EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::Pasta)[0].Legenda, "Onde esta o programa da Receita?");
    EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::Pasta)[0].Texto, "/");
    EXPECT_EQ(DeQt(janela->EdPgd->text()), (ambiente_.Raiz() / "escolhida").string());

    const fs::path dados = ambiente_.Raiz() / "appdata" / "Quenvar";
    // Removing the folder first proves that the button creates it before handing it to the shell.
    fs::remove_all(dados);
    janela->BtnAbrirDados->click();
    EXPECT_TRUE(fs::is_directory(dados));
    EXPECT_EQ(shell_->Abertos, std::vector<std::string>{dados.string()});
}

TEST_F(FormConfiguracoes, SalvarPerguntaPelaPastaQueNaoExiste) {
    Configurar("[PGD]\r\nRaiz=/antiga\r\n[Atualizacao]\r\nOrigem=inno\r\n");
    const std::string faltando = (ambiente_.Raiz() / "nao-existe").string();
    {
        const auto janela = Abrir();
        // The surrounding spaces must vanish: both the question and the stored value are compared
        // with the bare path.
        janela->EdPgd->setText(ParaQt(" " + faltando + " "));
        janela->ChkNuvem->setChecked(true);
        dialogos_->RespostasPerguntar.push_back(false);
        // The refusal must stop the save before anything is written. The old folder stays, Nuvem
        // remains absent although its box was ticked, and result 0 means the window was not
        // accepted.
        janela->AoSalvar();
        ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::Perguntar).size(), 1u);
        EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::Perguntar)[0].Texto,
                  "A pasta indicada nao existe:\r\n" + faltando + "\r\n\r\nSalvar assim mesmo?");
        EXPECT_EQ(janela->result(), 0);
        EXPECT_EQ(Ler("PGD", "Raiz"), "/antiga");
        EXPECT_EQ(Ler("Cofre", "Nuvem"), "?");

        // The same window is saved again, so the edits made before the refusal must have survived
        // it.
        dialogos_->RespostasPerguntar.push_back(true);
        janela->ChkCanalPrevia->setChecked(true);
        janela->AoSalvar();
        EXPECT_EQ(janela->result(), QDialog::Accepted);
        EXPECT_EQ(Ler("PGD", "Raiz"), faltando);
        // Compared as a boolean, so the test doesn't depend on how the store spells a true value.
        EXPECT_TRUE(TextoParaBooleano(Ler("Cofre", "Nuvem")));
        EXPECT_EQ(Ler("Atualizacao", "Canal"), "previa");
    }
    // An empty folder is stored without a question.
    dialogos_->Chamadas.clear();
    const auto janela = Abrir();
    janela->EdPgd->clear();
    janela->ChkCanalPrevia->setChecked(false);
    janela->AoSalvar();
    EXPECT_TRUE(dialogos_->Chamadas.empty());
    EXPECT_EQ(Ler("PGD", "Raiz"), "");
    EXPECT_EQ(Ler("Atualizacao", "Canal"), "estavel");
}

TEST_F(FormConfiguracoes, TrocaDeAmbienteSoComConfirmacao) {
    const std::vector<TAmbiente> tabela = Ambientes();
    // The server stored is the production one, so choosing entry 0 below counts as a real change
    // and calls for confirmation.
    const std::string atual = tabela[static_cast<size_t>(IndiceProducao())].Url;
    Configurar("[Plataforma]\r\nServidor=" + atual + "\r\nChaveApi=chave-antiga\r\n");
    const auto janela = Abrir(true);
    EXPECT_TRUE(janela->CbAmbiente->isEnabled());
    EXPECT_NE(DeQt(janela->LblAmbienteDica->text()), "Esta instalacao fala com o ambiente de producao.");
    janela->CbAmbiente->setCurrentIndex(0);
    dialogos_->RespostasPerguntar.push_back(false);
    janela->AoSalvar();
    ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::Perguntar).size(), 1u);
    const std::string pergunta = dialogos_->DoTipo(TTipoDialogo::Perguntar)[0].Texto;
    // Only the start and the end of the question are fixed; the explanation between them may be
    // reworded. The ending has 11 characters: four for the two line breaks and seven for
    // "Trocar?".
    EXPECT_EQ(pergunta.rfind("Trocar o ambiente para:\r\n" + tabela[0].Url + "\r\n\r\n", 0), 0u);
    EXPECT_EQ(pergunta.substr(pergunta.size() - 11), "\r\n\r\nTrocar?");
    EXPECT_EQ(janela->result(), 0);
    EXPECT_EQ(Ler("Plataforma", "Servidor"), atual);

    // The combo box still points at entry 0 after the refusal, so a second save with a yes is
    // enough to store it.
    dialogos_->RespostasPerguntar.push_back(true);
    janela->AoSalvar();
    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_EQ(Ler("Plataforma", "Servidor"), tabela[0].Url);
    // Changing the environment on save replaces only the server and leaves the stored key alone.
    EXPECT_EQ(Ler("Plataforma", "ChaveApi"), "chave-antiga");
}

TEST_F(FormConfiguracoes, AmbienteQueSoDifereNaCaixaNaoPergunta) {
    const std::vector<TAmbiente> tabela = Ambientes();
    std::string gritado;
    // The inner cast is needed because toupper has undefined behaviour for negative values other
    // than EOF, which a plain char may hold.
    for (const char c : tabela[0].Url)
        gritado += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Configurar("[Plataforma]\r\nServidor=" + gritado + "\r\n");
    const auto janela = Abrir(true);
    // Entry 0 is recognised despite the capitals. Since the choice is then unchanged, saving asks
    // nothing and leaves the stored spelling as it was, in capitals.
    EXPECT_EQ(janela->CbAmbiente->currentIndex(), 0);
    janela->AoSalvar();
    EXPECT_TRUE(dialogos_->DoTipo(TTipoDialogo::Perguntar).empty());
    EXPECT_EQ(Ler("Plataforma", "Servidor"), gritado);
}

TEST_F(FormConfiguracoes, SemMarcadorSalvarNuncaTrocaOServidor) {
    // This server is not expected to match any listed environment. With the choice disabled, the
    // combo box can't represent it, and saving must not overwrite it with whatever the box shows.
    Configurar("[Plataforma]\r\nServidor=https://outro.invalid\r\n");
    const auto janela = Abrir(false);
    janela->AoSalvar();
    EXPECT_TRUE(dialogos_->DoTipo(TTipoDialogo::Perguntar).empty());
    EXPECT_EQ(Ler("Plataforma", "Servidor"), "https://outro.invalid");
}

TEST_F(FormConfiguracoes, LogoEscolhidoERemovido) {
    const auto janela = Abrir();
    // A file with a .png name but other content must be refused with one warning, leaving the
    // remove button disabled.
    const fs::path ruim = ambiente_.Raiz() / "ruim.png";
    teste::Escrever(ruim, "isto nao e imagem");
    dialogos_->RespostasArquivo.push_back(ruim.string());
    janela->BtnEscolherLogo->click();
    ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::ArquivoAbrir).size(), 1u);
    EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::ArquivoAbrir)[0].Legenda,
              "Escolha a imagem do logo do escritorio");
    ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::Avisar).size(), 1u);
    EXPECT_FALSE(janela->BtnRemoverLogo->isEnabled());

    const fs::path bom = ambiente_.Raiz() / "logo.png";
    teste::Escrever(bom, kPng);
    dialogos_->RespostasArquivo.push_back(bom.string());
    // The handler is called directly this time. The logo is expected under a fixed name in the
    // data folder, and the field shows that copy and not the chosen path.
    janela->AoEscolherLogo();
    const fs::path instalado = ambiente_.Raiz() / "appdata" / "Quenvar" / "logo-escritorio.png";
    EXPECT_TRUE(fs::exists(instalado));
    EXPECT_EQ(DeQt(janela->EdLogo->text()), instalado.string());
    EXPECT_TRUE(janela->BtnRemoverLogo->isEnabled());
    // An unreadable picture leaves the preview empty, silently.
    EXPECT_TRUE(janela->ImgLogo->pixmap().isNull());
    // Still one: this is the warning from the first, refused file.
    EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::Avisar).size(), 1u);

    // Two questions are asked in turn. The first is declined and must leave the file; the second
    // is confirmed, which is why its text is read at index 1.
    dialogos_->RespostasPerguntar.push_back(false);
    janela->BtnRemoverLogo->click();
    EXPECT_TRUE(fs::exists(instalado));
    dialogos_->RespostasPerguntar.push_back(true);
    janela->BtnRemoverLogo->click();
    EXPECT_EQ(
        dialogos_->DoTipo(TTipoDialogo::Perguntar)[1].Texto,
        "Remover o logo do escritorio?\r\n\r\nA tela e os relatorios voltam a usar a marca do Quenvar.");
    EXPECT_FALSE(fs::exists(instalado));
    EXPECT_FALSE(janela->BtnRemoverLogo->isEnabled());
    // The preview is filled again, since the program's own logo takes over once the office logo is
    // gone.
    EXPECT_FALSE(janela->ImgLogo->pixmap().isNull());
}

TEST_F(FormConfiguracoes, VerificacaoManualMostraOResultado) {
    Configurar("[Atualizacao]\r\nOrigem=inno\r\n");
    const auto janela = Abrir();
    // One outcome of the check and the label expected afterwards. An empty message and an
    // exception both bring back the installed version.
    struct Caso {
        const char* texto;  // nullptr: the check fails with an exception
        const char* mostrado;
    };
    const Caso casos[] = {
        {"Voce esta na versao mais recente (0.2.1).", "Voce esta na versao mais recente (0.2.1)."},
        {"", "Versao instalada: 0.2.1"},
        {nullptr, "Versao instalada: 0.2.1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mostrado);
        int chamadas = 0;
        // Assigned anew in each round because it refers to that round's case and counter. The
        // checks inside it see the window in the middle of the work: button disabled and label
        // saying "Verificando...". The click runs it synchronously, so the count is ready right
        // after.
        janela->VerificarAtualizacoes = [&](QWidget* dono, const std::shared_ptr<ICripto>& cripto) {
            ++chamadas;
            EXPECT_EQ(dono, janela.get());
            EXPECT_NE(cripto, nullptr);
            EXPECT_FALSE(janela->BtnVerificarAtualizacao->isEnabled());
            EXPECT_EQ(DeQt(janela->LblAtualizacaoEstado->text()), "Verificando...");
            // The exception must not escape the click. The window has to absorb it, restore the
            // label and enable the button again, as it does after a normal answer.
            if (!c.texto) throw std::runtime_error("falhou");
            return std::string(c.texto);
        };
        janela->BtnVerificarAtualizacao->click();
        EXPECT_EQ(chamadas, 1);
        EXPECT_EQ(DeQt(janela->LblAtualizacaoEstado->text()), c.mostrado);
        EXPECT_TRUE(janela->BtnVerificarAtualizacao->isEnabled());
    }
}

TEST_F(FormConfiguracoes, EntrarComDuasEtapasGuardaAChaveERecarregaOCadastro) {
    const std::vector<TAmbiente> tabela = Ambientes();
    const auto janela = Abrir(true);
    // The environment is only selected, never saved. The sign-in must still use it and store it
    // along with the key.
    janela->CbAmbiente->setCurrentIndex(0);
    // The answers are used in the order of the prompts: e-mail, password, then the code, which is
    // asked for only because the first reply demands it. Of the three, only the password prompt is
    // masked.
    dialogos_->RespostasTexto = {std::string("Ana@Exemplo.invalid"), std::string("s3nha"),
                                 std::string("123456")};
    // Replies are queued in request order: the first sign-in asks for a second step, the repeated
    // one returns the key, and the last feeds the office profile reloaded with that key.
    http_->ResponderJson(200, {{"mfa_required", true}});
    http_->ResponderJson(
        200, {{"chave_api", "chave-nova"}, {"profissional", {{"nome", "Ana Souza"}, {"documento", "1"}}}});
    http_->ResponderJson(200, {{"cadastro", {{"nome", "ESCRITORIO"}}}, {"completo", false}});
    janela->BtnEntrar->click();

    const auto pedidos = dialogos_->DoTipo(TTipoDialogo::PedirTexto);
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_FALSE(pedidos[0].Senha);
    EXPECT_TRUE(pedidos[1].Senha);
    EXPECT_FALSE(pedidos[2].Senha);
    ASSERT_EQ(http_->Pedidos.size(), 3u);
    EXPECT_EQ(http_->Pedidos[0].Metodo, "POST");
    EXPECT_EQ(http_->Pedidos[0].Url, NormalizarUrlAmbiente(tabela[0].Url) + "/api/quenvar/v1/credenciais/");
    // The first attempt must not mention a code at all; the second carries the one typed.
    EXPECT_EQ(http_->Pedidos[0].CorpoTexto().find("totp_code"), std::string::npos);
    EXPECT_NE(http_->Pedidos[1].CorpoTexto().find("\"totp_code\":\"123456\""), std::string::npos);
    EXPECT_EQ(http_->Pedidos[2].Metodo, "GET");
    EXPECT_EQ(Ler("Plataforma", "Servidor"), NormalizarUrlAmbiente(tabela[0].Url));
    EXPECT_EQ(Ler("Plataforma", "ChaveApi"), "chave-nova");
    EXPECT_EQ(Ler("Plataforma", "Nome"), "Ana Souza");
    EXPECT_EQ(janela->CbAmbiente->currentIndex(), 0);
    EXPECT_TRUE(janela->Cadastro->BtnSalvar->isEnabled());
    EXPECT_EQ(janela->Cadastro->Cadastro.Nome, "ESCRITORIO");
    // No override cursor may remain, so each one set during the sign-in has been restored by now.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The sign-in is no saving: closing now keeps the key anyway.
    EXPECT_EQ(janela->result(), 0);
}

TEST_F(FormConfiguracoes, EntrarQueFalhaNaoGuardaNada) {
    Configurar("[Plataforma]\r\nServidor=https://p.invalid\r\nChaveApi=antiga\r\n");
    // With a server and a key stored, opening the window loads the office profile, and this reply
    // serves that request. Clearing Pedidos afterwards leaves only sign-in traffic to count.
    http_->ResponderJson(200, {{"cadastro", {{"nome", "ESCRITORIO"}}}, {"completo", true}});
    const auto janela = Abrir(false);
    http_->Pedidos.clear();

    // Cancel at the password: nothing is sent.
    dialogos_->RespostasTexto = {std::string("ana@exemplo.invalid"), std::nullopt};
    janela->AoEntrarNaPlataforma();
    EXPECT_TRUE(http_->Pedidos.empty());

    dialogos_->RespostasTexto = {std::string("ana@exemplo.invalid"), std::string("errada")};
    http_->ResponderJson(401, {{"erro", "credenciais_invalidas"}, {"detail", "E-mail ou senha incorretos."}});
    janela->AoEntrarNaPlataforma();
    // Exactly one request: a refused sign-in is neither repeated nor followed by a reload of the
    // profile.
    ASSERT_EQ(http_->Pedidos.size(), 1u);
    EXPECT_EQ(http_->Pedidos[0].Metodo, "POST");
    EXPECT_EQ(http_->Pedidos[0].Url, "https://p.invalid/api/quenvar/v1/credenciais/");
    ASSERT_EQ(dialogos_->DoTipo(TTipoDialogo::Avisar).size(), 1u);
    EXPECT_EQ(dialogos_->DoTipo(TTipoDialogo::Avisar)[0].Texto, "E-mail ou senha incorretos.");
    // The earlier key survives the refusal, so a mistyped password doesn't disconnect the
    // installation.
    EXPECT_EQ(Ler("Plataforma", "ChaveApi"), "antiga");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A production installation with no server stored signs in to the
// environment its tab shows and keeps that server with the key.
TEST_F(FormConfiguracoes, EntrarSemServidorGuardadoUsaOAmbienteMostrado) {
    const auto janela = Abrir(false);
    ASSERT_FALSE(janela->CbAmbiente->isEnabled());
    // Read from the combo box before signing in, because the test compares the request and the
    // stored server with what was shown then.
    const std::string producao = AmbienteEscolhido(janela->CbAmbiente);
    ASSERT_FALSE(producao.empty());
    dialogos_->RespostasTexto = {std::string("ana@exemplo.invalid"), std::string("s3nha")};
    http_->ResponderJson(
        200, {{"chave_api", "chave-nova"}, {"profissional", {{"nome", "Ana Souza"}, {"documento", "1"}}}});
    janela->AoEntrarNaPlataforma();
    EXPECT_TRUE(dialogos_->DoTipo(TTipoDialogo::Avisar).empty());
    ASSERT_FALSE(http_->Pedidos.empty());
    EXPECT_EQ(http_->Pedidos[0].Metodo, "POST");
    EXPECT_EQ(http_->Pedidos[0].Url, NormalizarUrlAmbiente(producao) + "/api/quenvar/v1/credenciais/");
    // Both sides are normalised, so a mere difference in how the same address is written doesn't
    // fail the test.
    EXPECT_EQ(NormalizarUrlAmbiente(Ler("Plataforma", "Servidor")), NormalizarUrlAmbiente(producao));
    EXPECT_EQ(Ler("Plataforma", "ChaveApi"), "chave-nova");
    EXPECT_EQ(janela->CbAmbiente->currentIndex(), IndiceProducao());
}

TEST_F(FormConfiguracoes, F1AbreAAjudaEmCadastro) {
    const auto janela = Abrir();
    teste::Escrever(ambiente_.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // Appending an empty component gives the folder a trailing separator.
    shell_->Pasta = ambiente_.Raiz() / "programa" / "";
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to a field deep inside the office frame, not to the window itself, so help must
    // work from wherever the focus is.
    QApplication::sendEvent(janela->Cadastro->EdCep, &f1);
    ASSERT_EQ(shell_->Abertos.size(), 1u);
    const std::string& url = shell_->Abertos[0];
    // Compares only the last 19 characters, since what comes before them depends on the test
    // folder.
    EXPECT_EQ(url.substr(url.size() - std::string("ajuda.html#cadastro").size()), "ajuda.html#cadastro");

    // The page names the window's tabs as it shows them, in order.
    std::vector<std::string> abas;
    for (int i = 0; i < janela->Abas->count(); ++i) abas.push_back(DeQt(janela->Abas->tabText(i)));
    // An empty result means that nothing was missing. Titles come from the live tabs, so renaming
    // one without updating the help page fails here.
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("cadastro"), abas), "");
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("atualizacao"),
                                  {DeQt(janela->BtnVerificarAtualizacao->text()), "Dados e backup"}),
              "");
}

TEST_F(FormConfiguracoes, ExecutarCriaECarrega) {
    Configurar("[PGD]\r\nRaiz=/uma/pasta\r\n");
    // Executar must hand back a window that is already loaded; unlike Abrir, the test makes no
    // call to Carregar and sets no hooks.
    const auto janela = TFormConfiguracoes::Executar(nullptr, teste::RaizDeTeste(ambiente_.Armazem(), http_));
    EXPECT_EQ(DeQt(janela->EdPgd->text()), "/uma/pasta");
    EXPECT_NE(janela->Cadastro, nullptr);
}

}  // namespace
}  // namespace quenvar
