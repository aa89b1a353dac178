#pragma once
// The help page as the program ships it, read against the windows it
// describes: a control the page names is written as the window shows it,
// in bold.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QString>

namespace quenvar::teste {

// The HTML of the help page's section with that id; empty when there is none.
inline std::string SecaoDaAjuda(const std::string& id) {
    std::ifstream f(std::filesystem::path(QUENVAR_RAIZ) / "resources" / "ajuda" / "ajuda.html",
                    std::ios::binary);
    const std::string pagina{std::istreambuf_iterator<char>(f), {}};
    const size_t inicio = pagina.find("<section id=\"" + id + "\">");
    if (inicio == std::string::npos) return {};
    return pagina.substr(inicio, pagina.find("</section>", inicio) - inicio);
}

// A window's caption without the count some tabs carry ("Pendencias (3)").
inline std::string SemContagem(const QString& rotulo) {
    std::string texto = rotulo.toStdString();
    const size_t parentese = texto.rfind(" (");
    if (parentese != std::string::npos && texto.back() == ')') texto.erase(parentese);
    return texto;
}

// The first of the window's labels that the section does not name, in bold
// and in the window's order; empty when it names them all.
inline std::string FaltaNaAjuda(const std::string& secao, const std::vector<std::string>& rotulos) {
    size_t depois = 0;
    for (const std::string& rotulo : rotulos) {
        const size_t achado = secao.find("<b>" + rotulo + "</b>", depois);
        if (achado == std::string::npos) return rotulo;
        depois = achado;
    }
    return {};
}

}  // namespace quenvar::teste
