/*
 * Paints the table, room, pocket and cue pictures with cairo. The table starts as a per-pixel base
 * of wood, cushion and felt; caps, throats, holes, sights and spots then go over it, and that
 * order matters because later layers cover or replace earlier ones. Table geometry is kept in
 * panel coordinates with y up and passes through toPicture() before drawing. The cue, its shadow
 * and its glow share one outline, cuePath(), so their shapes agree.
 */
#include "TablePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Paint.h"

using namespace paint;

namespace table {

namespace {
constexpr double kCushion = 26;  // cushion width outside the nose line
constexpr double kCornerMouth = 63.128, kMiddleMouth = 68.036;
// Distance from a table corner, or from the middle of a long side, outwards to the hole's centre:
// 22 and 34.
constexpr double kCornerDistance = -10.0 + 32, kMiddleDistance = 2.0 + 32;

struct Pt {
    double x, y;
};
// Panel coordinates (y up) to picture pixels.
Pt toPicture(double x, double y) {
    // Flips y and adds the margin: panel (0, 0) lands at (kMargin, kTableH + kMargin), the lower
    // left of the playing field.
    return {x + kMargin, (kTableH - y) + kMargin};
}

// a and b are the two ends of the mouth on the nose lines. t is the depth of the throat, measured
// from the line a-b along n.
struct Pocket {
    Pt centre, a, b, n;  // panel coordinates; n the outward unit direction
    double t, holeRadius;
};

std::vector<Pocket> pockets() {
    const double W = kTableW, H = kTableH, s = std::sqrt(0.5);
    // A corner mouth is cut at 45 degrees, so each end lies 63.128 * 0.7071 = 44.64 along its side
    // from the corner.
    const double l = kCornerMouth * 0.70710677, b = kMiddleMouth;
    // Both depths run past the hole's centre. The corner mouth line lies half a mouth inside the
    // corner, so tc = 31.56 + 22 + 17 = 70.56; the middle one lies on the nose line, so tm = 34 +
    // 11 = 45.
    const double tc = kCornerMouth / 2 + kCornerDistance + 32 - 15, tm = kMiddleDistance + 32 - 6 - 15;
    // The four arrays share one index and go counter-clockwise from the lower left; entries 1 and
    // 4 are the middle pockets. A new order must be applied to all four and to the middle test
    // below.
    const Pt corner[6] = {{0, 0}, {W / 2, 0}, {W, 0}, {W, H}, {W / 2, H}, {0, H}};
    const Pt dirs[6] = {{-s, -s}, {0, -1}, {s, -s}, {s, s}, {0, 1}, {-s, s}};
    const Pt mouthA[6] = {{0, l}, {W / 2 - b / 2, 0}, {W - l, 0}, {W, H - l}, {W / 2 + b / 2, H}, {l, H}};
    const Pt mouthB[6] = {{l, 0}, {W / 2 + b / 2, 0}, {W, l}, {W - l, H}, {W / 2 - b / 2, H}, {0, H - l}};
    std::vector<Pocket> out;
    for (int i = 0; i < 6; ++i) {
        const bool middle = i == 1 || i == 4;
        const double d = middle ? kMiddleDistance : kCornerDistance;
        out.push_back({{corner[i].x + dirs[i].x * d, corner[i].y + dirs[i].y * d},
                       mouthA[i],
                       mouthB[i],
                       dirs[i],
                       middle ? tm : tc,
                       middle ? 30.0 : 33.0});
    }
    return out;
}

uint32_t pack(double r, double g, double b) {
    // Clamping comes first because shading factors can exceed 1, and an overflowing channel would
    // spill into its neighbour. Adding 0.5 rounds: 0.43 gives 110.
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Wood colour at a picture pixel; grain runs along the rail the pixel belongs to.
uint32_t woodAt(int x, int y, int pw, int ph) {
    const int dx = std::min(x, pw - 1 - x), dy = std::min(y, ph - 1 - y);
    // Comparing the distances to the nearest vertical and horizontal edge makes the grain change
    // direction along the corner diagonals, like a mitre joint.
    const bool endRail = dx < dy;  // left or right rail: grain along y
    const double along = endRail ? y : x, across = endRail ? x : y;
    const double warp = fbm(along * 0.004, across * 0.05, endRail ? 11 : 7, 4) * 9.0;
    // Rings are a sine across the rail; the slow warp bends them so that the lines wander along
    // the grain.
    const double ring = 0.5 + 0.5 * std::sin((across * 0.55 + warp) * 1.7);
    const double fine = noise(along * 0.08, across * 1.3, 3);
    double shadeF = 0.78 + 0.16 * ring + 0.1 * fine;
    // Rounded profile across the rail: dark outer edge, lit crown, darker inner lip.
    const double d = std::min(dx, dy);
    const double inner = kMargin - kCushion;
    const double u = std::clamp(d / inner, 0.0, 1.0);
    // The factor is 0.62 at the outer edge, about 1.02 near u = 0.87 and 0.9 at the inner lip,
    // where the sixth power takes its 0.22 off.
    shadeF *= 0.62 + 0.5 * std::sin(std::min(1.0, u * 1.15) * M_PI * 0.5) - 0.22 * std::pow(u, 6);
    if (d < 2) shadeF *= 0.55;
    return pack(0.43 * shadeF, 0.235 * shadeF, 0.12 * shadeF);
}

// Felt colour at a panel point: light falloff from the lamp above the centre plus fine nap.
void feltAt(double x, double y, double& r, double& g, double& b) {
    const double nx = (x - kTableW / 2.0) / (kTableW / 2.0), ny = (y - kTableH / 2.0) / (kTableH / 2.0);
    // Gives 1.12 at the centre, 0.94 at the middle of a short side and 0.64 in the corners.
    const double light = 1.12 - 0.26 * (nx * nx * 0.7 + ny * ny * 0.9) - 0.06 * nx * nx * ny * ny;
    const double nap = 0.96 + 0.05 * noise(x * 0.7, y * 0.7, 21) + 0.03 * fbm(x * 0.02, y * 0.02, 5, 3);
    const double f = light * nap;
    r = 0.055 * f;
    g = 0.43 * f;
    b = 0.25 * f;
}

// Only adds the closed outline to the current path; the caller then fills or strokes it, which
// also clears the path for the next one. Two points give a single line.
void fillPolygon(cairo_t* cr, const std::vector<Pt>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) {
        const Pt p = toPicture(pts[i].x, pts[i].y);
        if (i == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}
}  // namespace

Canvas tablePicture() {
    const int pw = kTableW + 2 * kMargin, ph = kTableH + 2 * kMargin;
    Canvas canvas(pw, ph);
    canvas.setPixels([&](int px, int py) {
        // Samples at pixel centres, turned back into panel coordinates: the inverse of
        // toPicture().
        const double x = px + 0.5 - kMargin, y = kTableH - (py + 0.5 - kMargin);
        // Negative inside the playing field. Taking the largest of the four keeps the cushion's
        // outer corners square.
        const double e = std::max({-x, x - kTableW, -y, y - kTableH});  // distance outside the nose line
        if (e > kCushion) return woodAt(px, py, pw, ph);
        double r, g, b;
        // Cushion pixels take the felt colour of the nearest point on the nose line, so the light
        // runs on without a step.
        feltAt(std::clamp(x, 0.0, double(kTableW)), std::clamp(y, 0.0, double(kTableH)), r, g, b);
        double f = 1.0;
        if (e > 0) {  // cushion: lit nose, shaded towards the rail
            const double u = e / kCushion;
            // The first 3 units are the bright nose. Beyond it the factor falls with u, for
            // example 0.83 at e = 13, until the last 2.5 units make a dark seam against the wood.
            f = e < 3 ? 1.1 : 0.98 - 0.3 * u;
            if (e > kCushion - 2.5) f = 0.45;
        } else if (e > -12) {  // the cushions shade the felt next to them
            // Falls from 1 at 12 units inside the nose line to 0.78 at the line itself; halfway it
            // is 0.945.
            f = 1.0 - 0.22 * std::pow((e + 12) / 12, 2);
        }
        return pack(r * f, g * f, b * f);
    });

    cairo_t* cr = canvas.cr();
    // Outer rail edge: rounded corners cut out of the rectangle.
    cairo_save(cr);
    // This operator keeps the picture only where the new shape is opaque and clears everything
    // outside it. Only the alpha of the source counts, not its black.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    roundedRect(cr, 0, 0, pw, ph, 30);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_restore(cr);

    const std::vector<Pocket> all = pockets();
    // Leather pocket caps on the rail around each hole (only where there is wood).
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, pw, ph);
    const Pt f0 = toPicture(-kCushion, kTableH + kCushion);
    cairo_rectangle(cr, f0.x, f0.y, kTableW + 2 * kCushion, kTableH + 2 * kCushion);
    // With the even-odd rule the inner rectangle becomes a hole in the outer one, so the clip is
    // the wooden frame alone. The restore after the loop must end it, as a further clip could only
    // shrink it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    for (const Pocket& p : all) {
        const Pt c = toPicture(p.centre.x, p.centre.y);
        const double r = p.holeRadius + 12;
        // The inner circle sits 6 pixels up and to the left, which puts the highlight on that side
        // of the cap.
        cairo_pattern_t* g = cairo_pattern_create_radial(c.x - 6, c.y - 6, 2, c.x, c.y, r);
        stop(g, 0.0, rgb(70, 52, 40));
        stop(g, 0.75, rgb(38, 26, 20));
        stop(g, 1.0, rgb(20, 14, 10));
        cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);

