#include "Preview.h"

#include <cmath>

#include "BallPainter.h"
#include "TablePainter.h"

namespace {
// Draws a picture centred on (x, y), scaled and turned (radians).
void place(cairo_t* cr, const Canvas& picture, double x, double y, double scale, double angle = 0) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture.surface(), -picture.width() / 2.0, -picture.height() / 2.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
}
}  // namespace

bool writePreview(const std::filesystem::path& res, const std::filesystem::path& png) {
    bool ok = false;
    const Canvas room = Canvas::fromPng(res / "pic/game/game_back.png", ok);
    if (!ok) return false;
    const Canvas felt = Canvas::fromPng(res / "pic/game/game_table1.png", ok);
    if (!ok) return false;
    Canvas out(1280, 720);
    cairo_t* cr = out.cr();
    place(cr, room, 640, 360, 1);
    // The table panel's bottom-left corner in the picture (panel y grows upwards).
    const double ox = 640 - table::kTableW / 2.0, oy = 340 + table::kTableH / 2.0;
    auto toOut = [&](double x, double y, double& px, double& py) {
        px = ox + x;
        py = oy - y;
    };
    place(cr, felt, 640, 340, 1);
    const double r = 20.076218;  // ball radius in table units
    const Canvas shadow = balls::shadow(), gloss = balls::highlight();
    auto ball = [&](int number, double x, double y, const double* roll = nullptr) {
        double px, py;
        toOut(x, y, px, py);
        place(cr, shadow, px + 3, py + 4, r / 13.5);
        place(cr, balls::icon(number, 96, roll), px, py, 2 * r / 96);
        place(cr, gloss, px - r * 0.2, py - r * 0.25, r / 55 * 0.6);
    };
    const int rack[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    int k = 0;
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row <= col; ++row)
            ball(rack[k++], 801 + col * r * std::sqrt(3.0), 264 + (row - col / 2.0) * 2 * r);
    ball(0, 267, 264);
    // A row of rolled balls along the bottom cushion: each turned further about the x and y axes,
    // to check that numbers, stripes and the mirrored far half stay continuous.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 0.45, b = i * 0.3;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // Turn about x by a, then about y by b.
        const double roll[9] = {cb, 0, -sb, sa * sb, ca, sa * cb, ca * sb, -sa, ca * cb};
        ball(i % 2 ? 11 + i / 2 : 3 + i / 2, 120 + i * 60.0, 60, roll);
    }
    // Cue drawn back from the cue ball along the shot line, tip towards the ball, with its shadow.
    double bx, by;
    toOut(267, 264, bx, by);
    const double angle = 0.12;  // the stick's turn away from the table's long axis
    const double back = r + 16 + table::kCueLength / 2.0;
    const double cx = bx - std::cos(angle) * back, cy = by - std::sin(angle) * back;
    // The stick is drawn tip first (tip at its left end), so it turns half a turn to point at the ball.
    place(cr, table::cueShadow(), cx + 8, cy + 10, 1, angle + M_PI);
    place(cr, table::cue(false), cx, cy, 1, angle + M_PI);
    double sx, sy, ex, ey;
    toOut(267 + r, 264, sx, sy);
    toOut(801 - r * 2, 264, ex, ey);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_line_width(cr, 2);
    const double dashes[2] = {10, 8};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, ex, ey);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_arc(cr, ex, ey, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    return out.writePng(png);
}
