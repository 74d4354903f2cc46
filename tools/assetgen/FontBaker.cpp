/*
 * Turns a font face into a bitmap font page with its text description, and draws a fixed-cell
 * digit strip. bakeFont works in two passes: it first measures and places the glyphs in rows,
 * then, once the page height is known, draws them at those places. The same Glyph records drive
 * the drawing and the char lines, so picture and metrics agree. Faces come from the calling
 * thread's Fonts instance.
 */
#include "FontBaker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "Canvas.h"

using namespace paint;

namespace {
// A glyph's box on the page plus its metrics; the offsets run from the pen position and the top of
// the line to the corner of the padded box.
struct Glyph {
    int id = 0, x = 0, y = 0, w = 0, h = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

void setFace(cairo_t* cr, const FontStyle& style) {
    cairo_set_font_face(cr, Fonts::forThread().cairoFace(style.weight));
    cairo_set_font_size(cr, style.size);
}
}  // namespace

bool bakeFont(const std::filesystem::path& fntPath, const FontStyle& style) {
    if (!Fonts::forThread().ok()) return false;
    // Used for measuring alone; the page cannot exist until the rows are laid out.
    Canvas probe(4, 4);
    setFace(probe.cr(), style);
    cairo_font_extents_t fe;
    cairo_font_extents(probe.cr(), &fe);
    // Room for the outline plus 2 px for antialiasing and rounding: an outline of 3 gives 5.
    const int pad = static_cast<int>(std::ceil(style.outline)) + 2;
    const int pageW = style.size > 40 ? 1024 : 512;
    std::vector<Glyph> glyphs;
    int x = 1, y = 1, rowH = 0;
    for (int ch = 32; ch < 127; ++ch) {
        const char text[2] = {static_cast<char>(ch), 0};
        cairo_text_extents_t te;
        cairo_text_extents(probe.cr(), text, &te);
        Glyph g;
        g.id = ch;
        g.xadvance = static_cast<int>(std::lround(te.x_advance));
        // A space keeps w = 0 and so takes no page area, but its advance is still recorded.
        if (ch != ' ') {
            g.w = static_cast<int>(std::ceil(te.width)) + 2 * pad;
            g.h = static_cast<int>(std::ceil(te.height)) + 2 * pad;
            g.xoffset = static_cast<int>(std::floor(te.x_bearing)) - pad;
            // y_bearing is negative above the baseline, so adding the ascent measures from the top
            // of the line: ascent 29 and bearing -23 with pad 4 give 6 - 4 = 2.
            g.yoffset = static_cast<int>(std::floor(fe.ascent + te.y_bearing)) - pad;
            // Starts a new row when the box and its 1 px gap would not fit, which keeps neighbours
            // from bleeding into each other when sampled.
            if (x + g.w + 1 > pageW) {
                x = 1;
                y += rowH + 1;
                rowH = 0;
            }
            g.x = x;
            g.y = y;
            x += g.w + 1;
            rowH = std::max(rowH, g.h);
        }
        glyphs.push_back(g);
    }
    int pageH = 64;
    while (pageH < y + rowH + 1) pageH *= 2;
    Canvas page(pageW, pageH);
    cairo_t* cr = page.cr();
    setFace(cr, style);
    for (const Glyph& g : glyphs) {
        if (g.w == 0) continue;
        const char text[2] = {static_cast<char>(g.id), 0};
        // Pen position: the glyph's box starts at its bearing, less the padding.
        const double penX = g.x - g.xoffset, baseY = g.y - g.yoffset + fe.ascent;
        cairo_save(cr);
        cairo_rectangle(cr, g.x, g.y, g.w, g.h);
        cairo_clip(cr);
        cairo_move_to(cr, penX, baseY);
        cairo_text_path(cr, text);
        if (style.outline > 0) {
            setColor(cr, style.outlineColour);
            // The stroke is centred on the glyph edge, so twice the width leaves style.outline
            // pixels outside; the fill drawn afterwards covers the inner half.
            cairo_set_line_width(cr, style.outline * 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
        }
        // Beyond its ends the gradient keeps its end colours, so descenders take the bottom
        // colour.
        cairo_pattern_t* grad = cairo_pattern_create_linear(0, baseY - fe.ascent * 0.8, 0, baseY);
        stop(grad, 0.0, style.top);
        stop(grad, 1.0, style.bottom);
        cairo_set_source(cr, grad);
        cairo_fill(cr);
        cairo_pattern_destroy(grad);
        cairo_restore(cr);
    }
    std::filesystem::path png = fntPath;
    png.replace_extension(".png");
    // The page goes first: writePng creates the missing folder, which the ofstream below would not
    // do.
    if (!page.writePng(png)) return false;
    std::ofstream out(fntPath, std::ios::trunc);
    out << "info face=\"" << style.faceName << "\" size=" << static_cast<int>(style.size)
        << " bold=" << (style.weight == Fonts::Weight::Bold ? 1 : 0)
        << " italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    out << "common lineHeight=" << static_cast<int>(std::lround(fe.height))
        << " base=" << static_cast<int>(std::lround(fe.ascent)) << " scaleW=" << pageW << " scaleH=" << pageH
        << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << png.filename().string() << "\"\n";
    out << "chars count=" << glyphs.size() << "\n";
    for (const Glyph& g : glyphs)
        out << "char id=" << g.id << " x=" << g.x << " y=" << g.y << " width=" << g.w << " height=" << g.h
            << " xoffset=" << g.xoffset << " yoffset=" << g.yoffset << " xadvance=" << g.xadvance
            << " page=0 chnl=15\n";
    // Flushing before the test brings late write errors into the result.
    return static_cast<bool>(out.flush());
}

bool bakeDigitStrip(const std::filesystem::path& pngPath, int cellW, int cellH) {
    // Cells follow the character codes from '.' (46) on, so a label finds '7' (55) in cell 9; '+'
    // stands in the place of '.'.
    const std::string cells = "+/0123456789";
    Canvas strip(cellW * static_cast<int>(cells.size()), cellH);
    for (size_t i = 0; i < cells.size(); ++i)
        centredText(strip.cr(), std::string(1, cells[i]), Fonts::Weight::Bold, cellH * 0.72,
                    cellW * (i + 0.5), cellH / 2.0, rgb(255, 226, 90), 2, rgb(90, 40, 0));
    return strip.writePng(pngPath);
}
