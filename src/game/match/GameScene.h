#pragma once

#include <memory>
#include <string>

#include "game/players/PlayerScene.h"

class Game;

// GameScene is the PlayerScene of a live match scene: it reads the balls, the table size and the
// shot record from the Game and forwards the controls to it.
//
// rotateSightTo and setForce play the controls' animations and shootBall the cue's strike, so a
// watching player sees the computer aim, and afterTurnAnnounced holds the turn's first move
// until the turn's toast is in place. With instant shots on (headless bot runs, which watch
// nobody) each takes effect at once and calls its callback immediately, with the same sight, tip
// and force. Each turn sets the cue's look (the bought cue on the turns of a player who owns it).
// game is not owned and must outlive this.
class GameScene : public PlayerScene {
public:
    explicit GameScene(Game* game);

    engine::Size getTableSize() const override;
    SearchView describeTable(const std::vector<BallSprite2D*>& targets) const override;
    bool isPlacing() const override;
    bool isBreak() const override;
    // Waits for the side toasts sliding in (plus a moment to read them) on the match's clock,
    // so the wait pauses with the match; instant shots never wait.
    void afterTurnAnnounced(std::function<void()> go) override;

    // The cue's look for the turn: the standard one, or gunId's (1: the bought cue).
    void selectDefaultCue() override;
    void selectCue(int gunId) override;
    void autoUpdateSight() override;
    void setHumanTouchEnable(bool enabled) override;
    void hideMoveTips(bool hide, bool forbidden) override;
    void setMainBallPosition(const engine::Vec2& p) override;
    void rotateSightTo(const engine::Vec2& point, std::function<void()> done) override;
    void setSightAngle(float angle) override;
    float getSightAngle() const override;
    void setCueVisible(bool visible) override;
    void setSightAngleByDestPos(const engine::Vec2& point) override;
    void setShotPoint(const engine::Vec2& unitPoint) override;
    float getForce() const override;
    void setForce(float force, std::function<void()> done, bool animated) override;
    void shootBall(std::function<void()> done) override;

    // How long a turn's first move waits after its announcement has arrived, seconds.
    static constexpr float kAnnouncementReadTime = 0.2f;

    // Shots skip the cue's strike animation (off by default).
    void setInstantShots(bool on) { _instantShots = on; }
    bool instantShots() const { return _instantShots; }

private:
    // The key of this adapter's pending afterTurnAnnounced call on the match scene.
    std::string leadKey() const;

    Game* _game;
    bool _instantShots = false;
    // Expires with this adapter: a pending afterTurnAnnounced call then does nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