    // Throats: the felt floor between the jaws, in the cushions' shadow; it ends where the rail starts.
    cairo_save(cr);
    cairo_rectangle(cr, f0.x, f0.y, kTableW + 2 * kCushion, kTableH + 2 * kCushion);
    cairo_clip(cr);
    for (const Pocket& p : all) {
        // Reaches 10 further than the throat's depth; the clip cuts it at the cushion's outer
        // edge. A middle throat asks for 55 but shows 26.
        const double t = p.t + 10;
        fillPolygon(
            cr, {p.a, {p.a.x + p.n.x * t, p.a.y + p.n.y * t}, {p.b.x + p.n.x * t, p.b.y + p.n.y * t}, p.b});
        setColor(cr, rgb(8, 62, 36));
        cairo_fill(cr);
        // Jaw faces: a lit edge on each wall.
        cairo_set_line_width(cr, 2);
        setColor(cr, rgb(40, 130, 80, 0.8));
        fillPolygon(cr, {p.a, {p.a.x + p.n.x * kCushion * 1.2, p.a.y + p.n.y * kCushion * 1.2}});
        cairo_stroke(cr);
        fillPolygon(cr, {p.b, {p.b.x + p.n.x * kCushion * 1.2, p.b.y + p.n.y * kCushion * 1.2}});
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // Holes: black at the rim, partly see-through in the middle for sinking balls.
    for (const Pocket& p : all) {
        const Pt c = toPicture(p.centre.x, p.centre.y);
        cairo_save(cr);
        // Replaces the pixels along with their alpha. Normal blending over the opaque throat would
        // leave the hole opaque, with nothing showing through the centre.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_pattern_t* g = cairo_pattern_create_radial(c.x, c.y, 0, c.x, c.y, p.holeRadius);
        stop(g, 0.0, rgb(6, 6, 6, 0.8));
        stop(g, 0.6, rgb(4, 4, 4, 0.88));
        stop(g, 0.9, rgb(0, 0, 0, 0.96));
        stop(g, 1.0, rgb(0, 0, 0, 1.0));
        cairo_arc(cr, c.x, c.y, p.holeRadius, 0, 2 * M_PI);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_restore(cr);
        // Drawn after the restore because the half-transparent rim has to blend with what is below
        // it.
        cairo_arc(cr, c.x, c.y, p.holeRadius + 0.5, 0, 2 * M_PI);
        setColor(cr, rgb(90, 80, 70, 0.5));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    // Sights: pearl diamonds on the rails.
    const double railMid = kCushion + (kMargin - kCushion) * 0.5;
    auto diamond = [cr](double x, double y) {
        cairo_move_to(cr, x, y - 5);
        cairo_line_to(cr, x + 3.2, y);
        cairo_line_to(cr, x, y + 5);
        cairo_line_to(cr, x - 3.2, y);
        cairo_close_path(cr);
        setColor(cr, rgb(236, 230, 214));
        cairo_fill_preserve(cr);
        setColor(cr, rgb(60, 40, 20, 0.6));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    };
    for (int k = 1; k < 8; ++k) {
        // A middle pocket takes the place of this sight.
        if (k == 4) continue;
        const double x = kTableW * k / 8.0;
        const Pt top = toPicture(x, kTableH + railMid), bottom = toPicture(x, -railMid);
        diamond(top.x, top.y);
        diamond(bottom.x, bottom.y);
    }
    for (int k = 1; k < 4; ++k) {
        const double y = kTableH * k / 4.0;
        const Pt left = toPicture(-railMid, y), right = toPicture(kTableW + railMid, y);
        diamond(left.x, left.y);
        diamond(right.x, right.y);
    }
    // Foot spot and head spot.
    for (double fx : {0.25, 0.75}) {
        const Pt p = toPicture(kTableW * fx, kTableH / 2.0);
        cairo_arc(cr, p.x, p.y, 2.6, 0, 2 * M_PI);
        setColor(cr, rgb(230, 240, 230, 0.55));
        cairo_fill(cr);
    }
    return canvas;
}

Canvas roomBackground() {
    Canvas canvas(1280, 720);
    canvas.setPixels([](int x, int y) {
        // The light is centred on (640, 340), the point where writePreview() puts the middle of
        // the table. It falls from 1 there to about 0.44 at the left and right edges.
        const double nx = (x - 640) / 640.0, ny = (y - 340) / 400.0;
        const double lamp = 0.3 + 0.7 * std::exp(-(nx * nx + ny * ny) * 1.6);
        const double plank = 0.9 + 0.1 * std::sin(fbm(x * 0.003, y * 0.04, 9, 3) * 30 + y * 0.02);
        const double f = lamp * plank;
        return pack(0.2 * f, 0.15 * f, 0.12 * f);
    });
    return canvas;
}

Canvas pocketShadow() {
    Canvas canvas(96, 96);
    // Centres lie on the canvas corners, so only the quarter facing inwards is kept of each
    // shadow.
    for (double cx : {0.0, 96.0})
        for (double cy : {0.0, 96.0})
            paintRadial(canvas.cr(), cx, cy, 40, {{0.0, rgb(0, 0, 0, 0.85)}, {1.0, rgb(0, 0, 0, 0.0)}});
    return canvas;
}

Canvas basket() {
    Canvas canvas(96, 52);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 1, 1, 94, 50, 25);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 52);
    stop(g, 0.0, rgb(150, 150, 160));
    stop(g, 0.12, rgb(60, 60, 68));
    stop(g, 0.5, rgb(18, 18, 22));
    stop(g, 0.88, rgb(50, 50, 58));
    stop(g, 1.0, rgb(170, 170, 180));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Inset by 4 on each side with the radius cut from 25 to 21, so the line stays parallel to the
    // outer edge and both ends stay half circles.
    roundedRect(cr, 5, 5, 86, 42, 21);
    setColor(cr, rgb(0, 0, 0, 0.55));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return canvas;
}

namespace {
constexpr double kTipHalf = 4.2, kButtHalf = 7.8;
double halfAt(double x) {
    // Half thickness at x from the tip: 4.2 at the tip, about 6.3 halfway, 7.8 at the butt. x must
    // not be negative, as a fractional power of it is not a number.
    return kTipHalf + (kButtHalf - kTipHalf) * std::pow(x / kCueLength, 0.8);
}

// Goes along the upper edge to the butt and back along the lower one, with the tip's corners cut
// by 0.8. Both walks meet the two ends exactly when kCueLength is a multiple of 10.
void cuePath(cairo_t* cr, double ox, double oy) {
    cairo_move_to(cr, ox, oy - kTipHalf + 0.8);
    for (int x = 0; x <= kCueLength; x += 10) cairo_line_to(cr, ox + x, oy - halfAt(x));
    for (int x = kCueLength; x >= 0; x -= 10) cairo_line_to(cr, ox + x, oy + halfAt(x));
    cairo_line_to(cr, ox, oy + kTipHalf - 0.8);
    cairo_close_path(cr);
}

// Paints over the full canvas height and relies on the caller's clip for the cue's shape. Later
// bands cover earlier ones, so their order matters.
void band(cairo_t* cr, double x0, double x1, const Rgba& c) {
    cairo_rectangle(cr, x0, 0, x1 - x0, kCueHeight);
    setColor(cr, c);
    cairo_fill(cr);
}
}  // namespace

Canvas cue(bool premium) {
    Canvas canvas(kCueLength, kCueHeight);
    cairo_t* cr = canvas.cr();
    const double cy = kCueHeight / 2.0;
    cairo_save(cr);
    cuePath(cr, 0, cy);
    cairo_clip(cr);
    const Rgba shaft = premium ? rgb(238, 214, 160) : rgb(228, 198, 150);
    const Rgba forearm = premium ? rgb(18, 36, 104) : rgb(44, 28, 22);
    const Rgba inlay = premium ? rgb(232, 190, 80) : rgb(236, 228, 206);
    const Rgba wrap = premium ? rgb(24, 24, 30) : rgb(34, 34, 38);
    const Rgba butt = premium ? rgb(24, 44, 120) : rgb(116, 42, 30);
    band(cr, 0, kCueLength, shaft);
    // The last stroke starts at 335.9 and leans to 365.9; the ring and forearm bands painted next
    // hide what runs past the shaft.
    for (int i = 0; i < 40; ++i) {  // faint maple grain
        const double x = 20 + i * 8.1;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 30, kCueHeight);
    }
    setColor(cr, rgb(160, 120, 80, 0.08));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    band(cr, 0, 5, rgb(64, 104, 168));
    band(cr, 5, 17, rgb(242, 238, 226));
    band(cr, 330, 339, rgb(200, 200, 208));
    band(cr, 332, 334, rgb(20, 20, 20));
    band(cr, 335, 337, rgb(20, 20, 20));
    band(cr, 339, 452, forearm);
    for (int k = 0; k < 2; ++k) {  // points of the forearm, towards the tip
        const double yb = k == 0 ? 0 : kCueHeight;
        cairo_move_to(cr, 452, yb);
        cairo_line_to(cr, 372, cy);
        // Stopping 1 pixel short of the axis on either side leaves a thin line of forearm between
        // the two points.
        cairo_line_to(cr, 452, k == 0 ? cy - 1 : cy + 1);
        cairo_close_path(cr);
    }
    setColor(cr, inlay);
    cairo_fill(cr);
    band(cr, 452, 456, inlay);
    band(cr, 456, 560, wrap);
    // Wrap threads, stroked with the width of 1 set for the grain. The last one ends at 562, and
    // the inlay band from 560 covers the overrun.
    for (int x = 456; x < 560; x += 3) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 4, kCueHeight);
    }
    setColor(cr, premium ? rgb(200, 160, 60, 0.35) : rgb(120, 120, 128, 0.3));
    cairo_stroke(cr);
    band(cr, 560, 564, inlay);
    band(cr, 564, 594, butt);
    band(cr, 580, 582, inlay);
    band(cr, 594, kCueLength, rgb(16, 16, 16));
    // Round shading: dark edges, a light stripe above the axis.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, kCueHeight);
    stop(g, 0.0, rgb(0, 0, 0, 0.55));
    stop(g, 0.3, rgb(0, 0, 0, 0.0));
    stop(g, 0.7, rgb(0, 0, 0, 0.1));
    stop(g, 1.0, rgb(0, 0, 0, 0.6));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    g = cairo_pattern_create_linear(0, 0, 0, kCueHeight);
    stop(g, 0.22, rgb(255, 255, 255, 0.0));
    stop(g, 0.36, rgb(255, 255, 255, 0.45));
    stop(g, 0.5, rgb(255, 255, 255, 0.0));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
    return canvas;
}

