/*
 * Builds the Box2D side of the table: one static chain for the cushions, a static sensor for each
 * pocket and, on request, a dynamic body per ball. Sizes come in as table units and are divided by
 * PHYSICS_SCALE to get metres. Each body's user data points to its TableBody, which contact code
 * reads back through tableBodyOf. Filters decide what a ball meets on the table, while sinking and
 * when hidden.
 */
#include "game/table/TableWorld.h"

#include <cmath>

#include "game/geometry/Calc.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr float TABLE_FRICTION = 0.3f;
constexpr float TABLE_RESTITUTION = 0.8f;
constexpr float BALL_DAMPING = 0.7f;
constexpr float BALL_RESTITUTION = 0.9f;
constexpr uint16 BALL_CATEGORY = 0x0001;
constexpr uint16 CUSHION_CATEGORY_MASK = 0x0002;
constexpr float DEFAULT_TABLE_WIDTH = 1068.0f;
constexpr float DEFAULT_TABLE_HEIGHT = 528.0f;

b2Vec2 toMetres(const Vec2& p) {
    return b2Vec2(p.x / PHYSICS_SCALE, p.y / PHYSICS_SCALE);
}

// One bad side rejects the whole size: 0 x 528 gives the default 1068 x 528, and NaN or infinity
// does the same.
bool isUsableSize(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0.0f && size.height > 0.0f;
}

// Takes a TableBody pointer so that a derived object is converted before its address becomes an
// integer; tableBodyOf casts back to exactly this type.
uintptr_t userDataOf(TableBody* tag) {
    return reinterpret_cast<uintptr_t>(tag);
}

}  // namespace

TableWorld::TableWorld(const Size& size)
    : _tableSize(isUsableSize(size) ? size : Size(DEFAULT_TABLE_WIDTH, DEFAULT_TABLE_HEIGHT)),
      _world(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))) {
    // hasAwakeBall depends on this: without sleeping, a resting ball would go on counting as
    // awake.
    _world->SetAllowSleeping(true);
    _world->SetContinuousPhysics(true);
    // A tag starts as BODY_BALL, so a pocket left unset would be taken for a ball.
    for (TableBody& tag : _pocketTags) {
        tag.setBodyType(BODY_POCKET);
    }
    // Fills the outline and the pocket centres that the next two calls read, so it must come
    // first.
    Calc::createTable(_outline.data(), _pocketCentres.data(), _tableSize, POCKET_CORNER_WIDTH,
                      POCKET_MIDDLE_WIDTH);
    createCushions();
    createPockets();
}

// The world's destructor frees every body and fixture; the tags are plain members.
TableWorld::~TableWorld() = default;

void TableWorld::setContactListener(b2ContactListener* listener) {
    _world->SetContactListener(listener);
}

void TableWorld::stepFrame(float frameTime) {
    const float step = frameTime / static_cast<float>(STEPS_PER_FRAME);
    for (int i = 0; i < STEPS_PER_FRAME; ++i) {
        _world->Step(step, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    }
}

bool TableWorld::hasAwakeBall() const {
    for (const b2Body* body = _world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        if (body->GetType() == b2_dynamicBody && body->IsAwake()) {
            return true;
        }
    }
    return false;
}

void TableWorld::createCushions() {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(0.0f, 0.0f);
    def.angle = 0.0f;
    def.userData.pointer = userDataOf(&_tableTag);
    _tableBody = _world->CreateBody(&def);

    // Chains collide only on the right of each edge: walk the counter-clockwise outline backwards
    // so that every cushion faces the playing area.
    std::array<b2Vec2, TABLE_OUTLINE_COUNT> vertices;
    for (size_t i = 0; i < _outline.size(); ++i) {
        vertices[i] = toMetres(_outline[_outline.size() - 1 - i]);
    }
    b2ChainShape chain;
    // CreateLoop joins the last vertex to the first itself and copies the array, so the local
    // vertices may go out of scope.
    chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));

    b2FixtureDef fixture;
    fixture.shape = &chain;
    fixture.friction = TABLE_FRICTION;
    fixture.restitution = TABLE_RESTITUTION;
    fixture.density = 0.0f;
    fixture.isSensor = false;
    fixture.filter.categoryBits = 0xFFFF;
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = -1;
    _tableBody->CreateFixture(&fixture);
}

void TableWorld::createPockets() {
    // A ball starts to touch a sensor exactly when its centre comes within 32 units of the pocket
    // centre: that first touch pots it.
    b2CircleShape circle;
    circle.m_p.SetZero();
    // Touching distance is the sum of both radii, so taking BALL_RADIUS off here leaves exactly
    // PHYSICS_SCALE units between the centres.
    circle.m_radius = (PHYSICS_SCALE - BALL_RADIUS) / PHYSICS_SCALE;

    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.isSensor = true;
    fixture.friction = TABLE_FRICTION;
    fixture.restitution = TABLE_RESTITUTION;
    fixture.density = 0.0f;
    fixture.filter.categoryBits = BALL_CATEGORY;
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = -1;

    for (size_t i = 0; i < _pocketBodies.size(); ++i) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = toMetres(_pocketCentres[i]);
        def.userData.pointer = userDataOf(&_pocketTags[i]);
        _pocketBodies[i] = _world->CreateBody(&def);
        _pocketBodies[i]->CreateFixture(&fixture);
    }
}

b2Body* TableWorld::createBallBody(const Vec2& position, float radius, TableBody* owner) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = toMetres(position);
    // Makes Box2D check the ball's path against other moving balls too, so that a fast one does
    // not pass through.
    def.bullet = true;
    def.allowSleep = true;
    def.awake = true;
    def.fixedRotation = false;
    def.enabled = true;
    def.gravityScale = 1.0f;
    def.linearDamping = BALL_DAMPING;
    def.angularDamping = BALL_DAMPING;
    def.userData.pointer = userDataOf(owner);
    b2Body* body = _world->CreateBody(&def);

    b2CircleShape circle;
    circle.m_p.SetZero();
    circle.m_radius = radius / PHYSICS_SCALE;

    b2FixtureDef fixture;
    fixture.shape = &circle;
    // Every ball weighs exactly 1 kg, so an impulse in N s is the change of speed in m/s.
    fixture.density = 1.0f / (b2_pi * circle.m_radius * circle.m_radius);
    // Contacts start with zero friction; CollisionListener puts back the cushion's 0.3 and passes
    // spin between balls by its own formula.
    fixture.friction = 0.0f;
    fixture.restitution = BALL_RESTITUTION;
    fixture.isSensor = false;
    body->CreateFixture(&fixture);
    setBallFilter(body, BallFilter::OnTable);
    return body;
}

void TableWorld::setBallFilter(b2Body* body, BallFilter filter) {
    b2Filter value;
    value.categoryBits = BALL_CATEGORY;
    value.groupIndex = 0;
    // A pair collides only if each side's mask accepts the other's category. A sinking ball
    // accepts 0x0002, which the cushions' 0xFFFF contains but the 0x0001 of pockets and balls does
    // not, so it still bounces off cushions and meets nothing else.
    switch (filter) {
        case BallFilter::OnTable:
            value.maskBits = 0xFFFF;
            break;
        case BallFilter::Sinking:
            value.maskBits = CUSHION_CATEGORY_MASK;
            break;
        case BallFilter::Hidden:
            value.maskBits = 0x0000;
            break;
    }
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        // Contacts that already exist are checked against the new filter in the next step.
        f->SetFilterData(value);
    }
}

TableBody* TableWorld::tableBodyOf(const b2Body* body) {
    if (body == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TableBody*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
