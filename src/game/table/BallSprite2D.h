#pragma once

#include <box2d/box2d.h>

#include <array>
#include <functional>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "engine/render/Sprite.h"
#include "game/table/TableBody.h"
#include "game/table/TableWorld.h"

namespace engine {
class EventListenerCustom;
class Node;
}  // namespace engine
class Basket;
class Game;

// Ball numbers: 0 the cue ball, 1-7 solids, 8 the black, 9-15 stripes.
using BallNum = int;

// BallSprite2D is one ball on the table: a sprite drawn through the "BallRoll" program so that a
// flat hemisphere picture looks like a rolling sphere, its Box2D body, a shadow, a highlight and
// a target-hint ring beside it in the table panel. While a shot runs the scene calls update()
// for every awake ball: the sprite follows the body, the stored spin (roll velocity) is released,
// a slow ball is put to rest at once, and the sphere turns with the motion. A ball that touches
// a pocket runs its sinking sequence (pot) and ends in the basket; reset() brings it back.
//
// A node: created by create() (autoreleased); the scene adds it to the table panel and keeps it
// in its ball list. The body belongs to the table world; the ball is the body's user data, so
// the world must not report contacts of a destroyed ball (destroy the body first, or the whole
// world). The decorations are siblings in the table panel, retained by the ball. The table
// context (world, panel, basket, running check) is not owned and must outlive the ball.
class BallSprite2D : public engine::Sprite, public TableBody {
public:
    // What a ball needs of the match around it; every member may be null / empty (a ball
    // without a world has no body, without a basket it just stays hidden after sinking).
    struct Table {
        TableWorld* world = nullptr;        // creates the body
        engine::Node* panel = nullptr;      // the table panel: parent of ball and decorations
        Basket* basket = nullptr;           // takes sunk balls
        std::function<bool()> shotRunning;  // true while a shot runs (hides target hints)
    };
    struct Vec3 {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    // A rotation of the sphere (unit quaternion).
    struct Quaternion {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
        static Quaternion axisAngle(float ax, float ay, float az, float angle);
        Quaternion operator*(const Quaternion& o) const;
    };
    // Column-major 4x4 matrix, as the "rotate" uniform takes it.
    using Matrix = std::array<float, 16>;

    // --- Constants ---------------------------------------------------------------------------
    static constexpr float DAMPING = 0.7f;
    // Rest rule: a ball slower than this, turning slower (signed) and with less spin stops.
    static constexpr float REST_SPEED = 0.1f;
    static constexpr float REST_ANGULAR = 0.1f;
    static constexpr float REST_ROLL = 0.2f;
    // Potting: spin kept, speed into the pocket, outward push and the two delays.
    static constexpr float POT_ROLL_KEEP = 0.2f;
    static constexpr float POT_SPEED = 2.0f;
    static constexpr float POT_PUSH = 10.0f;
    static constexpr float POT_DOWN_DELAY = 0.07f;
    static constexpr float POT_HIDE_DELAY = 0.5f;
    // The fixed light above the table, table units.
    static constexpr Vec3 LIGHT_POSITION{447.0f, 220.0f, 1200.0f};
    // Where the potting push comes from when the table panel is unknown (table centre).
    static constexpr engine::Vec2 POT_PUSH_ORIGIN{534.0f, 264.0f};
    // Where a hidden ball is parked.
    static constexpr engine::Vec2 HIDDEN_POSITION{-100.0f, -100.0f};
    static constexpr float BRIGHTNESS_ON_TABLE = 0.8f;
    static constexpr float BRIGHTNESS_SINKING = 0.5f;
    static constexpr uint8_t HIGHLIGHT_OPACITY = 192;
    // Scheduler keys.
    static constexpr const char* KEY_DOWN = "down";
    static constexpr const char* KEY_HIDE = "hide";
    static constexpr const char* KEY_TARGET_HINT = "target_hint";
    // Decoration sprite frames.
    static constexpr const char* FRAME_SHADOW = "shadow.png";
    static constexpr const char* FRAME_HIGHLIGHT = "highlight.png";
    static constexpr const char* FRAME_TARGET = "target.png";

    // --- Creation ----------------------------------------------------------------------------
    // A ball of number num (its standard texture), radius in table units, at position. Sets the
    // game, number and radius, creates the body, the decorations and the program, then places
    // it. Null when the texture cannot be loaded or num is outside 0-15.
    static BallSprite2D* create(BallNum num, float radius, const engine::Vec2& position, Game* game,
                                const Table& table);
    // The same with a given texture and ball number 1 (challenge levels' coloured balls).
    static BallSprite2D* create(const std::string& texturePath, float radius, const engine::Vec2& position,
                                Game* game, const Table& table);
    // Loads the texture (anti-aliased), radius = half its width, light, identity orientation,
    // in table; registers the "RESET_PROGRAM" listener that sets the program again.
    bool initWithFile(const std::string& path) override;

