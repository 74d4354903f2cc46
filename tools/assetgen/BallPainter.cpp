/*
 * Draws the balls and the small pictures that go with them, such as shadow, highlight and target
 * ring. Ball faces are first painted as flat square pictures that fill the whole canvas. For
 * icons, a shared lighting step then wraps such a flat picture around a sphere, optionally turned
 * by a rotation matrix, and cuts out the round outline. The other pictures are drawn directly with
 * gradients, strokes or per-pixel formulas.
 */
#include "BallPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace paint;

namespace balls {

namespace {
const Rgba kIvory = rgb(248, 246, 236);

void fillAll(cairo_t* cr, const Rgba& c) {
    setColor(cr, c);
    cairo_paint(cr);
}

// The white number disc with the number, centred on the pole.
void numberDisc(cairo_t* cr, int number, double cx, double cy) {
    const double r = 14.5;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setColor(cr, kIvory);
    cairo_fill(cr);
    const std::string text = std::to_string(number);
    // Two digits need a smaller size to stay within the disc.
    const double size = number >= 10 ? 16.5 : 19;
    centredText(cr, text, Fonts::Weight::Bold, size, cx, cy + 0.3, rgb(18, 18, 20));
    if (number == 6 || number == 9) {  // underline tells 6 from 9 at any orientation
        cairo_rectangle(cr, cx - 4, cy + 8.8, 8, 1.6);
        setColor(cr, rgb(18, 18, 20));
        cairo_fill(cr);
    }
}
}  // namespace

Rgba colourOf(int number) {
    static const Rgba colours[8] = {rgb(246, 244, 236), rgb(252, 196, 20), rgb(22, 70, 180),
                                    rgb(214, 34, 40),   rgb(92, 44, 140),  rgb(246, 112, 26),
                                    rgb(16, 128, 68),   rgb(132, 30, 36)};
    // The 8 is answered first, since the table has no black and its slot 0 holds the cue ball's
    // ivory.
    if (number == 8) return rgb(22, 22, 26);
    // Striped balls share the colour of the solid ball eight lower, so 11 uses entry 3. The clamp
    // below keeps numbers outside 0 to 15 inside the table.
    if (number > 8) number -= 8;
    return colours[std::clamp(number, 0, 7)];
}

Canvas numbered(int number) {
    Canvas canvas(kBallSize, kBallSize);
    cairo_t* cr = canvas.cr();
    const double c = kBallSize / 2.0;
    // Any number of zero or below gives the cue ball.
    if (number <= 0) {
        // Cue ball: ivory with a small red dot at each pole, so its spin can be seen.
        fillAll(cr, rgb(246, 244, 236));
        cairo_arc(cr, c, c, 4.2, 0, 2 * M_PI);
        setColor(cr, rgb(200, 30, 36));
        cairo_fill(cr);
        return canvas;
    }
    const Rgba colour = colourOf(number);
    if (number <= 8) {
        fillAll(cr, colour);
    } else {
        fillAll(cr, kIvory);
        const double half = kBallSize * 0.25;  // band covers the middle half of the sphere's height
        cairo_rectangle(cr, 0, c - half, kBallSize, 2 * half);
        setColor(cr, colour);
        cairo_fill(cr);
    }
    // The disc goes on last, on top of the solid colour or the stripe.
    numberDisc(cr, number, c, c);
    return canvas;
}

Canvas plain(const Rgba& colour) {
    Canvas canvas(kBallSize, kBallSize);
    cairo_t* cr = canvas.cr();
    fillAll(cr, colour);
    const double c = kBallSize / 2.0;
    cairo_arc(cr, c, c, 7, 0, 2 * M_PI);
    // The ring is a lighter shade of the ball's own colour, so a turning ball without a number
    // still shows its motion.
    setColor(cr, shade(colour, 1.45));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    return canvas;
}

namespace {
// Declared ahead because the two functions below call it before its definition.
Canvas lit(const Canvas& flat, int size, const double* roll);
}  // namespace

Canvas icon(int number, int size, const double* roll) {
    return lit(numbered(number), size, roll);
}

// Starts from a bare ivory picture instead of numbered(0), which would bring the red dot with it.
Canvas cueFace(int size) {
    Canvas flat(kBallSize, kBallSize);
    fillAll(flat.cr(), rgb(246, 244, 236));
    return lit(flat, size, nullptr);
}

namespace {
// Renders a flat face as a shaded ball of the given pixel size. roll is null for an unturned ball,
// otherwise it must point to nine numbers, a 3 x 3 matrix.
Canvas lit(const Canvas& flat, int size, const double* roll) {
    const std::vector<uint8_t> tex = flat.toRgba();
    Canvas canvas(size, size);
    // Light from the upper left, towards the viewer (picture y grows downwards).
    const double lx = -0.45, ly = -0.5, lz = 0.74;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    // The direction halfway between the light and the viewer, who looks along z. Comparing it with
    // the surface normal gives the highlight without computing a reflection.
    double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;
    canvas.setPixels([&](int x, int y) -> uint32_t {
        const double vx = (x + 0.5) / size - 0.5, vy = (y + 0.5) / size - 0.5;
        const double d = std::sqrt(vx * vx + vy * vy);
        // A soft edge one pixel wide: with size 100, a pixel centre 49.4 pixels from the middle
        // gets alpha 0.6, and anything from 50 outwards is left transparent.
        const double alpha = std::clamp(size / 2.0 - d * size, 0.0, 1.0);
        if (alpha <= 0) return 0;
        // Height of the sphere of radius 0.5 above this pixel. The maximum keeps rounding at the
        // rim from putting a negative number under the root.
        const double z = std::sqrt(std::max(0.0, 0.25 - vx * vx - vy * vy));
        const double nl = std::sqrt(vx * vx + vy * vy + z * z);
        const double nx = vx / nl, ny = vy / nl, nz = z / nl;
        // The constant 0.33 keeps the side turned away from the light from going black.
        double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll) * 0.65 + 0.33;
        const double spec = std::max(0.0, nx * hx + ny * hy + nz * hz);
        // The high power narrows this to a small bright spot; the squared term below adds a wide,
        // weak sheen.
        const double gloss = std::pow(spec, 60) * 0.9;
        diffuse += spec * spec / 5;
        double qx = vx, qy = vy;
        if (roll) {  // as the rolling shader: the far half shows the picture mirrored
            // Turns the point on the sphere into the ball's own coordinates, so the lookup follows
            // the rotation while the light stays fixed.
            qx = vx * roll[0] + vy * roll[3] + z * roll[6];
            qy = vx * roll[1] + vy * roll[4] + z * roll[7];
            const double qz = vx * roll[2] + vy * roll[5] + z * roll[8];
            if (qz < 0) qx = -qx;
        }
        // Coordinates run from -0.5 to 0.5, and a value of exactly 0.5 would land one past the
        // last texel without the clamp.
        const int tx = std::clamp(static_cast<int>((qx + 0.5) * kBallSize), 0, kBallSize - 1);
        const int ty = std::clamp(static_cast<int>((qy + 0.5) * kBallSize), 0, kBallSize - 1);
        const uint8_t* t = &tex[(static_cast<size_t>(ty) * kBallSize + tx) * 4];
        auto channel = [&](uint8_t c) {
            // Colour is multiplied by alpha because Cairo's ARGB pixels are premultiplied. The
            // clamp catches spots where the gloss pushes the sum above 1.
            const double v = std::clamp((c / 255.0 * diffuse + gloss) * alpha, 0.0, 1.0);
            return static_cast<uint32_t>(v * 255 + 0.5);
        };
        const auto a = static_cast<uint32_t>(alpha * 255 + 0.5);
        return (a << 24) | (channel(t[0]) << 16) | (channel(t[1]) << 8) | channel(t[2]);
    });
    return canvas;
}

}  // namespace

