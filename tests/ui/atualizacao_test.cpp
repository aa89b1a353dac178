/*
 * Tests the update offer from the dialog up to the whole check. A manifest fills the dialog, whose
 * buttons end it with result 1, 2 or 3; RespostaDoDialogo turns that number into an answer, and
 * VerificarAtualizacoes acts on it by downloading, opening a page or postponing.
 * TInterfaceAtualizacaoQt joins the two sides, and its Executar hook stands in for the modal run
 * so that no test waits for a user. The flow tests also replace the platform query, the download,
 * the clock and the start of the installer.
 */
#include "ui/atualizacao.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apoio/armazem_memoria.hpp"
#include "cripto/openssl.hpp"
#include "dialogos_falsos.hpp"
#include "pagina_ajuda.hpp"
#include "infra/ambiente_dados.hpp"
#include "apoio/ambiente_pgd.hpp"
#include "shell_falso.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

using teste::TDialogosDeTeste;
using teste::TShellDeTeste;
using teste::TTipoDialogo;

// A plain offer: neither mandatory nor notice-only, so tests change just the field they are about.
// The size is 15 * 1024 * 1024 bytes, which the dialog shows as "15,0 MB" under Brazilian
// settings.
TManifestoAtualizacao Manifesto(const std::string& versao) {
    TManifestoAtualizacao m;
    m.Versao = versao;
    m.Canal = "estavel";
    m.Notas = "Corrige o resumo do caixa.";
    m.Arquivo.Url = "https://exemplo.invalid/Quenvar-Setup-" + versao + ".exe";
    m.Arquivo.Sha256 = std::string(64, 'a');
    m.Arquivo.Bytes = 15728640;
    return m;
}

// Brazilian regional settings while alive, whatever the machine's are.
class TLocaleBrasil {
  public:
    // QLocale() copies the default in force at that moment, so anterior_ must be initialised
    // before setDefault replaces it; afterwards it would save the Brazilian one.
    TLocaleBrasil() : anterior_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    ~TLocaleBrasil() { QLocale::setDefault(anterior_); }

  private:
    QLocale anterior_;
};

TEST(FormAtualizacao, MontaODialogo) {
    const auto dlg = TFormAtualizacao::Criar(nullptr, Manifesto("0.3.0"));
    EXPECT_EQ(DeQt(dlg->windowTitle()), "Atualizacao disponivel");
    EXPECT_EQ(dlg->size(), QSize(560, 420));
    EXPECT_EQ(DeQt(dlg->LblTitulo->text()), "Uma versao nova do Quenvar");
    EXPECT_TRUE(dlg->LblTitulo->font().bold());
    EXPECT_EQ(dlg->LblTitulo->font().pointSize(), 12);
    EXPECT_EQ(dlg->LblTitulo->pos(), QPoint(24, 24));
    EXPECT_EQ(DeQt(dlg->LblNotasTitulo->text()), "O que mudou");
    EXPECT_EQ(dlg->MemoNotas->geometry(), QRect(24, 144, 508, 180));
    EXPECT_TRUE(dlg->MemoNotas->isReadOnly());
    // Without focus the notes are skipped by the Tab key, which moves among the buttons.
    EXPECT_EQ(dlg->MemoNotas->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dlg->LblObrigatoria->geometry(), QRect(24, 80, 500, 34));
    EXPECT_TRUE(dlg->LblObrigatoria->wordWrap());
    EXPECT_EQ(dlg->BtnAtualizar->geometry(), QRect(328, 364, 204, 32));
    EXPECT_TRUE(dlg->BtnAtualizar->isDefault());
    EXPECT_EQ(DeQt(dlg->BtnDepois->text()), "Depois");
    EXPECT_EQ(DeQt(dlg->BtnPular->text()), "Pular esta versao");
    // The help page names the buttons as the dialogue shows them.
    EXPECT_EQ(teste::FaltaNaAjuda(teste::SecaoDaAjuda("atualizacao"),
                                  {DeQt(dlg->BtnAtualizar->text()), DeQt(dlg->BtnDepois->text()),
                                   DeQt(dlg->BtnPular->text())}),
              "");
    // Colours are compared with the dialog's own Paleta and not with fixed values, so the checks
    // hold for whichever palette is in use.
    EXPECT_EQ(dlg->palette().color(QPalette::Window), dlg->Paleta.Fundo);
    EXPECT_EQ(dlg->LblVersao->palette().color(QPalette::WindowText), dlg->Paleta.TextoSecundario);
    EXPECT_EQ(dlg->LblTamanho->palette().color(QPalette::WindowText), dlg->Paleta.TextoSecundario);
    EXPECT_EQ(dlg->LblObrigatoria->palette().color(QPalette::WindowText), dlg->Paleta.Atencao);
    EXPECT_EQ(dlg->MemoNotas->palette().color(QPalette::Base), dlg->Paleta.Superficie);
    // grab renders the dialog without showing it. The picture is kept only when QUENVAR_QUADROS
    // names a folder; otherwise nothing is written.
    const QPixmap quadro = dlg->grab();
    EXPECT_EQ(quadro.size(), QSize(560, 420));
    if (const char* destino = std::getenv("QUENVAR_QUADROS"))
        quadro.save(QString::fromUtf8(destino) + "/atualizacao.png");
}

