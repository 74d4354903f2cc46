// The resident memory that a window costs before the game puts anything in it: our platform opens
// the same window and GL context as the game, and the renderer draws one small moving picture for
// FRAMES frames. What it prints is the floor under every figure of frame_states: libraries, the
// driver's own buffers and the rasteriser's compiled code, with none of the game's pictures.
//
//   window_floor [FRAMES]      (default 120; run under Xvfb + llvmpipe like bench/frame_states.sh)
//
// Prints one JSON line: VmRSS and VmHWM, split into file-backed pages (libraries) and anonymous
// ones (heap, driver buffers), after the context was made and after the frames.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "support/ProcessFigures.h"

namespace {

struct Reading {
    double rss = 0, hwm = 0, file = 0, anon = 0;
    static Reading now() {
        return {procStatusKb("VmRSS") / 1024.0, procStatusKb("VmHWM") / 1024.0,
                procStatusKb("RssFile") / 1024.0, procStatusKb("RssAnon") / 1024.0};
    }
};

// One 64 x 64 picture that moves a pixel a frame, so that every frame is drawn.
class FloorApp : public engine::Application {
public:
    Reading afterContext;
    engine::Sprite* picture = nullptr;

    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        engine::GLView* view = engine::Platform::createView("floor", engine::Rect(0, 0, 1280, 720), 1.0f);
        if (!view) return false;
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::FIXED_WIDTH);
        director->setAnimationInterval(1.0f / 60.0f);
        afterContext = Reading::now();
        engine::Image image;
        if (!image.initBlank(64, 64)) return false;
        for (size_t i = 0; i < image.getDataSize(); ++i) image.getData()[i] = static_cast<uint8_t>(i * 7);
        engine::Texture2D* texture = engine::Texture2D::createWithImage(image, false);
        if (!texture) return false;
        engine::Scene* scene = engine::Scene::create();
        picture = engine::Sprite::createWithTexture(texture);
        picture->setPosition(engine::Vec2(100, 360));
        scene->addChild(picture);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const Reading start = Reading::now();
    std::string error;
    std::unique_ptr<engine::Platform> platform = engine::Platform::createWindowed(&error);
    if (!platform) {
        std::fprintf(stderr, "window_floor: no window: %s\n", error.c_str());
        return 1;
    }
    FloorApp app;
    if (!platform->launch(app, engine::Platform::RunOptions())) {
        std::fprintf(stderr, "window_floor: the window did not open\n");
        return 1;
    }
    for (int i = 0; i < frames && platform->stepFrame(); ++i)
        app.picture->setPosition(engine::Vec2(100.0f + static_cast<float>(i % 600), 360));
    const Reading end = Reading::now();
    std::printf(
        "{\"frames\":%d,\"start_rss_mb\":%.1f,\"context_rss_mb\":%.1f,\"context_file_mb\":%.1f,"
        "\"context_anon_mb\":%.1f,\"vmrss_mb\":%.1f,\"vmhwm_mb\":%.1f,\"file_mb\":%.1f,\"anon_mb\":%.1f}\n",
        frames, start.rss, app.afterContext.rss, app.afterContext.file, app.afterContext.anon, end.rss,
        end.hwm, end.file, end.anon);
    platform->shutdown();
    return 0;
}
