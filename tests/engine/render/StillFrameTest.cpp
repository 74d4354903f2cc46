// Still screens: a frame that would draw what the last one drew is skipped, every kind of change
// draws again, and the changed places are found (headless; the GL side is in DisplayStillFrame).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HeadlessSceneTest.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

Texture2D* texture(int w, int h) {
    Image image;
    image.initBlank(w, h);
    return Texture2D::createWithImage(image, false);
}

class StillFrame : public enginetest::HeadlessSceneTest {
protected:
    void SetUp() override {
        HeadlessSceneTest::SetUp();
        picture = texture(16, 16);
        picture->retain();
        other = texture(16, 16);
        other->retain();
        for (int i = 0; i < 3; ++i) {
            Sprite* s = Sprite::createWithTexture(picture);
            s->setPosition(Vec2(100.0f + 200.0f * i, 100.0f));
            scene->addChild(s);
            sprites.push_back(s);
        }
    }
    void TearDown() override {
        picture->release();
        other->release();
        HeadlessSceneTest::TearDown();
    }
    bool frame() { return renderer.drawFrameIfChanged(scene); }

    Texture2D* picture = nullptr;
    Texture2D* other = nullptr;
    std::vector<Sprite*> sprites;
};

TEST_F(StillFrame, AStillSceneIsDrawnOnceThenSkippedWithItsCountsKept) {
    EXPECT_TRUE(frame()) << "the first frame is always drawn";
    const uint64_t drawn = renderer.getFramesDrawn();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame()) << "frame " << i;
    EXPECT_EQ(renderer.getFramesDrawn(), drawn) << "skipped frames draw nothing";
    EXPECT_EQ(renderer.getDrawCallCount(), 1) << "the counters still describe the frame";
    // A frame drawn directly (a screenshot) leaves the next one to be drawn again.
    renderer.drawFrame(scene);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
}

TEST_F(StillFrame, EveryKindOfChangeDrawsTheNextFrame) {
    ShaderProgram* program = ShaderProgram::createWithSources(StandardShaders::positionTextureColorVert,
                                                              StandardShaders::positionTextureColorFrag);
    ProgramState* state = ProgramState::create(program);
    state->setUniformFloat("u_amount", 0.5f);
    sprites[2]->setProgramState(state);
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"moved", [&] { sprites[0]->setPosition(Vec2(101.0f, 100.0f)); }},
        {"rotated", [&] { sprites[0]->setRotation(10.0f); }},
        {"scaled", [&] { sprites[1]->setScale(1.5f); }},
        {"hidden", [&] { sprites[1]->setVisible(false); }},
        {"shown", [&] { sprites[1]->setVisible(true); }},
        {"faded", [&] { sprites[0]->setOpacity(128); }},
        {"tinted", [&] { sprites[0]->setColor(Color3B(255, 0, 0)); }},
        {"re-textured", [&] { sprites[1]->setTexture(other); }},
        {"added", [&] { scene->addChild(Sprite::createWithTexture(picture)); }},
        {"removed", [&] { sprites[0]->removeFromParent(); }},
        {"a uniform's value", [&] { state->setUniformFloat("u_amount", 0.75f); }},
        {"pixels uploaded", [&] { Renderer::noteContentChanged(); }},
        {"redraw asked for", [&] { renderer.requestRedraw(); }},
        {"resized", [&] { renderer.setFramebufferSize(1024, 576); }},
        {"visible area", [&] { renderer.setVisibleRect(Vec2(0, 10), Size(1280, 700)); }},
    };
    ASSERT_TRUE(frame());
    ASSERT_FALSE(frame());
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_TRUE(frame()) << name;
        EXPECT_FALSE(frame()) << name << ": once drawn, the scene is still again";
    }
    state->setUniformFloat("u_amount", 0.75f);
    EXPECT_FALSE(frame()) << "the same uniform value again changes nothing";
    sprites[1]->setPosition(sprites[1]->getPosition());
    EXPECT_FALSE(frame()) << "the same position again changes nothing";
}

TEST_F(StillFrame, ARunningActionDrawsEveryFrameUntilItEnds) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* running = Scene::create();
    Sprite* moving = Sprite::createWithTexture(picture);
    running->addChild(moving);
    director->runWithScene(running);
    moving->runAction(MoveBy::create(0.1f, Vec2(60.0f, 0.0f)));
    ASSERT_TRUE(renderer.drawFrameIfChanged(running));
    int drawn = 0;
    for (int i = 0; i < 12; ++i) {
        director->mainLoop(1.0f / 60.0f);
        drawn += renderer.drawFrameIfChanged(running) ? 1 : 0;
    }
    EXPECT_GE(drawn, 5) << "every frame of the move is drawn";
    EXPECT_LE(drawn, 7) << "and the frames after it are not";
    director->reset();
}

