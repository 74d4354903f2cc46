/*
 * Paints the interface pictures with cairo and returns each as a Canvas, chosen by file name.
 * picture() is the way in: it looks the full name up in the specials() table, then tries two
 * families of names, the level buttons and the drag-hint frames, and at last lets fallback() build
 * generic art from the words in the name. The other functions are mostly small painters that make
 * a Canvas of their own, draw on it from back to front and return it. They keep nothing between
 * calls; the table, word list and colours they share are constant.
 */
#include "UiPainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>

#include "BallPainter.h"
#include "Glyphs.h"
#include "Paint.h"

using namespace paint;

namespace ui {

namespace {
// Base colours only: the painters derive highlights, shadows and outlines from them with shade().
// kGrey marks muted, locked and disabled art.
const Rgba kBlue = rgb(40, 110, 200), kGreen = rgb(40, 160, 80), kOrange = rgb(240, 140, 30),
           kRed = rgb(210, 50, 50), kPurple = rgb(130, 70, 190), kGrey = rgb(120, 124, 132),
           kGold = rgb(250, 196, 50), kNavy = rgb(24, 36, 64);

// The size test must come first: the sizes are unsigned, so with a tail longer than s the
// subtraction would wrap round and compare() would throw.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// A glossy rounded button; pressed is darker and sunk by 2 px.
Canvas button(int w, int h, const Rgba& base, const std::string& label, Glyph glyph, bool pressed) {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    // The corner radius follows the height but stops at 22 px, so a 96 px button gets 22 and not
    // 33.6. sink moves the body, its gradient, the gloss and the content together, so every later
    // y coordinate of those must include it.
    const double r = std::min(h * 0.35, 22.0), sink = pressed ? 2 : 0;
    const Rgba c = pressed ? shade(base, 0.78) : base;
    // The shadow sits 2 px below the raised body. A pressed body moves down by the same 2 px and
    // covers the shadow exactly, which makes the button look pushed flat.
    roundedRect(cr, 2, 4, w - 4, h - 6, r);
    setColor(cr, rgb(0, 0, 0, 0.35));
    cairo_fill(cr);
    roundedRect(cr, 2, 2 + sink, w - 4, h - 6, r);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 2 + sink, 0, h - 4 + sink);
    stop(g, 0.0, shade(c, 1.35));
    stop(g, 0.5, c);
    stop(g, 1.0, shade(c, 0.7));
    cairo_set_source(cr, g);
    // fill_preserve keeps the path so that the stroke below can outline the same shape. The
    // pattern can be destroyed straight after, because the context holds its own reference while
    // it is the source.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(c, 0.5));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The gloss covers the upper 42% of the body and is fainter when pressed. It goes on after the
    // outline and before the glyph and label, so it never veils them.
    roundedRect(cr, 6, 5 + sink, w - 12, (h - 6) * 0.42, r * 0.8);
    setColor(cr, rgb(255, 255, 255, pressed ? 0.12 : 0.22));
    cairo_fill(cr);
    const double cy = (h - 4) / 2.0 + sink;
    // There are three layouts: a glyph alone is centred and large, a glyph with a label goes to
    // the left, and a label alone is centred. Only the last shrinks its text for long labels: on a
    // 300 x 96 button the size is the smaller of 38.4 and 420 / length, so 10 letters still get
    // 38.4 and 12 letters get 35. Counting at least 4 letters also keeps the divisor above zero.
    if (glyph != Glyph::None && label.empty())
        glyphs::draw(cr, glyph, w / 2.0, cy, std::min(w, h) * 0.8, rgb(255, 255, 255));
    else if (glyph != Glyph::None) {
        glyphs::draw(cr, glyph, h * 0.55, cy, h * 0.7, rgb(255, 255, 255));
        // The label is centred in the space right of h * 0.7, which is left to the glyph: at 300 x
        // 96 that is from 67.2 to 300, so the centre is 183.6. The text size here depends on the
        // height alone, so a long label needs a wider button.
        centredText(cr, label, Fonts::Weight::Bold, h * 0.36, (w + h * 0.7) / 2.0, cy, rgb(255, 255, 255),
                    1.5, rgb(0, 0, 0, 0.5));
    } else if (!label.empty())
        centredText(cr, label, Fonts::Weight::Bold,
                    std::min(h * 0.4, w * 1.4 / std::max<size_t>(4, label.size())), w / 2.0, cy,
                    rgb(255, 255, 255), 1.5, rgb(0, 0, 0, 0.5));
    return canvas;
}

// Pressed only darkens the button; unlike button(), nothing moves. The radius leaves 3 px at the
// edge, which must hold both the shadow, 2 px lower, and the outer half of the 2.5 px outline.
Canvas roundButton(int d, const Rgba& base, Glyph glyph, bool pressed) {
    Canvas canvas(d, d);
    cairo_t* cr = canvas.cr();
    const double c = d / 2.0, r = d / 2.0 - 3;
    const Rgba col = pressed ? shade(base, 0.75) : base;
    cairo_arc(cr, c, c + 2, r, 0, 2 * M_PI);
    setColor(cr, rgb(0, 0, 0, 0.35));
    cairo_fill(cr);
    // The small inner circle is set up and to the left of the centre, so the light seems to fall
    // from there. For d = 96 the radius is 45 and the bright spot lies at (34.5, 30).
    cairo_pattern_t* g = cairo_pattern_create_radial(c - r * 0.3, c - r * 0.4, r * 0.1, c, c, r);
    stop(g, 0.0, shade(col, 1.4));
    stop(g, 1.0, shade(col, 0.7));
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, rgb(255, 255, 255, 0.85));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    glyphs::draw(cr, glyph, c, c, d * 0.62, rgb(255, 255, 255));
    return canvas;
}

