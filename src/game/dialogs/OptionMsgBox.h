#pragma once

#include "game/dialogs/MsgBox.h"

// OptionMsgBox is the pause menu: resume, restart, menu and help each run their callback and
// close the dialog; the option button unfolds (and folds again) a side panel with the music and
// effects switches, widening the box from 494 to 797 points over 15 frames. Closing the dialog
// folds the panel. Callbacks are copied into the dialog and run on the main thread.
class OptionMsgBox : public MsgBox {
public:
    static OptionMsgBox* create();
    bool init() override;
    void open() override;
    void close() override;

    // --- Owner's callbacks ----------------------------------------------------------------------
    Callback onResume;
    Callback onRestart;
    Callback onMenu;
    Callback onHelp;
    // The leave button's label ("MENU" from the scene file).
    void setMenuTitle(const std::string& title);

    // --- Side panel -----------------------------------------------------------------------------
    // Box width clamped to 494..797; the side panel fades in with the width.
    void setContentWidth(float w);
    // Unfolds when folded, folds when unfolded (animated under kShowExtKey).
    void showExt();
    bool isExtShown() const { return _extShown; }

    static constexpr const char* kShowExtKey = "showExt";
    static constexpr float kNarrow = 494.0f;
    static constexpr float kWide = 797.0f;

protected:
    OptionMsgBox() = default;

private:
    // Runs an action callback, then closes.
    void runAndClose(const Callback& callback);
    // The switches show whether music and effects are on.
    void syncSwitches();

    bool _extShown = false;
};
