// The application object's translation of Qt's own texts.
#include "ui/aplicacao.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <string>

#include "ui/dialogos.hpp"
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

// Qt's own dates and numbers follow Brazilian Portuguese whatever the
// machine's locale, as the file dialogs' dates do.
TEST(TraducaoDoQt, IdiomaDoProgramaEPortuguesDoBrasil) {
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* traducao = InstalarIdiomaDoPrograma(*QCoreApplication::instance());
    const QLocale local;
    EXPECT_EQ(local.language(), QLocale::Portuguese);
    EXPECT_EQ(local.territory(), QLocale::Brazil);
    EXPECT_EQ(DeQt(local.toString(QDate(2026, 12, 13), "d MMM yyyy")), "13 dez. 2026");
    EXPECT_EQ(DeQt(local.toString(1234.5, 'f', 2)), "1.234,50");
    // The file dialog's kind of a folder, which Qt's translation leaves as "Folder".
    QFileDialog dialogo;
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    PrepararDialogoDeArquivos(dialogo);
    ASSERT_NE(dialogo.iconProvider(), nullptr);
    EXPECT_EQ(DeQt(dialogo.iconProvider()->type(QFileInfo(QDir::tempPath()))), "Pasta");
    QCoreApplication::removeTranslator(traducao);
    delete traducao;
    QLocale::setDefault(antes);
}

}  // namespace
}  // namespace quenvar
