#pragma once
// Decisions and texts of the declarant list's report and print commands that
// do not need a widget.

#include <filesystem>
#include <string>

#include "domain/comum.hpp"

namespace quenvar {

// A report service failure as the list shows it: message, a blank line, detail.
std::string TextoFalhaRelatorio(const TErroDominio& erro);
// The question after a report was written.
std::string PerguntaAbrirRelatorio(const std::filesystem::path& caminho);

enum class TTipoAvisoImpressao {
    taInformar,        // every written report went to the printer
    taAvisar,          // some of them did
    taPerguntarPasta,  // none did: offer to open the reports folder
};

struct TAvisoImpressao {
    TTipoAvisoImpressao Tipo = TTipoAvisoImpressao::taInformar;
    std::string Texto;
};

// The box after "Imprimir os tres": impressos of gerados files were accepted
// by the printer (a report that could not be written is not counted).
TAvisoImpressao AvisoDaImpressao(int impressos, int gerados, const std::string& nome);

extern const char* const kSemImpressora;
extern const char* const kSelecioneContribuinte;
extern const char* const kSelecioneParaGrupos;
extern const char* const kSelecioneParaRelatorio;

}  // namespace quenvar
