/*
 * Runs the frame with the office's profile against a fake HTTP client and a settings store in
 * memory. Carregar reads the server and key from the settings, asks for the profile with a GET and
 * fills the boxes; saving sends the boxes with a PUT and shows what the platform answered.
 * Settings and answers must therefore be prepared before the call that uses them. The boxes hold
 * what was typed while Cadastro holds what the platform last confirmed, and several tests rely on
 * the two differing after a failed save.
 */
#include "ui/perfil.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apoio/armazem_memoria.hpp"
#include "apoio/http_falso.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

// Builds the platform's answer: the profile and, beside it, the platform's own verdict on whether
// it is complete. When incomplete, the number and the CEP are present but empty, not left out.
nlohmann::json CadastroJson(bool completo) {
    nlohmann::json c = {{"nome", "CONTABIL EXEMPLO LTDA"},
                        {"documento", "11222333000181"},
                        {"email", "contato@exemplo.invalid"},
                        {"nome_fantasia", "Exemplo Contabil"},
                        {"registro_profissional", "SP-123456/O"},
                        {"cep", "01310100"},
                        {"logradouro", "Avenida Paulista"},
                        {"numero", "1000"},
                        {"bairro", "Bela Vista"},
                        {"cidade", "Sao Paulo"},
                        {"uf", "SP"},
                        {"telefone", "1133334444"},
                        {"responsavel_nome", "Ana Souza"},
                        {"responsavel_email", "ana@exemplo.invalid"}};
    if (!completo) {
        c["numero"] = "";
        c["cep"] = "";
    }
    return {{"cadastro", c}, {"completo", completo}};
}

// GoogleTest makes a new fixture for each test, so requests, answers and settings never pass from
// one test to another.
class QuadroCadastro : public ::testing::Test {
  protected:
    // Replaces the whole settings file. A frame that already exists sees the change at its next
    // Carregar.
    void Configurar(const std::string& servidor, const std::string& chave) {
        armazem_->textos["config.ini"] =
            "[Plataforma]\r\nServidor=" + servidor + "\r\nChaveApi=" + chave + "\r\n";
    }
    // Shared with the frame, so the test can prepare answers and inspect requests on the same
    // object the frame uses.
    std::shared_ptr<teste::THttpFalso> http_ = std::make_shared<teste::THttpFalso>();
    std::shared_ptr<teste::TArmazemEmMemoria> armazem_ = std::make_shared<teste::TArmazemEmMemoria>();
};

TEST_F(QuadroCadastro, MontaOQuadro) {
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    EXPECT_EQ(quadro.size(), QSize(710, 446));
    EXPECT_EQ(DeQt(quadro.LblTitulo->text()), "Cadastro do escritorio na plataforma");
    EXPECT_EQ(quadro.LblTitulo->font().pixelSize(), 21);
    EXPECT_TRUE(quadro.LblTitulo->font().bold());
    // The boxes and the button end on one right edge: 16 + 680, 246 + 450, 356 + 340 and 546 + 150
    // are all 696, which leaves 14 of the 710 pixels.
    EXPECT_EQ(quadro.LblIdentidade->geometry(), QRect(16, 47, 680, 17));
    EXPECT_EQ(quadro.EdLogradouro->geometry(), QRect(246, 193, 450, 24));
    EXPECT_EQ(quadro.EdRespEmail->geometry(), QRect(356, 356, 340, 24));
    // No two boxes touch: each keeps a gap to its neighbours.
    const auto edits = quadro.findChildren<QLineEdit*>();
    for (const QLineEdit* a : edits)
        for (const QLineEdit* b : edits)
            if (a != b) {
                // Only the sides are widened: boxes in one row need 4 free pixels between them,
                // while boxes in different rows just must not overlap. EdLogradouro starts at 246
                // and is widened to 242, so a box to its left may reach pixel 241 at most.
                EXPECT_FALSE(a->geometry().adjusted(-4, 0, 4, 0).intersects(b->geometry()))
                    << DeQt(a->objectName()) << DeQt(a->text()) << " x " << DeQt(b->objectName());
            }
    EXPECT_EQ(DeQt(quadro.LblCep->text()), "CEP (8 digitos)");
    // A label stands 18 pixels above its box; this row's boxes are at 193, so the label is at 175.
    EXPECT_EQ(quadro.LblCep->pos(), QPoint(16, 193 - 18));
    EXPECT_EQ(quadro.LblCep->font().pixelSize(), 11);
    EXPECT_EQ(DeQt(quadro.BtnSalvar->text()), "Salvar cadastro");
    EXPECT_EQ(quadro.BtnSalvar->geometry(), QRect(546, 385, 150, 30));
    EXPECT_EQ(quadro.palette().color(QPalette::Window), quadro.Paleta.Fundo);
    EXPECT_EQ(quadro.LblIdentidade->palette().color(QPalette::WindowText), quadro.Paleta.TextoSecundario);
    EXPECT_EQ(quadro.LblRegistro->palette().color(QPalette::WindowText), quadro.Paleta.TextoSecundario);
    EXPECT_EQ(quadro.LblTitulo->palette().color(QPalette::WindowText), quadro.Paleta.Texto);
    // Building the frame sends nothing; the first request waits for Carregar.
    EXPECT_TRUE(http_->Pedidos.empty());
}

