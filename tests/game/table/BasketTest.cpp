// The potted-ball basket: balls rolling along the track frame by frame, queueing behind the ball
// in front and stopping against it with a click, closing the gap after a reset, the tray and the
// drawer with its slides, the bottom-strip touch, and the touching-position formula.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Basket.h"
#include "support/TempDir.h"

using engine::Director;
using engine::TouchPhase;
using engine::Vec2;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float R = BALL_RADIUS;
const Vec2 ENTRANCE(629.0f, 70.0f + BALL_RADIUS);
const Vec2 END_OF_TRACK(33.0f, 31.0f);

// Frames a lone ball needs from the entrance to the end of the track: each leg takes whole
// frames at 200 units a second, the last frame of a leg stopping on its point.
int framesToEnd() {
    int frames = 0;
    Vec2 from = ENTRANCE;
    for (const Vec2& point : Basket::_track) {
        frames += static_cast<int>(std::ceil(from.distance(point) / (Basket::ROLL_SPEED * FRAME) - 1e-4f));
        from = point;
    }
    return frames;
}

class BasketTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        ASSERT_FALSE(dir.path().empty());
        engine::Image picture;
        ASSERT_TRUE(picture.initBlank(64, 64));
        std::filesystem::create_directories(dir.file("pic/ball"));
        ASSERT_TRUE(picture.saveToPng(dir.file("pic/ball/1.png")));
        engine::FileUtils::getInstance().setResourceRoot(dir.path());
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        savedEffectsOn = Config::gameSaveData.effectsOn;
        Config::gameSaveData.effectsOn = true;

        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The table panel of a 1280 × 720 screen and the basket panel inside it.
        table = engine::Node::create();
        table->setContentSize(engine::Size(1068, 528));
        table->setPosition(106.0f, 132.0f);
        scene->addChild(table, 2);
        panel = engine::Node::create();
        panel->setContentSize(engine::Size(662, 100));
        panel->setAnchorPoint(Vec2(0.5f, 0.5f));
        table->addChild(panel, 5);
        basket = std::make_unique<Basket>(panel);
    }
    void TearDown() override {
        basket.reset();
        Director::getInstance()->reset();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance().setResourceRoot("");
        engine::AudioEngine::getInstance().useDefault();
        Config::gameSaveData.effectsOn = savedEffectsOn;
    }

    // A ball on the table, as the scene makes it, handed to the basket after sinking.
    BallSprite2D* newBall(const Vec2& at = Vec2(300, 200)) {
        BallSprite2D::Table context;
        context.panel = table;
        context.basket = basket.get();
        BallSprite2D* ball = BallSprite2D::create("pic/ball/1.png", R, at, nullptr, context);
        if (ball) table->addChild(ball, 13);
        return ball;
    }
    BallSprite2D* pot() {
        BallSprite2D* ball = newBall();
        if (ball) ball->addToBasket();
        return ball;
    }
    // One frame of the match scene: the engine's actions, then the basket's update.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::getInstance()->mainLoop(FRAME);
            basket->update(FRAME);
        }
    }
    // Frames until the basket stops rolling (at most limit); -1 if it never does.
    int framesUntilStill(int limit = 2000) {
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (!basket->isAnimating()) return i;
        }
        return -1;
    }
    bool at(const Vec2& p) const { return panel->getPosition().distance(p) < 1e-3f; }
    std::vector<float> clickGains() {
        engine::AudioEngine::getInstance().flush();
        std::vector<float> gains;
        for (const engine::AudioCall& call : recorder->callsNamed("playEffect"))
            if (!call.args.empty() && call.args[0] == "sound/Collide.mp3")
                gains.push_back(std::stof(call.args.back()));
        return gains;
    }
    void touch(TouchPhase phase, float x, float y) {
        Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, Vec2(x, y));
    }
    // Whether a touch at (x, y) is claimed by the basket, through the real dispatcher: a
    // listener behind every node listener sees only what the basket lets through. The finger
    // then slides down and lifts, which leaves the drawer shut.
    bool claims(float x, float y) {
        bool reachedBehind = false;
        auto* behind = engine::EventListenerTouchOneByOne::create();
        behind->onTouchBegan = [&](engine::Touch*, engine::Event*) { return reachedBehind = true; };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(behind, 1);
        touch(TouchPhase::BEGAN, x, y);
        touch(TouchPhase::MOVED, x, y - 1);
        touch(TouchPhase::CANCELLED, x, y - 1);
        Director::getInstance()->getEventDispatcher()->removeEventListener(behind);
        return !reachedBehind;
    }

    TempDir dir;
    engine::AudioRecorder* recorder = nullptr;
    bool savedEffectsOn = true;
    engine::Scene* scene = nullptr;
    engine::Node* table = nullptr;
    engine::Node* panel = nullptr;
    std::unique_ptr<Basket> basket;
};

