#pragma once
// The program's application object: the last safety net under every window
// handler, and Qt's own texts in Portuguese.

#include <QApplication>

class QTranslator;

namespace quenvar {

// A QApplication whose event delivery never lets an exception through to
// Qt's event loop, which would end the process: what a handler did not
// handle itself brings the arrow cursor back and is shown in the "Quenvar"
// error box, and the program goes on.
class TAplicacao : public QApplication {
    Q_OBJECT
  public:
    TAplicacao(int& argc, char** argv);
    bool notify(QObject* alvo, QEvent* evento) override;
};

// Installs Qt's Brazilian Portuguese translation (qtbase_pt_BR of Qt's
// translations folder), so that the standard buttons and dialogs read
// "Sim", "Cancelar", "Examinar". The translation belongs to app; nullptr when
// the file is not there.
QTranslator* InstalarTraducaoDoQt(QCoreApplication& app);

// Qt formats the dates and sizes of its file dialogs with the system locale,
// which it reads from the environment once: called before the application
// object exists, this makes that Brazilian Portuguese too (LC_ALL), whatever
// the user's session says.
void PrepararLocalDoSistema();

// Once the application object exists: Qt has set the C library's locale
// from the environment, and the C library's numbers go back to the C
// locale, so that no formatting or parsing of the program's own figures
// depends on it.
void FixarNumerosDaBibliotecaC();

// The program's language whatever the machine's: Brazilian Portuguese as the
// default locale, so that Qt's own dates and numbers (the file dialogs'
// "13 dez.") follow it, and Qt's translation (InstalarTraducaoDoQt).
QTranslator* InstalarIdiomaDoPrograma(QCoreApplication& app);

}  // namespace quenvar