TEST_F(QuadroCadastro, SemPlataformaNaoPedeNadaEDesligaOSalvar) {
    // Both settings are needed: each case lacks the key, the server or both.
    const char* casos[][2] = {{"", ""}, {"https://p.invalid", ""}, {"", "chave"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c[0]) + "|" + c[1]);
        Configurar(c[0], c[1]);
        TQuadroCadastro quadro(nullptr, http_, armazem_);
        quadro.Carregar();
        EXPECT_FALSE(quadro.BtnSalvar->isEnabled());
        EXPECT_FALSE(quadro.LblEstado->text().isEmpty());
        EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
    }
    // One client serves the three frames, so this covers all the cases together.
    EXPECT_TRUE(http_->Pedidos.empty());
}

TEST_F(QuadroCadastro, CarregaEMostraOCadastro) {
    // The slash at the end of the server must not be doubled in the address checked below.
    Configurar("https://p.invalid/", "chave-1");
    http_->ResponderJson(200, CadastroJson(true));
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    ASSERT_EQ(http_->Pedidos.size(), 1u);
    EXPECT_EQ(http_->Pedidos[0].Metodo, "GET");
    EXPECT_EQ(http_->Pedidos[0].Url, "https://p.invalid/api/quenvar/v1/perfil/");
    EXPECT_EQ(DeQt(quadro.LblIdentidade->text()),
              "CONTABIL EXEMPLO LTDA  \xC2\xB7  11222333000181  \xC2\xB7  contato@exemplo.invalid");
    EXPECT_EQ(DeQt(quadro.EdFantasia->text()), "Exemplo Contabil");
    EXPECT_EQ(DeQt(quadro.EdRegistro->text()), "SP-123456/O");
    EXPECT_EQ(DeQt(quadro.EdCep->text()), "01310100");
    EXPECT_EQ(DeQt(quadro.EdUf->text()), "SP");
    EXPECT_EQ(DeQt(quadro.EdTelefone->text()), "1133334444");
    EXPECT_EQ(DeQt(quadro.EdRespEmail->text()), "ana@exemplo.invalid");
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Cadastro completo.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Sucesso);
    EXPECT_TRUE(quadro.BtnSalvar->isEnabled());
    // Qt keeps override cursors on a stack; null means each one set during the load was restored.
    // The failure tests check the same, since an error path could skip the restore.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QuadroCadastro, CadastroIncompletoDizOQueFalta) {
    Configurar("https://p.invalid", "chave-1");
    http_->ResponderJson(200, CadastroJson(false));
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    // The names follow the frame's own order and wording: in the answer "cep" sorts before
    // "numero", as nlohmann::json keeps its keys sorted.
    EXPECT_EQ(DeQt(quadro.LblEstado->text()),
              "Falta preencher: numero, CEP. E o que a nota fiscal do pedido de credito exige.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
}

