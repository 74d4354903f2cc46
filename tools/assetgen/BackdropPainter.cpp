/*
 * Paints the two full-screen backgrounds as layers on one canvas. Each picture starts with felt
 * computed pixel by pixel, then gets a blurred layer of balls, a sharp wooden rail and a darkening
 * towards the corners. The order matters, since each layer covers or shades the ones before it.
 * The two pictures share all the steps and differ in cloth colour, noise seed, ball placement and
 * blur.
 */
#include "BackdropPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "BallPainter.h"
#include "Paint.h"

using namespace paint;

namespace backdrop {

namespace {
constexpr int kW = 1280, kH = 720;

// Colour parts from 0 to 1, unlike the 0 to 255 numbers passed to rgb().
struct Cloth {
    double r, g, b;
};

// Felt under one lamp above the centre, fading to dark at the edges; fine fibre noise.
void paintFelt(Canvas& canvas, const Cloth& cloth, unsigned seed) {
    canvas.setPixels([&](int x, int y) {
        // Distances from the lamp's centre, which sits at 42 percent of the height; nx runs from
        // -1 at the left edge to 1 at the right.
        const double nx = (x - kW * 0.5) / (kW * 0.5), ny = (y - kH * 0.42) / (kH * 0.5);
        // Brightness is 1.13 under the lamp and about 0.54 at the left edge on the same height.
        // Values above 1 are clipped when the colour is made.
        const double lamp = 0.28 + 0.85 * std::exp(-(nx * nx * 0.9 + ny * ny) * 1.3);
        // The first noise term gives the fine fibre, the second, sampled 35 times more slowly,
        // gives broad uneven patches.
        const double fibre =
            0.94 + 0.06 * fbm(x * 0.35, y * 0.35, seed, 2) + 0.03 * fbm(x * 0.01, y * 0.01, seed + 7, 3);
        const double f = lamp * fibre;
        auto c = [f](double v) { return static_cast<uint32_t>(std::clamp(v * f, 0.0, 1.0) * 255 + 0.5); };
        return 0xFF000000u | (c(cloth.r) << 16) | (c(cloth.g) << 8) | c(cloth.b);
    });
}

// A strip of the wooden rail along the bottom edge, with its cushion lip.
void paintRail(cairo_t* cr, const Cloth& cloth) {
    const double top = kH - 70;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, kH);
    stop(g, 0.0, rgb(120, 70, 36));
    stop(g, 0.35, rgb(92, 50, 24));
    stop(g, 1.0, rgb(40, 20, 10));
    cairo_rectangle(cr, 0, top, kW, kH - top);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 40; ++i) {  // grain lines
        const double y = top + 6 + i * 1.6;
        cairo_move_to(cr, 0, y);
        // The phase shifts with each line, so the waves do not run in step and look less regular.
        for (int x = 0; x <= kW; x += 40) cairo_line_to(cr, x, y + 1.2 * std::sin(x * 0.011 + i * 0.7));
        // Opacity cycles through 0.10, 0.18 and 0.26 from line to line.
        setColor(cr, rgb(30, 14, 6, 0.10 + 0.08 * (i % 3)));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0, top - 14, kW, 14);  // cushion
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, top - 14, 0, top);
    stop(lip, 0.0,
         rgb(static_cast<int>(cloth.r * 200), static_cast<int>(cloth.g * 200),
             static_cast<int>(cloth.b * 200)));
    stop(lip, 1.0,
         rgb(static_cast<int>(cloth.r * 90), static_cast<int>(cloth.g * 90), static_cast<int>(cloth.b * 90)));
    cairo_set_source(cr, lip);
    cairo_fill(cr);
    cairo_pattern_destroy(lip);
    // Seven diamonds, 160 pixels apart, from x = 160 to x = 1120.
    for (int i = 1; i < 8; ++i) {  // sights
        const double x = kW * i / 8.0, y = top + 30;
        cairo_move_to(cr, x, y - 6);
        cairo_line_to(cr, x + 4, y);
        cairo_line_to(cr, x, y + 6);
        cairo_line_to(cr, x - 4, y);
        cairo_close_path(cr);
        setColor(cr, rgb(236, 228, 210));
        cairo_fill(cr);
    }
}

// x and y give the centre of the ball and size its diameter, in pixels.
struct Placed {
    int number;
    double x, y, size;
};

// The balls get a transparent layer of their own, so the blur softens them and their shadows
// without touching the felt. Balls later in the list cover earlier ones.
void paintBalls(Canvas& canvas, const Placed* balls, int count, int blurRadius) {
    Canvas layer(kW, kH);
    cairo_t* cr = layer.cr();
    const Canvas shadow = balls::shadow();
    for (int i = 0; i < count; ++i) {
        const Placed& b = balls[i];
        cairo_save(cr);
        // The shadow moves right and down because the balls are lit from the upper left.
        cairo_translate(cr, b.x + b.size * 0.08, b.y + b.size * 0.12);
        // The 30-pixel shadow picture is scaled as if made for a 26-pixel ball, so it reaches
        // beyond the edge: a ball of 120 gets a shadow about 138 wide.
        cairo_scale(cr, b.size / 26.0, b.size / 26.0);
        cairo_set_source_surface(cr, shadow.surface(), -15, -15);
        cairo_paint(cr);
        cairo_restore(cr);
        const Canvas ball = balls::icon(b.number, static_cast<int>(b.size));
        layer.blit(ball, b.x - b.size / 2, b.y - b.size / 2);
    }
    blur(layer, blurRadius);
    canvas.blit(layer, 0, 0);
}

// Darkens the corners so the middle of the screen, where the buttons are, stays brightest.
void vignette(cairo_t* cr) {
    // Clear within 252 pixels of the centre, then darker with distance; the bottom corners end up
    // about 39 percent black.
    cairo_pattern_t* g =
        cairo_pattern_create_radial(kW / 2.0, kH * 0.45, kH * 0.35, kW / 2.0, kH * 0.45, kW * 0.75);
    stop(g, 0.0, rgb(0, 0, 0, 0.0));
    stop(g, 1.0, rgb(0, 0, 0, 0.55));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}
}  // namespace

Canvas menu() {
    Canvas canvas(kW, kH);
    const Cloth cloth{0.07, 0.42, 0.22};
    paintFelt(canvas, cloth, 21);
    const Placed balls[] = {{1, 190, 170, 120}, {11, 1080, 130, 110}, {8, 1130, 520, 150}, {3, 120, 540, 130},
                            {14, 320, 420, 90}, {6, 960, 360, 80},    {0, 860, 600, 100},  {9, 520, 110, 70},
                            {5, 760, 120, 64},  {13, 420, 610, 84}};
    paintBalls(canvas, balls, static_cast<int>(std::size(balls)), 5);
    // The rail follows the balls because some reach down to it: ball 13 ends at y = 652, while the
    // cushion starts at 636.
    paintRail(canvas.cr(), cloth);
    vignette(canvas.cr());
    return canvas;
}

Canvas levels() {
    Canvas canvas(kW, kH);
    const Cloth cloth{0.08, 0.26, 0.5};
    paintFelt(canvas, cloth, 33);
    const Placed balls[] = {
        {2, 120, 140, 110}, {10, 1160, 170, 100}, {7, 1150, 560, 120}, {12, 140, 560, 96}};
    paintBalls(canvas, balls, static_cast<int>(std::size(balls)), 7);
    paintRail(canvas.cr(), cloth);
    vignette(canvas.cr());
    return canvas;
}

}  // namespace backdrop
