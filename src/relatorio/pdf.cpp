/*
 * Builds an A4 PDF in memory through cairo from report blocks laid out downwards in millimetres.
 * The constructor picks fonts and logo and opens the first page. Each block measures its text,
 * asks GarantirEspaco for room, draws at FY and moves FY down. Fonte, Preenchimento and Traco just
 * store values that the drawing primitives read, and a page break overwrites them, so blocks set
 * them after asking for room. Concluir closes the document once and throws any failure kept while
 * drawing; the two saving methods call it and then write the finished bytes.
 */
#include "relatorio/pdf.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include <turbojpeg.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "domain/comum.hpp"
#include "domain/utf8.hpp"
#include "infra/escrita_atomica.hpp"
#include "infra/marca.hpp"

namespace quenvar {

namespace {

// Page geometry, mm.
constexpr double kEsquerda = 15.0;
// Has to stay kEsquerda + kLarguraUtil, 15 + 180: columns are placed from the left margin, while
// rules and free text bands end here.
constexpr double kDireita = 195.0;
constexpr double kLarguraUtil = 180.0;
constexpr double kTopo = 18.0;
// Lowest position a block may reach. The footer rule at 281 and its text at 285 lie below it and
// are drawn without moving FY.
constexpr double kLimite = 279.0;
constexpr double kReguaRodape = 281.0;
constexpr double kTextoRodape = 285.0;
// Distance between baselines; 9 pt text is about 3.2 mm high, which leaves some 2 mm between
// lines.
constexpr double kAlturaLinha = 5.2;
constexpr double kPontoEmMm = 0.3527777777777778;  // 25.4 / 72
// Verdana's letters are wider than the width table of LarguraTextoMm assumes, so LarguraEstimada
// multiplies by this.
constexpr double kFatorVerdana = 1.12;

// Colours.
constexpr uint32_t kCorTexto = 0x0F2337;
constexpr uint32_t kCorSecundaria = 0x5B7388;
constexpr uint32_t kCorRegua = 0xC9E2F2;
constexpr uint32_t kCorMarcaAzul = 0x006CC4;
constexpr uint32_t kCorMarcaVerde = 0x008000;
constexpr uint32_t kCorFaixaTotal = 0xEFF7FD;
constexpr uint32_t kCorBarra = 0x006CC4;
constexpr uint32_t kCorBarraNegativa = 0xC41E1E;
constexpr uint32_t kCorBranco = 0xFFFFFF;

// The characters of a valid UTF-8 text, each as its own byte run.
std::vector<std::string_view> Caracteres(std::string_view texto) {
    // The pieces are views into the caller's text and are valid as long as that text is.
    std::vector<std::string_view> lista;
    size_t i = 0;
    while (i < texto.size()) {
        size_t n = SequenciaUtf8(texto, i);
        // A malformed byte counts as one character, so the loop moves on and the pieces still join
        // up to the whole text.
        if (n == 0) n = 1;
        lista.push_back(texto.substr(i, n));
        i += n;
    }
    return lista;
}

// The words of a text split at spaces, empty pieces dropped.
std::vector<std::string_view> Palavras(std::string_view texto) {
    std::vector<std::string_view> palavras;
    size_t inicio = 0;
    // The last pass may start at the very end, where the piece is empty and dropped. "a  b" gives
    // "a" and "b": the piece between the two spaces is empty too.
    while (inicio <= texto.size()) {
        size_t fim = texto.find(' ', inicio);
        if (fim == std::string_view::npos) fim = texto.size();
        if (fim > inicio) palavras.push_back(texto.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return palavras;
}

// Splits the text at spaces into lines no wider than largura by the given
// measure; a word wider than a line is cut between characters.
template <typename Medida>
std::vector<std::string> QuebrarComMedida(std::string_view texto, double largura, Medida medir) {
    const auto cabe = [&](std::string_view t) { return largura >= medir(t); };
    std::vector<std::string> linhas;
    // Blank text or a width of zero or less comes back as one unchanged line, so callers can count
    // on at least one line.
    if (Aparar(texto).empty() || largura <= 0) {
        linhas.emplace_back(texto);
        return linhas;
    }
    // Words join the current line while the joined text fits. Since the words are put back with
    // single spaces, runs of spaces shrink to one.
    std::string atual;
    for (std::string_view palavra : Palavras(texto)) {
        std::string candidata = atual.empty() ? std::string(palavra) : atual + " " + std::string(palavra);
        if (cabe(candidata)) {
            atual = std::move(candidata);
            continue;
        }
        // Nothing is open when the very first word is too wide; pushing then would put a blank
        // line at the top.
        if (!atual.empty()) linhas.push_back(atual);
        if (cabe(palavra)) {
            atual = std::string(palavra);
            continue;
        }
        // A word wider than the line: cut between characters, never inside one.
        std::string pedaco;
        for (std::string_view c : Caracteres(palavra)) {
            // The emptiness test gives each line at least one character; a character wider than
            // the line would otherwise push an empty line first.
            if (!pedaco.empty() && !cabe(pedaco + std::string(c))) {
                linhas.push_back(pedaco);
                pedaco.clear();
            }
            pedaco += c;
        }
        // The rest of a cut word stays open, so the next word can still join it.
        atual = std::move(pedaco);
    }
    linhas.push_back(atual);
    return linhas;
}

// The text less whole characters from its end, followed by the mark, so that
// it fits the width by the given measure; unchanged when it fits already.
template <typename Medida>
std::string CortarAte(std::string_view texto, const std::string& marca, double largura, Medida medir) {
    if (largura >= medir(std::string(texto))) return std::string(texto);
    // These views point into texto, not into resto, so shortening resto leaves their sizes valid.
    std::vector<std::string_view> caracteres = Caracteres(texto);
    std::string resto(texto);
    // The mark is measured together with the rest, so the result fits with it. When no character
    // is left the mark alone is returned, even where it is wider than largura.
    while (!caracteres.empty() && largura < medir(resto + marca)) {
        resto.resize(resto.size() - caracteres.back().size());
        caracteres.pop_back();
    }
    return resto + marca;
}

// Plain-text variants of the typographic characters the fallback fonts'
// code page handles badly, applied in this order.
struct TSubstituicao {
    const char* de;
    const char* para;
};
constexpr TSubstituicao kSubstituicoes[] = {
    {"\u2014", "-"}, {"\u2013", "-"},  {"\u00B7", "|"},  {"\u2022", "-"},
    {"\u2019", "'"}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u2026", "..."},
};

// Continues after the inserted text, so a replacement that contains the searched text is not
// replaced again. The searched text must not be empty.
std::string SubstituirTudo(std::string texto, std::string_view de, std::string_view para) {
    size_t pos = 0;
    while ((pos = texto.find(de, pos)) != std::string::npos) {
        texto.replace(pos, de.size(), para);
        pos += para.size();
    }
    return texto;
}

// Used for the millimetre figures of the column error, where 182.5 reads "182,5".
std::string FormatarDecimal1(double valor) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", valor);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// Whole number with point thousands; halves round away from zero.
std::string FormatarInteiro(int64_t valor4) {
    const bool negativo = valor4 < 0;
    // Negated as unsigned, so the smallest int64_t has a correct magnitude too.
    const uint64_t absoluto = negativo ? 0 - static_cast<uint64_t>(valor4) : static_cast<uint64_t>(valor4);
    // Half a unit is added to the magnitude before the division drops the fraction, so halves move
    // away from zero for both signs.
    const uint64_t inteiro = (absoluto + TValor::Escala / 2) / TValor::Escala;
    std::string digitos = std::to_string(inteiro);
    std::string s;
    for (size_t i = 0; i < digitos.size(); ++i) {
        // A point goes in wherever the digits left are a multiple of three: for 1234567 that is
        // before the second and the fifth digit, "1.234.567".
        if (i > 0 && (digitos.size() - i) % 3 == 0) s += '.';
        s += digitos[i];
    }
    // A small negative value that rounds to zero is written "0", without a sign.
    return (negativo && inteiro != 0) ? "-" + s : s;
}

// Follows the Linux link to the running program. An empty path means it could not be read, and
// CaminhoLogo then skips the folders derived from it.
std::filesystem::path PastaDoExecutavel() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

// The form with an error code gives false for a missing or inaccessible path instead of throwing.
bool ArquivoExiste(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// A file that does not open and an empty file both give an empty text; CarregarImagem turns both
// down by their size.
std::string LerArquivo(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- FreeType and pictures ----------------------------------------------

FT_Library BibliotecaFreeType() {
    // One FreeType instance for the process: cairo may keep a font face
    // cached after the writer that created it is gone.
    static FT_Library biblioteca = nullptr;
    static std::once_flag iniciada;
    // Writers may be created in several threads, and the library must be initialised once. After a
    // failure the pointer stays null and CarregarFonte finds no font.
    std::call_once(iniciada, [] {
        if (FT_Init_FreeType(&biblioteca) != 0) biblioteca = nullptr;
    });
    return biblioteca;
}

// What identifies the entry is this object's address, not its content. CarregarFonte stores the
// FreeType face under it and the constructor reads it back.
const cairo_user_data_key_t kChaveFace{};

// cairo calls this when it lets go of the font, so the FreeType face lives as long as cairo can
// still draw with it.
void LiberarFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Returns a reference the caller has to release, or null for a missing or unusable file, so that
// the constructor can go on to the next choice.
cairo_font_face_t* CarregarFonte(const std::filesystem::path& arquivo) {
    FT_Library biblioteca = BibliotecaFreeType();
    if (!biblioteca || !ArquivoExiste(arquivo)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(biblioteca, arquivo.c_str(), 0, &face) != 0) return nullptr;
    cairo_font_face_t* fonte = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Storing the face as user data hands its ownership to the cairo font. If either step fails
    // the face still belongs to this function and is freed here, after the font that refers to it.
    if (cairo_font_face_status(fonte) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(fonte, &kChaveFace, face, LiberarFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(fonte);
        FT_Done_Face(face);
        return nullptr;
    }
    return fonte;
}

// Folders searched for verdana.ttf and verdanab.ttf: the Windows fonts folder
// and, on this platform, the folder named by QUENVAR_FONTES.
std::vector<std::filesystem::path> PastasVerdana() {
    // The Windows folder is tried before the one from the variable. An unset or empty variable
    // adds nothing.
    std::vector<std::filesystem::path> pastas;
    if (auto windows = PastaFontesWindows(); !windows.empty()) pastas.push_back(windows);
    if (const char* nossa = std::getenv("QUENVAR_FONTES"); nossa && *nossa) {
        std::error_code ec;
        if (std::filesystem::is_directory(nossa, ec)) pastas.emplace_back(nossa);
    }
    return pastas;
}

// Reads the size from the header, then decodes straight into the memory of a new cairo picture.
// The caller owns the result; null means the stream could not be decoded.
cairo_surface_t* DecodificarJpeg(const std::string& bytes) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return nullptr;
    cairo_surface_t* imagem = nullptr;
    int largura = 0, altura = 0, sub = 0, cores = 0;
    auto* dados = reinterpret_cast<const unsigned char*>(bytes.data());
    if (tjDecompressHeader3(tj, dados, bytes.size(), &largura, &altura, &sub, &cores) == 0 && largura > 0 &&
        altura > 0) {
        imagem = cairo_image_surface_create(CAIRO_FORMAT_RGB24, largura, altura);
        if (cairo_surface_status(imagem) == CAIRO_STATUS_SUCCESS) {
            // cairo asks for a flush before its pixels are written directly and for mark_dirty
            // afterwards; without them it may work with stale content.
            cairo_surface_flush(imagem);
            // cairo's RGB24 is a native-endian 32-bit word: BGRX in memory on
            // little-endian machines, XRGB on big-endian ones.
            const uint16_t um = 1;
            const int formato = *reinterpret_cast<const uint8_t*>(&um) ? TJPF_BGRX : TJPF_XRGB;
            // The stride is passed along because cairo may pad its rows beyond largura * 4 bytes.
            if (tjDecompress2(tj, dados, bytes.size(), cairo_image_surface_get_data(imagem), largura,
                              cairo_image_surface_get_stride(imagem), altura, formato, 0) == 0) {
                cairo_surface_mark_dirty(imagem);
                // Let the PDF keep the original JPEG stream instead of the
                // decoded pixels.
                auto* copia = new std::string(bytes);
                // On success cairo owns the copy and frees it through the callback. On failure the
                // callback does not run, so the copy is deleted here.
                if (cairo_surface_set_mime_data(
                        imagem, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copia->data()),
                        copia->size(), [](void* p) { delete static_cast<std::string*>(p); },
                        copia) != CAIRO_STATUS_SUCCESS)
                    delete copia;
            } else {
                cairo_surface_destroy(imagem);
                imagem = nullptr;
            }
        } else {
            cairo_surface_destroy(imagem);
            imagem = nullptr;
        }
    }
    tjDestroy(tj);
    return imagem;
}

// Reading position in the file's bytes, passed to cairo's read callback; pos stays within the
// size.
struct TLeituraPng {
    const std::string* bytes;
    size_t pos;
};

cairo_surface_t* DecodificarPng(const std::string& bytes) {
    TLeituraPng leitura{&bytes, 0};
    cairo_surface_t* imagem = cairo_image_surface_create_from_png_stream(
        [](void* fecho, unsigned char* dados, unsigned int tamanho) {
            auto* l = static_cast<TLeituraPng*>(fecho);
            // Asking for more than is left is an error, so a cut-off file fails instead of reading
            // past the end. Comparing with the rest avoids an overflow of pos + tamanho.
            if (l->bytes->size() - l->pos < tamanho) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(l->bytes->data() + l->pos, tamanho, dados);
            l->pos += tamanho;
            return CAIRO_STATUS_SUCCESS;
        },
        &leitura);
    // cairo reports a failure through the status of a non-null surface, so the pointer alone says
    // nothing, and that surface is released as well.
    if (cairo_surface_status(imagem) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(imagem);
        return nullptr;
    }
    return imagem;
}

// The picture of a PNG or JPEG file, recognised by its signature; null when
// the file is missing or unreadable.
cairo_surface_t* CarregarImagem(const std::filesystem::path& arquivo) {
    const std::string bytes = LerArquivo(arquivo);
    // Also keeps the signature tests below within the bytes read.
    if (bytes.size() < 8) return nullptr;
    const auto u = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    static const unsigned char png[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::equal(png, png + 8, bytes.begin(),
                   [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        return DecodificarPng(bytes);
    if (u(0) == 255 && u(1) == 216 && u(2) == 255) return DecodificarJpeg(bytes);
    return nullptr;
}

// Gives the informed date or else the current local time, in the form cairo takes for metadata and
// without a time zone.
std::string DataPdf(const TDataHora& data) {
    int a, m, d, h, n, s;
    if (data.Informada) {
        DecodificarDataHora(data.Valor, a, m, d, h, n, s);
    } else {
        const std::time_t agora = std::time(nullptr);
        std::tm local{};
        localtime_r(&agora, &local);
        a = local.tm_year + 1900;
        m = local.tm_mon + 1;
        d = local.tm_mday;
        h = local.tm_hour;
        n = local.tm_min;
        s = local.tm_sec;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", a, m, d, h, n, s);
    return buf;
}

}  // namespace

// ---- UTF-8 and Windows-1252 ---------------------------------------------

std::string Utf8ParaWindows1252(std::string_view texto) {
    // Characters the code page cannot hold are dropped, like malformed bytes. "é" becomes byte E9
    // directly, the long dash U+2014 is found at 97, and an emoji leaves nothing.
    std::string saida;
    saida.reserve(texto.size());
    size_t i = 0;
    while (i < texto.size()) {
        char32_t cp = 0;
        const size_t n = SequenciaUtf8(texto, i, &cp);
        if (n == 0) {
            ++i;
            continue;
        }
        i += n;
        // In these two ranges the code page and Unicode have the same numbers, so the code point
        // is the byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            saida += static_cast<char>(cp);
            continue;
        }
        // The remaining 32 positions follow no formula and are searched one by one; without a
        // match nothing is added.
        for (unsigned char b = 0x80; b <= 0x9F; ++b) {
            if (CaractereWindows1252(b) == cp) {
                saida += static_cast<char>(b);
                break;
            }
        }
    }
    return saida;
}

std::string Windows1252ParaUtf8(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() * 2);
    for (char ch : texto) {
        // A result of 0 stands for an undefined byte, which is why byte 0 itself needs its own
        // test to be kept.
        const auto c = static_cast<unsigned char>(ch);
        // The code page's five undefined bytes are dropped.
        if (const char32_t cp = CaractereWindows1252(c); cp != 0 || c == 0) AnexarUtf8(saida, cp);
    }
    return saida;
}

// ---- Measuring and wrapping ---------------------------------------------

double LarguraTextoMm(std::string_view texto, double tamanho) {
    // Adds up widths in thousandths of the font size and converts points to mm. "10,5" at 9 pt is
    // 3 x 556 + 278 = 1946, so 1.946 x 9 x 0.3528, about 6.18 mm.
    double soma = 0;
    for (char ch : texto) {
        const auto c = static_cast<unsigned char>(ch);
        // Works on bytes. In UTF-8 the bytes 80 to BF continue a character and add nothing, so "ç"
        // counts once, 520 for its first byte.
        if (c == ' ' || c == ',' || c == '.' || c == ':')
            soma += 278;
        else if (c == '-')
            soma += 333;
        else if (c >= '0' && c <= '9')
            soma += 556;
        else if (c >= 'A' && c <= 'Z')
            soma += 667;
        else if (c >= 0x80 && c <= 0xBF)
            soma += 0;
        else
            soma += 520;
    }
    return soma / 1000.0 * tamanho * kPontoEmMm;
}

// The fallback path is measured in the code page, one byte per character; Verdana is measured in
// UTF-8 and widened, so the 6.18 mm of "10,5" become about 6.92.
double LarguraEstimada(std::string_view texto, double tamanho, bool verdana) {
    if (verdana) return LarguraTextoMm(texto, tamanho) * kFatorVerdana;
    return LarguraTextoMm(Utf8ParaWindows1252(texto), tamanho);
}

// The trip through the code page and back drops malformed bytes and characters it lacks. The
// result is UTF-8 again, as cairo needs it.
std::string SubstituirTipografia(std::string_view texto) {
    std::string s(texto);
    for (const auto& sub : kSubstituicoes) s = SubstituirTudo(std::move(s), sub.de, sub.para);
    return Windows1252ParaUtf8(Utf8ParaWindows1252(s));
}

// Wraps by the estimate alone and so needs no open document; the writer's own Quebrar also looks
// at the drawn width.
std::vector<std::string> QuebrarEmLinhas(std::string_view texto, double tamanho, bool verdana,
                                         double largura) {
    return QuebrarComMedida(texto, largura,
                            [&](std::string_view t) { return LarguraEstimada(t, tamanho, verdana); });
}

// "1.234,56", "-3%" and "12/2024" count as figures. "-" has no digit and "R$" has other
// characters, so neither does. MontarCelulas relies on this to shrink figures instead of cutting
// them.
bool PalavraNumerica(std::string_view palavra) {
    bool digito = false;
    for (char c : palavra) {
        if (c >= '0' && c <= '9')
            digito = true;
        else if (c != '.' && c != ',' && c != '-' && c != '+' && c != '%' && c != '/')
            return false;
    }
    return digito;
}

// An empty path means that WINDIR is not set or has no Fonts folder, which is the usual case on
// Linux.
std::filesystem::path PastaFontesWindows() {
    const char* windir = std::getenv("WINDIR");
    if (!windir || !*windir) return {};
    const std::filesystem::path pasta = std::filesystem::path(windir) / "Fonts";
    std::error_code ec;
    return std::filesystem::is_directory(pasta, ec) ? pasta : std::filesystem::path{};
}

std::filesystem::path CaminhoLogo() {
    // The office's own logo, else the default logo kept in the data folder.
    if (auto marca = TMarcaEscritorio().LogoRelatorio(); !marca.empty()) return marca;
    std::vector<std::filesystem::path> candidatos;
    // Looks beside the program first, then in its parent folder, and last in the current
    // directory, which depends on where the program was started.
    if (const auto programa = PastaDoExecutavel(); !programa.empty()) {
        candidatos.push_back(programa / "assets" / "logo-quenvar.png");
        candidatos.push_back(programa / ".." / "assets" / "logo-quenvar.png");
    }
    candidatos.push_back(std::filesystem::path("assets") / "logo-quenvar.png");
    for (const auto& c : candidatos) {
        if (ArquivoExiste(c)) {
            std::error_code ec;
            auto absoluto = std::filesystem::absolute(c, ec);
            // The normal form removes the ".." of the second candidate. If no absolute path can be
            // formed, the path is returned as it was found.
            return ec ? c : absoluto.lexically_normal();
        }
    }
    return {};
}

// The condensed cut is used as it is. The plain cut is about a tenth wider, so its glyphs are
// narrowed to 0.9 and the layout stays much the same. With neither file the path is empty and
// CarregarFonte gives null.
TFonteAlternativa EscolherDejaVu(const std::filesystem::path& pasta, bool negrito) {
    const auto condensada = pasta / (negrito ? "DejaVuSansCondensed-Bold.ttf" : "DejaVuSansCondensed.ttf");
    if (ArquivoExiste(condensada)) return {condensada, 1.0};
    const auto normal = pasta / (negrito ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    if (ArquivoExiste(normal)) return {normal, 0.9};
    return {};
}

TColunaRel NovaColuna(std::string_view titulo, double largura, TAlinhamentoColuna alinhamento) {
    return TColunaRel{std::string(titulo), largura, alinhamento};
}

// ---- The writer ---------------------------------------------------------

struct TRelatorioPdf::TCairo {
    cairo_surface_t* superficie = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* negrito = nullptr;
    cairo_surface_t* logo = nullptr;
    // Points to the writer's FSaida and is not owned here.
    std::string* saida = nullptr;
    // Horizontal scale of each face's glyphs (see EscolherDejaVu).
    double escalaRegular = 1.0;
    double escalaNegrito = 1.0;

    // Handles that were not created stay null and are skipped. The context goes before the surface
    // it draws on, and destroying the surface may still write output.
    ~TCairo() {
        if (cr) cairo_destroy(cr);
        if (superficie) cairo_surface_destroy(superficie);
        if (logo) cairo_surface_destroy(logo);
        if (regular) cairo_font_face_destroy(regular);
        if (negrito) cairo_font_face_destroy(negrito);
    }
};

// The order of the steps matters: the texts depend on the font chosen, and NovaPagina at the end
// already draws the header with font, title and logo through the context. An unusable surface
// throws; missing fonts or a missing logo do not.
TRelatorioPdf::TRelatorioPdf(std::string_view titulo, std::string_view subtitulo, const TOpcoesPdf& opcoes)
    : FDocumento(std::make_unique<TCairo>()) {
    TCairo& doc = *FDocumento;
    doc.saida = &FSaida;

    // cairo sizes a PDF page in points: 210 x 297 mm are about 595.28 x 841.89.
    constexpr double a4LarguraPt = 210.0 / kPontoEmMm;
    constexpr double a4AlturaPt = 297.0 / kPontoEmMm;
    // cairo hands over the bytes in pieces, which are appended. The callback holds the address of
    // FSaida, so that member has to stay in place while the surface exists.
    doc.superficie = cairo_pdf_surface_create_for_stream(
        [](void* fecho, const unsigned char* dados, unsigned int tamanho) {
            static_cast<std::string*>(fecho)->append(reinterpret_cast<const char*>(dados), tamanho);
            return CAIRO_STATUS_SUCCESS;
        },
        &FSaida, a4LarguraPt, a4AlturaPt);
    if (cairo_surface_status(doc.superficie) != CAIRO_STATUS_SUCCESS)
        throw EQuenvar("pdf_documento", std::string("Não foi possível criar o documento PDF: ") +
                                            cairo_status_to_string(cairo_surface_status(doc.superficie)));

    // The metadata keep the typographic characters of the title even where the drawn FTitulo has
    // them replaced.
    const std::string tituloUtf8 = DescartarInvalidosUtf8(titulo);
    cairo_pdf_surface_set_metadata(doc.superficie, CAIRO_PDF_METADATA_TITLE, tituloUtf8.c_str());
    cairo_pdf_surface_set_metadata(doc.superficie, CAIRO_PDF_METADATA_AUTHOR, "Quenvar");
    cairo_pdf_surface_set_metadata(doc.superficie, CAIRO_PDF_METADATA_CREATOR, "Quenvar");
    cairo_pdf_surface_set_metadata(doc.superficie, CAIRO_PDF_METADATA_CREATE_DATE,
                                   DataPdf(opcoes.CriadoEm).c_str());

    // Verdana when both files are found in one folder; otherwise DejaVu Sans,
    // embedded as subsets like Verdana, with the plain-text conversion and the
    // width estimate of the fallback fonts.
    for (const auto& pasta : PastasVerdana()) {
        if (!ArquivoExiste(pasta / "verdana.ttf") || !ArquivoExiste(pasta / "verdanab.ttf")) continue;
        cairo_font_face_t* regular = CarregarFonte(pasta / "verdana.ttf");
        cairo_font_face_t* negrito = regular ? CarregarFonte(pasta / "verdanab.ttf") : nullptr;
        if (regular && negrito) {
            doc.regular = regular;
            doc.negrito = negrito;
            FUsaVerdana = true;
            break;
        }
        // Reached when the bold file did not load; the regular face is released before the next
        // folder is tried.
        if (regular) cairo_font_face_destroy(regular);
    }
    if (!FUsaVerdana) {
        const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
        const TFonteAlternativa regular = EscolherDejaVu(dejavu, false);
        const TFonteAlternativa negrito = EscolherDejaVu(dejavu, true);
        // Regular and bold are looked up separately, so one may come from a file and the other
        // from fontconfig. The narrowing is applied just to a face loaded from its file; the
        // others keep 1.0.
        doc.regular = CarregarFonte(regular.Arquivo);
        if (doc.regular) doc.escalaRegular = regular.Escala;
        doc.negrito = CarregarFonte(negrito.Arquivo);
        if (doc.negrito) doc.escalaNegrito = negrito.Escala;
        // Without the files, fontconfig's choice for the family; the layout
        // does not change, only the glyphs.
        if (!doc.regular)
            doc.regular =
                cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        if (!doc.negrito)
            doc.negrito =
                cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    }

    // The ellipsis character only where the text keeps it (Verdana keeps
    // UTF-8, the fallback path spells it "...") and the font can draw it.
    if (FUsaVerdana) {
        auto* face = static_cast<FT_Face>(cairo_font_face_get_user_data(doc.regular, &kChaveFace));
        if (face && FT_Get_Char_Index(face, 0x2026) != 0) FReticencias = "\u2026";
    }

    // Has to come after the font choice, because TextoSeguro converts according to FUsaVerdana.
    FTitulo = TextoSeguro(titulo);
    FSubtitulo = TextoSeguro(subtitulo);

    // An option that is set but empty means a report without a logo; an option that is not set
    // starts the search.
    const std::filesystem::path logo = opcoes.Logo ? *opcoes.Logo : CaminhoLogo();
    // A picture that cannot be read leaves null, and Cabecalho then draws the name as text.
    if (!logo.empty()) doc.logo = CarregarImagem(logo);

    doc.cr = cairo_create(doc.superficie);
    // User space in millimetres, origin at the top-left corner.
    cairo_scale(doc.cr, 1.0 / kPontoEmMm, 1.0 / kPontoEmMm);
    // Lines end exactly at their coordinates, so rules do not stick out over the margins.
    cairo_set_line_cap(doc.cr, CAIRO_LINE_CAP_BUTT);

    NovaPagina();
}

TRelatorioPdf::~TRelatorioPdf() {
    // cairo still writes into FSaida when it tears down an unsaved document,
    // so the document goes before the output it writes to.
    FDocumento.reset();
}

bool TRelatorioPdf::TemLogo() const {
    return FDocumento->logo != nullptr;
}

// ---- Primitives ---------------------------------------------------------

void TRelatorioPdf::Fonte(bool negrito, double tamanho) {
    FNegrito = negrito;
    FTamanho = tamanho;
}

void TRelatorioPdf::Preenchimento(uint32_t cor) {
    FCorPreenchimento = cor;
}

void TRelatorioPdf::Traco(uint32_t cor) {
    FCorTraco = cor;
}

// Selects the face and size in the context; the horizontal scale narrows
// the plain DejaVu cut (see EscolherDejaVu).
static void UsarFonte(cairo_t* cr, cairo_font_face_t* face, double escala, double tamanhoPt) {
    cairo_set_font_face(cr, face);
    // The user space is in mm, so the size is converted: 9 pt are 3.175 mm high and, with a scale
    // of 0.9, about 2.86 mm in width terms.
    const double tamanho = tamanhoPt * kPontoEmMm;
    cairo_matrix_t matriz;
    cairo_matrix_init_scale(&matriz, tamanho * escala, tamanho);
    cairo_set_font_matrix(cr, &matriz);
}

// The colour is 0xRRGGBB: 0x006CC4 splits into 0, 108 and 196, each divided by 255.
static void DefinirCor(cairo_t* cr, uint32_t cor) {
    cairo_set_source_rgb(cr, ((cor >> 16) & 0xFF) / 255.0, ((cor >> 8) & 0xFF) / 255.0, (cor & 0xFF) / 255.0);
}

// Each drawing primitive asks this first. After Concluir there is no context left to draw on, so
// drawing is silently skipped. The first invalid position is kept in FErro and does not stop the
// blocks that follow.
bool TRelatorioPdf::Desenhavel(std::initializer_list<double> medidas) {
    if (FConcluido) return false;
    for (double m : medidas) {
        if (!std::isfinite(m)) {
            // A position that is not a number would put the block nowhere;
            // the document fails when it is closed.
            if (FErro.empty()) FErro = "Falha ao montar o PDF: posição inválida.";
            return false;
        }
    }
    return true;
}

// y is the baseline of the text, not its top.
void TRelatorioPdf::Texto(double x, double y, const std::string& texto) {
    if (texto.empty() || !Desenhavel({x, y})) return;
    cairo_t* cr = FDocumento->cr;
    UsarFonte(cr, FNegrito ? FDocumento->negrito : FDocumento->regular,
              FNegrito ? FDocumento->escalaNegrito : FDocumento->escalaRegular, FTamanho);
    DefinirCor(cr, FCorPreenchimento);
    cairo_move_to(cr, x, y);
    // Texts reach here through TextoSeguro; validating again keeps cairo
    // from ever seeing a malformed sequence.
    const std::string valido = DescartarInvalidosUtf8(texto);
    cairo_show_text(cr, valido.c_str());
    // Drawing a text leaves a current point behind it; clearing it keeps it out of the next path.
    cairo_new_path(cr);
}

void TRelatorioPdf::Regua(double x1, double y1, double x2, double y2, double largura) {
    if (!Desenhavel({x1, y1, x2, y2, largura})) return;
    cairo_t* cr = FDocumento->cr;
    DefinirCor(cr, FCorTraco);
    cairo_set_line_width(cr, largura);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

// y is the lower edge and the rectangle grows upwards: y = 100 with altura 5 covers 95 to 100. The
// bars and the total band are placed on this basis.
void TRelatorioPdf::Retangulo(double x, double y, double largura, double altura) {
    if (!Desenhavel({x, y, largura, altura})) return;
    cairo_t* cr = FDocumento->cr;
    DefinirCor(cr, FCorPreenchimento);
    cairo_rectangle(cr, x, y - altura, largura, altura);
    cairo_fill(cr);
}

// Placed by its lower left corner like Retangulo. Without a logo it does nothing.
void TRelatorioPdf::Imagem(double x, double y, double largura, double altura) {
    cairo_surface_t* logo = FDocumento->logo;
    if (!logo || !Desenhavel({x, y, largura, altura})) return;
    const int w = cairo_image_surface_get_width(logo);
    const int h = cairo_image_surface_get_height(logo);
    // The sizes are divisors below.
    if (w <= 0 || h <= 0) return;
    cairo_t* cr = FDocumento->cr;
    // Keeps the shift and scale of the picture away from what is drawn next.
    cairo_save(cr);
    cairo_translate(cr, x, y - altura);
    // Fitted to the box whatever the picture's proportions.
    cairo_scale(cr, largura / w, altura / h);
    cairo_set_source_surface(cr, logo, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Text ---------------------------------------------------------------

std::string TRelatorioPdf::TextoSeguro(std::string_view texto) const {
    // With Verdana just the malformed bytes go; the fallback path also replaces typographic
    // characters and drops what Windows-1252 cannot hold.
    if (FUsaVerdana) return DescartarInvalidosUtf8(texto);
    return SubstituirTipografia(texto);
}

double TRelatorioPdf::LarguraTexto(std::string_view texto, double tamanho) const {
    return LarguraEstimada(texto, tamanho, FUsaVerdana);
}

std::string TRelatorioPdf::Truncar(std::string_view texto, double tamanho, double largura) const {
    // Whole characters come off the end, so the cut never splits one.
    return CortarAte(texto, FReticencias, largura,
                     [&](const std::string& t) { return LarguraTexto(t, tamanho); });
}

// The limit applies to the text before the mark, so the result may be a little longer than bytes.
std::string TRelatorioPdf::EncurtarBytes(std::string_view texto, size_t bytes) const {
    if (texto.size() <= bytes) return std::string(texto);
    return CortarUtf8(texto, bytes) + FReticencias;
}

double TRelatorioPdf::LarguraDesenhada(const std::string& texto, double tamanho, bool negrito) const {
    // After Concluir the context is null and the width is 0, so LarguraMedida falls back on the
    // estimate.
    cairo_t* cr = FDocumento->cr;
    // A malformed sequence would put cairo's context in error for good.
    if (!cr || texto.empty() || !Utf8Valido(texto)) return 0;
    cairo_save(cr);
    UsarFonte(cr, negrito ? FDocumento->negrito : FDocumento->regular,
              negrito ? FDocumento->escalaNegrito : FDocumento->escalaRegular, tamanho);
    cairo_text_extents_t medida;
    cairo_text_extents(cr, texto.c_str(), &medida);
    cairo_restore(cr);
    // The advance includes the spaces at the ends of the text, unlike the width of the ink.
    return std::isfinite(medida.x_advance) ? medida.x_advance : 0;
}

// The larger of the two widths, so a text that fits by this measure passes its limit neither by
// the estimate nor as drawn.
double TRelatorioPdf::LarguraMedida(const std::string& texto, double tamanho, bool negrito) const {
    return std::max(LarguraTexto(texto, tamanho), LarguraDesenhada(texto, tamanho, negrito));
}

std::vector<std::string> TRelatorioPdf::Quebrar(const std::string& texto, double tamanho, bool negrito,
                                                double largura, double folga) const {
    // The estimate keeps the lines it always made; the drawn width only
    // moves a word down when the line would pass the edge as drawn.
    return QuebrarComMedida(texto, largura, [&](std::string_view t) {
        const std::string linha(t);
        const double estimada = LarguraTexto(linha, tamanho);
        const double desenhada = LarguraDesenhada(linha, tamanho, negrito);
        // With largura 23 and folga 3, a line estimated at 22 and drawn at 25 stays, since 25 is
        // within 26. Drawn at 27 it counts as 27 and wraps.
        return desenhada > largura + folga ? std::max(estimada, desenhada) : estimada;
    });
}

// Goes down in half points: a text 30 mm wide at 9 pt fits 22 mm at 6.5 pt. For 15 mm the steps
// stop at 6 pt with 20 mm, and the size is scaled to 6 x 15 / 20, about 4.5 pt.
double TRelatorioPdf::TamanhoQueCabe(const std::string& texto, double tamanho, double largura,
                                     bool negrito) const {
    // Below this the steps stop; a figure still too wide is scaled to fit.
    constexpr double piso = 6;
    double t = tamanho;
    while (t - 0.5 >= piso && LarguraMedida(texto, t, negrito) > largura) t -= 0.5;
    const double medida = LarguraMedida(texto, t, negrito);
    // Widths grow in proportion to the size; the factor keeps rounding on the
    // safe side.
    if (medida > largura && medida > 0) t *= largura / medida * 0.999;
    return t;
}

// ---- Pages --------------------------------------------------------------

void TRelatorioPdf::NovaPagina() {
    if (FConcluido) return;
    // The page being left gets its footer before it is closed and while FPaginas still has its
    // number. The constructor's call finds no page to close, and the last page's footer comes from
    // Concluir.
    if (FPaginas > 0) {
        Rodape();
        cairo_show_page(FDocumento->cr);
    }
    ++FPaginas;
    // Cabecalho starts from FY and leaves it at the first baseline of the body.
    FY = kTopo;
    Cabecalho();
}

void TRelatorioPdf::Cabecalho() {
    const double y0 = FY;
    double x0, fundo;
    if (TemLogo()) {
        Imagem(kEsquerda, y0 + 10, 32.97, 10.0);
        // The width of the logo plus a gap of 7, counted from the left margin: 15 + 32.97 + 7 =
        // 54.97, where the title begins.
        x0 = 39.97;
        fundo = y0 + 10;
    } else {
        Fonte(true, 15);
        Preenchimento(kCorMarcaAzul);
        Texto(kEsquerda, y0 + 6, "Quen");
        Preenchimento(kCorMarcaVerde);
        Texto(36, y0 + 6, "var");
        x0 = 32.0;
        fundo = y0 + 7;
    }
    const bool comSubtitulo = !FSubtitulo.empty();
    // A title without a subtitle sits 2 mm lower, nearer the middle of the mark.
    const double yTitulo = comSubtitulo ? y0 + 5 - 0.6 : y0 + 5 + 1.4;
    const double ySubtitulo = y0 + 8.8;

    Preenchimento(kCorTexto);
    Fonte(true, 11);
    Texto(x0 + 15, yTitulo, FTitulo);

    if (comSubtitulo) {
        // What is left up to the right edge: with the logo 180 - 39.97 = 140.03, and 54.97 +
        // 140.03 = 195.
        const double espaco = kLarguraUtil - x0;
        // Tries 9, 8 and 7 pt; a subtitle still too long at 7 is cut by Truncar.
        double tamanho = 9;
        while (tamanho > 7 && LarguraTexto(FSubtitulo, tamanho) > espaco) tamanho -= 1;
        Fonte(false, tamanho);
        Preenchimento(kCorSecundaria);
        Texto(x0 + 15, ySubtitulo, Truncar(FSubtitulo, tamanho, espaco));
        if (ySubtitulo > fundo) fundo = ySubtitulo;
    }

    FY = fundo + 3;
    Traco(kCorRegua);
    Regua(kEsquerda, FY, kDireita, FY, 0.25);
    FY += 6;
    Preenchimento(kCorTexto);
}

// Draws at fixed positions and leaves FY alone, so it needs no check for room. It does change font
// and colours, which the next block has to set again.
void TRelatorioPdf::Rodape() {
    Traco(kCorRegua);
    Regua(kEsquerda, kReguaRodape, kDireita, kReguaRodape, 0.15);
    Fonte(false, 7);
    Preenchimento(kCorSecundaria);
    if (!FRodape.empty()) Texto(kEsquerda, kTextoRodape, FRodape);
    Texto(175, kTextoRodape, TextoSeguro("página " + std::to_string(FPaginas)));
    Preenchimento(kCorTexto);
}

// The footer is drawn when a page ends, so the text holds from the current page on; pages already
// ended keep the earlier one.
void TRelatorioPdf::DefinirRodape(std::string_view texto) {
    FRodape = TextoSeguro(texto);
}

// May start a page, which changes FY, font and colours, so callers read FY and set their style
// after this call. At FY = 275 a line of 5.2 would end at 280.2 and goes to the next page.
void TRelatorioPdf::GarantirEspaco(double altura) {
    if (FY + altura > kLimite) NovaPagina();
}

// ---- Blocks -------------------------------------------------------------

void TRelatorioPdf::Secao(std::string_view titulo, std::string_view nota) {
    // The heading moves FY by 3 + 2 + 5 = 10, so title and rule stay on one page.
    GarantirEspaco(12);
    FY += 3;
    Fonte(true, 11);
    Preenchimento(kCorTexto);
    Texto(kEsquerda, FY, TextoSeguro(titulo));
    if (!nota.empty()) {
        const std::string n = TextoSeguro(nota);
        Fonte(false, 8);
        Preenchimento(kCorSecundaria);
        // The note ends at 192, 3 mm inside the right edge, like a right-aligned cell of the last
        // column.
        Texto(192 - LarguraTexto(n, 8), FY, n);
        Preenchimento(kCorTexto);
    }
    FY += 2;
    Traco(kCorRegua);
    Regua(kEsquerda, FY, kDireita, FY, 0.25);
    FY += 5;
    Preenchimento(kCorTexto);
}

void TRelatorioPdf::Paragrafo(std::string_view texto) {
    // Room is asked for line by line, so a long paragraph may continue on the next page. Font and
    // colour are set again for each line because a page break in between changes them.
    for (const std::string& linha : Quebrar(TextoSeguro(texto), 9, false, kLarguraUtil, 0)) {
        GarantirEspaco(kAlturaLinha);
        Fonte(false, 9);
        Preenchimento(kCorTexto);
        Texto(kEsquerda, FY, linha);
        FY += kAlturaLinha;
    }
}

void TRelatorioPdf::Campo(std::string_view rotulo, std::string_view valor) {
    // Measured in bold, as it is drawn. The value starts at 60 and has 135 mm up to the right
    // edge.
    const auto linhas = Quebrar(TextoSeguro(valor), 9, true, 135, 0);
    // The whole value is asked for at once, so a field is not split between pages.
    GarantirEspaco(linhas.size() * kAlturaLinha);
    Fonte(false, 9);
    Preenchimento(kCorSecundaria);
    Texto(kEsquerda, FY, TextoSeguro(rotulo));
    Preenchimento(kCorTexto);
    Fonte(true, 9);
    for (size_t i = 0; i < linhas.size(); ++i) Texto(60, FY + i * kAlturaLinha, linhas[i]);
    FY += linhas.size() * kAlturaLinha;
    Fonte(false, 9);
}

// ---- Tables -------------------------------------------------------------

void TRelatorioPdf::DefinirColunas(const std::vector<TColunaRel>& colunas) {
    // All columns are checked before FColunas changes, so after an exception the earlier columns
    // are still in force. The 0.01 mm allows for rounding in the sum.
    double soma = 0;
    for (const auto& c : colunas) {
        if (!std::isfinite(c.Largura) || c.Largura < 0)
            throw EQuenvar("pdf_colunas", "Coluna \"" + c.Titulo + "\" com largura inválida.");
        soma += c.Largura;
    }
    if (soma > kLarguraUtil + 0.01)
        throw EQuenvar("pdf_colunas", "Colunas somam " + FormatarDecimal1(soma) + " mm e a página útil tem " +
                                          FormatarDecimal1(kLarguraUtil) + " mm.");
    FColunas.clear();
    for (const auto& c : colunas)
        FColunas.push_back(TColunaRel{TextoSeguro(c.Titulo), c.Largura, c.Alinhamento});
}

// Left edge of column i: with widths 48 and 28, column 2 starts at 15 + 48 + 28 = 91. An index
// past the last column gives the end of the table.
double TRelatorioPdf::XColuna(int i) const {
    double x = kEsquerda;
    for (int k = 0; k < i && k < static_cast<int>(FColunas.size()); ++k) x += FColunas[k].Largura;
    return x;
}

// Leaves 3 mm free towards the next column, 45 of 48. A column narrower than 4 mm keeps its full
// width, as otherwise next to nothing would be left.
double TRelatorioPdf::LarguraUtil(int i) const {
    if (i < 0 || i >= static_cast<int>(FColunas.size())) return 0;
    const double largura = FColunas[i].Largura;
    return largura - 3 < 1 ? largura : largura - 3;
}

// Uses the same layout as Linha, so the height agrees for a regular row; a bold row may wrap into
// more lines.
int TRelatorioPdf::AlturaEmLinhas(const std::vector<std::string>& celulas, bool quebrar) const {
    if (!quebrar) return 1;
    size_t maior = 1;
    for (const TCelula& c : MontarCelulas(celulas, true, false)) maior = std::max(maior, c.Linhas.size());
    return static_cast<int>(maior);
}

// Decides size, lines and positions of the cells without drawing. In a wrapped row each cell keeps
// to its column. In a row of one line, texts may use the room of empty neighbours and are cut
// where that ends, while figures shrink instead, since a figure with missing digits would be a
// different one. Extra cells or extra columns are ignored.
std::vector<TRelatorioPdf::TCelula> TRelatorioPdf::MontarCelulas(const std::vector<std::string>& celulas,
                                                                 bool quebrar, bool negrito) const {
    constexpr double folga = 3;  // between the texts of two cells, as between columns
    const size_t n = std::min(celulas.size(), FColunas.size());
    std::vector<TCelula> postas(n);
    std::vector<std::string> seguros(n);
    std::vector<bool> numericas(n), direita(n);
    std::vector<double> x(n), fim(n);  // the column's text band
    for (size_t i = 0; i < n; ++i) {
        seguros[i] = TextoSeguro(celulas[i]);
        const auto palavras = Palavras(seguros[i]);
        // One numeric word is enough, so "R$ 1.234,56" is protected as a whole.
        numericas[i] = std::any_of(palavras.begin(), palavras.end(), PalavraNumerica);
        direita[i] = FColunas[i].Alinhamento == TAlinhamentoColuna::alDireita;
        x[i] = XColuna(static_cast<int>(i));
        fim[i] = x[i] + LarguraUtil(static_cast<int>(i));
        // A right-aligned band ends 3 mm before the column's edge and is measured back from there:
        // a 26 mm column starting at 91 gives 91 to 114.
        if (direita[i]) {
            fim[i] = x[i] + FColunas[i].Largura - 3;
            x[i] = fim[i] - LarguraUtil(static_cast<int>(i));
        }
    }
    const auto medir = [&](const std::string& t, double tamanho) {
        return LarguraMedida(t, tamanho, negrito);
    };
    // Reads the lines and the size of the cell, so both have to be set before this is called.
    const auto alinhar = [&](size_t i) {
        TCelula& c = postas[i];
        for (const std::string& linha : c.Linhas)
            c.X.push_back(direita[i] ? fim[i] - medir(linha, c.Tamanho) : x[i]);
    };

    if (quebrar) {
        for (size_t i = 0; i < n; ++i) {
            const double largura = fim[i] - x[i];
            TCelula& c = postas[i];
            // The widest figure sets the size of the whole cell. Without this, Quebrar would cut a
            // figure wider than the column between its digits and show it as two.
            for (std::string_view palavra : Palavras(seguros[i]))
                if (PalavraNumerica(palavra))
                    c.Tamanho =
                        std::min(c.Tamanho, TamanhoQueCabe(std::string(palavra), 9, largura, negrito));
            // folga lets a drawn line reach into the 3 mm gap between columns before a word moves
            // down.
            c.Linhas = Quebrar(seguros[i], c.Tamanho, negrito, largura, folga);
            alinhar(i);
        }
        return postas;
    }

    // What each cell draws at least: a figure fitted to its column, a text
    // cut to it. A neighbour's room ends there.
    std::vector<double> inicioMinimo(n);
    for (size_t i = 0; i < n; ++i) {
        if (numericas[i] && direita[i])
            postas[i].Tamanho = TamanhoQueCabe(seguros[i], 9, fim[i] - x[i], negrito);
        // Texts count at most their own band here, even where they are longer and will be cut or
        // run on.
        const double largura = std::min(medir(seguros[i], postas[i].Tamanho), fim[i] - x[i]);
        inicioMinimo[i] = direita[i] ? fim[i] - largura : x[i];
    }
    // The band free for cell i: from 3 mm after what the previous cell drew
    // to 3 mm before the least the next one draws.
    double fimAnterior = kEsquerda - folga;
    for (size_t i = 0; i < n; ++i) {
        TCelula& c = postas[i];
        // An empty cell leaves fimAnterior as it was, so its room goes to the cells beside it.
        if (seguros[i].empty()) {
            c.Linhas = {""};
            c.X = {x[i]};
            continue;
        }
        // The next cell with content sets the limit, and without one it is the right edge. For a
        // label at 15 whose amount starts at 146, the limit is 143: it gets 128 mm instead of the
        // 45 of its own column.
        double limite = kDireita;
        for (size_t k = i + 1; k < n; ++k) {
            if (seguros[k].empty()) continue;
            limite = inicioMinimo[k] - folga;
            break;
        }
        // A cell keeps at least its own band, whatever its neighbour draws.
        limite = std::max(limite, fim[i]);
        // A right-aligned text may start left of its column, back to 3 mm after the previous cell,
        // but no later than its own band.
        const double inicio = std::min(x[i], std::max(fimAnterior + folga, kEsquerda));
        if (numericas[i]) {
            if (!direita[i]) c.Tamanho = TamanhoQueCabe(seguros[i], 9, limite - x[i], negrito);
            c.Linhas = {seguros[i]};
            alinhar(i);
        } else if (!direita[i]) {
            c.Linhas = {CortarAte(seguros[i], FReticencias, limite - x[i],
                                  [&](const std::string& t) { return medir(t, c.Tamanho); })};
            alinhar(i);
        } else {
            // Ends at its column's edge when the band before allows; else it
            // starts where the band starts and runs on, shortened only where
            // even the whole band is too narrow.
            c.Linhas = {CortarAte(seguros[i], FReticencias, limite - inicio,
                                  [&](const std::string& t) { return medir(t, c.Tamanho); })};
            const double largura = medir(c.Linhas[0], c.Tamanho);
            c.X = {fim[i] - largura >= inicio ? fim[i] - largura : inicio};
        }
        // Taken from what was really placed, so a short text passes its unused room on to the next
        // cell.
        fimAnterior = c.X[0] + medir(c.Linhas[0], c.Tamanho);
    }
    return postas;
}

// Draws the titles once; Linha does not repeat them when the table goes on to a new page.
void TRelatorioPdf::CabecalhoTabela() {
    GarantirEspaco(10.4);
    Fonte(true, 8);
    Preenchimento(kCorSecundaria);
    for (size_t i = 0; i < FColunas.size(); ++i) {
        const auto& c = FColunas[i];
        double x = XColuna(static_cast<int>(i));
        // Right-aligned titles end 3 mm before the column's edge, above the ends of the figures.
        if (c.Alinhamento == TAlinhamentoColuna::alDireita) x += c.Largura - 3 - LarguraTexto(c.Titulo, 8);
        Texto(x, FY, c.Titulo);
    }
    FY += 1.5;
    Traco(kCorRegua);
    Regua(kEsquerda, FY, kDireita, FY, 0.15);
    FY += 4;
    Preenchimento(kCorTexto);
    Fonte(false, 9);
}

void TRelatorioPdf::Linha(const std::vector<std::string>& celulas, bool negrito, bool quebrar) {
    // Laid out before room is asked for, because the number of lines sets the height. The row
    // stays together on one page.
    const std::vector<TCelula> postas = MontarCelulas(celulas, quebrar, negrito);
    size_t n = 1;
    if (quebrar)
        for (const TCelula& c : postas) n = std::max(n, c.Linhas.size());
    GarantirEspaco(n * kAlturaLinha);
    Preenchimento(kCorTexto);
    // Read after GarantirEspaco, which may have moved FY to the top of a new page.
    const double y0 = FY;
    for (size_t i = 0; i < postas.size(); ++i) {
        // The index is valid for both lists, as MontarCelulas returns no more entries than there
        // are cells.
        if (celulas[i].empty()) continue;
        const TCelula& c = postas[i];
        Fonte(negrito, c.Tamanho);
        for (size_t j = 0; j < c.Linhas.size(); ++j) Texto(c.X[j], y0 + j * kAlturaLinha, c.Linhas[j]);
    }
    FY = y0 + n * kAlturaLinha;
    Fonte(false, 9);
}

void TRelatorioPdf::LinhaTotal(const std::vector<std::string>& celulas) {
    // Asks for more than the 5.2 mm that Linha will ask for, so Linha starts no new page between
    // the band and its text.
    GarantirEspaco(7.2);
    Preenchimento(kCorFaixaTotal);
    // The band comes before the text, which would otherwise be covered. With the baseline at 100
    // it spans 96.2 to 101.4.
    Retangulo(kEsquerda, FY + 1.4, kLarguraUtil, kAlturaLinha);
    Preenchimento(kCorTexto);
    Linha(celulas, true, false);
}

// ---- Chart --------------------------------------------------------------

void TRelatorioPdf::Grafico(const std::vector<TBarraGrafico>& barras, const std::vector<TSerieLinha>& series,
                            double altura) {
    const size_t n = barras.size();
    if (n == 0) return;
    // The chart is not split, so its full height is asked for at once.
    GarantirEspaco(altura + 19.5);

    // Both limits start at zero, so the zero line lies inside the plot even when all values have
    // the same sign.
    double maximo = 0, minimo = 0;
    const auto considerar = [&](int64_t valor) {
        const double v = static_cast<double>(valor) / TValor::Escala;
        maximo = std::max(maximo, v);
        minimo = std::min(minimo, v);
    };
    for (const auto& b : barras)
        if (!b.SemDados) considerar(b.Valor);
    for (const auto& s : series)
        for (const auto& p : s.Pontos)
            if (!p.SemDados) considerar(p.Valor);
    // With nothing but zeros the range would be zero and the scale a division by it.
    if (maximo == 0 && minimo == 0) maximo = 1;

    const double topo = FY + 4;
    const double base = topo + altura;
    // In mm per currency unit. For values from -100 to 300 and a height of 44 it is 0.11: the zero
    // line lies 11 mm above the base, and the highest bar rises 33 mm from it.
    const double escala = altura / (maximo - minimo);
    const double zero = base + minimo * escala;
    // Each bar has an equal slot: with 5 bars 36 mm, of which the bar takes 20.16 and a label at
    // most 35.
    const double vaga = kLarguraUtil / n;
    const double larguraBarra = vaga * 0.56;

    // Every label of a bar keeps to its slot, less a gap to the next one, and
    // shrinks when it would not fit there.
    const double lugar = std::max(vaga - 1, 1.0);
    // The baseline of the year labels under the plot, and how far above it
    // another 7 pt label must end to stay clear of them.
    const double linhaAnos = base + 4.5;
    constexpr double alturaRotulo = 3.2;

    for (size_t i = 0; i < n; ++i) {
        const auto& b = barras[i];
        const double x = kEsquerda + i * vaga + (vaga - larguraBarra) / 2;
        // Centres the text on the bar. It may be wider than the bar, up to largura, and shrinks
        // beyond that.
        const auto rotular = [&](const std::string& texto, double y, double largura) {
            const double tamanho = TamanhoQueCabe(texto, 7, largura, false);
            Fonte(false, tamanho);
            Texto(x + (larguraBarra - LarguraMedida(texto, tamanho, false)) / 2, y, texto);
        };
        // A year without data gets its text just above the zero line instead of a bar, so it is
        // not taken for a value of zero.
        if (b.SemDados) {
            Preenchimento(kCorSecundaria);
            rotular(TextoSeguro(b.TextoSemDados), zero - 1.5, lugar);
        } else {
            const double v = static_cast<double>(b.Valor) / TValor::Escala;
            const double h = std::fabs(v) * escala;
            const std::string rotulo = TextoSeguro(FormatarInteiro(b.Valor));
            if (v >= 0) {
                Preenchimento(kCorBarra);
                Retangulo(x, zero, larguraBarra, h);
                Preenchimento(kCorTexto);
                rotular(rotulo, zero - h - 1.2, lugar);
            } else {
                Preenchimento(kCorBarraNegativa);
                // The lower edge is given, so a negative bar hangs from the zero line down to zero
                // + h.
                Retangulo(x, zero + h, larguraBarra, h);
                // Under the bar's end, unless that would sit on the year
                // label. Then inside the bar at its end, in white, when the
                // bar is tall and wide enough; else at the bar's root above
                // the zero line, which nothing else uses in this slot.
                const double abaixo = zero + h + 4;
                const double dentro = larguraBarra - 1;
                // In numbers, the bar must end at least 2.7 mm above the base: 4 mm to the label
                // and 3.2 for its height against the 4.5 of the year label. A bar that is the
                // lowest value of the chart ends at the base and takes one of the other two
                // places.
                if (abaixo <= linhaAnos - alturaRotulo) {
                    Preenchimento(kCorTexto);
                    rotular(rotulo, abaixo, lugar);
                } else if (h >= alturaRotulo + 1.5 && TamanhoQueCabe(rotulo, 7, dentro, false) >= 6) {
                    Preenchimento(kCorBranco);
                    rotular(rotulo, zero + h - 1.5, dentro);
                } else {
                    Preenchimento(kCorTexto);
                    rotular(rotulo, zero - 1.2, lugar);
                }
            }
        }
        Preenchimento(kCorSecundaria);
        rotular(TextoSeguro(b.Rotulo + b.Sufixo), linhaAnos, lugar);
    }

    // The zero line is drawn over the bars, and the series after it, so both stay visible.
    Traco(kCorRegua);
    Regua(kEsquerda, zero, kDireita, zero, 0.25);

    for (const auto& s : series) {
        bool temAnterior = false;
        double ax = 0, ay = 0;
        for (size_t j = 0; j < n; ++j) {
            // A missing point, or a series shorter than the bars, breaks the line. The next known
            // point starts a new one, so no line suggests values for the gap.
            if (j >= s.Pontos.size() || s.Pontos[j].SemDados) {
                temAnterior = false;
                continue;
            }
            // The middle of the slot, which is also the middle of the bar.
            const double px = kEsquerda + (j + 0.5) * vaga;
            const double py = zero - static_cast<double>(s.Pontos[j].Valor) / TValor::Escala * escala;
            Traco(s.Cor);
            if (temAnterior) Regua(ax, ay, px, py, 0.5);
            Preenchimento(s.Cor);
            // A square of 1.4 mm centred on the point. It keeps a point visible that has no
            // neighbour to be joined to.
            Retangulo(px - 0.7, py + 0.7, 1.4, 1.4);
            temAnterior = true;
            ax = px;
            ay = py;
        }
    }

    // Continues 2 mm below the baseline of the year labels.
    FY = base + 6.5;

    // A chart without lines has no legend. The first entry explains the bars with a fixed text, so
    // the bars are expected to be net wealth.
    if (!series.empty()) {
        FY += 5;
        double x = kEsquerda;
        Fonte(false, 7);
        Preenchimento(kCorBarra);
        Retangulo(x, FY, 3, 3);
        Preenchimento(kCorSecundaria);
        const std::string patrimonio = TextoSeguro("patrimônio líquido");
        Texto(x + 4.5, FY, patrimonio);
        // Entries follow one another by their estimated width plus 7 mm.
        x += 4.5 + LarguraTexto(patrimonio, 7) + 7;
        for (const auto& s : series) {
            Traco(s.Cor);
            Regua(x, FY - 1, x + 5, FY - 1, 0.5);
            Preenchimento(kCorSecundaria);
            const std::string nome = TextoSeguro(s.Nome);
            Texto(x + 6.5, FY, nome);
            x += 6.5 + LarguraTexto(nome, 7) + 7;
        }
        FY += kAlturaLinha;
    }
    Preenchimento(kCorTexto);
    Fonte(false, 9);
}

// ---- Saving -------------------------------------------------------------

void TRelatorioPdf::Concluir() {
    // Saving twice is allowed: a second call leaves the finished bytes alone, or throws the first
    // failure again.
    if (FConcluido) {
        if (!FErro.empty()) throw EQuenvar("pdf_desenho", FErro);
        return;
    }
    // NovaPagina writes the footer of the pages it leaves; the last page gets it here, while
    // drawing is still allowed.
    Rodape();
    TCairo& doc = *FDocumento;
    // Read before the context is destroyed, because drawing errors are kept in it.
    const cairo_status_t desenho = cairo_status(doc.cr);
    cairo_destroy(doc.cr);
    doc.cr = nullptr;
    // Writes the last page and the rest of the document into FSaida, so the status below covers
    // the output as well.
    cairo_surface_finish(doc.superficie);
    const cairo_status_t documento = cairo_surface_status(doc.superficie);
    // Set before any exception, so a failed document is not closed a second time.
    FConcluido = true;
    // The drawing error comes first, as it happened earlier; an invalid position already in FErro
    // takes precedence over both.
    const cairo_status_t falha = desenho != CAIRO_STATUS_SUCCESS ? desenho : documento;
    if (falha != CAIRO_STATUS_SUCCESS && FErro.empty())
        FErro = std::string("Falha ao montar o PDF: ") + cairo_status_to_string(falha);
    if (!FErro.empty()) {
        // A partial document must never reach a file.
        FSaida.clear();
        throw EQuenvar("pdf_desenho", FErro);
    }
}

void TRelatorioPdf::SalvarEmStream(std::ostream& destino) {
    Concluir();
    destino.write(FSaida.data(), static_cast<std::streamsize>(FSaida.size()));
    // Checks the state of the stream after the write. Nothing is flushed here, so what a buffer
    // still holds is up to the caller.
    if (!destino) throw EQuenvar("pdf_gravacao", "Não foi possível gravar o PDF no destino.");
}

void TRelatorioPdf::SalvarEmArquivo(const std::filesystem::path& caminho) {
    // Stands before the try block: a document that failed throws before the file is touched and
    // keeps its own error code.
    Concluir();
    // The old file is replaced only by a complete new one.
    try {
        GravarArquivoAtomico(caminho, std::string_view(FSaida.data(), FSaida.size()));
    } catch (const EEscritaArquivo& e) {
        throw EQuenvar("pdf_gravacao",
                       "Não foi possível gravar o arquivo " + caminho.string() + ": " + e.Causa);
    }
}

}  // namespace quenvar
