/*
 * Shows short-lived nodes, each driven by one action sequence that ends by removing the node.
 * Process-wide lists keep a reference to the toasts and prompts on show, and their free slots or
 * length decide where the next one goes. Side toasts and prompts take themselves off their list
 * near the end of their sequence, while centre and service toasts stay listed until a later call
 * drops entries that have left the running scene. Toasts go on the running scene itself; prompts,
 * particles and the banner go on a node the caller gives.
 */
#include "game/ui/Toast.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "game/config/Config.h"
#include "game/ui/EventLog.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

constexpr const char* kToastFont = "pic/fnt/arial.fnt";
constexpr const char* kScoreFont = "pic/fnt/score.fnt";
constexpr const char* kServiceFont = "ui/Arial.ttf";
constexpr float kServiceFontSize = 36.0f;
const engine::Color4B kServiceOutline(128, 128, 128, 128);
const engine::Color4B kCentreOutline(128, 128, 128, 128);
constexpr const char* kMatchBox = "game_back_box.png";
constexpr const char* kServiceBox = "ui/toast.png";
constexpr const char* kBannerBox = "toast.png";
constexpr const char* kParticleFile = "particle/a.plist";
const engine::Color3B kCentreTextColour(225, 225, 225);
// The tag of a side toast's whole run (slide in, stay, slide out).
constexpr int kSideToastRunTag = 0x7051;

// A side toast and the slot it was given. The slot stays the same for the toast's whole life, so
// toasts above do not move down when a lower one leaves.
struct SideEntry {
    RefPtr<Node> node;
    int slot;
};
struct SlotEntry {
    RefPtr<Node> node;
    int slot;
};

// Process-wide lists of what is showing. Never destroyed: nodes may still be released by the
// engine after static destruction has begun.
struct State {
    std::vector<SideEntry> toasts;
    std::vector<RefPtr<Node>> prompts;
    // Separate queues, so a centre toast and a service toast can both hold slot 0 at the same
    // time.
    std::deque<SlotEntry> centreSlots;
    std::deque<SlotEntry> serviceSlots;
};

State& state() {
    static State* s = new State();
    return *s;
}

engine::Scene* runningScene() {
    return engine::Director::getInstance()->getRunningScene();
}

// A node counts as showing while it is part of the running scene.
bool onRunningScene(const Node* node) {
    // With no running scene the answer is false for every node, so the drop functions then empty
    // their lists.
    engine::Scene* scene = runningScene();
    return node && scene && node->getScene() == scene;
}

// Keeps `node` alive until the end of the frame: it may be the one whose action is running now.
void releaseLater(const RefPtr<Node>& node) {
    if (!node) return;
    // The extra reference is handed to the autorelease pool, so the count is unchanged in the end,
    // but the last release waits for the pool.
    node->retain();
    node->autorelease();
}

// Drops the entries whose node is off the running scene. It must run before lowestFreeSlot(), or a
// finished toast would go on holding its slot. erase() returns the next entry, so the iterator is
// advanced by hand just when an entry stays.
template <class Entries>
void dropStale(Entries& entries) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (onRunningScene(it->node.get())) {
            ++it;
        } else {
            releaseLater(it->node);
            it = entries.erase(it);
        }
    }
}

void dropStalePrompts() {
    auto& prompts = state().prompts;
    for (auto it = prompts.begin(); it != prompts.end();) {
        if (onRunningScene(it->get())) {
            ++it;
        } else {
            releaseLater(*it);
            it = prompts.erase(it);
        }
    }
}

// Tries 0, 1, 2 and so on until no entry holds the number: slots 0 and 2 taken gives 1, an empty
// list gives 0. n entries hold at most n numbers, so the search ends by n.
template <class Entries>
int lowestFreeSlot(const Entries& entries) {
    for (int slot = 0;; ++slot) {
        const bool held =
            std::any_of(entries.begin(), entries.end(), [slot](const auto& e) { return e.slot == slot; });
        if (!held) return slot;
    }
}

// Removes the entry of one node and returns at once, since erasing invalidates the iterator. A
// node that is not listed, as after clear(), changes nothing.
template <class Entries>
void eraseNode(Entries& entries, const Node* node) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->node.get() == node) {
            releaseLater(it->node);
            entries.erase(it);
            return;
        }
    }
}

