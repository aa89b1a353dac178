// Journeys through the program's own wiring (the store over quenvar.db in the
// data folder, the main window and the windows it opens) where a failure
// used to end the process: each is injected, the box is shown through the
// dialogue fake and the program is still there to go on.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/raiz.hpp"
#include "atualizacao/atualizador.hpp"
#include "cripto/intf.hpp"
#include "gerador/gerador.hpp"
#include "infra/ambiente_dados.hpp"
#include "infra/armazem.hpp"
#include "infra/db.hpp"
#include "infra/pastas.hpp"
#include "sync/jws.hpp"
#include "ui/atualizacao.hpp"
#include "ui/dialogos_falsos.hpp"
#include "ui/gestao.hpp"
#include "ui/janelas.hpp"
#include "ui/principal.hpp"
#include "ui/qt_texto.hpp"
#include "ui/shell_falso.hpp"

namespace quenvar {
namespace {

using teste::TTipoDialogo;

// Closes whatever modal window is open when the event loop next runs: a
// journey that wrongly opens one ends instead of waiting for a user.
void FecharModalAoAbrir() {
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
}

class JornadaFalhas : public ::testing::Test {
  protected:
    // Start-up as the program does it: the program's root (the store over
    // the database of the data folder), then the main window over it wired
    // to the windows it opens.
    void Iniciar() {
        raiz = MontarRaizPrograma();
        principal = std::make_unique<TFormPrincipal>(raiz);
        LigarJanelas(*principal);
    }

    std::vector<std::string> Textos(TTipoDialogo tipo) {
        std::vector<std::string> r;
        for (const auto& c : dialogos->DoTipo(tipo)) r.push_back(c.Texto);
        return r;
    }
    std::string Status() const { return DeQt(principal->StatusMensagem->text()); }

