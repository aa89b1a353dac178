// Writes the program's icon, as the windows draw it, as one PNG per size it
// carries, in the layout of the hicolor icon theme:
// <pasta>/<lado>x<lado>/apps/<nome>.png. The build runs it, so the installed
// icons always match the one the program shows.
//
//   quenvar-desenhar-icones <pasta> <nome>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/principal.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: quenvar-desenhar-icones <pasta> <nome>\n");
        return 2;
    }
    // No screen is needed to draw into pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::filesystem::path pasta = argv[1];
    const std::string nome = argv[2];

    const QIcon icone = quenvar::IconePrograma();
    const auto tamanhos = icone.availableSizes();
    if (tamanhos.isEmpty()) {
        std::fprintf(stderr, "quenvar-desenhar-icones: o icone nao tem tamanhos\n");
        return 1;
    }
    for (const QSize& tamanho : tamanhos) {
        const QImage imagem = icone.pixmap(tamanho).toImage();
        if (imagem.size() != tamanho) {
            std::fprintf(stderr, "quenvar-desenhar-icones: tamanho %dx%d saiu %dx%d\n", tamanho.width(),
                         tamanho.height(), imagem.width(), imagem.height());
            return 1;
        }
        const auto destino = pasta /
                             (std::to_string(tamanho.width()) + "x" + std::to_string(tamanho.height())) /
                             "apps" / (nome + ".png");
        std::error_code erro;
        std::filesystem::create_directories(destino.parent_path(), erro);
        if (erro || !imagem.save(QString::fromStdString(destino.string()), "PNG")) {
            std::fprintf(stderr, "quenvar-desenhar-icones: nao gravei %s\n", destino.string().c_str());
            return 1;
        }
    }
    return 0;
}
