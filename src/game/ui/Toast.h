#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"

namespace engine {
class Node;
}

// Toast shows short messages over the running scene:
// - side toasts of a match: slide up from the bottom left, stay 2 s, slide back;
// - centre toasts and service toasts: fade in over the centre of the screen, stack upwards, fade;
// - score prompts: a number or word that pops up, rises and fades, optionally sending a particle
//   to a target such as a score label;
// - the ball-group banner ("You are Solids" / "You are Stripes") in the middle of the table.
//
// Several messages of one kind may show at once; each takes the lowest free stacking slot. The
// lists of what is showing hold retained references, and an entry whose node has left the running
// scene (a scene change, a removed parent) is dropped before any slot is chosen and by clear(), so
// nothing here ever touches a node that died with its scene. The match scene calls clear() when a
// game restarts, ends or the scene exits.
//
// A class of static members; everything here belongs to the main thread.
class Toast {
public:
    using Callback = std::function<void()>;

    // Messages. Each does nothing when no scene is running (and then takes no slot).
    // Side toast of a match in the bitmap font with the caller's colour. `node` is not used: the
    // toast goes to the running scene.
    static void showToast(engine::Node* node, const std::string& text, const engine::Color3B& colour);
    // Centre toast: shows for 3 s.
    static void showToast(const std::string& text);
    // Service toast (Tool::ShowToast): shows for `seconds` (negative counts as 0) above the others.
    static void showServiceToast(const std::string& text, float seconds);

    // Score prompts.
    // A prompt on `node` (retained by it); `target` is a position in node's space; `onDone` runs
    // when the prompt has faded; `onParticle` (may be empty: no particle) when the particle
    // arrives. Each prompt of a burst comes 0.5 s after and 60 units below the previous one. A
    // null node is ignored.
    static void showPrompt(engine::Node* node, const engine::Vec2& target, const std::string& text, bool red,
                           Callback onDone, Callback onParticle);
    // Runs fn as an action of `node` once the prompts now showing have had their turn: after
    // (prompts × 0.6 + 0.5) s. Nothing runs if the node leaves the scene first.
    static void runAfterPrompt(engine::Node* node, Callback fn);
    // The particle a prompt sends: from `from` to `to` (node space) in 0.8 s, then `onArrive`,
    // then it lingers 0.4 s. Returns the particle node (owned by `node`), null for a null node.
    static engine::Node* makeParticle(engine::Node* node, const engine::Vec2& from, const engine::Vec2& to,
                                      bool red, Callback onArrive);

    // The ball-group banner at the centre of `node`: fades in 0.3 s, stays 1.5 s, fades 0.6 s.
    static void showBallTypeSelect(engine::Node* node, bool solids);

    // Stops and removes every prompt and every side toast still on the running scene, and
    // forgets them all (their slots are free at once).
    static void clear();

    // What is showing, for tests and the match scene. Entries whose node left the running scene
    // are dropped first.
    static std::vector<int> getSideToastSlots();
    static std::vector<int> getCentreToastSlots();
    static std::vector<int> getServiceToastSlots();
    static std::vector<engine::Node*> getPrompts();
    // Seconds until every side toast now sliding in has reached its place; 0 when none is.
    static float sideToastArrivalTime();

    // Names and texts.
    static std::string sideToastName(int slot);    // "toast%d"
    static std::string centreToastName(int slot);  // "toast_%d" (centre and service toasts)
    static constexpr const char* kSolidsText = "You are Solids";
    static constexpr const char* kStripesText = "You are Stripes";
    static constexpr int kZOrder = 22;
    static constexpr int kServiceZOrder = 65535;
    static constexpr float kSideToastSlideTime = 0.3f;
};
