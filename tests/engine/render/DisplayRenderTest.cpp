// Rendering with a real GL context (Xvfb or SDL's offscreen driver): shader builds, pixels read
// back, draw-call counts, the rebuild after a lost context, render textures saved as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GLRendererTest.h"
#include "GLTestContext.h"
#include "RenderTestSupport.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Node.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/MergedProgram.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

constexpr int kSize = 64;

uint8_t channel(uint32_t rgba, int shift) {
    return static_cast<uint8_t>(rgba >> shift);
}

// Expects the pixel (x, y from the top) to be within 2 of the colour in every channel.
void expectPixel(const Image& image, int x, int y, uint32_t rgba) {
    uint32_t got = image.getPixel(x, y);
    for (int shift : {24, 16, 8, 0}) {
        EXPECT_NEAR(channel(got, shift), channel(rgba, shift), 2)
            << "pixel " << x << "," << y << " got " << std::hex << got << " want " << rgba;
    }
}

class DisplayRender : public enginetest::GLRendererTest {
protected:
    // A sprite of a w × h texture whose top half is `top` and bottom half `bottom`.
    Sprite* twoToneSprite(int w, int h, uint32_t top, uint32_t bottom) {
        Image image;
        image.initBlank(w, h);
        for (int y = 0; y < h; ++y) {
            uint32_t c = y < h / 2 ? top : bottom;
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image.getData() + (y * w + x) * 4;
                p[0] = channel(c, 24);
                p[1] = channel(c, 16);
                p[2] = channel(c, 8);
                p[3] = channel(c, 0);
            }
        }
        Texture2D* texture = Texture2D::createWithImage(image, true);
        texture->setAliasTexParameters();
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        return sprite;
    }

    enginetest::TempDir dir;
};

TEST_F(DisplayRender, EffectProgramsCompileAndLink) {
    const char* fragments[] = {EffectShaders::roll_ball_fsh,
                               EffectShaders::ball_thumb_fsh,
                               EffectShaders::blur_fsh,
                               EffectShaders::blur_plus_fsh,
                               StandardShaders::positionTextureColorFrag,
                               StandardShaders::positionColorFrag};
    for (const char* fragment : fragments) {
        ShaderProgram* program =
            ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert, fragment);
        EXPECT_TRUE(program->isLinked()) << program->getErrorLog() << "\non " << context.version();
    }
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    for (const char* uniform : {"rotate", "light", "brightness", "radius"}) {
        EXPECT_GE(roll->getUniformLocation(uniform), 0) << uniform;
    }
}

TEST_F(DisplayRender, BrokenProgramKeepsTheLogAndFallsBackToThePlainSprite) {
    testing::internal::CaptureStderr();
    ShaderProgram* broken = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                             "void main() { nonsense; }");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(broken->isLinked());
    EXPECT_NE(broken->getErrorLog().find("fragment shader"), std::string::npos) << broken->getErrorLog();
    // The driver's own message reaches the log.
    EXPECT_FALSE(broken->getErrorLog().empty());
    EXPECT_NE(log.find(broken->getErrorLog()), std::string::npos) << log;

    Node* scene = Node::create();
    Sprite* sprite = twoToneSprite(16, 16, 0xff0000ff, 0xff0000ff);
    sprite->setPosition(Vec2(8, 8));
    sprite->setProgram(broken);
    scene->addChild(sprite);
    Image image = frame(scene);
    expectPixel(image, 16, kSize - 16, 0xff0000ff);
}

