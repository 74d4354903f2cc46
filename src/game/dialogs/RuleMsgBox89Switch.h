#pragma once

#include "game/dialogs/MsgBox.h"

// RuleMsgBox89Switch lets the player choose eight-ball or nine-ball, for a game against the
// computer (single mode) or against an online opponent (online mode). A choice runs the mode's
// callback; the dialog itself starts nothing. Callbacks are copied into the dialog and run on the
// main thread.
class RuleMsgBox89Switch : public MsgBox {
public:
    enum Mode { MODE_SINGLE = 0, MODE_ONLINE = 1 };

    static RuleMsgBox89Switch* create();
    bool init() override;

    // --- Owner's callbacks, empty after init ----------------------------------------------------
    Callback onEight;
    Callback onNine;
    Callback onEightOnline;
    Callback onNineOnline;
    Callback afterOnlineChoice;  // never run by the dialog; its owner writes and runs it

    // Stores the mode, sets the type (single 11, online 12) and the mode picture; other values
    // change nothing.
    void setMode(int mode);
    Mode getMode() const { return _mode; }

    void btnEightCallback();
    void btnNineCallback();

protected:
    RuleMsgBox89Switch() = default;

private:
    void choose(const Callback& single, const Callback& online);

    Mode _mode = MODE_SINGLE;
};
