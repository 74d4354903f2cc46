// Radial and bar timers keep their geometry between frames: what is drawn must still follow every
// change of percentage, shape settings, size and sprite frame, and look as the sprite itself does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GLRendererTest.h"
#include "HeadlessSceneTest.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

// A w × h picture, red on its left half and blue on its right half.
Image redBlue(int w, int h) {
    Image image;
    image.initBlank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.getData() + (y * w + x) * 4;
            p[0] = x < w / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    return image;
}

class ProgressTimerHeadless : public enginetest::HeadlessSceneTest {
protected:
    // Vertices and indices of the frame's single call; {0, 0} when nothing was drawn.
    std::pair<int, int> drawn() {
        renderer.drawFrame(scene);
        if (renderer.getDrawCallCount() == 0) return {0, 0};
        EXPECT_EQ(renderer.getDrawCallCount(), 1);
        return {renderer.getDrawCalls()[0].vertexCount, renderer.getDrawCalls()[0].indexCount};
    }
};

TEST_F(ProgressTimerHeadless, EveryShapeSettingReachesTheNextFrame) {
    Image image = redBlue(16, 16);
    ProgressTimer* timer =
        ProgressTimer::create(Sprite::createWithTexture(Texture2D::createWithImage(image, false)));
    ASSERT_NE(timer, nullptr);
    scene->addChild(timer);
    EXPECT_EQ(drawn(), std::make_pair(0, 0)) << "0 % draws nothing";

    // Fan points: centre, twelve o'clock, the corners passed, the hand's end.
    struct Step {
        const char* what;
        std::function<void()> change;
        int vertices;
    };
    const Step steps[] = {
        {"25 %", [&] { timer->setPercentage(25); }, 4},
        {"same again", [&] { timer->setPercentage(25); }, 4},
        {"60 %", [&] { timer->setPercentage(60); }, 5},
        {"reversed", [&] { timer->setReverseDirection(true); }, 5},
        {"midpoint at the top edge", [&] { timer->setMidpoint(Vec2(0.5f, 1)); }, 6},
        {"full", [&] { timer->setPercentage(100); }, 7},
        {"bar", [&] { timer->setType(ProgressTimer::Type::BAR); }, 4},
        {"empty bar", [&] { timer->setPercentage(0); }, 0},
        {"radial again",
         [&] {
             timer->setType(ProgressTimer::Type::RADIAL);
             timer->setMidpoint(Vec2(0.5f, 0.5f));
             timer->setPercentage(100);
         },
         7},
    };
    for (const Step& step : steps) {
        step.change();
        const auto [vertices, indices] = drawn();
        EXPECT_EQ(vertices, step.vertices) << step.what;
        EXPECT_EQ(indices, vertices ? 3 * (vertices - 2) : 0) << step.what;
        EXPECT_EQ(static_cast<int>(timer->computeOutline().size()), step.vertices) << step.what;
    }
}

class DisplayProgressTimer : public enginetest::GLRendererTest {
protected:
    static constexpr int kSize = kRendererSize;

    void SetUp() override {
        GLRendererTest::SetUp();
        if (HasFatalFailure()) return;
        scene = Node::create();
        scene->retain();
    }
    void TearDown() override {
        if (scene) scene->release();
        scene = nullptr;
        GLRendererTest::TearDown();
    }

    Image frame() { return GLRendererTest::frame(scene); }

    Node* scene = nullptr;
};

constexpr uint32_t kRed = 0xff0000ff, kBlue = 0x0000ffff, kBlack = 0x000000ff;

TEST_F(DisplayProgressTimer, FullTimerLooksLikeItsSpriteAndFollowsFrameAndPercentage) {
    // An atlas of two 32 × 32 pictures: a red one and a blue one.
    Image atlas = redBlue(64, 32);
    Texture2D* texture = Texture2D::createWithImage(atlas, true);
    texture->setAliasTexParameters();
    Sprite* picture = Sprite::createWithTexture(texture, Rect(0, 0, 32, 32));
    ProgressTimer* timer = ProgressTimer::create(picture);
    ASSERT_NE(timer, nullptr);
    timer->setPosition(Vec2(32, 32));  // covers pixels 16..47 both ways
    timer->setPercentage(100);
    scene->addChild(timer);
    const Image full = frame();
    EXPECT_EQ(full.getPixel(20, 20), kRed);
    EXPECT_EQ(full.getPixel(43, 43), kRed);
    EXPECT_EQ(full.getPixel(8, 8), kBlack);

    // The same picture as a plain sprite gives the same pixels everywhere.
    scene->removeChild(timer);
    Sprite* plain = Sprite::createWithTexture(texture, Rect(0, 0, 32, 32));
    plain->setPosition(Vec2(32, 32));
    scene->addChild(plain);
    const Image reference = frame();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(full.getPixel(x, y), reference.getPixel(x, y)) << x << "," << y;
    scene->removeChild(plain);
    scene->addChild(timer);

    // The other picture of the atlas.
    picture->setTextureRect(Rect(32, 0, 32, 32));
    const Image moved = frame();
    EXPECT_EQ(moved.getPixel(20, 20), kBlue);
    EXPECT_EQ(moved.getPixel(43, 43), kBlue);

    // A quarter clockwise from twelve o'clock: only the top-right quadrant (rows count from the top).
    timer->setPercentage(25);
    const Image quarter = frame();
    EXPECT_NE(quarter.getPixel(43, 20), kBlack);
    EXPECT_EQ(quarter.getPixel(20, 20), kBlack);
    EXPECT_EQ(quarter.getPixel(43, 43), kBlack);

    // Growing the content stretches the shown part.
    timer->setPercentage(100);
    timer->setContentSize(Size(48, 48));  // now pixels 8..55
    const Image bigger = frame();
    EXPECT_NE(bigger.getPixel(10, 10), kBlack);
    EXPECT_EQ(bigger.getPixel(4, 4), kBlack);
}

}  // namespace
