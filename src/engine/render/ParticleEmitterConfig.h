#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/render/BlendFunc.h"

namespace engine {

class PlistValue;

// What a particle emitter does, as read from a particle .plist file (the keys particle editors
// write: "maxParticles", "particleLifespan", "angle", "speed", "gravityx", "startColorRed", ...,
// each with its "...Variance"). Every value has a default, so a file only needs the keys it
// changes; a key of the wrong kind is an error naming file, line and key. Plain data, any thread.
struct ParticleEmitterConfig {
    // How particles move: pushed by gravity and accelerations, or circling the source.
    enum class Mode { Gravity = 0, Radius = 1 };
    // Where live particles stay when the emitter node moves: behind in the world (Free), with the
    // emitter's parent (Relative), or with the emitter itself (Grouped).
    enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };

    Mode mode = Mode::Gravity;
    PositionType positionType = PositionType::Free;

    // Emission.
    int maxParticles = 100;
    // Seconds the emitter emits; −1 emits for ever.
    float duration = -1.0f;
    // Particles per second; files that leave it out get maxParticles / particleLifespan.
    float emissionRate = 0.0f;

    // Life of one particle (seconds) and where it starts (emitter space).
    float life = 1.0f, lifeVar = 0.0f;
    Vec2 sourcePosition, sourcePositionVar;

    // Direction (degrees, 0 along +x, counter-clockwise), size (pixels; an end size of −1 keeps
    // the start size) and spin (degrees).
    float angle = 0.0f, angleVar = 0.0f;
    float startSize = 10.0f, startSizeVar = 0.0f;
    float endSize = -1.0f, endSizeVar = 0.0f;
    float startSpin = 0.0f, startSpinVar = 0.0f;
    float endSpin = 0.0f, endSpinVar = 0.0f;

    // Colours with their variances (0..1 per channel).
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};

    // Gravity mode.
    Vec2 gravity;
    float speed = 0.0f, speedVar = 0.0f;
    float radialAccel = 0.0f, radialAccelVar = 0.0f;
    float tangentialAccel = 0.0f, tangentialAccelVar = 0.0f;
    bool rotationIsDir = false;

    // Radius mode: radius from start to end, turning speed in degrees per second.
    float startRadius = 0.0f, startRadiusVar = 0.0f;
    float endRadius = 0.0f, endRadiusVar = 0.0f;
    float rotatePerSecond = 0.0f, rotatePerSecondVar = 0.0f;

    // Drawing.
    BlendFunc blend = BlendFunc::ADDITIVE;
    // Picture file, relative to the .plist's folder (textureFileName).
    std::string textureFileName;
    // Encoded picture embedded in the file (textureImageData: base64, optionally gzip or zlib
    // compressed); empty when the file has none.
    std::vector<uint8_t> textureImageData;

    // Reading.
    // Fills out from a parsed plist root; fileName labels errors ("file:line: key: message").
    // On failure returns false and leaves out unchanged.
    static bool fromPlist(const PlistValue& root, const std::string& fileName, ParticleEmitterConfig& out,
                          std::string& error);
    // Reads and parses the file at fullPath; parser errors carry file, line and column.
    static bool loadFile(const std::string& fullPath, ParticleEmitterConfig& out, std::string& error);
    // The particles per second the emitter actually uses.
    float effectiveEmissionRate() const;
};

}  // namespace engine