TEST(FormAtualizacao, MostraOManifesto) {
    // The decimal comma in "15,0 MB" depends on the default locale, so it is fixed for the length
    // of this test.
    const TLocaleBrasil brasil;
    struct Caso {
        const char* nome;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*ajustar)(TManifestoAtualizacao&);
        const char* notas;
        const char* tamanho;
        const char* botao;
        bool aviso;  // the notice above the notes shows
        bool pular;  // the skip button shows
    };
    const char* const atualizar = "Atualizar agora";
    // The notice and the skip button depend on the kind of offer. A mandatory version, or a
    // minimum of 0.3.0 while 0.2.1 is running, shows the notice and hides the skip button; a
    // notice-only version hides both and has no download size. An unknown size, given as 0 bytes,
    // leaves the label empty instead of showing zero.
    const Caso casos[] = {
        {"comum", [](TManifestoAtualizacao&) {}, "Corrige o resumo do caixa.", "Download de 15,0 MB",
         atualizar, false, true},
        {"notas em branco", [](TManifestoAtualizacao& m) { m.Notas = "  \t "; },
         "Esta versao nao trouxe notas.", "Download de 15,0 MB", atualizar, false, true},
        {"sem tamanho", [](TManifestoAtualizacao& m) { m.Arquivo.Bytes = 0; }, "Corrige o resumo do caixa.",
         "", atualizar, false, true},
        {"somente aviso", [](TManifestoAtualizacao& m) { m.SomenteAviso = true; },
         "Corrige o resumo do caixa.", "", "Abrir a pagina da versao", false, false},
        {"obrigatoria", [](TManifestoAtualizacao& m) { m.Obrigatoria = true; }, "Corrige o resumo do caixa.",
         "Download de 15,0 MB", atualizar, true, false},
        {"nao atende mais", [](TManifestoAtualizacao& m) { m.MinimaSuportada = "0.3.0"; },
         "Corrige o resumo do caixa.", "Download de 15,0 MB", atualizar, true, false},
    };
    // One dialog filled again and again: every fill must undo the last one.
    TFormAtualizacao dlg;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a fresh manifest, so just the dialog carries state from one case
        // to the next.
        TManifestoAtualizacao m = Manifesto("0.3.0");
        c.ajustar(m);
        dlg.Mostrar(m);
        // The three escaped bytes are a dash in UTF-8. The space after them matters: a hex digit
        // there would be read as part of the last escape.
        EXPECT_EQ(DeQt(dlg.LblVersao->text()), "Versao 0.3.0 \xE2\x80\x94 voce esta na 0.2.1");
        EXPECT_EQ(DeQt(dlg.MemoNotas->toPlainText()), c.notas);
        EXPECT_EQ(DeQt(dlg.LblTamanho->text()), c.tamanho);
        EXPECT_EQ(DeQt(dlg.BtnAtualizar->text()), c.botao);
        // The dialog is not shown in this test, so isVisible would be false for both widgets.
        // isVisibleTo tells whether the widget would appear if the dialog did.
        EXPECT_EQ(dlg.LblObrigatoria->isVisibleTo(&dlg), c.aviso);
        EXPECT_EQ(dlg.BtnPular->isVisibleTo(&dlg), c.pular);
    }
    TManifestoAtualizacao m = Manifesto("0.3.0");
    m.Obrigatoria = true;
    dlg.Mostrar(m);
    EXPECT_EQ(DeQt(dlg.LblObrigatoria->text()),
              "Esta atualizacao corrige um defeito que afeta o resultado das analises. Recomendamos instalar "
              "hoje.");
    // Obrigatoria is still set here, so this also fixes the precedence: the text about the
    // unsupported version wins over the one about the defect.
    m.MinimaSuportada = "0.3.0";
    dlg.Mostrar(m);
    EXPECT_NE(DeQt(dlg.LblObrigatoria->text()).find("nao atende mais"), std::string::npos);
}

