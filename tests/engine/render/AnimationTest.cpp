/*
 * Checks frame animation over time and its loading from plist files, without a graphics device.
 * The fixture cuts one sheet into four frames and registers them by name, so that the plist test
 * can find them. An Animation holds frames and timing, and an Animate plays it on a Sprite:
 * startWithTarget comes first, then step moves time on, then stop ends it. The caches are shared
 * by the whole process, so TearDown empties them to keep tests apart.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/AnimationCache.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This comes before the first texture is made, so that the sheet needs no GL context.
        GraphicsResource::setDeviceAvailable(false);
        Image image;
        // 40 × 10 holds exactly four 10 × 10 cells, starting at x = 0, 10, 20 and 30.
        image.initBlank(40, 10);
        Texture2D* sheet = Texture2D::createWithImage(image, false);
        for (int i = 0; i < 4; ++i) {
            frames[i] = SpriteFrame::createWithTexture(sheet, Rect(i * 10.0f, 0, 10, 10));
            SpriteFrameCache::getInstance().addSpriteFrame(frames[i], "f" + std::to_string(i) + ".png");
        }
    }
    void TearDown() override {
        SpriteFrameCache::getInstance().removeSpriteFrames();
        AnimationCache::getInstance().removeAllAnimations();
        TextureCache::getInstance().removeAllTextures();
    }
    SpriteFrame* frames[4] = {};
    enginetest::TempDir dir;
};

TEST_F(AnimationTest, AnimateShowsEachFrameForItsShareAndRestores) {
    Animation* animation = Animation::create();
    animation->addSpriteFrame(frames[1], 1);
    animation->addSpriteFrame(frames[2], 2);
    animation->addSpriteFrame(frames[3], 1);
    animation->setDelayPerUnit(0.1f);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    ASSERT_NE(animate, nullptr);
    // The frames take 1 + 2 + 1 = 4 units of 0.1 s each.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);

    Sprite* sprite = Sprite::createWithSpriteFrame(frames[0]);
    animate->startWithTarget(sprite);
    struct Step {
        float dt;
        SpriteFrame* shown;
    };
    // Elapsed time after the steps is 0.05, 0.15, 0.25 and 0.35. The frames change at 0.1 and 0.3,
    // so each sample falls well inside a frame's share and rounding cannot tip it over.
    const Step steps[] = {{0.05f, frames[1]}, {0.1f, frames[2]}, {0.1f, frames[2]}, {0.1f, frames[3]}};
    for (const Step& s : steps) {
        animate->step(s.dt);
        EXPECT_TRUE(sprite->isFrameDisplayed(s.shown)) << "after " << animate->getElapsed();
    }
    // This goes to 0.45, past the end at 0.4. The last frame stays up until stop(), which is what
    // puts the original back.
    animate->step(0.1f);
    EXPECT_TRUE(animate->isDone());
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[3]));
    animate->stop();
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[0])) << "original frame restored";

    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_EQ(Animate::create(Animation::create()), nullptr) << "no frames";
}

TEST_F(AnimationTest, LoopsRestartFromTheFirstFrame) {
    Animation* animation = Animation::create({frames[0], frames[1]}, 0.1f, 2);
    Animate* animate = Animate::create(animation);
    // Animate counts the loops in: 2 frames × 0.1 s × 2 loops.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[3]);
    animate->startWithTarget(sprite);
    // The steps reach 0.15, 0.25 and 0.35. The second loop starts at 0.2, so 0.25 is 0.05 into it
    // and shows the first frame again.
    animate->step(0.15f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
    animate->step(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[0])) << "second loop";
    animate->step(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
}

TEST_F(AnimationTest, CacheReadsBothFileLayoutsAndReportsMissingFrames) {
    // The entry "old" lists plain frame names with one delay in seconds. The entry "new" has a
    // dictionary per frame, with its own units, and a loop count. Its second frame names a picture
    // the fixture did not register.
    std::string plist = enginetest::writeText(
        dir.file("anim.plist"),
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "<key>animations</key>\n"
        "<dict>\n"
        "<key>old</key>\n"
        "<dict><key>delay</key><real>0.2</real>\n"
        "<key>frames</key><array><string>f0.png</string><string>f1.png</string></array></dict>\n"
        "<key>new</key>\n"
        "<dict><key>delayPerUnit</key><real>0.05</real><key>loops</key><integer>3</integer>\n"
        "<key>frames</key><array>\n"
        "<dict><key>spriteframe</key><string>f2.png</string><key>delayUnits</key><real>2</real></dict>\n"
        "<dict><key>spriteframe</key><string>nope.png</string></dict>\n"
        "</array></dict>\n"
        "</dict>\n"
        "</dict>\n"
        "</plist>\n");
    AnimationCache& cache = AnimationCache::getInstance();
    // One missing frame makes the result false, but both entries are still stored, as the lookups
    // below show.
    EXPECT_FALSE(cache.addAnimationsWithFile(plist));
    // The message gives the line in the plist and the key path with indexes from zero, so frames/1
    // is the second frame. Adding a line to the text above shifts the 12.
    EXPECT_NE(cache.getLastError().find(plist + ":12: animations/new/frames/1: no sprite frame \"nope.png\""),
              std::string::npos)
        << cache.getLastError();
    Animation* old = cache.getAnimation("old");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(old->getDuration(), 0.4f);
    Animation* fresh = cache.getAnimation("new");
    ASSERT_NE(fresh, nullptr) << "the good frames of an entry are kept";
    EXPECT_EQ(fresh->getLoops(), 3u);
    // Only f2.png is left, with 2 units × 0.05 s. The three loops are not counted in, unlike in
    // Animate's duration.
    EXPECT_FLOAT_EQ(fresh->getDuration(), 0.1f);
}

}  // namespace
