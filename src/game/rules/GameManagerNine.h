#pragma once

#include "game/rules/GameManager.h"

// GameManagerNine referees nine-ball: balls 1-9 in the diamond, the lowest ball on the table must
// be hit first, and potting the 9 on a legal shot (directly or in combination) wins. A 9 potted
// on a foul is re-spotted; there is no losing by the 9. Fouls give the opponent the cue ball in
// hand (after a penalty prompt when the human fouls offline).
//
// Players: player1 on "pnl_left" and player2 on "pnl_right" of the header "8.csb"; one row of
// thumbnails (on player1) shows the balls still to be potted. Owns nothing beyond the base.
class GameManagerNine : public GameManager {
public:
    explicit GameManagerNine(RulesTable* game);

    void newGame() override;
    void nextGame(Player* first) override;
    void juge() override;
    // Base re-spotting, then the ball's thumbnail comes back.
    void resetBall(BallSprite2D* ball) override;
    // Both players aim at the lowest-numbered ball on the table (none when all are down).
    void updateBallList() override;
    void initPlayer() override;
    // Nine-ball wins, losses, best combo, best score, and the human's stars.
    void saveData(Player* winner) override;

    static constexpr const char* kHeaderFile = "8.csb";
    static constexpr int kRowPlaces = 9;  // places in the shared row of balls still to pot

protected:
    // The header scene file and its z-order (the online manager has its own header).
    virtual const char* headerFile() const { return kHeaderFile; }
    virtual int headerZ() const { return 1; }

private:
    // Whether any ball 1-9 is still on the table.
    bool anyObjectBallLeft() const;
};
