/*
 * Opens a font file at one pixel size with FreeType and turns characters into metrics and coverage
 * bitmaps. create() does all the setup, and a font that fails halfway is destroyed with whatever
 * handles it had. Each font has its own FreeType library and face, so fonts share only the file's
 * bytes. Each glyph load overwrites the face's single glyph slot, so the rasterising methods copy
 * what they need into a GlyphBitmap before returning.
 */
#include "engine/render/TrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/FileUtils.h"

namespace engine {

struct TrueTypeFont::FreeTypeHandles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;  // made on the first outline
};

namespace {

// FreeType's 26.6 fixed point counts 64ths of a pixel: 96 gives 1.5 and -32 gives -0.5.
float fromFixed(FT_Pos value) {
    return static_cast<float>(value) / 64.0f;
}

// Copies an 8-bit coverage bitmap into out (rows top to bottom); false when it holds no picture.
bool copyCoverage(const FT_Bitmap& bitmap, GlyphBitmap& out) {
    // A space ends here: width and height stay 0 and alpha stays empty, while the caller keeps the
    // advance it has set.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return false;
    out.metrics.width = static_cast<int>(bitmap.width);
    out.metrics.height = static_cast<int>(bitmap.rows);
    out.alpha.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // pitch is the byte distance between rows and may exceed the width, so only width bytes
        // are copied and the output is tightly packed. A negative pitch means the bottom row comes
        // first in memory: with 3 rows and pitch -4, row 0 is read from offset 8 and row 2 from
        // offset 0.
        const unsigned char* source =
            bitmap.pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch
                              : bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
        std::copy(source, source + bitmap.width,
                  out.alpha.begin() + static_cast<ptrdiff_t>(row) * bitmap.width);
    }
    return true;
}

// The bytes of a font file, read once while any font opened from it lives: each size needs the
// whole file in memory, and a screen's text uses several sizes of one file.
std::shared_ptr<const std::vector<uint8_t>> sharedFileData(const std::string& path) {
    static std::mutex mutex;
    static auto* files = new std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>>();
    // Held during the read as well, so two threads opening the same file read it once.
    const std::lock_guard<std::mutex> lock(mutex);
    std::weak_ptr<const std::vector<uint8_t>>& kept = (*files)[path];
    // The map holds weak pointers, so the bytes go with the last font using them and a later open
    // reads the file again.
    if (auto data = kept.lock()) return data;
    auto data = std::make_shared<std::vector<uint8_t>>();
    if (!FileUtils::readWholeFile(path, *data) || data->empty()) {
        files->erase(path);
        return nullptr;
    }
    kept = data;
    return data;
}

}  // namespace

TrueTypeFont::TrueTypeFont() : _ft(std::make_unique<FreeTypeHandles>()) {}

// The stroker and face go before the library that owns them. This body runs before the members are
// destroyed, so _fileData is still there while the face closes. Handles can be null when create()
// gave up early.
TrueTypeFont::~TrueTypeFont() {
    if (_ft->stroker) FT_Stroker_Done(_ft->stroker);
    if (_ft->face) FT_Done_Face(_ft->face);
    if (_ft->library) FT_Done_FreeType(_ft->library);
}

std::unique_ptr<TrueTypeFont> TrueTypeFont::create(const std::string& file, float pixelSize,
                                                   std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<TrueTypeFont> {
        if (error) *error = file + ": " + what;
        return nullptr;
    };
    // Written as a negated comparison so that NaN is refused too.
    if (!(pixelSize > 0.0f) || pixelSize > 1024.0f)
        return fail("bad pixel size " + std::to_string(pixelSize));
    const std::string path = FileUtils::getInstance().fullPathForFilename(file);
    if (path.empty()) return fail("file not found");
    std::unique_ptr<TrueTypeFont> font(new TrueTypeFont());
    // Set before the face is opened: FT_New_Memory_Face does not copy the bytes, so they must
    // outlive the face.
    font->_fileData = sharedFileData(path);
    if (!font->_fileData) return fail("cannot be read");
    if (FT_Init_FreeType(&font->_ft->library) != 0) return fail("FreeType cannot start");
    if (FT_New_Memory_Face(font->_ft->library, font->_fileData->data(),
                           static_cast<FT_Long>(font->_fileData->size()), 0, &font->_ft->face) != 0)
        return fail("not a font file");
    FT_Face face = font->_ft->face;
    if (!FT_IS_SCALABLE(face)) return fail("not a scalable font");
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // At 72 dpi a point equals a pixel, so the size in 64ths of a point is the pixel size times
    // 64: 12.5 px becomes 800. The width of 0 passed below means the same as the height.
    const auto pixels = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f));
    if (FT_Set_Char_Size(face, 0, pixels, 72, 72) != 0)
        return fail("cannot be scaled to " + std::to_string(pixelSize) + " px");
    font->_pixelSize = pixelSize;
    // These scaled metrics are valid only after FT_Set_Char_Size has succeeded.
    font->_ascender = fromFixed(face->size->metrics.ascender);
    font->_descender = fromFixed(face->size->metrics.descender);
    font->_lineHeight = fromFixed(face->size->metrics.height);
    font->_family = face->family_name ? face->family_name : "";
    return font;
}

