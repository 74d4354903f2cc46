// The opponent search of the lobby (Tool::matchPlayer): a numbered search per press, the
// matching panel on its cover, the server's answer, the two delayed steps and cancel. Only a
// search still in the running set acts on its answer or its steps, so a late answer, a step
// after cancel or an answer for a panel whose scene has gone starts nothing.
#include <cstdio>
#include <set>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"
#include "game/config/Config.h"
#include "game/services/LobbyCover.h"
#include "game/services/PanelNodes.h"
#include "game/services/Tool.h"

namespace {

using panel::onClick;
using panel::setText;
using panel::show;

constexpr const char* kPanelFile = "ui/1.csb";
// An index at or above this wraps to 0 instead of being incremented: after 2147483645 comes
// 2147483646, and the press after that gets 0, so the addition cannot overflow an int.
constexpr int kLastSearch = 2147483646;
constexpr float kPanelFlagScale = 1.2f;
constexpr int kNameWidth = 11;
constexpr float kDotsFrameTime = 1.0f;
constexpr float kCarouselFrameTime = 0.0625f;
constexpr float kShowDelay = 2.0f;
// Counted from the end of kShowDelay, so onFound runs about three seconds after a good answer: two
// with the carousel still turning, then one with the opponent shown.
constexpr float kStartDelay = 1.0f;
constexpr float kToastTime = 3.0f;

// The number last given out. It says nothing about whether that search still runs; membership in
// the set below does.
int g_matchingIndex = 0;
std::set<int> g_matchingSet;

engine::Action* loop(const char* pattern, int first, int last, float frameTime) {
    std::vector<engine::SpriteFrame*> frames;
    for (int i = first; i <= last; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, i);
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name))
            frames.push_back(frame);
    }
    if (frames.empty()) return nullptr;
    return engine::RepeatForever::create(
        engine::Animate::create(engine::Animation::create(frames, frameTime)));
}

// The flag at the matching panel's size.
void showPanelFlag(engine::Node* node, int icon) {
    Tool::showFlag(node, icon);
    // The cast also fails for a null node, so neither a missing child nor one that is not a sprite
    // is scaled.
    if (dynamic_cast<engine::Sprite*>(node)) node->setScale(kPanelFlagScale);
}

void stopAnimations(engine::Node* panel) {
    for (const char* name : {"icon2", "dots"})
        if (engine::Node* node = panel->getChildByName(name)) node->stopAllActions();
}

engine::Scene* runningScene() {
    return engine::Director::getInstance()->getRunningScene();
}

}  // namespace

bool Tool::isMatching(int search) {
    return g_matchingSet.count(search) != 0;
}

int Tool::getMatchingIndex() {
    return g_matchingIndex;
}

// Only the numbering moves: after 41 the next search is 42, and searches already in the set keep
// running.
void Tool::setMatchingIndex(int index) {
    g_matchingIndex = index;
}

