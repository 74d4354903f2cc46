#include "engine/ui/LabelFont.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/render/BitmapFont.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlyphPagePool.h"
#include "engine/render/GlyphPageTextures.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TrueTypeFont.h"

namespace engine {

namespace {

// A page picture looked up once and kept: labels ask for it every frame they are drawn, and a
// lookup by name searches the file system.
class KeptPage {
public:
    KeptPage() = default;
    KeptPage(const KeptPage&) = delete;
    KeptPage& operator=(const KeptPage&) = delete;
    ~KeptPage() {
        if (_texture) _texture->release();
    }
    // True once looked up (found or not): texture() then answers without a lookup.
    bool isLookedUp() const { return _texture || _missing; }
    Texture2D* texture() const { return _texture; }
    Texture2D* get(const std::string& file) {
        if (!isLookedUp()) {
            _texture = TextureCache::getInstance().addImage(file);
            if (_texture) _texture->retain();
            // A missing picture stays missing for this font (the cache has said so once).
            _missing = !_texture;
        }
        return _texture;
    }

private:
    Texture2D* _texture = nullptr;
    bool _missing = false;
};

class BitmapLabelFont : public LabelFont {
public:
    explicit BitmapLabelFont(std::unique_ptr<BitmapFont> font)
        : _font(std::move(font)), _pages(static_cast<size_t>(std::max(0, _font->getPageCount()))) {}
    GlyphSource& getGlyphs() override { return *_font; }
    Texture2D* getPageTexture(int page) override {
        if (page < 0 || page >= _font->getPageCount()) return nullptr;
        KeptPage& kept = _pages[page];
        return kept.isLookedUp() ? kept.texture() : kept.get(_font->getPagePath(page));
    }

private:
    std::unique_ptr<BitmapFont> _font;
    std::vector<KeptPage> _pages;
};

// Every TrueType font, whatever its file and size, packs into the same pages, so the process
// keeps one partly filled page instead of one per font and labels of different sizes draw from
// one texture (and batch together). The menu with every panel opened, or a match with its result
// dialog, fills about a quarter of a 512 page; more text opens a second page.
constexpr int kTrueTypePageSize = 512;

struct TrueTypePages {
    GlyphPagePool pool{kTrueTypePageSize};
    GlyphPageTextures textures{pool};
};

TrueTypePages& trueTypePages() {
    // Lives until the process ends, like the fonts that pack into it.
    static auto* pages = new TrueTypePages();
    return *pages;
}

class TrueTypeLabelFont : public LabelFont {
public:
    explicit TrueTypeLabelFont(std::unique_ptr<TrueTypeFont> font)
        : _font(std::move(font)), _atlas(*_font, trueTypePages().pool) {}
    GlyphSource& getGlyphs() override { return _atlas; }
    GlyphSource* getOutlineGlyphs(int width) override { return _atlas.getOutlineSource(width); }
    Texture2D* getPageTexture(int page) override { return trueTypePages().textures.getTexture(page); }

private:
    std::unique_ptr<TrueTypeFont> _font;
    FontAtlas _atlas;
};

// Cells of equal size, left to right and top to bottom, for consecutive characters.
class CharMapLabelFont : public LabelFont, public GlyphSource {
public:
    CharMapLabelFont(std::string file, int w, int h, uint32_t start, int pictureW, int pictureH)
        : _file(std::move(file)), _w(w), _h(h), _start(start), _pictureW(pictureW), _pictureH(pictureH) {}
    GlyphSource& getGlyphs() override { return *this; }
    Texture2D* getPageTexture(int page) override { return page == 0 ? _page.get(_file) : nullptr; }
    bool findGlyph(uint32_t codepoint, LayoutGlyph& out) override {
        const int columns = _pictureW / _w;
        const int cells = columns * (_pictureH / _h);
        if (codepoint < _start || codepoint - _start >= static_cast<uint32_t>(cells)) return false;
        const int index = static_cast<int>(codepoint - _start);
        const float x = static_cast<float>(index % columns * _w);
        const float y = static_cast<float>(index / columns * _h);
        out = LayoutGlyph{};
        out.advance = out.width = static_cast<float>(_w);
        out.height = static_cast<float>(_h);
        out.u0 = x / _pictureW;
        out.v0 = y / _pictureH;
        out.u1 = (x + _w) / _pictureW;
        out.v1 = (y + _h) / _pictureH;
        return true;
    }
    float kerning(uint32_t, uint32_t) override { return 0.0f; }
    float lineHeight() const override { return static_cast<float>(_h); }

private:
    KeptPage _page;
    std::string _file;
    int _w, _h;
    uint32_t _start;
    int _pictureW, _pictureH;
};

// Fonts are few and small; they stay for the whole run, so labels can hold plain pointers.
template <typename Key>
std::map<Key, std::unique_ptr<LabelFont>>& cache() {
    static auto* fonts = new std::map<Key, std::unique_ptr<LabelFont>>();
    return *fonts;
}

}  // namespace

LabelFont* LabelFont::getBitmapFont(const std::string& fntFile) {
    auto& fonts = cache<std::string>();
    auto it = fonts.find(fntFile);
    if (it != fonts.end()) return it->second.get();
    std::string error;
    std::unique_ptr<BitmapFont> font = BitmapFont::createWithFile(fntFile, &error);
    if (!font) {
        std::fprintf(stderr, "label font: %s\n", error.c_str());
        return nullptr;
    }
    return fonts.emplace(fntFile, std::make_unique<BitmapLabelFont>(std::move(font))).first->second.get();
}

LabelFont* LabelFont::getTrueTypeFont(const std::string& ttfFile, float pixelSize) {
    auto& fonts = cache<std::pair<std::string, float>>();
    const auto key = std::make_pair(ttfFile, pixelSize);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    std::string error;
    std::unique_ptr<TrueTypeFont> font = TrueTypeFont::create(ttfFile, pixelSize, &error);
    if (!font) {
        std::fprintf(stderr, "label font: %s\n", error.c_str());
        return nullptr;
    }
    return fonts.emplace(key, std::make_unique<TrueTypeLabelFont>(std::move(font))).first->second.get();
}

LabelFont* LabelFont::getCharMap(const std::string& pictureFile, int itemWidth, int itemHeight,
                                 uint32_t startChar) {
    if (itemWidth <= 0 || itemHeight <= 0) return nullptr;
    auto& fonts = cache<std::tuple<std::string, int, int, uint32_t>>();
    const auto key = std::make_tuple(pictureFile, itemWidth, itemHeight, startChar);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    Texture2D* texture = TextureCache::getInstance().addImage(pictureFile);
    if (!texture) return nullptr;
    auto font = std::make_unique<CharMapLabelFont>(pictureFile, itemWidth, itemHeight, startChar,
                                                   texture->getPixelsWide(), texture->getPixelsHigh());
    return fonts.emplace(key, std::move(font)).first->second.get();
}

}  // namespace engine