// The first ball rolls the whole track at 200 units a second, lands on every track point and
// settles at the end without a sound; the second stops touching it, with one click at 0.3.
TEST_F(BasketTest, BallsLineUpInOrderOfArrival) {
    basket->setMode(false);
    BallSprite2D* first = pot();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), panel);
    EXPECT_EQ(first->getPosition(), ENTRANCE);
    EXPECT_TRUE(basket->isAnimating());
    // Still lit from the table's light: (447, 220) seen from the tray, whose corner lies at
    // (555 - 331, -97 - 50) in the table.
    EXPECT_NEAR(first->getLightPosition().x, 447.0f - 224.0f, 1e-3f);
    EXPECT_NEAR(first->getLightPosition().y, 220.0f + 147.0f, 1e-3f);
    EXPECT_EQ(first->getLightPosition().z, 1200.0f);

    std::vector<bool> visited(Basket::TRACK_SIZE, false);
    Vec2 last = first->getPosition();
    int settledAt = -1;
    for (int frame = 1; frame <= 400 && settledAt < 0; ++frame) {
        frames(1);
        const Vec2 now = first->getPosition();
        ASSERT_LE(now.distance(last), Basket::ROLL_SPEED * FRAME + 1e-3f) << "frame " << frame;
        for (size_t i = 0; i < Basket::TRACK_SIZE; ++i) visited[i] = visited[i] || now == Basket::_track[i];
        last = now;
        if (basket->isSettled(0)) settledAt = frame;
    }
    EXPECT_EQ(settledAt, framesToEnd());
    for (size_t i = 0; i < Basket::TRACK_SIZE; ++i) EXPECT_TRUE(visited[i]) << "track point " << i;
    EXPECT_EQ(first->getPosition(), END_OF_TRACK);
    EXPECT_TRUE(clickGains().empty());
    // The frame after the last ball settles, the rolling ends.
    frames(1);
    EXPECT_FALSE(basket->isAnimating());

    BallSprite2D* second = pot();
    ASSERT_NE(second, nullptr);
    EXPECT_GT(framesUntilStill(), 0);
    EXPECT_TRUE(basket->isSettled(1));
    EXPECT_NEAR(second->getPosition().distance(first->getPosition()), 2 * R, 1e-3f);
    EXPECT_NEAR(second->getPosition().y, 31.0f, 1e-3f);
    EXPECT_EQ(first->getPosition(), END_OF_TRACK);
    EXPECT_EQ(clickGains(), std::vector<float>{0.3f});
}