    // The program is still running: its window is up, no modal window is
    // left open and the cursor is the arrow.
    void ContinuaRodando() const {
        EXPECT_TRUE(principal->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    teste::TAmbienteDados dados;
    teste::TDialogosDeTeste dialogos;
    teste::TShellDeTeste shell;
    TRaizPrograma raiz;
    std::unique_ptr<TFormPrincipal> principal;
};

// Another program holds quenvar.db's write lock while the user opens the
// declarant list and the office window: what only reads is not held up by
// it (the file is in write-ahead-log mode).
TEST_F(JornadaFalhas, BancoTravadoPorOutroProgramaNaoParaQuemSoLe) {
    // An office of three taxpayers that only the settings point to.
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2025};
    opcoes.Declarantes = 3;
    opcoes.Situacoes = false;
    GerarInstalacoes(dados.Raiz() / "rfb", opcoes);
    Iniciar();
    raiz.Armazem->Gravar("config.ini", "[PGD]\r\nRaiz=" + (dados.Raiz() / "rfb").string() + "\r\n");
    principal->show();
    ASSERT_TRUE(dialogos->Chamadas.empty());
    // A lock that held a read up would be met at once instead of after the
    // connection's wait.
    sqlite3_busy_timeout(raiz.Banco->Conexao(), 0);
    sqlite3* outro = nullptr;
    ASSERT_EQ(sqlite3_open((PastaDados() / "quenvar.db").c_str(), &outro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    FecharModalAoAbrir();
    principal->BtnAbrirDeclaracao->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Textos(TTipoDialogo::Erro).empty()) << Textos(TTipoDialogo::Erro)[0];
    ContinuaRodando();
    EXPECT_EQ(DeQt(principal->StatusContagem->text()), "3 contribuintes");
    dialogos->Chamadas.clear();
    principal->BtnGestao->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(principal->Area->subWindowList().size(), 1);
    EXPECT_EQ(Status(), "Gestao do escritorio aberta.");
    EXPECT_TRUE(Textos(TTipoDialogo::Erro).empty());
    ContinuaRodando();
    sqlite3_exec(outro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outro);
}

// A newer version is offered and its download raises, at the first show and
// at the timer's check a day later.
TEST_F(JornadaFalhas, DownloadQueLevantaErroEUmDownloadQueFalhou) {
    struct Caso {
        const char* nome;
        std::function<TResultadoDownload()> baixar;
    };
    const Caso casos[] = {
        // The release signature is decoded as the updater does it.
        {"assinatura com '+'",
         []() -> TResultadoDownload {
             Base64UrlDecodificar("YXNz+aW5hdHVyYQ");
             return {};
         }},
        {"pasta de outro usuario",
         []() -> TResultadoDownload {
             throw EAtualizacao("A pasta de atualizacao nao pertence ao usuario: /tmp/update");
         }},
    };
    Iniciar();
    // An installed copy that knows its platform; no API key, so no event is
    // recorded or sent.
    raiz.Armazem->Gravar("config.ini",
                         "[App]\r\nVersao=0.2.1\r\n[Plataforma]\r\nServidor=https://plataforma.invalid\r\n"
                         "[Atualizacao]\r\nCanal=estavel\r\nOrigem=inno\r\n");
    double agora = 46000.5;
    principal->Relogio = [&agora] { return agora; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TAmbienteAtualizacao ambiente;
        ambiente.Agora = [&agora] { return agora; };
        ambiente.Consultar = [](const std::string&, const std::string&) {
            TResultadoConsulta r;
            r.Estado = TResultadoConsulta::VersaoNova;
            r.Manifesto.Versao = "0.3.0";
            r.Manifesto.Arquivo.Url = "https://plataforma.invalid/quenvar-setup-0.3.0.exe";
            return r;
        };
        ambiente.Baixar = [&c](const TManifestoAtualizacao&) { return c.baixar(); };
        principal->VerificarAtualizacoes = [this, &ambiente](QWidget* dono,
                                                             const std::shared_ptr<ICripto>& cripto) {
            return VerificarAtualizacoes(dono, cripto, false, AmbienteDoPrograma(raiz, ambiente));
        };
        // The user answers "Atualizar agora" in the offer dialog.
        const auto atualizarAgora = [] {
            QTimer::singleShot(0, [] {
                if (auto* oferta = qobject_cast<TFormAtualizacao*>(QApplication::activeModalWidget()))
                    oferta->BtnAtualizar->click();
            });
        };
        const auto conferir = [&] {
            EXPECT_EQ(Status(), "Falha ao baixar a versao 0.3.0.");
            ASSERT_EQ(dialogos->Chamadas.size(), 1u);
            EXPECT_EQ(dialogos->Chamadas[0].Tipo, TTipoDialogo::Informar);
            EXPECT_EQ(dialogos->Chamadas[0].Texto.rfind("Nao foi possivel baixar a atualizacao agora.", 0),
                      0u);
            ContinuaRodando();
        };

        dialogos->Chamadas.clear();
        atualizarAgora();
        if (!principal->isVisible())
            principal->show();
        else
            principal->AoTempoDeVerificarAtualizacao();
        conferir();

        // A day later the timer checks again and meets the same failure.
        agora += 1.5;
        dialogos->Chamadas.clear();
        principal->StatusMensagem->clear();
        atualizarAgora();
        principal->AoTempoDeVerificarAtualizacao();
        conferir();
        agora += 1.5;
    }
}

// The database opens but its store table was dropped by hand: every use of
// the store fails, and the program says so instead of ending.
TEST_F(JornadaFalhas, BancoSemATabelaDoArmazemMostraOErroEContinua) {
    teste::CriarBancoBruto(
        PastaDados() / "quenvar.db",
        "CREATE TABLE preco_item (item TEXT PRIMARY KEY, centavos INTEGER NOT NULL DEFAULT 0, "
        "ativo INTEGER NOT NULL DEFAULT 1); PRAGMA user_version = 2;");
    Iniciar();
    principal->show();
    ASSERT_EQ(Textos(TTipoDialogo::Erro).size(), 1u);
    EXPECT_NE(Textos(TTipoDialogo::Erro)[0].find("armazem"), std::string::npos)
        << Textos(TTipoDialogo::Erro)[0];
    ContinuaRodando();

    dialogos->Chamadas.clear();
    FecharModalAoAbrir();
    principal->BtnConfiguracoes->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Textos(TTipoDialogo::Erro).size(), 1u);
    ContinuaRodando();
}

// What a handler lets escape meets the application object's safety net: the
// hourglass it left goes away and the "Quenvar" box tells the failure.
TEST_F(JornadaFalhas, FalhaQueEscapaDeUmHandlerViraACaixaDoQuenvar) {
    QPushButton botao;
    QObject::connect(&botao, &QPushButton::clicked, [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        throw std::runtime_error("falha no meio do trabalho");
    });
    // The click arrives as an event, as a user's would.
    QTimer::singleShot(0, &botao, [&botao] { botao.click(); });
    QCoreApplication::processEvents();
    ASSERT_EQ(Textos(TTipoDialogo::Erro), std::vector<std::string>{"falha no meio do trabalho"});
    EXPECT_EQ(dialogos->Chamadas[0].Legenda, "Quenvar");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The event loop goes on delivering.
    bool entregue = false;
    QTimer::singleShot(0, [&entregue] { entregue = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(entregue);
}

}  // namespace
}  // namespace quenvar
