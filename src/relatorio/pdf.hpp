#pragma once
// The A4 PDF writer behind every report: page geometry in millimetres with the
// origin at the top-left corner, fonts, colours, the page header and footer,
// sections, fields, paragraphs, tables and the bar and line chart.
//
// Widths come from a fixed per-byte estimate, so that the same text lays out
// the same way whatever the fonts. The width the embedded font really draws
// only ever makes room larger: a line moves a word down, a figure steps its
// font down, a shortened text loses more, an amount aligns on its drawn end,
// where the estimate alone would let a text pass its column or the margin.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "domain/comum.hpp"
#include "domain/tipos.hpp"
#include "regras/modelos.hpp"

namespace quenvar {

// ---- UTF-8 and Windows-1252 helpers -------------------------------------

// UTF-8 to Windows-1252; characters without a Windows-1252 code (and bytes
// that are not UTF-8) are dropped.
std::string Utf8ParaWindows1252(std::string_view texto);
std::string Windows1252ParaUtf8(std::string_view texto);

// ---- Text measuring and wrapping -----------------------------------------

// Estimated width in mm of the text's bytes at the size in points: space,
// comma, point and colon 278; hyphen 333; digits 556; capitals 667; bytes
// 0x80-0xBF 0; any other byte 520 (per 1000 of the size).
double LarguraTextoMm(std::string_view texto, double tamanho);
// Estimated width of a UTF-8 text as the writer measures it: with Verdana the
// UTF-8 bytes times 1.12; with the fallback fonts the Windows-1252 bytes.
double LarguraEstimada(std::string_view texto, double tamanho, bool verdana);
// Replaces the typographic dash, en dash, middle dot, bullet, right single
// quote, double quotes and ellipsis by plain characters and drops every
// character that Windows-1252 lacks. The result stays UTF-8.
std::string SubstituirTipografia(std::string_view texto);
// Splits the UTF-8 text at spaces into lines that each fit the width; a word
// wider than the width is cut between characters.
std::vector<std::string> QuebrarEmLinhas(std::string_view texto, double tamanho, bool verdana,
                                         double largura);

// True for a word that reads as a figure: digits with the signs, separators
// and marks that amounts, shares, dates and document numbers carry
// ("-1.234,56", "+50.000,00", "60,0%", "10/12/2026", "123.456.789-09").
// A table never breaks such a word across lines; its font steps down instead.
bool PalavraNumerica(std::string_view palavra);

// The Windows fonts folder (WINDIR + "Fonts"); empty when WINDIR is unset or
// the folder does not exist.
std::filesystem::path PastaFontesWindows();
// The logo printed in the header when the writer is not given one: the
// program's default logo beside the program or in the current folder; empty
// when there is none.
std::filesystem::path CaminhoLogo();

// The DejaVu file used in place of Verdana, and the horizontal scale that
// brings its glyphs to the widths of the condensed cut. The condensed cut
// (fonts-dejavu-extra) runs close to the width estimate; the plain cut, all
// that fonts-dejavu-core holds, is about 11% wider than the condensed one and
// would push full lines past the right margin, so it is drawn at 90% width.
// An empty Arquivo when the folder holds neither cut.
struct TFonteAlternativa {
    std::filesystem::path Arquivo;
    double Escala = 1.0;
};
TFonteAlternativa EscolherDejaVu(const std::filesystem::path& pasta, bool negrito);

// ---- Tables and chart ---------------------------------------------------

enum class TAlinhamentoColuna { alEsquerda = 0, alDireita = 1 };

struct TColunaRel {
    std::string Titulo;
    double Largura = 0;
    TAlinhamentoColuna Alinhamento = TAlinhamentoColuna::alEsquerda;
};

TColunaRel NovaColuna(std::string_view titulo, double largura,
                      TAlinhamentoColuna alinhamento = TAlinhamentoColuna::alEsquerda);

struct TBarraGrafico {
    std::string Rotulo;
    int64_t Valor = 0;  // four decimal places, 1.00 is 10000
    bool SemDados = false;
    std::string Sufixo;
    std::string TextoSemDados = "sem dados";  // what the slot of a bar without data shows
};

struct TPontoLinha {
    int64_t Valor = 0;  // four decimal places
    bool SemDados = false;
};

struct TSerieLinha {
    std::string Nome;
    uint32_t Cor = 0;  // 0xRRGGBB
    std::vector<TPontoLinha> Pontos;
};

// ---- The writer ---------------------------------------------------------

struct TOpcoesPdf {
    // Picture for the header. Unset: looked up with CaminhoLogo(). An empty
    // path: no picture, the header draws the product word.
    std::optional<std::filesystem::path> Logo;
    // The document's creation date; unset or not informed: now (local time).
    TDataHora CriadoEm;
};

class TRelatorioPdf {
  public:
    // Builds the document, chooses the fonts, loads the logo and begins page 1.
    TRelatorioPdf(std::string_view titulo, std::string_view subtitulo, const TOpcoesPdf& opcoes = {});
    ~TRelatorioPdf();
    TRelatorioPdf(const TRelatorioPdf&) = delete;
    TRelatorioPdf& operator=(const TRelatorioPdf&) = delete;