// Balls potted one right after another wait at the entrance while the ball in front is within
// two radii, never overlap once rolling, and end in order, each touching the one before.
TEST_F(BasketTest, LaterBallsWaitBehindTheBallInFront) {
    basket->setMode(false);
    // Two in the same frame, a third two frames later.
    std::vector<BallSprite2D*> balls = {pot(), pot()};
    std::vector<Vec2> before;
    int waitedFrames = 0;
    for (int frame = 0; frame < 1200 && basket->isAnimating(); ++frame) {
        if (frame == 2) balls.push_back(pot());
        ASSERT_NE(balls.back(), nullptr);
        before.clear();
        for (BallSprite2D* b : balls) before.push_back(b->getPosition());
        frames(1);
        for (size_t i = 0; i < balls.size(); ++i)
            ASSERT_LE(balls[i]->getPosition().y, ENTRANCE.y) << "ball " << i;
        for (size_t i = 1; i < balls.size(); ++i) {
            // Overlapping is allowed only while waiting at the entrance, as the ball dropped in.
            const float gap = balls[i]->getPosition().distance(balls[i - 1]->getPosition());
            if (balls[i]->getPosition() != ENTRANCE) {
                ASSERT_GE(gap, 2 * R - 1e-3f) << "ball " << i << " frame " << frame;
            }
            // A ball within two radii of the one in front, after that one's move, did not move.
            if (before[i].distance(balls[i - 1]->getPosition()) <= 2 * R) {
                EXPECT_EQ(balls[i]->getPosition(), before[i]);
                ++waitedFrames;
            }
        }
    }
    EXPECT_FALSE(basket->isAnimating());
    // The second ball waits while the first covers two radii; the third waits longer.
    EXPECT_GT(waitedFrames, 2 * static_cast<int>(2 * R / (Basket::ROLL_SPEED * FRAME)));
    for (size_t i = 0; i < balls.size(); ++i) {
        EXPECT_TRUE(basket->isSettled(i));
        EXPECT_NEAR(balls[i]->getPosition().x, 33.0f + 2 * R * i, 1e-2f) << "ball " << i;
        EXPECT_NEAR(balls[i]->getPosition().y, 31.0f, 1e-2f) << "ball " << i;
    }
    EXPECT_EQ(clickGains().size(), 2u);
}

// A ball reset from the middle of the line goes back to the table lit from the table's light;
// the balls behind it roll on until they touch the ball in front. Balls not inside are ignored.
TEST_F(BasketTest, RemovingABallClosesTheGap) {
    basket->setMode(false);
    std::vector<BallSprite2D*> balls;
    for (int i = 0; i < 4; ++i) {
        balls.push_back(pot());
        ASSERT_NE(balls.back(), nullptr);
        ASSERT_GT(framesUntilStill(), 0);
    }
    BallSprite2D* stranger = newBall();
    basket->removeBall(stranger);
    EXPECT_FALSE(basket->isAnimating());
    EXPECT_EQ(basket->getBallCount(), 4u);

    const size_t clicksBefore = clickGains().size();
    balls[1]->reset();
    EXPECT_EQ(balls[1]->getParent(), table);
    EXPECT_FALSE(basket->contains(balls[1]));
    const BallSprite2D::Vec3 light = balls[1]->getLightPosition();
    EXPECT_EQ(light.x, 447.0f);
    EXPECT_EQ(light.y, 220.0f);
    EXPECT_EQ(light.z, 1200.0f);
    EXPECT_TRUE(basket->isAnimating());
    EXPECT_TRUE(basket->isSettled(0));
    EXPECT_FALSE(basket->isSettled(1));
    EXPECT_FALSE(basket->isSettled(2));

    ASSERT_GT(framesUntilStill(), 0);
    EXPECT_EQ(balls[0]->getPosition(), END_OF_TRACK);
    EXPECT_NEAR(balls[2]->getPosition().x, 33.0f + 2 * R, 1e-2f);
    EXPECT_NEAR(balls[3]->getPosition().x, 33.0f + 4 * R, 1e-2f);
    EXPECT_EQ(clickGains().size(), clicksBefore + 2);

    // Taking out the first ball: the rest roll on to the end of the track.
    balls[0]->reset();
    ASSERT_GT(framesUntilStill(), 0);
    EXPECT_EQ(balls[2]->getPosition(), END_OF_TRACK);
    EXPECT_NEAR(balls[3]->getPosition().x, 33.0f + 2 * R, 1e-2f);
}

struct TouchingCase {
    const char* name;
    Vec2 c, u, q;
    bool contact;  // the path really meets the other ball
};

