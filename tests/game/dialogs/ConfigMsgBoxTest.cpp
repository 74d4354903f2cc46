/*
 * Opens the settings dialog on a scene and checks that its switches and sliders keep the volume,
 * the button pictures and the saved statistics in step. Each test drives the dialog by touches or
 * by calling its handlers directly, then compares the widgets, the live values in Config and what
 * was stored. The dialog takes its starting state from Config, so a test that needs particular
 * volumes sets them before opening it.
 */
#include "DialogFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/dialogs/ConfigMsgBox.h"

namespace {

class ConfigMsgBoxTest : public DialogFixture {
protected:
    // Has to run before the helpers below, which search inside the box it stores.
    ConfigMsgBox* openSettings() {
        box = ConfigMsgBox::create();
        return openOnScene(box);
    }
    template <typename T = engine::Node>
    T* child(const std::string& name) {
        // The cast gives null when no node has the name or the node is of another type. The two
        // helpers below use the result unchecked, so their names must match a button and a slider.
        return dynamic_cast<T*>(box->getBox()->findDescendantByName(name));
    }
    std::string switchPicture(const char* name) { return child<engine::Button>(name)->getNormalFile(); }
    int percent(const char* name) { return child<engine::Slider>(name)->getPercent(); }

    ConfigMsgBox* box = nullptr;
};

TEST_F(ConfigMsgBoxTest, TheMusicSwitchGoesOffThenOnAtHalfVolumeAndIsSaved) {
    Config::setBackgroundMusicVolume(0.8f);
    openSettings();
    EXPECT_EQ(percent("slider_bgm"), 80);
    EXPECT_EQ(switchPicture("btn_bgm"), "bgm.png");

    // The tap itself must store the change, as the dialog is still open when the statistics are
    // read.
    tapNode(child("btn_bgm"));
    EXPECT_EQ(percent("slider_bgm"), 0);
    EXPECT_EQ(switchPicture("btn_bgm"), "bgm_mute.png");
    EXPECT_FALSE(Config::gameSaveData.musicOn);
    EXPECT_EQ(storedStatistics().musicOn, 0);

    // Switching on again goes to 50 percent, not back to the 80 it had before.
    tapNode(child("btn_bgm"));
    EXPECT_EQ(percent("slider_bgm"), 50);
    EXPECT_EQ(switchPicture("btn_bgm"), "bgm.png");
    EXPECT_FLOAT_EQ(Config::gMusicVolume, 0.5f);
    const GameSaveData stored = storedStatistics();
    EXPECT_EQ(stored.musicOn, 1);
    EXPECT_FLOAT_EQ(stored.musicVolume, 0.5f);
}

TEST_F(ConfigMsgBoxTest, SlidersSetTheVolumeAndMuteBelowFivePercent) {
    openSettings();
    // Covers both sides of the limit: 4 percent becomes volume 0 and off, while 5 stays on at
    // 0.05. Above it the volume is percent / 100, so 63 gives 0.63.
    const struct {
        int percent;
        float volume;
        bool on;
    } cases[] = {{4, 0.0f, false}, {5, 0.05f, true}, {0, 0.0f, false}, {100, 1.0f, true}, {63, 0.63f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        box->sliderBgmChanged(c.percent);
        EXPECT_FLOAT_EQ(Config::gameSaveData.musicVolume, c.volume);
        EXPECT_EQ(Config::gameSaveData.musicOn != 0, c.on);
        EXPECT_EQ(switchPicture("btn_bgm"), c.on ? "bgm.png" : "bgm_mute.png");
        box->sliderEffectChanged(c.percent);
        EXPECT_FLOAT_EQ(Config::gameSaveData.effectsVolume, c.volume);
        EXPECT_EQ(Config::gameSaveData.effectsOn != 0, c.on);
        EXPECT_EQ(switchPicture("btn_effe"), c.on ? "effect.png" : "effect_mute.png");
    }
    // Dragging the real slider reaches the same code, and the dialog saves when it closes.
    engine::Slider* slider = child<engine::Slider>("slider_effe");
    const engine::Size s = slider->getContentSize();
    // Drops the sounds recorded so far, so a click found below comes from this touch.
    recorder->clear();
    // Presses and lets go at 30 percent of the slider's width. The volume is compared within 0.02
    // because a touch position need not land on an exact percent.
    touch(slider->convertToWorldSpace(engine::Vec2(s.width * 0.3f, s.height / 2)),
          slider->convertToWorldSpace(engine::Vec2(s.width * 0.3f, s.height / 2)));
    EXPECT_NEAR(Config::gameSaveData.effectsVolume, 0.3f, 0.02f);
    EXPECT_NE(effectsPlayed(), std::vector<std::string>{}) << "letting the effects slider go clicks";
    // 42 differs from the 63 left by the loop, so the stored 0.42 can only come from this change.
    box->sliderBgmChanged(42);
    box->close();
    EXPECT_FLOAT_EQ(storedStatistics().musicVolume, 0.42f);
}

TEST_F(ConfigMsgBoxTest, TheEffectsSwitchClicksOnlyWhenItTurnsTheEffectsOn) {
    openSettings();
    recorder->clear();
    // The order matters: effects start on, so the first call mutes them and the second restores
    // them, and only the second may be heard.
    box->btnEffectCallback();  // off: silent
    EXPECT_TRUE(effectsPlayed().empty());
    EXPECT_EQ(percent("slider_effe"), 0);
    box->btnEffectCallback();  // on at 50 %: the click is heard
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sound/btn.mp3"});
    EXPECT_EQ(percent("slider_effe"), 50);
    EXPECT_FLOAT_EQ(storedStatistics().effectsVolume, 0.5f);
}

TEST_F(ConfigMsgBoxTest, SavedSwitchedOffSoundsStartMutedInTheEngine) {
    // The off flags win over the volumes saved beside them: 0.7 and 0.6 are kept in the data, yet
    // the sliders and the engine's volumes must start at 0.
    Config::gameSaveData.musicOn = 0;
    Config::gameSaveData.musicVolume = 0.7f;
    Config::gameSaveData.effectsOn = 0;
    Config::gameSaveData.effectsVolume = 0.6f;
    openSettings();
    EXPECT_EQ(percent("slider_bgm"), 0);
    EXPECT_EQ(percent("slider_effe"), 0);
    EXPECT_EQ(switchPicture("btn_bgm"), "bgm_mute.png");
    EXPECT_EQ(switchPicture("btn_effe"), "effect_mute.png");
    EXPECT_FLOAT_EQ(Config::gMusicVolume, 0.0f);
    EXPECT_FLOAT_EQ(Config::gEffectsVolume, 0.0f);
    // An outside touch closes the dialog.
    tap(engine::Vec2(10, 10));
    EXPECT_TRUE(box->isClosed());
}

}  // namespace
