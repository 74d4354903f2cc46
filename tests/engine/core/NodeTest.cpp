/*
 * Checks the scene graph node on a live scene: child lookup and order, entering and leaving the
 * stage, transforms, colour cascading and drawing. The tests build small trees with the fixture's
 * addNode or with create and addChild, step time with frames, then read the nodes back. Two
 * recorders make order visible: ProbeNode writes enter, exit and deletion to a log, DrawRecorder
 * writes its name on draw. Both are handed a pointer to a vector local to the test, so they must
 * not write once it is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/ActionsInterval.h"
#include "engine/core/Node.h"

using namespace engine;
using coretest::CoreTest;
using coretest::ProbeNode;

namespace {

// Compares with a tolerance because rotations go through float sine and cosine, which leave tiny
// residues where the exact answer is a whole number.
void expectNear(const Vec2& a, const Vec2& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

std::vector<std::string> childNames(const Node* parent) {
    std::vector<std::string> names;
    for (const Node* c : parent->getChildren()) names.push_back(c->getName());
    return names;
}

// Records the order of draw calls and the transforms they get.
class DrawRecorder : public Node {
public:
    // The vector is borrowed and must outlive any visit. After autorelease the caller holds no
    // reference of its own, so the node has to be added to a parent or retained before a frame
    // ends.
    static DrawRecorder* create(std::vector<std::string>* order, const std::string& name) {
        auto* node = new DrawRecorder();
        node->_order = order;
        node->setName(name);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const AffineTransform& t, uint32_t) override {
        _order->push_back(getName());
        lastTransform = t;
    }
    AffineTransform lastTransform;

private:
    std::vector<std::string>* _order = nullptr;
};

}  // namespace

using NodeTreeTest = CoreTest;

TEST_F(NodeTreeTest, ChildrenByNameAndTagAndRejectedAdds) {
    Node* parent = addNode();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0, "pnl_a");
    parent->addChild(b, 0, 7);
    EXPECT_EQ(parent->getChildByName("pnl_a"), a);
    EXPECT_EQ(parent->getChildByTag(7), b);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    // Node a was added without a tag, so asking for the invalid tag must not return it as a match.
    EXPECT_EQ(parent->getChildByTag(Node::kInvalidTag), nullptr);
    EXPECT_EQ(parent->getChildByName<Node*>("pnl_a"), a);

    Node* grandchild = Node::create();
    grandchild->setName("deep");
    a->addChild(grandchild);
    // getChildByName looks at direct children; findDescendantByName goes down the tree.
    EXPECT_EQ(parent->getChildByName("deep"), nullptr);
    EXPECT_EQ(parent->findDescendantByName("deep"), grandchild);
    EXPECT_EQ(grandchild->getScene(), scene);

    // A node with a parent, the node itself and null are refused without harm.
    scene->addChild(a);
    // Accepting this would make a cycle, and any walk up the parents or down the children would
    // not end.
    parent->addChild(parent);
    parent->addChild(nullptr);
    EXPECT_EQ(a->getParent(), parent);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(parent->getParent(), scene);
}

// Children are kept sorted by z, and equal z keeps arrival order. With a=1, b=0, c=1, d=-1, e=0
// the list becomes d, b, e, a, c.
TEST_F(NodeTreeTest, ZOrderIsStableByArrivalAndReorderMovesToTheEnd) {
    Node* parent = addNode();
    const std::pair<const char*, int> adds[] = {{"a", 1}, {"b", 0}, {"c", 1}, {"d", -1}, {"e", 0}};
    for (auto [name, z] : adds) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
    }
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"d", "b", "e", "a", "c"}));
    // The z does not change, yet the call counts as a new arrival: a moves behind c, its equal.
    parent->reorderChild(parent->getChildByName("a"), 1);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"d", "b", "e", "c", "a"}));
    parent->getChildByName("d")->setLocalZOrder(5);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "e", "c", "a", "d"}));
    EXPECT_EQ(parent->getChildByName("d")->getLocalZOrder(), 5);
}

TEST_F(NodeTreeTest, EnterAndExitFollowTheTree) {
    std::vector<std::string> log;
    ProbeNode* outer = ProbeNode::create(nullptr, &log, "outer");
    ProbeNode* inner = ProbeNode::create(nullptr, &log, "inner");
    // The outer node is not on stage yet, so adding the child logs nothing; both enter when outer
    // joins the scene, parent first.
    outer->addChild(inner);
    EXPECT_FALSE(inner->isRunning());
    scene->addChild(outer);
    EXPECT_TRUE(outer->isRunning());
    EXPECT_TRUE(inner->isRunning());
    scene->removeChild(outer);
    EXPECT_FALSE(inner->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"outer.enter", "inner.enter", "outer.exit", "inner.exit"}));
    // The removed subtree lives until the frame ends, then goes with it (before the log does).
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"outer.enter", "inner.enter", "outer.exit", "inner.exit",
                                             "outer.deleted", "inner.deleted"}));
}

TEST_F(NodeTreeTest, RemovalWithCleanupStopsWorkWithoutCleanupKeepsIt) {
    Node* kept = addNode();
    Node* cleaned = addNode();
    int keptTicks = 0, cleanedTicks = 0;
    kept->schedule([&](float) { ++keptTicks; }, "tick");
    cleaned->schedule([&](float) { ++cleanedTicks; }, "tick");
    kept->runAction(MoveBy::create(1.0f, {60, 0}));
    cleaned->runAction(MoveBy::create(1.0f, {60, 0}));
    frames(1);

    // Removal drops the parent's reference, and the node would be deleted at the end of the frame.
    // The extra one holds it until the scene owns it again.
    kept->retain();
    kept->removeFromParentAndCleanup(false);
    cleaned->removeFromParent();
    // The removed node can still be read here because it is not deleted until the frame ends.
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(cleaned->isScheduled("tick"));
    // Off the stage, the kept node's work waits.
    frames(1);
    EXPECT_EQ(keptTicks, 1);
    scene->addChild(kept);
    kept->release();
    frames(1);
    EXPECT_EQ(keptTicks, 2);
    EXPECT_EQ(cleanedTicks, 1);
    // 60 units in one second is 1 unit a frame. The node spent two frames on stage, so it stands
    // at 2; the frame spent off stage moved it nowhere.
    EXPECT_NEAR(kept->getPositionX(), 2.0f, 1e-3);
}

// One row of the table: the node's settings, a point in its own space, and where that point must
// land in the parent's space.
struct TransformCase {
    const char* name;
    Size content;
    Vec2 anchor;
    Vec2 position;
    float scaleX, scaleY, rotation, skewX, skewY;
    bool ignoreAnchor;
    Vec2 local;
    Vec2 expected;
};

TEST_F(NodeTreeTest, NodeToParentTransformTable) {
    // The order is: subtract the anchor point, skew or scale, rotate, add the position. For "scale
    // about anchor", (100, 50) less the anchor (50, 25) is (50, 25), scaled by 2 and 3 is (100,
    // 75), plus (200, 100) is (300, 175). Ignoring the anchor puts the unrotated box's corner at
    // the position, but turns still pivot on the anchor.
    const TransformCase cases[] = {
        {"plain offset", {100, 50}, {0, 0}, {10, 20}, 1, 1, 0, 0, 0, false, {5, 5}, {15, 25}},
        {"anchor centre", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 0, 0, 0, false, {0, 0}, {150, 75}},
        {"scale about anchor",
         {100, 50},
         {0.5f, 0.5f},
         {200, 100},
         2,
         3,
         0,
         0,
         0,
         false,
         {100, 50},
         {300, 175}},
        // Clockwise: the top-right corner of a centred box turned 90° lands right-below the anchor.
        {"rotate 90 cw", {100, 50}, {0.5f, 0.5f}, {200, 100}, 2, 2, 90, 0, 0, false, {100, 50}, {250, 0}},
        {"rotate -90", {10, 10}, {0, 0}, {0, 0}, 1, 1, -90, 0, 0, false, {10, 0}, {0, 10}},
        {"ignore anchor", {100, 50}, {0.5f, 0.5f}, {10, 10}, 1, 1, 0, 0, 0, true, {0, 0}, {10, 10}},
        {"ignore anchor rotates about anchor",
         {100, 50},
         {0.5f, 0.5f},
         {0, 0},
         1,
         1,
         180,
         0,
         0,
         true,
         {0, 0},
         {100, 50}},
        {"skew x 45", {10, 10}, {0, 0}, {0, 0}, 1, 1, 0, 45, 0, false, {0, 10}, {10, 10}},
        {"skew y 45", {10, 10}, {0, 0}, {0, 0}, 1, 1, 0, 0, 45, false, {10, 0}, {10, 10}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setContentSize(c.content);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        n->setSkewX(c.skewX);
        n->setSkewY(c.skewY);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        expectNear(n->getNodeToParentTransform().applyToPoint(c.local), c.expected);
        // The way back must undo the way out. This works for each row because no scale is zero and
        // at most one skew is set, so the matrix can be inverted.
        expectNear(n->getParentToNodeTransform().applyToPoint(c.expected), c.local);
    }
}

TEST_F(NodeTreeTest, WorldConversionThroughNestedNodes) {
    Node* parent = addNode();
    parent->setPosition(100, 100);
    parent->setRotation(90);
    Node* child = Node::create();
    child->setContentSize({20, 10});
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    child->setPosition(10, 0);
    child->setScale(2);
    parent->addChild(child);

    // The child's anchor sits at parent (10, 0), which the quarter turn takes to (100, 90).
    expectNear(child->convertToWorldSpaceAR(Vec2::ZERO), {100, 90});
    // (10, 5) is the middle of the 20 by 10 box, the anchor itself, so it gives the same point as
    // zero in the AR form, which measures from the anchor.
    expectNear(child->convertToWorldSpace({10, 5}), {100, 90});
    // Child-local +x points down in the world after the clockwise turn.
    expectNear(child->convertToWorldSpace({20, 5}), {100, 70});
    expectNear(child->convertToNodeSpace({100, 70}), {20, 5});
    // The same point measured from the anchor: (20, 5) less (10, 5).
    expectNear(child->convertToNodeSpaceAR({100, 70}), {10, 0});

    // Changing an ancestor is seen at once.
    parent->setPosition(0, 0);
    expectNear(child->convertToWorldSpaceAR(Vec2::ZERO), {0, -10});
}

TEST_F(NodeTreeTest, BoundingBoxInParentSpace) {
    Node* n = addNode();
    n->setContentSize({100, 50});
    n->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    n->setPosition(200, 100);
    EXPECT_EQ(n->getBoundingBox(), Rect(150, 75, 100, 50));
    n->setRotation(90);
    // A quarter turn swaps the sides: 50 wide and 100 high about (200, 100), so the origin is
    // (175, 50).
    const Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 175, 1e-3);
    EXPECT_NEAR(box.origin.y, 50, 1e-3);
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
}

TEST_F(NodeTreeTest, OpacityAndColourCascadeOnlyWhenEnabled) {
    Node* parent = addNode();
    Node* child = addNode(parent);
    Node* grandchild = addNode(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    // Cascading is off by default, so the parent's values do not reach the child.
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    // Switching the cascade on must push the values set earlier, without another setOpacity or
    // setColor.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
    // The child does not cascade, so the grandchild keeps its own values.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);

    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    EXPECT_EQ(child->getOpacity(), 128);
    // Opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.25, stored as 64.
    // getOpacity still returns the node's own 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    // A later parent change flows down; a newly added child picks it up at once.
    parent->setOpacity(0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    Node* late = addNode(parent);
    EXPECT_EQ(late->getDisplayedOpacity(), 0);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 0, 128));

    // Switching it off restores the child's own 128. The child itself still cascades, so the
    // grandchild follows it to 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
}

TEST_F(NodeTreeTest, VisitDrawsInZOrderWithWorldTransformsAndSkipsHidden) {
    std::vector<std::string> order;
    DrawRecorder* root = DrawRecorder::create(&order, "root");
    root->setPosition(100, 0);
    scene->addChild(root);
    DrawRecorder* back = DrawRecorder::create(&order, "back");
    DrawRecorder* front = DrawRecorder::create(&order, "front");
    DrawRecorder* hidden = DrawRecorder::create(&order, "hidden");
    DrawRecorder* underHidden = DrawRecorder::create(&order, "underHidden");
    front->setPosition(5, 5);
    // The front node is added before the back one, so the recorded order can come only from z.
    root->addChild(front, 1);
    root->addChild(back, -1);
    root->addChild(hidden, 2);
    hidden->addChild(underHidden);
    hidden->setVisible(false);

    // The renderer may be null because DrawRecorder ignores it. Children with negative z draw
    // before their parent, the others after it; a hidden node takes its whole subtree out.
    scene->visit(nullptr, AffineTransform::IDENTITY, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"back", "root", "front"}));
    // The transform handed to draw is already in world space: root's 100 plus the node's own 5.
    EXPECT_FLOAT_EQ(front->lastTransform.tx, 105.0f);
    EXPECT_FLOAT_EQ(front->lastTransform.ty, 5.0f);
}
