// Outlined system-font text: the size it takes (headless, as in the window) and, under a real GL
// context, the band's colour around the characters with the fill's colour kept inside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/LabelFont.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel.h"

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

engine::TextLabel* label(const std::string& text, float size) {
    engine::LabelFont* font = engine::LabelFont::getTrueTypeFont(kSans, size);
    EXPECT_NE(font, nullptr);
    engine::TextLabel* l = engine::TextLabel::create(font);
    l->setString(text);
    return l;
}

}  // namespace

TEST(TextOutline, GrowsTheBoxByTheBandOnEverySideAndTurnsOff) {
    engine::TextLabel* l = label("5", 64);
    l->retain();
    const Size plain = l->getContentSize();
    ASSERT_GT(plain.width, 0);
    struct Case {
        int width;
        float grow;
        bool shown;
    };
    for (const Case& c :
         {Case{2, 4, true}, Case{0, 0, false}, Case{-1, 0, false}, Case{7, 14, true}, Case{99, 32, true}}) {
        l->enableOutline(Color4B(12, 12, 12, 225), c.width);
        EXPECT_EQ(l->isOutlineShown(), c.shown) << c.width;
        EXPECT_EQ(l->getContentSize(), Size(plain.width + c.grow, plain.height + c.grow)) << c.width;
    }
    l->disableOutline();
    EXPECT_EQ(l->getContentSize(), plain);
    EXPECT_FALSE(l->isOutlineShown());

    // The size follows new text and a new font while the outline stays on.
    l->enableOutline(Color4B(0, 0, 0, 255), 3);
    l->setString("5 4");
    const Size wider = l->getContentSize();
    l->disableOutline();
    EXPECT_EQ(wider, Size(l->getContentSize().width + 6, l->getContentSize().height + 6));
    l->enableOutline(Color4B(0, 0, 0, 255), 3);
    l->setString("");
    EXPECT_EQ(l->getContentSize(), Size(0, 0)) << "no text, no band";
    l->setFont(nullptr);
    EXPECT_FALSE(l->isOutlineShown());
    l->release();
}

TEST(TextOutline, TextWidgetFollowsTheOutlinedSizeAndDrawsBandsFirst) {
    engine::Text* text = engine::Text::create("42", kSans, 64);
    ASSERT_NE(text, nullptr);
    text->retain();
    const Size plain = text->getContentSize();
    text->enableOutline(Color4B(12, 12, 12, 225), 2);
    EXPECT_EQ(text->getContentSize(), Size(plain.width + 4, plain.height + 4));

    // Headless the renderer still forms the batches: one quad per band and per character, all in
    // one call because bands and characters share the font's page.
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    renderer.drawFrame(text);
    ASSERT_EQ(renderer.getDrawCallCount(), 1);
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 4 * 4);
    text->disableOutline();
    EXPECT_EQ(text->getContentSize(), plain);
    renderer.drawFrame(text);
    ASSERT_EQ(renderer.getDrawCallCount(), 1);
    EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, 2 * 4);
    text->release();
}

namespace {

constexpr int kTarget = 96;

struct Rgba {
    int r, g, b, a;
};

Rgba rgba(uint32_t pixel) {
    return Rgba{static_cast<int>(pixel >> 24), static_cast<int>(pixel >> 16 & 0xFF),
                static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
}

bool near(const Rgba& got, const Rgba& want) {
    return std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3 &&
           std::abs(got.a - want.a) <= 3;
}

class DisplayTextOutline : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        platform = engine::Platform::createWindowed(&error);
        ASSERT_NE(platform, nullptr) << error;
        engine::Director::getInstance()->reset();
        engine::GLView* view =
            engine::Platform::createView("text outline", engine::Rect(0, 0, 320, 240), 1.0f);
        ASSERT_NE(view, nullptr);
        engine::Director::getInstance()->setOpenGLView(view);
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        if (platform) platform->shutdown();
    }

    // "I" (a plain upright bar) drawn white in the middle of a transparent target.
    engine::Image drawBar(const Color4B& outline, int width) {
        engine::TextLabel* bar = label("I", 64);
        bar->setColor(engine::Color3B(255, 255, 255));
        bar->enableOutline(outline, width);
        bar->setPosition(Vec2(kTarget / 2.0f, kTarget / 2.0f));
        engine::RenderTexture* target = engine::RenderTexture::create(kTarget, kTarget);
        EXPECT_NE(target, nullptr);
        engine::Image image;
        if (!target) return image;
        target->beginWithClear(0, 0, 0, 0);
        target->renderNode(bar);
        target->end();
        EXPECT_TRUE(target->newImage(image));
        return image;
    }

    std::unique_ptr<engine::Platform> platform;
};

// Runs of like pixels along the middle row: transparent, band, fill, band, transparent.
struct Row {
    int band = 0;   // pixels of the band colour
    int fill = 0;   // pixels of the fill colour
    int other = 0;  // anything else that is not transparent (soft edges)
};

Row scanMiddle(const engine::Image& image, const Rgba& band, const Rgba& fill) {
    Row row;
    const int y = image.getHeight() / 2;
    for (int x = 0; x < image.getWidth(); ++x) {
        const Rgba p = rgba(image.getPixel(x, y));
        if (p.a == 0) continue;
        if (near(p, band))
            ++row.band;
        else if (near(p, fill))
            ++row.fill;
        else
            ++row.other;
    }
    return row;
}

}  // namespace

TEST_F(DisplayTextOutline, BandInItsColourAroundTheFillInItsColour) {
    const Rgba red{255, 0, 0, 255}, white{255, 255, 255, 255};
    const engine::Image outlined = drawBar(Color4B(255, 0, 0, 255), 3);
    ASSERT_EQ(outlined.getWidth(), kTarget);
    const Row row = scanMiddle(outlined, red, white);
    // Three pixels of band on each side (give or take the soft edge), a solid white stem inside.
    EXPECT_GE(row.band, 2 * 2);
    EXPECT_LE(row.band, 2 * 4);
    EXPECT_GE(row.fill, 5);
    EXPECT_LE(row.other, 4);
    // Left to right: the band comes before and after the fill, never inside it.
    const int y = kTarget / 2;
    int firstBand = -1, firstFill = -1, lastFill = -1, lastBand = -1;
    for (int x = 0; x < kTarget; ++x) {
        const Rgba p = rgba(outlined.getPixel(x, y));
        if (near(p, red)) {
            if (firstBand < 0) firstBand = x;
            lastBand = x;
        }
        if (near(p, white)) {
            if (firstFill < 0) firstFill = x;
            lastFill = x;
        }
    }
    ASSERT_GE(firstFill, 0);
    EXPECT_LT(firstBand, firstFill);
    EXPECT_GT(lastBand, lastFill);
    for (int x = firstFill; x <= lastFill; ++x) EXPECT_TRUE(near(rgba(outlined.getPixel(x, y)), white)) << x;

    // A translucent band keeps its alpha; the fill over it stays opaque white.
    const engine::Image translucent = drawBar(Color4B(12, 12, 12, 225), 2);
    const Row dark = scanMiddle(translucent, Rgba{12, 12, 12, 225}, white);
    EXPECT_GE(dark.band, 2);
    EXPECT_GE(dark.fill, 5);

    // Width 0: the same bar without any band.
    const engine::Image plain = drawBar(Color4B(255, 0, 0, 255), 0);
    const Row none = scanMiddle(plain, red, white);
    EXPECT_EQ(none.band, 0);
    EXPECT_EQ(none.fill, row.fill);
}
