#pragma once

#include "game/players/PlayerScene.h"

class Game;

// GameScene is the PlayerScene of a live match scene: it reads the balls, the table size and the
// shot record from the Game and forwards the controls to it.
//
// rotateSightTo and setForce play the controls' animations and shootBall the cue's strike, so a
// watching player sees the computer aim. With instant shots on (headless bot runs, which watch
// nobody) each takes effect at once and calls its callback immediately, with the same sight, tip
// and force. The cue looks have no scene operation yet and are left as they are. game is not
// owned and must outlive this.
class GameScene : public PlayerScene {
public:
    explicit GameScene(Game* game);

    engine::Size getTableSize() const override;
    SearchView describeTable(const std::vector<BallSprite2D*>& targets) const override;
    bool isPlacing() const override;
    bool isBreak() const override;

    void selectDefaultCue() override {}
    void selectCue(int /*gunId*/) override {}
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

    // Shots skip the cue's strike animation (off by default).
    void setInstantShots(bool on) { _instantShots = on; }
    bool instantShots() const { return _instantShots; }

private:
    Game* _game;
    bool _instantShots = false;
};
