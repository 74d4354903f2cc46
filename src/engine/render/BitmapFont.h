#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/TextLayout.h"

namespace engine {

// One character of a bitmap font, in the pixels of its page picture.
struct BitmapGlyph {
    uint32_t id = 0;  // Unicode code point
    int x = 0;        // top-left corner in the page, y down
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;   // from the pen to the left edge of the picture
    int yoffset = 0;   // from the top of the line down to the top edge of the picture
    int xadvance = 0;  // pen movement after the character
    int page = 0;
};

// BitmapFont is a font drawn in advance: the text ".fnt" description (lines "info", "common",
// "page", "chars", "char", "kernings", "kerning" of key=value pairs, values optionally quoted)
// plus one picture per page. Parsing needs no GL, so layout is the same with and without a window.
// Malformed input is refused with "file:line: message"; unknown line kinds and keys are ignored.
class BitmapFont : public GlyphSource {
public:
    // Loads a .fnt resource through FileUtils; null + error when it is missing or malformed.
    static std::unique_ptr<BitmapFont> createWithFile(const std::string& file, std::string* error);
    // Parses .fnt text; `file` names the font in errors and locates the pages. Null + error on failure.
    static std::unique_ptr<BitmapFont> createWithText(std::string_view text, const std::string& file,
                                                      std::string* error);

    // Description.
    const std::string& getFace() const { return _face; }
    int getSize() const { return _size; }
    int getLineHeight() const { return _lineHeight; }
    // Distance from the top of a line to the baseline.
    int getBase() const { return _base; }
    int getPageWidth() const { return _scaleW; }
    int getPageHeight() const { return _scaleH; }
    int getPageCount() const { return static_cast<int>(_pages.size()); }
    // The picture of a page as a resource name beside the .fnt file ("pic/fnt/score.png").
    std::string getPagePath(int page) const;
    // The glyph of a code point, null when the font lacks it.
    const BitmapGlyph* getGlyph(uint32_t codepoint) const;
    size_t getGlyphCount() const { return _glyphs.size(); }
    // Extra pen movement between two characters (0 when the font names no pair).
    int getKerning(uint32_t first, uint32_t second) const;

    // GlyphSource.
    bool findGlyph(uint32_t codepoint, LayoutGlyph& out) override;
    float kerning(uint32_t first, uint32_t second) override;
    float lineHeight() const override;

private:
    BitmapFont() = default;
    bool parse(std::string_view text, std::string* error);

    std::string _file;
    std::string _face;
    int _size = 0;
    int _lineHeight = 0;
    int _base = 0;
    int _scaleW = 0;
    int _scaleH = 0;
    std::vector<std::string> _pages;
    std::unordered_map<uint32_t, BitmapGlyph> _glyphs;
    std::map<std::pair<uint32_t, uint32_t>, int> _kernings;
};

}  // namespace engine
