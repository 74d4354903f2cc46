#pragma once

#include <map>
#include <memory>
#include <string>

#include "game/core/MyTimer.h"
#include "game/dialogs/MsgBox.h"

namespace engine {
class Sprite;
}

// MsgBoxDisconnect tells the player that a side of an online match has lost its connection and
// counts down the seconds it has to come back: one line per side ("Player <name> disconnect from
// server. <seconds>"), the opponent's (side 1) 50 units above the local player's (side 0), and a
// spinning "loading" mark. The countdowns run on wall-clock timers, so time spent in the
// background counts; when a countdown runs out its line goes and the owner's time-out action runs
// (the side that stayed wins). Reconnecting one side keeps the dialog open while the other side
// still counts down.
//
// The match scene creates it once, on first use, and keeps it (a node of the scene). The time-out
// actions are copied and run on the main thread; one may close or end the match.
class MsgBoxDisconnect : public MsgBox {
public:
    static MsgBoxDisconnect* create();
    bool init() override;

    // --- Lines ----------------------------------------------------------------------------------
    // Names the side, then counts down `seconds` for it; `already` seconds of them have passed
    // (a countdown that started elsewhere, as the opponent's on its panel: both then agree).
    void setPlayerDisconnect(int side, const std::string& name, int seconds, Callback onTimeout,
                             double already = 0.0);
    // The side is back: its line goes; the dialog closes unless the other side still counts down.
    void setPlayerConnect(int side);
    void setPlayerName(int side, const std::string& name);
    void countDown(int side, int seconds, Callback onTimeout, double already = 0.0);
    void stopCountDown(int side);
    bool isCountDown(int side) const;
    // Each running countdown ticks once now, so its label shows the real time left (after the
    // app was in the background, where no frame ran); a countdown already over ends here.
    void showTimeLeft();
    // The line of a side ("lbl<side>"), created on first use (sides other than 0 and 1: null).
    engine::Node* getLine(int side);
    // Lays a line out again (children side by side, 20 apart, the line centred in the box).
    void updateLblNodeSize(int side);
    // The "time" label's text of a side ("" without a line).
    std::string getTimeText(int side) const;

    void open() override;
    void close() override;
    void onEnter() override;

    static constexpr int kSeconds = 60;

protected:
    MsgBoxDisconnect() = default;
    ~MsgBoxDisconnect() override;

private:
    void tick(int side, int seconds, double elapsed);
    engine::Sprite* loading();

    std::map<int, std::unique_ptr<MyTimer>> timers;
    std::map<int, Callback> _onTimeout;
    engine::Sprite* _loading = nullptr;  // child of the dialog
};
