#pragma once
// The program's application object: the last safety net under every window
// handler, and Qt's own texts in Portuguese.

#include <QApplication>
#include <optional>
#include <string>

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
// which it reads from the environment once. Called before the application
// object exists, PrepararLocalDoSistema names Brazilian Portuguese in LC_ALL,
// whatever the user's session says, and returns what LC_ALL held.
std::optional<std::string> PrepararLocalDoSistema();
// Called once the application object exists: has Qt read the system locale,
// gives LC_ALL back its value (the programs the shell starts get the user's
// own), and sets the C library's numbers back to the C locale, which Qt took
// from the environment, so that no figure of the program's own is formatted
// or parsed by the machine's regional settings.
void ConcluirLocalDoSistema(const std::optional<std::string>& anterior);

// The program's language whatever the machine's: Brazilian Portuguese as the
// default locale, so that Qt's own dates and numbers (the file dialogs'
// "13 dez.") follow it, and Qt's translation (InstalarTraducaoDoQt).
QTranslator* InstalarIdiomaDoPrograma(QCoreApplication& app);

}  // namespace quenvar
