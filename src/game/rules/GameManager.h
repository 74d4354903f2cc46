#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vec2.h"
#include "game/rules/Judgement.h"
#include "game/rules/MatchSetup.h"
#include "game/table/ShotState.h"

namespace engine {
class Node;
}

class BallSprite2D;
class RulesTable;
class Player;
class PlayerScene;

// GameManager is the referee and turn keeper of one match scene. The scene creates exactly one
// (by mode and rule) and owns it for its whole life; the manager creates the players, racks the
// balls, keeps the record of the current shot (ShotState, filled by the contact listener during
// the shot), gives the turn and judges every shot once all balls rest.
//
// Rule sets derive from it and override the virtual operations they name (GameManagerEight,
// GameManagerNine). The judging steps they share live here: the foul test, the foul hand-over
// with its penalty prompt, the end of a game, the statistics and stars. Used on its own, the base
// judges a shot by preparing the table for the next one (a potted cue ball comes back in hand).
//
// Ownership: the manager owns player1 and player2. game is not owned and outlives the manager
// (the scene destroys it in its destructor). The balls belong to the scene's node tree; `balls`
// only indexes them by number. Prompts and toasts are nodes of the running scene.
class GameManager {
public:
    using Callback = std::function<void()>;
    using PlayerMaker = MatchSetup::PlayerMaker;

    // ballCount: balls the rule racks, cue ball included (16 eight-ball, 10 nine-ball).
    explicit GameManager(RulesTable* game, int ballCount = 16);
    virtual ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // --- Match flow ---------------------------------------------------------------------------
    // Racks the balls, creates the players (clears them after the first time), clears the shot
    // record for a break, rebuilds the target lists and gives the cue ball in hand.
    virtual void initGame();
    // The first game of a match: initGame, then a random first player takes the turn.
    virtual void newGame();
    // Judges the shot that has just ended; called by the scene once per shot.
    virtual void juge();
    // A further game of the match, first to break.
    virtual void nextGame(Player* first);
    // Clears toasts and prompts, then a further game with a random first player.
    virtual void restartGame();
    // The table of the game "next" will start, shown while its opening plays: the rack.
    virtual void prepareNextGame() { putBalls(); }
    // Re-spots a ball at its start position (resetting it first).
    virtual void resetBall(BallSprite2D* ball);
    // The human player (type 1): player1, else player2, else null.
    virtual Player* getHumanPlayer() const;
    // The name p shows in the header: "Player 1" or "Player 2" when two people share the table,
    // "Player" for the one person, the computer's by its saved strength (online: the profiles').
    virtual std::string playerName(const Player* p) const;
    // Whether both players are people (two at one table).
    bool twoPeople() const;
    // Racks the balls (creating them the first time, else resetting the table), then jitters them.
    virtual void putBalls();
    // Records the end of a match in the saved statistics; the base records nothing.
    virtual void saveData(Player* winner);
    // Creates the balls of the rack and the cue ball, indexing them by number.
    virtual void initBalls();
    // Creates the players (and their header, in the rule sets).
    virtual void initPlayer();
    // Clears the shot record for a new shot; isBreak marks the opening shot of a game.
    virtual void initGameState(bool isBreak);
    // Gives the turn to p (null does nothing): turn toast, borders, shooter, Player::attack.
    virtual void attackByPlayer(Player* p);
    // Rebuilds the target lists. Base: player1 aims at every ball but the cue ball.
    virtual void updateBallList();
    // Score and prompts of a successful shot; onWin (may be empty) ends the game after them.
    virtual void updateReward(Callback onWin);
    // The attacker keeps the turn (with the shot's rewards).
    virtual void continueAttack();
    // The turn passes to the attacker's opponent.
    virtual void switchAttack();
    // p's border active, its opponent's inactive.
    virtual void changePlayerBorder(Player* p);

    // --- Score prompts ------------------------------------------------------------------------
    // Adds delta to p's score. With text, shows it as a score prompt on the scene's root (red
    // when delta < 0) whose particle flies to p's score label; the score grows when it arrives.
    // done (may be empty) runs after the score has changed. A null p only runs done.
    virtual void updateScore(Player* p, int delta, const std::string& text, Callback done);

    // --- State ----------------------------------------------------------------------------------
    ShotState* getShotState() { return &_shot; }
    const ShotState* getShotState() const { return &_shot; }
    bool isRunning() const { return _running; }
    int getBallCount() const { return _ballCount; }
    int getComboCount() const { return _comboCount; }
    Player* getPlayer1() const { return _player1.get(); }
    Player* getPlayer2() const { return _player2.get(); }
    Player* getAttacker() const { return _attacker; }
    Player* getFirstPlayer() const { return _firstPlayer; }
    RulesTable* getGame() const { return _game; }
    // The ball of a number, or null (not racked by this rule, or out of 0-15).
    BallSprite2D* getBall(int number) const;
    // The random first player: player2 when a uniform draw in [0, 1) exceeds 0.5, else player1.
    Player* randomFirstPlayer() const;
    // Stars of the human's last win, 0 to 3 (shown by the result dialog).
    int getStar() const { return _star; }
    // The decision about the last judged shot (serial 0 before the first).
    const Judgement& getLastJudgement() const { return _judgement; }
    // Side of p: 1 for player1, 2 for player2, 0 otherwise.
    int sideOf(const Player* p) const;
    // Turn toast of showPlayerToast: the text for a change from prev to p ("" for none).
    static std::string turnToastText(const Player* prev, const Player* p);

