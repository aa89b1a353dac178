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
#include <clocale>
#include <cstdio>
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

// The file dialogs' dates and sizes come from the system locale, which Qt
// reads from the environment; the C library's numbers stay the C locale's.
TEST(TraducaoDoQt, LocalDoSistemaEmPortuguesNumerosDaBibliotecaEmC) {
    const QByteArray antes = qgetenv("LC_ALL");
    for (const char* doUsuario : {"en_US.UTF-8", ""}) {
        SCOPED_TRACE(doUsuario);
        if (*doUsuario)
            qputenv("LC_ALL", doUsuario);
        else
            qunsetenv("LC_ALL");
        const auto anterior = PrepararLocalDoSistema();
        const QLocale sistema(QString::fromLocal8Bit(qgetenv("LC_ALL")));
        EXPECT_EQ(sistema.language(), QLocale::Portuguese);
        EXPECT_EQ(sistema.territory(), QLocale::Brazil);
        EXPECT_EQ(DeQt(sistema.formattedDataSize(1536)), "1,50 KiB");
        std::setlocale(LC_ALL, "");
        ConcluirLocalDoSistema(anterior);
        // The user's own value again, for the programs the shell starts.
        EXPECT_EQ(qgetenv("LC_ALL"), QByteArray(doUsuario));
        EXPECT_EQ(qEnvironmentVariableIsSet("LC_ALL"), *doUsuario != 0);
        char texto[16];
        std::snprintf(texto, sizeof texto, "%.2f", 1.5);
        EXPECT_STREQ(texto, "1.50");
    }
    if (antes.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", antes);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quenvar