// A rounded frame for nine-slice use.
Canvas panel(int w, int h, double radius, const Rgba& fill, const Rgba& border, double borderWidth) {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    // A stroke is centred on its path, so half the border falls outside it. The inset makes up for
    // that and leaves 1 px free: a 5 px border gives an inset of 3.5, and the outer edge of the
    // border lies 1 px inside the picture.
    const double inset = borderWidth / 2 + 1;
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    stop(g, 0.0, shade(fill, 1.18));
    stop(g, 1.0, shade(fill, 0.85));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    if (borderWidth > 0) {
        setColor(cr, border);
        cairo_set_line_width(cr, borderWidth);
        cairo_stroke(cr);
    } else {
        // With no border there is no stroke to use up the path kept by fill_preserve. It has to be
        // cleared by hand, or whatever is drawn next on this canvas would include the panel's
        // shape.
        cairo_new_path(cr);
    }
    return canvas;
}

Canvas star(int size, bool gold) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const double c = size / 2.0;
    glyphs::starPath(cr, c, c + size * 0.03, size * 0.47);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, size);
    stop(g, 0.0, gold ? rgb(255, 240, 140) : rgb(170, 170, 176));
    stop(g, 1.0, gold ? rgb(240, 150, 20) : rgb(90, 92, 100));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, gold ? rgb(150, 80, 10) : rgb(60, 60, 66));
    // The outline is 4% of the size but at least 1.5 px, so the 30 px star gets 1.5 instead of 1.2
    // while the 96 px star gets 3.84.
    cairo_set_line_width(cr, std::max(1.5, size * 0.04));
    cairo_stroke(cr);
    return canvas;
}

// Builds the word in three layers of the same text at the same size: a soft shadow 4 px lower, a
// thick dark outline derived from the bottom colour, and the gradient letters on top. The later
// layers cover the inner part of the earlier ones, so the order matters.
Canvas headline(const std::string& text, int w, int h, const Rgba& top, const Rgba& bottom) {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    double size = h * 0.62;
    // Measured once at the full size and then scaled in proportion, since text width grows about
    // evenly with size. For a 720 x 150 picture the size starts at 93 and the limit is 696 px; a
    // word measuring 870 px would be cut to 93 * 0.8 = 74.4.
    const double inkWidth = textWidth(cr, text, Fonts::Weight::Bold, size);
    if (inkWidth > w - 24)  // shrink long words so the outline still fits
        size *= (w - 24) / inkWidth;
    centredText(cr, text, Fonts::Weight::Bold, size, w / 2.0, h / 2.0 + 4, rgb(0, 0, 0, 0.45), 5,
                rgb(0, 0, 0, 0.45));
    centredText(cr, text, Fonts::Weight::Bold, size, w / 2.0, h / 2.0, shade(bottom, 0.4), 4,
                shade(bottom, 0.4));
    Canvas mask(w, h);  // the letters, filled with a top-to-bottom gradient
    centredText(mask.cr(), text, Fonts::Weight::Bold, size, w / 2.0, h / 2.0, rgb(255, 255, 255));
    // The gradient runs only over the middle half of the height, roughly where the letters are, so
    // they show the full range of colour. For h = 110 it goes from 27.5 to 82.5, and beyond those
    // ends the end colours continue.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, h * 0.25, 0, h * 0.75);
    stop(g, 0.0, top);
    stop(g, 1.0, bottom);
    cairo_set_source(cr, g);
    // Only the alpha of the mask counts, so the white used for its letters never shows. Smooth
    // letter edges stay smooth because partial alpha lets through part of the gradient.
    cairo_mask_surface(cr, mask.surface(), 0, 0);
    cairo_pattern_destroy(g);
    return canvas;
}

