#pragma once

// Fixed numbers of the pool table. Table units are design pixels in the table panel's space
// (origin bottom-left, y up); physics units (metres) are table units divided by PHYSICS_SCALE.

// Radius of every ball, in table units.
inline constexpr float BALL_RADIUS = 20.076218f;
// How far a corner pocket's centre lies outside the corner, relative to 32 units along the diagonal.
inline constexpr float DIS_POCKET_CORNER = -10.0f;
// How far a middle pocket's centre lies outside the long side, relative to 32 units.
inline constexpr float DIS_POCKET_CENTER = 2.0f;
// Table units per physics metre.
inline constexpr float PHYSICS_SCALE = 32.0f;
// Width of a corner pocket's mouth (hypotenuse of the 45-degree cut), in table units.
inline constexpr float POCKET_CORNER_WIDTH = 63.128f;
// Width of a middle pocket's mouth, in table units.
inline constexpr float POCKET_MIDDLE_WIDTH = 68.036f;
// Number of pockets, corner and middle; numbered counter-clockwise from the bottom-left corner.
inline constexpr int POCKET_COUNT = 6;
// Vertices of the closed cushion outline: four per pocket (two mouth points, two throat corners).
inline constexpr int TABLE_OUTLINE_COUNT = 24;
