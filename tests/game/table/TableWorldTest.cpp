// The table's physics: world settings, the cushion chain and pocket sensors, ball bodies and
// their filters, and full-force shots that must stay on the table or reach a pocket.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/geometry/Calc.h"
#include "game/table/TableWorld.h"

using engine::Size;
using engine::Vec2;

namespace {

// Builds a TableWorld for each check and tests it at two levels: first the Box2D bodies, fixtures
// and filters it sets up, then how balls behave when it is stepped at 60 frames a second. Most
// shots go through shoot, which plays one ball in a fresh world and sums up its path in a
// ShotResult, with a PocketRecorder listening for sensor contacts. Positions are in table units in
// the tests and in metres inside Box2D, with PHYSICS_SCALE (32) between them.
constexpr float W = 1068.0f;
constexpr float H = 528.0f;
constexpr float FRAME = 1.0f / 60.0f;
// That starts the ball at 100 m/s, or 3200 table units a second. It covers about 53 units in one
// frame, more than its own diameter of 40, so a tunnelling ball would show up here.
constexpr float FULL_FORCE = 100.0f;  // impulse of a 100 % shot, N s on a 1 kg ball
// 50 seconds of simulated time. A shot still moving by then counts as one that never came to rest.
constexpr int MAX_FRAMES = 3000;

// Records which pocket sensors a ball has touched.
class PocketRecorder : public b2ContactListener {
public:
    // Keeps a reference, so the table must outlive the recorder.
    explicit PocketRecorder(TableWorld& table) : table(table) {}

    // Box2D doesn't promise which fixture is the ball and which the pocket, so both bodies are
    // looked up. The set keeps a pocket once, however often it is touched.
    void BeginContact(b2Contact* contact) override {
        for (b2Body* body : {contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()}) {
            for (int i = 0; i < POCKET_COUNT; ++i) {
                if (body == table.getPocketBody(i)) {
                    pockets.insert(i);
                }
            }
        }
    }