    // --- Per frame (while a shot runs, awake balls only) -------------------------------------
    // Follows the body, applies the rest rule, releases spin and turns the sphere. Nothing
    // without a body or when not in table.
    void update(float dt) override;
    // Whether update also turns the sphere and moves shadow, highlight and light (on by default).
    // A run that never makes a picture (a headless bots run) turns it off for its length: those
    // are looks only, and cost a good part of such a run. Main thread only.
    static void setLooksFollowed(bool on);
    static bool areLooksFollowed();

    // --- Placement and drawing ---------------------------------------------------------------
    // Moves sprite and body (keeping the body's angle); the first call fixes the start position.
    void setBallPosition(const engine::Vec2& p);
    // The sprite position in metres.
    b2Vec2 getBodyPosition() const;
    void setRadius(float r);
    float getRadius() const { return _radius; }
    // Turns the sphere: orientation <- rotation * orientation; sets "rotate".
    void setRoll(float a, float b, float c);
    void setRoll(const Quaternion& q);
    const Matrix& getOrientation() const { return _orientation; }
    // Gives the ball the "BallRoll" program (created if missing) with its own uniforms.
    void setProgram();
    bool setTexture(const std::string& path) override;
    using engine::Sprite::setTexture;
    const std::string& getTexturePath() const { return _texturePath; }
    // Creates missing decorations in the table panel; order flag false.
    void addOns();
    // Z-orders of ball and decorations: on the table (false) or sinking under the rim (true).
    void setOrder(bool sinking);
    // Shadow and highlight opposite / towards the light, hint on the ball, "light" uniform.
    void updateLight();
    const Vec3& getLightPosition() const { return _lightPosition; }
    void setLightPosition(const Vec3& light) { _lightPosition = light; }
    // Moves ball and decorations to node (null: the table panel).
    void changeParent(engine::Node* node);
    // Turns the sphere by the sprite's movement since the last call (rolling in the basket).
    void updateBasket(float dt);

    // --- Life on the table -------------------------------------------------------------------
    // Sinking sequence after touching a pocket sensor.
    void pot();
    // Off the table: invisible, body asleep and meeting nothing, parked.
    void hide();
    // Hidden and handed to the basket.
    void addToBasket();
    // Back to the start position on the table, face up, sinking cancelled, out of the basket.
    void reset();
    // The ring on a ball to aim at (ignored while a shot runs); flashing when flash.
    void showTargetHint(bool flash);
    void hideTargetHint();
    // True while sinking (after pot, before hide / reset).
    bool isSinking() const { return _sinking; }
    // Destroys the body (the world must not be stepping). The ball keeps its sprite.
    void destroyBody();

    // --- Accessors ---------------------------------------------------------------------------
    virtual bool isInTable() const { return _inTable; }
    virtual void setInTable(bool v) { _inTable = v; }
    virtual Game* getGame() const { return _game; }
    virtual void setGame(Game* game) { _game = game; }
    virtual b2Body* getBody() const { return _body; }
    virtual void setBody(b2Body* body) { _body = body; }
    virtual b2Vec2 getRollVelocity() const { return _rollVelocity; }
    virtual void setRollVelocity(const b2Vec2& w) { _rollVelocity = w; }
    virtual BallNum getBallNum() const { return _ballNum; }
    virtual void setBallNum(BallNum num) { _ballNum = num; }
    virtual engine::Sprite* getShadow() const { return _shadow.get(); }
    virtual void setShadow(engine::Sprite* s) { _shadow = s; }
    virtual engine::Sprite* getHighLight() const { return _highLight.get(); }
    virtual void setHighLight(engine::Sprite* s) { _highLight = s; }
    virtual engine::Sprite* getTargetHint() const { return _targetHint.get(); }
    virtual void setTargetHint(engine::Sprite* s) { _targetHint = s; }
    virtual engine::Vec2 getStartPos() const { return _startPos; }
    virtual void setStartPos(const engine::Vec2& p) { _startPos = p; }
    const Table& getTable() const { return _table; }
    float getBrightness() const { return _brightness; }

protected:
    BallSprite2D();
    ~BallSprite2D() override;

private:
    bool initBall(BallNum num, float radius, const engine::Vec2& position, Game* game, const Table& table,
                  bool placeBeforeProgram);
    void createBody();
    void setBrightness(float b);
    void setFilter(TableWorld::BallFilter filter);
    void stopBody();
    void applyOrder(engine::Node* node, int z);

    bool _inTable = true;
    Game* _game = nullptr;
    b2Body* _body = nullptr;
    b2Vec2 _rollVelocity{0.0f, 0.0f};
    BallNum _ballNum = 0;
    engine::RefPtr<engine::Sprite> _shadow;
    engine::RefPtr<engine::Sprite> _highLight;
    engine::RefPtr<engine::Sprite> _targetHint;
    engine::Vec2 _startPos{0.0f, 0.0f};
    Vec3 _lightPosition = LIGHT_POSITION;
    float _radius = BALL_RADIUS;
    Matrix _orientation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::string _texturePath;
    engine::Vec2 _lastBasketPos{0.0f, 0.0f};
    Table _table;
    float _brightness = BRIGHTNESS_ON_TABLE;
    bool _sinking = false;
    bool _sinkingOrder = false;
    engine::RefPtr<engine::EventListenerCustom> _resetProgramListener;
};
