/*
 * Steps the whole application frame by frame without a window and checks the showcase scene:
 * rolling balls, the kick button, bursts, sound and missing files. The fixture prepares the
 * engine's singletons, start() sets the resource folder, launches the application and runs one
 * frame, and the tests then step further frames and read the scene's state. Sound is checked
 * through a recorder that stands in for the audio output. The singletons are shared by all tests
 * here, so TearDown has to empty them, after the platform is shut down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/app/AppDelegate.h"
#include "game/persistence/Save.h"
#include "game/scenes/ShowcaseScene.h"
#include "support/TempDir.h"

namespace {

using engine::Director;

// The showcase run headless through the application object, as `--showcase --headless` does,
// with the resources built beside the tests (or none at all).
class ShowcaseSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        // A failure here leaves SetUp at once, so the recorder stays null and no step listener is
        // set.
        ASSERT_TRUE(engine::SettingsStore::getInstance().open(_dir.path()));
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        // The application reports its start-up steps by name. At "firstScene" the showcase is put
        // up, which is why start() can expect it as the running scene.
        app.setStepListener([](const std::string& step) {
            if (step == "firstScene") ShowcaseScene::show();
        });
    }
    // The platform stops first, so nothing still runs while its surroundings are taken down. Saves
    // are drained before the store closes. The caches and search paths are emptied because
    // pictures left in them could be found by the test that expects none.
    void TearDown() override {
        platform.shutdown();
        Save::drain();
        Director::getInstance()->reset();
        engine::SettingsStore::getInstance().close();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance().setSearchPaths({});
        engine::AudioEngine::getInstance().useDefault();
    }

    // Null means either that the launch failed or that the running scene is not the showcase. The
    // resource root is set before the launch, since loading begins there.
    ShowcaseScene* start(const std::string& resourceRoot) {
        engine::FileUtils::getInstance().setResourceRoot(resourceRoot);
        if (!platform.launch(app, engine::Platform::RunOptions())) return nullptr;
        platform.stepFrame();
        return dynamic_cast<ShowcaseScene*>(Director::getInstance()->getRunningScene());
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) platform.stepFrame();
    }
    bool played(const std::string& call, const std::string& file) {
        // Flushes the engine first so that calls still waiting reach the recorder before it is
        // read.
        engine::AudioEngine::getInstance().flush();
        for (const engine::AudioCall& c : recorder->callsNamed(call))
            if (!c.args.empty() && c.args[0] == file) return true;
        return false;
    }
    // The ball's "rotate" uniform as 16 floats (empty when unset).
    static std::vector<float> rotation(engine::Sprite* ball) {
        std::vector<float> m;
        // A null sprite or one without a program state gives an empty vector, which the size check
        // in the test then catches.
        if (ball && ball->getProgramState()) ball->getProgramState()->getUniformFloats("rotate", m);
        return m;
    }

    // Declared first and so destroyed last: the settings folder outlives the platform and the
    // application.
    TempDir _dir;
    engine::HeadlessPlatform platform;
    AppDelegate app;
    // Not owned. It belongs to the audio engine, and TearDown switches that back to its default.
    engine::AudioRecorder* recorder = nullptr;
};

TEST_F(ShowcaseSceneTest, EveryBallRollsThroughTheBallProgramAndStaysOnTheTable) {
    ShowcaseScene* scene = start(RACKMOOR_BINARY_DIR);
    ASSERT_NE(scene, nullptr);
    engine::ShaderProgram* roll =
        engine::ProgramCache::getInstance().getProgram(engine::EffectShaders::kBallRoll);
    ASSERT_NE(roll, nullptr);

    // Position and rotation at the start, indexed by ball number, to be compared after the frames
    // below.
    std::vector<engine::Vec2> before;
    std::vector<std::vector<float>> turned;
    for (int n = 0; n < ShowcaseScene::kBallCount; ++n) {
        engine::Sprite* ball = scene->getBallSprite(n);
        ASSERT_NE(ball, nullptr) << n;
        ASSERT_NE(ball->getProgramState(), nullptr) << n;
        EXPECT_EQ(ball->getProgramState()->getProgram(), roll);
        float radius = 0.0f;
        EXPECT_TRUE(ball->getProgramState()->getUniformFloat("radius", radius));
        EXPECT_GT(radius, 10.0f);
        before.push_back(scene->getBallPosition(n));
        turned.push_back(rotation(ball));
    }
    frames(30);
    // The ball's radius in table units. A centre may lie between r and the table's width or height
    // minus r, with 0.001 allowed for rounding, so the lowest accepted x is about 20.0752.
    const float r = 20.076218f;
    for (int n = 0; n < ShowcaseScene::kBallCount; ++n) {
        engine::Vec2 p = scene->getBallPosition(n);
        EXPECT_GT(std::hypot(p.x - before[n].x, p.y - before[n].y), 5.0f) << "ball " << n << " did not move";
        EXPECT_GE(p.x, r - 1e-3f);
        EXPECT_LE(p.x, ShowcaseScene::kTableWidth - r + 1e-3f);
        EXPECT_GE(p.y, r - 1e-3f);
        EXPECT_LE(p.y, ShowcaseScene::kTableHeight - r + 1e-3f);
        // The sprite is where the ball is, and its picture has turned.
        EXPECT_FLOAT_EQ(scene->getBallSprite(n)->getPosition().x, p.x);
        std::vector<float> m = rotation(scene->getBallSprite(n));
        // The loop below reads three columns of four floats each and needs all 16 values to be
        // there. Column 1, for example, is m[4], m[5] and m[6], and the sum of their squares must
        // be 1 within 0.0001, so repeated turning has not stretched the picture.
        ASSERT_EQ(m.size(), 16u);
        EXPECT_NE(m, turned[n]) << "ball " << n << " did not roll";
        // Still a rotation: unit columns.
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(
                m[col * 4] * m[col * 4] + m[col * 4 + 1] * m[col * 4 + 1] + m[col * 4 + 2] * m[col * 4 + 2],
                1.0f, 1e-4f);
    }
    // Friction brings everything to rest, and a new round starts by itself.
    frames(60 * 12);
    // At least two kicks: the opening one and one that came without any touch, as this test never
    // presses the button.
    EXPECT_GE(scene->getKickCount(), 2);
}

TEST_F(ShowcaseSceneTest, TheButtonClicksKicksAndBurstsAndMusicPlays) {
    ShowcaseScene* scene = start(RACKMOOR_BINARY_DIR);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(played("playBackgroundMusic", "sound/bgm.mp3"));
    ASSERT_NE(scene->getBurst(), nullptr);
    ASSERT_NE(scene->getBlurPanel(), nullptr);

    // The first burst ends and takes itself off the table.
    engine::ParticleSystem* first = scene->getBurst();
    // Held by the test, because the scene lets go of the burst when it ends and getParent() is
    // still to be read. The release() below pairs with it.
    first->retain();
    frames(60 * 4);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(scene->getBurst(), nullptr);
    first->release();

    engine::Button* button = scene->getKickButton();
    ASSERT_NE(button, nullptr);
    const engine::Size& size = button->getContentSize();
    engine::Vec2 centre = button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    // Read right before the touch, so rounds that started by themselves during the frames above do
    // not count. One click must then add exactly one kick.
    int kicks = scene->getKickCount();
    // Press and release each get a frame of their own, as a real click would.
    platform.touchDown(centre);
    frames(1);
    platform.touchUp(centre);
    frames(1);
    EXPECT_EQ(scene->getKickCount(), kicks + 1);
    EXPECT_TRUE(played("playEffect", "sound/btn.mp3"));
    ASSERT_NE(scene->getBurst(), nullptr);
    EXPECT_GT(scene->getBurst()->getParticleCount(), 0);
    // The stick strikes, follows through and is gone before it could point at empty cloth.
    ASSERT_NE(scene->getCueStick(), nullptr);
    EXPECT_TRUE(scene->getCueStick()->isVisible());
    frames(60);
    EXPECT_FALSE(scene->getCueStick()->isVisible());
}

TEST_F(ShowcaseSceneTest, MissingResourcesLeaveNodesOutButTheSceneRuns) {
    TempDir empty;
    // Capturing starts before the launch, because the loaders write their messages while the scene
    // is being built.
    testing::internal::CaptureStderr();
    ShowcaseScene* scene = start(empty.path());
    ASSERT_NE(scene, nullptr);
    frames(60);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene->getBallSprite(0), nullptr);
    EXPECT_EQ(scene->getBurst(), nullptr);
    // The ball moves although it has no sprite, so the motion does not depend on the picture.
    EXPECT_GT(std::hypot(scene->getBallVelocity(0).x, scene->getBallVelocity(0).y), 0.0f);
    // The loaders name what was missing.
    EXPECT_NE(log.find("pic/ball/7.png"), std::string::npos);
    EXPECT_NE(log.find("particle/a.plist"), std::string::npos);
}

}  // namespace