    // How the players are made (the set-up's player maker and twoHumans); before the first game.
    void usePlayers(const MatchSetup& setup);

    // --- Helpers ----------------------------------------------------------------------------
    // The turn announcement for p (toast and sound); sets attackerIsHuman.
    void showPlayerToast(Player* p);
    // p's border node ("pnl_player" / "border_1" in its panel), or null.
    static engine::Node* getPlayerBorder(Player* p);
    // The re-spotting search from pos: left, then right, then down, then up in steps of half a
    // radius until the ball overlaps nothing (the last candidate is kept if every pass fails);
    // the computer player's placement walks the same way (Placement::respot). reset puts the ball
    // back on the table first. game and ball must not be null.
    static void resetBall(BallSprite2D* ball, const engine::Vec2& pos, RulesTable* game, bool reset);
    // Whether ball would overlap another ball on the table (or lie off the playing area) at p
    // (table units).
    static bool isOverlap(const engine::Vec2& p, RulesTable* game, const BallSprite2D* ball);
    // Gives each ball the picture (empty: the standard picture of its number), smooth filtering
    // and non-premultiplied blending. Null balls are skipped; an unknown picture keeps the old.
    static void setBallTexture(const std::vector<BallSprite2D*>& balls, const std::string& picture);
    static void setBallTexture(BallSprite2D* ball, const std::string& picture);
    // Stars of a won game: floor(maxCombo / 3 + score / 1500), 0 to 3.
    static int starsFor(int maxCombo, int score);
    // Red side toast (fouls) and white side toast (turns).
    static void showRedToast(const std::string& text);
    static void showWhiteToast(const std::string& text);

    // Texts.
    static constexpr const char* kFoulToast = "Stroke illegally, place free ball";
    static constexpr const char* kFoulPrompt = "Foul - 100";
    static constexpr int kFoulPenalty = 100;

protected:
    // --- Judging steps shared by the rule sets -------------------------------------------------
    // Clears nothingHit when a ball was hit; the caller decides wrongFirstHit.
    void noteFirstHit();
    // The shot is a foul: nothing hit, cue ball potted, wrong first ball; or nothing fell and the
    // break had three cushion contacts or fewer, or no ball touched a cushion after the break.
    bool isFoul() const;
    // A foul by A: red toast text for a human shooter; offline a human pays penalty with prompt
    // and the opponent gets the cue ball in hand once it has shown; otherwise at once.
    void foulHandOver(Player* a, const char* toast, const char* prompt, int penalty);
    // A wins: the shot's rewards with the win bonuses, then the statistics and the result; the
    // thumbnails of thumbsOf (may be null) turn out.
    void winGame(Player* a, Player* thumbsOf);
    // A loses: statistics and the result for A's opponent.
    void loseGame(Player* a);
    // Statistics of a finished match into one rule's counters (null winner: the human lost).
    void saveStats(Player* winner, int& wins, int& losses, int& bestCombo, int& bestScore);

    // --- Turn endings shared by the rule sets ---------------------------------------------------
    // A legal shot that keeps the turn: recorded as Continue, the cue ball stays where it lies and
    // the shooter plays again with the shot's rewards.
    void keepTurn();
    // A legal shot that passes the turn: recorded as Pass, the cue ball stays where it lies.
    void passTurn();
    // The opponent takes the turn with the cue ball in hand (after a foul or a re-rack); the
    // caller has recorded the decision.
    void passTurnInHand();

    // Records the decision about the shot being judged: the attacker's side, outcome, foul text
    // (null: none) and the winner (with Result). Every judged shot records exactly one.
    void judged(Judgement::Outcome outcome, const char* foul = nullptr, Player* winner = nullptr);
    // fn, run only if the game it was made in is still the current one.
    Callback inThisGame(Callback fn);
    // Builds player1 and player2 with the maker; each becomes the other's opponent.
    void makePlayers();
    // The default right-hand player when no maker is installed and not two humans: a computer
    // player of the saved strength (the online managers put their simulated opponent there).
    virtual std::unique_ptr<Player> makeOpponent();
    // Indexes the scene's balls by number (the balls already exist).
    void indexBalls();
    // The player's name by the saved computer strength.
    static std::string robotName(int aiLevel);

    std::unique_ptr<PlayerScene> _sceneView;  // the default humans' view of the scene; outlives them
    std::unique_ptr<Player> _player1;
    std::unique_ptr<Player> _player2;
    Player* _attacker = nullptr;
    Player* _firstPlayer = nullptr;
    ShotState _shot;
    std::array<BallSprite2D*, 16> _balls{};
    RulesTable* _game;
    bool _running = false;
    int _comboCount = 0;
    int _ballCount;
    int _star = 0;
    Judgement _judgement;
    // Counts the games of the match: a delayed step (after a prompt) of an earlier game is
    // dropped when a new game has started meanwhile (restart from the pause menu).
    int _gameSerial = 0;

    PlayerMaker _playerMaker;  // from the match set-up; empty: the default players
    bool _twoHumans = false;
};