// Where a rolling ball stops on touching another. A path that passes the other ball (negative
// radicand, also through rounding at a tangent) still gives a finite point on the path.
TEST_F(BasketTest, TouchingPositionIsFinite) {
    const float s = std::sqrt(0.5f);
    const std::vector<TouchingCase> cases = {
        {"straight ahead", {100, 31}, {-1, 0}, {40, 31}, true},
        {"along a curve leg", {622, 41}, {-7 / std::sqrt(85.0f), -6 / std::sqrt(85.0f)}, {600, 25}, true},
        {"oblique", {200, 100}, {s, s}, {250, 140}, true},
        {"exact tangent", {0, 0}, {1, 0}, {30, 2 * BALL_RADIUS}, false},
        {"passes beside", {0, 0}, {1, 0}, {30, 2 * BALL_RADIUS + 0.001f}, false},
        {"far beside", {0, 0}, {0, 1}, {500, 10}, false},
    };
    for (const TouchingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 n = Basket::touchingPosition(c.c, c.u, c.q);
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));
        // On the path through c along u.
        EXPECT_NEAR((n - c.c).cross(c.u), 0.0f, 1e-3f);
        if (c.contact) {
            EXPECT_NEAR(n.distance(c.q), 2 * R, 1e-3f);
        }
    }
    // A straight-ahead contact stops the ball exactly two radii short.
    const Vec2 n = Basket::touchingPosition({100, 31}, {-1, 0}, {40, 31});
    EXPECT_NEAR(n.x, 40 + 2 * R, 1e-4f);
}

// Tray: under the table, balls drawn with the sinking order and lit from above. Drawer: over the
// rim, turned over, hidden below the screen, balls lit from below; switching back and forth
// relights the balls already inside.
TEST_F(BasketTest, TrayAndDrawerPlaceThePanel) {
    BallSprite2D* ball = pot();
    ASSERT_NE(ball, nullptr);
    ASSERT_GT(framesUntilStill(), 0);
    const float lightY = std::fabs(ball->getLightPosition().y);
    for (bool drawer : {true, false, true}) {
        SCOPED_TRACE(drawer ? "drawer" : "tray");
        basket->setMode(drawer);
        EXPECT_EQ(basket->isDrawerMode(), drawer);
        EXPECT_EQ(panel->getLocalZOrder(), drawer ? 20 : 0);
        EXPECT_EQ(panel->getRotation(), drawer ? 180.0f : 0.0f);
        EXPECT_EQ(ball->getLocalZOrder(), drawer ? 13 : 8);
        EXPECT_FLOAT_EQ(ball->getLightPosition().y, drawer ? -lightY : lightY);
        if (drawer) {
            // The bottom edge of the screen in the table's space is y = -132.
            EXPECT_NEAR(panel->getPositionX(), 713.52f - 106.0f, 1e-3f);
            EXPECT_NEAR(panel->getPositionY(), -132.0f - 50.0f, 1e-3f);
            EXPECT_TRUE(basket->isRetracted());
            ASSERT_NE(basket->getTouchListener(), nullptr);
            EXPECT_TRUE(basket->getTouchListener()->isEnabled());
        } else {
            EXPECT_EQ(panel->getPosition(), Basket::TRAY_POSITION);
            EXPECT_FALSE(basket->getTouchListener()->isEnabled());
        }
    }
    // A resized window turns the sliding drawer into the tray: the slide ends there, and the
    // tray never moves while balls roll.
    basket->setMode(true);
    pot();
    frames(5);
    basket->setMode(false);
    frames(30);
    EXPECT_EQ(panel->getPosition(), Basket::TRAY_POSITION);
}

// The drawer slides up in 0.3 s when a ball arrives, stays up while balls roll, slides down
// 1.0 s after the last one settled; a ball arriving during that second keeps it up.
TEST_F(BasketTest, DrawerSlidesWithTheRolling) {
    basket->setMode(true);
    const Vec2 down = basket->getDownPosition(), up = basket->getUpPosition();
    EXPECT_NEAR(up.y - down.y, 100.0f - 5.0f, 1e-3f);
    pot();
    EXPECT_FALSE(basket->isRetracted());
    frames(17);
    EXPECT_LT(panel->getPositionY(), up.y - 0.1f);
    frames(1);
    EXPECT_TRUE(at(up));

    ASSERT_GT(framesUntilStill(), 0);
    EXPECT_TRUE(basket->isRetracted());
    frames(59);
    EXPECT_TRUE(at(up));
    frames(19);
    EXPECT_TRUE(at(down));

    // Another ball arrives half-way through the pause: the slide down is cancelled.
    pot();
    ASSERT_GT(framesUntilStill(), 0);
    frames(30);
    pot();
    frames(80);
    EXPECT_TRUE(at(up));
    EXPECT_TRUE(basket->isAnimating());
}

struct StripCase {
    const char* name;
    float x, y;
    bool claimed;
};

