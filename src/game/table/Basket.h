#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Node;
class Touch;
}  // namespace engine
class BallSprite2D;

// Basket is the tray of potted balls beside the table. A ball that finished sinking is handed
// over (addBall), becomes a child of the basket panel and rolls along a fixed track, waiting
// while the ball in front of it is too close, and stops against the previous ball with a click
// (or at the end of the track when it is the first). A ball reset onto the table is taken back
// (removeBall) and the balls behind it close the gap.
//
// Two modes: a tray that stays in view below the table, or a drawer hidden below the screen's
// bottom edge that slides up while balls roll (and when the bottom strip of the screen is
// touched) and slides down again a second after they rest.
//
// Not a node: the match scene owns it and calls update() every frame. It retains the basket
// panel for its own lifetime; the balls belong to the scene and must outlive their stay here.
// The touch listener is registered with the panel and removed by the destructor. Main thread
// only.
class Basket {
public:
    // The successive aims of a ball's centre, in the basket panel's space.
    static constexpr size_t TRACK_SIZE = 7;
    static const std::array<engine::Vec2, TRACK_SIZE> _track;
    // Rolling speed, table units per second.
    static constexpr float ROLL_SPEED = 200.0f;
    // Height of the bottom strip of the screen that opens the drawer, and its margin at each side.
    static constexpr float TOUCH_STRIP_HEIGHT = 45.0f;
    static constexpr float TOUCH_STRIP_MARGIN = 200.0f;
    // Where the tray sits in the panel's parent.
    static constexpr engine::Vec2 TRAY_POSITION{555.0f, -97.0f};
    // The world point on the screen's bottom edge that the drawer is centred on.
    static constexpr engine::Vec2 DRAWER_ANCHOR_WORLD{713.52f, 0.0f};
    // Drawer slide time and the pause before sliding down, seconds.
    static constexpr float SLIDE_TIME = 0.3f;
    static constexpr float HIDE_DELAY = 1.0f;

    // node: the basket panel (child of the table panel); null gives a basket that ignores
    // everything (an error is printed).
    explicit Basket(engine::Node* node);
    ~Basket();
    Basket(const Basket&) = delete;
    Basket& operator=(const Basket&) = delete;

    // --- Mode --------------------------------------------------------------------------------
    // Drawer (true) or tray (false): places the panel and relights the balls already inside.
    void setMode(bool drawer);
    bool isDrawerMode() const { return _drawerMode; }
    bool isRetracted() const { return _retracted; }
    // The drawer's hidden and shown positions and the tray's, in the panel parent's space.
    engine::Vec2 getDownPosition() const;
    engine::Vec2 getUpPosition() const;

    // --- Balls -------------------------------------------------------------------------------
    // Takes ball (not null) in at the track's entrance and starts rolling; a ball already inside
    // is ignored.
    void addBall(BallSprite2D* ball);
    // Gives ball back to the table panel; does nothing for a ball that is not inside.
    void removeBall(BallSprite2D* ball);
    bool contains(const BallSprite2D* ball) const;
    size_t getBallCount() const { return _balls.size(); }
    // The ball of entry i (in order of arrival) and whether it has come to rest.
    BallSprite2D* getBall(size_t i) const;
    bool isSettled(size_t i) const;

    // --- Rolling -----------------------------------------------------------------------------
    // One frame of dt seconds: moves every ball that is free to roll.
    void update(float dt);
    // Starts / ends the rolling state (the drawer follows it).
    void runAnimation();
    void stopAnimation();
    bool isAnimating() const { return _animating; }
    // Drawer movements: up at once, or down after HIDE_DELAY.
    void show();
    void hide();

    // Where a ball rolling from c along the unit direction u stops on touching the ball at q
    // (both radius BALL_RADIUS). A rounding-negative radicand counts as a tangent contact, so
    // the result is always finite for finite input.
    static engine::Vec2 touchingPosition(const engine::Vec2& c, const engine::Vec2& u, const engine::Vec2& q);

    // --- Touch (drawer mode only) ----------------------------------------------------------
    // The listener's handlers, public so that a test can drive them.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    // The listener, null until the first switch to drawer mode.
    engine::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener.get(); }

    engine::Node* getNode() const { return _node.get(); }

private:
    struct Entry {
        BallSprite2D* ball = nullptr;
        size_t trackIndex = 0;
        bool settled = false;
    };

    void createTouchListener();
    // Sets the ball's light to the table's light point seen from the basket panel.
    void lightFromTable(BallSprite2D* ball);
    // Moves the ball's light below (drawer, the panel is turned over) or above (tray) it.
    void flipLight(BallSprite2D* ball, bool below);

    engine::RefPtr<engine::Node> _node;
    std::vector<Entry> _balls;
    bool _animating = false;
    bool _drawerMode = false;
    bool _retracted = true;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _touchListener;
    bool _openOnRelease = true;
};
