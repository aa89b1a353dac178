#pragma once
// Test support for the reports built on the writer: the writer's fonts and
// logo fixed for a test, a context with a fixed clock, and the PDF read back
// as lines of words (one per baseline) or as running text.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "relatorio/apoio_pdf.hpp"
#include "relatorio/relatorio.hpp"

namespace quenvar::teste {

// While alive the writer finds no Verdana, so texts go out in the standard
// fonts and read back the same on every machine.
class TFontesPadrao {
  public:
    TFontesPadrao() : windir_("WINDIR", std::nullopt), fontes_("QUENVAR_FONTES", std::nullopt) {}

  private:
    TVariavelAmbiente windir_;
    TVariavelAmbiente fontes_;
};

// No logo: the header draws the product word.
inline TOpcoesPdf SemLogo() {
    return TOpcoesPdf{std::filesystem::path{}, {}};
}

inline TContextoRelatorio ContextoPessoa(const std::string& cpf = "123.456.789-09",
                                         const std::string& nome = "Maria da Conceição",
                                         int exercicio = 2025) {
    TContextoRelatorio ctx;
    ctx.Cpf = TCpf::DeTexto(cpf);
    ctx.Nome = nome;
    ctx.Exercicio = exercicio;
    ctx.AnoBase = AnoBaseDoExercicio(exercicio);
    ctx.GeradoEm = TDataHora::DeCampos(2026, 3, 10, 14, 5, 0);
    return ctx;
}

inline TContextoRelatorio ContextoEscritorio(const std::string& nome = "Escritório Modelo",
                                             int exercicio = 2025) {
    TContextoRelatorio ctx = ContextoPessoa("", nome, exercicio);
    ctx.Cpf = TCpf{};
    ctx.Extra = nome;
    return ctx;
}

// One printed line: the words of one page that share a baseline, left to
// right, joined by single spaces.
struct TLinhaPdf {
    int Pagina = 0;
    double Y = 0;  // bottom of the words, mm from the top
    std::string Texto;
};

// The text of a word as pdftotext -bbox writes it, with the entities undone.
inline std::string SemEntidades(std::string texto) {
    const std::pair<const char*, const char*> entidades[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entidade, letra] : entidades) {
        for (size_t p = texto.find(entidade); p != std::string::npos; p = texto.find(entidade, p + 1))
            texto.replace(p, std::string(entidade).size(), letra);
    }
    return texto;
}

inline std::vector<TLinhaPdf> LinhasPdf(const std::filesystem::path& pdf) {
    std::vector<TPalavra> palavras = PalavrasPdf(pdf);
    for (TPalavra& p : palavras) p.Texto = SemEntidades(p.Texto);
    std::stable_sort(palavras.begin(), palavras.end(), [](const TPalavra& a, const TPalavra& b) {
        if (a.Pagina != b.Pagina) return a.Pagina < b.Pagina;
        if (std::abs(a.YMax - b.YMax) > 0.8) return a.YMax < b.YMax;
        return a.XMin < b.XMin;
    });
    std::vector<TLinhaPdf> linhas;
    for (const TPalavra& p : palavras) {
        if (linhas.empty() || linhas.back().Pagina != p.Pagina || std::abs(linhas.back().Y - p.YMax) > 0.8) {
            linhas.push_back({p.Pagina, p.YMax, p.Texto});
        } else {
            linhas.back().Texto += " " + p.Texto;
        }
    }
    return linhas;
}

inline std::vector<std::string> TextosDasLinhas(const std::vector<TLinhaPdf>& linhas) {
    std::vector<std::string> textos;
    for (const auto& l : linhas) textos.push_back(l.Texto);
    return textos;
}

// Index of the first line, from inicio on, that equals texto; -1 when none.
inline int IndiceLinha(const std::vector<TLinhaPdf>& linhas, const std::string& texto, int inicio = 0) {
    for (int i = std::max(inicio, 0); i < static_cast<int>(linhas.size()); ++i)
        if (linhas[static_cast<size_t>(i)].Texto == texto) return i;
    return -1;
}

inline bool TemLinha(const std::vector<TLinhaPdf>& linhas, const std::string& texto) {
    return IndiceLinha(linhas, texto) >= 0;
}

// The text of every page with each run of blanks and line breaks made one
// space, so a wrapped paragraph reads as written.
inline std::string TextoCorrido(const std::filesystem::path& pdf) {
    const std::string bruto = TextoPdf(pdf);
    std::string texto;
    bool espaco = false;
    for (char c : bruto) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            espaco = true;
            continue;
        }
        if (espaco && !texto.empty()) texto += ' ';
        espaco = false;
        texto += c;
    }
    return texto;
}

// Writes the report into the folder under its own name. With
// QUENVAR_VER_PDF naming a folder, a copy stays there to be looked at.
inline std::filesystem::path GravarRelatorio(IRelatorio& r, const std::filesystem::path& pasta) {
    const auto caminho = pasta / (r.NomeArquivo() + ".pdf");
    r.GerarEmArquivo(caminho);
    if (const char* ver = std::getenv("QUENVAR_VER_PDF"); ver && *ver) {
        std::error_code ec;
        std::filesystem::copy_file(caminho, std::filesystem::path(ver) / caminho.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return caminho;
}

inline bool Contem(const std::string& texto, const std::string& trecho) {
    return texto.find(trecho) != std::string::npos;
}

}  // namespace quenvar::teste
