/*
 * Supplies the colour, shape, text, blur and noise primitives that painters combine on a cairo
 * context. Colours are plain doubles from 0 to 1, converted by rgb and handed to cairo by setColor
 * or stop. Text helpers share one face lookup and restore the context afterwards, whereas the path
 * and colour helpers leave their result on it. blur works directly on a canvas's pixels, and noise
 * and fbm compute values without touching any surface.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace paint {

Rgba rgb(int r, int g, int b, double a) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// Keeps alpha. Up to 1 the channels are multiplied; above it they move the fraction f - 1 of the
// way to white, so 0.4 with f = 1.5 gives 0.4 + 0.6 * 0.5 = 0.7. From f = 2 on the result is
// white.
Rgba shade(const Rgba& c, double f) {
    if (f <= 1.0) return {c.r * f, c.g * f, c.b * f, c.a};
    const double t = std::min(1.0, f - 1.0);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

void setColor(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Capping the radius at half the shorter side keeps the corner arcs from overlapping; a large
    // radius gives a pill shape.
    const double r = std::min({radius, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc. The
    // straight sides come from that same joining between the four arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void stop(cairo_pattern_t* gradient, double offset, const Rgba& c) {
    cairo_pattern_add_color_stop_rgba(gradient, offset, c.r, c.g, c.b, c.a);
}

void paintRadial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops) {
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    for (const Stop& s : stops) stop(g, s.offset, s.colour);
    // cr takes its own reference, so destroying g below is fine, but the gradient stays the source
    // until the caller sets another. Past r the last stop's colour continues, so a glow needs a
    // transparent last stop to fade out.
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

namespace {
void useFace(cairo_t* cr, Fonts::Weight weight, double size) {
    cairo_font_face_t* face = Fonts::forThread().cairoFace(weight);
    if (face)
        cairo_set_font_face(cr, face);
    else
        cairo_select_font_face(
            cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
            weight == Fonts::Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}
}  // namespace

void centredText(cairo_t* cr, const std::string& text, Fonts::Weight weight, double size, double cx,
                 double cy, const Rgba& fill, double outlineWidth, const Rgba& outline) {
    cairo_save(cr);
    useFace(cr, weight, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // The bearings lead from the text origin to the ink. With cx = 50, x_bearing = 2 and width =
    // 10, x is 43 and the ink spans 45 to 55.
    const double x = cx - ext.x_bearing - ext.width / 2;
    const double y = cy - ext.y_bearing - ext.height / 2;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (outlineWidth > 0) {
        setColor(cr, outline);
        // The stroke straddles the contour and the fill then covers its inner half, so doubling
        // leaves outlineWidth visible outside.
        cairo_set_line_width(cr, outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

double textWidth(cairo_t* cr, const std::string& text, Fonts::Weight weight, double size) {
    cairo_save(cr);
    useFace(cr, weight, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    // This is the pen advance, including side bearings, so it can differ from the ink width
    // centredText centres by.
    return ext.x_advance;
}

void blur(Canvas& canvas, int radius) {
    if (radius <= 0) return;
    cairo_surface_t* s = canvas.surface();
    // Flush before reading the bytes and mark dirty after writing them, or cairo may work with
    // stale pixels.
    cairo_surface_flush(s);
    const int w = canvas.width(), h = canvas.height(), stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<float> buf(static_cast<size_t>(w) * h * 4), tmp(buf.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                buf[(static_cast<size_t>(y) * w + x) * 4 + c] = data[y * stride + x * 4 + c];
    // Each pass averages 2r + 1 pixels: radius 8 gives r = 4 and a window of 9. Radii 1 to 3 all
    // give r = 1.
    const int r = std::max(1, radius / 2);
    // One box pass along x (dx = 1) or y (dx = 0), clamped at the borders.
    auto pass = [&](bool alongX) {
        const int n = alongX ? w : h, lines = alongX ? h : w;
        for (int line = 0; line < lines; ++line) {
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int i) -> float& {
                    i = std::clamp(i, 0, n - 1);
                    const size_t idx =
                        alongX ? static_cast<size_t>(line) * w + i : static_cast<size_t>(i) * w + line;
                    return buf[idx * 4 + c];
                };
                double sum = 0;
                // The first window is summed in full; afterwards each step adds the entering pixel
                // and drops the leaving one, so the cost per pixel does not grow with r. Results
                // go to tmp because buf is still being read.
                for (int i = -r; i <= r; ++i) sum += at(i);
                for (int i = 0; i < n; ++i) {
                    const size_t idx =
                        alongX ? static_cast<size_t>(line) * w + i : static_cast<size_t>(i) * w + line;
                    tmp[idx * 4 + c] = static_cast<float>(sum / (2 * r + 1));
                    sum += at(i + r + 1) - at(i - r);
                }
            }
        }
        buf.swap(tmp);
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            const float a = std::clamp(buf[i + 3], 0.0f, 255.0f);
            for (int c = 0; c < 3; ++c)  // keep premultiplied colour within alpha
                data[y * stride + x * 4 + c] =
                    static_cast<unsigned char>(std::clamp(buf[i + c], 0.0f, a) + 0.5f);
            data[y * stride + x * 4 + 3] = static_cast<unsigned char>(a + 0.5f);
        }
    cairo_surface_mark_dirty(s);
}

namespace {
// Maps a lattice point and seed to a repeatable value from 0 to 1, using unsigned arithmetic that
// wraps by definition.
double hash(int x, int y, unsigned seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}
}  // namespace

double noise(double x, double y, unsigned seed) {
    // floor, not truncation, keeps cells even below zero: x = -0.25 gives xi = -1 and fx = 0.75.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    // These weights flatten out at the cell edges, hiding creases between cells; fx = 0.25 gives u
    // = 0.15625.
    const double u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    const double a = hash(xi, yi, seed), b = hash(xi + 1, yi, seed);
    const double c = hash(xi, yi + 1, seed), d = hash(xi + 1, yi + 1, seed);
    return (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
}

double fbm(double x, double y, unsigned seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * noise(x, y, seed + i * 101);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    // Dividing by the summed amplitudes (0.875 for three octaves) keeps the result within 0 to 1.
    // octaves must be at least 1, since zero would give 0 / 0.
    return sum / norm;
}

}  // namespace paint