    std::set<int> pockets;

private:
    TableWorld& table;
};

// Takes the smallest distance to any edge, including the one that closes the loop. Each edge needs
// two different ends, since its squared length is the divisor.
float distanceToOutline(const Vec2& p, const std::array<Vec2, TABLE_OUTLINE_COUNT>& poly) {
    float best = 1e9f;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[(i + 1) % poly.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        float t = ((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey);
        // Clamping keeps the nearest point on the edge itself. For the edge (0,0)-(10,0) and p
        // (13,4), t is 1.3 and becomes 1, so the distance is 5, not the 4 to the endless line.
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
    }
    return best;
}

Vec2 tablePosition(const b2Body* body) {
    return Vec2(body->GetPosition().x * PHYSICS_SCALE, body->GetPosition().y * PHYSICS_SCALE);
}

// stayedInside and finite start true and one bad frame clears them for good. cameToRest starts
// false and has to be earned.
struct ShotResult {
    bool stayedInside = true;
    bool finite = true;
    bool cameToRest = false;
    float closestToOutline = 1e9f;
    std::set<int> pockets;
};

// Shoots one ball from start (table units) along angle at full force and follows it to rest.
ShotResult shoot(const Vec2& start, float angle,
                 TableWorld::BallFilter filter = TableWorld::BallFilter::OnTable) {
    TableWorld table(Size(W, H));
    PocketRecorder recorder(table);
    table.setContactListener(&recorder);
    // The body keeps a pointer to this tag, so the tag has to live as long as the ball is in use.
    TableBody tag(BODY_BALL);
    b2Body* ball = table.createBallBody(start, BALL_RADIUS, &tag);
    // Set before the first step, so the filter holds for the whole shot.
    TableWorld::setBallFilter(ball, filter);
    ball->ApplyLinearImpulseToCenter(b2Vec2(FULL_FORCE * std::cos(angle), FULL_FORCE * std::sin(angle)),
                                     true);

    ShotResult result;
    for (int frame = 0; frame < MAX_FRAMES; ++frame) {
        table.stepFrame(FRAME);
        const Vec2 p = tablePosition(ball);
        // Checked before the geometry, because a NaN would make the inside and distance results
        // meaningless. There is nothing left to follow after that, so the loop ends.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(ball->GetAngularVelocity())) {
            result.finite = false;
            break;
        }
        // Doesn't stop the loop: a ball that slips out and comes back still fails the shot.
        if (!Calc::isInsideOutline(p, table.getOutline())) {
            result.stayedInside = false;
        }
        result.closestToOutline =
            std::fmin(result.closestToOutline, distanceToOutline(p, table.getOutline()));
        // Asked after the step, once the impulse has moved the ball. Rest means that Box2D has put
        // the ball to sleep, not just that it is slow.
        if (!table.hasAwakeBall()) {
            result.cameToRest = true;
            break;
        }
    }
    result.pockets = recorder.pockets;
    // Locals are destroyed in reverse order, so the recorder goes before the table. The world must
    // not be left pointing at it.
    table.setContactListener(nullptr);
    return result;
}

TEST(TableWorld, WorldAndTableBodies) {
    TableWorld table(Size(W, H));
    const b2World* world = table.getWorld();
    EXPECT_EQ(world->GetGravity().x, 0.0f);
    EXPECT_EQ(world->GetGravity().y, 0.0f);
    EXPECT_TRUE(world->GetAllowSleeping());
    EXPECT_TRUE(world->GetContinuousPhysics());
    // One body for all the cushions and one for each of the six pockets.
    EXPECT_EQ(world->GetBodyCount(), 7);

    b2Body* cushions = table.getTableBody();
    ASSERT_NE(cushions, nullptr);
    EXPECT_EQ(cushions->GetType(), b2_staticBody);
    ASSERT_EQ(TableWorld::tableBodyOf(cushions)->getBodyType(), BODY_TABLE);
    const b2Fixture* fixture = cushions->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    ASSERT_EQ(fixture->GetType(), b2Shape::e_chain);
    const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
    ASSERT_EQ(chain->m_count, TABLE_OUTLINE_COUNT + 1) << "a loop repeats its first vertex";
    for (int i = 0; i < TABLE_OUTLINE_COUNT; ++i) {
        // Clockwise: the reverse of the outline.
        const Vec2& v = table.getOutline()[TABLE_OUTLINE_COUNT - 1 - i];
        EXPECT_FLOAT_EQ(chain->m_vertices[i].x, v.x / PHYSICS_SCALE);
        EXPECT_FLOAT_EQ(chain->m_vertices[i].y, v.y / PHYSICS_SCALE);
    }
    EXPECT_FLOAT_EQ(chain->m_radius, 0.01f);
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.3f);
    EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.8f);
    EXPECT_FALSE(fixture->IsSensor());
    // Having every category bit set lets the cushions match any mask that isn't zero, including
    // that of a sinking ball. The negative group only blocks contact with fixtures of the same
    // group, and balls are in group 0.
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0xFFFF);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fixture->GetFilterData().groupIndex, -1);

    for (int i = 0; i < POCKET_COUNT; ++i) {
        SCOPED_TRACE(i);
        b2Body* pocket = table.getPocketBody(i);
        EXPECT_EQ(pocket->GetType(), b2_staticBody);
        EXPECT_EQ(TableWorld::tableBodyOf(pocket)->getBodyType(), BODY_POCKET);
        EXPECT_FLOAT_EQ(pocket->GetPosition().x, table.getPocketCentres()[i].x / PHYSICS_SCALE);
        EXPECT_FLOAT_EQ(pocket->GetPosition().y, table.getPocketCentres()[i].y / PHYSICS_SCALE);
        const b2Fixture* sensor = pocket->GetFixtureList();
        ASSERT_EQ(sensor->GetType(), b2Shape::e_circle);
        EXPECT_TRUE(sensor->IsSensor());
        // The sensor is smaller than the pocket's reach by one ball radius: 32 - 20.076 = 11.924
        // units. The ball's edge then meets it just when the two centres are 32 apart.
        EXPECT_FLOAT_EQ(sensor->GetShape()->m_radius, (32.0f - BALL_RADIUS) / 32.0f);
        // This single bit is what a sinking ball's mask leaves out.
        EXPECT_EQ(sensor->GetFilterData().categoryBits, 0x0001);
        EXPECT_EQ(sensor->GetFilterData().maskBits, 0xFFFF);
        EXPECT_EQ(sensor->GetFilterData().groupIndex, -1);
        EXPECT_FLOAT_EQ(sensor->GetFriction(), 0.3f);
        EXPECT_FLOAT_EQ(sensor->GetRestitution(), 0.8f);
    }
}

