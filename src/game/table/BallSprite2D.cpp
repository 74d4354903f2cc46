/*
 * Ties one ball's sprite to its Box2D body and draws its rolling with a shader. Each frame, update
 * copies the body's position to the sprite, settles slow balls, turns the velocities into a small
 * rotation and passes the new orientation and light direction to the program state. The shadow,
 * highlight and target ring are separate sprites in the ball's parent, so each move has to place
 * them again through updateLight. Potting runs through two keyed timers, from pot to hide to
 * addToBasket, after which updateBasket does the turning. The reset method cancels those timers
 * and puts the ball back on its first position.
 */
#include "game/table/BallSprite2D.h"

#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Scheduler.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramState.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/StandardShaders.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/config/Config.h"
#include "game/table/Basket.h"
#include "game/table/CollisionListener.h"

using engine::Vec2;

namespace {

// Local z-orders in the table panel: on the table / sinking under the rim.
struct OrderSet {
    int shadow, ball, highlight, hint;
};
constexpr OrderSet kOnTable{11, 13, 14, 17};
// A sinking ball at 8 and its highlight at 9 lie below even the shadow of a ball on the table at
// 11, so it passes under the balls still in play.
constexpr OrderSet kSinking{7, 8, 9, 12};

// Column-major rotation matrix of a unit quaternion.
BallSprite2D::Matrix matrixOf(const BallSprite2D::Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each group of four values is one column. For a quarter turn about z, q is about (0, 0,
    // 0.707, 0.707) and the first column becomes (0, 1, 0), so the x axis turns onto the y axis.
    return {1 - 2 * (y * y + z * z),
            2 * (x * y + z * w),
            2 * (x * z - y * w),
            0,
            2 * (x * y - z * w),
            1 - 2 * (x * x + z * z),
            2 * (y * z + x * w),
            0,
            2 * (x * z + y * w),
            2 * (y * z - x * w),
            1 - 2 * (x * x + y * y),
            0,
            0,
            0,
            0,
            1};
}

// Returns a * b for column-major matrices, which means b acts first and a second. Swapping the
// arguments in setRoll would turn the ball about its own tilted axes instead of the table's.
BallSprite2D::Matrix multiply(const BallSprite2D::Matrix& a, const BallSprite2D::Matrix& b) {
    BallSprite2D::Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

float lengthOf(const b2Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Keeps the accumulated rotation orthonormal (Gram-Schmidt on the 3x3 columns), so thousands of
// frames of small turns do not skew the ball's picture.
void orthonormalise(BallSprite2D::Matrix& m) {
    // The first column keeps its direction, the second loses its part along the first, and the
    // third is rebuilt from both, so its old value is not read.
    auto col = [&](int c) { return b2Vec3(m[c * 4], m[c * 4 + 1], m[c * 4 + 2]); };
    b2Vec3 x = col(0), y = col(1);
    const float lx = lengthOf(x);
    // Written as a negated comparison so that NaN is caught too. A matrix that can't be repaired
    // becomes the identity, which shows the ball face up instead of passing bad numbers on to
    // later frames.
    if (!(lx > 0.0f) || !std::isfinite(lx)) {
        m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        return;
    }
    x *= 1.0f / lx;
    y -= b2Dot(x, y) * x;
    const float ly = lengthOf(y);
    if (!(ly > 0.0f)) {
        m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        return;
    }
    y *= 1.0f / ly;
    const b2Vec3 z = b2Cross(x, y);
    const b2Vec3 cols[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m[c * 4] = cols[c].x;
        m[c * 4 + 1] = cols[c].y;
        m[c * 4 + 2] = cols[c].z;
    }
}

// One switch shared by all balls, not a setting of each ball.
bool gLooksFollowed = true;

// Gives null when the frame is not in the cache. The ball then goes without that decoration, which
// is why the uses of the three sprites test for null.
engine::Sprite* makeDecoration(const char* frame) {
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    if (!cache.getSpriteFrameByName(frame)) return nullptr;
    return engine::Sprite::createWithSpriteFrameName(frame);
}

}  // namespace

// --- Quaternion ----------------------------------------------------------------------------------

BallSprite2D::Quaternion BallSprite2D::Quaternion::axisAngle(float ax, float ay, float az, float angle) {
    // The axis may have any length, since it is normalised here. A zero axis or an angle that is
    // not finite gives the default quaternion.
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(length > 0.0f) || !std::isfinite(angle)) return {};
    const float s = std::sin(angle * 0.5f) / length;
    return {ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
}

// Hamilton product: in a * b the turn b is applied first. The product qY * qX * qZ in update
// therefore turns about z, then x, then y.
BallSprite2D::Quaternion BallSprite2D::Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// --- Creation ------------------------------------------------------------------------------------

BallSprite2D::BallSprite2D() : TableBody(BODY_BALL) {}

BallSprite2D::~BallSprite2D() {
    // Only this ball's own listener goes: other nodes listen to the same event.
    if (_resetProgramListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(
            _resetProgramListener.get());
    }
    // The body is left alone: the world may already be gone (the scene destroys it first).
}

BallSprite2D* BallSprite2D::create(BallNum num, float radius, const Vec2& position, Game* game,
                                   const Table& table) {
    // Only 0 to 15 are accepted, and the check comes before anything is allocated or a texture
    // name is looked up.
    if (num < 0 || num > 15) return nullptr;
    auto* ball = new BallSprite2D();
    return keepIfInitialised(ball, ball->initWithFile(Config::getBallTextureName(num)) &&
                                       ball->initBall(num, radius, position, game, table, false));
}

BallSprite2D* BallSprite2D::create(const std::string& texturePath, float radius, const Vec2& position,
                                   Game* game, const Table& table) {
    // With a picture of the caller's choice the ball still gets number 1, and it is placed before
    // the program is set up rather than after.
    auto* ball = new BallSprite2D();
    return keepIfInitialised(
        ball, ball->initWithFile(texturePath) && ball->initBall(1, radius, position, game, table, true));
}

bool BallSprite2D::initWithFile(const std::string& path) {
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(path);
    if (!texture) return false;
    texture->setAntiAliasTexParameters();
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());
    if (!engine::Sprite::initWithTexture(texture, engine::Rect(0, 0, width, height), false)) return false;
    // A provisional radius of half the texture's width; initBall replaces it through setRadius.
    _radius = width * 0.5f;
    _lightPosition = LIGHT_POSITION;
    _orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    _inTable = true;
    _shadow = nullptr;
    _highLight = nullptr;
    _targetHint = nullptr;
    _texturePath = path;
    // Created once even if this method runs again. The callback holds a bare this, so the listener
    // must not outlive the ball; the destructor removes it.
    if (!_resetProgramListener) {
        _resetProgramListener = engine::EventListenerCustom::create(
            Config::kEventResetProgram, [this](engine::EventCustom*) { setProgram(); });
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
            _resetProgramListener.get(), 1);
    }
    return true;
}

bool BallSprite2D::initBall(BallNum num, float radius, const Vec2& position, Game* game, const Table& table,
                            bool placeBeforeProgram) {
    // Zero, negative, NaN and infinite radii all fall back to BALL_RADIUS. This has to come first,
    // because the sprite's scale, the body and the decorations are all sized from the radius.
    if (!(radius > 0.0f) || !std::isfinite(radius)) radius = BALL_RADIUS;
    _table = table;
    setGame(game);
    setBallNum(num);
    setRadius(radius);
    createBody();
    addOns();
    if (placeBeforeProgram) setBallPosition(position);
    setProgram();
    if (!placeBeforeProgram) setBallPosition(position);
    return true;
}

void BallSprite2D::createBody() {
    if (_body || !_table.world) return;
    // During initBall the sprite is not at its requested place yet. The later setBallPosition call
    // moves the body there together with the sprite.
    _body = _table.world->createBallBody(getPosition(), _radius, this);
}

void BallSprite2D::destroyBody() {
    if (!_body) return;
    if (_table.world) _table.world->getWorld()->DestroyBody(_body);
    _body = nullptr;
}

// --- Per frame -----------------------------------------------------------------------------------

void BallSprite2D::update(float dt) {
    // A sinking ball still counts as in the table, so it keeps following its body until hide
    // clears _inTable. From then on the body must not overwrite the place the basket gives the
    // sprite.
    if (!_body || !_inTable) return;
    const b2Vec2 p = _body->GetPosition();
    setPosition(Vec2(p.x * PHYSICS_SCALE, p.y * PHYSICS_SCALE));

    // These are copies taken before the rest rule. On the frame in which the ball is stopped, the
    // picture still turns by the last small movement, while the spin about z is read again below
    // and is already zero.
    const b2Vec2 v = _body->GetLinearVelocity();
    const float omega = _body->GetAngularVelocity();
    const bool rolling = _rollVelocity.LengthSquared() > 0.0f;

    // Rest rule. The angular test is signed on purpose: it matches the rule the shots were tuned
    // with, where a ball turning clockwise never keeps the table awake.
    if (v.Length() < REST_SPEED && omega < REST_ANGULAR && _rollVelocity.Length() < REST_ROLL) {
        stopBody();
        _rollVelocity.SetZero();
    }

    if (rolling) _rollVelocity = CollisionListener::releaseRoll(_body, _rollVelocity, dt);
    // With looks off, bodies still move their sprites and come to rest; only the turning and the
    // placing of light, shadow and highlight are skipped.
    if (!gLooksFollowed) return;

    const float R = BALL_RADIUS;
    const b2Vec2& w = _rollVelocity;
    Quaternion qY, qX;
    // Distance in pixels divided by the radius is the angle in radians, so a ball that travels R
    // pixels in a frame turns by 1 radian. Roll that agrees with the movement is added to that
    // angle.
    if (rolling && b2Dot(v, w) > 0.0f) {
        qY = Quaternion::axisAngle(0, 1, 0, dt * w.x + v.x * dt / R * PHYSICS_SCALE);
        qX = Quaternion::axisAngle(1, 0, 0, dt * w.y + v.y * dt / R * PHYSICS_SCALE);
    } else if (rolling) {
        // Here the roll opposes the movement, is at right angles to it, or the ball stands still.
        // The picture then follows the roll alone, at one and a half times its rate, and the
        // travel is ignored.
        qY = Quaternion::axisAngle(0, 1, 0, dt * w.x * 1.5f);
        qX = Quaternion::axisAngle(1, 0, 0, dt * w.y * 1.5f);
    } else {
        qY = Quaternion::axisAngle(0, 1, 0, v.x * dt / R * PHYSICS_SCALE);
        qX = Quaternion::axisAngle(1, 0, 0, v.y * dt / R * PHYSICS_SCALE);
    }
    const Quaternion qZ = Quaternion::axisAngle(0, 0, 1, -_body->GetAngularVelocity() * dt);
    setRoll(qY * qX * qZ);
    updateLight();
}

void BallSprite2D::setLooksFollowed(bool on) {
    gLooksFollowed = on;
}

bool BallSprite2D::areLooksFollowed() {
    return gLooksFollowed;
}

void BallSprite2D::stopBody() {
    if (!_body) return;
    if (_body->GetType() != b2_staticBody) _body->SetAngularVelocity(0.0f);
    _body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    // SetAwake(false) also clears the sleep time, force and torque.
    _body->SetAwake(false);
}

// --- Placement and drawing -----------------------------------------------------------------------

void BallSprite2D::setBallPosition(const Vec2& p) {
    // A start position of (0, 0) means not set yet. The first other position given here is
    // remembered, and reset returns the ball to it; later calls leave it alone.
    if (_startPos.x == 0.0f && _startPos.y == 0.0f) _startPos = p;
    setPosition(p);
    if (_body) _body->SetTransform(b2Vec2(p.x / PHYSICS_SCALE, p.y / PHYSICS_SCALE), _body->GetAngle());
    updateLight();
}

b2Vec2 BallSprite2D::getBodyPosition() const {
    // Computed from the sprite's position, not read from the body, so it also works for a ball
    // without one.
    return b2Vec2(getPosition().x / PHYSICS_SCALE, getPosition().y / PHYSICS_SCALE);
}

void BallSprite2D::setRadius(float r) {
    _radius = r;
    const float width = getContentSize().width;
    // Scales the picture so that its width covers the diameter: a texture 54 wide and a radius of
    // 13.5 give a scale of 0.5.
    if (width > 0.0f) setScale(2.0f * r / width);
}

void BallSprite2D::setRoll(float a, float b, float c) {
    setRoll(Quaternion::axisAngle(0, 1, 0, a) * Quaternion::axisAngle(1, 0, 0, b) *
            Quaternion::axisAngle(0, 0, 1, c));
}

void BallSprite2D::setRoll(const Quaternion& q) {
    // The new turn goes on the left, so it is applied after everything accumulated so far and
    // about the fixed axes of the table.
    _orientation = multiply(matrixOf(q), _orientation);
    orthonormalise(_orientation);
    if (engine::ProgramState* state = getProgramState()) state->setUniformMat4("rotate", _orientation.data());
}

void BallSprite2D::setProgram() {
    // The compiled program is shared through the cache, but each ball needs its own state, because
    // rotation, light and brightness differ from ball to ball.
    engine::ProgramCache& cache = engine::ProgramCache::getInstance();
    engine::ShaderProgram* program = cache.getProgram(engine::EffectShaders::kBallRoll);
    if (!program) {
        program = engine::ShaderProgram::createWithSources(engine::StandardShaders::positionTextureColorVert,
                                                           Config::roll_ball_fsh);
        if (!program) return;
        cache.addProgram(program, engine::EffectShaders::kBallRoll);
    }
    engine::ProgramState* state = engine::ProgramState::create(program);
    // The new state must be in place before updateLight, which writes to whatever state the sprite
    // has. All the uniforms are sent again because a fresh state holds none of this ball's values.
    setProgramState(state);
    updateLight();
    state->setUniformMat4("rotate", _orientation.data());
    state->setUniformFloat("brightness", _brightness);
    state->setUniformFloat("radius", _radius);
}

bool BallSprite2D::setTexture(const std::string& path) {
    if (!engine::Sprite::setTexture(path)) return false;
    setProgram();
    _texturePath = path;
    return true;
}

void BallSprite2D::addOns() {
    engine::Node* panel = _table.panel;
    if (!_shadow) {
        _shadow = makeDecoration(FRAME_SHADOW);
        if (_shadow) {
            // The divisor is the radius at which the shadow is drawn at its own size: 13.5 gives a
            // scale of 1, and 27 gives 2.
            _shadow->setScale(_radius / 13.5f);
            if (panel) panel->addChild(_shadow.get());
        }
    }
    if (!_highLight) {
        _highLight = makeDecoration(FRAME_HIGHLIGHT);
        if (_highLight) {
            _highLight->setOpacity(HIGHLIGHT_OPACITY);
            _highLight->setScale(_radius / 55.0f);
            if (panel) panel->addChild(_highLight.get());
        }
    }
    if (!_targetHint) {
        _targetHint = makeDecoration(FRAME_TARGET);
        if (_targetHint) {
            _targetHint->setVisible(false);
            if (panel) panel->addChild(_targetHint.get());
        }
    }
    setOrder(false);
}

void BallSprite2D::setOrder(bool sinking) {
    _sinkingOrder = sinking;
    const OrderSet& z = sinking ? kSinking : kOnTable;
    applyOrder(_shadow.get(), z.shadow);
    applyOrder(this, z.ball);
    applyOrder(_highLight.get(), z.highlight);
    applyOrder(_targetHint.get(), z.hint);
}

void BallSprite2D::applyOrder(engine::Node* node, int z) {
    if (node) node->setLocalZOrder(z);
}

void BallSprite2D::updateLight() {
    const Vec2 p = getPosition();
    // L becomes the unit vector from the ball towards the light. If it is (0.6, 0, 0.8), the
    // shadow moves 0.6 R to the left and the highlight 0.6 R to the right. A light exactly at the
    // ball has no direction, so it counts as straight above.
    b2Vec3 L(_lightPosition.x - p.x, _lightPosition.y - p.y, _lightPosition.z);
    const float length = lengthOf(L);
    if (length > 0.0f && std::isfinite(length)) {
        L *= 1.0f / length;
    } else {
        L.Set(0.0f, 0.0f, 1.0f);
    }
    const float R = BALL_RADIUS;
    if (_shadow) _shadow->setPosition(p.x - R * L.x, p.y - R * L.y);
    if (_highLight) _highLight->setPosition(p.x + R * L.x, p.y + R * L.y);
    if (_targetHint) _targetHint->setPosition(p);
    // The shader receives y with the opposite sign to the one used for placing the sprites.
    if (engine::ProgramState* state = getProgramState()) state->setUniformVec3("light", L.x, -L.y, L.z);
}

void BallSprite2D::changeParent(engine::Node* node) {
    // Null means back to the table panel. The decorations move along with the ball because
    // updateLight places them in the same coordinates as the ball, which holds only while they
    // share a parent.
    if (!node) node = _table.panel;
    if (!node || node == getParent()) return;
    // Keep each node alive while it has no parent.
    engine::RefPtr<engine::Node> self(this);
    for (engine::Node* n :
         {static_cast<engine::Node*>(_shadow.get()), static_cast<engine::Node*>(this),
          static_cast<engine::Node*>(_highLight.get()), static_cast<engine::Node*>(_targetHint.get())}) {
        if (!n) continue;
        engine::RefPtr<engine::Node> keep(n);
        const int z = n->getLocalZOrder();
        if (n->getParent()) n->removeFromParentAndCleanup(false);
        node->addChild(n, z);
    }
}

void BallSprite2D::updateBasket(float) {
    const Vec2 p = getPosition();
    const float R = BALL_RADIUS;
    // In the basket the turn comes from the distance moved since the last call, not from the
    // body's velocity. That is why addToBasket must store the entrance position first; otherwise
    // the jump to the basket would count as rolling.
    const float dx = p.x - _lastBasketPos.x;
    const float dy = p.y - _lastBasketPos.y;
    setRoll(Quaternion::axisAngle(0, 1, 0, dx / R) * Quaternion::axisAngle(1, 0, 0, dy / R));
    updateLight();
    _lastBasketPos = p;
}

// --- Life on the table ---------------------------------------------------------------------------

void BallSprite2D::setFilter(TableWorld::BallFilter filter) {
    if (_body) TableWorld::setBallFilter(_body, filter);
}

void BallSprite2D::setBrightness(float b) {
    _brightness = b;
    if (engine::ProgramState* state = getProgramState()) state->setUniformFloat("brightness", b);
}

void BallSprite2D::pot() {
    _sinking = true;
    setFilter(TableWorld::BallFilter::Sinking);
    _rollVelocity *= POT_ROLL_KEEP;
    if (_body) {
        const b2Vec2 v = _body->GetLinearVelocity();
        const float speed = v.Length();
        // Keeps the direction but sets the speed to POT_SPEED, however hard the shot was. A ball
        // at rest has no direction to keep and is moved only by the push below.
        if (speed > 0.0f && std::isfinite(speed)) _body->SetLinearVelocity((POT_SPEED / speed) * v);
        // Push outwards from the table's centre, so the ball drops into the pocket's throat.
        Vec2 centre = POT_PUSH_ORIGIN;
        if (_table.world) {
            const engine::Size& size = _table.world->getTableSize();
            centre = Vec2(size.width * 0.5f, size.height * 0.5f);
        }
        const b2Vec2 here = getBodyPosition();
        b2Vec2 out(here.x - centre.x / PHYSICS_SCALE, here.y - centre.y / PHYSICS_SCALE);
        // Normalize returns the former length, so a ball exactly at the centre, with no outward
        // direction, gets no push.
        if (out.Normalize() > 0.0f) _body->ApplyLinearImpulseToCenter(POT_PUSH * out, true);
    }
    // The second timer is started inside the first, so the ball leaves the table after
    // POT_DOWN_DELAY plus POT_HIDE_DELAY. Both have keys so that reset can cancel whichever is
    // pending.
    scheduleOnce(
        [this](float) {
            setOrder(true);
            if (_shadow) _shadow->setVisible(false);
            if (_highLight) _highLight->setVisible(false);
            setBrightness(BRIGHTNESS_SINKING);
            scheduleOnce(
                [this](float) {
                    hide();
                    addToBasket();
                },
                POT_HIDE_DELAY, KEY_HIDE);
        },
        POT_DOWN_DELAY, KEY_DOWN);
}

void BallSprite2D::hide() {
    setVisible(false);
    _inTable = false;
    _sinking = false;
    if (_shadow) _shadow->setVisible(false);
    if (_highLight) _highLight->setVisible(false);
    if (_targetHint) _targetHint->setVisible(false);
    stopBody();
    setFilter(TableWorld::BallFilter::Hidden);
    // Moves only the sprite. The body stays where it stopped, with the Hidden filter, and update
    // no longer copies its position because _inTable is false.
    setPosition(HIDDEN_POSITION);
}

void BallSprite2D::addToBasket() {
    // After pot the ball is already hidden; this covers a direct call for a ball still on the
    // table, whose body has to be stopped and filtered out first.
    if (_inTable) hide();
    if (_shadow) _shadow->setVisible(true);
    if (_highLight) _highLight->setVisible(true);
    setVisible(true);
    setBrightness(BRIGHTNESS_ON_TABLE);
    if (_table.basket) {
        _table.basket->addBall(this);
        // The basket has just put the ball at its entrance: rolling starts from there.
        _lastBasketPos = getPosition();
    }
}

void BallSprite2D::reset() {
    // Must come first: a pot step still waiting would otherwise sink or hide the ball after it is
    // back on its spot.
    unschedule(KEY_HIDE);
    unschedule(KEY_DOWN);
    _sinking = false;
    setFilter(TableWorld::BallFilter::OnTable);
    stopBody();
    _rollVelocity.SetZero();
    // Back on its spot face up, as in the first rack.
    _orientation = Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The orientation was assigned directly, not through setRoll, so the shader has to be told
    // here.
    if (engine::ProgramState* state = getProgramState()) state->setUniformMat4("rotate", _orientation.data());
    setBrightness(BRIGHTNESS_ON_TABLE);
    setBallPosition(_startPos);
    setOrder(false);
    setVisible(true);
    hideTargetHint();
    _inTable = true;
    if (_shadow) _shadow->setVisible(true);
    if (_highLight) _highLight->setVisible(true);
    if (_table.basket) _table.basket->removeBall(this);
    setOpacity(255);
    if (_shadow) _shadow->setOpacity(255);
    if (_targetHint) _targetHint->setOpacity(255);
    // The highlight returns to its own opacity, the one addOns gave it, not to 255 like the
    // others.
    if (_highLight) _highLight->setOpacity(HIGHLIGHT_OPACITY);
}

void BallSprite2D::showTargetHint(bool flash) {
    // While a shot is running the call changes nothing, so a ring already showing stays as it is.
    if (_table.shotRunning && _table.shotRunning()) return;
    if (!_targetHint) return;
    engine::Sprite* hint = _targetHint.get();
    const float scale = getScale();
    hint->setPosition(getPosition());
    hint->setRotation(0.0f);
    hint->setScale(2.0f * scale);
    hint->setVisible(true);
    if (!flash) {
        // A ring that flashed before must not stay faded out.
        unschedule(KEY_TARGET_HINT);
        hint->stopAllActions();
        hint->setOpacity(255);
        return;
    }
    // The ring starts invisible and small, since each pulse fades it in and grows it from 1.6 to 2
    // times the ball's scale and back.
    hint->setOpacity(0);
    hint->setScale(1.6f * scale);
    schedule(
        [hint, scale](float) {
            // The three parts run together for 2 seconds: half a turn, a fade of 0.9 + 0.2 + 0.9,
            // and a scaling of 1 + 1. With a pulse every 3 seconds, the ring stays faded out for
            // about 1 second between them.
            hint->runAction(engine::Spawn::create(
                engine::RotateBy::create(2.0f, 180.0f),
                engine::Sequence::create(engine::FadeIn::create(0.9f), engine::DelayTime::create(0.2f),
                                         engine::FadeOut::create(0.9f)),
                engine::Sequence::create(engine::ScaleTo::create(1.0f, 2.0f * scale),
                                         engine::ScaleTo::create(1.0f, 1.6f * scale))));
        },
        3.0f, engine::Scheduler::kRepeatForever, 1.0f, KEY_TARGET_HINT);
}

void BallSprite2D::hideTargetHint() {
    // The timer has to go as well as the running actions, or the next pulse would start new ones
    // on the hidden ring.
    unschedule(KEY_TARGET_HINT);
    if (_targetHint) {
        _targetHint->stopAllActions();
        _targetHint->setVisible(false);
    }
}
