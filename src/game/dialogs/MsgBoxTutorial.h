#pragma once

#include <string>

#include "game/dialogs/MsgBox.h"

// MsgBoxTutorial is the tutorial's closing box: a message and an OK button that runs onOk
// (copied into the dialog, main thread). An outside touch does not close it.
class MsgBoxTutorial : public MsgBox {
public:
    static MsgBoxTutorial* create();
    bool init() override;

    Callback onOk;  // the tutorial's finish

    // Shows text as the message.
    void setString(const std::string& text);
    void btnOkCallback();

protected:
    MsgBoxTutorial() = default;
};