TEST(TableWorld, UnusableSizeFallsBackToDefaultTable) {
    // Zero, negative, NaN and infinite sizes. One bad side is enough: in the last two the other
    // side is a usable number, yet both return to the default.
    for (const Size& size : {Size(0, 0), Size(-5, 100), Size(NAN, 528), Size(1068, INFINITY)}) {
        TableWorld table(size);
        EXPECT_EQ(table.getTableSize().width, W);
        EXPECT_EQ(table.getTableSize().height, H);
        for (const Vec2& v : table.getOutline()) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        }
    }
}

TEST(TableWorld, BallBody) {
    TableWorld table(Size(W, H));
    TableBody owner(BODY_BALL);
    b2Body* ball = table.createBallBody(Vec2(W / 4, H / 2), BALL_RADIUS, &owner);
    EXPECT_EQ(ball->GetType(), b2_dynamicBody);
    EXPECT_TRUE(ball->IsBullet());
    EXPECT_TRUE(ball->IsAwake());
    EXPECT_TRUE(ball->IsSleepingAllowed());
    EXPECT_FALSE(ball->IsFixedRotation());
    // Needs a tolerance because Box2D computes the mass from the density and the circle's area.
    EXPECT_NEAR(ball->GetMass(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ball->GetLinearDamping(), 0.7f);
    EXPECT_FLOAT_EQ(ball->GetAngularDamping(), 0.7f);
    // 1068 / 4 / 32 = 8.34375 metres.
    EXPECT_FLOAT_EQ(ball->GetPosition().x, W / 4 / 32);
    EXPECT_EQ(TableWorld::tableBodyOf(ball), &owner);
    const b2Fixture* f = ball->GetFixtureList();
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, BALL_RADIUS / 32);
    EXPECT_EQ(f->GetFriction(), 0.0f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.9f);
    EXPECT_FALSE(f->IsSensor());

    // Box2D lets two fixtures meet only if each one's category is in the other's mask. Mask 0x0002
    // shares a bit with the cushions' 0xFFFF but none with the 0x0001 of pockets and balls. Mask 0
    // matches nothing.
    struct {
        TableWorld::BallFilter filter;
        uint16 mask;
    } filters[] = {{TableWorld::BallFilter::Sinking, 0x0002},
                   {TableWorld::BallFilter::Hidden, 0x0000},
                   {TableWorld::BallFilter::OnTable, 0xFFFF}};
    // The same ball goes through all three filters, and ending on OnTable shows that a hidden ball
    // can be brought back fully.
    for (const auto& c : filters) {
        TableWorld::setBallFilter(ball, c.filter);
        EXPECT_EQ(f->GetFilterData().categoryBits, 0x0001);
        EXPECT_EQ(f->GetFilterData().maskBits, c.mask);
        EXPECT_EQ(f->GetFilterData().groupIndex, 0);
    }
    EXPECT_EQ(TableWorld::tableBodyOf(nullptr), nullptr);
}

// A ball's first touch of a sensor comes exactly when its centre is within 32 units of the
// pocket centre.
TEST(TableWorld, PocketSensorReachIs32Units) {
    // One corner pocket and one middle pocket, each tried a tenth of a unit inside and outside the
    // reach.
    for (int pocket : {0, 1}) {
        for (float distance : {31.9f, 32.1f}) {
            SCOPED_TRACE(testing::Message() << "pocket " << pocket << " at " << distance);
            TableWorld table(Size(W, H));
            PocketRecorder recorder(table);
            table.setContactListener(&recorder);
            TableBody tag(BODY_BALL);
            const Vec2 c = table.getPocketCentres()[pocket];
            // Points from the pocket centre towards the table: diagonally for the corner at the
            // origin, straight along y for the middle pocket.
            const Vec2 inward = pocket == 0 ? Vec2(0.70710677f, 0.70710677f) : Vec2(0.0f, 1.0f);
            b2Body* ball = table.createBallBody(Vec2(c.x + inward.x * distance, c.y + inward.y * distance),
                                                BALL_RADIUS, &tag);
            // The ball is at rest, so a single step finds the overlap without changing the
            // distance under test.
            table.stepFrame(FRAME);
            EXPECT_EQ(recorder.pockets.count(pocket), distance < 32.0f ? 1u : 0u);
            EXPECT_LT(ball->GetLinearVelocity().Length(), 1e-6f) << "a sensor has no physical response";
            table.setContactListener(nullptr);
        }
    }
    EXPECT_NEAR(TableWorld(Size(W, H)).getPocketCentres()[0].x, -15.556f, 1e-3f);
}

