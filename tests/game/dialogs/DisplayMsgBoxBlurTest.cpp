// The dialog blur under a real GL context (Xvfb, or SDL's offscreen driver without a display):
// the two blur passes run on the GPU, the main thread reads the pixels, the worker writes the
// file, and the dialog shows the picture read back from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Layout.h"
#include "game/dialogs/MsgBox.h"
#include "support/TempDir.h"

namespace {

using engine::Size;
using engine::Vec2;

engine::Layout* colourPanel(const engine::Color3B& colour, float x) {
    engine::Layout* panel = engine::Layout::create();
    panel->setContentSize(Size(640, 720));
    panel->setPosition(Vec2(x, 0));
    panel->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    panel->setBackGroundColor(colour);
    return panel;
}

int red(uint32_t rgba) {
    return static_cast<int>(rgba >> 24);
}
int green(uint32_t rgba) {
    return static_cast<int>((rgba >> 16) & 0xFF);
}
int blue(uint32_t rgba) {
    return static_cast<int>((rgba >> 8) & 0xFF);
}

TEST(DisplayMsgBoxBlur, TheFinalBlurIsWrittenFromTheGpuPictureAndShownFromTheFile) {
    TempDir dir;
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    std::unique_ptr<engine::Platform> platform = engine::Platform::createWindowed(&error);
    ASSERT_NE(platform, nullptr) << error;
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::GLView* view = engine::Platform::createView("dialog blur", engine::Rect(0, 0, 1280, 720), 1.0f);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::FIXED_WIDTH);
    ASSERT_TRUE(engine::FileUtils::getInstance().setWritablePath(dir.path(), &error)) << error;

    // Red on the left half, blue on the right: the blur mixes them only near the middle.
    engine::Scene* scene = engine::Scene::create();
    engine::Node* root = engine::Node::create();
    root->setContentSize(Size(1280, 720));
    root->addChild(colourPanel(engine::Color3B(230, 20, 20), 0));
    root->addChild(colourPanel(engine::Color3B(20, 20, 230), 640));
    // A green band along the top edge tells up from down.
    engine::Layout* band = colourPanel(engine::Color3B(20, 230, 20), 0);
    band->setContentSize(Size(1280, 160));
    band->setPosition(Vec2(0, 560));
    root->addChild(band);
    scene->addChild(root);
    MsgBox* box = MsgBox::create();
    box->useBlur = true;
    box->darkness = 1.0f;
    box->setBlurSrc(root);
    scene->addChild(box);
    director->runWithScene(scene);
    box->open();

    const std::string path = engine::RenderTexture::pathForFile(box->getBlurFileName());
    engine::Texture2D* shown = nullptr;
    for (int frame = 0; frame < 120 && !shown; ++frame) {
        director->mainLoop(1.0f / 60.0f);
        engine::Texture2D* cached = engine::TextureCache::getInstance().getTextureForKey(path);
        if (cached && box->getBlurSprite() && box->getBlurSprite()->getTexture() == cached) shown = cached;
    }
    ASSERT_NE(shown, nullptr) << "the blurred picture was never shown from " << path;
    EXPECT_FALSE(box->getBlurSprite()->isFlippedY());

    engine::Image image;
    ASSERT_TRUE(image.initWithFile(path, &error)) << error;
    ASSERT_EQ(image.getWidth(), 160);
    ASSERT_EQ(image.getHeight(), 90);
    const uint32_t left = image.getPixel(20, 45), right = image.getPixel(140, 45),
                   middle = image.getPixel(80, 45);
    // Darkened, but red stays red and blue stays blue away from the seam.
    EXPECT_GT(red(left), 40) << std::hex << left;
    EXPECT_LT(blue(left), 20) << std::hex << left;
    EXPECT_GT(blue(right), 40) << std::hex << right;
    EXPECT_LT(red(right), 20) << std::hex << right;
    // Across the seam the colours are mixed, not cut.
    EXPECT_GT(red(middle), 20) << std::hex << middle;
    EXPECT_GT(blue(middle), 20) << std::hex << middle;
    // The right way up: the band is in the top rows of the file.
    EXPECT_GT(green(image.getPixel(20, 4)), 40) << std::hex << image.getPixel(20, 4);
    EXPECT_LT(green(image.getPixel(20, 85)), 20) << std::hex << image.getPixel(20, 85);

    director->reset();
    engine::TextureCache::getInstance().removeAllTextures();
    platform->shutdown();
}

}  // namespace