Canvas rays(bool gold) {
    Canvas canvas(512, 512);
    cairo_t* cr = canvas.cr();
    // Collects 16 wedges in one path and fills them together below. They are pi / 8 (about 0.39)
    // radians apart and 0.18 wide, so the gaps are a little wider than the rays.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        cairo_move_to(cr, 256, 256);
        cairo_arc(cr, 256, 256, 256, a - 0.09, a + 0.09);
        cairo_close_path(cr);
    }
    cairo_pattern_t* g = cairo_pattern_create_radial(256, 256, 20, 256, 256, 256);
    stop(g, 0.0, gold ? rgb(255, 240, 160, 0.95) : rgb(200, 200, 210, 0.8));
    // The alpha reaches zero exactly at the wedge radius of 256, so the rays fade out before the
    // edge of the picture and show no hard rim.
    stop(g, 1.0, gold ? rgb(255, 200, 60, 0.0) : rgb(140, 140, 150, 0.0));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return canvas;
}

Canvas ring(int size, double width, const Rgba& c, bool dashed) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // The outer edge of the stroke stays 1 px inside the picture: size 72 and width 3 give r =
    // 33.5 and an outer edge at 35. A wide stroke nearly closes the middle: size 24 and width 10
    // give r = 6 and leave a hole of radius 1. The width must stay well below half the size, or r
    // drops to zero or less.
    const double r = size / 2.0 - width / 2 - 1;
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    if (dashed) {
        // Dash and gap are fractions of the radius, so the dash pattern looks the same at any ring
        // size.
        const double dash[] = {r * 0.3, r * 0.16};
        cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_arc(cr, size / 2.0, size / 2.0, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    return canvas;
}

// Points down or to the right; both outlines have seven corners and keep 2 px from the edge for
// the outline stroke. At 60 x 120 pointing down, the shaft runs from x = 18 to 42 and the head
// from y = 66 to the tip at 118.
Canvas arrow(int w, int h, bool down, const Rgba& c) {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    if (down) {
        cairo_move_to(cr, w * 0.3, 2);
        cairo_line_to(cr, w * 0.7, 2);
        cairo_line_to(cr, w * 0.7, h * 0.55);
        cairo_line_to(cr, w - 2, h * 0.55);
        cairo_line_to(cr, w / 2.0, h - 2);
        cairo_line_to(cr, 2, h * 0.55);
        cairo_line_to(cr, w * 0.3, h * 0.55);
    } else {
        cairo_move_to(cr, 2, h * 0.35);
        cairo_line_to(cr, w * 0.62, h * 0.35);
        cairo_line_to(cr, w * 0.62, 2);
        cairo_line_to(cr, w - 2, h / 2.0);
        cairo_line_to(cr, w * 0.62, h - 2);
        cairo_line_to(cr, w * 0.62, h * 0.65);
        cairo_line_to(cr, 2, h * 0.65);
    }
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill_preserve(cr);
    setColor(cr, rgb(0, 0, 0, 0.5));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return canvas;
}

Canvas curvedArrow(int size) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    const double c = size / 2.0, r = size * 0.36;
    // Counter-clockwise as shown: the tutorial flips it for the other way.
    cairo_translate(cr, 0, size);
    // Together with the translate this turns y into size - y. Cairo's angles normally grow
    // clockwise on screen; after the flip they grow counter-clockwise, so the arc and its head
    // below are given with y pointing up.
    cairo_scale(cr, 1, -1);
    setColor(cr, rgb(255, 255, 255, 0.95));
    cairo_set_line_width(cr, size * 0.08);
    cairo_arc(cr, c, c, r, M_PI * 0.15, M_PI * 1.55);
    cairo_stroke(cr);
    // The head sits at the end of the arc, at 279 degrees, near the bottom of the circle, where
    // the movement is almost straight to the right. That is why it is drawn level, without
    // rotation; another end angle would need the head turned to match.
    const double a = M_PI * 1.55, ex = c + r * std::cos(a), ey = c + r * std::sin(a);
    cairo_move_to(cr, ex + size * 0.12, ey);
    cairo_line_to(cr, ex - size * 0.06, ey - size * 0.1);
    cairo_line_to(cr, ex - size * 0.06, ey + size * 0.1);
    cairo_close_path(cr);
    cairo_fill(cr);
    return canvas;
}