TEST_F(DisplayRender, DrawnSpriteAppearsUprightAtItsPosition) {
    Node* scene = Node::create();
    Sprite* sprite = twoToneSprite(16, 16, 0xff0000ff, 0x0000ffff);
    sprite->setPosition(Vec2(10, 20));
    scene->addChild(sprite);
    Image image = frame(scene);
    // Design y is up, image rows run down: the sprite spans rows 64-36 .. 64-20.
    expectPixel(image, 18, kSize - 33, 0xff0000ff);  // top half red
    expectPixel(image, 18, kSize - 23, 0x0000ffff);  // bottom half blue
    expectPixel(image, 5, kSize - 25, 0x000000ff);   // left of it: clear colour
    expectPixel(image, 30, kSize - 25, 0x000000ff);  // right of it

    // Opacity and colour tint reach the pixels (straight alpha over black).
    sprite->setOpacity(128);
    sprite->setColor(Color3B(255, 255, 0));
    image = frame(scene);
    expectPixel(image, 18, kSize - 33, 0x800000ff);
    expectPixel(image, 18, kSize - 23, 0x000000ff);
}

// A picture asked for at once while its background load is under way comes from that load: a
// deferred request stays deferred (its pixels are read when first drawn), a decoding one is not
// decoded a second time, and the load's callbacks still run once, at the next pump.
TEST_F(DisplayRender, ASynchronousRequestJoinsTheBackgroundLoad) {
    TextureCache& cache = TextureCache::getInstance();
    const std::string later = enginetest::writeSolidPng(dir.file("later.png"), 8, 8, 0x00ff00ff);
    const std::string now = enginetest::writeSolidPng(dir.file("now.png"), 8, 8, 0xff0000ff);
    std::vector<Texture2D*> called;
    cache.addImageAsync(now, [&](Texture2D* t) { called.push_back(t); });
    cache.addImageAsync(
        later, [&](Texture2D* t) { called.push_back(t); }, true);

    Texture2D* deferred = cache.addImage(later);
    Texture2D* decoded = cache.addImage(now);
    ASSERT_NE(deferred, nullptr);
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(deferred->isDeferred()) << "the deferred request was decoded at once";
    EXPECT_EQ(deferred->getPixelsWide(), 8);
    EXPECT_FALSE(decoded->isDeferred());
    EXPECT_TRUE(called.empty()) << "callbacks run only inside pump";
    cache.pump();
    ASSERT_EQ(called.size(), 2u);
    EXPECT_NE(std::find(called.begin(), called.end(), deferred), called.end());
    EXPECT_NE(std::find(called.begin(), called.end(), decoded), called.end());
    EXPECT_EQ(cache.getPendingCount(), 0);

    Node* scene = Node::create();
    for (Texture2D* texture : {deferred, decoded}) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(texture == deferred ? 10.0f : 30.0f, 10.0f));
        scene->addChild(sprite);
    }
    Image image = frame(scene);
    EXPECT_FALSE(deferred->isDeferred());
    expectPixel(image, 14, kSize - 14, 0x00ff00ff);
    expectPixel(image, 34, kSize - 14, 0xff0000ff);
    cache.shutdown();
}

TEST_F(DisplayRender, ClipBoxesCutTheGeometryAndKeepThePictureInPlace) {
    Node* scene = Node::create();
    Sprite* sprite = twoToneSprite(16, 16, 0xff0000ff, 0x0000ffff);
    sprite->setPosition(Vec2(10, 20));  // spans x 10-26, y 20-36: blue below y 28, red above
    scene->addChild(sprite);
    const auto clippedFrame = [&](std::initializer_list<Rect> boxes) {
        renderer->beginFrame();
        for (const Rect& b : boxes) renderer->pushClip(b.getMinX(), b.getMinY(), b.getMaxX(), b.getMaxY());
        renderer->renderScene(scene);
        for (size_t i = 0; i < boxes.size(); ++i) renderer->popClip();
        renderer->endFrame();
        Image image;
        EXPECT_TRUE(renderer->readPixels(image));
        return image;
    };
    // Rows of the image run down from design y = 64.
    Image image = clippedFrame({Rect(14, 24, 26, 8)});
    expectPixel(image, 18, kSize - 31, 0xff0000ff);  // inside, upper half: still red
    expectPixel(image, 18, kSize - 27, 0x0000ffff);  // inside, lower half: still blue
    expectPixel(image, 12, kSize - 27, 0x000000ff);  // left of the box
    expectPixel(image, 18, kSize - 34, 0x000000ff);  // above the box
    expectPixel(image, 18, kSize - 22, 0x000000ff);  // below the box

    // Nested boxes intersect; popping restores the outer one; a box missing the sprite draws nothing.
    image = clippedFrame({Rect(14, 24, 26, 8), Rect(0, 0, 64, 27)});
    expectPixel(image, 18, kSize - 31, 0x000000ff);
    expectPixel(image, 18, kSize - 26, 0x0000ffff);
    image = clippedFrame({Rect(40, 40, 10, 10)});
    expectPixel(image, 18, kSize - 27, 0x000000ff);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    // Without a box the whole sprite is back.
    image = frame(scene);
    expectPixel(image, 12, kSize - 22, 0x0000ffff);
}

