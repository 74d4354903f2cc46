/*
 * Runs the platform loop without a window and checks frame counting, scripted input, background
 * handling and the ways a run can end. A test either calls launch and steps frames itself, or
 * calls run, which does the whole cycle and returns an exit status. The app logs its lifecycle
 * hooks, so the tests can compare both their order and their number. The Director is a singleton
 * shared by all of this, and the fixture resets it around each test. Frames are numbered from 0,
 * so a script command for frame 3 takes effect in the fourth step.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/platform/HeadlessPlatform.h"

namespace engine {
namespace {

// An application that makes a view through the platform factory, runs an empty scene and
// records its hooks.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        log.push_back("launch");
        Director* director = Director::getInstance();
        // Creates a view only when the Director has none, so a view set beforehand is kept.
        if (!director->getOpenGLView())
            director->setOpenGLView(Platform::createView("test", Rect(0, 0, 1280, 720), 1.0f));
        director->runWithScene(Scene::create());
        // Tests set this to false to make launching fail after the hook has done its work.
        return launchResult;
    }
    void applicationDidEnterBackground() override {
        log.push_back("background");
        // The hooks stop and restart the Director's animation as a pair, so each background entry
        // needs its matching return.
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        log.push_back("foreground");
        Director::getInstance()->startAnimation();
    }

    bool launchResult = true;
    std::vector<std::string> log;
};

class HeadlessPlatformTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps scenes, listeners and schedules of one test from reaching the
    // next.
    void SetUp() override { Director::getInstance()->reset(); }
    void TearDown() override { Director::getInstance()->reset(); }

    // Counts frames in which the scheduler ran.
    void countTicks() {
        Director::getInstance()->getScheduler()->scheduleUpdate([this](float) { ++ticks; }, this, 0, false);
    }

    // Constructing the platform also makes it the current one, so Platform::createView works in
    // each test without further setup.
    HeadlessPlatform platform;
    RecordingApp app;
    int ticks = 0;
};

TEST_F(HeadlessPlatformTest, RunsTheRequestedFramesOnAVirtualClock) {
    Platform::RunOptions options;
    options.maxFrames = 120;
    ASSERT_TRUE(platform.launch(app, options));
    countTicks();
    while (platform.stepFrame()) {
    }
    EXPECT_EQ(platform.getFrameCount(), 120u);
    EXPECT_EQ(ticks, 120);
    // 120 frames of 1/60 s make 2 s of virtual time, however long the test really takes.
    EXPECT_NEAR(platform.getTime(), 2.0, 1e-4);
    platform.shutdown();
    EXPECT_TRUE(Director::getInstance()->isEnded());
    EXPECT_EQ(app.log, std::vector<std::string>{"launch"});
}

TEST_F(HeadlessPlatformTest, RunReturnsOneWhenLaunchingFails) {
    app.launchResult = false;
    // Status 1 stands for a failed launch, and the loop is never entered.
    EXPECT_EQ(platform.run(app, Platform::RunOptions()), 1);
    EXPECT_EQ(platform.getFrameCount(), 0u);
}

TEST_F(HeadlessPlatformTest, FactoryMakesHeadlessViewsOfTheCurrentPlatform) {
    EXPECT_EQ(Platform::getCurrent(), &platform);
    GLView* view = Platform::createView("KELDAR", Rect(0, 0, 1024, 768), 0.6f);
    auto* headless = dynamic_cast<HeadlessGLView*>(view);
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(headless->getViewName(), "KELDAR");
    EXPECT_FLOAT_EQ(headless->getFrameZoomFactor(), 0.6f);
    EXPECT_FLOAT_EQ(headless->getFrameSize().width, 1024.0f);
    EXPECT_FALSE(headless->isOpenGLReady());
    {
        // The platform built last becomes the current one. When it is destroyed, none is current:
        // the earlier platform is not restored.
        HeadlessPlatform second;
        EXPECT_EQ(Platform::getCurrent(), &second);
    }
    EXPECT_EQ(Platform::getCurrent(), nullptr);
}

TEST_F(HeadlessPlatformTest, ScriptedInputArrivesAtItsFrames) {
    std::string error;
    Platform::RunOptions options;
    // Each script line is a frame number, an action and its arguments. One key command produces
    // both the press and the release.
    ASSERT_TRUE(options.script.parse("1 key escape\n1 key b\n3 down 100 200\n4 move 110 190\n5 up 120 180\n",
                                     "script", error))
        << error;
    ASSERT_TRUE(platform.launch(app, options));

    std::vector<std::string> seen;
    Director* director = Director::getInstance();
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode code, Event*) {
        // The frame count is recorded with the event, so the test checks when input arrives as
        // well as in which order.
        seen.push_back("press " + std::to_string(static_cast<int>(code)) + " @" +
                       std::to_string(platform.getFrameCount()));
    };
    keys->onKeyReleased = [&](KeyCode code, Event*) {
        seen.push_back("release " + std::to_string(static_cast<int>(code)));
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    auto* touches = EventListenerTouchOneByOne::create();
    auto where = [](Touch* t) {
        return std::to_string(static_cast<int>(t->getLocation().x)) + "," +
               std::to_string(static_cast<int>(t->getLocation().y));
    };
    touches->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back("began " + where(t) + " @" + std::to_string(platform.getFrameCount()));
        // Returning true claims the touch, so its later moves and its end come to this listener
        // too.
        return true;
    };
    touches->onTouchMoved = [&](Touch* t, Event*) { seen.push_back("moved " + where(t)); };
    touches->onTouchEnded = [&](Touch* t, Event*) { seen.push_back("ended " + where(t)); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(touches, 1);

    // Seven steps cover frames 0 to 6, one more than the last scripted command needs.
    for (int frame = 0; frame < 7; ++frame) ASSERT_TRUE(platform.stepFrame());
    const int escape = static_cast<int>(KeyCode::ESCAPE);
    const int b = static_cast<int>(KeyCode::B);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "press " + std::to_string(escape) + " @1", "release " + std::to_string(escape),
                        "press " + std::to_string(b) + " @1", "release " + std::to_string(b),
                        "began 100,200 @3", "moved 110,190", "ended 120,180"}));
}

TEST_F(HeadlessPlatformTest, ScriptedTapsFindTheShownTouchableNodeByName) {
    std::string error;
    Platform::RunOptions options;
    // The doubled backslash puts the text \x23 into the script, which the parser turns into '#'.
    // The command at frame 4 is never reached, because the tap at frame 3 ends the run.
    ASSERT_TRUE(
        options.script.parse("1 tap ok\n2 text h\\x23llo\n3 tap hidden\n4 key a\n", "script.txt", error))
        << error;
    ASSERT_TRUE(platform.launch(app, options));
    Scene* scene = Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::string> seen;
    // "ok" twice: a hidden one, an untouchable one and the one that counts, inside a moved parent.
    auto addNode = [&](Node* parent, const std::string& name, bool visible, bool touchable) {
        Node* node = Node::create();
        node->setName(name);
        node->setContentSize(Size(100, 40));
        node->setPosition(Vec2(10, 20));
        node->setVisible(visible);
        parent->addChild(node);
        // A node counts as touchable here when a touch listener is attached to it.
        if (touchable) {
            auto* listener = EventListenerTouchOneByOne::create();
            // The name is captured by value because the listener outlives this call, while seen
            // belongs to the test and is shared.
            listener->onTouchBegan = [&seen, name](Touch* t, Event*) {
                seen.push_back(name + " began " + std::to_string(int(t->getLocation().x)) + "," +
                               std::to_string(int(t->getLocation().y)));
                return true;
            };
            listener->onTouchEnded = [&seen, name](Touch*, Event*) { seen.push_back(name + " ended"); };
            Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  node);
        }
        return node;
    };
    Node* parent = Node::create();
    parent->setPosition(Vec2(200, 300));
    scene->addChild(parent);
    // The two decoys are added first, so a lookup that simply took the first node with a matching
    // name would fail.
    addNode(scene, "ok", false, true);
    addNode(scene, "ok", true, false);
    addNode(parent, "ok", true, true);
    Node* hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    scene->addChild(hiddenParent);
    // The node's own flag says visible. Only its parent hides it, so the lookup has to check the
    // ancestors as well.
    addNode(hiddenParent, "hidden", true, true);
    std::vector<std::string> typed;
    Director::getInstance()->getEventDispatcher()->setTextHandler([&typed](std::string_view text) {
        // Copies the text into a string, since the view is only borrowed for the call.
        typed.emplace_back(text);
        return true;
    });

    // These steps run frames 0 to 2, which hold the tap and the text. The tap lands at x = 200 +
    // 10 + 50 = 260 and y = 300 + 20 + 20 = 340.
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(platform.stepFrame());
    // Centre of the 100 x 40 node at (10, 20) inside the parent at (200, 300).
    EXPECT_EQ(seen, (std::vector<std::string>{"ok began 260,340", "ok ended"}));
    EXPECT_EQ(typed, std::vector<std::string>{"h#llo"});
    EXPECT_FALSE(platform.scriptFailed());
    // Frame 3: "hidden" is under a hidden parent, so nothing can touch it: the run stops there.
    testing::internal::CaptureStderr();
    // The step that hits the failing command still returns true. Only the step after it reports
    // that the run is over.
    ASSERT_TRUE(platform.stepFrame());
    const std::string message = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 makes rfind a prefix test. The number after the file
    // name is the script line.
    EXPECT_EQ(message.rfind("script.txt:3: no shown, touchable node 'hidden'", 0), 0u) << message;
    EXPECT_TRUE(platform.scriptFailed());
    EXPECT_FALSE(platform.stepFrame());
    // The handler refers to the local vector typed, so it is removed before that goes out of
    // scope.
    Director::getInstance()->getEventDispatcher()->setTextHandler({});
    platform.shutdown();
}

TEST_F(HeadlessPlatformTest, ARunWhoseScriptFindsNothingEndsWithStatusTwo) {
    std::string error;
    Platform::RunOptions options;
    options.maxFrames = 50;
    ASSERT_TRUE(options.script.parse("2 text abc\n", "typed.txt", error)) << error;
    // Without a text handler nobody accepts typed text, which is the failure this script has to
    // meet.
    Director::getInstance()->getEventDispatcher()->setTextHandler({});
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform.run(app, options), 2);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("typed.txt:1: no text field has the keyboard at frame 2", 0), 0u) << message;
    // Frames 0, 1 and 2 ran. The run stopped there, far short of the 50 allowed.
    EXPECT_EQ(platform.getFrameCount(), 3u);
}

TEST_F(HeadlessPlatformTest, BackgroundStopsFramesUntilForeground) {
    ASSERT_TRUE(platform.launch(app, Platform::RunOptions()));
    countTicks();
    platform.enterForeground();  // already in the foreground: nothing
    platform.enterBackground();
    // Entering a second time changes nothing, which is why the log below holds a single background
    // entry.
    platform.enterBackground();
    EXPECT_TRUE(platform.isInBackground());
    // In the background a step still returns true, so the loop stays alive, but the scheduler does
    // not run and ticks stays at 0.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(platform.stepFrame());
    EXPECT_EQ(ticks, 0);
    platform.enterForeground();
    ASSERT_TRUE(platform.stepFrame());
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(app.log, (std::vector<std::string>{"launch", "background", "foreground"}));
}

TEST_F(HeadlessPlatformTest, EndingTheGameOrClosingTheWindowStopsTheLoop) {
    ASSERT_TRUE(platform.launch(app, Platform::RunOptions()));
    ASSERT_TRUE(platform.stepFrame());
    static_cast<HeadlessGLView*>(Director::getInstance()->getOpenGLView())->requestClose();
    // The step that notices the close request runs the background hook and returns false without
    // counting a frame.
    EXPECT_FALSE(platform.stepFrame());
    EXPECT_EQ(platform.getFrameCount(), 1u);
    EXPECT_EQ(app.log, (std::vector<std::string>{"launch", "background"})) << "closing saves first";
    platform.shutdown();

    // The same platform object can launch again after a shutdown, provided that the Director is
    // reset in between.
    Director::getInstance()->reset();
    ASSERT_TRUE(platform.launch(app, Platform::RunOptions()));
    Director::getInstance()->end();
    EXPECT_FALSE(platform.stepFrame());
}

TEST_F(HeadlessPlatformTest, RunLeavesThroughTheBackgroundHookOnce) {
    struct Case {
        const char* name;
        uint64_t maxFrames;
        bool endGame;
        bool alreadyInBackground;
    };
    // The cases differ in how the run ends, but all must log exactly one background entry.
    const Case cases[] = {
        {"frame limit", 3, false, false},
        {"the game ends", 0, true, false},
        {"already in the background", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Director for each case. The schedules below are added after this reset and
        // before run.
        Director::getInstance()->reset();
        RecordingApp runApp;
        if (c.endGame)
            Director::getInstance()->getScheduler()->schedule([](float) { Director::getInstance()->end(); },
                                                              this, 0.0f, 0, 0.05f, false, "end");
        // This puts the platform in the background during the run, so a second hook call on the
        // way out would show up in the log.
        if (c.alreadyInBackground)
            Director::getInstance()->getScheduler()->schedule([this](float) { platform.enterBackground(); },
                                                              this, 0.0f, 0, 0.0f, false, "bg");
        Platform::RunOptions options;
        options.maxFrames = c.maxFrames;
        EXPECT_EQ(platform.run(runApp, options), 0);
        EXPECT_EQ(runApp.log, (std::vector<std::string>{"launch", "background"}));
        // The platform is shared by the cases, so it is brought back to the foreground for the
        // next one, while runApp and its hook are still alive.
        platform.enterForeground();
    }
}

TEST_F(HeadlessPlatformTest, TerminationSignalGoesThroughTheBackgroundHookThenEnds) {
    // The signal is raised from inside a frame. Its default action would kill the test process, so
    // the platform's own handling must be in place by then.
    Director::getInstance()->getScheduler()->schedule([](float) { std::raise(SIGTERM); }, this, 0.0f, 0,
                                                      0.05f, false, "term");
    EXPECT_EQ(platform.run(app, Platform::RunOptions()), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"launch", "background"}));
    // 0.05 s at 1/60 s per frame is 3 frames. The upper bound leaves room for rounding and for the
    // frame in which the signal is noticed.
    EXPECT_GE(platform.getFrameCount(), 3u);
    EXPECT_LE(platform.getFrameCount(), 5u);
}

}  // namespace
}  // namespace engine
