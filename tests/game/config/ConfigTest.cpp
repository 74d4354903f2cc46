// Config's sound switch rules, button operations, shared-texture loading and program loading,
// headless (sounds go to the audio engine's recorder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "game/config/Config.h"
#include "support/TempDir.h"

namespace {

using engine::AudioCall;
using engine::Director;

// A headless platform with a running scene; the recorder starts empty with sound switched on.
class ConfigTest : public ::testing::Test {
protected:
    // Config, the Director and the audio engine are process-wide, so each test puts them back to a
    // known state first. The recorder is cleared after the device has opened, and the zero-length
    // frame runs the scene once without moving time on.
    void SetUp() override {
        Director::getInstance()->reset();
        platform = std::make_unique<engine::HeadlessPlatform>();
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        // Open the device now, so its opening calls are not counted against the test.
        engine::AudioEngine::getInstance().getDriverName();
        recorder->clear();
        Config::gameSaveData = GameSaveData();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->mainLoop(0.0f);
        Config::disabledBtns.clear();
    }
    // The disabled list holds references to widgets, so it is emptied first, while the Director
    // and the platform they belong to still exist. The platform goes last of the engine parts, and
    // the save data returns to its defaults for the next test.
    void TearDown() override {
        Config::disabledBtns.clear();
        Director::getInstance()->reset();
        engine::AudioEngine::getInstance().end();
        platform.reset();
        Config::gameSaveData = GameSaveData();
    }
    // The calls the recorder saw since the last look, as text, open/close left out.
    std::vector<std::string> sounded() {
        // The flush comes before the read so that the recorder is up to date, and the clear after
        // it makes the next call report only newer sounds. Tests also call this just to throw away
        // what their setup has sounded.
        engine::AudioEngine::getInstance().flush();
        std::vector<std::string> out;
        for (const AudioCall& call : recorder->calls())
            if (call.name != "open" && call.name != "close") out.push_back(call.toString());
        recorder->clear();
        return out;
    }
    // Runs n frames of a sixtieth of a second each, in simulated time: 12 frames make 0.2 s
    // however long the machine takes.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(1.0f / 60.0f);
    }

    std::unique_ptr<engine::HeadlessPlatform> platform;
    engine::AudioRecorder* recorder = nullptr;
    engine::Scene* scene = nullptr;
};

TEST_F(ConfigTest, EffectsPlayOnlyWhileSwitchedOn) {
    EXPECT_TRUE(Config::playEffect("sound/Hit.wav", true, 1.5f, -0.5f, 0.8f));
    // The recorded text keeps the argument order of the call: file, loop, then the three numbers
    // 1.5, -0.5 and 0.8.
    EXPECT_EQ(sounded(), (std::vector<std::string>{"playEffect(sound/Hit.wav, true, 1.5, -0.5, 0.8)"}));

    Config::setEffectsVolume(0.0f);
    EXPECT_EQ(Config::gameSaveData.effectsOn, 0);
    EXPECT_EQ(Config::gameSaveData.effectsVolume, 0.0f);
    // Discards the calls made by switching off, so that the next check sees only what playEffect
    // does.
    sounded();
    EXPECT_FALSE(Config::playEffect("sound/Hit.wav"));
    EXPECT_EQ(sounded(), std::vector<std::string>{});

    // Back on: the volume is stored and the effects still sounding are stopped.
    Config::setEffectsVolume(0.4f);
    EXPECT_EQ(Config::gameSaveData.effectsOn, 1);
    EXPECT_FLOAT_EQ(Config::gameSaveData.effectsVolume, 0.4f);
    // The order matters in this comparison: the new volume is set first, then the old effects are
    // stopped.
    EXPECT_EQ(sounded(), (std::vector<std::string>{"setEffectsVolume(0.4)", "stopAllEffects()"}));
    EXPECT_TRUE(Config::playEffect("sound/btn.mp3"));
}