Canvas cueShadow() {
    Canvas canvas(kCueLength, kCueHeight);
    cairo_t* cr = canvas.cr();
    cairo_translate(cr, 4, 0);
    // Leaves 4 pixels free at each end for the blur and flattens the outline to 0.7 of its height.
    cairo_scale(cr, (kCueLength - 8.0) / kCueLength, 0.7);
    // Dividing by 0.7 undoes the vertical scale for the axis, which keeps it in the middle of the
    // canvas.
    cuePath(cr, 0, kCueHeight / 2.0 / 0.7);
    setColor(cr, rgb(0, 0, 0, 0.75));
    cairo_fill(cr);
    blur(canvas, 3);
    return canvas;
}

Canvas cueGlow() {
    // The margin of 12 on each side holds the 4 pixels that the stroke adds outside the outline,
    // plus the spread of the blur. Whoever places this picture over the cue must allow for that
    // offset.
    Canvas canvas(kCueLength + 24, kCueHeight + 24);
    cairo_t* cr = canvas.cr();
    cuePath(cr, 12, (kCueHeight + 24) / 2.0);
    setColor(cr, rgb(255, 190, 60, 0.95));
    cairo_set_line_width(cr, 8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    blur(canvas, 8);
    return canvas;
}

}  // namespace table
