// Shared glyph pages: several fonts and sizes packing into one pool (never on top of each other,
// always a gap apart), the rows each change touched, and under a real GL context the page
// texture following new characters and coming back after a lost context.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLRendererTest.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlyphPagePool.h"
#include "engine/render/GlyphPageTextures.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TrueTypeFont.h"

using engine::AtlasGlyph;
using engine::FontAtlas;
using engine::GlyphPagePool;
using engine::TrueTypeFont;

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";

std::unique_ptr<TrueTypeFont> open(const char* file, float size) {
    std::string error;
    auto font = TrueTypeFont::create(file, size, &error);
    EXPECT_TRUE(font) << error;
    return font;
}

// A packed picture and the coverage it must show.
struct Placed {
    AtlasGlyph glyph;
    std::vector<uint8_t> alpha;
    std::string what;
};

// True when the two rectangles, each grown by the gap on every side, overlap: a gap of at least
// one empty pixel keeps linear filtering from reaching a neighbour.
bool tooClose(const AtlasGlyph& a, const AtlasGlyph& b) {
    const int gap = GlyphPagePool::kGap;
    return a.page == b.page && a.x < b.x + b.metrics.width + gap && b.x < a.x + a.metrics.width + gap &&
           a.y < b.y + b.metrics.height + gap && b.y < a.y + a.metrics.height + gap;
}

void expectCoverageShown(const GlyphPagePool& pool, const Placed& p) {
    const std::vector<uint8_t>& page = pool.getPageCoverage(p.glyph.page);
    for (int row = 0; row < p.glyph.metrics.height; ++row)
        for (int column = 0; column < p.glyph.metrics.width; ++column)
            ASSERT_EQ(page[static_cast<size_t>(p.glyph.y + row) * pool.getPageSize() + p.glyph.x + column],
                      p.alpha[static_cast<size_t>(row) * p.glyph.metrics.width + column])
                << p.what << " at " << column << "," << row;
}

}  // namespace

TEST(GlyphPagePool, FontsOfEverySizeShareThePagesAGapApart) {
    auto small = open(kSans, 18.0f);
    auto large = open(kSans, 34.0f);
    auto serif = open(kSerif, 26.0f);
    ASSERT_TRUE(small && large && serif);
    GlyphPagePool pool(128);  // small enough that the three fonts need more than one page
    FontAtlas a(*small, pool), b(*large, pool), c(*serif, pool);
    EXPECT_EQ(&a.getPages(), &b.getPages());

    // Interleaved, as labels of different sizes ask for characters, with outlines among them.
    std::vector<Placed> placed;
    std::set<const AtlasGlyph*> seen;
    const std::string text = "Rackmoor Pool: 0123456789 jqgy,.;!?";
    for (char ch : text) {
        const auto code = static_cast<uint32_t>(static_cast<unsigned char>(ch));
        struct Source {
            FontAtlas& atlas;
            TrueTypeFont& font;
            int outline;
        };
        for (const Source& s : {Source{a, *small, 0}, Source{b, *large, 0}, Source{c, *serif, 0},
                                Source{b, *large, 3}, Source{a, *small, 2}}) {
            const AtlasGlyph* glyph =
                s.outline ? s.atlas.getOutlineGlyph(code, s.outline) : s.atlas.getGlyph(code);
            ASSERT_NE(glyph, nullptr) << ch;
            if (glyph->metrics.width == 0) continue;   // the space
            if (!seen.insert(glyph).second) continue;  // a character met before
            const engine::GlyphBitmap bitmap =
                s.outline ? s.font.rasterizeOutline(code, s.outline) : s.font.rasterize(code);
            placed.push_back(Placed{*glyph, bitmap.alpha,
                                    std::string(1, ch) + " size " + std::to_string(s.font.getPixelSize()) +
                                        " outline " + std::to_string(s.outline)});
        }
    }
    ASSERT_GT(pool.getPageCount(), 1);
    EXPECT_EQ(a.getPageCount(), pool.getPageCount());
    for (size_t i = 0; i < placed.size(); ++i) {
        const AtlasGlyph& g = placed[i].glyph;
        SCOPED_TRACE(placed[i].what);
        EXPECT_GE(g.x, GlyphPagePool::kGap);
        EXPECT_GE(g.y, GlyphPagePool::kGap);
        EXPECT_LE(g.x + g.metrics.width + GlyphPagePool::kGap, 128);
        EXPECT_LE(g.y + g.metrics.height + GlyphPagePool::kGap, 128);
        EXPECT_FLOAT_EQ(g.u0 * 128.0f, static_cast<float>(g.x));
        EXPECT_FLOAT_EQ(g.v1 * 128.0f, static_cast<float>(g.y + g.metrics.height));
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(tooClose(g, placed[j].glyph)) << placed[j].what;
        // Nothing packed later wrote over it.
        expectCoverageShown(pool, placed[i]);
    }
}