// The text size is set by the height alone and, unlike in headline(), is not reduced to fit, so
// the caller must choose w wide enough for the words.
Canvas textPicture(const std::string& text, int w, int h, const Rgba& c) {
    Canvas canvas(w, h);
    centredText(canvas.cr(), text, Fonts::Weight::Bold, h * 0.7, w / 2.0, h / 2.0, c, 2.5, rgb(0, 0, 0, 0.6));
    return canvas;
}

// Draws all three dots every time, the first count of them solid and the rest faint, so the
// loading frames share one layout and nothing jumps when they alternate.
Canvas dots(int count) {
    Canvas canvas(90, 30);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(canvas.cr(), 15 + i * 30, 15, 7, 0, 2 * M_PI);
        setColor(canvas.cr(), i < count ? rgb(255, 255, 255) : rgb(255, 255, 255, 0.3));
        cairo_fill(canvas.cr());
    }
    return canvas;
}

Canvas spinner() {
    Canvas canvas(72, 72);
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        cairo_move_to(canvas.cr(), 36 + std::cos(a) * 18, 36 + std::sin(a) * 18);
        cairo_line_to(canvas.cr(), 36 + std::cos(a) * 31, 36 + std::sin(a) * 31);
        // The opacity climbs from 0.15 at the first spoke to 1.0 at the twelfth. The brightest
        // spoke therefore stands next to the faintest, with a tail fading counter-clockwise behind
        // it.
        setColor(canvas.cr(), rgb(255, 255, 255, 0.15 + 0.85 * i / 11.0));
        cairo_set_line_width(canvas.cr(), 6);
        cairo_set_line_cap(canvas.cr(), CAIRO_LINE_CAP_ROUND);
        cairo_stroke(canvas.cr());
    }
    return canvas;
}

Canvas badge(const Rgba& c, const std::string& text, int w, int h) {
    Canvas canvas(w, h);
    // The radius is half the height of the inset shape, which gives fully round ends. When w
    // equals h, as for the 44 x 44 badge without text, the result is a circle.
    roundedRect(canvas.cr(), 1, 1, w - 2, h - 2, h / 2.0 - 1);
    setColor(canvas.cr(), c);
    cairo_fill_preserve(canvas.cr());
    setColor(canvas.cr(), rgb(255, 255, 255));
    cairo_set_line_width(canvas.cr(), 2);
    cairo_stroke(canvas.cr());
    if (!text.empty())
        centredText(canvas.cr(), text, Fonts::Weight::Bold, h * 0.5, w / 2.0, h / 2.0, rgb(255, 255, 255));
    return canvas;
}

Canvas medal(const Rgba& c, const std::string& text) {
    Canvas canvas(64, 64);
    cairo_t* cr = canvas.cr();
    cairo_arc(cr, 32, 32, 28, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(24, 22, 2, 32, 32, 28);
    stop(g, 0.0, shade(c, 1.5));
    stop(g, 1.0, shade(c, 0.7));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(c, 0.45));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    centredText(cr, text, Fonts::Weight::Bold, 26, 32, 32, rgb(255, 255, 255), 1.5, shade(c, 0.4));
    return canvas;
}

// A hand-drag hint frame: a finger dot travelling left to right, with a fading trail.
Canvas moveTipsFrame(int index, int count) {
    Canvas canvas(120, 120);
    cairo_t* cr = canvas.cr();
    // count must be at least 2, or this divides by zero. index runs from 0 to count - 1, so t goes
    // from 0 to 1.
    const double t = index / double(count - 1);
    for (int k = 0; k <= index; ++k) {
        const double tk = k / double(count - 1);
        // The path is a shallow arch from x = 20 to x = 100 that rises 18 px in the middle. Each
        // frame redraws the whole trail up to its own index, so a frame does not depend on the one
        // before. The finger below uses the same formula and has to change with it: frame 3 of 8
        // has t = 3/7 and puts it at about (54, 42).
        cairo_arc(cr, 20 + tk * 80, 60 - std::sin(tk * M_PI) * 18, 4, 0, 2 * M_PI);
        setColor(cr, rgb(255, 255, 255, 0.25 + 0.4 * tk));
        cairo_fill(cr);
    }
    const double x = 20 + t * 80, y = 60 - std::sin(t * M_PI) * 18;
    cairo_arc(cr, x, y, 15, 0, 2 * M_PI);
    setColor(cr, rgb(255, 255, 255, 0.35));
    cairo_fill(cr);
    cairo_arc(cr, x, y, 9, 0, 2 * M_PI);
    setColor(cr, rgb(255, 255, 255, 0.95));
    cairo_fill(cr);
    return canvas;
}

