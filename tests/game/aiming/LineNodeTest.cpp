// The sight's line node: line and circle placement, and the pools that reuse hidden pictures so
// that redrawing the same shape creates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/ImageView.h"
#include "game/aiming/LineNode.h"

using engine::Color3B;
using engine::ImageView;
using engine::Vec2;

namespace {

// Every test gets a new fixture object, and SetUp gives it a fresh running scene with one empty
// line node.
class LineNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        node = LineNode::create();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // node without checking it.
        ASSERT_NE(node, nullptr);
        scene->addChild(node);
    }
    void TearDown() override { engine::Director::getInstance()->reset(); }

    // Where a point of a picture's content ends up in the line node's space.
    static Vec2 inNode(const ImageView* view, const Vec2& local) {
        // The transform combines position, anchor, rotation and scale, so a mistake in any one of
        // them shows as a misplaced point. Pictures are direct children of the line node, hence
        // one transform is enough.
        return view->getNodeToParentTransform().applyToPoint(local);
    }

    // The pool keeps hidden pictures too, so its size alone does not tell how many lines are
    // drawn.
    int visibleLines() const {
        int n = 0;
        for (const ImageView* line : node->getLines()) n += line->isVisible() ? 1 : 0;
        return n;
    }

    engine::Scene* scene = nullptr;
    LineNode* node = nullptr;
};

// length and shownThick are given apart from the points and thickness because the node enforces
// minimums on both. rotation is in degrees, clockwise positive, so a line going up has -90.
struct LineCase {
    const char* name;
    Vec2 a, b;
    float thickness;
    float length;      // drawn length
    float shownThick;  // drawn thickness
    float rotation;
};

TEST_F(LineNodeTest, LinesJoinTheirPoints) {
    const std::vector<LineCase> cases = {
        {"horizontal", {10, 20}, {110, 20}, 8.5f, 100, 8.5f, 0},
        {"up", {10, 20}, {10, 70}, 8.5f, 50, 8.5f, -90},
        {"down left", {100, 100}, {60, 60}, 4, 40 * std::sqrt(2.0f), 4, 135},
        {"short is 8 long", {10, 20}, {13, 20}, 8.5f, 8, 8.5f, 0},
        {"zero thickness", {0, 0}, {30, 0}, 0, 30, 1, 0},
        {"negative thickness", {0, 0}, {0, -30}, -5, 30, 1, 90},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // clear keeps the picture, so from the second case on the same one is reused and must lose
        // all traces of the case before.
        node->clear();
        node->drawLine(c.a, c.b, c.thickness, 3);
        ASSERT_EQ(visibleLines(), 1);
        const ImageView* line = node->getLines()[0];
        // Thickness is set by a uniform scale, with the content height left at the picture's own.
        // The scale shrinks or stretches the width too, so the content width has to be the drawn
        // length divided by s.
        const float s = c.shownThick / LineNode::LINE_PICTURE_HEIGHT;
        EXPECT_FLOAT_EQ(line->getScale(), s);
        EXPECT_FLOAT_EQ(line->getContentSize().height, LineNode::LINE_PICTURE_HEIGHT);
        EXPECT_NEAR(line->getContentSize().width * s, c.length, 1e-3f);
        EXPECT_NEAR(line->getRotation(), c.rotation, 1e-3f);
        EXPECT_EQ(line->getLocalZOrder(), 3);
        // The picture's left end, mid-height, sits on a; its right end c.length further along.
        const float w = line->getContentSize().width;
        const float mid = LineNode::LINE_PICTURE_HEIGHT / 2;
        const Vec2 start = inNode(line, Vec2(0, mid));
        const Vec2 end = inNode(line, Vec2(w, mid));
        EXPECT_NEAR(start.x, c.a.x, 1e-3f);
        EXPECT_NEAR(start.y, c.a.y, 1e-3f);
        // The end is measured from a along the direction to b, not compared with b itself: the
        // short line from (10, 20) to (13, 20) ends at (18, 20), past its second point.
        const Vec2 dir = (c.b - c.a).getNormalized();
        EXPECT_NEAR(end.x, c.a.x + dir.x * c.length, 1e-2f);
        EXPECT_NEAR(end.y, c.a.y + dir.y * c.length, 1e-2f);
        // Thickness across the line.
        EXPECT_NEAR(inNode(line, Vec2(0, 0)).distance(inNode(line, Vec2(0, 2 * mid))), c.shownThick, 1e-3f);
    }
}

// The first pair is about 0.71 apart and must not even add a hidden picture to the pool. The
// second is exactly 1 apart, which is enough to draw.
TEST_F(LineNodeTest, PointsUnderOneUnitApartDrawNothing) {
    node->drawLine(Vec2(5, 5), Vec2(5.5f, 5.5f), 8, 0);
    EXPECT_TRUE(node->getLines().empty());
    node->drawLine(Vec2(5, 5), Vec2(6, 5), 8, 0);
    EXPECT_EQ(node->getLines().size(), 1u);
}