TEST_F(QuadroCadastro, FalhaNaLeituraDesligaOSalvarAteCarregarDeNovo) {
    Configurar("https://p.invalid", "chave-1");
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();  // no answer: no network
    EXPECT_FALSE(quadro.BtnSalvar->isEnabled());
    EXPECT_EQ(DeQt(quadro.LblEstado->text()).rfind("Nao foi possivel ler o cadastro agora: ", 0), 0u);
    // The fixed beginning has 39 characters, so more than 40 shows that a reason follows it.
    EXPECT_GT(quadro.LblEstado->text().size(), 40);
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    http_->ResponderJson(200, CadastroJson(true));
    quadro.Carregar();
    // The failed load is not final: a later one that succeeds turns saving on again.
    EXPECT_TRUE(quadro.BtnSalvar->isEnabled());
}

TEST_F(QuadroCadastro, CarregarReleAsConfiguracoes) {
    // The settings window signs in after the frame first loaded: the next
    // load must see the new server and key.
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    EXPECT_FALSE(quadro.BtnSalvar->isEnabled());
    Configurar("https://p.invalid", "chave-nova");
    http_->ResponderJson(200, CadastroJson(true));
    quadro.Carregar();
    // The total is one, so the first load, without settings, sent nothing.
    ASSERT_EQ(http_->Pedidos.size(), 1u);
    // Searches the values of all the headers, whatever the header's name and whatever stands
    // around the key.
    bool comChave = false;
    for (const auto& c : http_->Pedidos[0].Cabecalhos)
        if (c.Valor.find("chave-nova") != std::string::npos) comChave = true;
    EXPECT_TRUE(comChave);
    EXPECT_TRUE(quadro.BtnSalvar->isEnabled());
}

TEST_F(QuadroCadastro, SalvarQueFalhaForaDaPlataformaMostraOErroEGuardaOsCampos) {
    Configurar("https://p.invalid", "chave-1");
    http_->ResponderJson(200, CadastroJson(true));
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    quadro.EdCep->setText("04538133");
    // A failure in the client itself, with no answer from the platform; its text reaches the
    // status line unchanged.
    http_->FalhaLocal = "Falha de TLS ao falar com a plataforma";
    quadro.BtnSalvar->click();
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Falha de TLS ao falar com a plataforma");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
    EXPECT_EQ(DeQt(quadro.EdCep->text()), "04538133");
    // The box keeps the new CEP, 04538133, but the profile in memory still has the one loaded,
    // because nothing was confirmed.
    EXPECT_EQ(quadro.Cadastro.Cep, "01310100");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(quadro.BtnSalvar->isEnabled());

    // The next save reaches the platform with what was typed.
    http_->ResponderJson(200, CadastroJson(true));
    quadro.BtnSalvar->click();
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Cadastro gravado na plataforma.");
}

