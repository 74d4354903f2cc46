#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleEmitterConfig.h"
#include "engine/render/Renderer.h"

namespace engine {

class Texture2D;

// A node that emits and draws textured particles as described by a ParticleEmitterConfig,
// usually read from a particle .plist file.
//
// The system updates itself every frame while it runs: it emits at the configured rate until its
// duration is over (never, for −1), moves every particle in gravity or radius mode and fades its
// colour, size and spin from start to end. Once it has stopped and its last particle has died it
// removes itself from its parent (unless auto-removal is switched off). Draws are one run of
// triangles with the file's blend function. Runs headless: particles move the same, nothing
// touches GL. Draws come from a per-system random generator, seeded from Random::shared() (so
// --seed repeats a run) or explicitly with setSeed. Retains its texture. Main thread only.
class ParticleSystem : public Node {
public:
    using Mode = ParticleEmitterConfig::Mode;
    using PositionType = ParticleEmitterConfig::PositionType;

    // Factories: autoreleased. create reads the .plist resource; it returns null (with one logged
    // line naming the file and, for malformed files, the line and key) when the file is missing
    // or malformed. A missing picture is logged too, but the system still runs and draws nothing.
    static ParticleSystem* create(const std::string& plistFile);
    // From a config and a texture (retained; null draws nothing).
    static ParticleSystem* createWithConfig(const ParticleEmitterConfig& config, Texture2D* texture);

    // Running.
    // Stops emitting; live particles finish their lives.
    void stopSystem();
    // Kills every particle and starts emitting again from the beginning of the duration.
    void resetSystem();
    // Whether the system is still emitting.
    bool isActive() const { return _active; }
    // Stopped and without particles.
    bool isFinished() const { return !_active && _particles.empty(); }
    // Removal from the parent once finished (on by default).
    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    // Reseeds the system's random draws (tests, repeatable effects).
    void setSeed(int64_t seed) { _random.seed(seed); }
    // One step of dt seconds: emission, motion, ageing, removal when finished.
    void update(float dt) override;

    // Counts.
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    int getTotalParticles() const { return _config.maxParticles; }
    // Caps the live particles (0 .. 16000); extra live ones are dropped.
    void setTotalParticles(int count);

    // Configuration (changes apply to particles emitted from then on).
    const ParticleEmitterConfig& getConfig() const { return _config; }
    void setDuration(float seconds) { _config.duration = seconds; }
    float getDuration() const { return _config.duration; }
    void setEmissionRate(float perSecond) { _config.emissionRate = perSecond > 0.0f ? perSecond : 0.0f; }
    float getEmissionRate() const { return _config.effectiveEmissionRate(); }
    void setPositionType(PositionType type) { _config.positionType = type; }
    PositionType getPositionType() const { return _config.positionType; }
    void setStartColor(const Color4F& color) { _config.startColor = color; }
    void setStartColorVar(const Color4F& color) { _config.startColorVar = color; }
    void setEndColor(const Color4F& color) { _config.endColor = color; }
    void setEndColorVar(const Color4F& color) { _config.endColorVar = color; }
    const Color4F& getStartColor() const { return _config.startColor; }
    const Color4F& getEndColor() const { return _config.endColor; }
    void setSourcePosition(const Vec2& position) { _config.sourcePosition = position; }
    void setBlendFunc(const BlendFunc& blend) { _config.blend = blend; }
    const BlendFunc& getBlendFunc() const { return _config.blend; }

    // Picture (retained; null draws nothing).
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

    // One live particle as tests see it: position in the system's own space, size, colour.
    struct ParticleView {
        Vec2 position;
        float size;
        Color4F color;
        float timeToLive;
    };
    std::vector<ParticleView> getParticles() const;

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    ParticleSystem();
    ~ParticleSystem() override;
    bool initWithConfig(const ParticleEmitterConfig& config, Texture2D* texture);

private:
    struct Particle {
        Vec2 pos;       // own space, relative to where the system stood at birth
        Vec2 startPos;  // birth origin: world (Free), parent space (Relative), unused (Grouped)
        Color4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
        // Gravity mode.
        Vec2 dir;
        float radialAccel, tangentialAccel;
        // Radius mode.
        float angle, degreesPerSecond, radius, deltaRadius;
    };

    void emit();
    void addParticle();
    float spread(float base, float variance);
    Vec2 birthOrigin() const;

    ParticleEmitterConfig _config;
    Texture2D* _texture = nullptr;
    Random _random;
    std::vector<Particle> _particles;
    float _emitCounter = 0.0f;
    float _elapsed = 0.0f;
    bool _active = true;
    bool _autoRemoveOnFinish = true;
    std::vector<Vertex> _vertices;
    std::vector<uint16_t> _indices;
};

}  // namespace engine
