#pragma once

#include <array>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/core/Vec2.h"

namespace engine {
class Button;
class CheckBox;
class DrawNode;
class Node;
class ParticleSystem;
class ProgramState;
class RenderTexture;
class ShaderProgram;
class Slider;
class Sprite;
}  // namespace engine
class BallSprite2D;

// ShowcaseScene is the `--showcase` screen: one table with everything the renderer can do on it.
//
// All sixteen balls (the game's own ball sprites, without physics bodies) roll over the felt
// through the "BallRoll" program, each with its own rotation and light, bounce off the cushions
// and off each other, and are kicked again a moment after they come to rest; the cue follows the cue ball
// through after each kick. Around the table sit a bitmap-font score, system-font and bitmap-font captions, a
// button (kicks the balls, with the click sound), a slider (music volume), a check box (music on/off), a
// particle burst at each kick, and a panel that shows the table through the two-pass "blur" program in render
// textures. Background music plays while the scene runs. Every picture is optional: a missing resource is
// logged by the loader and its node is left out. Runs headless (no blur pictures then).
class ShowcaseScene : public engine::Scene {
public:
    static constexpr int kBallCount = 16;
    // The playing area inside the cushions, in table units (origin bottom-left).
    static constexpr float kTableWidth = 1068.0f;
    static constexpr float kTableHeight = 528.0f;

    // An autoreleased scene.
    static ShowcaseScene* create();
    // Makes a showcase the Director's next scene (replacing the running one at the next frame).
    static void show();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Observation (tests): the ball sprites (null when a picture was missing), their positions in
    // table units, the burst, and how many kicks have happened.
    engine::Sprite* getBallSprite(int number) const;
    engine::Vec2 getBallPosition(int number) const { return _balls[number].position; }
    engine::Vec2 getBallVelocity(int number) const { return _balls[number].velocity; }
    engine::ParticleSystem* getBurst() const { return _burst.get(); }
    engine::Button* getKickButton() const { return _kickButton; }
    // The stick: shown from a kick through its follow-through, then faded out and hidden.
    engine::Sprite* getCueStick() const { return _cue; }
    engine::Node* getBlurPanel() const { return _blurPanel; }
    int getKickCount() const { return _kicks; }
    // Starts a new round: random velocities for every ball, the cue and a burst.
    void kick();

private:
    struct Ball {
        BallSprite2D* sprite = nullptr;  // in the table panel; null when its picture is missing
        engine::Vec2 position;
        engine::Vec2 velocity;
    };

    ShowcaseScene() = default;
    ~ShowcaseScene() override;

    void buildTable();
    void buildBalls();
    void buildHud();
    void buildSidePanel();
    void buildBlurPanel(engine::Node* parent, const engine::Vec2& origin);
    void moveBalls(float dt);
    void collide(Ball& a, Ball& b);
    void roll(Ball& ball, const engine::Vec2& step);
    void placeBall(Ball& ball);
    void updateCue(float dt);
    void refreshBlur();

    engine::Random _random{2026};
    engine::Node* _tableRoot = nullptr;  // the table picture with the playing area
    engine::Node* _playArea = nullptr;   // "pnl_table": balls in table units
    engine::Sprite* _cue = nullptr;
    engine::Sprite* _cueShadow = nullptr;
    engine::DrawNode* _sightLine = nullptr;
    std::array<Ball, kBallCount> _balls;
    engine::RefPtr<engine::ParticleSystem> _burst;  // held while on the table
    engine::Button* _kickButton = nullptr;
    engine::Slider* _volume = nullptr;
    engine::CheckBox* _musicBox = nullptr;

    // Blur: the table drawn small, blurred across, then down; the last one is shown.
    engine::Node* _blurPanel = nullptr;
    engine::RefPtr<engine::RenderTexture> _blurSource;
    engine::RefPtr<engine::RenderTexture> _blurAcross;
    engine::RenderTexture* _blurDown = nullptr;
    engine::RefPtr<engine::Sprite> _passAcross;
    engine::RefPtr<engine::Sprite> _passDown;

    float _restTime = 0.0f;  // seconds every ball has been at rest
    float _cueTime = 0.0f;   // seconds since the last kick
    engine::Vec2 _cueStart;  // cue ball position at the kick
    engine::Vec2 _cueAim;    // unit direction of the kick
    int _kicks = 0;
    int _frame = 0;
    float _soundCooldown = 0.0f;
};