// Only a touch on the bottom strip of the screen, 200 units short of each side, is taken, and
// only while the drawer is down.
TEST_F(BasketTest, OnlyTheBottomStripOpensTheDrawer) {
    EXPECT_FALSE(claims(640, 10)) << "tray mode";
    basket->setMode(true);
    const std::vector<StripCase> cases = {
        {"left of the strip", 150, 10, false}, {"strip start", 201, 1, true},    {"middle", 640, 10, true},
        {"strip end", 1079, 44, true},         {"right of it", 1081, 10, false}, {"above it", 640, 46, false},
    };
    for (const StripCase& c : cases) EXPECT_EQ(claims(c.x, c.y), c.claimed) << c.name;
    // While the drawer is up nothing is taken.
    pot();
    EXPECT_FALSE(claims(640, 10)) << "drawer up";
    basket->setMode(false);
    EXPECT_FALSE(claims(640, 10)) << "back to the tray";
}

struct SwipeCase {
    const char* name;
    std::vector<float> moves;  // y of each move after the press at y 20
    bool opens;
};

// A tap or an upward swipe on the strip opens the drawer; a swipe down does not. An opened
// drawer with nothing rolling slides down again a second later.
TEST_F(BasketTest, SwipingDownDoesNotOpenTheDrawer) {
    basket->setMode(true);
    const Vec2 down = basket->getDownPosition(), up = basket->getUpPosition();
    const std::vector<SwipeCase> cases = {
        {"tap", {}, true}, {"up", {25, 40}, true}, {"down", {10}, false}, {"up then down", {30, 28}, false}};
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(basket->isRetracted());
        touch(TouchPhase::BEGAN, 640, 20);
        for (float y : c.moves) touch(TouchPhase::MOVED, 640, y);
        touch(TouchPhase::ENDED, 640, c.moves.empty() ? 20 : c.moves.back());
        EXPECT_EQ(basket->isAnimating(), c.opens);
        frames(18);
        EXPECT_TRUE(at(c.opens ? up : down));
        frames(80);
        EXPECT_TRUE(at(down));
        EXPECT_FALSE(basket->isAnimating());
    }
}

// Random arrivals and resets: every ball stays finite and, once rolling, apart; the basket always comes
// to rest with every ball settled in a packed line.
TEST_F(BasketTest, RandomPotsAndResetsAlwaysComeToRest) {
    basket->setMode(true);
    std::mt19937 random(20261223);
    std::vector<BallSprite2D*> pool;
    // Ten balls fit on the straight, so the packed line is easy to check.
    for (int i = 0; i < 10; ++i) {
        pool.push_back(newBall());
        ASSERT_NE(pool.back(), nullptr);
    }
    for (int round = 0; round < 40; ++round) {
        BallSprite2D* ball = pool[random() % pool.size()];
        if (basket->contains(ball))
            ball->reset();
        else
            ball->addToBasket();
        const int wait = static_cast<int>(random() % 40);
        for (int f = 0; f < wait; ++f) {
            frames(1);
            for (size_t i = 0; i < basket->getBallCount(); ++i) {
                const Vec2 p = basket->getBall(i)->getPosition();
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                if (i > 0 && p != ENTRANCE) {
                    ASSERT_GE(p.distance(basket->getBall(i - 1)->getPosition()), 2 * R - 1e-3f);
                }
            }
        }
    }
    ASSERT_GT(framesUntilStill(6000), 0);
    for (size_t i = 0; i < basket->getBallCount(); ++i) {
        EXPECT_TRUE(basket->isSettled(i));
        EXPECT_NEAR(basket->getBall(i)->getPosition().x, 33.0f + 2 * R * i, 1e-2f) << "ball " << i;
    }
}

// A basket without its panel takes nothing and does nothing.
TEST_F(BasketTest, NoPanelIgnoresEverything) {
    Basket lost(nullptr);
    lost.setMode(true);
    BallSprite2D* ball = newBall();
    ASSERT_NE(ball, nullptr);
    lost.addBall(ball);
    lost.update(FRAME);
    EXPECT_EQ(lost.getBallCount(), 0u);
    EXPECT_EQ(ball->getParent(), table);
    lost.removeBall(ball);
    EXPECT_EQ(lost.getTouchListener(), nullptr);
}

}  // namespace