TEST_F(DisplayRender, RepeatingTextureRollsThePictureRoundItsEdge) {
    Node* scene = Node::create();
    Sprite* sprite = twoToneSprite(16, 16, 0xff0000ff, 0x0000ffff);
    sprite->getTexture()->setWrap(Texture2D::Wrap::Repeat);
    sprite->setTextureRect(Rect(0, -8, 16, 16));  // rolled by half the height
    sprite->setPosition(Vec2(10, 20));
    scene->addChild(sprite);
    Image image = frame(scene);
    // The bottom half of the picture comes round to the top; no edge row is stretched.
    expectPixel(image, 18, kSize - 33, 0x0000ffff);
    expectPixel(image, 18, kSize - 23, 0xff0000ff);
}

TEST_F(DisplayRender, DrawCallsFollowTextureProgramAndStateRuns) {
    Node* scene = Node::create();
    Sprite* first = twoToneSprite(4, 4, 0xffffffff, 0xffffffff);
    Texture2D* shared = first->getTexture();
    scene->addChild(first);
    for (int i = 0; i < 9; ++i) scene->addChild(Sprite::createWithTexture(shared));
    renderer->drawFrame(scene);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);

    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    Sprite* a = Sprite::createWithTexture(shared);
    Sprite* b = Sprite::createWithTexture(shared);
    a->setProgramState(ProgramState::create(roll));
    b->setProgramState(ProgramState::create(roll));
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(Sprite::createWithTexture(shared));
    renderer->drawFrame(scene);
    // 10 plain, one per ball state, then plain again.
    EXPECT_EQ(renderer->getDrawCallCount(), 4);
    EXPECT_EQ(renderer->getDrawCalls()[0].indexCount, 60);
}

TEST_F(DisplayRender, BallRollShowsALitDiscWithTransparentCorners) {
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    ASSERT_TRUE(roll->isLinked()) << roll->getErrorLog();
    Node* scene = Node::create();
    Sprite* ball = twoToneSprite(32, 32, 0x808080ff, 0x808080ff);
    ball->setPosition(Vec2(16, 16));
    ProgramState* state = ProgramState::create(roll);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    state->setUniformMat4("rotate", identity);
    state->setUniformVec3("light", 0, 0, 1);
    state->setUniformFloat("brightness", 0.5f);
    state->setUniformFloat("radius", 16);
    ball->setProgramState(state);
    scene->addChild(ball);
    Image image = frame(scene);
    // Centre: grey × (0.65 + 0.33 + 1/5) × 0.5 = 0.5 × 1.18 × 0.5 ≈ 0.295 → 75.
    expectPixel(image, 32, 32, 0x4b4b4bff);
    // Corner of the quad lies outside the disc: clear colour.
    expectPixel(image, 17, kSize - 17, 0x000000ff);
}

