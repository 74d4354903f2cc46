/*
 * Turns a node's displayed colour, or a shape's float colour, into the four bytes stored in a
 * vertex. Only a blend equal to ALPHA_PREMULTIPLIED scales the colour channels by alpha.
 */
#include "engine/render/VertexColor.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

uint8_t toByte(float f) {
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

VertexColor VertexColor::forNode(const Node& node, const BlendFunc& blend) {
    const Color3B c = node.getDisplayedColor();
    const uint8_t opacity = node.getDisplayedOpacity();
    if (blend == BlendFunc::ALPHA_PREMULTIPLIED) {
        // The 127 rounds the integer division: 200 at opacity 128 gives 25727 / 255 = 100, and
        // opacity 255 returns v unchanged.
        auto mul = [opacity](uint8_t v) { return static_cast<uint8_t>((v * opacity + 127) / 255); };
        return VertexColor{mul(c.r), mul(c.g), mul(c.b), opacity};
    }
    return VertexColor{c.r, c.g, c.b, opacity};
}

VertexColor VertexColor::fromFloats(float r, float g, float b, float a, const BlendFunc& blend) {
    if (blend == BlendFunc::ALPHA_PREMULTIPLIED)
        return VertexColor{toByte(r * a), toByte(g * a), toByte(b * a), toByte(a)};
    return VertexColor{toByte(r), toByte(g), toByte(b), toByte(a)};
}

void VertexColor::apply(Vertex& v) const {
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
}

}  // namespace engine
