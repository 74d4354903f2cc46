/*
 * Offers two game buttons whose clicks end in one shared method. The method picks the single or
 * online callback by the current mode and runs it while the dialog is kept alive. The mode starts
 * as single and also decides the dialog type and the picture, so the owner sets it before opening.
 */
#include "game/dialogs/RuleMsgBox89Switch.h"

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/services/Callbacks.h"

RuleMsgBox89Switch* RuleMsgBox89Switch::create() {
    RuleMsgBox89Switch* box = new RuleMsgBox89Switch();
    return keepIfInitialised(box, box->init());
}

bool RuleMsgBox89Switch::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_RULE_SINGLE;
    _mode = MODE_SINGLE;
    onEight = onNine = onEightOnline = onNineOnline = afterOnlineChoice = nullptr;
    setBox(loadBox("31.csb"));
    if (auto* b = findChild<engine::Button>("btn_us8"))
        b->addClickEventListener([this](engine::Ref*) { btnEightCallback(); });
    if (auto* b = findChild<engine::Button>("btn_9ball"))
        b->addClickEventListener([this](engine::Ref*) { btnNineCallback(); });
    return true;
}

// A value outside the enum returns before the cast, so _mode, type and picture stay in agreement.
void RuleMsgBox89Switch::setMode(int mode) {
    if (mode != MODE_SINGLE && mode != MODE_ONLINE) return;
    _mode = static_cast<Mode>(mode);
    type = _mode == MODE_ONLINE ? TYPE_RULE_ONLINE : TYPE_RULE_SINGLE;
    if (auto* picture = findChild<engine::ImageView>("str_rule"))
        picture->loadTexture(_mode == MODE_ONLINE ? "Online.png" : "Single.png",
                             engine::TextureResType::PLIST);
}

void RuleMsgBox89Switch::btnEightCallback() {
    choose(onEight, onEightOnline);
}

void RuleMsgBox89Switch::btnNineCallback() {
    choose(onNine, onNineOnline);
}

// The arguments refer to the dialog's own members, so the chosen one is copied first: a callback
// that reassigns it would otherwise destroy the function being run.
void RuleMsgBox89Switch::choose(const Callback& single, const Callback& online) {
    if (isClosed()) return;
    retain();
    if (_mode == MODE_ONLINE) {
        Callback callback = online;
        if (callback) callback();
    } else {
        Callback callback = single;
        if (callback) callback();
        Callbacks::onCloseNativeAds();
    }
    release();
}
