/*
 * Keeps the sight's pictures between redraws, with each picture's visible flag as the only record
 * of whether it is in use. A redraw calls clear and then the draws; a draw places the first hidden
 * picture before showing it, or falls through to addLine or addCircle, which place, attach and
 * pool a new one. modifyLine and placeCircle set everything that varies between draws, so a reused
 * picture keeps nothing of its last use.
 */
#include "game/aiming/LineNode.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rect.h"
#include "engine/ui/ImageView.h"

using engine::Color3B;
using engine::ImageView;
using engine::Rect;
using engine::Size;
using engine::TextureResType;
using engine::Vec2;

namespace {

constexpr const char* LINE_PICTURE = "sight_line.png";
constexpr const char* CIRCLE_PICTURE = "sight_circle.png";
constexpr float DEGREES_PER_RADIAN = 57.29578f;

// Shared set-up of both picture kinds: decoration only, fading with the node.
void prepare(ImageView* view, const Vec2& anchor) {
    view->setAnchorPoint(anchor);
    view->setCascadeOpacityEnabled(true);
    // The picture sits in a holder node of the view: it must pass the fading on as well.
    for (engine::Node* part : view->getChildren()) part->setCascadeOpacityEnabled(true);
    view->setTouchEnabled(false);
}

void placeCircle(ImageView* circle, const Vec2& centre, float r, const Color3B& colour, int z) {
    circle->setPosition(centre);
    // The scale is proportional to the radius: r = 18 gives 0.51, r = 36 gives 1.02.
    circle->setScale(r * LineNode::CIRCLE_SCALE_PER_RADIUS);
    circle->setColor(colour);
    circle->setLocalZOrder(z);
}

}  // namespace

LineNode* LineNode::create() {
    auto* node = new LineNode();
    return keepIfInitialised(node, node->init());
}

bool LineNode::init() {
    const bool ok = Node::init();
    setCascadeOpacityEnabled(true);
    return ok;
}

// The pictures are children and go with the node tree; the pools hold no references.
LineNode::~LineNode() = default;

void LineNode::clear() {
    for (ImageView* line : _lines) {
        line->setVisible(false);
    }
    for (ImageView* circle : _circles) {
        circle->setVisible(false);
    }
}

void LineNode::drawLine(const Vec2& a, const Vec2& b, float thickness, int z) {
    // From 1 unit up to MIN_LINE_LENGTH the line comes out longer than asked: points 3 apart give
    // a line of 8 that runs past b.
    if (a.distance(b) < 1.0f) {
        return;
    }
    for (ImageView* line : _lines) {
        if (!line->isVisible()) {
            modifyLine(line, a, b, thickness, z);
            line->setVisible(true);
            return;
        }
    }
    addLine(a, b, thickness, z);
}

void LineNode::drawCircle(const Vec2& centre, float r, const Color3B& colour, int z) {
    for (ImageView* circle : _circles) {
        if (!circle->isVisible()) {
            placeCircle(circle, centre, r, colour, z);
            circle->setVisible(true);
            return;
        }
    }
    addCircle(centre, r, colour, z);
}

void LineNode::modifyLine(ImageView* line, const Vec2& a, const Vec2& b, float thickness, int z) {
    line->setPosition(a);
    line->setLocalZOrder(z);
    const Vec2 d = b - a;
    const float length = std::max(d.length(), MIN_LINE_LENGTH);
    const float t = thickness <= 0.0f ? 1.0f : thickness;
    const float s = t / LINE_PICTURE_HEIGHT;
    // The scale below shrinks or grows both directions, so the length is divided by it beforehand.
    // For length 100 and thickness 8.5, s is 0.5 and the content 200 x 17, which ends up 100 x
    // 8.5.
    line->setContentSize(Size(length / s, LINE_PICTURE_HEIGHT));
    line->setScale(s);
    // atan2 copes with a zero x difference; a line straight along +y gets a rotation of -90.
    line->setRotation(-std::atan2(d.y, d.x) * DEGREES_PER_RADIAN);
}

void LineNode::addLine(const Vec2& a, const Vec2& b, float thickness, int z) {
    ImageView* line = ImageView::create();
    if (line == nullptr) {
        return;
    }
    line->setScale9Enabled(true);
    line->setCapInsets(Rect(8, 0, 12, 16));
    line->loadTexture(LINE_PICTURE, TextureResType::PLIST);
    // The anchor is the middle of the left edge, so the picture starts at a and turns about it;
    // modifyLine depends on this.
    prepare(line, Vec2(0.0f, 0.5f));
    modifyLine(line, a, b, thickness, z);
    addChild(line, z);
    // The pool keeps a bare pointer, so a picture must stay a child for as long as this node
    // lives: the next clear would otherwise reach a destroyed object.
    _lines.push_back(line);
}

void LineNode::addCircle(const Vec2& centre, float r, const Color3B& colour, int z) {
    ImageView* circle = ImageView::create(CIRCLE_PICTURE, TextureResType::PLIST);
    if (circle == nullptr) {
        return;
    }
    prepare(circle, Vec2(0.5f, 0.5f));
    placeCircle(circle, centre, r, colour, z);
    addChild(circle, z);
    _circles.push_back(circle);
}