TEST(FormAtualizacao, BotoesDaoAsTresRespostas) {
    struct Caso {
        const char* nome;
        // A pointer to member lets the table name a button before any dialog exists; it is applied
        // to the new dialog of each case.
        QPushButton* TFormAtualizacao::*botao;
        int resultado;
    };
    const Caso casos[] = {{"atualizar", &TFormAtualizacao::BtnAtualizar, 1},
                          {"depois", &TFormAtualizacao::BtnDepois, 2},
                          {"pular", &TFormAtualizacao::BtnPular, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new dialog for each button keeps the result of the previous click from passing for
        // this one.
        const auto dlg = TFormAtualizacao::Criar(nullptr, Manifesto("0.3.0"));
        (dlg.get()->*c.botao)->click();
        EXPECT_EQ(dlg->result(), c.resultado);
    }
    // Esc or the close box answer "Depois".
    const auto dlg = TFormAtualizacao::Criar(nullptr, Manifesto("0.3.0"));
    // QDialog's own reject would leave 0, which RespostaDoDialogo takes as no answer. The form has
    // to turn it into 2, the same result as BtnDepois.
    dlg->reject();
    EXPECT_EQ(dlg->result(), 2);
}

TEST(FormAtualizacao, F1AbreAAjudaEmAtualizacao) {
    TDialogosDeTeste dialogos;
    TShellDeTeste shell;
    teste::TAmbienteDados dados;
    teste::Escrever(dados.Raiz() / "programa" / "ajuda.html", "<html></html>");
    // Joining an empty name adds the trailing separator to the folder's path.
    shell->Pasta = dados.Raiz() / "programa" / "";
    const auto dlg = TFormAtualizacao::Criar(nullptr, Manifesto("0.3.0"));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to a button and not to the dialog, as it would with the focus on that button,
    // so help must be reachable from a child widget.
    QApplication::sendEvent(dlg->BtnDepois, &f1);
    ASSERT_EQ(shell->Abertos.size(), 1u);
    const std::string& url = shell->Abertos[0];
    // Only the end of the address is compared, because its beginning holds the temporary folder,
    // which changes between runs.
    EXPECT_EQ(url.substr(url.size() - std::string("ajuda.html#atualizacao").size()),
              "ajuda.html#atualizacao");
    EXPECT_EQ(dlg->result(), 0);  // the key does not answer the offer
}

TEST(FormAtualizacao, RespostaDoResultado) {
    EXPECT_EQ(RespostaDoDialogo(1), TRespostaOferta::Atualizar);
    EXPECT_EQ(RespostaDoDialogo(2), TRespostaOferta::Depois);
    EXPECT_EQ(RespostaDoDialogo(3), TRespostaOferta::Pular);
    // Numbers outside 1 to 3 give no answer at all instead of falling back to one; 0 and 4 test
    // both edges.
    EXPECT_EQ(RespostaDoDialogo(0), std::nullopt);
    EXPECT_EQ(RespostaDoDialogo(4), std::nullopt);
}

TEST(InterfaceAtualizacaoQt, OfereceODialogoPreenchidoSobAJanela) {
    QWidget dono;
    TInterfaceAtualizacaoQt janela(&dono);
    std::vector<std::string> vistos;
    // Executar receives the dialog already filled and with its parent set, and its return value is
    // used as the dialog's result: 3 becomes Pular.
    janela.Executar = [&](TFormAtualizacao& dlg) {
        EXPECT_EQ(dlg.parentWidget(), &dono);
        vistos.push_back(DeQt(dlg.LblVersao->text()));
        return 3;
    };
    EXPECT_EQ(janela.Oferecer(Manifesto("0.3.0")), TRespostaOferta::Pular);
    // This hook records nothing, so vistos keeps the single entry of the first offer.
    janela.Executar = [](TFormAtualizacao&) { return 0; };
    EXPECT_EQ(janela.Oferecer(Manifesto("0.3.1")), std::nullopt);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], "Versao 0.3.0 \xE2\x80\x94 voce esta na 0.2.1");
}

