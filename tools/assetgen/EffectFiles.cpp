/*
 * Writes two property lists through PlistWriter: a frame animation for the placement hint and a
 * particle system for the score burst. The frame names come from one function, which the generator
 * also uses to decide which hint pictures to paint, so the animation and the atlas stay in step.
 * Both writers build the whole document first and report the result of the final write.
 */
#include "EffectFiles.h"

#include "PlistWriter.h"

namespace effects {

namespace {
// Changing this changes the names, the painted frames and the length of the animation together.
constexpr int kMoveTipsFrames = 8;
}

std::vector<std::string> moveTipsFrames() {
    std::vector<std::string> names;
    for (int i = 0; i < kMoveTipsFrames; ++i) names.push_back("move_tips_" + std::to_string(i) + ".png");
    return names;
}

bool writeMoveTipsAnimation(const std::filesystem::path& plist) {
    PlistWriter w;
    // Calls follow the nesting of the document: each key comes directly before its value, and
    // dictionaries and arrays close in the reverse of their opening order.
    w.beginDict();
    w.key("animations");
    w.beginDict();
    w.key("move_tips");
    w.beginDict();
    // Eight frames of one unit each at 0.22 s make a pass of 1.76 s.
    w.entryReal("delayPerUnit", 0.22);
    w.entry("loops", 1LL);
    w.entry("restoreOriginalFrame", false);
    w.key("frames");
    w.beginArray();
    for (const std::string& name : moveTipsFrames()) {
        w.beginDict();
        w.entry("spriteframe", name);
        w.entryReal("delayUnits", 1.0);
        w.endDict();
    }
    w.endArray();
    w.endDict();
    w.endDict();
    w.key("properties");
    w.beginDict();
    w.entry("format", 2LL);
    w.endDict();
    w.endDict();
    return w.write(plist);
}

bool writeScoreParticles(const std::filesystem::path& plist, const std::string& textureFileName) {
    // One row of the table below. A variance spreads its base value both ways: lifespan 0.55 with
    // 0.2 gives 0.35 to 0.75 s, and angle 90 with 180 covers the full circle.
    struct Real {
        const char* key;
        double value;
    };
    // Colours are 0..1; sizes in pixels; angles in degrees; times in seconds.
    const Real reals[] = {
        {"angle", 90},
        {"angleVariance", 180},
        {"duration", -1},  // runs until the toast removes it
        {"particleLifespan", 0.55},
        {"particleLifespanVariance", 0.2},
        {"maxParticles", 90},
        {"speed", 70},
        {"speedVariance", 30},
        {"gravityx", 0},
        {"gravityy", -40},
        {"radialAcceleration", 0},
        {"radialAccelVariance", 0},
        {"tangentialAcceleration", 0},
        {"tangentialAccelVariance", 0},
        {"sourcePositionx", 0},
        {"sourcePositiony", 0},
        {"sourcePositionVariancex", 6},
        {"sourcePositionVariancey", 6},
        {"startParticleSize", 30},
        {"startParticleSizeVariance", 10},
        {"finishParticleSize", 6},
        {"finishParticleSizeVariance", 2},
        {"rotationStart", 0},
        {"rotationStartVariance", 180},
        {"rotationEnd", 0},
        {"rotationEndVariance", 180},
        {"startColorRed", 1.0},
        {"startColorGreen", 0.86},
        {"startColorBlue", 0.35},
        {"startColorAlpha", 1.0},
        {"startColorVarianceRed", 0},
        {"startColorVarianceGreen", 0.1},
        {"startColorVarianceBlue", 0.1},
        {"startColorVarianceAlpha", 0},
        {"finishColorRed", 1.0},
        {"finishColorGreen", 0.45},
        {"finishColorBlue", 0.1},
        {"finishColorAlpha", 0},
        {"finishColorVarianceRed", 0},
        {"finishColorVarianceGreen", 0},
        {"finishColorVarianceBlue", 0},
        {"finishColorVarianceAlpha", 0},
        {"maxRadius", 0},
        {"maxRadiusVariance", 0},
        {"minRadius", 0},
        {"minRadiusVariance", 0},
        {"rotatePerSecond", 0},
        {"rotatePerSecondVariance", 0},
    };
    PlistWriter w;
    w.beginDict();
    // Sparks start at 20 to 40 px and shrink to 4 to 8 px while alpha falls from 1 to 0, so under
    // the additive blend below they fade out instead of vanishing abruptly.
    for (const Real& r : reals) w.entryReal(r.key, r.value);
    w.entry("emitterType", 0LL);           // gravity mode
    w.entry("positionType", 0LL);          // free: sparks stay where they were born as the emitter moves
    w.entry("blendFuncSource", 770LL);     // GL_SRC_ALPHA
    w.entry("blendFuncDestination", 1LL);  // GL_ONE: additive glow
    w.entry("textureFileName", textureFileName);
    w.endDict();
    return w.write(plist);
}

}  // namespace effects
