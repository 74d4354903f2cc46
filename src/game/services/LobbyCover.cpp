/*
 * Keeps one cover and its close action in two function-level statics that open() fills and
 * remove() or onExit() empties. Opening runs the previous close action first, then removes that
 * cover if it is still up, and only then builds the new one. Whichever way a cover goes, the slots
 * are cleared once and one cover_close is emitted.
 */
#include "game/services/LobbyCover.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "game/ui/EventLog.h"

namespace {

LobbyCover*& openCover() {
    static LobbyCover* cover = nullptr;
    return cover;
}

LobbyCover::Action& openCloseFunc() {
    static LobbyCover::Action action;
    return action;
}

}  // namespace

LobbyCover* LobbyCover::open(engine::Node* node, Action closeFunc) {
    if (!node) return nullptr;
    if (LobbyCover* old = openCover()) {
        // A copy: the close action clears the slot it lives in.
        const Action close = openCloseFunc();
        if (close) close();
        // A close action that left its cover up (or none at all): the cover goes anyway.
        if (openCover() == old) remove();
    }
    auto* cover = new LobbyCover();
    if (!cover->init()) {
        cover->release();
        return nullptr;
    }
    cover->autorelease();
    // Added beside node rather than inside it, so kZOrder ranks the cover against node's siblings.
    engine::Node* parent = node->getParent() ? node->getParent() : node;
    parent->addChild(cover, kZOrder);
    openCover() = cover;
    openCloseFunc() = std::move(closeFunc);
    EventLog::emit("cover_open");
    return cover;
}

LobbyCover* LobbyCover::current() {
    return openCover();
}

// The reference is to the live slot, which remove() empties: copy the action before running it.
const LobbyCover::Action& LobbyCover::closeFunc() {
    return openCloseFunc();
}

void LobbyCover::remove() {
    LobbyCover* cover = openCover();
    if (!cover) return;
    // Both slots are emptied before the node is detached, so onExit() no longer matches this cover
    // and cover_close is not emitted twice.
    openCover() = nullptr;
    openCloseFunc() = nullptr;
    EventLog::emit("cover_close");
    cover->removeFromParentAndCleanup(true);
}

bool LobbyCover::init() {
    if (!Layout::init()) return false;
    engine::Director* director = engine::Director::getInstance();
    setContentSize(director->getVisibleSize());
    setAnchorPoint(engine::Vec2(0, 0));
    setPosition(director->getVisibleOrigin());
    setBackGroundColorType(BackGroundColorType::SOLID);
    setBackGroundColor(engine::Color3B(0, 0, 0));
    setBackGroundColorOpacity(kOpacity);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // Returning true claims the touch; swallowing has no effect on unclaimed ones.
    touches->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

void LobbyCover::onExit() {
    // Holds when the cover leaves without remove(), as when its scene is replaced.
    if (openCover() == this) {
        openCover() = nullptr;
        openCloseFunc() = nullptr;
        EventLog::emit("cover_close");
    }
    Layout::onExit();
}