Canvas forbid() {
    Canvas canvas(130, 130);
    cairo_t* cr = canvas.cr();
    setColor(cr, rgb(230, 40, 40, 0.9));
    cairo_set_line_width(cr, 9);
    cairo_arc(cr, 65, 65, 56, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The offset of 40 on both axes gives a half length of 56.6, so the bar ends on the ring,
    // whose radius is 56.
    cairo_move_to(cr, 65 - 40, 65 - 40);
    cairo_line_to(cr, 65 + 40, 65 + 40);
    cairo_stroke(cr);
    return canvas;
}

Canvas sightLine() {
    Canvas canvas(28, 17);
    // The colour changes only from top to bottom, so the strip can be stretched lengthwise without
    // a visible change.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 17);
    stop(g, 0.0, rgb(255, 255, 255, 0.0));
    stop(g, 0.3, rgb(255, 255, 255, 0.85));
    stop(g, 0.5, rgb(255, 255, 255, 1.0));
    stop(g, 0.7, rgb(255, 255, 255, 0.85));
    stop(g, 1.0, rgb(255, 255, 255, 0.0));
    cairo_set_source(canvas.cr(), g);
    cairo_paint(canvas.cr());
    cairo_pattern_destroy(g);
    return canvas;
}

Canvas avatar(const Rgba& c) {
    Canvas canvas(100, 100);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 2, 2, 96, 96, 16);
    setColor(cr, c);
    cairo_fill(cr);
    glyphs::draw(cr, Glyph::Person, 50, 54, 80, rgb(230, 236, 245));
    return canvas;
}