// The one place toasts make sound: through the game's effects, so the player's switch applies.
void playToastSound(const char* file) {
    Config::playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// A panel with a nine-slice picture around `text`, the text centred; opacity cascades to the text.
engine::Layout* makeBox(Node* text, const std::string& picture, engine::TextureResType type,
                        const engine::Rect& insets, const engine::Size& padding) {
    engine::Layout* box = engine::Layout::create();
    const engine::Size textSize = text->getContentSize();
    // Padding is the total for both sides: a 200 x 40 text with 70 x 35 padding gives a 270 x 75
    // box with the text centred at (135, 37.5).
    box->setContentSize(engine::Size(textSize.width + padding.width, textSize.height + padding.height));
    box->setBackGroundImage(picture, type);
    box->setBackGroundImageScale9Enabled(true);
    box->setBackGroundImageCapInsets(insets);
    box->setTouchEnabled(false);
    box->setCascadeOpacityEnabled(true);
    text->setAnchorPoint(Vec2(0.5f, 0.5f));
    text->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
    box->addChild(text);
    return box;
}

engine::Widget* makeBitmapText(const std::string& text, const std::string& font) {
    engine::TextBMFont* label = engine::TextBMFont::create(text, font);
    label->setTouchEnabled(false);
    return label;
}

// Centre and service toasts share everything but their look and their slot queue.
engine::Layout* showFadingToast(std::deque<SlotEntry>& slots, engine::Widget* text,
                                const std::string& picture, engine::TextureResType type,
                                const engine::Rect& insets, const engine::Size& padding, float stay,
                                float slotStep, int zOrder) {
    engine::Scene* scene = runningScene();
    if (!scene) return nullptr;
    dropStale(slots);
    const int slot = lowestFreeSlot(slots);
    engine::Layout* box = makeBox(text, picture, type, insets, padding);
    box->setName(Toast::centreToastName(slot));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float h = box->getContentSize().height;
    // The offset is counted in heights of this box. For h = 75 and slotStep 0.6, slot 0 sits 45
    // above the centre and slot 1 sits 120 above; slotStep 0 puts slot 0 exactly on the centre.
    box->setPosition(visible.width / 2, visible.height / 2 + (static_cast<float>(slot) + slotStep) * h);
    scene->addChild(box, zOrder);
    // Nothing in the sequence below takes this entry out again. After RemoveSelf the list's
    // reference still holds the box, and the next dropStale() on this queue frees both entry and
    // slot.
    slots.push_back({box, slot});
    box->setOpacity(0);
    box->runAction(engine::Sequence::create(engine::FadeIn::create(0.3f), engine::DelayTime::create(stay),
                                            engine::FadeOut::create(0.3f), engine::RemoveSelf::create()));
    return box;
}

}  // namespace

std::string Toast::sideToastName(int slot) {
    return "toast" + std::to_string(slot);
}
std::string Toast::centreToastName(int slot) {
    return "toast_" + std::to_string(slot);
}

// --- Toasts ----------------------------------------------------------------------------------

void Toast::showToast(Node* /*node*/, const std::string& text, const engine::Color3B& colour) {
    engine::Scene* scene = runningScene();
    if (!scene) return;
    EventLog::emit("toast", {{"text", text}, {"style", "side"}});
    engine::Widget* label = makeBitmapText(text, kToastFont);
    label->setColor(colour);
    engine::Layout* box = makeBox(label, kMatchBox, engine::TextureResType::PLIST, engine::Rect(15, 15, 3, 3),
                                  engine::Size(70, 35));
    box->setAnchorPoint(Vec2(0.0f, 0.5f));
    const float h = box->getContentSize().height;
    scene->addChild(box, kZOrder);

    auto& toasts = state().toasts;
    dropStale(toasts);
    const int slot = lowestFreeSlot(toasts);
    box->setName(sideToastName(slot));
    toasts.push_back({box, slot});

    // The lowest slot slides up from below the screen's edge; a higher one would pass over the
    // toasts beneath it that way, so it slides in from the left at its own height instead.
    const Vec2 shown(100.0f, (static_cast<float>(slot) + 0.6f) * h);
    // The anchor is the middle of the left edge, so y = -h / 2 puts the box just under the screen
    // and x = -width just left of it. With a 270 x 75 box, slot 0 goes from (100, -37.5) to (100,
    // 45) and slot 1 from (-270, 120) to (100, 120).
    const Vec2 hidden = slot == 0 ? Vec2(100.0f, -h / 2) : Vec2(-box->getContentSize().width, shown.y);
    box->setPosition(hidden);
    // The entry is erased after the slide out and before RemoveSelf, so the slot is free once the
    // toast is out of sight, 2.6 s after the start. eraseNode() goes through releaseLater(), so
    // the box outlives the callback that is running on it.
    engine::Action* run = engine::Sequence::create(
        engine::MoveTo::create(kSideToastSlideTime, shown), engine::DelayTime::create(2.0f),
        engine::MoveTo::create(kSideToastSlideTime, hidden),
        engine::CallFuncN::create([](Node* self) { eraseNode(state().toasts, self); }),
        engine::RemoveSelf::create());
    // sideToastArrivalTime() finds the sequence by this tag and reads its elapsed time, so the
    // slide in has to stay its first step.
    run->setTag(kSideToastRunTag);
    box->runAction(run);
}

