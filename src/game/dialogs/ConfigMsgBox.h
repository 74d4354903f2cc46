#pragma once

#include "game/dialogs/MsgBox.h"

namespace engine {
class Button;
class Slider;
}  // namespace engine

// ConfigMsgBox is the sound settings dialog: a switch and a volume slider each for the music and
// the effects. Every change goes through Config (the audio engine and the saved statistics) and
// is saved when a switch is pressed, a slider is let go, and when the dialog closes. An outside
// touch closes it.
class ConfigMsgBox : public MsgBox {
public:
    static ConfigMsgBox* create();
    bool init() override;
    void close() override;

    // Controls, as the player uses them.
    void btnBgmCallback();
    void btnEffectCallback();
    // percent 0..100; below 5 mutes.
    void sliderBgmChanged(int percent);
    void sliderEffectChanged(int percent);

protected:
    ConfigMsgBox() = default;

private:
    // The switch pictures follow the on/off state in the saved statistics.
    void updateButtons();
    void save();

    bool _changed = false;  // settings changed since the last save
};
