#pragma once
// BallPainter: the ball pictures and their decorations.
//
// A ball picture is the flat picture of one hemisphere that the rolling shader maps onto the
// visible disc: texture point (u, v) is the sphere point (u - 0.5, v - 0.5, +z) seen from above,
// and the far hemisphere shows the same picture mirrored in x. So a number disc at the centre
// appears at both poles, and a stripe is the band |v - 0.5| < h (a zone around a great circle),
// which the mirroring keeps continuous. Pictures are square, fully opaque (the shader cuts the
// disc), 64 px: the thumbnail shader's fixed radius of 32 assumes that size.

#include <cstdint>
#include <vector>

#include "Canvas.h"
#include "Paint.h"

namespace balls {

constexpr int kBallSize = 64;

// Ball 0 (cue ball) to 15 (1-7 solids, 8 black, 9-15 stripes).
Canvas numbered(int number);
// A challenge-level ball of one colour with a small pole mark, so rolling stays visible.
Canvas plain(const paint::Rgba& colour);
// The colour of ball number 1..15 (stripes share the solids' colours).
paint::Rgba colourOf(int number);

// A lit, shaded ball seen from above (the number disc facing the viewer) for icons and prompts:
// the flat picture of numbered(number) shaded as the rolling shader shades it, size x size.
// roll (row-major 3 x 3, applied to the row vector of the surface point as the shader's "rotate")
// turns the ball; null keeps the number facing up.
Canvas icon(int number, int size, const double* roll = nullptr);
// The cue ball's face as the spin control shows it: lit and shaded like icon, but with no pole
// dots, so that the moving marker alone marks the point of the cue tip.
Canvas cueFace(int size);

// Soft shadow under a ball (drawn at radius / 13.5 scale: 30 px shows as ~1.1 ball diameters).
Canvas shadow();
// Gloss spot over a ball (drawn at radius / 55: 110 px shows as one ball diameter).
Canvas highlight();
// Target-hint ring (drawn at twice the ball's scale: 64 px shows as two ball diameters).
Canvas target();
// Additive highlight for the thumbnail shader: straight RGBA whose colour equals its alpha, so
// adding it brightens only the spot whatever the blending of the sampler.
std::vector<uint8_t> thumbHighlightRgba(int size);

}  // namespace balls
