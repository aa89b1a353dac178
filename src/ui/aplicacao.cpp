/*
 * Catches exceptions that escape event handlers and sets up the program's language and locale. The
 * locale steps have an order: PrepararLocalDoSistema runs before the application object exists,
 * and its result goes to ConcluirLocalDoSistema afterwards.
 */
#include "ui/aplicacao.hpp"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <exception>

#include "ui/dialogos.hpp"

namespace quenvar {

namespace {

// Every hourglass still set by the interrupted handler goes away.
void RestaurarCursor() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacao::notify(QObject* alvo, QEvent* evento) {
    try {
        return QApplication::notify(alvo, evento);
    } catch (const std::exception& e) {
        // The cursor is restored first, so the error box does not open under an hourglass.
        RestaurarCursor();
        Dialogos().Erro(e.what());
    } catch (...) {
        RestaurarCursor();
        Dialogos().Erro("Erro inesperado.");
    }
    return false;
}

QTranslator* InstalarTraducaoDoQt(QCoreApplication& app) {
    auto* traducao = new QTranslator(&app);
    if (!traducao->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(traducao)) {
        // Deleting also takes the unused translator off app's list of children.
        delete traducao;
        return nullptr;
    }
    return traducao;
}

std::optional<std::string> PrepararLocalDoSistema() {
    const char* valor = std::getenv("LC_ALL");
    std::optional<std::string> anterior;
    // The text is copied because setenv may invalidate the pointer from getenv. No value means
    // LC_ALL was unset, which differs from set but empty.
    if (valor) anterior = valor;
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    return anterior;
}

void ConcluirLocalDoSistema(const std::optional<std::string>& anterior) {
    (void)QLocale::system();
    if (anterior)
        ::setenv("LC_ALL", anterior->c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    // Must follow the application object's construction, which sets the C locale from the
    // environment on Unix.
    std::setlocale(LC_NUMERIC, "C");
}

QTranslator* InstalarIdiomaDoPrograma(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return InstalarTraducaoDoQt(app);
}

}  // namespace quenvar
