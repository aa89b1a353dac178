#pragma once
// Handing files to the desktop (open a PDF, print it, open the help page at a
// topic) and the F1 key of every window. The desktop is reached through
// IShell, so tests install a fake and nothing is really started; the real one
// starts xdg-open and lp directly, never through a shell.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "infra/fs.hpp"

class QWidget;

namespace quenvar {

class IShell {
  public:
    virtual ~IShell() = default;
    // Opens a path or a URL with its associated program; true when started.
    // The desktop's opener may still end failing afterwards, when it finds no
    // program for the file: aoFalhar (when set) is then called once, from the
    // event loop.
    virtual bool Abrir(const std::string& alvo, std::function<void()> aoFalhar) = 0;
    // Prints a file on the default printer without showing a window; true
    // when the print system accepted the job.
    virtual bool Imprimir(const std::filesystem::path& arquivo) = 0;
    // True when at least one printer is installed.
    virtual bool HaImpressora() = 0;
    // The folder of the program's executable, with a trailing separator.
    virtual std::filesystem::path PastaDoExecutavel() = 0;
};

// xdg-open, lp and lpstat started with posix_spawnp. xdg-open is watched from
// the event loop without holding the window, and collected whenever it ends;
// lp and lpstat are waited for.
class TShellDesktop : public IShell {
  public:
    bool Abrir(const std::string& alvo, std::function<void()> aoFalhar) override;
    bool Imprimir(const std::filesystem::path& arquivo) override;
    bool HaImpressora() override;
    std::filesystem::path PastaDoExecutavel() override;
};

// The process-wide shell (a TShellDesktop until another is installed).
IShell& Shell();
// Installs the process-wide shell; an empty pointer goes back to the desktop one.
void DefinirShell(std::shared_ptr<IShell> shell);

// False for a file that does not exist (the shell is then not asked);
// otherwise the shell's print.
bool ImprimirArquivo(const std::filesystem::path& caminho);
// Whether a printer is installed; false also when asking fails.
bool HaImpressora();
// The help page "ajuda.html" in pasta, else in pasta's sibling "installer"
// folder, else in "../share/quenvar/" where an installed Linux program keeps
// it (the path keeps its "../" step); empty when none exists.
std::string LocalizarAjuda(const IFileSystem& fs, const std::string& pasta);
// The help page as F1 finds it from the program's folder; empty when it is not
// installed.
std::string CaminhoDaAjuda();
// Percent-encoding of the UTF-8 bytes: letters, digits and - . _ ~ / : stay,
// every other byte becomes %XX with upper-case hexadecimal digits.
std::string CodificarUrl(std::string_view texto);
// "file:///" + the encoded path (backslashes made slashes) + "#" + the encoded
// anchor when the anchor, trimmed and without a leading "#", is not empty.
// An empty path gives the empty text.
std::string UrlDeArquivo(const std::string& caminho, const std::string& ancora);
// Opens a path or URL with its associated program; false when it could not be
// started. aoFalhar runs when the opener ends failing afterwards.
bool AbrirNoShell(const std::string& alvo, std::function<void()> aoFalhar = {});
// Opens what the user asked to see; when the desktop cannot open it, at once
// or when its opener ends failing, the warning box names it and the desktop's
// opener (xdg-open, of xdg-utils). False only for a failure known at once.
bool AbrirOuAvisar(const std::string& alvo);
// The warning of a file or page that the desktop could not open.
std::string TextoFalhaAoAbrir(const std::string& alvo);
// Opens the help page at an anchor (through its URL, else the plain path);
// false when the page is missing or could not be opened at once. When the
// openers end failing afterwards, the URL's failure tries the plain path and
// the plain path's failure calls aoFalhar.
bool AbrirPaginaDeAjuda(const std::string& ancora, std::function<void()> aoFalhar = {});
// The help entry point of the F1 key: the page at the topic; else the warning
// box "Ajuda do Quenvar" naming the program's folder when the page is
// missing, or naming the page when the desktop could not open it (at once or
// when its opener ended failing).
void AbrirAjuda(const std::string& topico);
// True for the F1 key (a Qt key code), which is then set to 0 as consumed.
bool EhTeclaAjuda(int& tecla);
// The window's key preview: F1 pressed on janela or any of its controls is
// consumed and opens the help at topico, unless a window inside janela has a
// topic of its own. Calling it again changes the topic.
void InstalarTeclaAjuda(QWidget* janela, const std::string& topico);

}  // namespace quenvar