void Toast::showToast(const std::string& text) {
    if (!runningScene()) return;
    EventLog::emit("toast", {{"text", text}, {"style", "centre"}});
    engine::Widget* label = makeBitmapText(text, kToastFont);
    label->setColor(kCentreTextColour);
    engine::Layout* box =
        showFadingToast(state().centreSlots, label, kMatchBox, engine::TextureResType::PLIST,
                        engine::Rect(15, 15, 3, 3), engine::Size(70, 35), 3.0f, 0.6f, 0);
    if (!box) return;
    // A bitmap font draws no outline of its own: grey copies one pixel off on every side, behind
    // the text, make the band. They fade with the box.
    label->setLocalZOrder(1);
    for (const Vec2& off : {Vec2(-1, 0), Vec2(1, 0), Vec2(0, -1), Vec2(0, 1), Vec2(-1, -1), Vec2(1, 1),
                            Vec2(-1, 1), Vec2(1, -1)}) {
        engine::Widget* band = makeBitmapText(text, kToastFont);
        band->setColor(engine::Color3B(kCentreOutline.r, kCentreOutline.g, kCentreOutline.b));
        band->setOpacity(kCentreOutline.a);
        band->setAnchorPoint(Vec2(0.5f, 0.5f));
        band->setPosition(label->getPosition() + off);
        box->addChild(band, 0);
    }
}

void Toast::showServiceToast(const std::string& text, float seconds) {
    if (!runningScene()) return;
    EventLog::emit("toast", {{"text", text}, {"style", "service"}});
    engine::Text* label = engine::Text::create(text, kServiceFont, kServiceFontSize);
    label->setTouchEnabled(false);
    label->setColor(kCentreTextColour);
    label->enableOutline(kServiceOutline, 1);
    showFadingToast(state().serviceSlots, label, kServiceBox, engine::TextureResType::LOCAL,
                    engine::Rect(24, 24, 16, 16), engine::Size(100, 50), std::max(0.0f, seconds), 0.0f,
                    kServiceZOrder);
}

// --- Prompts ---------------------------------------------------------------------------------