TEST_F(DisplayRender, ThumbnailAddsItsHighlightTextureFromASecondUnit) {
    ShaderProgram* thumb = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                            EffectShaders::ball_thumb_fsh);
    ASSERT_TRUE(thumb->isLinked()) << thumb->getErrorLog();
    Node* scene = Node::create();
    Sprite* ball = twoToneSprite(32, 32, 0x808080ff, 0x808080ff);
    ball->setPosition(Vec2(16, 16));
    ProgramState* state = ProgramState::create(thumb);
    state->setUniformTexture("u_texture1", twoToneSprite(4, 4, 0x33000000, 0x33000000)->getTexture());
    ball->setProgramState(state);
    scene->addChild(ball);
    Image image = frame(scene);
    // Centre: 0.5 × (0.9 × n·light + 0.3) × 0.9 with n·light = 1/√1.5 (the pixel centre sits half a
    // texel off, hence the wider margin), plus exactly the highlight's 0.2 red.
    const float lit = 0.502f * (0.9f / std::sqrt(1.5f) + 0.3f) * 0.9f * 255;
    const uint32_t centre = image.getPixel(32, 32);
    EXPECT_NEAR(channel(centre, 16), lit, 4);
    EXPECT_EQ(channel(centre, 8), channel(centre, 16));
    EXPECT_NEAR(channel(centre, 24) - channel(centre, 16), 51, 2);
}

TEST_F(DisplayRender, LostContextRebuildsEverythingBeforeTheEvent) {
    Node* scene = Node::create();
    Sprite* sprite = twoToneSprite(16, 16, 0x00ff00ff, 0x00ff00ff);
    sprite->setPosition(Vec2(20, 20));
    scene->addChild(sprite);
    std::string png = enginetest::writeSolidPng(dir.file("file.png"), 8, 8, 0xffff00ff);
    Sprite* fromFile = Sprite::create(png);
    ASSERT_NE(fromFile, nullptr);
    fromFile->setPosition(Vec2(50, 50));
    scene->addChild(fromFile);
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    roll->retain();
    const int generation = roll->getGeneration();
    Image before = frame(scene);

    int events = 0;
    bool readyAtEvent = false;
    auto* listener = EventListenerCustom::create(Renderer::kEventRendererRecreated, [&](EventCustom*) {
        ++events;
        readyAtEvent = sprite->getTexture()->getName() != 0 && fromFile->getTexture()->getName() != 0 &&
                       roll->isLinked() && roll->getGeneration() == generation + 1;
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    renderer->simulateContextLoss();
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(readyAtEvent);

    Image after = frame(scene);
    expectPixel(after, 28, kSize - 28, 0x00ff00ff);
    expectPixel(after, 50, kSize - 50, 0xffff00ff);
    EXPECT_EQ(before.getPixel(28, kSize - 28), after.getPixel(28, kSize - 28));
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    roll->release();
}

TEST_F(DisplayRender, RenderTextureDrawsSavesAndShowsUpright) {
    RenderTexture* target = RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    Sprite* sprite = twoToneSprite(32, 32, 0xff0000ff, 0x0000ff80);
    target->beginWithClear(0, 0, 0, 0);
    target->renderNode(sprite);
    target->end();

    Image pixels;
    ASSERT_TRUE(target->newImage(pixels));
    expectPixel(pixels, 16, 4, 0xff0000ff);
    // Half-transparent blue survives as straight alpha.
    expectPixel(pixels, 16, 28, 0x0000ff80);

    std::string path = dir.file("shot.png");
    ASSERT_TRUE(target->saveToFile(path));
    Image saved;
    ASSERT_TRUE(saved.initWithFile(path));
    EXPECT_EQ(saved.getWidth(), 32);
    expectPixel(saved, 16, 4, 0xff0000ff);
    expectPixel(saved, 16, 28, 0x0000ff80);

    // Shown on screen through its sprite, the picture is the right way up.
    Node* scene = Node::create();
    target->setPosition(Vec2(0, 0));
    scene->addChild(target);
    Image screen = frame(scene);
    expectPixel(screen, 16, kSize - 28, 0xff0000ff);
    EXPECT_GT(channel(screen.getPixel(16, kSize - 4), 8), 100) << "blue half at the bottom";
}

TEST(DisplayRenderEs, EffectProgramsCompileUnderGlslEs) {
    enginetest::GLTestContext es(16, 16, true);
    ASSERT_TRUE(es.ok()) << es.error();
    ASSERT_NE(es.version().find("OpenGL ES"), std::string::npos) << es.version();
    GraphicsResource::setDeviceAvailable(true);
    for (const char* fragment :
         {EffectShaders::roll_ball_fsh, EffectShaders::ball_thumb_fsh, EffectShaders::blur_fsh,
          EffectShaders::blur_plus_fsh, StandardShaders::positionTextureColorFrag,
          StandardShaders::positionColorFrag}) {
        ShaderProgram* program =
            ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert, fragment);
        EXPECT_TRUE(program->isLinked()) << program->getErrorLog();
    }
    // The merged variant of the ball program builds under GLSL ES too.
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    testing::internal::CaptureStderr();
    std::unique_ptr<MergedProgram> merged = MergedProgram::create(roll);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(merged, nullptr) << log;
    EXPECT_TRUE(merged->isUsable());
    merged.reset();
    GraphicsResource::setDeviceAvailable(false);
}

}  // namespace