TEST(InterfaceAtualizacaoQt, CaixasEnderecoEsperaEEncerramento) {
    TDialogosDeTeste dialogos;
    TShellDeTeste shell;
    TInterfaceAtualizacaoQt janela(nullptr);
    int encerrou = 0;
    janela.AoEncerrar = [&] { ++encerrou; };

    janela.Informar("info");
    janela.Avisar("aviso");
    janela.AbrirEndereco("https://exemplo.invalid/notas");
    // Two boxes for three calls: opening the address goes through the shell and shows no dialog.
    ASSERT_EQ(dialogos->Chamadas.size(), 2u);
    EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
    EXPECT_EQ(dialogos->Chamadas[0].Texto, "info");
    EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Quenvar");
    EXPECT_EQ(dialogos->Chamadas[1].Tipo, TTipoDialogo::Avisar);
    EXPECT_EQ(shell->Abertos, std::vector<std::string>{"https://exemplo.invalid/notas"});

    // Turning the hourglass off twice must not pop a cursor that another
    // piece of the window set.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // Qt keeps override cursors on a stack. The second call must not push another, or the single
    // call with false below would leave one hourglass behind.
    janela.IndicarEspera(true);
    janela.IndicarEspera(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    janela.IndicarEspera(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A cursor set by someone else, while this object's hourglass is already off. It has to
    // survive the next call and is then removed here, so that later tests start with no override.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    janela.IndicarEspera(false);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    QApplication::restoreOverrideCursor();

    janela.Encerrar();
    EXPECT_EQ(encerrou, 1);
}

// The whole check through the Qt side, with the platform, download and the
// start of the update mode replaced.
class FluxoNaJanela : public ::testing::Test {
  protected:
    // The hooks capture this and read the members when they are called, so a test can change
    // consulta_, download_ or resposta_ after SetUp and still affect the check. By default a
    // version 0.3.0 is offered over the installed 0.2.1 and the user accepts it.
    void SetUp() override {
        armazem_->textos["config.ini"] =
            "[App]\r\nVersao=0.2.1\r\n[Plataforma]\r\nServidor=https://plataforma.invalid\r\n"
            "[Atualizacao]\r\nCanal=estavel\r\nOrigem=inno\r\n";
        ambiente_.Armazem = armazem_;
        // A clock that stands still: consecutive checks in one test happen at the same moment, so
        // a postponement cannot expire between them.
        ambiente_.Agora = [] { return 46000.5; };
        ambiente_.Dispositivo = [](ICripto&) { return std::string(32, '0'); };
        ambiente_.Consultar = [this](const std::string&, const std::string&) { return consulta_; };
        ambiente_.Baixar = [this](const TManifestoAtualizacao&) {
            // The download runs under the hourglass.
            cursorNoDownload_ = QApplication::overrideCursor() != nullptr;
            return download_;
        };
        ambiente_.Iniciar = [this](const std::filesystem::path&) { return iniciar_; };
        consulta_.Estado = TResultadoConsulta::VersaoNova;
        consulta_.Manifesto = Manifesto("0.3.0");
        janela_.Executar = [this](TFormAtualizacao&) { return resposta_; };
        janela_.AoEncerrar = [this] { ++encerrou_; };
    }

    // Members are destroyed in reverse order, so janela_, declared last, goes first, while the
    // fake dialogs, the fake shell and the other members its hooks use are still alive.
    teste::TAmbienteDados dados_;
    TDialogosDeTeste dialogos_;
    TShellDeTeste shell_;
    std::shared_ptr<teste::TArmazemEmMemoria> armazem_ = std::make_shared<teste::TArmazemEmMemoria>();
    std::shared_ptr<ICripto> cripto_ = std::make_shared<TCriptoOpenSsl>();
    TAmbienteAtualizacao ambiente_;
    TResultadoConsulta consulta_;
    TResultadoDownload download_;
    bool iniciar_ = true;
    // The number the dialog ends with: 1 accepts the update, and 0 is a dialog closed without an
    // answer.
    int resposta_ = 1;
    int encerrou_ = 0;
    bool cursorNoDownload_ = false;
    TInterfaceAtualizacaoQt janela_{nullptr};
};

TEST_F(FluxoNaJanela, AtualizarBaixaIniciaEEncerra) {
    // The success path in order: the offer is accepted, Baixar runs under the hourglass, Iniciar
    // reports true and the window is asked to close once. Progress is told by the returned text
    // alone, with no box.
    download_.Ok = true;
    download_.Caminho = "/tmp/instalador.exe";
    EXPECT_EQ(VerificarAtualizacoes(janela_, cripto_, true, ambiente_), "Instalando a atualizacao...");
    EXPECT_TRUE(cursorNoDownload_);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(encerrou_, 1);
    EXPECT_TRUE(dialogos_->Chamadas.empty());
}

TEST_F(FluxoNaJanela, DownloadBarradoPeloAntivirusAvisa) {
    struct Caso {
        const char* erro;
        TTipoDialogo tipo;
        const char* inicio;
    };
    // The error text chooses the box. It must contain "antivirus" in lower case to give the
    // warning; "Antivirus" with a capital gets the general message, just like a network failure.
    const Caso casos[] = {
        {"instalador removido pelo antivirus", TTipoDialogo::Avisar,
         "O antivirus removeu o instalador logo depois do download.\r\n\r\n"},
        {"Antivirus", TTipoDialogo::Informar, "Nao foi possivel baixar a atualizacao agora."},
        {"sem rede", TTipoDialogo::Informar, "Nao foi possivel baixar a atualizacao agora."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        // The cases share one fixture, so the earlier box is cleared before counting. A failed
        // download does not silence the next requested check, which offers the same version again.
        dialogos_->Chamadas.clear();
        download_.Erro = c.erro;
        EXPECT_EQ(VerificarAtualizacoes(janela_, cripto_, true, ambiente_),
                  "Falha ao baixar a versao 0.3.0.");
        ASSERT_EQ(dialogos_->Chamadas.size(), 1u);
        EXPECT_EQ(dialogos_->Chamadas[0].Tipo, c.tipo);
        // rfind with position 0 can match only at the start, so this compares the beginning and
        // leaves the rest of the message free.
        EXPECT_EQ(dialogos_->Chamadas[0].Texto.rfind(c.inicio, 0), 0u);
        EXPECT_EQ(dialogos_->Chamadas[0].Legenda, "Quenvar");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // After a failed download the program stays open.
    EXPECT_EQ(encerrou_, 0);
}

TEST_F(FluxoNaJanela, SomenteAvisoAbreAPaginaSemBaixar) {
    consulta_.Manifesto.SomenteAviso = true;
    // The spaces around the address must be gone when it reaches the shell.
    consulta_.Manifesto.NotasUrl = " https://quenvar.invalid/versao-0.3.0 ";
    EXPECT_EQ(VerificarAtualizacoes(janela_, cripto_, true, ambiente_),
              "Versao 0.3.0 disponivel para download.");
    EXPECT_EQ(shell_->Abertos, std::vector<std::string>{"https://quenvar.invalid/versao-0.3.0"});
    // Baixar is the only place that changes this flag, and here the accepted offer ends at the
    // page instead.
    EXPECT_FALSE(cursorNoDownload_);
}

TEST_F(FluxoNaJanela, FecharODialogoAdia) {
    // Closing without an answer counts as postponing, not as skipping the version.
    resposta_ = 0;
    EXPECT_EQ(VerificarAtualizacoes(janela_, cripto_, true, ambiente_), "Versao 0.3.0 disponivel.");
    // Postponed: the automatic check that follows offers nothing.
    int ofertas = 0;
    // Replaces the hook from SetUp to count offers; if it did run, it would answer 2, "Depois".
    janela_.Executar = [&](TFormAtualizacao&) {
        ++ofertas;
        return 2;
    };
    // With false the check is the automatic one, which respects the postponement and returns an
    // empty status; the requested check above, with true, reports the version.
    EXPECT_EQ(VerificarAtualizacoes(janela_, cripto_, false, ambiente_), "");
    EXPECT_EQ(ofertas, 0);
}

}  // namespace
}  // namespace quenvar
