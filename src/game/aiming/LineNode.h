#pragma once

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/core/Vec2.h"

namespace engine {
class ImageView;
}

// Draws the sight's thick lines and ghost-ball circles with pictures: a line is the stretchable
// "sight_line.png" scaled and turned to join two points, a circle the ring "sight_circle.png"
// scaled and tinted. The sight is redrawn whenever the aim changes, so every picture ever made
// stays in one of two pools: clear() hides them all and each draw takes the first hidden picture
// of its kind, creating one only when all are in use. A missing picture draws nothing but keeps
// the bookkeeping. Main thread only.
//
// Made with create() and added to its parent like any node. The pictures are children of this
// node and belong to the node tree; the pools only point at them.
class LineNode : public engine::Node {
public:
    // Picture height of the line and the size the circle's scale assumes, in picture units.
    static constexpr float LINE_PICTURE_HEIGHT = 17.0f;
    static constexpr float CIRCLE_SCALE_PER_RADIUS = 0.51f / 18.0f;
    // Lines are never drawn shorter than this (table units).
    static constexpr float MIN_LINE_LENGTH = 8.0f;

    static LineNode* create();
    // The node's init, then cascading opacity so that fading the sight fades every picture.
    bool init() override;

    // --- Drawing ---
    // Hides every line and circle.
    void clear();
    // A line from a to b (this node's space) of the given thickness at local z-order z; nothing
    // when the points are less than 1 unit apart.
    void drawLine(const engine::Vec2& a, const engine::Vec2& b, float thickness, int z);
    // A circle of radius r at centre, tinted with colour, at local z-order z.
    void drawCircle(const engine::Vec2& centre, float r, const engine::Color3B& colour, int z);

    // --- Pool steps behind the draws ---
    // Places a line picture from a to b: at least MIN_LINE_LENGTH long, thickness (1 when not
    // positive) across.
    void modifyLine(engine::ImageView* line, const engine::Vec2& a, const engine::Vec2& b, float thickness,
                    int z);
    // A new line picture, placed, added as a child and appended to the pool.
    void addLine(const engine::Vec2& a, const engine::Vec2& b, float thickness, int z);
    // A new circle picture, placed, added as a child and appended to the pool.
    void addCircle(const engine::Vec2& centre, float r, const engine::Color3B& colour, int z);

    // --- Inspection ---
    const std::vector<engine::ImageView*>& getLines() const { return _lines; }
    const std::vector<engine::ImageView*>& getCircles() const { return _circles; }

protected:
    LineNode() = default;
    ~LineNode() override;

private:
    std::vector<engine::ImageView*> _lines;    // every line picture made, in creation order
    std::vector<engine::ImageView*> _circles;  // every circle picture made, in creation order
};