TEST(GlyphPagePool, ShelvesOfMixedSizesWasteLittle) {
    // Printable ASCII in eight sizes, plain and outlined, asked for size after size as screens
    // open: the rows the pages use are little more than the pictures' own area (with their gaps).
    GlyphPagePool pool(512);
    std::vector<std::unique_ptr<TrueTypeFont>> fonts;
    std::vector<std::unique_ptr<FontAtlas>> atlases;
    double pictures = 0.0;
    for (float size : {18.0f, 22.0f, 24.0f, 28.0f, 30.0f, 34.0f, 40.0f, 48.0f}) {
        fonts.push_back(open(kSans, size));
        ASSERT_TRUE(fonts.back());
        atlases.push_back(std::make_unique<FontAtlas>(*fonts.back(), pool));
        for (uint32_t code = 0x21; code < 0x7F; ++code)
            for (const AtlasGlyph* g :
                 {atlases.back()->getGlyph(code), atlases.back()->getOutlineGlyph(code, 2)}) {
                ASSERT_NE(g, nullptr);
                pictures += static_cast<double>(g->metrics.width + GlyphPagePool::kGap) *
                            (g->metrics.height + GlyphPagePool::kGap);
            }
    }
    double used = 0.0;
    for (int page = 0; page < pool.getPageCount(); ++page) {
        int top = 0, bottom = 0;
        ASSERT_TRUE(pool.getRowsChangedSince(page, 0, top, bottom));
        used += static_cast<double>(bottom) * pool.getPageSize();
    }
    EXPECT_LT(used, 1.3 * pictures) << pool.getPageCount() << " pages";
}

TEST(GlyphPagePool, CountsChangesAndTheirRowsAndRefusesWhatCannotFit) {
    GlyphPagePool pool(64);
    int page = -1, x = -1, y = -1;
    EXPECT_EQ(pool.getPageVersion(0), 0u);
    int top = 0, bottom = 0;
    EXPECT_FALSE(pool.getRowsChangedSince(0, 0, top, bottom)) << "no page yet";

    const std::vector<uint8_t> block(10 * 6, 200);
    ASSERT_TRUE(pool.add(block.data(), 10, 6, page, x, y));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(pool.getPageVersion(0), 1u);
    ASSERT_TRUE(pool.getRowsChangedSince(0, 0, top, bottom));
    EXPECT_EQ(top, y);
    EXPECT_EQ(bottom, y + 6);
    EXPECT_FALSE(pool.getRowsChangedSince(0, 1, top, bottom)) << "up to date";

    // A taller picture opens a shelf below: only its rows changed since version 1.
    const std::vector<uint8_t> tall(8 * 20, 99);
    int y2 = -1;
    ASSERT_TRUE(pool.add(tall.data(), 8, 20, page, x, y2));
    EXPECT_EQ(pool.getPageVersion(0), 2u);
    EXPECT_GE(y2, y + 6 + GlyphPagePool::kGap);
    ASSERT_TRUE(pool.getRowsChangedSince(0, 1, top, bottom));
    EXPECT_EQ(top, y2);
    EXPECT_EQ(bottom, y2 + 20);
    ASSERT_TRUE(pool.getRowsChangedSince(0, 0, top, bottom));
    EXPECT_EQ(top, y);
    EXPECT_EQ(bottom, y2 + 20);

    // The RGBA form of changed rows: white, the coverage in alpha.
    std::vector<uint8_t> rgba(static_cast<size_t>(64) * 20 * 4, 7);
    ASSERT_TRUE(pool.copyRGBA(0, y2, y2 + 20, rgba.data()));
    EXPECT_EQ(rgba[(static_cast<size_t>(x)) * 4 + 3], 99);
    EXPECT_EQ(rgba[(static_cast<size_t>(x)) * 4], 255);
    EXPECT_EQ(rgba[(static_cast<size_t>(x) - 1) * 4 + 3], 0) << "the gap stays empty";
    EXPECT_FALSE(pool.copyRGBA(0, 10, 65, rgba.data()));
    EXPECT_FALSE(pool.copyRGBA(1, 0, 1, rgba.data()));

    // Too big for any page, or empty: refused, nothing changes.
    const std::vector<uint8_t> huge(63 * 10, 1);
    EXPECT_FALSE(pool.add(huge.data(), 63, 10, page, x, y));
    EXPECT_FALSE(pool.add(block.data(), 0, 6, page, x, y));
    EXPECT_EQ(pool.getPageVersion(0), 2u);
    EXPECT_EQ(pool.getPageCount(), 1);

    // The largest picture that fits (the gap on both sides) goes to a fresh page when the first
    // has no room left for it.
    const std::vector<uint8_t> full(62 * 40, 5);
    ASSERT_TRUE(pool.add(full.data(), 62, 40, page, x, y));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(pool.getPageVersion(1), 1u);
    EXPECT_EQ(pool.getPageVersion(0), 2u);
}