Canvas bigBall(bool win) {
    Canvas canvas(220, 220);
    cairo_t* cr = canvas.cr();
    cairo_pattern_t* g = cairo_pattern_create_radial(80, 70, 10, 110, 110, 104);
    stop(g, 0.0, win ? rgb(90, 90, 100) : rgb(140, 140, 146));
    stop(g, 1.0, win ? rgb(8, 8, 12) : rgb(60, 60, 66));
    cairo_arc(cr, 110, 110, 104, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_arc(cr, 110, 110, 44, 0, 2 * M_PI);
    setColor(cr, rgb(248, 246, 236));
    cairo_fill(cr);
    centredText(cr, "8", Fonts::Weight::Bold, 60, 110, 110, rgb(18, 18, 20));
    return canvas;
}

// The spin-fine-tuning wheel seen edge on: a dark rubber tread with evenly spaced ribs, lit from
// the front. The controls roll it by moving the picture's rectangle round its ends, so nothing in
// it may depend on the height: the ribs repeat a whole number of times and there is no end shade
// or rounded corner that would show as a band where the ends meet.
Canvas tuningWheel(int w, int h) {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    stop(g, 0.0, rgb(22, 22, 26));
    stop(g, 0.45, rgb(92, 94, 102));
    stop(g, 0.6, rgb(70, 72, 80));
    stop(g, 1.0, rgb(16, 16, 20));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // The division drops the remainder and pitch then spreads it, so the ribs always fill the
    // height exactly: h = 400 gives 40 ribs 10 px apart, h = 405 gives 40 ribs 10.125 px apart.
    // The minimum of 1 keeps pitch from dividing by zero when h is below 10.
    const int ribs = std::max(1, h / 10);
    const double pitch = static_cast<double>(h) / ribs;
    for (int i = 0; i < ribs; ++i) {
        // The half step keeps each rib clear of the ends: at h = 400 the first is at 5 and the
        // last at 395, so the distance across the join is again 10.
        const double y = (i + 0.5) * pitch;
        cairo_rectangle(cr, 2, y - 1.5, w - 4, 3);
        setColor(cr, rgb(8, 8, 10, 0.75));
        cairo_fill(cr);
        cairo_rectangle(cr, 2, y + 1.5, w - 4, 1.2);
        setColor(cr, rgb(170, 172, 180, 0.35));
        cairo_fill(cr);
    }
    return canvas;
}

using Maker = std::function<Canvas()>;

// Keys are full names with their folder, so "toast.png" and "ui/toast.png" are separate pictures.
// The values are functions and not canvases: the table is built on the first call, but a picture
// is painted only when its maker is called, and afresh each time.
const std::map<std::string, Maker>& specials() {
    static const std::map<std::string, Maker> table = {
        {"shadow.png", balls::shadow},
        {"highlight.png", balls::highlight},
        {"target.png", balls::target},
        {"sight_line.png", sightLine},
        {"sight_circle.png", [] { return ring(72, 3, rgb(255, 255, 255), false); }},
        {"move_tips_circle.png", [] { return ring(130, 5, rgb(255, 255, 255, 0.9), true); }},
        {"move_tips_forbid.png", forbid},
        {"rotate_tips.png", [] { return arrow(200, 40, false, rgb(255, 255, 255, 0.9)); }},
        {"rotate_arrow.png", [] { return curvedArrow(120); }},
        {"force_arrow.png", [] { return arrow(60, 120, true, rgb(255, 220, 60)); }},
        {"avatar_tips_back.png", [] { return ring(48, 3, rgb(255, 255, 255, 0.35), false); }},
        {"border.png", [] { return panel(120, 120, 18, rgb(20, 30, 52, 0.6), rgb(110, 130, 170), 4); }},
        {"border2.png", [] { return panel(120, 120, 18, rgb(40, 44, 30, 0.6), rgb(255, 210, 60), 6); }},
        {"toast.png", [] { return panel(64, 64, 20, rgb(12, 16, 28, 0.85), rgb(255, 255, 255, 0.5), 2); }},
        {"ui/toast.png", [] { return panel(64, 64, 20, rgb(20, 24, 36, 0.9), rgb(120, 180, 255, 0.8), 2); }},
        {"game_back_box.png", [] { return panel(33, 33, 12, rgb(10, 14, 24, 0.82), rgb(0, 0, 0, 0), 0); }},
        {"ui_dialog.png", [] { return panel(120, 120, 26, rgb(28, 50, 92), rgb(250, 200, 80), 5); }},
        {"pic/snk/win_back.png",
         [] { return panel(760, 520, 36, rgb(18, 30, 58, 0.94), rgb(250, 200, 80), 6); }},
        {"pic/game/tuning.png", [] { return tuningWheel(50, 400); }},
        {"ui_transparent.png", [] { return Canvas(8, 8); }},
        {"win_star.png", [] { return star(96, true); }},
        {"little_star_normal.png", [] { return star(30, true); }},
        {"little_star_gray.png", [] { return star(30, false); }},
        {"win_light.png", [] { return rays(true); }},
        {"win_light_gray.png", [] { return rays(false); }},
        {"win_ball.png", [] { return bigBall(true); }},
        {"win_ball2.png", [] { return bigBall(false); }},
        {"win_win.png", [] { return headline("YOU WIN", 460, 110, rgb(255, 240, 120), rgb(240, 140, 20)); }},
        {"win_perfect.png",
         [] { return headline("PERFECT!", 460, 110, rgb(255, 250, 180), rgb(250, 90, 40)); }},
        {"win_lose.png",
         [] { return headline("YOU LOSE", 460, 110, rgb(220, 225, 235), rgb(110, 116, 130)); }},
        {"pause_title.png",
         [] { return headline("PAUSED", 360, 90, rgb(255, 255, 255), rgb(150, 190, 240)); }},
        {"Online.png", [] { return textPicture("ONLINE", 240, 60, rgb(120, 220, 255)); }},
        {"Single.png", [] { return textPicture("SINGLE", 240, 60, rgb(255, 220, 120)); }},
        {"new.png", [] { return badge(kRed, "NEW", 64, 32); }},
        {"gavtrel_unread_bg.png", [] { return badge(kRed, "", 44, 44); }},
        {"gavtrel_gift.png", [] { return roundButton(150, kPurple, Glyph::Gift, false); }},
        {"gavtrel_gift_pressed.png", [] { return roundButton(150, kPurple, Glyph::Gift, true); }},
        {"level_btn_return.png", [] { return roundButton(96, kBlue, Glyph::Back, false); }},
        {"level_btn_return_press.png", [] { return roundButton(96, kBlue, Glyph::Back, true); }},
        {"bgm.png", [] { return roundButton(80, kBlue, Glyph::Note, false); }},
        {"bgm_mute.png", [] { return roundButton(80, kGrey, Glyph::Note, false); }},
        {"effect.png", [] { return roundButton(80, kBlue, Glyph::Speaker, false); }},
        {"effect_mute.png", [] { return roundButton(80, kGrey, Glyph::Mute, false); }},
        {"ui/loading.png", spinner},
        {"ui/10.png", [] { return dots(1); }},
        {"ui/11.png", [] { return dots(2); }},
        {"ui/12.png", [] { return dots(3); }},
        {"ui/ready.png",
         [] { return headline("READY GO!", 520, 120, rgb(255, 250, 160), rgb(250, 120, 30)); }},
        {"pic/main/loading0.png", [] { return textPicture("Loading", 220, 50, rgb(255, 255, 255)); }},
        {"pic/main/loading1.png", [] { return dots(1); }},
        {"pic/main/loading2.png", [] { return dots(2); }},
        {"pic/main/loading3.png", [] { return dots(3); }},
        {"pic/main/main_title.png",
         [] { return headline("RACKMOOR POOL", 720, 150, rgb(255, 244, 170), rgb(235, 130, 20)); }},
        {"pic/snk/progress.png", [] { return ring(112, 8, rgb(80, 230, 110), false); }},
        {"pic/snk/light_progress.png", [] { return ring(24, 10, rgb(255, 255, 200, 0.9), false); }},
        {"pic/fnt/exp_digits.png", [] { return Canvas(1, 1); }},  // replaced by the font baker
        {"avatar_default.png", [] { return avatar(rgb(70, 90, 130)); }},
        {"coin.png",
         [] {
             Canvas c(48, 48);
             glyphs::draw(c.cr(), Glyph::Coin, 24, 24, 48, rgb(255, 255, 255));
             return c;
         }},
        {"rank_gold.png", [] { return medal(rgb(240, 190, 40), "1"); }},
        {"rank_silver.png", [] { return medal(rgb(180, 186, 196), "2"); }},
        {"rank_bronze.png", [] { return medal(rgb(196, 120, 60), "3"); }},
        {"shot_point_ball.png", [] { return balls::cueFace(64); }},
        {"shot_point_ball_big.png", [] { return balls::cueFace(280); }},
        {"shot_point.png", [] { return ring(14, 4, rgb(220, 30, 30), false); }},
    };
    return table;
}

std::string stem(const std::string& name) {
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "ui/btn_pause_press.png" becomes "btn_pause_press".
    std::string s = name.substr(name.find_last_of('/') + 1);
    if (endsWith(s, ".png")) s.resize(s.size() - 4);
    return s;
}

// The first word in list order that occurs anywhere in s wins, not the one that comes first in s:
// "challenge_8ball" gives Ball8 because "8ball" is listed before "challenge". The words are lower
// case, so s must be too.
Glyph glyphFor(const std::string& s) {
    static const std::pair<const char*, Glyph> words[] = {
        {"pause", Glyph::Pause},     {"setting", Glyph::Gear},  {"return", Glyph::Back},
        {"help", Glyph::Help},       {"close", Glyph::Close},   {"prev", Glyph::Prev},
        {"next", Glyph::Next},       {"add", Glyph::Plus},      {"rank", Glyph::Trophy},
        {"shop", Glyph::Cart},       {"retry", Glyph::Retry},   {"community", Glyph::Chat},
        {"computer", Glyph::Person}, {"online", Glyph::Person}, {"8ball", Glyph::Ball8},
        {"9ball", Glyph::Ball9},     {"challenge", Glyph::Star}};
    for (const auto& [word, glyph] : words)
        if (contains(s, word)) return glyph;
    return Glyph::None;
}

// Generic art by the words of the name.
Canvas fallback(const std::string& name) {
    std::string s = stem(name);
    // The state is read before the loop below cuts the ending off. What remains is the same for
    // the normal, pressed and disabled names of one button, so all of them get the same label,
    // glyph and hash.
    const bool pressed = endsWith(s, "_press") || endsWith(s, "_pressed");
    const bool disabled = endsWith(s, "_disabled");
    for (const char* tail : {"_pressed", "_press", "_disabled"})
        if (endsWith(s, tail)) s.resize(s.size() - std::string(tail).size());
    // The hash only spreads names over the palette. It is stable within a run, but the standard
    // leaves its values to the library, so another toolchain may give a name a different colour.
    // The 5 below must match the number of palette entries.
    const size_t hash = std::hash<std::string>{}(s);
    const Rgba palette[] = {kBlue, kGreen, kOrange, kPurple, kRed};
    Rgba base = palette[hash % 5];
    if (disabled) base = kGrey;
    // A "btn_" name becomes a round button when its glyph says enough, and a wide one with text
    // otherwise. "btn_pause" is round; "btn_online" has a glyph too but counts as big, so it gets
    // the glyph and "ONLINE"; "btn_play_again" matches no word and becomes "PLAY AGAIN" alone.
    if (s.rfind("btn_", 0) == 0) {
        std::string label = s.substr(4);
        const Glyph glyph = glyphFor(label);
        const bool big = contains(label, "8ball") || contains(label, "9ball") ||
                         contains(label, "challenge") || contains(label, "computer") ||
                         contains(label, "online");
        if (!big && glyph != Glyph::None) return roundButton(96, base, glyph, pressed);
        // This must follow the glyph and big tests, which look for lower-case words. The unsigned
        // char parameter matters because toupper is undefined for negative values.
        std::transform(label.begin(), label.end(), label.begin(), [](unsigned char ch) {
            return ch == '_' ? ' ' : static_cast<char>(std::toupper(ch));
        });
        if (label == "8BALL" || label == "9BALL") label = label.substr(0, 1) + " " + label.substr(1);
        return button(300, 96, base, label, glyph, pressed);
    }
    // From here on the first matching test decides, so the order is part of the result:
    // "item_select" gets the highlight frame because "select" is tested before "item". Put a
    // narrower word ahead of any wider one that would also match it.
    if (s == "ui_btn") return button(160, 64, kGreen, "", Glyph::None, pressed);
    if (s == "ui_btn_close") return roundButton(64, kRed, Glyph::Close, pressed);
    if (contains(s, "slider_ball")) return roundButton(40, rgb(240, 240, 245), Glyph::None, pressed);
    if (contains(s, "slider_progress") || contains(s, "force_bar") || contains(s, "tips_bar"))
        return panel(48, 24, 11, contains(s, "force") ? kOrange : kGreen, rgb(0, 0, 0, 0), 0);
    if (contains(s, "slider_bar") || contains(s, "input_back") || contains(s, "_back") ||
        contains(s, "state"))
        return panel(64, 48, 14, rgb(14, 20, 36, 0.8), rgb(255, 255, 255, 0.35), 2);
    if (contains(s, "check_back")) return panel(48, 48, 10, rgb(240, 240, 245), rgb(60, 60, 70), 3);
    if (contains(s, "cross")) {
        // A check box's "on" mark: a check mark (the box's picture is its frame).
        Canvas c(48, 48);
        cairo_t* cr = c.cr();
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 11, 25);
        cairo_line_to(cr, 20, 34);
        cairo_line_to(cr, 37, 13);
        setColor(cr, rgb(40, 170, 70));
        cairo_stroke(cr);
        return c;
    }
    if (contains(s, "line")) return panel(16, 4, 1, rgb(255, 255, 255, 0.5), rgb(0, 0, 0, 0), 0);
    if (contains(s, "select") || contains(s, "_me") || contains(s, "border") || contains(s, "frame"))
        return panel(64, 48, 12, rgb(250, 200, 60, 0.25), rgb(250, 200, 60), 3);
    if (contains(s, "item")) return panel(96, 64, 14, rgb(30, 46, 80, 0.9), rgb(90, 120, 170), 2);
    // The glyph is looked up in the whole stem, and a star stands in when no word matches.
    if (contains(s, "badge") || contains(s, "icon") || contains(s, "tips") || contains(s, "flag"))
        return roundButton(56, base, glyphFor(s) == Glyph::None ? Glyph::Star : glyphFor(s), false);
    // The last resort, so a name that matches nothing still yields a picture.
    return panel(96, 96, 18, shade(base, 0.6), shade(base, 1.3), 3);
}
}  // namespace