// Full-force shots in every direction from two spots: the ball never leaves the outline, never
// sinks into a cushion, stays finite and comes to rest.
TEST(TableWorld, FullForceShotsStayOnTheTable) {
    // Three starts and 36 angles make 108 shots, each in a world of its own.
    const Vec2 starts[] = {Vec2(W / 2, H / 2), Vec2(W / 4, H / 2), Vec2(100, 400)};
    for (const Vec2& start : starts) {
        for (int degrees = 0; degrees < 360; degrees += 10) {
            SCOPED_TRACE(testing::Message() << "from (" << start.x << "," << start.y << ") at " << degrees);
            const ShotResult r = shoot(start, static_cast<float>(degrees) * b2_pi / 180.0f);
            EXPECT_TRUE(r.finite);
            EXPECT_TRUE(r.stayedInside);
            EXPECT_TRUE(r.cameToRest);
            // The half unit allows for the small overlap the solver may leave during a bounce, so
            // the centre has to stay more than 19.576 units from the outline.
            EXPECT_GT(r.closestToOutline, BALL_RADIUS - 0.5f);
        }
    }
}

// Straight into each throat: the ball reaches that pocket's sensor, then (not being potted here)
// bounces back off the throat and stays inside.
TEST(TableWorld, FullForceShotsIntoEachThroatReachTheSensor) {
    // Used only to read the pocket centres, as shoot builds its own table.
    TableWorld reference(Size(W, H));
    const float h = 0.70710677f;
    // Unit directions out of the table, in pocket order, corners along the diagonal.
    const Vec2 outward[6] = {Vec2(-h, -h), Vec2(0, -1), Vec2(h, -h), Vec2(h, h), Vec2(0, 1), Vec2(-h, h)};
    for (int i = 0; i < POCKET_COUNT; ++i) {
        SCOPED_TRACE(i);
        const Vec2 c = reference.getPocketCentres()[i];
        // Starts 250 units inside on the throat's own axis. For pocket 1, centred at (534, -34),
        // that is (534, 216) with a shot straight towards negative y, so the ball doesn't clip the
        // mouth.
        const Vec2 start(c.x - outward[i].x * 250.0f, c.y - outward[i].y * 250.0f);
        const ShotResult r = shoot(start, std::atan2(outward[i].y, outward[i].x));
        // Asks only for this pocket, since the ball may touch other sensors after it bounces back.
        EXPECT_EQ(r.pockets.count(i), 1u);
        EXPECT_TRUE(r.finite);
        EXPECT_TRUE(r.stayedInside);
        EXPECT_TRUE(r.cameToRest);

        // Aimed from the table centre instead, the ball may clip the throat wall: either way it
        // stays inside.
        const ShotResult fromCentre = shoot(Vec2(W / 2, H / 2), std::atan2(c.y - H / 2, c.x - W / 2));
        EXPECT_TRUE(fromCentre.stayedInside);
        EXPECT_TRUE(fromCentre.finite);
    }
}

// A sinking ball only meets the cushions: it passes the sensor unnoticed and still bounces off
// the throat; a hidden ball meets nothing and leaves the table.
TEST(TableWorld, SinkingAndHiddenFilters) {
    // On the axis of middle pocket 1, so the shot below runs straight into its throat.
    const Vec2 start(W / 2, 200.0f);
    const float down = -b2_pi / 2;
    const ShotResult sinking = shoot(start, down, TableWorld::BallFilter::Sinking);
    EXPECT_TRUE(sinking.pockets.empty());
    // The back wall of the throat, 45 units beyond the edge, is what turns the ball round.
    EXPECT_TRUE(sinking.stayedInside);

    const ShotResult hidden = shoot(start, down, TableWorld::BallFilter::Hidden);
    EXPECT_TRUE(hidden.pockets.empty());
    EXPECT_FALSE(hidden.stayedInside);
}

