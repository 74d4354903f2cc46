#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"
#include "support/RunningSceneTest.h"

// A running scene with touch and frame helpers; the Director is reset around every test.
class UiTest : public RunningSceneTest {
protected:
    static void touch(engine::TouchPhase phase, float x, float y) {
        director()->getEventDispatcher()->dispatchTouch(phase, engine::Vec2(x, y));
    }
    static void tap(float x, float y) {
        touch(engine::TouchPhase::BEGAN, x, y);
        touch(engine::TouchPhase::ENDED, x, y);
    }
    // Runs frames of 1/60 s for the given time.
    static void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) director()->mainLoop(1.0f / 60);
    }
};

// Records a widget's touch events as letters: B(egan) M(oved) E(nded) C(anceled), and clicks as K.
struct EventLog {
    std::string events;
    void attach(engine::Widget* widget) {
        widget->addTouchEventListener([this](engine::Ref*, engine::Widget::TouchEventType type) {
            static const char letters[] = {'B', 'M', 'E', 'C'};
            events += letters[static_cast<int>(type)];
        });
        widget->addClickEventListener([this](engine::Ref*) { events += 'K'; });
    }
};
