/*
 * Opens a real SDL window, runs five frames in it and closes it again. The app creates its view
 * through the platform factory during launch and hands it to the Director, and the test then
 * inspects the view, the renderer and the frame count. It needs a display with working OpenGL.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/SdlGLView.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Opens the window through the platform factory, as the game does.
class WindowApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        GLView* view = Platform::createView("Rackmoor test", Rect(0, 0, 1280, 720), 1.0f);
        if (!view) return false;
        Director::getInstance()->setOpenGLView(view);
        // The design size equals the window size, so no scaling takes place.
        view->setDesignResolutionSize(1280, 720, ResolutionPolicy::FIXED_WIDTH);
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(DisplaySdlTest, OpensAWindowRunsFramesAndCloses) {
    // The Director is a singleton shared by all tests in the process, so it is reset before and
    // after.
    Director::getInstance()->reset();
    std::string error;
    std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(&error);
    ASSERT_NE(platform, nullptr) << error;
    WindowApp app;
    Platform::RunOptions options;
    options.maxFrames = 5;
    ASSERT_TRUE(platform->launch(app, options));
    // The cast also proves that the factory produced the SDL view and not some other kind.
    auto* view = dynamic_cast<SdlGLView*>(Director::getInstance()->getOpenGLView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 1280.0f);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 720.0f);
    ASSERT_NE(platform->getRenderer(), nullptr);
    EXPECT_EQ(platform->getRenderer()->getMode(), Renderer::Mode::OpenGL);
    EXPECT_EQ(Platform::createView("second", Rect(0, 0, 100, 100), 1.0f), nullptr) << "one window only";
    // The loop body is empty because stepFrame does the work. It returns false once maxFrames is
    // reached.
    while (platform->stepFrame()) {
    }
    EXPECT_EQ(platform->getFrameCount(), 5u);
    platform->shutdown();
    platform.reset();
    // The Director must have let go of the view by now, and the local pointer is not used past
    // this point.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    Director::getInstance()->reset();
}

}  // namespace
}  // namespace engine
