#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/players/Player.h"

// PlayerHuman is the local player who shoots by touch. Its turn hands the shot controls to the
// touches (own cue look, automatic sight, target hints); its score label counts up to a new score
// after a score prompt; in online matches its turn clock pauses while the local side is
// disconnected and the shot is made at once if the clock ran out meanwhile.
//
// The panel click opens the player card (offline) as a dialog of the match scene, made on first
// use and kept by the scene; online it opens the own profile card (Tool::showUserDetail) on a
// cover over the match. Everything else is as in Player.
class PlayerHuman : public Player {
public:
    PlayerHuman(PlayerTable* game, PlayerScene* scene);
    ~PlayerHuman() override;

    // --- Turn ------------------------------------------------------------------------------------
    void attack() override;
    int getPlayerType() const override { return 1; }
    // Player::clear, then the stars and the count-up start over.
    void clear() override;
    // The panel, made touchable: a click shows the player card.
    void setPlayerNode(engine::Node* node) override;
    // Only while the local side is marked disconnected: touches off, the clock stops counting.
    void disconnect() override;
    // code 0 after a disconnection during the turn: the clock counts again; if it ran out
    // meanwhile the shot is made at once (timeOver), else touches come back. Outside a turn of
    // this player (before its first one) nothing happens.
    void resumeConnect(int code) override;

    // --- Score -----------------------------------------------------------------------------------
    static constexpr const char* kCountKey = "updateScore";
    static constexpr const char* kAfterCountKey = "runCallback";
    static constexpr float kCountInterval = 0.05f;
    static constexpr unsigned kCountMaxTicks = 1000;
    static constexpr float kAfterCountDelay = 0.2f;
    // Stores the label and shows the score in the player's format.
    void setTxtScore(engine::TextWidget* label);
    // A score prompt with text on the match scene's root (red for a loss) whose particle flies
    // to the label; on arrival the label counts up by delta. Without a scene root the count-up
    // starts at once.
    void updateScore(int delta, const std::string& text, std::function<void()> done);
    // Counts the label from what it shows now to score + delta, a step of 1/11 of the way every
    // 0.05 s after delay; done (when given, it replaces the last one) runs 0.2 s after the end.
    // Without a label only done runs.
    void updateScore(int delta, float delay, std::function<void()> done);
    // "SCORE  %d" in the long format, "%d" otherwise.
    std::string scoreText(int value) const;
    float getCountShown() const { return _countShown; }

    // --- Accessors -------------------------------------------------------------------------------
    virtual int32_t getStar() const { return _star; }
    virtual void setStar(int32_t s) { _star = s; }
    virtual bool getLongFormatForScore() const { return _longFormatForScore; }
    virtual void setLongFormatForScore(bool on) { _longFormatForScore = on; }
    // Green balls of the current challenge level (numbered 1 ... k), set by its manager: the
    // balls whose target hints show in the human's turn there.
    void setGreenBallCount(int k) { _greenBallCount = k; }

private:
    // One step of the count-up.
    void countTick();
    // The balls whose target hints show at the start of the turn.
    std::vector<BallSprite2D*> hintedBalls() const;
    void onPanelClick();
    // Online: the own profile card, editable; a new name or flag goes to the panel, the saved
    // profile and the server.
    void showOwnCard();

    int32_t _star = 0;
    bool _longFormatForScore = false;
    float _countFrom = 0.0f;
    float _countShown = 0.0f;
    std::function<void()> _afterCount;
    int _greenBallCount = 0;
    // Lives as long as the player; the profile card's callbacks hold it weakly.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
