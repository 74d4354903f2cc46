/*
 * Holds the GLSL text of one vertex shader and of two fragment shaders that read its varyings, so
 * varying names and types must match across the strings.
 */
#include "engine/render/StandardShaders.h"

namespace engine::StandardShaders {

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// Paired with that vertex shader, it leaves v_texCoord written but unread, which GLSL allows.
const char* const positionColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

}  // namespace engine::StandardShaders
