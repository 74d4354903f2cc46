/*
 * Simulates and draws the particles of one emitter node. create reads a config, finds its texture
 * and passes both to initWithConfig, which schedules update. Each update emits new particles, ages
 * and moves the live ones and closes the gaps left by the dead; draw then turns the survivors into
 * textured quads sent in one call. A particle stores its position relative to an origin recorded
 * at birth, and birthOrigin and draw must agree on the space of that origin for each PositionType.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

constexpr float kDegToRad = 0.01745329252f;
// Four vertices for each of 16000 particles make 64000, so the highest index, 63999, fits the
// 16-bit indices draw builds. The limit is applied here again because configs and counts can also
// be set from code.
constexpr int kMaxParticles = 16000;

void logLine(const std::string& message) {
    std::fprintf(stderr, "ParticleSystem: %s\n", message.c_str());
}

// Keeps the final slash so a name can be appended directly: "fx/fire.plist" gives "fx/", and a
// bare file name gives an empty string.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A picture named by a data file stays inside the resource folders: no absolute paths, no "..".
bool isSafeRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    // Compares whole path parts, so "a/../b.png" is refused while "a..b.png" passes. After a
    // trailing slash start equals the size, which compare still accepts as a position; after the
    // last part it is one past the size and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint8_t toByte(float v) {
    // Adding 0.5 rounds to the nearest step: 0.5 becomes 128 and 1 becomes 255. Clamping first
    // keeps the result within a byte.
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

// The texture a config asks for: the named file beside the .plist, else the embedded picture.
Texture2D* loadTexture(const ParticleEmitterConfig& config, const std::string& plistName,
                       const std::string& fullPath) {
    TextureCache& cache = TextureCache::getInstance();
    // A refused name or a missing file falls through to the embedded picture if there is one. Once
    // the named file exists, the cache's answer is final and the embedded picture is not tried.
    if (!config.textureFileName.empty()) {
        if (!isSafeRelativeName(config.textureFileName)) {
            logLine(plistName + ": textureFileName \"" + config.textureFileName +
                    "\" must be a relative name inside the resources");
        } else {
            std::string name = folderOf(plistName) + config.textureFileName;
            if (FileUtils::getInstance().isFileExist(name)) return cache.addImage(name);
            if (config.textureImageData.empty()) {
                logLine(plistName + ": picture " + name + " not found");
                return nullptr;
            }
        }
    }
    if (config.textureImageData.empty()) {
        // A name that was refused has already been logged above, so this speaks up only when no
        // name was given.
        if (config.textureFileName.empty()) logLine(plistName + ": names no picture");
        return nullptr;
    }
    // The full path keeps the embedded pictures of different .plist files apart in the cache, and
    // a second system from the same file skips the decoding.
    const std::string key = fullPath + "#textureImageData";
    if (Texture2D* cached = cache.getTextureForKey(key)) return cached;
    Image image;
    std::string error;
    if (!image.initWithEncoded(config.textureImageData.data(), config.textureImageData.size(), plistName,
                               &error)) {
        logLine(plistName + ": textureImageData: " + error);
        return nullptr;
    }
    return cache.addImage(image, key);
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    std::string fullPath = FileUtils::getInstance().fullPathForFilename(plistFile);
    if (fullPath.empty()) {
        logLine(plistFile + ": file not found");
        return nullptr;
    }
    ParticleEmitterConfig config;
    std::string error;
    if (!ParticleEmitterConfig::loadFile(fullPath, config, error)) {
        logLine(error);
        return nullptr;
    }
    // A missing picture does not fail the creation: the texture is then null, and the system runs
    // but draws nothing.
    return createWithConfig(config, loadTexture(config, plistFile, fullPath));
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleEmitterConfig& config, Texture2D* texture) {
    auto* system = new ParticleSystem();
    return keepIfInitialised(system, system->initWithConfig(config, texture));
}

// The system's own generator starts from one draw of the shared one, so later spreads do not
// advance the shared sequence.
ParticleSystem::ParticleSystem() : _random(Random::shared().lrand48()) {}

ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
}

bool ParticleSystem::initWithConfig(const ParticleEmitterConfig& config, Texture2D* texture) {
    if (!Node::init()) return false;
    _config = config;
    // Must come before the reserve, where a negative count would turn into a huge size.
    _config.maxParticles = std::clamp(_config.maxParticles, 0, kMaxParticles);
    _particles.reserve(static_cast<size_t>(_config.maxParticles));
    setTexture(texture);
    // Particles are placed about the node's position, as editors show them.
    setAnchorPoint(Vec2(0.0f, 0.0f));
    scheduleUpdate();
    return true;
}

// Ends emission only. Live particles keep moving in update until their time runs out.
void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _config.duration;
    _emitCounter = 0.0f;
}

// Starts over at once, dropping the live particles instead of letting them fade.
void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    _emitCounter = 0.0f;
    _particles.clear();
}

void ParticleSystem::setTotalParticles(int count) {
    _config.maxParticles = std::clamp(count, 0, kMaxParticles);
    // Cuts from the end of the list, which holds the youngest particles because addParticle
    // appends and update keeps the order. When the config gives no emission rate, the new count
    // also changes the rate derived from it.
    if (_particles.size() > static_cast<size_t>(_config.maxParticles))
        _particles.resize(static_cast<size_t>(_config.maxParticles));
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // The system holds one reference to its texture, given back here or in the destructor. Null is
    // allowed and stops the drawing.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

// Takes a random number even when variance is 0, so adding, removing or reordering calls changes
// the values that follow for a given seed.
float ParticleSystem::spread(float base, float variance) {
    return base + variance * static_cast<float>(_random.randMinus1To1());
}

// The origin is in world space for Free and in the parent's space for Relative. Grouped needs
// none, since draw places those particles with the node's current transform.
Vec2 ParticleSystem::birthOrigin() const {
    switch (_config.positionType) {
        case PositionType::Free:
            return getNodeToWorldTransform().applyToPoint(Vec2(0.0f, 0.0f));
        case PositionType::Relative:
            return getPosition();
        case PositionType::Grouped:
            break;
    }
    return Vec2(0.0f, 0.0f);
}

void ParticleSystem::addParticle() {
    const ParticleEmitterConfig& c = _config;
    Particle p{};
    // A variance larger than the life can give 0 here. Such a particle uses up its share of
    // emission but is removed by the same update that made it, before it can be drawn.
    p.timeToLive = std::max(0.0f, spread(c.life, c.lifeVar));
    p.pos = Vec2(spread(c.sourcePosition.x, c.sourcePositionVar.x),
                 spread(c.sourcePosition.y, c.sourcePositionVar.y));
    p.startPos = birthOrigin();

    // Both ends are clamped before the change per second is worked out, so the colour runs between
    // two valid values. From 1 to 0 over 2 seconds the change is -0.5 per second.
    Color4F start(clamp01(spread(c.startColor.r, c.startColorVar.r)),
                  clamp01(spread(c.startColor.g, c.startColorVar.g)),
                  clamp01(spread(c.startColor.b, c.startColorVar.b)),
                  clamp01(spread(c.startColor.a, c.startColorVar.a)));
    Color4F end(
        clamp01(spread(c.endColor.r, c.endColorVar.r)), clamp01(spread(c.endColor.g, c.endColorVar.g)),
        clamp01(spread(c.endColor.b, c.endColorVar.b)), clamp01(spread(c.endColor.a, c.endColorVar.a)));
    // A particle born dead changes nothing; dividing by its life would not be finite.
    const float life = p.timeToLive > 0.0f ? p.timeToLive : 1.0f;
    p.color = start;
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                           (end.a - start.a) / life);

    p.size = std::max(0.0f, spread(c.startSize, c.startSizeVar));
    // Exactly -1 means the size stays as it was at birth. The end variance is then ignored and
    // deltaSize is 0.
    float endSize = c.endSize == -1.0f ? p.size : std::max(0.0f, spread(c.endSize, c.endSizeVar));
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = spread(c.startSpin, c.startSpinVar);
    p.deltaRotation = (spread(c.endSpin, c.endSpinVar) - p.rotation) / life;

    const float angle = spread(c.angle, c.angleVar) * kDegToRad;
    if (c.mode == Mode::Gravity) {
        const float speed = spread(c.speed, c.speedVar);
        p.dir = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAccel = spread(c.radialAccel, c.radialAccelVar);
        p.tangentialAccel = spread(c.tangentialAccel, c.tangentialAccelVar);
        // Negated because draw takes rotation as clockwise: a particle flying straight up gets
        // -90. The direction is read once, at birth, and replaces the start spin, while
        // deltaRotation still comes from the configured spins.
        if (c.rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kDegToRad;
    } else {
        p.radius = spread(c.startRadius, c.startRadiusVar);
        const float endRadius = spread(c.endRadius, c.endRadiusVar);
        p.deltaRadius = (endRadius - p.radius) / life;
        // Kept in radians, as is the turning speed below in spite of its field name, because
        // update adds one to the other and passes the sum to cos and sin. A setting of 90 is
        // stored as about 1.57.
        p.angle = angle;
        p.degreesPerSecond = spread(c.rotatePerSecond, c.rotatePerSecondVar) * kDegToRad;
    }
    _particles.push_back(p);
}

void ParticleSystem::emit() {
    const float rate = _config.effectiveEmissionRate();
    if (rate <= 0.0f) return;
    const float interval = 1.0f / rate;
    const size_t cap = static_cast<size_t>(_config.maxParticles);
    // Time left over is carried to the next frame. At 50 per second the interval is 0.02, so a
    // counter of 0.05 emits two particles and keeps 0.01.
    while (_particles.size() < cap && _emitCounter >= interval) {
        addParticle();
        _emitCounter -= interval;
    }
    // No backlog builds up while the system is full.
    if (_particles.size() >= cap) _emitCounter = 0.0f;
}

void ParticleSystem::update(float dt) {
    // Written as a negated test so that NaN becomes 0 along with negative steps.
    if (!(dt > 0.0f)) dt = 0.0f;
    if (_active) {
        // Emission comes before the duration test, so a system with duration 0 still emits for its
        // first step. Particles born here are also moved by the whole dt below.
        _emitCounter += dt;
        emit();
        _elapsed += dt;
        if (_config.duration != -1.0f && _elapsed >= _config.duration) stopSystem();
    }

    const bool gravity = _config.mode == Mode::Gravity;
    // Survivors are copied down over the dead in the same pass: if 0, 2 and 3 live on, they end up
    // at 0, 1 and 2. Their order, and with it the drawing order, is kept.
    size_t alive = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.0f) continue;
        if (gravity) {
            // Points away from the origin of the particle's space, not from sourcePosition.
            // Exactly at the origin there is no direction, so it stays zero and the division is
            // skipped. The tangential vector is the radial one turned 90 degrees
            // counter-clockwise.
            Vec2 radial(0.0f, 0.0f);
            const float length = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
            if (length > 0.0f) radial = Vec2(p.pos.x / length, p.pos.y / length);
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 accel(radial.x * p.radialAccel + tangential.x * p.tangentialAccel + _config.gravity.x,
                             radial.y * p.radialAccel + tangential.y * p.tangentialAccel + _config.gravity.y);
            // The velocity changes first and the new one moves the particle. From rest, with
            // gravity -100 and dt 0.1, dir.y becomes -10 and the particle moves by -1 in this
            // step.
            p.dir = Vec2(p.dir.x + accel.x * dt, p.dir.y + accel.y * dt);
            p.pos = Vec2(p.pos.x + p.dir.x * dt, p.pos.y + p.dir.y * dt);
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position is worked out afresh from angle and radius, replacing the one drawn at
            // birth. The minus signs put angle 0 to the left of the source.
            p.pos = Vec2(-std::cos(p.angle) * p.radius + _config.sourcePosition.x,
                         -std::sin(p.angle) * p.radius + _config.sourcePosition.y);
        }
        p.color = Color4F(p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                          p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        if (alive != i) _particles[alive] = p;
        ++alive;
    }
    _particles.resize(alive);

    // Kept as the last step because leaving the parent may release this node; code added after it
    // must not touch members.
    if (isFinished() && _autoRemoveOnFinish && getParent()) {
        unscheduleUpdate();
        removeFromParent();
    }
}

// The result is a copy. Positions are in the particles' own space, without the birth origin, so
// they are not world positions.
std::vector<ParticleSystem::ParticleView> ParticleSystem::getParticles() const {
    std::vector<ParticleView> out;
    out.reserve(_particles.size());
    for (const Particle& p : _particles) out.push_back({p.pos, p.size, p.color, p.timeToLive});
    return out;
}

void ParticleSystem::draw(Renderer* renderer, const AffineTransform& transform, uint32_t) {
    // Without its picture the system shows nothing rather than bare squares.
    if (!renderer || !_texture || _particles.empty()) return;

    // Where particle positions (own space, relative to their birth origin) land in the world.
    AffineTransform linear = transform;
    // Keeps rotation and scale but no translation. In Free mode startPos already holds the world
    // position at birth, and adding the node's present one would drag old particles along.
    linear.tx = linear.ty = 0.0f;
    AffineTransform parentWorld;
    if (_config.positionType == PositionType::Relative && getParent())
        parentWorld = getParent()->getNodeToWorldTransform();

    // Clearing keeps the allocated memory, so later frames reuse it.
    _vertices.clear();
    _indices.clear();
    _vertices.reserve(_particles.size() * 4);
    _indices.reserve(_particles.size() * 6);
    const uint8_t opacity = getDisplayedOpacity();
    for (const Particle& p : _particles) {
        Vec2 center;
        switch (_config.positionType) {
            case PositionType::Free: {
                const Vec2 offset = linear.applyToPoint(p.pos);
                center = Vec2(p.startPos.x + offset.x, p.startPos.y + offset.y);
                break;
            }
            case PositionType::Relative: {
                const Vec2 here = transform.applyToPoint(p.pos);
                // The transform places the particle at the node's present position, and the shift
                // takes back the node's movement since birth. Born with the node at x 10 and drawn
                // with it at 30, the particle moves by -20 in the parent's space.
                const Vec2 shift = parentWorld.applyToVector(
                    Vec2(p.startPos.x - getPosition().x, p.startPos.y - getPosition().y));
                center = Vec2(here.x + shift.x, here.y + shift.y);
                break;
            }
            case PositionType::Grouped:
                center = transform.applyToPoint(p.pos);
                break;
        }
        const float half = p.size * 0.5f;
        // Spin is clockwise in degrees, like node rotation.
        const float r = -p.rotation * kDegToRad;
        const float cr = std::cos(r), sr = std::sin(r);
        // ax and ay run from the centre to the middle of two neighbouring sides. The corners are
        // the centre plus or minus each, so the node's rotation and scale also shape the quad.
        const Vec2 ax = linear.applyToVector(Vec2(cr * half, sr * half));
        const Vec2 ay = linear.applyToVector(Vec2(-sr * half, cr * half));
        const uint8_t cr8 = toByte(p.color.r), cg8 = toByte(p.color.g), cb8 = toByte(p.color.b);
        // The product is computed as int, so it does not overflow a byte: alpha 200 at opacity 128
        // gives 100. Node opacity changes alpha alone, not the colour channels.
        const uint8_t ca8 = static_cast<uint8_t>(toByte(p.color.a) * opacity / 255);
        // Must be read before the four corners are added. At the particle limit the last base is
        // 63996.
        const uint16_t base = static_cast<uint16_t>(_vertices.size());
        _vertices.push_back({center.x - ax.x - ay.x, center.y - ax.y - ay.y, cr8, cg8, cb8, ca8, 0.0f, 1.0f});
        _vertices.push_back({center.x + ax.x - ay.x, center.y + ax.y - ay.y, cr8, cg8, cb8, ca8, 1.0f, 1.0f});
        _vertices.push_back({center.x - ax.x + ay.x, center.y - ax.y + ay.y, cr8, cg8, cb8, ca8, 0.0f, 0.0f});
        _vertices.push_back({center.x + ax.x + ay.x, center.y + ax.y + ay.y, cr8, cg8, cb8, ca8, 1.0f, 0.0f});
        // Two triangles share the edge between corners 1 and 2 and wind the same way.
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 3)};
        _indices.insert(_indices.end(), quad, quad + 6);
    }
    DrawState state;
    state.texture = _texture;
    state.blend = _config.blend;
    renderer->drawTriangles(_vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                            static_cast<int>(_indices.size()), state);
}

}  // namespace engine