Canvas shadow() {
    Canvas canvas(30, 30);
    paintRadial(canvas.cr(), 15, 15, 15,
                {{0.0, rgb(0, 0, 0, 0.62)}, {0.55, rgb(0, 0, 0, 0.45)}, {1.0, rgb(0, 0, 0, 0.0)}});
    return canvas;
}

Canvas highlight() {
    Canvas canvas(110, 110);
    // The glow has a radius of 17, so most of the 110-pixel canvas stays transparent around it.
    paintRadial(
        canvas.cr(), 55, 55, 17,
        {{0.0, rgb(255, 255, 255, 0.95)}, {0.35, rgb(255, 255, 255, 0.55)}, {1.0, rgb(255, 255, 255, 0.0)}});
    return canvas;
}

Canvas target() {
    Canvas canvas(64, 64);
    cairo_t* cr = canvas.cr();
    const Rgba gold = rgb(255, 226, 90);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, gold);
    cairo_set_line_width(cr, 3);
    for (int i = 0; i < 8; ++i) {  // dashes make the rotation visible
        const double a = i * M_PI / 4;
        // Each arc is shortened by 0.12 radians at both ends, which leaves a gap of 0.24 around
        // every multiple of 45 degrees.
        cairo_arc(cr, 32, 32, 28, a + 0.12, a + M_PI / 4 - 0.12);
        cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1.4);
    setColor(cr, rgb(255, 240, 170, 0.8));
    cairo_arc(cr, 32, 32, 22.5, 0, 2 * M_PI);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        // The four ticks sit on the diagonals, inside gaps between the dashes. They are gathered
        // into one path and stroked together below.
        const double a = i * M_PI / 2 + M_PI / 4;
        cairo_move_to(cr, 32 + std::cos(a) * 24, 32 + std::sin(a) * 24);
        cairo_line_to(cr, 32 + std::cos(a) * 31, 32 + std::sin(a) * 31);
    }
    setColor(cr, gold);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
    return canvas;
}

// Returns size * size pixels of four bytes, row by row from the top, holding light alone and no
// ball.
std::vector<uint8_t> thumbHighlightRgba(int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
    // Spot towards the thumbnail's light (upper left), plus a faint rim glint on the far side.
    const double sx = size * 0.34, sy = size * 0.32, sigma = size * 0.09;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
            double v = 0.85 * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
            const double rx = x + 0.5 - size / 2.0, ry = y + 0.5 - size / 2.0;
            const double d = std::sqrt(rx * rx + ry * ry) / (size / 2.0);
            // The glint is limited to the lower right half and peaks at 86 percent of the radius,
            // growing stronger away from the dividing diagonal.
            if (d < 1.0 && rx + ry > 0)
                v += 0.12 * std::exp(-std::pow((d - 0.86) / 0.06, 2)) * std::min(1.0, (rx + ry) / size * 2);
            // Cuts off everything at the rim and beyond, so no light shows outside the ball.
            if (d >= 0.98) v = 0;
            const auto b = static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
            uint8_t* p = &out[(static_cast<size_t>(y) * size + x) * 4];
            // Four equal bytes are white premultiplied by its alpha: a strength of 0.5 is stored
            // as 128 in each.
            p[0] = p[1] = p[2] = p[3] = b;
        }
    return out;
}

}  // namespace balls
