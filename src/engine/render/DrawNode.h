#pragma once

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"

namespace engine {

// A node that draws shapes in its own space: lines and segments, dots, circles, rectangles,
// triangles and convex polygons, filled or outlined. Shapes accumulate until clear(); all of a
// node's shapes go to the renderer as one run of triangles. Lines are thin quads, so their width
// is in node units and the same on every driver. Main thread only.
class DrawNode : public Node {
public:
    // An autoreleased, empty node.
    static DrawNode* create();

    // Lines.
    // Width of drawLine, drawRect, drawCircle and drawPolygon outlines (node units, default 1).
    void setLineWidth(float width) { _lineWidth = width > 0 ? width : 1.0f; }
    float getLineWidth() const { return _lineWidth; }
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A segment with round ends of the given radius (half its width).
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);

    // Filled shapes.
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                         const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // A convex polygon, filled and outlined (borderWidth 0: no outline). points is copied.
    void drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* points, int count, const Color4F& color);

    // Outlines.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPoly(const Vec2* points, int count, bool closed, const Color4F& color);

    // Removes every shape.
    void clear();
    // Counts (tests).
    int getVertexCount() const { return static_cast<int>(_points.size()); }

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    DrawNode() = default;

private:
    struct Point {
        Vec2 p;
        Color4F color;
    };
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);
    void addQuadLine(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color);
    void addFan(const std::vector<Vec2>& ring, const Vec2& center, const Color4F& color);

    std::vector<Point> _points;
    std::vector<uint16_t> _indices;
    std::vector<Vertex> _scratch;
    float _lineWidth = 1.0f;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