TEST_F(ConfigTest, MusicVolumeSwitchesTheMusicOffAndOn) {
    // One step of a sequence: each starts from the state the one before left, so the rows can't be
    // reordered. The same kind of change sounds different depending on history: going on at 0.6
    // plays the file, while going on at 7.0 resumes it, because by then it has been started and
    // paused.
    struct Step {
        float volume;
        bool musicOn;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {0.0f, false, {"setBackgroundMusicVolume(0)", "pauseBackgroundMusic()"}},
        // From off to on, the music starts.
        {0.6f, true, {"setBackgroundMusicVolume(0.6)", "playBackgroundMusic(sound/bgm.mp3, true)"}},
        // A smaller positive value only changes the volume.
        {0.3f, true, {"setBackgroundMusicVolume(0.3)"}},
        // Below the float epsilon counts as off; out-of-range values are clamped.
        {1e-8f, false, {"setBackgroundMusicVolume(1e-08)", "pauseBackgroundMusic()"}},
        {7.0f, true, {"setBackgroundMusicVolume(1)", "resumeBackgroundMusic()"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.volume);
        Config::setBackgroundMusicVolume(step.volume);
        EXPECT_EQ(Config::gameSaveData.musicOn != 0, step.musicOn);
        // The saved volume is the clamped input even when the music counts as off: 1e-08 is stored
        // as it is, not rounded to 0, and 7 is stored as 1.
        EXPECT_EQ(Config::gameSaveData.musicVolume, std::clamp(step.volume, 0.0f, 1.0f));
        EXPECT_EQ(sounded(), step.calls);
    }
    // NaN changes nothing, neither the setting nor the saved volume.
    Config::setBackgroundMusicVolume(std::nanf(""));
    Config::setEffectsVolume(std::nanf(""));
    EXPECT_EQ(Config::gameSaveData.musicVolume, 1.0f);
    // Nothing in this test sets the effects volume before the NaN, so 0.5 is the value a new
    // GameSaveData starts with.
    EXPECT_EQ(Config::gameSaveData.effectsVolume, 0.5f);
    EXPECT_EQ(sounded(), std::vector<std::string>{});
}

TEST_F(ConfigTest, MusicOperationsDoNothingWhileMusicIsOff) {
    // The switch is written directly, not through the volume setter, so no volume or pause call
    // gets into the record.
    Config::gameSaveData.musicOn = 0;
    Config::playBackgroundMusic();
    Config::playBackgroundMusic("sound/win.mp3", false);
    Config::resumeBackgroundMusic();
    EXPECT_EQ(sounded(), std::vector<std::string>{});
    Config::pauseBackgroundMusic();  // still requested, harmless
    EXPECT_EQ(sounded(), std::vector<std::string>{"pauseBackgroundMusic()"});

    // Nothing was started while the switch was off, so the first play below is a real start and
    // only the second finds music already there.
    Config::gameSaveData.musicOn = 1;
    Config::playBackgroundMusic();
    Config::playBackgroundMusic();  // already playing: resumed, not restarted
    EXPECT_EQ(sounded(), (std::vector<std::string>{"playBackgroundMusic(sound/bgm.mp3, true)",
                                                   "resumeBackgroundMusic()"}));
}

TEST_F(ConfigTest, PreloadingGoesThroughTheAudioEngineInOrder) {
    Config::preloadSound();
    // The expected calls are built from Config's own list, which checks the order and that the
    // music comes last. The size and the two ends are then checked as fixed values, since a list
    // compared with itself would not notice a lost entry.
    std::vector<std::string> expected;
    for (const std::string& effect : Config::preloadedEffects())
        expected.push_back("preloadEffect(" + effect + ")");
    expected.push_back("preloadBackgroundMusic(sound/bgm.mp3)");
    EXPECT_EQ(sounded(), expected);
    EXPECT_EQ(Config::preloadedEffects().size(), 13u);
    EXPECT_EQ(Config::preloadedEffects().front(), "sound/Collide.mp3");
    EXPECT_EQ(Config::preloadedEffects().back(), "sound/lose.mp3");
}

// A panel holding a normal button, a silent button (tag 1997) and a nested panel with a button.
struct ButtonTree {
    // Plain pointers that own nothing: the tree keeps its nodes alive. A test that takes the panel
    // out of the scene needs another owner for whatever it still wants to read.
    engine::Layout* root;
    engine::Button* normal;
    engine::Button* silent;
    engine::Button* nested;
    engine::Layout* inner;
};

// Builds the tree and hangs it under parent. The buttons are 100 by 60 with the anchor in the
// corner, so a position is the lower left corner: normal covers x 0 to 100 and silent x 200 to
// 300, and no press can meet two of them.
ButtonTree makeButtons(engine::Node* parent) {
    ButtonTree t{};
    t.root = engine::Layout::create();
    t.root->setContentSize({1280, 720});
    auto place = [](engine::Button* b, float x) {
        b->setContentSize({100, 60});
        b->setAnchorPoint({0, 0});
        b->setPosition(x, 100);
        return b;
    };
    t.normal = place(engine::Button::create(), 0);
    t.silent = place(engine::Button::create(), 200);
    t.silent->setTag(Config::kSilentButtonTag);
    t.inner = engine::Layout::create();
    t.inner->setContentSize({300, 300});
    t.inner->setPosition(600, 0);
    t.nested = place(engine::Button::create(), 0);
    t.inner->addChild(t.nested);
    t.root->addChild(t.normal);
    t.root->addChild(t.silent);
    t.root->addChild(t.inner);
    parent->addChild(t.root);
    return t;
}

// Calls the button's touch handlers directly, without the event dispatcher. The local point (50,
// 30) is the middle of a 100 by 60 button. A failed assertion leaves only this helper; the calling
// test goes on.
void click(engine::Button* b) {
    engine::Vec2 centre = b->convertToWorldSpace({50, 30});
    ASSERT_TRUE(b->onTouchBegan(centre));
    b->onTouchEnded(centre);
}

TEST_F(ConfigTest, ButtonsClickAudiblyExceptTheSilentTag) {
    ButtonTree t = makeButtons(scene);
    // One call on the root has to reach the whole tree: the nested button, two levels down, must
    // click as well.
    Config::addTouchEvent(t.root);
    sounded();
    const std::pair<engine::Button*, int> cases[] = {{t.normal, 1}, {t.silent, 0}, {t.nested, 1}};
    for (auto [button, clicks] : cases) {
        SCOPED_TRACE(button->getTag());
        click(button);
        // Builds a vector of that many copies of the call, so 0 clicks gives an empty list and the
        // silent button is compared with no sound at all.
        std::vector<std::string> expected(clicks, "playEffect(sound/btn.mp3, false, 1, 0, 1)");
        EXPECT_EQ(sounded(), expected);
    }
    // A press released outside is no click; with effects off nothing sounds.
    ASSERT_TRUE(t.normal->onTouchBegan(t.normal->convertToWorldSpace({50, 30})));
    // The normal button spans x 0 to 100 and y 100 to 160, so (1000, 700) lies well outside it.
    // The press began inside, which leaves the place of release as the only reason for silence.
    t.normal->onTouchEnded({1000, 700});
    Config::gameSaveData.effectsOn = 0;
    click(t.normal);
    // One look covers both cases above, the release outside and the click with effects off.
    EXPECT_EQ(sounded(), std::vector<std::string>{});
}

TEST_F(ConfigTest, DelayEnableBtnReenablesAfterAFifthOfASecond) {
    ButtonTree t = makeButtons(scene);
    // Disabled before the call, to tell apart widgets that the delay switched off from those that
    // were off already; only the former may come back.
    t.silent->setEnabled(false);  // stays as it was
    Config::delayEnableBtn(t.root);
    // The inner panel is in the list because the delay covers widgets of any kind, not just
    // buttons.
    for (engine::Widget* w : std::vector<engine::Widget*>{t.normal, t.nested, t.inner}) {
        EXPECT_FALSE(w->isEnabled());
        EXPECT_TRUE(w->isScheduled(Config::kEnableKey));
    }
    EXPECT_TRUE(t.root->isEnabled()) << "only the widgets below the node";
    frames(11);  // 0.183 s
    EXPECT_FALSE(t.normal->isEnabled());
    // Now 13 frames have run, 0.217 s, past the 0.2 s limit that 11 frames had not reached. The
    // exact twelfth frame is left out, since summed float steps may land on either side of it.
    frames(2);
    EXPECT_TRUE(t.normal->isEnabled());
    EXPECT_TRUE(t.nested->isEnabled());
    EXPECT_FALSE(t.silent->isEnabled());
    // The timer runs once and is gone afterwards, so it cannot enable a button that is disabled
    // later for another reason.
    EXPECT_FALSE(t.normal->isScheduled(Config::kEnableKey));
}

TEST_F(ConfigTest, DisableAllBtnsKeepsTheWidgetsUntilEnabledAgain) {
    ButtonTree t = makeButtons(scene);
    t.silent->setEnabled(false);
    // Held by the test itself, because enabling empties the list and with it drops the list's
    // references. Without this the last check could read a button that no longer exists; inner and
    // nested have no such holder and are not read again.
    engine::RefPtr<engine::Button> normal(t.normal);
    Config::disableAllBtns(t.root);
    EXPECT_EQ(Config::disabledBtns.size(), 3u) << "normal, inner and nested; the disabled one is left out";
    EXPECT_FALSE(t.normal->isEnabled());
    // The panel leaves its scene (and would die) before the list is enabled again.
    t.root->removeFromParent();
    frames(1);
    // The list kept the widgets alive (the nested ones have no other owner left), so enabling
    // them is safe.
    Config::enableAllBtns();
    EXPECT_TRUE(Config::disabledBtns.empty());
    EXPECT_TRUE(normal->isEnabled());
}

TEST_F(ConfigTest, SmallHelpers) {
    EXPECT_EQ(Config::int2str(0), "0");
    // The smallest int is written as a difference because 2147483648 does not fit an int, so its
    // negative would be a wider type.
    EXPECT_EQ(Config::int2str(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(Config::int2str(1997), "1997");
    std::vector<BallSprite2D*> balls;
    // Made-up addresses are enough here: the vector holds pointers that are only compared, and the
    // test never reads through them.
    auto* a = reinterpret_cast<BallSprite2D*>(0x10);
    auto* b = reinterpret_cast<BallSprite2D*>(0x20);
    balls = {a, b, a};
    EXPECT_TRUE(Config::remove(balls, a));
    // Only the first match goes: {a, b, a} without a is {b, a}, with the order of the rest kept. A
    // pointer that is not in the list returns false.
    EXPECT_EQ(balls, (std::vector<BallSprite2D*>{b, a}));
    EXPECT_FALSE(Config::remove(balls, nullptr));
    EXPECT_EQ(std::string(Config::getBallTextureName(15)), "pic/ball/15.png");
    // A number without a ball of its own, here 99, falls back to the picture of ball 0.
    EXPECT_EQ(std::string(Config::getBallTextureName(99)), "pic/ball/0.png");
    EXPECT_EQ(Config::gModeBack, 4);
}

// The seven shared textures, written as small pictures and atlases into a resource folder.
class ConfigTextureTest : public ConfigTest {
protected:
    // Points the process-wide file lookup at the temporary folder: with that root and the search
    // path "res", ui/b.png is found as res/ui/b.png. The old root and paths are saved first for
    // TearDown. The list is static too, so its loaded flags are cleared here, or an earlier test's
    // loads would count.
    void SetUp() override {
        ConfigTest::SetUp();
        // Loads another test left in flight must not complete into this one.
        engine::TextureCache::getInstance().unbindAllImageAsync();
        engine::TextureCache::getInstance().shutdown();
        engine::FileUtils& files = engine::FileUtils::getInstance();
        savedRoot = files.getResourceRoot();
        savedPaths = files.getSearchPaths();
        files.setResourceRoot(dir.path());
        files.setSearchPaths({"res"});
        for (LoadTextureInfo& info : Config::textureList) {
            info.loaded = false;
            writePicture(info.name);
            if (!info.plain) writeAtlas(info.name);
        }
    }
    // Undoes the set-up from the inside out: pending loads are cut off first, so none can complete
    // into caches being emptied, then textures and frames go, then the file lookup is restored.
    // The base class comes last because it takes down the Director and the platform.
    void TearDown() override {
        engine::TextureCache::getInstance().unbindAllImageAsync();
        engine::TextureCache::getInstance().shutdown();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        for (LoadTextureInfo& info : Config::textureList) info.loaded = false;
        engine::FileUtils::getInstance().setResourceRoot(savedRoot);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths);
        ConfigTest::TearDown();
    }
    std::string resFile(const std::string& name) { return dir.file("res/" + name); }
    void writePicture(const std::string& name) {
        // Texture names carry a folder, as in ui/b, which does not exist yet in the temporary
        // directory.
        std::filesystem::create_directories(std::filesystem::path(resFile(name)).parent_path());
        engine::Image image;
        ASSERT_TRUE(image.initBlank(32, 16));
        ASSERT_TRUE(image.saveToPng(resFile(name + ".png")));
    }
    // Writes an atlas with a single 16 by 16 frame, the left half of the 32 by 16 picture. The
    // frame is named after the last part of the path, so ui/b would give b_frame.png, the name the
    // test looks up later.
    void writeAtlas(const std::string& name) {
        const std::string leaf = std::filesystem::path(name).filename().string();
        std::ofstream(resFile(name + ".plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>frames</key>\n<dict>\n<key>"
            << leaf
            << "_frame.png</key>\n<dict>\n<key>frame</key><string>{{0,0},{16,16}}</string>\n"
               "<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
               "<key>sourceSize</key><string>{16,16}</string>\n</dict>\n</dict>\n"
               "<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
               "<key>textureFileName</key><string>"
            << leaf << ".png</string>\n</dict>\n</dict>\n</plist>\n";
    }
    // Runs frames until the texture cache has nothing pending (bounded).
    void finishLoads(const std::function<void()>& eachFrame = {}) {
        // Each round sleeps a little for the loading and then runs a frame so that finished loads
        // can be delivered. After 600 rounds it returns without an error of its own; the checks
        // that follow then fail on the missing completions.
        for (int i = 0; i < 600 && engine::TextureCache::getInstance().getPendingCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
            if (eachFrame) eachFrame();
        }
    }

    TempDir dir;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

TEST_F(ConfigTextureTest, EveryTextureCompletesOnceAndTheLastMakesTheListLoaded) {
    // Notes, at each event, how many entries are marked loaded. The sequence 1 to 7 can only come
    // out if each event follows its own entry's mark; an event sent before the mark would start
    // the list at 0.
    std::vector<size_t> loadedCountAtEvent;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Config::kEventTextureLoaded, [&](engine::EventCustom*) {
            size_t loaded = 0;
            for (const LoadTextureInfo& info : Config::textureList) loaded += info.loaded ? 1 : 0;
            loadedCountAtEvent.push_back(loaded);
            EXPECT_EQ(Config::isAllTextureLoaded(), loaded == Config::textureList.size());
        });
    Config::loadAllTexture();
    // Loading is asynchronous: right after the request the list must not count as loaded yet.
    EXPECT_FALSE(Config::isAllTextureLoaded());
    finishLoads();
    frames(3);  // nothing more arrives
    // One broadcast per completion, whatever the order, each after its entry was marked.
    EXPECT_EQ(loadedCountAtEvent, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(Config::isAllTextureLoaded());

    engine::SpriteFrameCache& frameCache = engine::SpriteFrameCache::getInstance();
    engine::TextureCache& textures = engine::TextureCache::getInstance();
    for (const LoadTextureInfo& info : Config::textureList) {
        SCOPED_TRACE(info.name);
        const std::string leaf = std::filesystem::path(info.name).filename().string();
        // Atlases live on in their frames and leave the texture cache; plain textures stay cached.
        EXPECT_EQ(frameCache.getSpriteFrameByName(leaf + "_frame.png") != nullptr, !info.plain);
        EXPECT_EQ(textures.getTextureForKey(info.name + ".png") != nullptr, info.plain);
    }
}

TEST_F(ConfigTextureTest, AMissingTextureStillCompletesSoNothingWaitsForever) {
    // SetUp has written all the files, so this leaves exactly one entry without its picture.
    std::filesystem::remove(resFile("ui/b.png"));
    int events = 0;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Config::kEventTextureLoaded, [&](engine::EventCustom*) { ++events; });
    // The capture spans both the request and the frames that finish it, so the message is caught
    // whichever of the two reports it.
    testing::internal::CaptureStderr();
    Config::loadAllTexture();
    finishLoads();
    std::string err = testing::internal::GetCapturedStderr();
    // Still seven events: the failed load is announced like the others, and the flag for the whole
    // list turns true.
    EXPECT_EQ(events, 7);
    EXPECT_TRUE(Config::isAllTextureLoaded());
    EXPECT_NE(err.find("ui/b.png"), std::string::npos) << err;
}

TEST_F(ConfigTest, ProgramsAreCachedAndRebuiltWithOneBroadcast) {
    // Starts from an empty cache, so the programs found below come from this loadProgram call and
    // not from an earlier test.
    engine::ProgramCache::getInstance().removeAllPrograms();
    EXPECT_EQ(Config::loadProgram(), 0) << "headless: nothing is compiled, nothing fails";
    for (const char* name : {"BallRoll", "Ball_THUMB", "blur", "blur_plus"}) {
        SCOPED_TRACE(name);
        engine::ShaderProgram* program = engine::ProgramCache::getInstance().getProgram(name);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getFragmentSource().find("main"), std::string::npos);
    }
    EXPECT_EQ(engine::ProgramCache::getInstance().getProgram("BallRoll")->getFragmentSource(),
              Config::roll_ball_fsh);

    // The thumbnail program is compiled on demand when missing, and the sprite draws with it.
    engine::ProgramCache::getInstance().removeProgram("Ball_THUMB");
    // The sprite is set up after the program was removed, so the state it gets can only refer to a
    // newly built one, which must also be the one now in the cache.
    engine::Sprite* thumb = engine::Sprite::create();
    Config::setBallThumbProgram(thumb);
    ASSERT_NE(thumb->getProgramState(), nullptr);
    EXPECT_EQ(thumb->getProgramState()->getProgram(),
              engine::ProgramCache::getInstance().getProgram("Ball_THUMB"));
    EXPECT_NE(thumb->getProgram(), nullptr);

    int resets = 0;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Config::kEventResetProgram, [&](engine::EventCustom*) { ++resets; });
    // Installs a listener for the renderer's recreated event; that event, not this call, makes the
    // broadcast counted here. Two listeners would answer it twice and give 2.
    Config::resetProgram();
    Config::resetProgram();  // installing twice still gives one rebuild per lost context
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        engine::Renderer::kEventRendererRecreated);
    EXPECT_EQ(resets, 1);
    // The listener survives the dispatcher dropping it (a Director reset) and can be installed again.
    Director::getInstance()->reset();
    // The reset dropped the test's own counter along with the other listeners, so it is added
    // again. Were the old one still there, the single broadcast below would count twice and resets
    // would go from 1 to 3, not 2.
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Config::kEventResetProgram, [&](engine::EventCustom*) { ++resets; });
    Config::resetProgram();
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        engine::Renderer::kEventRendererRecreated);
    EXPECT_EQ(resets, 2);
}

}  // namespace