// The scale grows in proportion to the radius; for 20.076218 it comes to about 0.569.
TEST_F(LineNodeTest, CirclesAreScaledTintedAndPlaced) {
    node->drawCircle(Vec2(40, 50), 20.076218f, Color3B::RED, 2);
    ASSERT_EQ(node->getCircles().size(), 1u);
    const ImageView* circle = node->getCircles()[0];
    EXPECT_EQ(circle->getPosition(), Vec2(40, 50));
    EXPECT_FLOAT_EQ(circle->getScale(), 20.076218f * 0.51f / 18.0f);
    EXPECT_EQ(circle->getColor(), Color3B::RED);
    EXPECT_EQ(circle->getLocalZOrder(), 2);
    EXPECT_EQ(circle->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // The old pointer is kept to check that the same picture comes back. Its red tint, place and
    // z-order must all be overwritten, or the earlier circle would show through.
    node->clear();
    node->drawCircle(Vec2(7, 8), 10, Color3B::WHITE, 1);
    ASSERT_EQ(node->getCircles().size(), 1u) << "the hidden circle is reused";
    EXPECT_TRUE(circle->isVisible());
    EXPECT_EQ(circle->getColor(), Color3B::WHITE);
    EXPECT_EQ(circle->getPosition(), Vec2(7, 8));
    EXPECT_EQ(circle->getLocalZOrder(), 1);
}

TEST_F(LineNodeTest, RedrawReusesThePoolsInOrder) {
    // Stands for one redraw of the sight: clear first, then the shapes in a fixed order, since the
    // order of the calls decides which pooled picture each shape gets.
    auto drawSight = [this](int lineCount) {
        node->clear();
        for (int i = 0; i < lineCount; ++i) {
            node->drawLine(Vec2(0, float(10 * i)), Vec2(100, float(10 * i)), 8.5f, i % 2);
        }
        node->drawCircle(Vec2(50, 50), 20, Color3B::WHITE, 2);
        node->drawCircle(Vec2(80, 50), 20, Color3B::RED, 2);
    };
    drawSight(3);
    // These are copies of the pointer lists, so the comparisons below check that the same objects
    // stay in the same order, not just that the counts match.
    const std::vector<ImageView*> lines = node->getLines();
    const std::vector<ImageView*> circles = node->getCircles();
    const size_t children = node->getChildrenCount();
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(circles.size(), 2u);

    for (int frame = 0; frame < 5; ++frame) {
        drawSight(3);
        EXPECT_EQ(node->getLines(), lines);
        EXPECT_EQ(node->getCircles(), circles);
        EXPECT_EQ(node->getChildrenCount(), children);
    }

    node->clear();
    for (const ImageView* view : lines) EXPECT_FALSE(view->isVisible());
    for (const ImageView* view : circles) EXPECT_FALSE(view->isVisible());

    // Fewer lines take the first pictures of the pool; a fourth line adds exactly one.
    drawSight(2);
    EXPECT_TRUE(lines[0]->isVisible());
    EXPECT_TRUE(lines[1]->isVisible());
    EXPECT_FALSE(lines[2]->isVisible());
    // The pool holds three lines by now, so only the fourth needs a new child; both circles are
    // reused.
    drawSight(4);
    EXPECT_EQ(node->getLines().size(), 4u);
    EXPECT_EQ(node->getChildrenCount(), children + 1);
}

// The first line is about 1.41 long, just enough to be drawn, and differs from the later ones in
// place, length, thickness, rotation and z-order. Any property that reuse failed to set again
// would therefore differ from the new picture's.
TEST_F(LineNodeTest, ReusedAndNewLinesLookTheSame) {
    node->drawLine(Vec2(0, 0), Vec2(1, 1), 3, 0);  // a picture to reuse later
    node->clear();
    node->drawLine(Vec2(12, 30), Vec2(80, -20), 6, 4);  // reuses it
    node->drawLine(Vec2(12, 30), Vec2(80, -20), 6, 4);  // a new one
    ASSERT_EQ(node->getLines().size(), 2u);
    const ImageView* reused = node->getLines()[0];
    const ImageView* fresh = node->getLines()[1];
    EXPECT_EQ(reused->getLocalZOrder(), fresh->getLocalZOrder());
    EXPECT_EQ(reused->getPosition(), fresh->getPosition());
    EXPECT_EQ(reused->getContentSize(), fresh->getContentSize());
    EXPECT_FLOAT_EQ(reused->getScale(), fresh->getScale());
    EXPECT_FLOAT_EQ(reused->getRotation(), fresh->getRotation());
    EXPECT_EQ(reused->getAnchorPoint(), fresh->getAnchorPoint());
}

// Opacity set on the node reaches the pictures only through the cascade, and is read here without
// running a frame. Touches stay off so that the sight does not take them from widgets beneath it.
TEST_F(LineNodeTest, PicturesFadeWithTheNodeAndTakeNoTouches) {
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    node->drawLine(Vec2(0, 0), Vec2(50, 0), 5, 0);
    node->drawCircle(Vec2(0, 0), 5, Color3B::WHITE, 0);
    for (const ImageView* view : {node->getLines()[0], node->getCircles()[0]}) {
        EXPECT_TRUE(view->isCascadeOpacityEnabled());
        EXPECT_FALSE(view->isTouchEnabled());
    }
    // With the anchor at the left end, mid-height, the picture can be placed at the line's first
    // point and turned about it.
    EXPECT_EQ(node->getLines()[0]->getAnchorPoint(), Vec2(0.0f, 0.5f));
    EXPECT_TRUE(node->getLines()[0]->isScale9Enabled());
    node->setOpacity(100);
    EXPECT_EQ(node->getLines()[0]->getDisplayedOpacity(), 100);
}

}  // namespace
