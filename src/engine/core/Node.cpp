/*
 * Implements the scene tree: nodes own their children by reference count, inherit opacity and
 * colour from their parent, and draw in z-order. Adding a child to a running node, or removing a
 * running child, sends the enter or exit hooks through its subtree, and those hooks resume or
 * pause the node's callbacks, actions and listeners. Geometry setters just mark the local
 * transform dirty; it is rebuilt when next read, and world transforms are composed up the parent
 * chain on demand. Timing, actions and events are delegated to the Director's managers with the
 * node as the target key.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {

// Global arrival counter: keeps equal z-orders in insertion order across the whole process.
uint64_t nextOrderOfArrival() {
    // Starts at 1 and is shared by all parents. The increment is not synchronised, so nodes must
    // be added and reordered on one thread.
    static uint64_t counter = 0;
    return ++counter;
}

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Scales one byte by another, where 255 means unchanged. Adding 127 rounds to the nearest integer:
// 200 by 128 is 25600, plus 127 is 25727, and dividing by 255 gives 100.
uint8_t multiplyByte(uint8_t value, uint8_t by) {
    return static_cast<uint8_t>((value * by + 127) / 255);
}

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}
ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}
EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

}  // namespace

Node::Node() = default;

Node::~Node() {
    // Whatever still refers to this node by pointer must forget it now.
    Director* director = Director::getInstance();
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
    // Gives back the references taken by addChild. A child retained elsewhere lives on, so its
    // parent pointer is cleared rather than left dangling. No exit hooks run here.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
}

Node* Node::create() {
    return finishCreate(new Node());
}

bool Node::init() {
    return true;
}

// --- Children ---------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // Keeps the z-order the child already has; a null child gets 0 here and is refused by the
    // overload below.
    addChild(child, child ? child->_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child || child == this || child->_parent) {
        std::fprintf(stderr, "engine: addChild ignored (null child, self, or child already has a parent)\n");
        return;
    }
    // This reference is given back by autorelease in detachChild or by release in the destructor.
    child->retain();
    child->_parent = this;
    insertChild(child, localZOrder);
    child->markTransformDirty();
    // The child's displayed values depend on its parent, so they are worked out again on
    // attaching. Without cascading, 255 and white leave the child's own values unchanged.
    child->updateDisplayedOpacity(_cascadeOpacity ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColor ? _displayedColor : Color3B::WHITE);
    // Under a parent that is not running, the child waits and enters together with the parent in
    // enterHooks.
    if (_running) child->enterSubtree();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // A child that already has a parent is about to be refused, so its tag is left alone.
    if (child && !child->_parent) child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child && !child->_parent) child->_name = name;
    addChild(child, localZOrder);
}

// Keeps _children sorted by z-order, which the binary search here and the two-part loops in visit
// and forEachInDrawOrder rely on. With z-orders 0, 0, 1 in place, a new 0 goes in at index 2,
// after its equals and before the 1.
void Node::insertChild(Node* child, int localZOrder) {
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = nextOrderOfArrival();
    // Newest arrival of its z-order: after every child whose z-order is not greater.
    auto it = std::upper_bound(_children.begin(), _children.end(), localZOrder,
                               [](int z, const Node* n) { return z < n->_localZOrder; });
    _children.insert(it, child);
}

size_t Node::indexOfChild(const Node* child) const {
    // A child that is not found yields _children.size(), which callers must not use as an index.
    auto it = std::find(_children.begin(), _children.end(), child);
    return static_cast<size_t>(it - _children.begin());
}

void Node::detachChild(size_t index, bool cleanup) {
    Node* child = _children[index];
    // Exit hooks and cleanup run while the child is still linked, so its hooks can still reach the
    // parent and the scene.
    if (child->_running) child->exitSubtree();
    if (cleanup) child->cleanup();
    // The child may have moved while exiting; look it up again.
    index = indexOfChild(child);
    if (index < _children.size()) _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(index));
    child->_parent = nullptr;
    // Hand our reference to the pool: the node stays valid until the frame ends.
    child->autorelease();
}

void Node::removeChild(Node* child, bool cleanup) {
    // The parent check also ensures that indexOfChild finds the child.
    if (!child || child->_parent != this) return;
    detachChild(indexOfChild(child), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

// Removes from the end, so nothing has to shift, and tests the live list on each pass, so children
// added by an exit hook are removed as well.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!_children.empty()) detachChild(_children.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    // The pointer just moves within the list: the reference count stays the same and no exit or
    // enter hooks run. The child gets a new arrival number and lands after others of the same
    // z-order, even if its z-order is unchanged.
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(indexOfChild(child)));
    insertChild(child, localZOrder);
}

void Node::setLocalZOrder(int localZOrder) {
    // An attached node must move within its parent's list; changing the number alone would leave
    // that list unsorted.
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    else
        _localZOrder = localZOrder;
}

Node* Node::getChildByTag(int tag) const {
    // The invalid tag is refused up front, so nodes carrying it cannot be found by it.
    if (tag == kInvalidTag) return nullptr;
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

// Searches depth first: a child, then its whole subtree, before the next sibling. The node itself
// is not tested, and the first match wins when names repeat.
Node* Node::findDescendantByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : _children) {
        if (child->_name == name) return child;
        if (Node* found = child->findDescendantByName(name)) return found;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->_parent) root = root->_parent;
    // Null when the topmost ancestor is not a Scene, as for a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- Geometry ---------------------------------------------------------------------------------

void Node::markTransformDirty() {
    // Descendants need no mark, because the cache holds the node-to-parent transform alone and
    // world transforms are composed afresh on each request.
    _transformDirty = true;
}

void Node::setPosition(const Vec2& position) {
    _position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    // The anchor in points depends on both size and anchor, so both setters refresh it. A 200x100
    // node with anchor (0.5, 0.5) gets (100, 50).
    _anchorPointInPoints = {_contentSize.width * anchor.x, _contentSize.height * anchor.y};
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    _anchorPointInPoints = {size.width * _anchorPoint.x, size.height * _anchorPoint.y};
    markTransformDirty();
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    _skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    _skewY = degrees;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// Rebuilds the cached matrix when a setter has marked it dirty. The reference returned is to that
// cache, so its contents change on a rebuild after a later setter call.
const AffineTransform& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    const float rad = _rotation * kDegToRad;
    const float cs = std::cos(rad);
    const float sn = std::sin(rad);
    const float tanX = std::tan(_skewX * kDegToRad);
    const float tanY = std::tan(_skewY * kDegToRad);
    // Linear part L = R·S·K; clockwise rotation with y up maps (1,0) to (cos, −sin).
    const float k_a = 1.0f, k_b = tanY, k_c = tanX, k_d = 1.0f;
    // The product S·K: a point is skewed first, then scaled, and rotated last.
    const float s_a = _scaleX * k_a, s_b = _scaleY * k_b, s_c = _scaleX * k_c, s_d = _scaleY * k_d;
    AffineTransform t;
    // Multiplies by the rotation. At 90 degrees with unit scale and no skew this gives a=0, b=-1,
    // c=1, d=0, so (1, 0) goes to (0, -1): a quarter turn clockwise.
    t.a = cs * s_a + sn * s_b;
    t.b = -sn * s_a + cs * s_b;
    t.c = cs * s_c + sn * s_d;
    t.d = -sn * s_c + cs * s_d;
    // The anchor lands on position (or on position + anchor offset when the anchor is ignored).
    Vec2 anchorPlace = _position;
    if (_ignoreAnchorPointForPosition) anchorPlace += _anchorPointInPoints;
    const Vec2 ap = _anchorPointInPoints;
    // Choose the translation that sends the anchor to its place. A 200x100 node with a centred
    // anchor, scale 2 and position (300, 200) gets tx = 300 - 200 = 100 and ty = 200 - 100 = 100.
    // With the anchor ignored, its place is (400, 250) and the translation (200, 150).
    t.tx = anchorPlace.x - (t.a * ap.x + t.c * ap.y);
    t.ty = anchorPlace.y - (t.b * ap.x + t.d * ap.y);
    _transform = t;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().invert();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // The node's own transform comes first and each ancestor's is appended after it, ending at the
    // root; the order matters because the product is not commutative.
    for (const Node* p = _parent; p; p = p->_parent) t = t.concat(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().invert();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().applyToPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().applyToPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Same point, measured from the anchor instead of the bottom-left corner.
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Rect Node::getBoundingBox() const {
    // The box is in the parent's coordinates and covers this node's content size, not its
    // children.
    return getNodeToParentTransform().applyToRect({0.0f, 0.0f, _contentSize.width, _contentSize.height});
}

// --- Opacity and colour -------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    // The parent's displayed value already includes its own ancestors, so one level up is enough.
    // A parent that does not cascade counts as fully opaque.
    updateDisplayedOpacity(_parent && _parent->_cascadeOpacity ? _parent->_displayedOpacity : 255);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The node's own opacity is stored apart from the product, so a parent fading out and back in
    // loses nothing.
    _displayedOpacity = multiplyByte(_realOpacity, parentOpacity);
    if (_cascadeOpacity)
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    updateDisplayedColor(_parent && _parent->_cascadeColor ? _parent->_displayedColor : Color3B::WHITE);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is multiplied separately, so a white parent leaves the colour as it is.
    _displayedColor = {multiplyByte(_realColor.r, parentColor.r), multiplyByte(_realColor.g, parentColor.g),
                       multiplyByte(_realColor.b, parentColor.b)};
    if (_cascadeColor)
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacity == enabled) return;
    _cascadeOpacity = enabled;
    // Switching off resets the children to their own opacity; switching on applies this node's at
    // once.
    for (Node* child : _children) child->updateDisplayedOpacity(enabled ? _displayedOpacity : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColor == enabled) return;
    _cascadeColor = enabled;
    for (Node* child : _children) child->updateDisplayedColor(enabled ? _displayedColor : Color3B::WHITE);
}

// --- Lifecycle ----------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before anything else, so a child added after this call in an override of onEnter enters
    // at once, and callbacks scheduled from then on do not start paused.
    _running = true;
    resume();
}

void Node::onEnterTransitionDidFinish() {}

void Node::onExitTransitionDidStart() {}

void Node::onExit() {
    pause();
    _running = false;
}

// The walks live outside the hooks, so a parent's hook runs before its children's on entering
// and on exiting alike, whether an override calls the base first or last.
void Node::enterSubtree() {
    // Two full passes: the whole subtree gets onEnter before any node in it is told that the
    // transition finished.
    enterHooks();
    finishEnterHooks();
}

void Node::enterHooks() {
    onEnter();
    // Copy: a child's onEnter may add or remove siblings; children added meanwhile entered at once.
    const std::vector<Node*> children = _children;
    // Skips children that a hook removed or that have already entered. A removed child can still
    // be asked for its parent, because detachChild leaves its reference to the autorelease pool.
    for (Node* child : children)
        if (child->_parent == this && !child->_running) child->enterHooks();
}

void Node::finishEnterHooks() {
    onEnterTransitionDidFinish();
    const std::vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this && child->_running) child->finishEnterHooks();
}

void Node::exitSubtree() {
    // Mirrors entering: the whole subtree hears that the exit starts before onExit pauses the
    // nodes.
    startExitHooks();
    exitHooks();
}

void Node::startExitHooks() {
    onExitTransitionDidStart();
    const std::vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this && child->_running) child->startExitHooks();
}

void Node::exitHooks() {
    onExit();
    const std::vector<Node*> children = _children;
    for (Node* child : children)
        if (child->_parent == this && child->_running) child->exitHooks();
}

// Drops actions, callbacks and listeners throughout the subtree, whether or not the nodes are
// running. Removing a child without cleanup leaves them paused instead, ready for onEnter to
// resume.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    dispatcher()->removeEventListenersForTarget(this);
    for (Node* child : _children) child->cleanup();
}

void Node::pause() {
    // Affects this node alone; when a subtree exits, the walk in exitHooks brings each running
    // child here through its own onExit.
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
    dispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
    dispatcher()->resumeEventListenersForTarget(this);
}

// --- Scheduling ---------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The last argument starts the callback paused when the node is not running; onEnter resumes
    // it later. The lambda holds a plain this pointer, which is why the destructor unschedules the
    // target.
    scheduler()->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !_running);
}

void Node::unscheduleUpdate() {
    scheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler()->schedule(std::move(fn), this, interval, repeat, delay, !_running, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    schedule(std::move(fn), interval, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> fn, const std::string& key) {
    schedule(std::move(fn), 0.0f, key);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    schedule(std::move(fn), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler()->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, this);
}

// --- Actions ------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action given to a node that has not entered starts paused, like a scheduled callback.
    actionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // No target is passed, unlike in the calls by tag: the action itself identifies what to
    // remove.
    actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    actionManager()->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- Rendering ----------------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) {
    if (!_visible) return;
    const AffineTransform world = getNodeToParentTransform().concat(parentTransform);
    size_t i = 0;
    // The index carries on into the second loop, so the sorted list is split around the node's own
    // drawing. Children at -1, 0 and 2 give the order -1, this node, 0, 2.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, world, flags);
    draw(renderer, world, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, world, flags);
}

void Node::draw(Renderer*, const AffineTransform&, uint32_t) {}

bool Node::initFullWindow() {
    // With the anchor ignored, the position places the bottom-left corner, while the centred
    // anchor remains the pivot for scaling and rotation.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The size is read once here, so a later change of the window size does not reach this node by
    // itself.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

// Follows the same order and visibility rule as visit and must be kept in step with it. The live
// list is walked, so fn should not add, remove or reorder children.
void Node::forEachInDrawOrder(const std::function<void(Node*)>& fn) {
    if (!_visible) return;
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i) _children[i]->forEachInDrawOrder(fn);
    fn(this);
    for (; i < _children.size(); ++i) _children[i]->forEachInDrawOrder(fn);
}

}  // namespace engine