// The platform may call a profile incomplete with every listed field filled:
// the status then names no empty list.
TEST_F(QuadroCadastro, IncompletoSemCampoListadoNaoMostraListaVazia) {
    Configurar("https://p.invalid", "chave-1");
    nlohmann::json resposta = CadastroJson(true);
    // Contradicts the filled fields on purpose: the platform's verdict decides the status, not the
    // frame's own count of empty boxes.
    resposta["completo"] = false;
    http_->ResponderJson(200, resposta);
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    EXPECT_EQ(DeQt(quadro.LblEstado->text()),
              "Cadastro incompleto: a nota fiscal do pedido de credito exige mais dados.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);

    http_->ResponderJson(200, resposta);
    // Calls the handler directly, in place of a click on the button; the same incomplete answer
    // now gets the wording for a save.
    quadro.AoSalvar();
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Gravado. O cadastro ainda esta incompleto na plataforma.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
}

TEST_F(QuadroCadastro, SalvarEnviaOsCamposEMostraAResposta) {
    Configurar("https://p.invalid", "chave-1");
    http_->ResponderJson(200, CadastroJson(false));
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.Carregar();
    quadro.EdNumero->setText("  ");  // only blanks: still missing
    quadro.EdCep->setText(" 01310100 ");
    quadro.EdUf->setText("sp");
    // The platform answers the profile as saved, still without a number.
    nlohmann::json resposta = CadastroJson(false);
    // The answer has the CEP but no number, so the status after saving names the number alone.
    resposta["cadastro"]["cep"] = "01310100";
    http_->ResponderJson(200, resposta);
    quadro.BtnSalvar->click();
    // The first request is the GET of the load, the second the PUT of the save.
    ASSERT_EQ(http_->Pedidos.size(), 2u);
    EXPECT_EQ(http_->Pedidos[1].Metodo, "PUT");
    const nlohmann::json enviado = nlohmann::json::parse(http_->Pedidos[1].Corpo);
    // A box with only blanks is sent as an empty text, not left out of the body; the CEP loses its
    // outer blanks and the state goes in capitals.
    EXPECT_EQ(enviado["numero"], "");
    EXPECT_EQ(enviado["cep"], "01310100");
    EXPECT_EQ(enviado["uf"], "SP");
    EXPECT_EQ(enviado["nome_fantasia"], "Exemplo Contabil");
    // The name is shown in the identity line but is not part of what a save sends.
    EXPECT_FALSE(enviado.contains("nome"));
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Gravado. Falta preencher: numero.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
    EXPECT_EQ(quadro.Cadastro.Cep, "01310100");

    http_->ResponderJson(200, CadastroJson(true));
    quadro.AoSalvar();
    EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Cadastro gravado na plataforma.");
    EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Sucesso);
}

TEST_F(QuadroCadastro, ErroAoSalvarMantemOQueFoiDigitadoEFocaOCampo) {
    Configurar("https://p.invalid", "chave-1");
    http_->ResponderJson(200, CadastroJson(true));
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    // QApplication::focusWidget gives a widget only while its window is active, so the frame is
    // shown and activated before the focus is checked.
    quadro.show();
    quadro.activateWindow();
    quadro.Carregar();
    const TCadastroEscritorio antes = quadro.Cadastro;
    struct Caso {
        const char* codigo;
        // A pointer to member, so the table can name a box without a frame at hand; it is applied
        // to the frame in the last checks.
        QLineEdit* TQuadroCadastro::*campo;
    };
    // The code in the answer selects the box to focus. "outro" matches none, so the focus stays on
    // EdFantasia, where each case puts it.
    const Caso casos[] = {{"cep", &TQuadroCadastro::EdCep},
                          {"uf", &TQuadroCadastro::EdUf},
                          {"responsavel_email", &TQuadroCadastro::EdRespEmail},
                          {"outro", &TQuadroCadastro::EdFantasia}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        quadro.EdFantasia->setFocus();
        // Typed again in each case and different from the loaded CEP, so a refusal that restored
        // the boxes or changed the profile would be noticed.
        quadro.EdCep->setText("123");
        http_->ResponderJson(422, {{"erro", c.codigo}, {"detail", "Campo recusado pela plataforma."}});
        quadro.AoSalvar();
        EXPECT_EQ(DeQt(quadro.LblEstado->text()), "Campo recusado pela plataforma.");
        EXPECT_EQ(quadro.LblEstado->palette().color(QPalette::WindowText), quadro.Paleta.Erro);
        EXPECT_EQ(DeQt(quadro.EdCep->text()), "123");
        // Compares the whole profile: a refused save changes none of its fields.
        EXPECT_EQ(quadro.Cadastro, antes);
        EXPECT_EQ(QApplication::focusWidget(), quadro.*c.campo);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(QuadroCadastro, UfEmMaiusculasComDuasLetras) {
    TQuadroCadastro quadro(nullptr, http_, armazem_);
    quadro.show();
    quadro.EdUf->setFocus();
    for (const char* letra : {"s", "p", "x"}) {
        // The box inserts the text of the event, not its key code, so Key_A serves for the three
        // letters. Going through key events applies the limits on typing: "s" and "p" become "SP"
        // and the third letter is dropped.
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(letra));
        QApplication::sendEvent(quadro.EdUf, &tecla);
    }
    EXPECT_EQ(DeQt(quadro.EdUf->text()), "SP");
}

}  // namespace
}  // namespace quenvar
