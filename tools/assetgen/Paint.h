#pragma once
// Drawing helpers shared by the painters: colours, shapes, centred text, blur and noise.

#include <cairo.h>

#include <initializer_list>
#include <string>

#include "Canvas.h"
#include "Fonts.h"

namespace paint {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// A colour from 0..255 channels.
Rgba rgb(int r, int g, int b, double a = 1.0);
// c scaled towards black (f < 1) or white (f > 1).
Rgba shade(const Rgba& c, double f);

void setColor(cairo_t* cr, const Rgba& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
// Adds a colour stop of c to a cairo gradient.
void stop(cairo_pattern_t* gradient, double offset, const Rgba& c);
// One colour stop of a gradient.
struct Stop {
    double offset;
    Rgba colour;
};
// Paints the whole clip with a radial gradient centred on (cx, cy) from the centre out to radius r
// (glows, soft shadows).
void paintRadial(cairo_t* cr, double cx, double cy, double r, std::initializer_list<Stop> stops);

// Draws text centred on (cx, cy) by its ink box; an outline of outlineWidth (0 = none) goes under the fill.
void centredText(cairo_t* cr, const std::string& text, Fonts::Weight weight, double size, double cx,
                 double cy, const Rgba& fill, double outlineWidth = 0, const Rgba& outline = {});
// Width of text in the given face and size.
double textWidth(cairo_t* cr, const std::string& text, Fonts::Weight weight, double size);

// Blurs the whole canvas in place (three box passes, about a Gaussian of the given radius).
void blur(Canvas& canvas, int radius);

// Smooth value noise in [0, 1] with a seed; fbm sums octaves of it.
double noise(double x, double y, unsigned seed);
double fbm(double x, double y, unsigned seed, int octaves);

}  // namespace paint
