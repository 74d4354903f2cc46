#pragma once
// TablePainter: the table, its surroundings and the cue.
//
// The table picture is drawn around the table panel (kTableW x kTableH table units, the cushion
// nose line): felt with light falloff, cushions, wooden rails with grain and sights, and six
// pocket holes at the pocket centres the physics uses. The holes are partly transparent because
// the picture lies above sinking balls: a ball dropping into a pocket shows darkly through them.

#include "Canvas.h"

namespace table {

constexpr int kTableW = 1068;
constexpr int kTableH = 528;
constexpr int kMargin = 70;  // rail and cushion width around the panel, in pixels

// The table overlay (kTableW + 2 kMargin) x (kTableH + 2 kMargin), centred on the panel.
Canvas tablePicture();
// The room behind the table (1280 x 720).
Canvas roomBackground();
// Dark pocket shading drawn under the table picture (nine-slice).
Canvas pocketShadow();
// The channel the potted balls roll along (nine-slice).
Canvas basket();

// Cue sticks: tip at the left end (x = 0), butt at the right; kCueLength x kCueHeight.
constexpr int kCueLength = 600;
constexpr int kCueHeight = 16;
Canvas cue(bool premium);
// The stick's soft shadow, same size as the stick.
Canvas cueShadow();
// The premium cue's glow: 24 px wider and taller than the stick, drawn from 12 px before its tip.
Canvas cueGlow();

}  // namespace table
