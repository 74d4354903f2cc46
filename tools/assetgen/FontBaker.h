#pragma once
// FontBaker: rasterises printable ASCII from a Liberation face (FreeType through cairo) into one
// page and writes a text-format bitmap font (.fnt: info, common, page, chars, char lines).

#include <filesystem>
#include <string>

#include "Fonts.h"
#include "Paint.h"

struct FontStyle {
    Fonts::Weight weight = Fonts::Weight::Regular;
    double size = 32;                                 // pixel size of the em
    paint::Rgba top{1, 1, 1, 1}, bottom{1, 1, 1, 1};  // fill gradient across each glyph
    double outline = 0;                               // outline width in pixels (0 = none)
    paint::Rgba outlineColour{0, 0, 0, 1};
    std::string faceName = "Arial";  // the name written in the info line
};

// Writes fntPath and its page (same name with .png); false on failure.
bool bakeFont(const std::filesystem::path& fntPath, const FontStyle& style);

// A digit strip for text-atlas labels: cells of cellW x cellH for the characters
// '.' (drawn as '+'), '/', '0'..'9', in that order.
bool bakeDigitStrip(const std::filesystem::path& pngPath, int cellW, int cellH);
