#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "GLTestContext.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace enginetest {

// A GL renderer of kRendererSize × kRendererSize pixels drawing onto a black screen, current for
// the test, with the Director and the texture and program caches emptied before and after (their
// objects belong to a context that does not outlive the test). Fixtures that add to SetUp call
// this one first and return if it failed.
class GLRendererTest : public ::testing::Test {
protected:
    static constexpr int kRendererSize = 64;

    void SetUp() override {
        ASSERT_TRUE(context.ok()) << context.error();
        engine::Director::getInstance()->reset();
        renderer = std::make_unique<engine::Renderer>(engine::Renderer::Mode::OpenGL);
        ASSERT_TRUE(renderer->init());
        engine::Renderer::setCurrent(renderer.get());
        renderer->setFramebufferSize(kRendererSize, kRendererSize);
        renderer->setVisibleRect(engine::Vec2(0, 0), engine::Size(kRendererSize, kRendererSize));
        renderer->setClearColor(engine::Color4F(0, 0, 0, 1));
        engine::TextureCache::getInstance().removeAllTextures();
    }

    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::ProgramCache::getInstance().removeAllPrograms();
        engine::Renderer::setCurrent(nullptr);
        renderer.reset();
        engine::Director::getInstance()->reset();
    }

    // The scene drawn as a whole frame, read back.
    engine::Image frame(engine::Node* scene) {
        renderer->drawFrame(scene);
        engine::Image image;
        EXPECT_TRUE(renderer->readPixels(image));
        return image;
    }

    GLTestContext context{kRendererSize, kRendererSize};
    std::unique_ptr<engine::Renderer> renderer;
};

}  // namespace enginetest
