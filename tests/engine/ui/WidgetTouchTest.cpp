// Widget touch behaviour through the real event dispatcher: press and release inside and
// outside, disabled and hidden widgets, swallowing, hit tests under transforms and clipping.
#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

using engine::Button;
using engine::Layout;
using engine::TouchPhase;
using engine::Vec2;
using engine::Widget;

namespace {

// A 100 x 40 touchable widget centred on (x, y).
Widget* box(float x, float y) {
    Widget* w = Widget::create();
    w->setContentSize(engine::Size(100, 40));
    w->setPosition(Vec2(x, y));
    // With this off the box gets no events and a tap goes to whatever lies below, as the last of
    // the blockers further down shows.
    w->setTouchEnabled(true);
    return w;
}

}  // namespace

// The box covers x 150..250 and y 180..220. Once the widget has taken the BEGAN, it keeps getting
// that touch's later phases even when they fall off the box. On ENDED the place of the release
// decides: inside gives E and then K, outside gives C and no click.
TEST_F(UiTest, PressAndReleaseInsideIsAClickOutsideIsCanceled) {
    Widget* w = box(200, 200);
    scene->addChild(w);
    // attach captures this log's address in the widget's listeners, so the log must stay in scope
    // for as long as touches are sent.
    EventLog log;
    log.attach(w);

    touch(TouchPhase::BEGAN, 190, 205);
    EXPECT_TRUE(w->isHighlighted());
    touch(TouchPhase::MOVED, 400, 400);  // off the widget: no longer highlighted
    EXPECT_FALSE(w->isHighlighted());
    touch(TouchPhase::MOVED, 210, 195);
    EXPECT_TRUE(w->isHighlighted());
    touch(TouchPhase::ENDED, 210, 195);
    EXPECT_FALSE(w->isHighlighted());
    // The move to (400, 400) is logged just like the one back inside, hence two Ms; the click
    // comes after the ended event.
    EXPECT_EQ(log.events, "BMMEK");

    log.events.clear();
    touch(TouchPhase::BEGAN, 200, 200);
    touch(TouchPhase::ENDED, 500, 500);
    EXPECT_EQ(log.events, "BC");

    log.events.clear();
    touch(TouchPhase::BEGAN, 200, 200);
    // The phase alone cancels here, since the point is still inside the box.
    touch(TouchPhase::CANCELLED, 200, 200);
    EXPECT_EQ(log.events, "BC");

    log.events.clear();
    // The right edge is at 250, so this press misses by 10 units; a touch that did not begin on
    // the widget sends it nothing, not even the release.
    tap(260, 200);  // beside the box
    EXPECT_EQ(log.events, "");
}

// Both boxes cover the same area, as parent stays at the origin. The layout itself must not take
// the touch either, or below would get nothing once above is blocked.
TEST_F(UiTest, DisabledHiddenOrUntouchableWidgetsLetTheTouchThrough) {
    Widget* below = box(200, 200);
    Widget* above = box(200, 200);
    Layout* parent = Layout::create();
    scene->addChild(below);
    scene->addChild(parent, 1);
    parent->addChild(above);
    EventLog belowLog, aboveLog;
    belowLog.attach(below);
    aboveLog.attach(above);

    tap(200, 200);
    EXPECT_EQ(aboveLog.events, "BEK");
    EXPECT_EQ(belowLog.events, "");  // swallowed

    // Each blocker takes above out of play on true and restores it on false, so the cases do not
    // build up. The third hides only the parent, which checks that visibility is inherited.
    const std::vector<std::function<void(bool)>> blockers = {
        [&](bool on) { above->setEnabled(!on); },
        [&](bool on) { above->setVisible(!on); },
        [&](bool on) { parent->setVisible(!on); },
        [&](bool on) { above->setTouchEnabled(!on); },
    };
    for (size_t i = 0; i < blockers.size(); ++i) {
        SCOPED_TRACE(i);
        aboveLog.events.clear();
        belowLog.events.clear();
        blockers[i](true);
        // 0.02 s makes two frames of 1/60 s, because run starts another frame while the time
        // already run is below the limit.
        run(0.02f);  // let listener changes settle
        tap(200, 200);
        EXPECT_EQ(aboveLog.events, "");
        EXPECT_EQ(belowLog.events, "BEK");
        blockers[i](false);
        run(0.02f);
    }
}

// Disabling in mid-press has to end the press as canceled. The log is read only after the ENDED,
// so it fixes a single C for the whole touch, not which of the two calls sent it.
TEST_F(UiTest, DisablingReleasesThePressAndChangesTheLook) {
    Button* b = Button::create();
    b->setContentSize(engine::Size(100, 40));
    b->setPosition(Vec2(200, 200));
    scene->addChild(b);
    EventLog log;
    log.attach(b);
    touch(TouchPhase::BEGAN, 200, 200);
    EXPECT_EQ(b->getShownState(), Button::State::PRESSED);
    b->setEnabled(false);
    EXPECT_EQ(b->getShownState(), Button::State::DISABLED);
    touch(TouchPhase::ENDED, 200, 200);
    EXPECT_EQ(log.events, "BC");  // a press cut by disabling is no click
    b->setEnabled(true);
    b->setBright(false);  // looks disabled, still takes touches
    EXPECT_EQ(b->getShownState(), Button::State::DISABLED);
    tap(200, 200);
    // The log was not cleared, so the first BC is still that of the cut press.
    EXPECT_EQ(log.events, "BCBEK");
}

