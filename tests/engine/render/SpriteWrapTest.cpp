// Headless: a sprite over a repeating texture cuts its rectangle at the texture's edges, so a
// rectangle moved by any amount shows the picture rolling on without a seam or a stretched edge.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

// The wheel's proportions: a 50 × 400 picture shown through a shorter window.
constexpr float kTexW = 50, kTexH = 400, kShown = 355;

class SpriteWrap : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsResource::setDeviceAvailable(false);
        Image image;
        image.initBlank(static_cast<int>(kTexW), static_cast<int>(kTexH));
        texture = Texture2D::createWithImage(image, false);
        texture->retain();
        texture->setWrap(Texture2D::Wrap::Repeat);
        sprite = Sprite::createWithTexture(texture, Rect(0, 0, kTexW, kShown));
        sprite->retain();
    }
    void TearDown() override {
        sprite->release();
        texture->release();
    }

    // The texture's v at content height y, read from the piece that covers it (-1: uncovered).
    static float vAt(const std::vector<Vertex>& quads, float x, float y) {
        for (size_t i = 0; i + 4 <= quads.size(); i += 4) {
            const Vertex& bl = quads[i];
            const Vertex& tl = quads[i + 2];
            if (x < bl.x || x > quads[i + 1].x || y < bl.y || y > tl.y) continue;
            const float t = (y - bl.y) / (tl.y - bl.y);
            return bl.v + t * (tl.v - bl.v);
        }
        return -1;
    }

    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
};

TEST_F(SpriteWrap, AnyShiftShowsTheRolledPictureInPiecesWithinTheTexture) {
    struct Case {
        float shift;
        size_t pieces;
    };
    for (const Case& c : {Case{0, 1}, Case{kTexH / 2, 2}, Case{kTexH, 1}, Case{-kTexH / 2, 2},
                          Case{-kTexH, 1}, Case{-30, 2}, Case{45, 1}, Case{46, 2}, Case{7.5f * kTexH, 2}}) {
        sprite->setTextureRect(Rect(0, c.shift, kTexW, kShown));
        std::vector<Vertex> quads;
        sprite->computeQuads(AffineTransform::IDENTITY, quads);
        ASSERT_EQ(quads.size(), 4 * c.pieces) << c.shift;
        float covered = 0;
        for (size_t i = 0; i < quads.size(); i += 4) {
            covered += quads[i + 2].y - quads[i].y;
            for (size_t k = i; k < i + 4; ++k) {
                EXPECT_GE(quads[k].v, -1e-5f) << c.shift;
                EXPECT_LE(quads[k].v, 1 + 1e-5f) << c.shift;
                EXPECT_FLOAT_EQ(quads[k].u, quads[k].x == 0 ? 0.0f : 1.0f) << c.shift;
            }
        }
        EXPECT_NEAR(covered, kShown, 1e-3f) << c.shift;
        // Every row shows the picture row the shifted rectangle points at, modulo the height.
        for (float y = 0.5f; y < kShown; y += 17.0f) {
            const float row = std::fmod(c.shift + (kShown - y), kTexH);
            const float expected = (row < 0 ? row + kTexH : row) / kTexH;
            EXPECT_NEAR(vAt(quads, 25, y), expected, 1e-4f) << "shift " << c.shift << " y " << y;
        }
    }
}

TEST_F(SpriteWrap, FlippedWrappedPictureMirrorsTheUnflippedOne) {
    sprite->setTextureRect(Rect(0, -120, kTexW, kShown));
    std::vector<Vertex> plain, flipped;
    sprite->computeQuads(AffineTransform::IDENTITY, plain);
    sprite->setFlippedY(true);
    sprite->computeQuads(AffineTransform::IDENTITY, flipped);
    for (float y = 0.5f; y < kShown; y += 23.0f)
        EXPECT_NEAR(vAt(flipped, 25, y), vAt(plain, 25, kShown - y), 1e-4f) << y;
}

TEST_F(SpriteWrap, ClampedTexturesKeepOneQuadAndTheDrawCallsCarryEveryPiece) {
    sprite->setTextureRect(Rect(0, kTexH / 2, kTexW, kShown));
    texture->setWrap(Texture2D::Wrap::Clamp);
    std::vector<Vertex> quads;
    sprite->computeQuads(AffineTransform::IDENTITY, quads);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_GT(quads[0].v, 1.0f) << "a clamped rectangle runs past the edge unchanged";

    Renderer renderer(Renderer::Mode::Headless);
    ASSERT_TRUE(renderer.init());
    renderer.setVisibleRect(Vec2(0, 0), Size(1280, 720));
    Node* scene = Node::create();
    scene->retain();
    scene->addChild(sprite);
    for (auto [wrap, vertices] :
         {std::pair{Texture2D::Wrap::Clamp, 4}, std::pair{Texture2D::Wrap::Repeat, 8}}) {
        texture->setWrap(wrap);
        renderer.drawFrame(scene);
        ASSERT_EQ(renderer.getDrawCallCount(), 1);
        EXPECT_EQ(renderer.getDrawCalls()[0].vertexCount, vertices);
    }
    scene->release();
}

}  // namespace
