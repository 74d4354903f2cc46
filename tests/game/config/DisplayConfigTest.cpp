// Config's shader programs with a real GL context (Xvfb, or SDL's offscreen driver when there is
// no display): the four compile and link, and one that fails is reported and drawn plain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/config/Config.h"

namespace {

using engine::Director;

// Side in pixels of the square test picture and of the framebuffer it is drawn into; using one
// size for both makes the sprite fill the view.
constexpr int kSize = 32;

// Opens the window and runs an empty scene.
class WindowApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        engine::GLView* view =
            engine::Platform::createView("config test", engine::Rect(0, 0, 320, 180), 1.0f);
        if (!view) return false;
        Director::getInstance()->setOpenGLView(view);
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    engine::Scene* scene = nullptr;
};

class DisplayConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its video starts, so it has to be set before the platform
        // is created. The final 0 keeps a driver that the environment already names.
        if (!std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Director::getInstance()->reset();
        std::string error;
        platform = engine::SdlPlatform::create(&error);
        ASSERT_NE(platform, nullptr) << error;
        ASSERT_TRUE(platform->launch(app, engine::Platform::RunOptions()));
        ASSERT_NE(platform->getRenderer(), nullptr);
        ASSERT_EQ(platform->getRenderer()->getMode(), engine::Renderer::Mode::OpenGL);
    }
    void TearDown() override {
        // The table is static and would carry the broken source into later tests, so it is put
        // back first. The edit changes a source and not a name, so the restored names still find
        // each cached program. Removal comes before shutdown, while the GL context the programs
        // belong to still exists.
        Config::programInfos = saved;
        for (const ProgramInfo& info : Config::programInfos)
            engine::ProgramCache::getInstance().removeProgram(info.name);
        // A failed ASSERT in SetUp skips the test body but not TearDown, so the platform can still
        // be null here.
        if (platform) platform->shutdown();
        platform.reset();
        Director::getInstance()->reset();
    }

    // Copied when the fixture is constructed, before SetUp or the test can edit the table.
    std::vector<ProgramInfo> saved = Config::programInfos;
    std::unique_ptr<engine::SdlPlatform> platform;
    WindowApp app;
};

TEST_F(DisplayConfigTest, ProgramsLinkAndABrokenOneIsReportedAndDrawnPlain) {
    engine::ProgramCache& cache = engine::ProgramCache::getInstance();
    // The result is the number of programs that failed: 0 for the untouched table, 1 after the
    // edit below.
    EXPECT_EQ(Config::loadProgram(), 0);
    for (const ProgramInfo& info : Config::programInfos) {
        ASSERT_NE(cache.getProgram(info.name), nullptr) << info.name;
        EXPECT_TRUE(cache.getProgram(info.name)->isLinked())
            << info.name << ": " << cache.getProgram(info.name)->getErrorLog();
    }

    // An undeclared identifier is enough to make the compile fail. The second load must build from
    // the table again instead of keeping the program cached by the first one, or it would still
    // return 0.
    Config::programInfos[2].source = "void main() { nonsense; }";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Config::loadProgram(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("shader program 'blur' failed"), std::string::npos) << err;
    engine::ShaderProgram* broken = cache.getProgram("blur");
    ASSERT_NE(broken, nullptr) << "cached all the same, so its users find it";
    EXPECT_FALSE(broken->isLinked());
    EXPECT_TRUE(cache.getProgram("blur_plus")->isLinked());

    // A sprite given the broken program still shows its picture.
    engine::Image white;
    ASSERT_TRUE(white.initBlank(kSize, kSize));
    for (size_t i = 0; i < white.getDataSize(); ++i) white.getData()[i] = 255;
    engine::Sprite* sprite =
        engine::Sprite::createWithTexture(engine::Texture2D::createWithImage(white, true));
    // With its anchor at the corner the 32 by 32 sprite covers the whole view, so the pixel read
    // at (16, 16) lies well inside it.
    sprite->setAnchorPoint({0, 0});
    sprite->setProgram(broken);
    app.scene->addChild(sprite);
    engine::Renderer* renderer = platform->getRenderer();
    renderer->setFramebufferSize(kSize, kSize);
    renderer->setVisibleRect(engine::Vec2(0, 0), engine::Size(kSize, kSize));
    // Black differs from the white picture, so a sprite that is skipped cannot pass the pixel
    // check.
    renderer->setClearColor(engine::Color4F(0, 0, 0, 1));
    renderer->drawFrame(app.scene);
    engine::Image pixels;
    ASSERT_TRUE(renderer->readPixels(pixels));
    EXPECT_EQ(pixels.getPixel(kSize / 2, kSize / 2), 0xffffffffu);
}

}  // namespace