void Toast::showPrompt(Node* node, const Vec2& target, const std::string& text, bool red, Callback onDone,
                       Callback onParticle) {
    if (!node) return;
    EventLog::emit("toast", {{"text", text}, {"style", "prompt"}});
    dropStalePrompts();
    auto& prompts = state().prompts;
    // Counted before this prompt joins the list, so the first of a burst sees 0. The count sets
    // the height, sound and delay below.
    const int n = static_cast<int>(prompts.size());
    const engine::Size size = node->getContentSize();
    // In a 1000 x 500 node the first prompt starts at (700, 309) and the second at (700, 249).
    const Vec2 p(0.7f * size.width, 0.618f * size.height - 60.0f * static_cast<float>(n));

    engine::Widget* prompt = makeBitmapText(text, kScoreFont);
    prompt->setPosition(p);
    if (red) prompt->setColor(engine::Color3B(255, 0, 0));
    prompt->setScale(0.3f);
    prompt->setVisible(false);
    node->addChild(prompt, kZOrder);

    // The third to fifth prompts of a burst get the big sound; the first two, and those from the
    // sixth on, the small one.
    const char* sound = (n >= 2 && n <= 4) ? "sound/BigScore.mp3" : "sound/SmallScore.mp3";
    std::vector<engine::FiniteTimeAction*> steps;
    steps.push_back(engine::DelayTime::create(0.5f * static_cast<float>(n)));
    steps.push_back(engine::Show::create());
    if (onParticle) {
        // The prompt's parent is `node` for as long as the prompt runs.
        steps.push_back(engine::CallFuncN::create([p, target, red, onParticle](Node* self) {
            // p is still the prompt's own place here, because the rise starts in a later step.
            Toast::makeParticle(self->getParent(), p, target, red, onParticle);
        }));
    }
    steps.push_back(engine::CallFunc::create([sound] { playToastSound(sound); }));
    // The three run side by side and last 1.2 s in all: the fade waits 0.3 s and takes 0.9 s, so
    // it ends together with the rise. The size grows from the 0.3 set above.
    steps.push_back(engine::Spawn::create(
        engine::ScaleTo::create(0.1f, red ? 1.0f : 1.5f), engine::MoveBy::create(1.2f, Vec2(0.0f, 50.0f)),
        engine::Sequence::create(engine::DelayTime::create(0.3f), engine::FadeOut::create(0.9f))));
    // onDone runs while this prompt is still listed, so a prompt shown from inside it counts this
    // one and gets a lower place and a longer delay. An empty onDone is skipped, as calling an
    // empty std::function throws.
    steps.push_back(engine::CallFunc::create([onDone] {
        if (onDone) onDone();
    }));
    // From here the next prompt no longer counts this one, although the hidden node stays on its
    // parent for another 0.2 s.
    steps.push_back(engine::CallFuncN::create([](Node* self) {
        auto& list = state().prompts;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == self) {
                releaseLater(*it);
                list.erase(it);
                return;
            }
        }
    }));
    steps.push_back(engine::Hide::create());
    steps.push_back(engine::DelayTime::create(0.2f));
    steps.push_back(engine::RemoveSelf::create());
    prompt->runAction(engine::Sequence::createWithList(steps));
    prompts.push_back(prompt);
}

void Toast::runAfterPrompt(Node* node, Callback fn) {
    if (!node) return;
    dropStalePrompts();
    // Three prompts give 2.3 s, none gives 0.5 s. Stale prompts were dropped just above so that
    // they do not lengthen the wait.
    const float wait = static_cast<float>(state().prompts.size()) * 0.6f + 0.5f;
    node->runAction(engine::Sequence::create(engine::DelayTime::create(wait), engine::CallFunc::create([fn] {
                                                 if (fn) fn();
                                             })));
}

Node* Toast::makeParticle(Node* node, const Vec2& from, const Vec2& to, bool red, Callback onArrive) {
    if (!node) return nullptr;
    engine::ParticleSystem* particle = engine::ParticleSystem::create(kParticleFile);
    // Without its file the particle still travels (drawing nothing), so the arrival still happens.
    if (!particle)
        particle = engine::ParticleSystem::createWithConfig(engine::ParticleEmitterConfig(), nullptr);
    // Our own sequence removes it; removal on finish would cut the arrival short.
    particle->setAutoRemoveOnFinish(false);
    if (red) {
        const engine::Color4F redColour(1.0f, 0.0f, 0.0f, 1.0f);
        const engine::Color4F variance(0.0f, 0.1f, 0.1f, 0.2f);
        particle->setStartColor(redColour);
        particle->setEndColor(redColour);
        particle->setStartColorVar(variance);
        particle->setEndColorVar(variance);
    }
    particle->setPosition(from);
    node->addChild(particle, kZOrder);
    // The particle takes 1.2 s from start to removal. If the sequence is stopped before the move
    // ends, as when the node is removed early, onArrive does not run.
    particle->runAction(
        engine::Sequence::create(engine::MoveTo::create(0.8f, to), engine::CallFunc::create([onArrive] {
                                     if (onArrive) onArrive();
                                 }),
                                 engine::DelayTime::create(0.4f), engine::RemoveSelf::create()));
    playToastSound("sound/Particle.mp3");
    return particle;
}

// --- Banner ----------------------------------------------------------------------------------

