/*
 * Shows a message with an OK button whose tap runs onOk; the dialog stays open unless that
 * callback closes it.
 */
#include "game/dialogs/MsgBoxTutorial.h"

#include "engine/ui/Button.h"
#include "engine/ui/TextBMFont.h"

MsgBoxTutorial* MsgBoxTutorial::create() {
    MsgBoxTutorial* box = new MsgBoxTutorial();
    return keepIfInitialised(box, box->init());
}

bool MsgBoxTutorial::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_TUTORIAL;
    setLocalZOrder(9999);
    closeOnOutsideTouch = false;
    setBox(loadBox("24.csb"));
    if (auto* b = findChild<engine::Button>("btn_ok"))
        b->addClickEventListener([this](engine::Ref*) { btnOkCallback(); });
    return true;
}

void MsgBoxTutorial::setString(const std::string& text) {
    if (auto* label = findChild<engine::TextBMFont>("fnt_main")) label->setString(text);
}

void MsgBoxTutorial::btnOkCallback() {
    if (isClosed() || !onOk) return;
    // The copy and the retain keep callback and dialog alive if the action replaces onOk or
    // removes the dialog.
    Callback callback = onOk;
    retain();
    callback();
    release();
}
