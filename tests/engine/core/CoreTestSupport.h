#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "support/RunningSceneTest.h"

namespace coretest {

constexpr float kFrame = 1.0f / 60.0f;

// A node that records its destruction and its enter/exit calls into shared logs.
class ProbeNode : public engine::Node {
public:
    static ProbeNode* create(bool* deleted = nullptr, std::vector<std::string>* log = nullptr,
                             const std::string& label = "") {
        auto* node = new ProbeNode();
        node->_deleted = deleted;
        node->_log = log;
        node->_label = label;
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        if (_log) _log->push_back(_label + ".enter");
    }
    void onExit() override {
        if (_log) _log->push_back(_label + ".exit");
        Node::onExit();
    }
    void update(float dt) override {
        updates += 1;
        lastDt = dt;
    }
    int updates = 0;
    float lastDt = 0.0f;

protected:
    ~ProbeNode() override {
        if (_deleted) *_deleted = true;
        if (_log) _log->push_back(_label + ".deleted");
    }

private:
    bool* _deleted = nullptr;
    std::vector<std::string>* _log = nullptr;
    std::string _label;
};

// A window that does nothing, for view-fitting and Director tests.
class TestView : public engine::GLView {
public:
    static TestView* create(float w, float h) {
        auto* view = new TestView();
        view->setFrameSize(w, h);
        view->autorelease();
        return view;
    }
    void swapBuffers() override {}
    void pollEvents() override {}
    bool windowShouldClose() const override { return false; }
    void end() override { ended = true; }
    bool isOpenGLReady() const override { return false; }
    bool ended = false;
};

// Every core test starts and ends with a clean Director and runs a scene to put nodes under;
// this adds frame and node helpers.
class CoreTest : public RunningSceneTest {
protected:
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director()->mainLoop(dt);
    }
    // A running node under the scene.
    engine::Node* addNode(engine::Node* parent = nullptr) {
        engine::Node* node = engine::Node::create();
        (parent ? parent : scene)->addChild(node);
        return node;
    }
};

}  // namespace coretest