TEST_F(StillFrame, InputDrawsTheNextFrameThroughThePlatform) {
    std::unique_ptr<Platform> platform = Platform::createHeadless();
    Renderer* headless = platform->getRenderer();
    ASSERT_NE(headless, nullptr);
    headless->setVisibleRect(Vec2(0, 0), Size(1280, 720));
    ASSERT_TRUE(headless->drawFrameIfChanged(scene));
    ASSERT_FALSE(headless->drawFrameIfChanged(scene));
    platform->keyPress('a');
    EXPECT_TRUE(headless->drawFrameIfChanged(scene)) << "a key";
    EXPECT_FALSE(headless->drawFrameIfChanged(scene));
    platform->touchDown(Vec2(10, 10));
    EXPECT_TRUE(headless->drawFrameIfChanged(scene)) << "a touch";
    platform->touchUp(Vec2(10, 10));
    Director::getInstance()->reset();
}

// The recorder of what frames draw: one call per sprite of its own texture.
class Damage : public ::testing::Test {
protected:
    void frame(const std::vector<Vec2>& places) {
        damage.begin();
        for (const Vec2& p : places) {
            std::vector<Vertex> quad;
            for (int i = 0; i < 4; ++i)
                quad.push_back(
                    Vertex{p.x + (i % 2) * 10.0f, p.y + (i / 2) * 10.0f, 255, 255, 255, 255, 0, 0});
            DrawState state;
            state.texture = reinterpret_cast<Texture2D*>(&damage);  // only compared, never used
            damage.record(state, quad, {0, 1, 2, 2, 1, 3}, {}, {}, {});
        }
    }
    // The places as one batch: one call of quads, as sprites of one atlas make it.
    void batch(const std::vector<Vec2>& places) {
        damage.begin();
        std::vector<Vertex> quads;
        std::vector<uint16_t> indices;
        for (const Vec2& p : places) {
            const uint16_t base = static_cast<uint16_t>(quads.size());
            for (int i = 0; i < 4; ++i)
                quads.push_back(
                    Vertex{p.x + (i % 2) * 10.0f, p.y + (i / 2) * 10.0f, 255, 255, 255, 255, 0, 0});
            for (uint16_t i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(base + i));
        }
        DrawState state;
        state.texture = reinterpret_cast<Texture2D*>(&damage);
        damage.record(state, quads, indices, {}, {}, {});
    }
    FrameDamage damage;
};

TEST_F(Damage, FindsEachChangedPlaceApartAndNothingInAStillFrame) {
    frame({Vec2(0, 0), Vec2(500, 500), Vec2(1000, 0)});
    EXPECT_EQ(damage.compare().kind, FrameDamage::Kind::Full) << "nothing to compare the first frame with";
    damage.commit();

    frame({Vec2(0, 0), Vec2(500, 500), Vec2(1000, 0)});
    EXPECT_EQ(damage.compare().kind, FrameDamage::Kind::None);
    damage.commit();

    frame({Vec2(0, 4), Vec2(500, 500), Vec2(1000, 3)});
    FrameDamage::Result two = damage.compare();
    ASSERT_EQ(two.kind, FrameDamage::Kind::Area);
    ASSERT_EQ(two.areaCount, 2) << "two corners, not the screen between them";
    float xs[2] = {two.areas[0].minX, two.areas[1].minX};
    std::sort(xs, xs + 2);
    EXPECT_FLOAT_EQ(xs[0], 0.0f);
    EXPECT_FLOAT_EQ(xs[1], 1000.0f);
    for (const FrameDamage::Box& box : {two.areas[0], two.areas[1]}) {
        EXPECT_FLOAT_EQ(box.minY, 0.0f) << "the old place";
        EXPECT_GE(box.maxY, 13.0f) << "and the new one";
    }
    damage.commit();

    frame({Vec2(0, 4), Vec2(500, 500)});
    EXPECT_EQ(damage.compare().kind, FrameDamage::Kind::Full) << "the calls no longer line up";
    damage.commit();
    damage.invalidate();
    frame({Vec2(0, 4), Vec2(500, 500)});
    EXPECT_EQ(damage.compare().kind, FrameDamage::Kind::Full) << "invalidated";
}

