#pragma once

namespace engine {

// Fragment shaders for picture effects, used with StandardShaders::positionTextureColorVert.
// Each reads "u_texture" at "v_texCoord" and multiplies its result by "v_color".
namespace EffectShaders {

// Program names under which the game caches them.
inline constexpr const char* kBallRoll = "BallRoll";
inline constexpr const char* kBallThumb = "Ball_THUMB";
inline constexpr const char* kBlur = "blur";
inline constexpr const char* kBlurPlus = "blur_plus";

// Sphere rolling: the texture is a flat picture of one hemisphere; uniforms "rotate" (mat4,
// applied to the surface point as a row vector), "bgcolor" (vec4), "light" (vec3),
// "brightness" (float) and "radius" (float, the disc radius in pixels, for a one-pixel soft rim).
extern const char* const roll_ball_fsh;
// Lit disc thumbnail with a fixed light and radius 32, plus the highlight texture "u_texture1".
extern const char* const ball_thumb_fsh;
// One-direction weighted blur over −6..6 texels; uniforms "resolution" (vec2, pixels),
// "direction" (vec2), "radius" (float) and "darkness" (float).
extern const char* const blur_fsh;
// The same over −12..12 texels, darkened by "isDark" instead of "darkness".
extern const char* const blur_plus_fsh;

}  // namespace EffectShaders
}  // namespace engine