// A full-force break of the racked table: every ball stays inside the outline and finite, and
// the table comes to rest.
TEST(TableWorld, FullForceBreakStaysOnTheTable) {
    TableWorld table(Size(W, H));
    // Created at full size, one for the cue ball and 15 for the rack. The bodies hold pointers
    // into this vector, and growing it later could move the tags.
    std::vector<TableBody> tags(16, TableBody(BODY_BALL));
    std::vector<b2Body*> balls{table.createBallBody(Vec2(W * 0.25f, H * 0.5f), BALL_RADIUS, &tags[0])};
    // Neighbours in a column stand 2d = 40.352 units apart against a diameter of 40.152, which
    // leaves a gap of 0.2 so that no balls overlap at the start.
    const float d = BALL_RADIUS + 0.1f;
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k <= row; ++k) {
            // Columns are √3·d apart, the spacing of a triangular rack, and each one is centred on
            // H / 2: the last runs from -4d to +4d. The 0.05·k shifts the balls slightly out of
            // perfect line.
            const Vec2 p(0.7f * W + 1.732f * d * row + 0.05f * k, 0.5f * H - d * row + 2.0f * d * k);
            // The size is read before the push, so the rack takes tags 1 to 15 and the cue ball
            // keeps tag 0.
            balls.push_back(table.createBallBody(p, BALL_RADIUS, &tags[balls.size()]));
        }
    }
    // The tiny sideways part keeps the hit on the front ball from being perfectly head-on.
    balls[0]->ApplyLinearImpulseToCenter(b2Vec2(FULL_FORCE, 0.01f), true);
    int frame = 0;
    for (; frame < MAX_FRAMES && table.hasAwakeBall(); ++frame) {
        table.stepFrame(FRAME);
        for (size_t i = 0; i < balls.size(); ++i) {
            const Vec2 p = tablePosition(balls[i]);
            // ASSERT stops at the first bad ball, so the message names the frame where the trouble
            // began.
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "ball " << i << " frame " << frame;
            ASSERT_TRUE(Calc::isInsideOutline(p, table.getOutline())) << "ball " << i << " frame " << frame;
        }
    }
    EXPECT_LT(frame, MAX_FRAMES) << "the break came to rest";
}

TEST(TableWorld, BallsCollideOnTheTableButNotWhileSinking) {
    for (bool sinking : {false, true}) {
        SCOPED_TRACE(sinking);
        TableWorld table(Size(W, H));
        TableBody a(BODY_BALL), b(BODY_BALL);
        b2Body* mover = table.createBallBody(Vec2(300, H / 2), BALL_RADIUS, &a);
        b2Body* target = table.createBallBody(Vec2(500, H / 2), BALL_RADIUS, &b);
        if (sinking) {
            // One filter would be enough, as Box2D needs both masks to agree. Setting both is the
            // case of two balls sinking together.
            TableWorld::setBallFilter(mover, TableWorld::BallFilter::Sinking);
            TableWorld::setBallFilter(target, TableWorld::BallFilter::Sinking);
        }
        // 10 m/s with a damping of 0.7 carries the ball about 7 m in the 60 frames. The gap to the
        // target is 200 - 40 units, or 5 m, so it gets there in time.
        mover->ApplyLinearImpulseToCenter(b2Vec2(10, 0), true);
        for (int i = 0; i < 60; ++i) {
            table.stepFrame(FRAME);
        }
        if (sinking) {
            EXPECT_LT(target->GetLinearVelocity().Length(), 1e-6f);
        } else {
            EXPECT_GT(target->GetLinearVelocity().x, 1.0f);
            // With equal masses and a restitution of 0.9, a head-on hit hands over about 95 % of
            // the speed, so the target must leave faster than the mover.
            EXPECT_LT(mover->GetLinearVelocity().x, target->GetLinearVelocity().x);
        }
    }
}

}  // namespace
