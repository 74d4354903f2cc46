/*
 * Lets the player change the music and effects volumes, with the saved settings in
 * Config::gameSaveData as the single source for what the controls show. init() copies those
 * settings into the sliders and switches and then attaches the listeners. From there a touch runs
 * one path: a handler passes the new volume to Config, sets _changed and refreshes the switch
 * pictures. save() writes only while _changed is set, so handlers must set it before they call
 * save().
 */
#include "game/dialogs/ConfigMsgBox.h"

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/config/Config.h"

namespace {

constexpr const char* kClick = "sound/btn.mp3";

// Turns a slider position into an engine volume with a dead zone at the bottom: 4 gives 0.0, 5
// gives 0.05 and 50 gives 0.5.
float volumeFor(int percent) {
    return percent < 5 ? 0.0f : percent / 100.0f;
}

void showSwitch(engine::Button* button, const char* frame) {
    if (button) button->loadTextures(frame, frame, "", engine::TextureResType::PLIST);
}

}  // namespace

ConfigMsgBox* ConfigMsgBox::create() {
    ConfigMsgBox* box = new ConfigMsgBox();
    return keepIfInitialised(box, box->init());
}

bool ConfigMsgBox::init() {
    if (!MsgBox::init()) return false;
    // Must follow MsgBox::init(), which sets the type back to TYPE_PLAIN.
    type = TYPE_SETTINGS;
    setBox(loadBox("1.csb"));

    // Start from the saved settings; a switched-off sound is also silenced in the engine.
    auto* musicSlider = findChild<engine::Slider>("slider_bgm");
    auto* effectSlider = findChild<engine::Slider>("slider_effe");
    // Rounding matters here: a stored volume whose product comes out as 56.9999 must show as 57,
    // while a plain cast would give 56.
    if (Config::gameSaveData.musicOn) {
        if (musicSlider)
            musicSlider->setPercent(static_cast<int>(std::lround(Config::gameSaveData.musicVolume * 100)));
    } else {
        Config::setBackgroundMusicVolume(0.0f);
        if (musicSlider) musicSlider->setPercent(0);
    }
    if (Config::gameSaveData.effectsOn) {
        if (effectSlider)
            effectSlider->setPercent(static_cast<int>(std::lround(Config::gameSaveData.effectsVolume * 100)));
    } else {
        Config::setEffectsVolume(0.0f);
        if (effectSlider) effectSlider->setPercent(0);
    }
    updateButtons();

    if (auto* b = findChild<engine::Button>("btn_bgm"))
        b->addClickEventListener([this](engine::Ref*) { btnBgmCallback(); });
    if (auto* b = findChild<engine::Button>("btn_effe"))
        b->addClickEventListener([this](engine::Ref*) { btnEffectCallback(); });
    // The listeners are attached after the starting positions are set, so filling in the sliders
    // cannot reach the handlers or set _changed.
    if (musicSlider)
        musicSlider->addEventListener([this](engine::Ref* sender, engine::Slider::EventType event) {
            auto* slider = static_cast<engine::Slider*>(sender);
            // A drag applies each new volume at once but leaves the saving to the release or
            // cancel, so one drag does not save at every step.
            if (event == engine::Slider::EventType::ON_PERCENTAGE_CHANGED)
                sliderBgmChanged(slider->getPercent());
            if (event == engine::Slider::EventType::ON_SLIDEBALL_UP ||
                event == engine::Slider::EventType::ON_SLIDEBALL_CANCEL)
                save();
        });
    if (effectSlider)
        effectSlider->addEventListener([this](engine::Ref* sender, engine::Slider::EventType event) {
            auto* slider = static_cast<engine::Slider*>(sender);
            if (event == engine::Slider::EventType::ON_PERCENTAGE_CHANGED)
                sliderEffectChanged(slider->getPercent());
            // Played after the last change has been applied, so the player hears a sample at the
            // new level.
            if (event == engine::Slider::EventType::ON_SLIDEBALL_UP) Config::playEffect(kClick);
            if (event == engine::Slider::EventType::ON_SLIDEBALL_UP ||
                event == engine::Slider::EventType::ON_SLIDEBALL_CANCEL)
                save();
        });
    return true;
}

void ConfigMsgBox::updateButtons() {
    showSwitch(findChild<engine::Button>("btn_bgm"),
               Config::gameSaveData.musicOn ? "bgm.png" : "bgm_mute.png");
    showSwitch(findChild<engine::Button>("btn_effe"),
               Config::gameSaveData.effectsOn ? "effect.png" : "effect_mute.png");
}

// Switches between silence and a fixed 50 percent. The earlier level is not remembered: a slider
// at 80 that is switched off and on again ends at 50.
void ConfigMsgBox::btnBgmCallback() {
    if (isClosed()) return;
    const int level = Config::gameSaveData.musicOn ? 0 : 50;
    if (auto* slider = findChild<engine::Slider>("slider_bgm")) slider->setPercent(level);
    Config::setBackgroundMusicVolume(level / 100.0f);
    _changed = true;
    updateButtons();
    save();
}

void ConfigMsgBox::btnEffectCallback() {
    if (isClosed()) return;
    // Read before the volume is set, because the choice depends on the state before the press.
    const int level = Config::gameSaveData.effectsOn ? 0 : 50;
    if (auto* slider = findChild<engine::Slider>("slider_effe")) slider->setPercent(level);
    Config::setEffectsVolume(level / 100.0f);
    _changed = true;
    updateButtons();
    save();
    // Heard only when the effects have just been switched on.
    Config::playEffect(kClick);
}

void ConfigMsgBox::sliderBgmChanged(int percent) {
    Config::setBackgroundMusicVolume(volumeFor(percent));
    _changed = true;
    updateButtons();
}

void ConfigMsgBox::sliderEffectChanged(int percent) {
    Config::setEffectsVolume(volumeFor(percent));
    _changed = true;
    updateButtons();
}

void ConfigMsgBox::save() {
    if (!_changed) return;
    // Cleared here so that closing the dialog right after a switch press does not save the same
    // settings a second time.
    _changed = false;
    Config::saveData();
}

void ConfigMsgBox::close() {
    // Taken before MsgBox::close() marks the dialog closed; afterwards a first call could not be
    // told from a repeated one.
    const bool wasOpen = !isClosed();
    MsgBox::close();
    if (wasOpen) save();
}
