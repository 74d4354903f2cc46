/*
 * Turns shape calls into coloured triangles held in node space, then submits them as a single
 * indexed draw. The public draw methods reduce to addTriangle() or addQuadLine(), which append to
 * _points and _indices together, so an index refers to a point already stored. Submission order is
 * paint order within the node. draw() leaves the stored shapes alone and writes transformed,
 * tinted vertices into _scratch, so later changes of position, opacity, tint or blend apply to
 * existing shapes without drawing them again.
 */
#include "engine/render/DrawNode.h"

#include <cmath>

#include "engine/render/VertexColor.h"

namespace engine {
namespace {

// Renderer indices are 16-bit; beyond this a node stops accepting shapes.
constexpr size_t kMaxPoints = 65535;

// Points run from angle in equal steps, and the first is not repeated at the end, so callers close
// the ring themselves. With 4 segments and angle 0 they lie at 0, 90, 180 and 270 degrees. Fewer
// than 3 segments is raised to 3, so the ring is not empty.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned segments) {
    if (segments < 3) segments = 3;
    std::vector<Vec2> ring;
    ring.reserve(segments);
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        float a = angle + step * static_cast<float>(i);
        ring.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
    }
    return ring;
}

}  // namespace

DrawNode* DrawNode::create() {
    return finishCreate(new DrawNode());
}

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    // Checked before anything is appended: a triangle goes in whole or not at all, and the casts
    // to uint16_t below cannot wrap. A fan or polygon that reaches the limit midway keeps the
    // triangles already added.
    if (_points.size() + 3 > kMaxPoints) return;
    uint16_t base = static_cast<uint16_t>(_points.size());
    _points.push_back({a, color});
    _points.push_back({b, color});
    _points.push_back({c, color});
    _indices.insert(_indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
}

void DrawNode::addQuadLine(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color) {
    Vec2 d = to - from;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero length has no direction and would divide by zero below, so coincident ends add no
    // quad.
    if (length <= 0 || _points.size() + 4 > kMaxPoints) return;
    // The normal, scaled to half the width. From (0,0) to (10,0) with halfWidth 0.5 it is (0,0.5),
    // giving corners (0,-0.5), (10,-0.5), (0,0.5) and (10,0.5).
    Vec2 n(-d.y / length * halfWidth, d.x / length * halfWidth);
    uint16_t base = static_cast<uint16_t>(_points.size());
    _points.push_back({from - n, color});
    _points.push_back({to - n, color});
    _points.push_back({from + n, color});
    _points.push_back({to + n, color});
    // The two triangles share the diagonal between corners 1 and 2, so the push order above must
    // match these indices.
    _indices.insert(_indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                     static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                                     static_cast<uint16_t>(base + 3)});
}

void DrawNode::addFan(const std::vector<Vec2>& ring, const Vec2& center, const Color4F& color) {
    if (ring.size() < 2) return;
    // The modulo joins the last ring point to the first. Triangles share no vertices, so a
    // 16-point ring costs 48 points.
    for (size_t i = 0; i < ring.size(); ++i) addTriangle(center, ring[i], ring[(i + 1) % ring.size()], color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    addQuadLine(from, to, _lineWidth / 2, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    addQuadLine(from, to, radius, color);
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    drawSolidCircle(center, radius, 0, 16, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    if (radius <= 0) return;
    addFan(circlePoints(center, radius, angle, segments), center, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 points[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(points, 4, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addTriangle(p1, p2, p3, color);
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                           const Color4F& borderColor) {
    if (!points || count < 3) return;
    if (fill.a > 0) {
        // Fans out from points[0]: four points give triangles 0,1,2 and 0,2,3. This is why the
        // outline has to be convex.
        for (int i = 1; i + 1 < count; ++i) addTriangle(points[0], points[i], points[i + 1], fill);
    }
    if (borderWidth > 0) {
        // Added after the fill so that the border paints over it. Each quad is centred on its
        // edge, so half the border lies outside the polygon.
        for (int i = 0; i < count; ++i)
            addQuadLine(points[i], points[(i + 1) % count], borderWidth / 2, borderColor);
    }
}

void DrawNode::drawSolidPoly(const Vec2* points, int count, const Color4F& color) {
    drawPolygon(points, count, color, 0, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments,
                          bool drawLineToCenter, const Color4F& color) {
    if (radius <= 0) return;
    std::vector<Vec2> ring = circlePoints(center, radius, angle, segments);
    drawPoly(ring.data(), static_cast<int>(ring.size()), true, color);
    // ring.front() is the point at angle, so this radius shows which way the circle is turned.
    if (drawLineToCenter) drawLine(center, ring.front(), color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Vec2 points[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPoly(points, 4, true, color);
}

void DrawNode::drawPoly(const Vec2* points, int count, bool closed, const Color4F& color) {
    if (!points || count < 2) return;
    // Four points give four lines when closed and three when open. In the open case the modulo
    // below has no effect.
    int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) drawLine(points[i], points[(i + 1) % count], color);
}

void DrawNode::clear() {
    _points.clear();
    _indices.clear();
}

void DrawNode::draw(Renderer* renderer, const AffineTransform& t, uint32_t) {
    if (!renderer || _indices.empty()) return;
    // Kept as a member so that its storage is reused from frame to frame.
    _scratch.resize(_points.size());
    const float opacity = getDisplayedOpacity() / 255.0f;
    const Color3B tint = getDisplayedColor();
    for (size_t i = 0; i < _points.size(); ++i) {
        const Point& p = _points[i];
        Vertex& v = _scratch[i];
        v.x = t.a * p.p.x + t.c * p.p.y + t.tx;
        v.y = t.b * p.p.x + t.d * p.p.y + t.ty;
        v.u = v.v = 0;
        VertexColor::fromFloats(p.color.r * tint.r / 255.0f, p.color.g * tint.g / 255.0f,
                                p.color.b * tint.b / 255.0f, p.color.a * opacity, _blend)
            .apply(v);
    }
    DrawState state;
    state.blend = _blend;
    renderer->drawTriangles(_scratch.data(), static_cast<int>(_scratch.size()), _indices.data(),
                            static_cast<int>(_indices.size()), state);
}

}  // namespace engine
