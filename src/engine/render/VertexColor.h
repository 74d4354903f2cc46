#pragma once

#include <cstdint>

namespace engine {

class Node;
struct BlendFunc;
struct Vertex;

// The colour a node's vertices carry: its displayed colour and opacity, premultiplied when the
// node blends premultiplied pictures. A plain value, computed once per draw.
struct VertexColor {
    uint8_t r, g, b, a;

    static VertexColor forNode(const Node& node, const BlendFunc& blend);
    // A colour given in 0..1 floats (shapes), premultiplied the same way.
    static VertexColor fromFloats(float r, float g, float b, float a, const BlendFunc& blend);
    void apply(Vertex& v) const;
};

}  // namespace engine
