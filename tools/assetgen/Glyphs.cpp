/*
 * Turns a Glyph value into cairo fills and strokes scaled to a square of side s around a centre
 * point. draw sets the shared pen once, picks the shape in its switch, lays the red cross of Mute
 * over the finished speaker, then puts the caller's state back. Offsets are fractions of s with y
 * growing downwards, so a shape keeps its proportions at any size. Text and rounded boxes come
 * from the paint helpers, while starPath only adds a path and leaves the painting to its caller.
 */
#include "Glyphs.h"

#include <cmath>

using namespace paint;

namespace glyphs {

// Walks ten points 36 degrees apart, starting straight up, with even i on the outer radius and odd
// i on 0.45 of it. For r = 10, point 0 lies 10 above the centre and point 1 lies 4.5 away at -54
// degrees. The star is added to any path cr already holds, so both would be painted together.
void starPath(cairo_t* cr, double cx, double cy, double r) {
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

namespace {
// Strokes an open chevron with the pen set up by draw. d mirrors the x offsets: for left it is -1,
// so the arms start 0.18 s right of the centre and meet 0.2 s to its left.
void arrow(cairo_t* cr, double cx, double cy, double s, bool left) {
    const double d = left ? -1 : 1;
    cairo_move_to(cr, cx - d * s * 0.18, cy - s * 0.32);
    cairo_line_to(cr, cx + d * s * 0.2, cy);
    cairo_line_to(cr, cx - d * s * 0.18, cy + s * 0.32);
    cairo_stroke(cr);
}
}  // namespace

// Call this with no path in progress: cairo_save does not cover the path, so leftover segments
// would join the first fill or stroke of the glyph.
void draw(cairo_t* cr, Glyph glyph, double cx, double cy, double s, const Rgba& c) {
    cairo_save(cr);
    setColor(cr, c);
    // A stroke reaches half this width past its points, so a point at 0.36 s inks out to 0.415 s,
    // still inside the square's edge at 0.5 s.
    cairo_set_line_width(cr, s * 0.11);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (glyph) {
        case Glyph::None:
            break;
        case Glyph::Pause:
            roundedRect(cr, cx - s * 0.26, cy - s * 0.3, s * 0.17, s * 0.6, s * 0.04);
            roundedRect(cr, cx + s * 0.09, cy - s * 0.3, s * 0.17, s * 0.6, s * 0.04);
            cairo_fill(cr);
            break;
        case Glyph::Gear:
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                // cairo_restore undoes the rotation but keeps the path, so each tooth stays where
                // it was turned to and all eight are filled together after the loop.
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_rotate(cr, a);
                // A tooth spans radii 0.2 s to 0.4 s; the hub of radius 0.27 s overlaps its inner
                // end, which leaves no gap between them.
                cairo_rectangle(cr, -s * 0.07, -s * 0.4, s * 0.14, s * 0.2);
                cairo_restore(cr);
            }
            cairo_fill(cr);
            cairo_arc(cr, cx, cy, s * 0.27, 0, 2 * M_PI);
            cairo_fill(cr);
            // CLEAR punches a transparent hole through the hub and erases any background beneath
            // it as well. The cairo_restore at the end of draw brings the caller's operator back.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_arc(cr, cx, cy, s * 0.11, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Glyph::Back:
            // Half a circle over the top, ending at about (-0.24 s, -0.03 s) from the centre. The
            // tip of the downward chevron below sits almost on that point, so move the two
            // together.
            cairo_arc_negative(cr, cx, cy + s * 0.05, s * 0.25, M_PI * 0.1, -M_PI * 0.9);
            cairo_stroke(cr);
            cairo_move_to(cr, cx - s * 0.36, cy - s * 0.2);
            cairo_line_to(cr, cx - s * 0.24, cy - s * 0.04);
            cairo_line_to(cr, cx - s * 0.08, cy - s * 0.2);
            cairo_stroke(cr);
            break;
        case Glyph::Retry: {
            // Three quarters of a circle, open at the upper right, with a solid arrowhead at its
            // end pointing on round: the sign for "once more".
            const double r = s * 0.24, a0 = -M_PI * 0.2, a1 = M_PI * 1.35;
            cairo_arc(cr, cx, cy, r, a0, a1);
            cairo_stroke(cr);
            // (ex, ey) is the arc's end, and the unit vectors t and n point along and across the
            // direction of travel there. The head runs 0.15 s onwards and 0.1125 s to either side,
            // about twice the line's own half width of 0.055 s.
            const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
            const double tx = -std::sin(a1), ty = std::cos(a1);  // on round
            const double nx = std::cos(a1), ny = std::sin(a1);   // outwards
            const double head = s * 0.15;
            cairo_move_to(cr, ex + tx * head, ey + ty * head);
            cairo_line_to(cr, ex + nx * head * 0.75, ey + ny * head * 0.75);
            cairo_line_to(cr, ex - nx * head * 0.75, ey - ny * head * 0.75);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        }
        case Glyph::Help:
            centredText(cr, "?", Fonts::Weight::Bold, s * 0.7, cx, cy, c);
            break;
        case Glyph::Close:
            cairo_move_to(cr, cx - s * 0.22, cy - s * 0.22);
            cairo_line_to(cr, cx + s * 0.22, cy + s * 0.22);
            cairo_move_to(cr, cx + s * 0.22, cy - s * 0.22);
            cairo_line_to(cr, cx - s * 0.22, cy + s * 0.22);
            cairo_stroke(cr);
            break;
        case Glyph::Prev:
            arrow(cr, cx, cy, s, true);
            break;
        case Glyph::Next:
            arrow(cr, cx, cy, s, false);
            break;
        case Glyph::Plus:
            cairo_move_to(cr, cx - s * 0.26, cy);
            cairo_line_to(cr, cx + s * 0.26, cy);
            cairo_move_to(cr, cx, cy - s * 0.26);
            cairo_line_to(cr, cx, cy + s * 0.26);
            cairo_stroke(cr);
            break;
        case Glyph::Note:
            // cairo links the two heads with a straight line, which encloses no area and so does
            // not show in a fill. It would show in a stroke.
            cairo_arc(cr, cx - s * 0.14, cy + s * 0.2, s * 0.11, 0, 2 * M_PI);
            cairo_arc(cr, cx + s * 0.2, cy + s * 0.12, s * 0.11, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_move_to(cr, cx - s * 0.05, cy + s * 0.2);
            // The stems stand 0.02 s inside the right edge of each head (0.05 against 0.03 left of
            // the centre, 0.29 against 0.31 right of it), so they merge with the heads.
            cairo_line_to(cr, cx - s * 0.05, cy - s * 0.28);
            cairo_line_to(cr, cx + s * 0.29, cy - s * 0.36);
            cairo_line_to(cr, cx + s * 0.29, cy + s * 0.12);
            cairo_stroke(cr);
            break;
        case Glyph::Speaker:
        case Glyph::Mute:
            cairo_move_to(cr, cx - s * 0.34, cy - s * 0.1);
            cairo_line_to(cr, cx - s * 0.2, cy - s * 0.1);
            cairo_line_to(cr, cx, cy - s * 0.3);
            cairo_line_to(cr, cx, cy + s * 0.3);
            cairo_line_to(cr, cx - s * 0.2, cy + s * 0.1);
            cairo_line_to(cr, cx - s * 0.34, cy + s * 0.1);
            cairo_close_path(cr);
            cairo_fill(cr);
            // Only Speaker gets the sound waves; Mute leaves that space free for its cross.
            if (glyph == Glyph::Speaker) {
                cairo_arc(cr, cx + s * 0.02, cy, s * 0.16, -0.8, 0.8);
                cairo_stroke(cr);
                cairo_arc(cr, cx + s * 0.02, cy, s * 0.3, -0.8, 0.8);
                cairo_stroke(cr);
            }
            break;
        case Glyph::Lock:
            roundedRect(cr, cx - s * 0.26, cy - s * 0.04, s * 0.52, s * 0.38, s * 0.06);
            cairo_fill(cr);
            // The shackle ends 0.02 s above the body, and the round caps, reaching 0.055 s, bridge
            // that gap. Butt caps would leave it open.
            cairo_arc(cr, cx, cy - s * 0.06, s * 0.17, M_PI, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case Glyph::Gift:
            cairo_rectangle(cr, cx - s * 0.3, cy - s * 0.08, s * 0.6, s * 0.4);
            // The lid ends at 0.1 s above the centre and the box begins at 0.08 s, so a thin gap
            // of 0.02 s separates them.
            cairo_rectangle(cr, cx - s * 0.34, cy - s * 0.22, s * 0.68, s * 0.12);
            cairo_fill(cr);
            cairo_arc(cr, cx - s * 0.1, cy - s * 0.3, s * 0.09, 0, 2 * M_PI);
            cairo_arc(cr, cx + s * 0.1, cy - s * 0.3, s * 0.09, 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case Glyph::Trophy:
            cairo_move_to(cr, cx - s * 0.24, cy - s * 0.3);
            cairo_line_to(cr, cx + s * 0.24, cy - s * 0.3);
            // Both curves meet at the bottom of the bowl, 0.1 s below the centre. The stem starts
            // at 0.08 s, overlapping the bowl so that they read as one piece.
            cairo_curve_to(cr, cx + s * 0.24, cy + s * 0.05, cx, cy + s * 0.1, cx, cy + s * 0.1);
            cairo_curve_to(cr, cx, cy + s * 0.1, cx - s * 0.24, cy + s * 0.05, cx - s * 0.24, cy - s * 0.3);
            cairo_fill(cr);
            cairo_rectangle(cr, cx - s * 0.05, cy + s * 0.08, s * 0.1, s * 0.16);
            cairo_rectangle(cr, cx - s * 0.18, cy + s * 0.24, s * 0.36, s * 0.08);
            cairo_fill(cr);
            break;
        case Glyph::Cart:
            cairo_move_to(cr, cx - s * 0.36, cy - s * 0.26);
            cairo_line_to(cr, cx - s * 0.24, cy - s * 0.26);
            cairo_line_to(cr, cx - s * 0.14, cy + s * 0.12);
            cairo_line_to(cr, cx + s * 0.26, cy + s * 0.12);
            cairo_line_to(cr, cx + s * 0.32, cy - s * 0.14);
            cairo_line_to(cr, cx - s * 0.2, cy - s * 0.14);
            cairo_stroke(cr);
            cairo_arc(cr, cx - s * 0.1, cy + s * 0.26, s * 0.06, 0, 2 * M_PI);
            cairo_arc(cr, cx + s * 0.22, cy + s * 0.26, s * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Glyph::Person:
            cairo_arc(cr, cx, cy - s * 0.14, s * 0.15, 0, 2 * M_PI);
            cairo_fill(cr);
            // The upper half of a disc makes the shoulders; the fill closes its flat side. Its top
            // is at 0.06 s and the head ends at 0.01 s, which keeps them apart.
            cairo_arc(cr, cx, cy + s * 0.36, s * 0.3, M_PI, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Glyph::Chat:
            roundedRect(cr, cx - s * 0.34, cy - s * 0.28, s * 0.68, s * 0.42, s * 0.1);
            cairo_fill(cr);
            // The tail starts 0.02 s inside the bubble's lower edge, so no seam shows between the
            // two fills.
            cairo_move_to(cr, cx - s * 0.14, cy + s * 0.12);
            cairo_line_to(cr, cx - s * 0.22, cy + s * 0.32);
            cairo_line_to(cr, cx + s * 0.04, cy + s * 0.12);
            cairo_fill(cr);
            break;
        case Glyph::Coin:
            cairo_arc(cr, cx, cy, s * 0.36, 0, 2 * M_PI);
            // The coin uses fixed colours and ignores c. fill_preserve keeps the circle for the
            // rim stroke, which widens the coin from 0.36 s to 0.39 s.
            setColor(cr, rgb(250, 200, 40));
            cairo_fill_preserve(cr);
            setColor(cr, rgb(170, 110, 10));
            cairo_set_line_width(cr, s * 0.06);
            cairo_stroke(cr);
            centredText(cr, "$", Fonts::Weight::Bold, s * 0.42, cx, cy, rgb(170, 110, 10));
            break;
        case Glyph::Ball8:
        case Glyph::Ball9:
            cairo_arc(cr, cx, cy, s * 0.36, 0, 2 * M_PI);
            // The balls ignore c too. Order matters: the coloured disc, then the pale spot, then
            // the dark digit on top.
            setColor(cr, glyph == Glyph::Ball8 ? rgb(20, 20, 24) : rgb(252, 196, 20));
            cairo_fill(cr);
            cairo_arc(cr, cx, cy, s * 0.16, 0, 2 * M_PI);
            setColor(cr, rgb(250, 250, 245));
            cairo_fill(cr);
            centredText(cr, glyph == Glyph::Ball8 ? "8" : "9", Fonts::Weight::Bold, s * 0.2, cx, cy,
                        rgb(20, 20, 24));
            break;
        case Glyph::Star:
            starPath(cr, cx, cy, s * 0.4);
            cairo_fill(cr);
            break;
    }
    // Runs after the switch but before cairo_restore, so the round pen of width 0.11 s still
    // applies. The cross is red whatever c is.
    if (glyph == Glyph::Mute) {
        setColor(cr, rgb(230, 50, 50));
        cairo_move_to(cr, cx + s * 0.08, cy - s * 0.14);
        cairo_line_to(cr, cx + s * 0.36, cy + s * 0.14);
        cairo_move_to(cr, cx + s * 0.36, cy - s * 0.14);
        cairo_line_to(cr, cx + s * 0.08, cy + s * 0.14);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace glyphs