namespace {

constexpr int kPage = 64;
int inked(const std::vector<uint8_t>& coverage);

// The page texture drawn 1:1 over black and read back: each pixel's grey is the coverage the
// texture holds there (white at that alpha over black).
class DisplayGlyphPages : public enginetest::GLRendererTest {
protected:
    static_assert(kPage == kRendererSize, "the page is drawn 1:1");

    engine::Image show(engine::Texture2D* texture) {
        engine::Node* scene = engine::Node::create();
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(engine::Vec2(kPage / 2.0f, kPage / 2.0f));
        scene->addChild(sprite);
        renderer->drawFrame(scene);
        engine::Image image;
        EXPECT_TRUE(renderer->readPixels(image));
        return image;
    }

    // Every pixel of the shown picture against the coverage (the alpha) it must show.
    void expectShows(const engine::Image& image, const std::vector<uint8_t>& coverage, const char* when) {
        ASSERT_EQ(image.getWidth(), kPage);
        ASSERT_EQ(coverage.size(), static_cast<size_t>(kPage) * kPage);
        int wrong = 0;
        for (int y = 0; y < kPage; ++y)
            for (int x = 0; x < kPage; ++x) {
                const int grey = static_cast<int>(image.getPixel(x, y) >> 24);
                if (std::abs(grey - coverage[static_cast<size_t>(y) * kPage + x]) > 2) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << when;
    }
};

int inked(const std::vector<uint8_t>& coverage) {
    int n = 0;
    for (uint8_t c : coverage) n += c > 0;
    return n;
}

}  // namespace

TEST_F(DisplayGlyphPages, TheTextureFollowsNewCharactersAndComesBackAfterALostContext) {
    auto font = open(kSans, 20.0f);
    ASSERT_TRUE(font);
    GlyphPagePool pool(kPage);
    FontAtlas atlas(*font, pool);
    engine::GlyphPageTextures textures(pool);
    EXPECT_EQ(textures.getTexture(0), nullptr) << "no page yet";

    atlas.getGlyph('A');
    engine::Texture2D* texture = textures.getTexture(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), kPage);
    expectShows(show(texture), pool.getPageCoverage(0), "first character");
    const int before = inked(pool.getPageCoverage(0));

    // A character of another size packed later, in rows of its own: the same texture shows it.
    auto larger = open(kSans, 30.0f);
    ASSERT_TRUE(larger);
    FontAtlas second(*larger, pool);
    const uint32_t version = pool.getPageVersion(0);
    const AtlasGlyph* w = second.getGlyph('W');
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->page, 0);
    EXPECT_GT(pool.getPageVersion(0), version);
    EXPECT_GT(inked(pool.getPageCoverage(0)), before);
    EXPECT_EQ(textures.getTexture(0), texture);
    expectShows(show(texture), pool.getPageCoverage(0), "after a later character");

    // A lost context empties the texture; the next request fills it again from the pool.
    renderer->simulateContextLoss();
    EXPECT_EQ(textures.getTexture(0), texture);
    expectShows(show(texture), pool.getPageCoverage(0), "after a lost context");
}

TEST_F(DisplayGlyphPages, ARegionUpdateReachesTheTextureAndItsKeptCopy) {
    engine::Image blank;
    ASSERT_TRUE(blank.initBlank(kPage, kPage));
    engine::Texture2D* texture = engine::Texture2D::createWithImage(blank, true);
    ASSERT_NE(texture, nullptr);
    texture->retain();
    // Rows 10..13 of columns 20..35 become white at the alpha 40 + column.
    std::vector<uint8_t> rgba(16 * 4 * 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 16; ++column) {
            uint8_t* p = &rgba[(static_cast<size_t>(row) * 16 + column) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(40 + column);
        }
    EXPECT_FALSE(texture->updateRegion(50, 10, 16, 4, rgba.data())) << "reaches past the right edge";
    EXPECT_FALSE(texture->updateRegion(20, -1, 16, 4, rgba.data()));
    EXPECT_FALSE(texture->updateRegion(20, 10, 0, 4, rgba.data()));
    ASSERT_TRUE(texture->updateRegion(20, 10, 16, 4, rgba.data()));

    std::vector<uint8_t> expected(static_cast<size_t>(kPage) * kPage, 0);  // the alpha it must show
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 16; ++column)
            expected[static_cast<size_t>(10 + row) * kPage + 20 + column] = static_cast<uint8_t>(40 + column);
    expectShows(show(texture), expected, "after the update");
    // The kept copy has the update, so a lost context brings it back without its owner.
    renderer->simulateContextLoss();
    expectShows(show(texture), expected, "after a lost context");
    texture->release();
}