void Toast::showBallTypeSelect(Node* node, bool solids) {
    if (!node) return;
    engine::Widget* text = makeBitmapText(solids ? kSolidsText : kStripesText, kToastFont);
    engine::Sprite* picture =
        engine::Sprite::create(solids ? "pic/ball/ball_solids.png" : "pic/ball/ball_stripes.png");
    const engine::Size textSize = text->getContentSize();
    const engine::Size pictureSize = picture ? picture->getContentSize() : engine::Size();
    if (picture) {
        Config::setBallThumbProgram(picture);
        picture->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }

    // The 125 is 50 left of the text, 25 between text and picture and 50 right. A 200 x 40 text
    // and a 50 x 50 picture give a 375 x 140 box, with the text centred at x = 150 and the picture
    // at x = 300.
    const engine::Size b(textSize.width + pictureSize.width + 125.0f,
                         textSize.height + pictureSize.height + 50.0f);
    engine::Layout* box = engine::Layout::create();
    box->setContentSize(b);
    box->setBackGroundImage(kBannerBox, engine::TextureResType::PLIST);
    box->setBackGroundImageScale9Enabled(true);
    box->setBackGroundImageCapInsets(engine::Rect(24, 24, 16, 16));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setTouchEnabled(false);
    box->setCascadeOpacityEnabled(true);
    text->setAnchorPoint(Vec2(0.5f, 0.5f));
    text->setPosition(textSize.width / 2 + 50.0f, b.height / 2);
    box->addChild(text);
    if (picture) {
        picture->setPosition(textSize.width + 75.0f + pictureSize.width / 2, b.height / 2);
        box->addChild(picture);
    }
    const engine::Size size = node->getContentSize();
    box->setPosition(size.width / 2, size.height / 2);
    node->addChild(box, kZOrder);
    box->setOpacity(0);
    // The banner is in none of the lists, so clear() does not stop it; it removes itself after 2.4
    // s.
    box->runAction(engine::Sequence::create(engine::FadeIn::create(0.3f), engine::DelayTime::create(1.5f),
                                            engine::FadeOut::create(0.6f), engine::RemoveSelf::create()));
}

// --- Clearing and queries --------------------------------------------------------------------

void Toast::clear() {
    State& s = state();
    // Take the lists first: a node stopped here may be the one whose callback called clear().
    std::vector<RefPtr<Node>> prompts = std::move(s.prompts);
    std::vector<SideEntry> toasts = std::move(s.toasts);
    s.prompts.clear();
    s.toasts.clear();
    for (const RefPtr<Node>& prompt : prompts) {
        // The local lists die when clear() returns, which may be inside an action of one of these
        // nodes; the pool keeps that node alive until the action has unwound.
        releaseLater(prompt);
        // A prompt is removed from whatever parent it has, even one off the running scene, whereas
        // a side toast found elsewhere is just forgotten.
        if (prompt->getParent()) {
            prompt->stopAllActions();
            prompt->removeFromParent();
        }
    }
    for (const SideEntry& entry : toasts) {
        releaseLater(entry.node);
        if (onRunningScene(entry.node.get())) {
            entry.node->stopAllActions();
            entry.node->removeFromParent();
        }
    }
}

std::vector<int> Toast::getSideToastSlots() {
    // Slots come in the order the toasts were shown, not sorted: 1, 2, 0 is possible once slot 0
    // has been reused.
    dropStale(state().toasts);
    std::vector<int> slots;
    for (const SideEntry& e : state().toasts) slots.push_back(e.slot);
    return slots;
}

std::vector<int> Toast::getCentreToastSlots() {
    dropStale(state().centreSlots);
    std::vector<int> slots;
    for (const SlotEntry& e : state().centreSlots) slots.push_back(e.slot);
    return slots;
}

std::vector<int> Toast::getServiceToastSlots() {
    dropStale(state().serviceSlots);
    std::vector<int> slots;
    for (const SlotEntry& e : state().serviceSlots) slots.push_back(e.slot);
    return slots;
}

float Toast::sideToastArrivalTime() {
    dropStale(state().toasts);
    float latest = 0.0f;
    for (const SideEntry& e : state().toasts) {
        const auto* run =
            dynamic_cast<const engine::ActionInterval*>(e.node->getActionByTag(kSideToastRunTag));
        // The largest remaining time counts, not the sum: toasts 0.1 s and 0.25 s into their slide
        // give 0.2 s. Past 0.3 s the difference is negative and max() keeps the earlier value. A
        // toast without the tagged run is skipped.
        if (run) latest = std::max(latest, kSideToastSlideTime - run->getElapsed());
    }
    return latest;
}

std::vector<Node*> Toast::getPrompts() {
    dropStalePrompts();
    std::vector<Node*> nodes;
    for (const RefPtr<Node>& p : state().prompts) nodes.push_back(p.get());
    return nodes;
}