    void DefinirRodape(std::string_view texto);
    const std::string& TextoRodape() const { return FRodape; }

    void NovaPagina();
    void Secao(std::string_view titulo, std::string_view nota = {});
    void Paragrafo(std::string_view texto);
    void Espaco(double mm) { FY += mm; }
    void Campo(std::string_view rotulo, std::string_view valor);

    // Close the document once and write its bytes; saving again writes the
    // same bytes. A drawing error raises EQuenvar instead of a truncated file.
    void SalvarEmArquivo(const std::filesystem::path& caminho);
    void SalvarEmStream(std::ostream& destino);

    // Tables: raises EQuenvar when the widths add up to more than the page.
    void DefinirColunas(const std::vector<TColunaRel>& colunas);
    void CabecalhoTabela();
    void Linha(const std::vector<std::string>& celulas, bool negrito = false, bool quebrar = false);
    void LinhaTotal(const std::vector<std::string>& celulas);
    // Bars with optional line series over the same positions; altura in mm.
    void Grafico(const std::vector<TBarraGrafico>& barras, const std::vector<TSerieLinha>& series,
                 double altura);

    double XColuna(int i) const;
    double LarguraUtil(int i) const;
    int AlturaEmLinhas(const std::vector<std::string>& celulas, bool quebrar) const;

    // Text as it goes on the page with the chosen fonts (valid UTF-8).
    std::string TextoSeguro(std::string_view texto) const;
    double LarguraTexto(std::string_view texto, double tamanho) const;
    // Shortens to the width, ending with Reticencias().
    std::string Truncar(std::string_view texto, double tamanho, double largura) const;
    // The mark that ends a shortened text: the ellipsis character when the
    // text goes out as UTF-8 in a font that has its glyph, else "...".
    const std::string& Reticencias() const { return FReticencias; }
    // The text cut to at most bytes bytes of whole characters, followed by
    // Reticencias() when something was cut.
    std::string EncurtarBytes(std::string_view texto, size_t bytes) const;

    double Posicao() const { return FY; }
    int Paginas() const { return FPaginas; }
    bool UsaVerdana() const { return FUsaVerdana; }
    bool TemLogo() const;
    const std::string& Titulo() const { return FTitulo; }
    const std::string& Subtitulo() const { return FSubtitulo; }

  private:
    // The cairo surface and context, the fonts and the logo picture.
    struct TCairo;

    void Cabecalho();
    void Rodape();
    void GarantirEspaco(double altura);
    void Concluir();

    // Drawing primitives in mm; y of a text is its baseline, y of a rectangle
    // or image its bottom edge.
    bool Desenhavel(std::initializer_list<double> medidas);
    void Fonte(bool negrito, double tamanho);
    void Preenchimento(uint32_t cor);
    void Traco(uint32_t cor);
    void Texto(double x, double y, const std::string& texto);
    void Regua(double x1, double y1, double x2, double y2, double largura);
    void Retangulo(double x, double y, double largura, double altura);
    void Imagem(double x, double y, double largura, double altura);

    // Width of the text as the embedded font draws it (0 once the document is
    // closed), and the larger of that and the estimate: what decides whether
    // a figure or a shortened text fits, so that it never runs into its
    // neighbour whichever font is in use.
    double LarguraDesenhada(const std::string& texto, double tamanho, bool negrito) const;
    double LarguraMedida(const std::string& texto, double tamanho, bool negrito) const;
    // QuebrarEmLinhas for the drawn text: a line fits by the estimate and,
    // as drawn, passes largura by at most folga.
    std::vector<std::string> Quebrar(const std::string& texto, double tamanho, bool negrito, double largura,
                                     double folga) const;
    // The size, from tamanho down, at which the text fits the width: half a
    // point at a time down to a floor, then exactly what fits.
    double TamanhoQueCabe(const std::string& texto, double tamanho, double largura, bool negrito) const;
    // The cells of a row as they go on the page: lines, where each starts
    // and the size. Wrapped, a cell wraps in its column at 9 pt, or smaller
    // when one of its figures would not fit a line. Unwrapped, a cell keeps
    // one line in the band between what its neighbours draw (3 mm apart); a
    // right-aligned figure keeps to its column; a figure steps down until it
    // fits, any other text is shortened to the band.
    struct TCelula {
        std::vector<std::string> Linhas;
        std::vector<double> X;
        double Tamanho = 9;
    };
    std::vector<TCelula> MontarCelulas(const std::vector<std::string>& celulas, bool quebrar,
                                       bool negrito) const;

    std::unique_ptr<TCairo> FDocumento;
    double FY = 0;
    int FPaginas = 0;
    std::string FTitulo;
    std::string FSubtitulo;
    std::string FRodape;
    bool FUsaVerdana = false;
    std::string FReticencias = "...";
    std::vector<TColunaRel> FColunas;
    bool FConcluido = false;
    std::string FSaida;
    std::string FErro;  // why the document failed; raised by every save
    bool FNegrito = false;
    double FTamanho = 9;
    uint32_t FCorPreenchimento = 0;
    uint32_t FCorTraco = 0;
};

}  // namespace quenvar
