#pragma once
// Test support for the report layer: poppler's tools started without a
// shell to read produced PDFs back.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/variavel_ambiente.hpp"

extern char** environ;

namespace quenvar::teste {

inline std::string LerTudo(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void GravarTudo(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a program found on PATH with the arguments, without a shell, and
// returns what it wrote to its standard output.
inline std::string Executar(const std::vector<std::string>& argumentos) {
    int canal[2];
    if (::pipe(canal) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, canal[0]);
    posix_spawn_file_actions_addclose(&acoes, canal[1]);
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(canal[1]);
    std::string saida;
    if (erro == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(canal[0], buf, sizeof buf)) > 0) saida.append(buf, static_cast<size_t>(n));
        int estado = 0;
        ::waitpid(pid, &estado, 0);
    }
    ::close(canal[0]);
    if (erro != 0) throw std::runtime_error("could not start " + argumentos[0]);
    return saida;
}

// The text of the PDF's pages (all of them, or from page primeira to ultima).
inline std::string TextoPdf(const std::filesystem::path& pdf, int primeira = 0, int ultima = 0) {
    std::vector<std::string> args{"pdftotext", "-enc", "UTF-8"};
    if (primeira > 0) args.insert(args.end(), {"-f", std::to_string(primeira), "-l", std::to_string(ultima)});
    args.insert(args.end(), {pdf.string(), "-"});
    return Executar(args);
}

inline int ContarOcorrencias(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size()))
        ++n;
    return n;
}

// The value of one line "Chave:   valor" of pdfinfo.
inline std::string InfoPdf(const std::filesystem::path& pdf, const std::string& chave) {
    std::istringstream in(Executar({"pdfinfo", pdf.string()}));
    std::string linha;
    while (std::getline(in, linha)) {
        if (linha.rfind(chave + ":", 0) == 0) {
            const size_t v = linha.find_first_not_of(' ', chave.size() + 1);
            return v == std::string::npos ? "" : linha.substr(v);
        }
    }
    return {};
}

// One word as pdftotext -bbox places it, in millimetres from the top-left.
struct TPalavra {
    std::string Texto;
    int Pagina = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

inline std::vector<TPalavra> PalavrasPdf(const std::filesystem::path& pdf) {
    const std::string html = Executar({"pdftotext", "-bbox", "-enc", "UTF-8", pdf.string(), "-"});
    constexpr double mm = 25.4 / 72.0;
    std::vector<TPalavra> palavras;
    int pagina = 0;
    size_t pos = 0;
    const auto atributo = [](const std::string& tag, const std::string& nome) {
        const size_t p = tag.find(nome + "=\"");
        return std::stod(tag.substr(p + nome.size() + 2));
    };
    while ((pos = html.find('<', pos)) != std::string::npos) {
        const size_t fimTag = html.find('>', pos);
        const std::string tag = html.substr(pos, fimTag - pos + 1);
        if (tag.rfind("<page", 0) == 0) {
            ++pagina;
        } else if (tag.rfind("<word", 0) == 0) {
            const size_t fimTexto = html.find("</word>", fimTag);
            TPalavra p;
            p.Texto = html.substr(fimTag + 1, fimTexto - fimTag - 1);
            p.Pagina = pagina;
            p.XMin = atributo(tag, "xMin") * mm;
            p.YMin = atributo(tag, "yMin") * mm;
            p.XMax = atributo(tag, "xMax") * mm;
            p.YMax = atributo(tag, "yMax") * mm;
            palavras.push_back(p);
        }
        pos = fimTag + 1;
    }
    return palavras;
}

inline std::optional<TPalavra> AcharPalavra(const std::vector<TPalavra>& palavras, const std::string& texto,
                                            int pagina = 0) {
    for (const auto& p : palavras)
        if (p.Texto == texto && (pagina == 0 || p.Pagina == pagina)) return p;
    return std::nullopt;
}

// Every pair of words of one page whose boxes overlap by more than the
// tolerance (mm) each way, written "page: a / b"; empty when no text sits on
// another.
inline std::vector<std::string> PalavrasSobrepostas(const std::vector<TPalavra>& palavras,
                                                    double tolerancia = 0.05) {
    std::vector<std::string> pares;
    for (size_t i = 0; i < palavras.size(); ++i) {
        for (size_t k = i + 1; k < palavras.size(); ++k) {
            const TPalavra& a = palavras[i];
            const TPalavra& b = palavras[k];
            if (a.Pagina != b.Pagina) continue;
            const double x = std::min(a.XMax, b.XMax) - std::max(a.XMin, b.XMin);
            const double y = std::min(a.YMax, b.YMax) - std::max(a.YMin, b.YMin);
            if (x > tolerancia && y > tolerancia)
                pares.push_back(std::to_string(a.Pagina) + ": " + a.Texto + " / " + b.Texto);
        }
    }
    return pares;
}

// The words that pass the page's left or right margin (15 and 195 mm).
inline std::vector<std::string> PalavrasForaDaMargem(const std::vector<TPalavra>& palavras) {
    std::vector<std::string> fora;
    for (const auto& p : palavras)
        if (p.XMin < 15 - 0.05 || p.XMax > 195 + 0.05) fora.push_back(p.Texto);
    return fora;
}

// A page rendered to RGB pixels (pdftoppm, PPM), for checks of what is drawn
// rather than written.
struct TImagemPagina {
    int Largura = 0, Altura = 0;
    double PixelsPorMm = 0;
    std::string Rgb;

    uint32_t Cor(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * Largura + x) * 3;
        return (static_cast<uint8_t>(Rgb[i]) << 16) | (static_cast<uint8_t>(Rgb[i + 1]) << 8) |
               static_cast<uint8_t>(Rgb[i + 2]);
    }
    // True when some pixel of the column at x mm, between y1 and y2 mm,
    // is within tolerance of the colour.
    bool TemCorNaColuna(double xMm, double y1Mm, double y2Mm, uint32_t cor, int tolerancia = 40) const {
        const int x = static_cast<int>(xMm * PixelsPorMm);
        for (int y = static_cast<int>(y1Mm * PixelsPorMm); y <= static_cast<int>(y2Mm * PixelsPorMm); ++y) {
            if (y < 0 || y >= Altura || x < 0 || x >= Largura) continue;
            const uint32_t c = Cor(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d += std::abs(static_cast<int>((c >> s) & 0xFF) - static_cast<int>((cor >> s) & 0xFF));
            if (d <= tolerancia) return true;
        }
        return false;
    }
};

inline TImagemPagina RenderizarPagina(const std::filesystem::path& pdf, int pagina, int dpi) {
    const std::string ppm = Executar({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(pagina),
                                      "-l", std::to_string(pagina), pdf.string()});
    std::istringstream in(ppm);
    std::string magia;
    int maximo = 0;
    TImagemPagina img;
    in >> magia >> img.Largura >> img.Altura >> maximo;
    in.get();
    if (magia != "P6") throw std::runtime_error("pdftoppm gave no PPM");
    img.Rgb.resize(static_cast<size_t>(img.Largura) * img.Altura * 3);
    in.read(img.Rgb.data(), static_cast<std::streamsize>(img.Rgb.size()));
    img.PixelsPorMm = dpi / 25.4;
    return img;
}

}  // namespace quenvar::teste
