#pragma once
// Glyphs: simple white symbols drawn into a square (pause, gear, arrows, speaker, ...), used on
// buttons and icons.

#include <cairo.h>

#include "Paint.h"

enum class Glyph {
    None,
    Pause,
    Gear,
    Back,
    Help,
    Close,
    Prev,
    Next,
    Plus,
    Note,
    Speaker,
    Lock,
    Gift,
    Trophy,
    Cart,
    Person,
    Retry,
    Chat,
    Coin,
    Ball8,
    Ball9,
    Star,
    Mute
};

namespace glyphs {
// Draws the glyph centred on (cx, cy) fitting a square of side size, in colour c.
void draw(cairo_t* cr, Glyph glyph, double cx, double cy, double size, const paint::Rgba& c);
// Draws a five-pointed star (outer radius r) as a path; the caller fills or strokes it.
void starPath(cairo_t* cr, double cx, double cy, double r);
}  // namespace glyphs