// Sprites of a mergeable program share one call and look exactly as when drawn one by one.
TEST_F(DisplayRender, MergedBallsMatchBallsDrawnOneByOne) {
    ShaderProgram* roll = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                           EffectShaders::roll_ball_fsh);
    ASSERT_TRUE(roll->isLinked()) << roll->getErrorLog();
    Node* scene = Node::create();
    // Four balls, three pictures (two share one), each turned its own way and lit differently;
    // one of them leaves "bgcolor" unset.
    const uint32_t tops[3] = {0xff2020ff, 0x20ff20ff, 0x2020ffff};
    Sprite* pictures[3];
    for (int i = 0; i < 3; ++i) pictures[i] = twoToneSprite(16, 16, tops[i], 0xffffffff);
    for (int i = 0; i < 4; ++i) {
        Sprite* ball = Sprite::createWithTexture(pictures[i % 3]->getTexture());
        ball->setPosition(Vec2(8.0f + 16 * i, 8.0f + 12 * i));
        ProgramState* state = ProgramState::create(roll);
        const float c = std::cos(0.7f * i), s = std::sin(0.7f * i);
        const float turn[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
        state->setUniformMat4("rotate", turn);
        state->setUniformVec3("light", 0.2f * i, -0.3f, 0.9f);
        state->setUniformFloat("brightness", 0.6f + 0.1f * i);
        state->setUniformFloat("radius", 8);
        if (i != 2) state->setUniformVec4("bgcolor", 0.1f, 0.2f, 0.3f, 1.0f);
        ball->setProgramState(state);
        scene->addChild(ball);
    }
    // Drawn after the run: the first merged run also readies the lone-ball program over no pixel,
    // and what comes next must still be drawn in full.
    Sprite* after = twoToneSprite(10, 10, 0xffff00ff, 0xffff00ff);
    after->setPosition(Vec2(50, 4));  // anchored at its corner: pixels 50-59 across, rows 50-59
    scene->addChild(after);
    Image single = frame(scene);
    EXPECT_EQ(renderer->getDrawCallCount(), 5);

    roll->setStatesMergeable(true);
    Image merged = frame(scene);
    ASSERT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(renderer->getDrawCalls()[0].stateCount, 4);
    expectPixel(merged, 55, 55, 0xffff00ff);
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint32_t a = single.getPixel(x, y), b = merged.getPixel(x, y);
            for (int shift = 8; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) >
                    1)
                    ++differing;
        }
    EXPECT_EQ(differing, 0);
    // Not all black: the balls were really drawn.
    EXPECT_NE(merged.getPixel(8, kSize - 8), 0x000000ffu);

    // After a lost context the merged variant is built again and still draws.
    renderer->simulateContextLoss();
    Image rebuilt = frame(scene);
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(rebuilt.getPixel(8, kSize - 8), merged.getPixel(8, kSize - 8));
}

