/*
 * Handles a menu whose buttons run an owner's callback and close it, with a side panel for the
 * music and effects switches. Those buttons go through runAndClose(), while btn_option calls
 * showExt(), which widens or narrows the box step by step through setContentWidth(). _extShown
 * holds the state the slide is heading for, and close() uses it to fold an open panel away.
 */
#include "game/dialogs/OptionMsgBox.h"

#include <algorithm>
#include <cfloat>

#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "game/config/Config.h"

namespace {

constexpr float kStep = 20.0f;
constexpr unsigned kSteps = 15;
constexpr float kHeight = 612.0f;
constexpr float kDefaultVolume = 0.5f;

// A switch turned on brings back the saved volume (or the default one when it was muted).
float volumeWhenOn(float saved) {
    // A saved 0.3 is returned as it is; 0 becomes 0.5.
    return saved > FLT_EPSILON ? saved : kDefaultVolume;
}

}  // namespace

OptionMsgBox* OptionMsgBox::create() {
    OptionMsgBox* box = new OptionMsgBox();
    return keepIfInitialised(box, box->init());
}

bool OptionMsgBox::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_OPTION;
    setBox(loadBox("25.csb"));
    const std::pair<const char*, Callback OptionMsgBox::*> actions[] = {
        {"btn_return", &OptionMsgBox::onResume},
        {"btn_restart", &OptionMsgBox::onRestart},
        {"btn_menu", &OptionMsgBox::onMenu},
        {"btn_help", &OptionMsgBox::onHelp},
    };
    // The lambda keeps a pointer to the member and reads the callback at the tap, so owners may
    // set it after init().
    for (const auto& [name, member] : actions)
        if (auto* b = findChild<engine::Button>(name))
            b->addClickEventListener([this, member = member](engine::Ref*) { runAndClose(this->*member); });
    if (auto* b = findChild<engine::Button>("btn_option"))
        b->addClickEventListener([this](engine::Ref*) { showExt(); });

    // The side panel's switches turn music and effects off and on again.
    if (auto* check = findChild<engine::CheckBox>("check_bgm"))
        check->addEventListener([](engine::Ref*, engine::CheckBox::EventType event) {
            const bool on = event == engine::CheckBox::EventType::SELECTED;
            Config::setBackgroundMusicVolume(on ? volumeWhenOn(Config::gMusicVolume) : 0.0f);
            Config::saveData();
        });
    if (auto* check = findChild<engine::CheckBox>("check_effect"))
        check->addEventListener([](engine::Ref*, engine::CheckBox::EventType event) {
            const bool on = event == engine::CheckBox::EventType::SELECTED;
            Config::setEffectsVolume(on ? volumeWhenOn(Config::gEffectsVolume) : 0.0f);
            Config::saveData();
        });
    return true;
}

void OptionMsgBox::setMenuTitle(const std::string& title) {
    if (auto* b = findChild<engine::Button>("btn_menu")) b->setTitleText(title);
}

void OptionMsgBox::runAndClose(const Callback& action) {
    if (isClosed()) return;
    // The action may replace the callback or remove the dialog, so a copy and a retain keep both
    // valid until close() has run. If the action has closed the dialog already, the second close()
    // changes nothing.
    Callback callback = action;
    retain();
    if (callback) callback();
    close();
    release();
}

void OptionMsgBox::open() {
    syncSwitches();
    MsgBox::open();
}

void OptionMsgBox::syncSwitches() {
    if (auto* check = findChild<engine::CheckBox>("check_bgm"))
        check->setSelected(Config::gameSaveData.musicOn != 0);
    if (auto* check = findChild<engine::CheckBox>("check_effect"))
        check->setSelected(Config::gameSaveData.effectsOn != 0);
}

void OptionMsgBox::close() {
    // Read before MsgBox::close() changes it: showExt() is a toggle, and a second close() must not
    // flip the panel again.
    const bool wasOpen = !isClosed();
    MsgBox::close();
    if (wasOpen && _extShown) showExt();
}

void OptionMsgBox::setContentWidth(float w) {
    // The clamp keeps alpha within 0 to 255 for the cast below; halfway between the two widths it
    // is 127, and at 2 or less the panel is hidden.
    w = std::clamp(w, kNarrow, kWide);
    const int alpha = static_cast<int>((w - kNarrow) / (kWide - kNarrow) * 255.0f);
    if (engine::Node* ext = findChild<engine::Node>("pnl_ext")) {
        ext->setOpacity(static_cast<uint8_t>(alpha));
        ext->setVisible(alpha > 2);
    }
    if (engine::Node* box = getBox()) box->setContentSize(engine::Size(w, kHeight));
    if (engine::Node* back = findChild<engine::Node>("background")) {
        back->setContentSize(engine::Size(w, kHeight));
        back->setPositionX(w / 2);
    }
    if (engine::Node* title = findChild<engine::Node>("sprite_pause")) title->setPositionX(w / 2);
    if (engine::Node* light = findChild<engine::Node>("pnl_light")) light->setPositionX(w / 2);
}

void OptionMsgBox::showExt() {
    // Drops a slide still running, so that two don't change the width at once.
    unschedule(kShowExtKey);
    const float step = _extShown ? -kStep : kStep;
    _extShown = !_extShown;
    // Each slide starts from the end it is leaving, even when a tap interrupts the previous one;
    // 15 steps of 20 make 300 units, and the clamp holds the width at the limit.
    setContentWidth(_extShown ? kNarrow : kWide);
    schedule(
        [this, step](float) {
            if (engine::Node* box = getBox()) setContentWidth(box->getContentSize().width + step);
        },
        0.0f, kSteps - 1, 0.0f, kShowExtKey);
}