// Returns the number of the search, or -1 if it could not start. Apart from a null parent, the
// failures to start also call onCancel, because the lobby hides its play buttons before calling
// and relies on that callback to show them again.
int Tool::matchPlayer(engine::Node* parent, const PlayerInfo& me, OpponentFound onFound,
                      std::function<void()> onCancel) {
    if (!parent) return -1;
    const int search = g_matchingIndex >= kLastSearch ? 0 : g_matchingIndex + 1;
    g_matchingIndex = search;
    g_matchingSet.insert(search);

    engine::RefPtr<engine::Node> panel = engine::SceneReader::createNodeWithFile(kPanelFile);
    if (!panel) {
        g_matchingSet.erase(search);
        if (onCancel) onCancel();
        return -1;
    }
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    panel->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    // Anchored by the middle of its top edge, the panel hangs from the top of the visible area
    // whatever the screen's height.
    panel->setPosition(engine::Vec2(origin.x + 0.5f * visible.width, origin.y + visible.height));
    if (engine::Node* dots = panel->getChildByName("dots"))
        if (engine::Action* a = loop("ui/1%d.png", 0, 2, kDotsFrameTime)) dots->runAction(a);
    showPanelFlag(panel->getChildByName("icon1"), me.icon);
    setText(panel->getChildByName("name1"), getSubStrForUtf8(me.nickname, kNameWidth));
    setText(panel->getChildByName("name2"), "Unknow");
    if (engine::Node* carousel = panel->getChildByName("icon2"))
        if (engine::Action* a = loop("ui/00%d.png", 1, 8, kCarouselFrameTime)) carousel->runAction(a);

    // Cancel: the panel's button, the back key, or a newer cover taking its place.
    auto cancel = [search, panel, onCancel] {
        stopAnimations(panel.get());
        LobbyCover::remove();
        g_matchingSet.erase(search);
        // Either delayed step may be pending, so both keys are dropped. The steps test live() too,
        // which covers one that was scheduled on another scene.
        if (engine::Scene* scene = runningScene()) {
            scene->unschedule("matchsuccess_1");
            scene->unschedule("matchsuccess");
        }
        // Also after a failed answer: the lobby's buttons come back.
        if (onCancel) onCancel();
    };
    LobbyCover* cover = LobbyCover::open(parent, cancel);
    if (!cover) {
        g_matchingSet.erase(search);
        if (onCancel) onCancel();
        return -1;
    }
    // The handler looks up the cover's close function instead of capturing cancel: cancel holds a
    // reference to the panel, and keeping it in a button below that panel would form a cycle that
    // never frees either.
    if (auto* button = panel->getChildByName<engine::Button*>("cancel"))
        button->addClickEventListener([](engine::Ref*) {
            if (const std::function<void()> close = LobbyCover::closeFunc()) close();
        });
    Config::addTouchEvent(panel.get());
    cover->addChild(panel.get());

    // Still ours: the search runs and its panel is on the screen.
    auto live = [search, panel] { return g_matchingSet.count(search) != 0 && panel->isRunning(); };
    getPlayer(me, [search, panel, live, onFound](CallBack answer) {
        // A panel can leave the screen without cancel having run; the number is then still in the
        // set and is taken out here.
        if (!live()) {
            g_matchingSet.erase(search);
            return;
        }
        if (answer.code != CallBack::OK) {
            ShowToast(answer.code == CallBack::NO_OPPONENT ? "No Player Now..." : "Network Error...",
                      kToastTime);
            // After a failure the panel stays up, at rest, until the player closes it. The search
            // ends now, while the play buttons return only when cancel calls onCancel.
            stopAnimations(panel.get());
            g_matchingSet.erase(search);
            return;
        }
        engine::Scene* scene = runningScene();
        if (!scene) return;
        const PlayerInfo opponent = answer.info;
        const int id1 = answer.id1, id2 = answer.id2;
        scene->scheduleOnce(
            [search, panel, live, onFound, opponent, id1, id2](float) {
                if (!live()) return;
                // The carousel must stop before the opponent's flag is set, or its next frame
                // would replace that flag.
                stopAnimations(panel.get());
                showPanelFlag(panel->getChildByName("icon2"), opponent.icon);
                setText(panel->getChildByName("name2"), getSubStrForUtf8(opponent.nickname, kNameWidth));
                engine::Scene* now = runningScene();
                if (!now) return;
                now->scheduleOnce(
                    [search, live, onFound, opponent, id1, id2](float) {
                        if (!live()) return;
                        // Ended before onFound runs, so isMatching(search) is already false for
                        // whatever that callback starts.
                        g_matchingSet.erase(search);
                        LobbyCover::remove();
                        if (onFound) onFound(opponent, id1, id2);
                    },
                    kStartDelay, "matchsuccess_1");
            },
            kShowDelay, "matchsuccess");
    });
    return search;
}