// above is on top by its z-order of 1 and is served first; without swallowing, below gets the
// whole sequence as well, its own click included.
TEST_F(UiTest, NonSwallowingWidgetSharesTheTouchWithTheOneBelow) {
    Widget* below = box(200, 200);
    Widget* above = box(200, 200);
    above->setSwallowTouches(false);
    scene->addChild(below);
    scene->addChild(above, 1);
    EventLog belowLog, aboveLog;
    belowLog.attach(below);
    aboveLog.attach(above);
    tap(200, 200);
    EXPECT_EQ(aboveLog.events, "BEK");
    EXPECT_EQ(belowLog.events, "BEK");
}

// The points are in world space. Unturned, the box would cover x 200..400 and y 110..190, so (345,
// 150) and (250, 150) fail only if the rotation is taken into account. The box is symmetric about
// its centre, so the cases do not tell a clockwise turn from the opposite one.
TEST_F(UiTest, HitTestFollowsScaleRotationAndParents) {
    struct Case {
        const char* what;
        Vec2 point;
        bool hit;
    };
    // 100 x 40 box centred on (200, 200) inside a parent at (100, 50), turned 90° clockwise and
    // scaled by 2: it covers x 260..340 (40 × 2 wide) and y 50..250 (100 × 2 high) in the world.
    Layout* parent = Layout::create();
    parent->setPosition(Vec2(100, 50));
    scene->addChild(parent);
    Widget* w = box(200, 100);
    w->setRotation(90);
    w->setScale(2);
    parent->addChild(w);
    const std::vector<Case> cases = {
        {"centre", {300, 150}, true},
        {"near the top end", {300, 245}, true},
        {"near the bottom end", {300, 55}, true},
        {"right edge", {338, 150}, true},
        {"unturned width only", {345, 150}, false},
        {"beyond the top", {300, 255}, false},
        {"where it would be unturned", {250, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(w->hitTest(c.point), c.hit);
        EventLog log;
        log.attach(w);
        tap(c.point.x, c.point.y);
        EXPECT_EQ(log.events, c.hit ? "BEK" : "");
    }
}

// The point (125, 50) lies inside the widget but 25 units beyond the panel's right edge at 100.
// The same tap works once clipping is off, which shows that the panel, not the widget's own box,
// cut it.
TEST_F(UiTest, ClippingParentCutsTouchesOutsideItsBox) {
    Layout* clip = Layout::create();
    clip->setContentSize(engine::Size(100, 100));
    clip->setPosition(Vec2(0, 0));
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    Widget* w = box(100, 50);  // spans x 50..150, half outside the panel
    clip->addChild(w);
    EventLog log;
    log.attach(w);
    tap(75, 50);
    EXPECT_EQ(log.events, "BEK");
    log.events.clear();
    tap(125, 50);
    EXPECT_EQ(log.events, "");
    clip->setClippingEnabled(false);
    tap(125, 50);
    EXPECT_EQ(log.events, "BEK");
}

// The click is sent while the widget is still handling the release, so the removal happens inside
// its own event code. Afterwards the test reads only clicks and scene, not w, which the scene no
// longer holds.
TEST_F(UiTest, HandlerMayRemoveTheWidgetDuringItsClick) {
    Widget* w = box(200, 200);
    scene->addChild(w);
    int clicks = 0;
    w->addClickEventListener([&](engine::Ref* sender) {
        ++clicks;
        static_cast<Widget*>(sender)->removeFromParent();
    });
    tap(200, 200);
    run(0.02f);
    tap(200, 200);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// The zoom is read straight after each touch with no frame run in between, so it must apply at
// once and not as an animation.
TEST_F(UiTest, ButtonZoomsOnlyWithoutPressedPicture) {
    Button* b = Button::create();
    b->setContentSize(engine::Size(100, 40));
    b->setPosition(Vec2(200, 200));
    scene->addChild(b);
    touch(TouchPhase::BEGAN, 200, 200);
    EXPECT_FLOAT_EQ(b->getRendererScale(), 1.1f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);  // the node itself keeps its scale, so hit tests do not move
    touch(TouchPhase::ENDED, 200, 200);
    EXPECT_FLOAT_EQ(b->getRendererScale(), 1.0f);
    b->setPressedActionEnabled(false);
    touch(TouchPhase::BEGAN, 200, 200);
    EXPECT_FLOAT_EQ(b->getRendererScale(), 1.0f);
    touch(TouchPhase::ENDED, 200, 200);
}
