#pragma once
// Small pictures and lists shared by the windows: the three 16-pixel
// declaration-type icons of the declarant list's grids and legend, the main
// window's tool-bar icons cut from the program's icon strip, the default logo
// of the declarant list's band, and the filling and reading of the settings
// window's platform-environment combo.
//
// An image list is a vector of pixmaps in list order, the form the grid takes.

#include <QImage>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

#include "infra/fs.hpp"

class QColor;
class QComboBox;

namespace quenvar {

using TListaImagens = std::vector<QPixmap>;

// A new 16 x 16 picture with 32 bits per pixel.
QImage NovoBitmapIcone();
// Makes bitmap 16 x 16 with 32 bits per pixel (a new blank picture when it is
// not so already).
void PrepararBitmapIcone(QImage& bitmap);
// Fills the 16 x 16 area with fundo and draws the rounded square from (2, 2)
// to (14, 14) outlined with a 2-pixel pen in cor, filled with cor when cheio
// and with fundo otherwise.
void DesenharIconeQuadrado(QImage& bitmap, const QColor& cor, const QColor& fundo, bool cheio);
// Fills the 16 x 16 area with fundo and draws the horizontal stroke from
// (4, 8) to (12, 8) with a 2-pixel pen in cor.
void DesenharIconeTraco(QImage& bitmap, const QColor& cor, const QColor& fundo);
// The declaration-type icons in list order: 0 legal deductions (a filled
// square), 1 simplified discount (an empty square), 2 any other option (a
// stroke).
TListaImagens CriarIconesDeTipo();
// Prepares bitmap and draws icon 0 for tipo 0, icon 1 for tipo 1 and the
// stroke for any other value.
void DesenharIconeDeTipo(QImage& bitmap, int tipo);

// BARRAICONES: the program's icon strip, 128 x 96 with 24 bits per pixel on
// magenta (255, 0, 255), the colour that stands for transparency; 4 columns
// by 3 rows of 32 x 32 cells read row by row: 0 a yellow folder, 1 a second
// yellow folder, 2 a document with a magnifying glass, 3 a bar and line
// chart, 4 a briefcase in front of an office building, 5 a monitor showing a
// check mark, 6 a red power symbol, 7 a printer, 8 a grey gear; cells 9 to
// 11 are plain black. Drawn here, once per call.
QImage BarraIcones();
// The first nine cells of a strip laid out like BARRAICONES, each 32 x 32
// with its magenta pixels made transparent; the last three cells are never
// taken. A strip too small for nine cells gives an empty list.
TListaImagens CortarIconesDaBarra(const QImage& faixa);
// The tool-bar icons: CortarIconesDaBarra of BARRAICONES.
TListaImagens CriarIconesDaBarra();

// The default logo (LOGOFAIXA) decoded; a null pixmap if it cannot be.
QPixmap CarregarLogoFaixa();

// Replaces the combo's items by the names of the platform environments.
// Where the marker file beside the program allows choosing, the combo is
// enabled and shows the configured address: its table entry, else the
// trimmed address itself as an extra item, else production. Otherwise the
// combo is disabled and shows production whatever the settings hold. True
// when the environment may be chosen. Filling is not a user's choice, so the
// combo's change signals stay silent meanwhile.
bool PreencherAmbientes(QComboBox* combo, const std::shared_ptr<IFileSystem>& fs,
                        const std::string& configurado);
// The server address of the chosen entry: the table's address for a table
// entry, the trimmed text of the extra item, empty when nothing is chosen.
std::string AmbienteEscolhido(const QComboBox* combo);

}  // namespace quenvar
