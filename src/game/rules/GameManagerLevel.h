#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Vec2.h"
#include "game/config/LevelTable.h"
#include "game/rules/GameManager.h"

class MsgBoxIntro;
class RulesTable;
namespace engine {
class Node;
}

// GameManagerLevel referees the challenge levels: one human player, a fixed set-up per level
// (cue ball and coloured object balls) and a number of shots (cues) to solve it in. Every green
// ball must fall; the first ball hit must never be red; no black ball may fall; yellows are
// neutral. A shot that hits nothing or loses the cue ball fails the attempt at once, and so does
// running out of cues with a green left. A win records the stars, unlocks the next level with
// its new mark, and the result dialog offers retry, next and return.
//
// The level comes from the saved level progress (currentLevel) and the level table of Config
// (read from res/levels.json at start-up; empty when that file was refused, and then the mode
// cannot be played). The header "10.csb" shows the mission number, the score and the cues.
//
// Ownership: as GameManager; helpBox and header are nodes of the match scene (not owned).
class GameManagerLevel : public GameManager {
public:
    // Ball kinds, in the order their balls are numbered.
    enum Kind { GREEN = 0, RED = 1, BLACK = 2, YELLOW = 3 };

    explicit GameManagerLevel(RulesTable* game);

    // --- Match flow ---------------------------------------------------------------------------
    void initGame() override;
    // Starts level index (0-based; past the table: level 0).
    void newGame(unsigned index);
    // The saved current level.
    void newGame() override;
    void restartGame() override;
    // The next level (changeToNextLevel, unless prepareNextGame chose it), then starts it.
    void nextGame(Player* first) override;
    // Chooses the next level and stands its balls, so its opening shows the level to come.
    void prepareNextGame() override;
    // One past the current level; past the last, the first level with fewer than 3 stars (or 0).
    void changeToNextLevel();
    void juge() override;
    void putBalls() override;
    void initPlayer() override;
    // player1 aims at the greens and yellows.
    void updateBallList() override;
    // The level's prompts: goal, reflect, lucky; with onWin also winner and perfect.
    void updateReward(Callback onWin) override;
    // Does nothing: the level table is read at start-up.
    void loadLevelData() {}

    // --- State --------------------------------------------------------------------------------
    int getLevelIndex() const { return _levelIndex; }
    int getCuesUsed() const { return _cuesUsed; }
    const LevelInfo* currentLevel() const;
    // The kind of an object ball of the current level; -1 for the cue ball or a hidden ball.
    int kindOf(const BallSprite2D* ball) const;
    engine::Node* getHeader() const { return _header; }
    MsgBoxIntro* getHelpBox() const { return _helpBox; }

    // A stored fraction of the table as table units.
    engine::Vec2 v2v(const LevelInfo::Pos& p) const;
    // Stars for a win after cuesUsed of cueLimit cues: 3 within the limit, 2 one over, else 1.
    static int starsFor(int _cuesUsed, int cueLimit);

    // The table the level positions are checked on, from the match's own cushion geometry.
    static LevelTable::Geometry tableGeometry();
    // Reads the level table into Config::levels; false (table empty, message in error) when the
    // file is refused.
    static bool loadTable(const std::string& path, std::string& error);

    // Why an attempt failed, shown as a red toast and traced as the shot's foul.
    static constexpr const char* kNothingHit = "No ball was hit";
    static constexpr const char* kCueLost = "The cue ball fell";
    static constexpr const char* kRedFirst = "A red ball was hit first";
    static constexpr const char* kBlackLost = "A black ball fell";
    static constexpr const char* kOutOfCues = "No cues left";
    static constexpr const char* kHeaderFile = "10.csb";

private:
    // The attempt fails: the reason as a red toast, then the loss dialog.
    void fail(const char* reason);
    // The attempt is won: unlock, then the rewards and, after them, the stars and the result.
    void win();
    // "CUE  used / limit" on the header.
    void showCues();
    // Opens the help; atEntry pauses the match while it is open and lets it hide by itself.
    void openHelp(bool atEntry);

    std::vector<std::pair<BallSprite2D*, int>> _ballInfos;  // object balls of the level and kinds
    int _levelIndex = 0;
    int _cuesUsed = 0;
    bool _nextChosen = false;  // prepareNextGame has moved to the next level already
    engine::Node* _header = nullptr;
    MsgBoxIntro* _helpBox = nullptr;
};
