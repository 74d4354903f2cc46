#pragma once

#include "game/rules/GameManager.h"

// GameManagerEight referees eight-ball: fifteen balls in the triangle, solids (1-7) against
// stripes (9-15) once the first ball potted after the break decides the groups, and the black
// (8) last. A player who pots the 8 after clearing its group, on a legal shot begun on the eight,
// wins; potting it any other way with the groups decided loses, and on an open table (the break
// included) the balls are racked again and the opponent breaks with the cue ball in hand.
//
// Players: player1 on the left panel of the header "6.csb" (the human by default), player2 on
// the right. Owns nothing beyond the base.
class GameManagerEight : public GameManager {
public:
    explicit GameManagerEight(RulesTable* game);

    void juge() override;
    // Both players aim at every ball but 0 and 8 on an open table; else each at its group (balls
    // of the group already off the table count as potted and show on the owner's panel).
    void updateBallList() override;
    void initPlayer() override;
    // Eight-ball wins, losses, best combo, best score, and the human's stars.
    void saveData(Player* winner) override;

    // Texts.
    static constexpr const char* kRerackToast = "Stroke illegally, restart";
    static constexpr const char* kRerackPrompt = "Foul - 200";
    static constexpr int kRerackPenalty = 200;
    static constexpr const char* kHeaderFile = "6.csb";

protected:
    // The header scene file and its z-order (the online manager has its own header).
    virtual const char* headerFile() const { return kHeaderFile; }
    virtual int headerZ() const { return 1; }

private:
    // Whether a was on the eight (its target list begins with ball 8) at the start of the shot.
    static bool onTheEight(const Player* a);
    // Whether the first ball touched is illegal for a, judged from a's situation before the shot.
    bool wrongFirstBall(const Player* a) const;
    // Adds the seven slot marks to a panel's "pnl_ball_back" (mirrored on the right-hand panel).
    static void addSlotMarks(engine::Node* panel, bool right);
};
