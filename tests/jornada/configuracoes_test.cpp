// Journey through the settings window from the main window: the folder of
// the declaration program typed and saved reaches the store, and the
// declarant list opened afterwards reads it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "escritorio.hpp"
#include "sync/intf.hpp"
#include "ui/configuracoes.hpp"
#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using teste::TTipoDialogo;

class JornadaConfiguracoes : public teste::Escritorio {};

TEST_F(JornadaConfiguracoes, SalvarAPastaMudaOQueARelacaoLe) {
    TOpcoesGerador opcoes;
    opcoes.Exercicios = {2024};
    opcoes.Declarantes = 4;
    opcoes.Semente = 3;
    opcoes.Situacoes = false;
    const fs::path outra = Raiz() / "outra";
    GerarInstalacoes(outra, opcoes);

    bool viu = false;
    teste::QuandoAbrir<TFormConfiguracoes>(&Principal(), [&](TFormConfiguracoes& form) {
        TFormConfiguracoes* janela = &form;
        viu = true;
        // The window shows the folder the settings hold now.
        EXPECT_EQ(DeQt(janela->EdPgd->text()), Rfb().string());
        janela->EdPgd->setText(ParaQt("  " + outra.string() + "  "));
        janela->BtnSalvar->click();
        if (janela->isVisible()) janela->reject();
    });
    Principal().BtnConfiguracoes->click();
    ASSERT_TRUE(viu) << "as configuracoes nao abriram";
    EXPECT_TRUE(Dialogos().DoTipo(TTipoDialogo::Erro).empty());
    EXPECT_EQ(TConfigApp(Programa().Armazem).RaizPGD(), outra.string());
    // The status bar tells what the saved folder holds, not what the list
    // showed of the old one.
    EXPECT_EQ(DeQt(Principal().StatusMensagem->text()), "Exercicio 2024  \xC2\xB7  ano-base 2023");
    EXPECT_EQ(DeQt(Principal().StatusContagem->text()), "4 contribuintes");

    NaRelacao([&](TFormRelacao& relacao) {
        EXPECT_EQ(relacao.Relacao().Exercicio(), 2024);
        EXPECT_EQ(relacao.Relacao().Linhas().size(), 4u);
    });
}

// Hostile sign-in answers: a key that no request could carry (a line break
// in it) and an error text long enough to fill the screen. The user is told
// in a box of sensible size, and no key is stored to make every later call
// look like a network that never answers.
TEST_F(JornadaConfiguracoes, EntrarComRespostaHostilNaoGravaNada) {
    TConfigApp(Programa().Armazem).DefinirServidor("https://plataforma.exemplo");
    const struct {
        const char* nome;
        int status;
        nlohmann::json corpo;
        std::string aviso;
    } casos[] = {
        {"chave com quebra de linha",
         200,
         {{"chave_api", "qk_1\r\nX-Outro: 1"}},
         "O servidor devolveu uma chave de acesso invalida. Nada foi gravado."},
        {"texto de erro enorme",
         401,
         {{"erro", "x"}, {"detail", std::string(100000, 'a')}},
         std::string(TamanhoMaximoMensagemApi, 'a') + "..."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Plataforma().Respostas.clear();
        Plataforma().ResponderJson(c.status, c.corpo);
        Dialogos().Chamadas.clear();
        bool viu = false;
        teste::QuandoAbrir<TFormConfiguracoes>(&Principal(), [&](TFormConfiguracoes& janela) {
            viu = true;
            Dialogos().RespostasTexto = {std::string("ana@escritorio.exemplo"), std::string("senha")};
            janela.BtnEntrar->click();
            janela.reject();
        });
        Principal().BtnConfiguracoes->click();
        ASSERT_TRUE(viu) << "as configuracoes nao abriram";
        const auto avisos = Dialogos().DoTipo(TTipoDialogo::Avisar);
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_EQ(avisos[0].Texto, c.aviso);
        EXPECT_EQ(TConfigApp(Programa().Armazem).ChaveApi(), "");
    }
}

}  // namespace
}  // namespace quenvar
