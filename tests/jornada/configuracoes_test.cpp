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

}  // namespace
}  // namespace quenvar