// special is set on every path: true for a table entry or one of the two name families, false when
// the art is generic, so the caller can tell designed pictures from guessed ones. The tests here
// use the full name, so a folder in front keeps a name out of both families.
Canvas picture(const std::string& name, bool& special) {
    const auto& table = specials();
    const auto it = table.find(name);
    special = it != table.end();
    if (special) return it->second();
    if (name.rfind("level_btn_back", 0) == 0) {
        special = true;
        // The two flags are independent. Lock decides the fill before current does, while current
        // alone decides the border, so a name with both gets a grey panel with the thick
        // light-gold border and a lock on it.
        const bool current = contains(name, "current"), lock = contains(name, "lock");
        Canvas c = panel(152, 172, 22,
                         lock      ? kGrey
                         : current ? rgb(240, 160, 30)
                                   : kBlue,
                         current ? rgb(255, 240, 150) : rgb(255, 255, 255, 0.7), current ? 5 : 3);
        if (lock) glyphs::draw(c.cr(), Glyph::Lock, 76, 92, 80, rgb(230, 230, 235));
        return c;
    }
    // The prefix is 10 characters long, so once it matches, name[10] is at worst the terminating
    // null, which is no digit. Only that one digit is used; 0 to 7 cover the sweep of 8 frames.
    if (name.rfind("move_tips_", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[10]))) {
        special = true;
        return moveTipsFrame(name[10] - '0', 8);
    }
    return fallback(name);
}

}  // namespace ui
