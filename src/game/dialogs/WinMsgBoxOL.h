#pragma once

#include <string>

#include "game/dialogs/MsgBox.h"

namespace engine {
class Button;
class TextWidget;
}  // namespace engine

// WinMsgBoxOL is the result dialog of an online match ("33.csb"): both profiles, the experience
// each side earned counting up, a winner badge over the winner, and the buttons return, new
// opponent ("btn_match"), ready (a rematch) and share (hidden). Meanwhile the simulated opponent
// declares itself "READY" or leaves ("LEAVE") after a while, as a remote player would; once both
// sides are ready the rematch starts (onPlayAgain). An opponent that is ready leaves after 15 to
// 30 s if the local player does not press ready.
//
// The match scene creates it once and keeps it (a node of the scene); setParam fills it before
// each open. The callbacks are copied and run on the main thread; empty ones are skipped. The
// opponent's decisions are scheduled on the dialog and cancelled when it closes.
class WinMsgBoxOL : public MsgBox {
public:
    static WinMsgBoxOL* create();
    bool init() override;

    // --- Owner's callbacks ----------------------------------------------------------------------
    Callback onReturn;     // "btn_return"
    Callback onNext;       // "btn_ready", then the local player is ready
    Callback onRetry;      // "btn_match": look for a new opponent
    Callback onShare;      // "btn_share"
    Callback onPlayAgain;  // 0.3 s after both sides are ready

    // --- Filling and the opponent's side ----------------------------------------------------------
    // result 1: the local player won, 2: it lost. After aiDelay s the opponent leaves (aiLeaves
    // not 0) or is ready.
    void setParam(int result, int ownExp, int oppExp, float aiDelay, float aiLeaves);
    // side 1 the local player, 2 the opponent.
    void ready(int side);
    void leave();
    void setBtnMode(bool hideReady, bool animate);
    void setPlayerState(int side, const std::string& text);
    void showExpAnimation(Callback done);
    void setLightAnimation(bool on);

    void open() override;
    void close() override;
    // Puts "btn_return" over the point `world` (world space): the owner's own back button, which
    // the dialog's stands in for whatever the window's shape.
    void placeReturnOver(const engine::Vec2& world);

    bool isOwnReady() const { return ownReady; }
    bool isOppReady() const { return oppReady; }
    int getResult() const { return result; }
    const std::string& getResultSound() const { return resultSound; }
    float getWinnerX() const { return winnerX; }
    // What the last setParam said of the opponent: it will leave rather than play again.
    bool opponentLeaves() const { return aiLeaves; }

    static constexpr const char* kAiKey = "AiDoSth";
    static constexpr const char* kAiLeaveKey = "AiLeave";
    static constexpr const char* kStartKey = "GameStart";

protected:
    WinMsgBoxOL() = default;

private:
    void countExp(engine::TextWidget* label, int n, Callback done);

    bool ownReady = false;
    bool oppReady = false;
    std::string resultSound;
    float winnerX = 500.0f;
    int result = 2;
    int ownExp = 0;
    int oppExp = 0;
    bool aiLeaves = false;
};