TEST_F(Damage, CountsTheLeadingCallsThatStayedTheSame) {
    frame({Vec2(0, 0), Vec2(500, 500), Vec2(1000, 0)});
    EXPECT_EQ(damage.compare().unchangedCalls, 0u) << "nothing to compare with";
    damage.commit();
    const struct {
        std::vector<Vec2> places;
        size_t unchanged;
    } cases[] = {
        {{Vec2(0, 0), Vec2(500, 500), Vec2(1000, 0)}, 3},
        {{Vec2(0, 0), Vec2(500, 500), Vec2(1000, 9)}, 2},
        {{Vec2(0, 0), Vec2(501, 500), Vec2(1000, 0)}, 1},
        {{Vec2(0, 0), Vec2(500, 500)}, 2},  // a call fewer: the ones before it still count
        {{Vec2(7, 0), Vec2(500, 500), Vec2(1000, 0)}, 0},
    };
    for (const auto& c : cases) {
        frame(c.places);
        EXPECT_EQ(damage.compare().unchangedCalls, c.unchanged) << c.places.size() << " " << c.unchanged;
        damage.begin();  // not committed: each case against the same last frame
    }
    frame({Vec2(0, 0), Vec2(500, 500), Vec2(1000, 0)});
    damage.recordOffscreen();
    EXPECT_EQ(damage.compare().unchangedCalls, 0u) << "drawn off the screen: nothing is trusted";
}

TEST_F(Damage, ManyScatteredChangesJoinIntoABoundedNumberOfAreas) {
    std::vector<Vec2> places;
    for (int i = 0; i < 20; ++i) places.push_back(Vec2(60.0f * i, 30.0f * (i % 3)));
    frame(places);
    damage.commit();
    for (Vec2& p : places) p.x += 2.0f;
    frame(places);
    FrameDamage::Result result = damage.compare();
    ASSERT_EQ(result.kind, FrameDamage::Kind::Area);
    EXPECT_LE(result.areaCount, FrameDamage::kMaxAreas);
    // Every moved sprite lies inside some area, at its old and new place.
    for (const Vec2& p : places) {
        bool inside = false;
        for (int i = 0; i < result.areaCount; ++i) {
            const FrameDamage::Box& b = result.areas[i];
            inside |= b.minX <= p.x - 2.0f && b.maxX >= p.x + 10.0f && b.minY <= p.y && b.maxY >= p.y + 10.0f;
        }
        EXPECT_TRUE(inside) << p.x << "," << p.y;
    }
}

// A blinking sprite of a batch changes the batch's length; the sprites before and after it are
// drawn as before, so only its own place is redrawn, not the box of the whole batch.
TEST_F(Damage, ASpriteShownOrHiddenInABatchIsItsOwnArea) {
    const std::vector<Vec2> shown = {Vec2(0, 0), Vec2(300, 300), Vec2(600, 0), Vec2(900, 600)};
    const struct {
        const char* what;
        std::vector<Vec2> before, after;
    } cases[] = {
        {"shown in the middle", {shown[0], shown[1], shown[3]}, shown},
        {"hidden in the middle", shown, {shown[0], shown[2], shown[3]}},
        {"hidden at the end", shown, {shown[0], shown[1], shown[2]}},
        {"shown at the start", {shown[1], shown[2], shown[3]}, shown},
    };
    for (const auto& c : cases) {
        damage.invalidate();
        batch(c.before);
        damage.commit();
        batch(c.after);
        const FrameDamage::Result result = damage.compare();
        ASSERT_EQ(result.kind, FrameDamage::Kind::Area) << c.what;
        ASSERT_EQ(result.areaCount, 1) << c.what;
        const FrameDamage::Box& box = result.areas[0];
        EXPECT_LE(box.maxX - box.minX, 10.0f) << c.what << ": one sprite, not the batch";
        EXPECT_LE(box.maxY - box.minY, 10.0f) << c.what;
    }
    // A sprite of the batch moved as well: both changes are found, each in its own place.
    batch({shown[0], shown[1], shown[3]});
    damage.commit();
    batch({Vec2(0, 5), shown[1], shown[2], shown[3]});
    const FrameDamage::Result both = damage.compare();
    ASSERT_EQ(both.kind, FrameDamage::Kind::Area);
    ASSERT_EQ(both.areaCount, 2);
    float xs[2] = {both.areas[0].minX, both.areas[1].minX};
    std::sort(xs, xs + 2);
    EXPECT_FLOAT_EQ(xs[0], 0.0f);
    EXPECT_FLOAT_EQ(xs[1], 600.0f);
}

}  // namespace
