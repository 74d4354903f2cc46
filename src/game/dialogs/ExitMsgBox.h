#pragma once

#include "game/dialogs/MsgBox.h"

// ExitMsgBox asks whether to leave: return to the menu, quit the game, or leave an online match
// as an escape. "Yes" runs onYes (copied into the dialog, main thread), or with none set ends
// the running scene; "No" closes the dialog. Both first withdraw any native advertisement.
class ExitMsgBox : public MsgBox {
public:
    enum Mode { MODE_RETURN = 0, MODE_QUIT = 1, MODE_ESCAPE = 2 };

    static ExitMsgBox* create();
    bool init() override;

    Callback onYes;  // the leaving action

    // Shows the mode's question and sets the type (return 3, quit 2, escape 4); other values
    // change nothing.
    void setMode(int mode);
    // alone false: a dialog open beneath shows its background, so this one shows none of its
    // own (touches are still swallowed).
    void setAlone(bool alone) { ownBack = alone; }

    void btnYesCallback();
    void btnNoCallback();

protected:
    ExitMsgBox() = default;
};