bool TrueTypeFont::hasGlyph(uint32_t codepoint) const {
    return FT_Get_Char_Index(_ft->face, codepoint) != 0;
}

bool TrueTypeFont::load(uint32_t codepoint, bool render) {
    const FT_UInt index = FT_Get_Char_Index(_ft->face, codepoint);
    // Index 0 is not an error; it loads the missing-character box. Without FT_LOAD_RENDER a
    // scalable glyph stays an outline, which the stroker needs.
    return FT_Load_Glyph(_ft->face, index, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) == 0;
}

GlyphMetrics TrueTypeFont::getMetrics(uint32_t codepoint) {
    // Measured from the rendered bitmap itself, so metrics and atlas pictures always agree.
    return rasterize(codepoint).metrics;
}

float TrueTypeFont::getKerning(uint32_t first, uint32_t second) {
    if (!FT_HAS_KERNING(_ft->face)) return 0.0f;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(_ft->face, FT_Get_Char_Index(_ft->face, first), FT_Get_Char_Index(_ft->face, second),
                       FT_KERNING_DEFAULT, &delta) != 0)
        return 0.0f;
    // Negative values pull the pair together: -64 gives -1 pixel.
    return fromFixed(delta.x);
}

GlyphBitmap TrueTypeFont::rasterize(uint32_t codepoint) {
    GlyphBitmap out;
    if (!load(codepoint, true)) return out;
    const FT_GlyphSlot slot = _ft->face->glyph;
    out.metrics.glyphIndex = FT_Get_Char_Index(_ft->face, codepoint);
    out.metrics.advance = fromFixed(slot->advance.x);
    out.metrics.left = slot->bitmap_left;
    out.metrics.top = slot->bitmap_top;
    // The result is ignored because a character without a picture is still valid and has its
    // advance.
    copyCoverage(slot->bitmap, out);
    return out;
}

GlyphBitmap TrueTypeFont::rasterizeOutline(uint32_t codepoint, int width) {
    GlyphBitmap out;
    if (width <= 0 || !load(codepoint, false)) return out;
    const FT_GlyphSlot slot = _ft->face->glyph;
    out.metrics.glyphIndex = FT_Get_Char_Index(_ft->face, codepoint);
    out.metrics.advance = fromFixed(slot->advance.x);
    // Spaces have no points to stroke and return with only their index and advance.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return out;
    // Made once, then kept for later outlines and freed by the destructor.
    if (!_ft->stroker && FT_Stroker_New(_ft->library, &_ft->stroker) != 0) return out;
    // Round caps and joins keep the band's width equal around corners.
    FT_Stroker_Set(_ft->stroker, static_cast<FT_Fixed>(width) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph glyph = nullptr;
    // Takes a copy of the slot's glyph, so stroking leaves the face's own slot alone. The stroke
    // and bitmap steps each replace glyph and free the one before; if a step fails, glyph still
    // holds the previous one, so the single FT_Done_Glyph below fits every case.
    if (FT_Get_Glyph(slot, &glyph) != 0) return out;
    // The outside border of every contour: outer contours grow, holes shrink.
    if (FT_Glyph_StrokeBorder(&glyph, _ft->stroker, 0, 1) == 0 &&
        FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        // Placement comes from the grown bitmap, not the plain character, so the outline lines up
        // behind it when both are drawn from the same pen position.
        out.metrics.left = bitmapGlyph->left;
        out.metrics.top = bitmapGlyph->top;
        copyCoverage(bitmapGlyph->bitmap, out);
    }
    FT_Done_Glyph(glyph);
    return out;
}

}  // namespace engine
