/*
 * Asks the player to confirm leaving and carries out the answer. The owner picks the question with
 * setMode() and may set onYes; both buttons do nothing once the dialog is closed.
 */
#include "game/dialogs/ExitMsgBox.h"

#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "game/services/Callbacks.h"

ExitMsgBox* ExitMsgBox::create() {
    ExitMsgBox* box = new ExitMsgBox();
    return keepIfInitialised(box, box->init());
}

bool ExitMsgBox::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_EXIT_QUIT;
    // Replaces the lower order given by MsgBox::init(), so this question lies above sibling
    // dialogs that keep the default.
    setLocalZOrder(10000);
    setBox(loadBox("3.csb"));
    if (auto* b = findChild<engine::Button>("btn_yes"))
        b->addClickEventListener([this](engine::Ref*) { btnYesCallback(); });
    if (auto* b = findChild<engine::Button>("btn_no"))
        b->addClickEventListener([this](engine::Ref*) { btnNoCallback(); });
    return true;
}

void ExitMsgBox::setMode(int mode) {
    const char* shown = nullptr;
    switch (mode) {
        case MODE_RETURN:
            shown = "str_return";
            type = TYPE_EXIT_RETURN;
            break;
        case MODE_QUIT:
            shown = "str_quit";
            type = TYPE_EXIT_QUIT;
            break;
        case MODE_ESCAPE:
            shown = "str_esc";
            type = TYPE_EXIT_ESCAPE;
            break;
        default:
            return;
    }
    // Compares the text, not the pointers, and leaves exactly one of the three names selected.
    for (const char* name : {"str_quit", "str_return", "str_esc"})
        if (engine::Node* text = findChild<engine::Node>(name)) text->setVisible(std::string(name) == shown);
}

void ExitMsgBox::btnYesCallback() {
    if (isClosed()) return;
    Callbacks::onCloseNativeAds();
    if (onYes) {
        Callback callback = onYes;
        // The copy and the retain keep both the action and the dialog alive if the action removes
        // the dialog. Nothing here closes it, so that is left to the action.
        retain();
        callback();
        release();
        return;
    }
    // The running scene is the only one on the engine's stack: leaving it ends the game.
    engine::Director::getInstance()->end();
}

void ExitMsgBox::btnNoCallback() {
    if (isClosed()) return;
    Callbacks::onCloseNativeAds();
    close();
}
