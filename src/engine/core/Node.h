#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AffineTransform.h"
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class Action;
class Renderer;
class Scene;
class Touch;

// Node is the element of the scene graph: a transformed box with ordered children, scheduled
// callbacks and running actions.
//
// Geometry: y grows upward; a node's own space has its origin at the bottom-left corner of its
// content box; `position` is where the anchor point sits in the parent's space (or the node's
// origin, when ignoreAnchorPointForPosition is set). A local point p maps to the parent as
// position + R·S·K·(p − anchorInPoints): skew K first, then scale S, then the rotation R in
// degrees clockwise, all about the anchor.
//
// Children are kept sorted by local z-order, equal z-orders in order of arrival (adding or
// reordering a child makes it the last of its z-order). A parent owns one reference to each child.
// A removed child's reference is handed to the autorelease pool, so a removed node stays valid
// until the frame ends (it may be removed from inside its own callback or action).
//
// Scheduling and actions go through the Director's Scheduler and ActionManager. Callbacks and
// actions of a node that is not running (not under the running scene) wait, paused, until it
// enters; pause()/resume() freeze and thaw them and the node's event listeners. cleanup(), called
// on removal with cleanup, drops them all. Main thread only.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Factory: an empty node, autoreleased.
    static Node* create();
    // Initialiser behind the factories; false stops creation. Subclasses chain to it.
    virtual bool init();

    // --- Children ---------------------------------------------------------------------------
    // Adds child (not null, without a parent; otherwise ignored with an error on stderr). The
    // parent retains it; it enters at once when this node is running.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Detaches child (ignored when it is not ours); cleanup also stops its actions, callbacks
    // and listeners (recursively).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    // Gives child a new z-order, making it the last of that z-order.
    virtual void reorderChild(Node* child, int localZOrder);
    // Lookups among direct children; the first match in draw order, or null.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T getChildByName(const std::string& name) const {
        return dynamic_cast<T>(getChildByName(name));
    }
    // Depth-first search of the whole subtree by name (first match in draw order), or null.
    Node* findDescendantByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;

    // --- Identity ---------------------------------------------------------------------------
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    // Re-sorts this node among its siblings when it has a parent.
    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }
    // Opaque pointer for the owner; the node never touches it.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // --- Geometry ---------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    // Anchor as a fraction of the content size (0,0 bottom-left; 1,1 top-right).
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The X scale (use getScaleX/getScaleY when they differ).
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Degrees clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }
    // Degrees; skewX leans vertical lines, skewY leans horizontal ones.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return _skewX; }
    float getSkewY() const { return _skewY; }
    // When set, position places the node's origin instead of its anchor (rotation and scale are
    // still about the anchor).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- Transforms and space conversion --------------------------------------------------
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    // World space is the root scene's space (design units).
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The touch location in this node's space (null touch gives the origin).
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content box in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- Visibility, opacity and colour -----------------------------------------------------
    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    // Own opacity times the parent's displayed opacity when the parent cascades it.
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    // Whether this node passes its displayed opacity / colour to its children (off by default).
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacity; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColor; }
    // Recomputes the displayed value from the parent's and passes it on when cascading.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- Lifecycle --------------------------------------------------------------------------
    // Called when the node joins / leaves a running scene; overrides must call the base. A
    // parent's hook runs before its children's on entering and, the mirror, before theirs on
    // exiting; the tree walks the children itself, so overrides never do.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return _running; }
    // Stops actions, callbacks and event listeners of this node and its subtree.
    virtual void cleanup();

    // --- Scheduling -------------------------------------------------------------------------
    // Per-frame update(dt); lower priority values run first.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);
    // Calls fn every interval seconds (0: every frame), first after delay, repeat + 1 times in
    // all (Scheduler::kRepeatForever for no end), under key. The same key replaces a running
    // schedule of this node. The callback may (un)schedule anything, itself included.
    void schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void schedule(std::function<void(float)> fn, const std::string& key);
    // Calls fn once after delay seconds.
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // --- Actions ----------------------------------------------------------------------------
    // Runs action on this node and returns it (the action manager retains it until it ends).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Freezes / thaws this node's callbacks, actions and event listeners (not its children's).
    virtual void pause();
    virtual void resume();

    // --- Rendering --------------------------------------------------------------------------
    // Visits the subtree in draw order (children below z 0, then this node, then the rest) with
    // this node's world transform. A null renderer is headless: transforms are still computed,
    // nothing is drawn. Invisible nodes are skipped with their subtree.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags);
    // Draws this node alone with its node-to-world transform; the base draws nothing.
    virtual void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags);

protected:
    Node();
    ~Node() override;

    // The tail of every factory: init, then autorelease; null (and released) when init fails.
    template <typename T>
    static T* finishCreate(T* node) {
        return keepIfInitialised(node, node->init());
    }
    // Init of full-window roots (scenes, layers): placed by the bottom-left corner, as large as
    // the Director's window size now.
    bool initFullWindow();

    // Walks the subtree in draw order, calling fn for every visible node; used for input order.
    void forEachInDrawOrder(const std::function<void(Node*)>& fn);

private:
    friend class EventDispatcher;
    friend class Director;

    // Enter / exit walks over this subtree, run by addChild, removal and the Director.
    void enterSubtree();
    void exitSubtree();
    void enterHooks();
    void finishEnterHooks();
    void startExitHooks();
    void exitHooks();

    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);
    void markTransformDirty();
    size_t indexOfChild(const Node* child) const;

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    int _localZOrder = 0;
    uint64_t _orderOfArrival = 0;
    int _tag = kInvalidTag;
    std::string _name;
    void* _userData = nullptr;

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    bool _ignoreAnchorPointForPosition = false;
    mutable AffineTransform _transform;
    mutable bool _transformDirty = true;

    bool _visible = true;
    bool _running = false;
    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    Color3B _displayedColor = Color3B::WHITE;
    bool _cascadeOpacity = false;
    bool _cascadeColor = false;
};

}  // namespace engine
