// Clipping by cutting geometry: each triangle is cut against the four sides of the clip box
// (Sutherland-Hodgman), its colour and texture coordinate interpolated along the cut edges, and
// the polygon left over is fanned back into triangles.
#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Blends position, texture coordinate and colour at fraction t of the way from a to b. Colour
// bytes are mixed in float and rounded: 100 and 200 at t = 0.25 give 125. The narrowing cast
// relies on t lying in 0..1, which cutBy ensures.
Vertex lerp(const Vertex& a, const Vertex& b, float t) {
    const auto mix = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
    };
    return Vertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.r, b.r),         mix(a.g, b.g),
                  mix(a.b, b.b),         mix(a.a, b.a),         a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Keeps the part of polygon in[0..n) where side(v) >= 0; side is linear in the position.
template <typename Side>
int cutBy(const Vertex* in, int n, Vertex* out, Side side) {
    // Walks the closed outline edge by edge, so in and out must be different arrays. A convex
    // polygon gains at most one corner per cut, and an empty one stays empty.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % n];
        const float sa = side(a), sb = side(b);
        if (sa >= 0) out[m++] = a;
        // The signs differ here, so sa - sb is never zero. With a left side at 10 and an edge from
        // x = 4 to x = 16, sa = -6 and sb = 6 give t = 0.5, hence x = 10.
        if ((sa >= 0) != (sb >= 0)) out[m++] = lerp(a, b, sa / (sa - sb));
    }
    return m;
}

}  // namespace

// Stores the intersection with the enclosing box, so drawing needs only the top entry and a pop
// brings the outer one back. Boxes that lie apart leave min above max, which drawClipped treats as
// nothing visible.
void Renderer::pushClip(float minX, float minY, float maxX, float maxY) {
    Box box{minX, minY, maxX, maxY};
    if (!_clips.empty()) {
        const Box& outer = _clips.back();
        box = Box{std::max(box.minX, outer.minX), std::max(box.minY, outer.minY),
                  std::min(box.maxX, outer.maxX), std::min(box.maxY, outer.maxY)};
    }
    _clips.push_back(box);
}

void Renderer::popClip() {
    if (!_clips.empty()) _clips.pop_back();
}

// Needs at least one pushed clip box, since it reads the top of the stack unchecked.
void Renderer::drawClipped(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                           const DrawState& state) {
    const Box clip = _clips.back();
    const Box box = boxOf(vertices, vertexCount);
    if (box.minX >= clip.minX && box.maxX <= clip.maxX && box.minY >= clip.minY && box.maxY <= clip.maxY) {
        batchTriangles(vertices, vertexCount, indices, indexCount, state);
        return;
    }
    if (box.maxX <= clip.minX || box.minX >= clip.maxX || box.maxY <= clip.minY || box.minY >= clip.maxY ||
        clip.minX >= clip.maxX || clip.minY >= clip.maxY)
        return;
    _clipVertices.clear();
    _clipIndices.clear();
    for (int t = 0; t + 2 < indexCount; t += 3) {
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
            continue;
        // A triangle cut by four sides has at most seven corners.
        Vertex a[8] = {vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]};
        Vertex b[8];
        int n = 3;
        n = cutBy(a, n, b, [&](const Vertex& v) { return v.x - clip.minX; });
        n = cutBy(b, n, a, [&](const Vertex& v) { return clip.maxX - v.x; });
        n = cutBy(a, n, b, [&](const Vertex& v) { return v.y - clip.minY; });
        // The four cuts alternate between the two arrays, and the even count leaves the result in
        // a.
        n = cutBy(b, n, a, [&](const Vertex& v) { return clip.maxY - v.y; });
        if (n < 3) continue;
        const auto base = static_cast<uint16_t>(_clipVertices.size());
        _clipVertices.insert(_clipVertices.end(), a, a + n);
        // Fans out from corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4).
        for (int i = 1; i + 1 < n; ++i) {
            _clipIndices.push_back(base);
            _clipIndices.push_back(static_cast<uint16_t>(base + i));
            _clipIndices.push_back(static_cast<uint16_t>(base + i + 1));
        }
        // Indices are 16-bit, so the batch is handed on early: one more triangle adds at most
        // seven vertices, which keeps base and its offsets below 65536.
        if (_clipVertices.size() > 60000) {
            batchTriangles(_clipVertices.data(), static_cast<int>(_clipVertices.size()), _clipIndices.data(),
                           static_cast<int>(_clipIndices.size()), state);
            _clipVertices.clear();
            _clipIndices.clear();
        }
    }
    if (!_clipIndices.empty())
        batchTriangles(_clipVertices.data(), static_cast<int>(_clipVertices.size()), _clipIndices.data(),
                       static_cast<int>(_clipIndices.size()), state);
}

}  // namespace engine
