// Journey through the settings window from the main window: the folder of
// the declaration program typed and saved reaches the store, and the
// declarant list opened afterwards reads it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "escritorio.hpp"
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
    EXPECT_EQ(TConfigApp(ArmazemAtual()).RaizPGD(), outra.string());

    NaRelacao([&](TFormRelacao& relacao) {
        EXPECT_EQ(relacao.Relacao().Exercicio(), 2024);
        EXPECT_EQ(relacao.Relacao().Linhas().size(), 4u);
    });
}

// A platform answering the sign-in with a key that no request could carry
// (a line break in it): the user is told, and no key is stored to make every
// later call look like a network that never answers.
TEST_F(JornadaConfiguracoes, EntrarComChaveInutilizavelNaoGravaNada) {
    TConfigApp(ArmazemAtual()).DefinirServidor("https://plataforma.exemplo");
    auto plataforma = std::make_shared<teste::THttpFalso>();
    plataforma->ResponderJson(200, {{"chave_api", "qk_1\r\nX-Outro: 1"}});
    bool viu = false;
    teste::QuandoAbrir<TFormConfiguracoes>(&Principal(), [&](TFormConfiguracoes& janela) {
        viu = true;
        janela.NovoHttp = [plataforma] { return plataforma; };
        Dialogos().RespostasTexto = {std::string("ana@escritorio.exemplo"), std::string("senha")};
        janela.BtnEntrar->click();
        janela.reject();
    });
    Principal().BtnConfiguracoes->click();
    ASSERT_TRUE(viu) << "as configuracoes nao abriram";
    const auto avisos = Dialogos().DoTipo(TTipoDialogo::Avisar);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].Texto, "O servidor devolveu uma chave de acesso invalida. Nada foi gravado.");
    EXPECT_EQ(TConfigApp(ArmazemAtual()).ChaveApi(), "");
}

}  // namespace
}  // namespace quenvar
