#pragma once

#include "game/dialogs/MsgBox.h"

// MsgBoxIntro explains the mode being played: the box shows the panel of the current mode and
// rule (challenge levels, eight-ball, nine-ball, or a general one), with its balls drawn as lit
// thumbnails. With autoHide set, an opened dialog closes by itself after 3 s.
class MsgBoxIntro : public MsgBox {
public:
    static MsgBoxIntro* create();
    bool init() override;
    void open() override;

    bool autoHide = false;  // set by the challenge-level manager for the help shown at entry

    // The panel shown for a mode and rule: "pnl_chall", "pnl_8ball", "pnl_9ball" or "pnl_null".
    static const char* panelFor(int mode, int rule);

    static constexpr const char* kAutoHideKey = "autoHide";

protected:
    MsgBoxIntro() = default;
};
