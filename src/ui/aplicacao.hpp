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

// The program's language whatever the machine's: Brazilian Portuguese as the
// default locale, so that Qt's own dates and numbers (the file dialogs'
// "13 dez.") follow it, and Qt's translation (InstalarTraducaoDoQt).
QTranslator* InstalarIdiomaDoPrograma(QCoreApplication& app);

}  // namespace quenvar
