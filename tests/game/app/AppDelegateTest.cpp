/*
 * Launches the application on a headless platform and checks its startup steps, its delayed music,
 * its moves to the background and back, and what is saved on the way. The application reports each
 * step by name to a listener, and the tests compare that list with the state of the director, the
 * settings store and the audio recorder. Time passes only when a test steps frames, so delays are
 * counted in frames of 1/60 s. Director, store, audio and configuration are shared by the whole
 * process, which is why setup resets the director and teardown drains saves before the store
 * closes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/AppDelegate.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"
#include "support/TempDir.h"

namespace {

using engine::Director;

// A headless platform, a fresh Director and a settings store in a temporary folder.
class AppDelegateTest : public ::testing::Test {
protected:
    // The director is reset first, so a scene or view left by an earlier test can't be mistaken
    // for one made by this launch. The store must be open before a launch, which loads and saves
    // records through it.
    void SetUp() override {
        Director::getInstance()->reset();
        ASSERT_TRUE(engine::SettingsStore::getInstance().open(_dir.path()));
        app.setStepListener([this](const std::string& step) { steps.push_back(step); });
    }
    void TearDown() override {
        // The order matters: the platform stops first, then the queued saves are drained while the
        // store is still open, and the store is closed last.
        platform.shutdown();
        Save::drain();
        // The shared textures of the launch may still be loading: drop them with the test.
        engine::TextureCache::getInstance().unbindAllImageAsync();
        engine::TextureCache::getInstance().shutdown();
        Director::getInstance()->reset();
        engine::SettingsStore::getInstance().close();
    }

    bool launch() { return platform.launch(app, engine::Platform::RunOptions()); }
    static engine::AudioRecorder& recorder() { return *engine::AudioEngine::getInstance().getRecorder(); }
    // The music calls recorded since the last look.
    std::vector<std::string> musicCalls() {
        // Audio calls are flushed through to the recorder first; without this a call just made
        // could be missing from the list.
        engine::AudioEngine::getInstance().flush();
        std::vector<std::string> out;
        for (const engine::AudioCall& call : recorder().calls())
            if (call.name.find("BackgroundMusic") != std::string::npos &&
                call.name != "preloadBackgroundMusic" && call.name != "setBackgroundMusicVolume" &&
                call.name != "isBackgroundMusicPlaying")
                out.push_back(call.toString());
        // Clearing here makes each look independent: after the start of the music has been read,
        // the next look shows just the pause.
        recorder().clear();
        return out;
    }
    // Gives steps.size() when the step has not been reported, so comparing with that size tests
    // for absence.
    size_t indexOf(const std::string& step) const {
        return static_cast<size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
    }

    TempDir _dir;
    engine::HeadlessPlatform platform;
    AppDelegate app;
    std::vector<std::string> steps;
};

TEST_F(AppDelegateTest, LaunchRunsTheStepsInOrderAndMakesTheView) {
    // State seen at each step, so that the order is checked by effect and not only by name.
    app.setStepListener([&](const std::string& step) {
        // This listener takes the place of the one from setup, so it has to record the names
        // itself for the comparison after the launch.
        steps.push_back(step);
        Director* director = Director::getInstance();
        // A step is reported after its work is done, so its effect can be checked here: the view
        // already exists when "view" arrives.
        if (step == "view") {
            EXPECT_NE(director->getOpenGLView(), nullptr);
        }
        if (step == "scheduleMusic") {
            // The timer is identified by its key together with the application object as target;
            // both must match to find it.
            EXPECT_TRUE(director->getScheduler()->isScheduled("BGM", &app));
        }
        if (step == "loadPrograms") {
            EXPECT_NE(engine::ProgramCache::getInstance().getProgram("BallRoll"), nullptr);
        }
        if (step == "preloadSounds") {
            // The preload requests must have reached the recorder before they are counted, one for
            // each configured effect and one for the music.
            engine::AudioEngine::getInstance().flush();
            EXPECT_EQ(recorder().callsNamed("preloadEffect").size(), Config::preloadedEffects().size());
            EXPECT_EQ(recorder().callsNamed("preloadBackgroundMusic").size(), 1u);
        }
        if (step == "loadTextures") {
            // Textures load in the background, so right after the step some are still pending.
            EXPECT_GT(engine::TextureCache::getInstance().getPendingCount(), 0);
        }
        // Checks both directions at once: no scene may run during the earlier steps, and one must
        // run at the last.
        EXPECT_EQ(director->getRunningScene() != nullptr, step == "firstScene") << step;
    });
    ASSERT_TRUE(launch());
    const std::vector<std::string> expected = {
        "view",         "designResolution", "frameInterval", "searchPath",   "loadRecords",  "loadLevels",
        "loadPrograms", "preloadSounds",    "scheduleMusic", "loadTextures", "resetProgram", "firstScene"};
    // Compares the whole list, so a missing, repeated or swapped step fails as well.
    EXPECT_EQ(steps, expected);

    Director* director = Director::getInstance();
    auto* view = dynamic_cast<engine::HeadlessGLView*>(director->getOpenGLView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "KELDAR");
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 0.6f);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 1280.0f);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 720.0f);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_WIDTH);
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 1280.0f);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    auto paths = engine::FileUtils::getInstance().getSearchPaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "res"), paths.end());
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene()->getName(), "Rackmoor");
    // A first run stores the default records at once.
    EXPECT_TRUE(Save::drain());
    EXPECT_TRUE(engine::SettingsStore::getInstance().hasKey("IapmgB1"));
}

TEST_F(AppDelegateTest, APlatformSuppliedViewIsKept) {
    // The view is set before the launch, with a name and size unlike the defaults, so a
    // replacement would show in the checks below.
    engine::HeadlessGLView* supplied =
        engine::HeadlessGLView::create("phone", engine::Rect(0, 0, 800, 1200), 1.0f);
    Director::getInstance()->setOpenGLView(supplied);
    // A value far from 1/60 proves that the launch really sets the interval.
    Director::getInstance()->setAnimationInterval(0.5f);
    ASSERT_TRUE(launch());
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getOpenGLView(), supplied);
    EXPECT_EQ(supplied->getViewName(), "phone");
    EXPECT_FLOAT_EQ(supplied->getFrameSize().width, 800.0f);
    EXPECT_FLOAT_EQ(supplied->getFrameSize().height, 1200.0f);
    // Design resolution and frame interval still apply: fixed width, height from the aspect.
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 1280.0f);
    // With the width fixed at 1280, an 800 by 1200 frame gives a height of 1280 * 1200 / 800 =
    // 1920.
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, 1920.0f);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
}

TEST_F(AppDelegateTest, MusicStartsOnceAfterOneSecond) {
    ASSERT_TRUE(launch());
    steps.clear();
    // 59 frames of 1/60 s make about 0.983 s, just short of the delay; the next frame reaches 1.0
    // s.
    for (int frame = 0; frame < 59; ++frame) ASSERT_TRUE(platform.stepFrame());
    EXPECT_EQ(indexOf("startMusic"), steps.size()) << "not before 1.0 s";
    ASSERT_TRUE(platform.stepFrame());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "startMusic"), 1);
    // The timer is gone after firing, and the two further seconds below confirm that it doesn't
    // fire again.
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled("BGM", &app));
    for (int frame = 0; frame < 120; ++frame) platform.stepFrame();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "startMusic"), 1);
}

TEST_F(AppDelegateTest, BackgroundStopsFramesSavesEveryTimeAndBroadcastsInOrder) {
    ASSERT_TRUE(launch());
    Director* director = Director::getInstance();
    std::vector<std::string> events;
    director->getEventDispatcher()->addCustomEventListener("CE_ENTER_BACKGROUND", [&](engine::EventCustom*) {
        events.push_back("background");
        EXPECT_FALSE(director->isAnimating()) << "frame loop stopped before the event";
        EXPECT_GT(Save::pendingTasks() + (engine::SettingsStore::getInstance().hasKey("IapmgB1") ? 1 : 0),
                  0u);
    });
    director->getEventDispatcher()->addCustomEventListener("CE_ENTER_FOREGROUND", [&](engine::EventCustom*) {
        events.push_back("foreground");
        EXPECT_TRUE(director->isAnimating()) << "frame loop restarted before the event";
    });
    // Writes out the records queued by the launch, so the saves checked in the rounds below are
    // their own.
    ASSERT_TRUE(Save::drain());
    int ticks = 0;
    // The address of the counter serves as the key of this callback, and the same address removes
    // it at the end.
    director->getScheduler()->scheduleUpdate([&](float) { ++ticks; }, &ticks, 0, false);

    // Two rounds with different values, 101 and 102, show that each move to the background saves
    // again and not just the first.
    for (int round = 1; round <= 2; ++round) {
        steps.clear();
        Config::gameSaveData.eightWins = 100 + round;
        platform.enterBackground();
        platform.enterBackground();  // a second notice changes nothing
        EXPECT_EQ(steps, (std::vector<std::string>{"stopFrameLoop", "saveRecords", "eventBackground",
                                                   "pauseMusic"}));
        int before = ticks;
        // Stepping still succeeds while the application is in the background; the frame loop
        // merely makes no callbacks.
        for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(platform.stepFrame());
        EXPECT_EQ(ticks, before) << "no frame callbacks in the background";

        // The records were saved with the value of this round.
        ASSERT_TRUE(Save::drain());
        // Reads into a separate object, so the value compared comes from the store and not from
        // the live records.
        GameSaveData stored;
        ASSERT_TRUE(Save::loadData(&stored, "IapmgB1"));
        EXPECT_EQ(stored.eightWins, 100 + round);

        steps.clear();
        platform.enterForeground();
        platform.enterForeground();
        EXPECT_EQ(steps, (std::vector<std::string>{"startFrameLoop", "eventForeground", "resumeMusic"}));
        ASSERT_TRUE(platform.stepFrame());
        EXPECT_EQ(ticks, before + 1) << "frames run again";
    }
    EXPECT_EQ(events, (std::vector<std::string>{"background", "foreground", "background", "foreground"}));
    // The callback refers to a local variable, so it must be removed before the test returns.
    director->getScheduler()->unscheduleUpdate(&ticks);
}

TEST_F(AppDelegateTest, TheOnlineTimersStopWithTheApplication) {
    {
        // The timers belong to the configuration and outlive this object; leaving the block
        // destroys it, and that alone must stop them.
        AppDelegate other;
        Config::timerAiDisconnect.schedule([](double) {}, 0.0, 1.0, 0.0);
        Config::timerLocalDisconnect.schedule([](double) {}, 0.0, 1.0, 0.0);
        ASSERT_TRUE(Config::timerAiDisconnect.isScheduled());
    }
    EXPECT_FALSE(Config::timerAiDisconnect.isScheduled());
    EXPECT_FALSE(Config::timerLocalDisconnect.isScheduled());
}

// The saved music switch decides the delayed start and the foreground resume; the background
// pause is requested either way.
TEST_F(AppDelegateTest, MusicFollowsTheSavedSwitch) {
    for (bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn);
        Config::gameSaveData = GameSaveData();
        Config::gameSaveData.musicOn = musicOn ? 1 : 0;
        // Stores the switch, then puts the live records back to their defaults, so the value
        // checked after the launch can only come from the store.
        Config::saveData();
        ASSERT_TRUE(Save::drain());
        Config::gameSaveData = GameSaveData();
        ASSERT_TRUE(launch());
        EXPECT_EQ(Config::gameSaveData.musicOn, musicOn ? 1 : 0) << "loaded from the store";
        // 70 frames go past the 60 needed for the delayed start, so with the switch off the
        // silence is not merely a timer still waiting.
        for (int frame = 0; frame < 70; ++frame) ASSERT_TRUE(platform.stepFrame());
        EXPECT_EQ(musicCalls(), musicOn ? std::vector<std::string>{"playBackgroundMusic(sound/bgm.mp3, true)"}
                                        : std::vector<std::string>{});
        platform.enterBackground();
        EXPECT_EQ(musicCalls(), std::vector<std::string>{"pauseBackgroundMusic()"});
        platform.enterForeground();
        EXPECT_EQ(musicCalls(),
                  musicOn ? std::vector<std::string>{"resumeBackgroundMusic()"} : std::vector<std::string>{});
        // The loop launches twice within one test, so the part of the teardown that the second
        // launch depends on is done here by hand.
        platform.shutdown();
        ASSERT_TRUE(Save::drain());
        Director::getInstance()->reset();
        // The recorder is looked up afresh on each use, so no reference to the earlier one is kept
        // across the rounds.
        engine::AudioEngine::getInstance().useRecorder();
    }
}

}  // namespace
