#pragma once
// A renderer without a GL device over a 1280 × 720 view, and a retained scene node to hang the
// drawn nodes on: what the headless rendering tests share.

#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Renderer.h"

namespace enginetest {

class HeadlessSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GraphicsResource::setDeviceAvailable(false);
        ASSERT_TRUE(renderer.init());
        renderer.setVisibleRect(engine::Vec2(0, 0), engine::Size(1280, 720));
        scene = engine::Node::create();
        scene->retain();
    }
    void TearDown() override {
        if (scene) scene->release();
    }

    engine::Renderer renderer{engine::Renderer::Mode::Headless};
    engine::Node* scene = nullptr;
};

}  // namespace enginetest
