/*
 * Holds GLSL fragment shader sources for two shaded balls and two blurs. The ball shaders rebuild
 * a sphere from a flat quad: the distance from the texture centre gives the rim and the height z,
 * and the normal from these gives the lighting. The blur shaders average texels along one
 * direction per pass, so blurring both axes takes two draws with different "direction" values.
 */
#include "engine/render/EffectShaders.h"

namespace engine::EffectShaders {

// The rim fades over one pixel: with radius 32, alpha is 1 at d = 0.484375 and 0 at d = 0.5. The
// sphere has radius 0.5 in texture units. A rotated point with negative z lies on the far half,
// which reuses the same picture mirrored in x. "light" is not normalized here, so its length
// scales the shading.
const char* const roll_ball_fsh = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform mat4 rotate;
uniform vec4 bgcolor;
uniform vec3 light;
uniform float brightness;
uniform float radius;
void main() {
    vec2 v = v_texCoord - vec2(0.5, 0.5);
    float d = length(v);
    float alpha = clamp(radius - d * radius * 2.0, 0.0, 1.0);
    if (alpha <= 0.0) discard;
    // max() only guards the rim texels that the clamp above already made transparent.
    float z = sqrt(max(0.25 - v.x * v.x - v.y * v.y, 0.0));
    vec3 n = normalize(vec3(v.x, v.y, z));
    float diffuse = max(0.0, dot(n, light)) * 0.65 + 0.33;
    vec3 h = normalize(vec3(0.0, 0.0, 1.0) + light);
    float spec = max(0.0, dot(h, n));
    diffuse += spec * spec / 5.0;
    vec4 q = vec4(v.x, v.y, z, 0.0) * rotate;
    v = q.xy;
    if (q.z < 0.0) v.x = -v.x;
    vec4 c = texture2D(u_texture, v + vec2(0.5, 0.5));
    vec3 rgb = c.rgb * c.a + bgcolor.rgb * (1.0 - c.a);
    gl_FragColor = vec4(rgb * diffuse * brightness, alpha) * v_color;
}
)";

// The highlight is added after shading, so the light does not dim it. Unlit parts keep 0.3 * 0.9 =
// 0.27 of the texture colour.
const char* const ball_thumb_fsh = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
void main() {
    vec3 light = normalize(vec3(-0.5, -0.5, 1.0));
    float radius = 32.0;
    vec2 v = v_texCoord - vec2(0.5, 0.5);
    float d = length(v);
    float alpha = clamp(radius - d * radius * 2.0, 0.0, 1.0);
    if (alpha <= 0.0) discard;
    float z = sqrt(max(0.25 - v.x * v.x - v.y * v.y, 0.0));
    vec3 n = normalize(vec3(v.x, v.y, z));
    float diffuse = max(0.0, dot(n, light)) * 0.9 + 0.3;
    vec4 c = texture2D(u_texture, v_texCoord);
    vec4 colour = vec4(c.rgb * diffuse * 0.9, alpha);
    gl_FragColor = (colour + texture2D(u_texture1, v_texCoord)) * v_color;
}
)";

// A radius of 0 or less gives no positive weight; the centre texel is then used instead of
// dividing by zero.
const char* const blur_fsh = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 resolution;
uniform vec2 direction;
uniform float radius;
uniform float darkness;
void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -6; i <= 6; ++i) {
        float x = float(i);
        float weight = radius - abs(x);
        if (weight > 0.0) {
            vec2 offset = vec2(x * direction.x / resolution.x, x * direction.y / resolution.y);
            sum += texture2D(u_texture, v_texCoord + offset) * weight;
            total += weight;
        }
    }
    vec4 mean = total > 0.0 ? sum / total : texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(mean.rgb * (1.0 - radius / 15.0 * darkness), 1.0) * v_color;
}
)";

// Weights fall off linearly from the centre: radius 3 gives 1, 2, 3, 2, 1 with a total of 9. The
// loop bounds are fixed, so "radius" selects samples through the weight test, and texels more than
// 12 away do not count. Radius 5 with isDark 1 scales the colour by 1 - 5/25 = 0.8. The averaged
// alpha is replaced by 1.
const char* const blur_plus_fsh = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 resolution;
uniform vec2 direction;
uniform float radius;
uniform float isDark;
void main() {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -12; i <= 12; ++i) {
        float x = float(i);
        float weight = radius - abs(x);
        if (weight > 0.0) {
            vec2 offset = vec2(x * direction.x / resolution.x, x * direction.y / resolution.y);
            sum += texture2D(u_texture, v_texCoord + offset) * weight;
            total += weight;
        }
    }
    vec4 mean = total > 0.0 ? sum / total : texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(mean.rgb * (1.0 - radius / 25.0 * isDark), 1.0) * v_color;
}
)";

}  // namespace engine::EffectShaders
