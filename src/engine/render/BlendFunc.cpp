/*
 * Gives the shared blend presets their OpenGL factor pairs, source factor first.
 */
#include "engine/render/BlendFunc.h"

#include "engine/render/GLIncludes.h"

namespace engine {

const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// GL_SRC_ALPHA here would multiply the colour by alpha twice, darkening soft edges.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};
const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};

}  // namespace engine