// A texture and a program that outlive their renderer and context (or were made headless) work
// under the next ones: the old renderer lets go of their GL objects, the new one builds them.
TEST(DisplayRenderContexts, ObjectsFromAnEarlierContextOrHeadlessDrawUnderTheNext) {
    Director::getInstance()->reset();
    GraphicsResource::setDeviceAvailable(false);
    Image picture;
    picture.initBlank(4, 4);
    for (size_t i = 0; i < picture.getDataSize(); i += 4) {
        picture.getData()[i] = 40;
        picture.getData()[i + 1] = 200;
        picture.getData()[i + 3] = 255;
    }
    Texture2D* headless = Texture2D::createWithImage(picture, true);
    headless->retain();
    ShaderProgram* early = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                            StandardShaders::positionTextureColorFrag);
    early->retain();
    Texture2D* fromFirst = nullptr;
    for (int round = 0; round < 2; ++round) {
        enginetest::GLTestContext context(kSize, kSize);
        ASSERT_TRUE(context.ok()) << context.error();
        auto renderer = std::make_unique<Renderer>(Renderer::Mode::OpenGL);
        ASSERT_TRUE(renderer->init());
        renderer->setFramebufferSize(kSize, kSize);
        renderer->setVisibleRect(Vec2(0, 0), Size(kSize, kSize));
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        EXPECT_TRUE(early->isLinked()) << round;
        if (round == 0) {
            fromFirst = Texture2D::createWithImage(picture, true);
            fromFirst->retain();
        }
        Node* scene = Node::create();
        for (Texture2D* texture : {headless, fromFirst}) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setAnchorPoint(Vec2(0, 0));
            sprite->setScale(8.0f);
            sprite->setPosition(Vec2(texture == headless ? 0.0f : 32.0f, 0.0f));
            sprite->setProgram(early);
            scene->addChild(sprite);
        }
        renderer->drawFrame(scene);
        Image image;
        ASSERT_TRUE(renderer->readPixels(image));
        expectPixel(image, 16, kSize - 16, 0x28c800ff);
        expectPixel(image, 48, kSize - 16, 0x28c800ff);
        renderer.reset();
    }
    headless->release();
    fromFirst->release();
    early->release();
    Director::getInstance()->reset();
}

