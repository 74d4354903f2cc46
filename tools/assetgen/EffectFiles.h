#pragma once
// EffectFiles: the particle and animation property lists.

#include <filesystem>
#include <string>
#include <vector>

namespace effects {

// Frame names of the cue-ball placement hint ("move_tips_0.png" ...), in playing order.
std::vector<std::string> moveTipsFrames();

// Writes the animation file with the one animation "move_tips" over moveTipsFrames() (format 2:
// frame dictionaries with delay units; the game sets the delay per unit itself).
bool writeMoveTipsAnimation(const std::filesystem::path& plist);

// Writes the score-burst particle system: a short gravity-mode burst of warm sparks that trails
// its emitter, with its texture next to it (textureFileName is relative to the .plist's folder).
bool writeScoreParticles(const std::filesystem::path& plist, const std::string& textureFileName);

}  // namespace effects
