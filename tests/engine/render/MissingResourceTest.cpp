// A missing resource is one log line naming it, and nothing drawn in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RenderTestSupport.h"
#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace {

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Empties the shared frame and texture caches around each test, because a picture or frame cached
// by an earlier test could be found instead of missed. The graphics device is marked unavailable
// since no GL context is opened here.
class MissingResource : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GraphicsResource::setDeviceAvailable(false);
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
    }
    void TearDown() override {
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
    }
    enginetest::TempDir dir;
};

TEST_F(MissingResource, EachKindLogsOneLineNamingItAndGivesNoNode) {
    struct Case {
        const char* name;
        std::function<bool()> attempt;  // true when the attempt produced something anyway
    };
    const Case cases[] = {
        {"pic/none.png", [] { return engine::Sprite::create("pic/none.png") != nullptr; }},
        {"none_frame.png",
         [] { return engine::Sprite::createWithSpriteFrameName("none_frame.png") != nullptr; }},
        {"none_nine.png",
         [] { return engine::Scale9Sprite::createWithSpriteFrameName("none_nine.png") != nullptr; }},
        {"pic/none.plist",
         [] { return engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("pic/none.plist"); }},
    };
    for (const Case& c : cases) {
        // The capture brackets the attempt alone, so the count covers everything it wrote to
        // stderr: silence fails the case, and so does a second message from a lower layer.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.attempt()) << c.name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(log), 1) << c.name << ": " << log;
        EXPECT_NE(log.find(c.name), std::string::npos) << log;
    }
}

TEST_F(MissingResource, SwitchingToAMissingPictureKeepsTheOldOneAndFramesAreReportedOnce) {
    // Starts from a picture that exists, so there is a texture to lose when the switches below
    // fail.
    engine::Sprite* sprite =
        engine::Sprite::create(enginetest::writeSolidPng(dir.file("a.png"), 8, 8, 0xff0000ff));
    ASSERT_NE(sprite, nullptr);
    engine::Texture2D* before = sprite->getTexture();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(sprite->setTexture(dir.file("gone.png")));
    EXPECT_FALSE(sprite->setSpriteFrame("gone_frame.png"));
    // The same name again on purpose: the last search starts one character past the first match,
    // so a second logged mention would be found.
    EXPECT_FALSE(sprite->setSpriteFrame("gone_frame.png"));
    std::string log = testing::internal::GetCapturedStderr();
    // The same pointer shows that neither the failed picture nor the failed frames replaced the
    // texture.
    EXPECT_EQ(sprite->getTexture(), before);
    EXPECT_NE(log.find("gone.png"), std::string::npos) << log;
    // A frame asked for every frame must not flood the log: its name appears once.
    size_t first = log.find("gone_frame.png");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("gone_frame.png", first + 1), std::string::npos) << log;
}

TEST_F(MissingResource, AnEmptySpriteDrawsNothing) {
    engine::Node* scene = engine::Node::create();
    engine::Sprite* empty = engine::Sprite::create();
    ASSERT_NE(empty, nullptr);
    testing::internal::CaptureStderr();
    empty->setTexture(dir.file("gone.png"));
    // The captured text is dropped; capturing only keeps the expected message out of the test
    // output.
    testing::internal::GetCapturedStderr();
    scene->addChild(empty);
    engine::Renderer renderer(engine::Renderer::Mode::Headless);
    renderer.drawFrame(scene);
    // The empty sprite is the scene's only child, so the whole frame must need no draw call.
    EXPECT_EQ(renderer.getDrawCallCount(), 0);
}

}  // namespace
