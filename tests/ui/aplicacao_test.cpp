// The application object's translation of Qt's own texts.
#include "ui/aplicacao.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTranslator>
#include <string>

#include "ui/qt_texto.hpp"

namespace quenvar {
namespace {

std::string TextoDoBotao(const QMessageBox& caixa, QMessageBox::StandardButton botao) {
    return DeQt(caixa.button(botao)->text().remove('&'));
}

TEST(TraducaoDoQt, BotoesPadraoEmPortugues) {
    {
        QMessageBox caixa;
        caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(TextoDoBotao(caixa, QMessageBox::Cancel), "Cancel");
    }
    QTranslator* traducao = InstalarTraducaoDoQt(*QCoreApplication::instance());
    ASSERT_NE(traducao, nullptr) << "qtbase_pt_BR.qm is missing: scripts/install-deps.sh installs it";
    {
        QMessageBox caixa;
        caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(TextoDoBotao(caixa, QMessageBox::Yes), "Sim");
        EXPECT_EQ(TextoDoBotao(caixa, QMessageBox::Cancel), "Cancelar");
    }
    // The other window tests read Qt's texts as they are.
    QCoreApplication::removeTranslator(traducao);
    delete traducao;
}

}  // namespace
}  // namespace quenvar
