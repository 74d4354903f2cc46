#pragma once

namespace engine {

// How a node's colour is mixed into the target: the colour factors of glBlendFunc (the alpha
// channel always accumulates coverage). Textures hold straight alpha, so sprites use
// ALPHA_NON_PREMULTIPLIED; render-target pictures hold premultiplied colour and use
// ALPHA_PREMULTIPLIED.
struct BlendFunc {
    unsigned src;
    unsigned dst;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }

    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // src × a + dst × (1 − a)
    static const BlendFunc ALPHA_PREMULTIPLIED;      // src + dst × (1 − a)
    static const BlendFunc ADDITIVE;                 // src × a + dst
    static const BlendFunc DISABLE;                  // src replaces dst
};

}  // namespace engine