// Frames that change in places draw only those places, over what the last frame left; the
// picture must be exactly what drawing the whole frame gives. An opaque picture drawn without
// blending must look as it does blended.
TEST_F(DisplayRender, PartialAndSkippedFramesShowWhatAWholeFrameShows) {
    Node* scene = Node::create();
    Sprite* back = twoToneSprite(kSize, kSize, 0x406080ff, 0x804020ff);
    scene->addChild(back);
    Sprite* moving = twoToneSprite(6, 6, 0xffff00ff, 0x00ffffff);
    moving->setPosition(Vec2(2, 2));
    scene->addChild(moving);
    Sprite* pulsing = twoToneSprite(6, 6, 0xff00ffff, 0xffffffff);
    pulsing->setPosition(Vec2(50, 50));
    scene->addChild(pulsing);
    // A large translucent layer over everything (as a dialog's dimming).
    Sprite* veil = twoToneSprite(20, 20, 0x00000080, 0x00000080);
    veil->setPosition(Vec2(20, 20));
    scene->addChild(veil);
    // A still mark in a corner no change reaches.
    Sprite* still = twoToneSprite(4, 4, 0x00ff00ff, 0x00ff00ff);
    still->setPosition(Vec2(kSize - 6, 2));
    scene->addChild(still);

    renderer->setMeasuring(true);
    ASSERT_TRUE(renderer->drawFrameIfChanged(scene));
    EXPECT_FALSE(renderer->drawFrameIfChanged(scene)) << "nothing changed";
    int partial = 0;
    for (int i = 0; i < 12; ++i) {
        moving->setPosition(Vec2(3.0f + i, 2.0f + (i % 3)));
        pulsing->setOpacity(static_cast<uint8_t>(240 - 15 * i));
        ASSERT_TRUE(renderer->drawFrameIfChanged(scene)) << "frame " << i;
        if (renderer->getWork().pixels < 0.5 * kSize * kSize) ++partial;
    }
    EXPECT_GE(partial, 8) << "the frames after the driver check draw only the changed places";
    // Only the pulsing mark changes: the calls that lie outside its area are not sent at all.
    pulsing->setOpacity(100);
    ASSERT_TRUE(renderer->drawFrameIfChanged(scene));
    EXPECT_EQ(renderer->getDrawCallCount(), 5);
    EXPECT_EQ(renderer->getGLDrawCount(), 2) << "the background under the mark, and the mark";
    Image shown;
    ASSERT_TRUE(renderer->readPixels(shown));
    Image whole = frame(scene);
    ASSERT_EQ(shown.getDataSize(), whole.getDataSize());
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (shown.getPixel(x, y) != whole.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    // The opaque background, drawn without blending, still shows its own colours.
    expectPixel(whole, 40, 5, 0x406080ff);
    expectPixel(whole, 40, kSize - 5, 0x804020ff);
}

namespace {

// A still backdrop (two layers) under a large picture that changes every frame and a mark after
// it: once the backdrop has stayed the same long enough it is copied, not drawn again, and the
// screen still shows exactly what a whole frame shows; a change of the backdrop is drawn at once.
TEST_F(DisplayRender, AStillBackdropUnderALargeChangingPictureIsCopiedAndStaysExact) {
    Node* scene = Node::create();
    Sprite* back = twoToneSprite(kSize, kSize, 0x406080ff, 0x804020ff);
    scene->addChild(back);
    Sprite* veil = twoToneSprite(kSize, kSize, 0x00000060, 0x20000090);
    scene->addChild(veil);
    Sprite* rays = twoToneSprite(40, 40, 0xffff0080, 0x00ffff40);
    rays->setAnchorPoint(Vec2(0.5f, 0.5f));
    rays->setPosition(Vec2(32, 32));
    scene->addChild(rays);
    Sprite* mark = twoToneSprite(6, 6, 0xff00ffff, 0xffffffff);
    mark->setPosition(Vec2(2, 50));
    scene->addChild(mark);

    auto exactAsWhole = [&](const char* when) {
        Image shown;
        ASSERT_TRUE(renderer->readPixels(shown));
        Image whole = frame(scene);
        int differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (shown.getPixel(x, y) != whole.getPixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << when;
    };
    renderer->setMeasuring(true);
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 60; ++i) {
        rays->setRotation(7.0f * i);
        ASSERT_TRUE(renderer->drawFrameIfChanged(scene)) << "frame " << i;
        if (i == 5) early = renderer->getWork().pixels;
        if (i == 59) late = renderer->getWork().pixels;
    }
    EXPECT_LT(late, early - 0.5 * kSize * kSize) << "the two backdrop layers became one copy";
    exactAsWhole("with the backdrop copied");

    back->setPosition(Vec2(1, 0));
    rays->setRotation(3.0f);
    ASSERT_TRUE(renderer->drawFrameIfChanged(scene));
    exactAsWhole("after the backdrop moved");
    for (int i = 0; i < 40; ++i) {
        rays->setRotation(5.0f * i);
        mark->setOpacity(static_cast<uint8_t>(100 + i));
        ASSERT_TRUE(renderer->drawFrameIfChanged(scene));
    }
    exactAsWhole("copied again");
    renderer->simulateContextLoss();
    rays->setRotation(1.0f);
    ASSERT_TRUE(renderer->drawFrameIfChanged(scene));
    exactAsWhole("after a lost context");
}

}  // namespace
