// Draws the default logo of the program: a 448 x 136 PNG with alpha holding
// an emblem (a rounded square with three rising bars and a tick) and the word
// "Quenvar" with a short line under it.
//
//   quenvar-desenhar-logo <output.png>

#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kLargura = 448;
constexpr int kAltura = 136;

void RetanguloArredondado(cairo_t* cr, double x, double y, double l, double a, double raio) {
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + l - raio, y + raio, raio, -pi / 2, 0);
    cairo_arc(cr, x + l - raio, y + a - raio, raio, 0, pi / 2);
    cairo_arc(cr, x + raio, y + a - raio, raio, pi / 2, pi);
    cairo_arc(cr, x + raio, y + raio, raio, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void Desenhar(cairo_t* cr) {
    // Transparent background.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // Emblem: deep blue square with a lighter inner gradient.
    const double ex = 16, ey = 20, lado = 96;
    cairo_pattern_t* fundo = cairo_pattern_create_linear(ex, ey, ex + lado, ey + lado);
    cairo_pattern_add_color_stop_rgb(fundo, 0, 0.10, 0.33, 0.62);
    cairo_pattern_add_color_stop_rgb(fundo, 1, 0.05, 0.20, 0.42);
    RetanguloArredondado(cr, ex, ey, lado, lado, 20);
    cairo_set_source(cr, fundo);
    cairo_fill(cr);
    cairo_pattern_destroy(fundo);

    // Three rising bars.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    const double base = ey + lado - 18;
    const double alturas[] = {22, 36, 52};
    for (int i = 0; i < 3; ++i) {
        RetanguloArredondado(cr, ex + 18 + i * 22, base - alturas[i], 14, alturas[i], 3);
        cairo_fill(cr);
    }
    // A tick across the top right.
    cairo_set_source_rgb(cr, 0.42, 0.80, 0.47);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, ex + 58, ey + 26);
    cairo_line_to(cr, ex + 68, ey + 36);
    cairo_line_to(cr, ex + 84, ey + 16);
    cairo_stroke(cr);

    // Word mark.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 62);
    cairo_set_source_rgb(cr, 0.09, 0.16, 0.28);
    cairo_move_to(cr, 130, 88);
    cairo_show_text(cr, "Quenvar");

    // Accent line under the word.
    cairo_set_source_rgb(cr, 0.10, 0.33, 0.62);
    RetanguloArredondado(cr, 132, 102, 120, 6, 3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.42, 0.80, 0.47);
    RetanguloArredondado(cr, 258, 102, 40, 6, 3);
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <saida.png>\n", argv[0]);
        return 2;
    }
    cairo_surface_t* superficie = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLargura, kAltura);
    cairo_t* cr = cairo_create(superficie);
    Desenhar(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(superficie, argv[1]);
    cairo_surface_destroy(superficie);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "nao gravou %s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
