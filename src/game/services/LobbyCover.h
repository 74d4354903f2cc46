#pragma once

#include <functional>

#include "engine/ui/Layout.h"

namespace engine {
class Node;
}

// LobbyCover is the full-screen veil under every lobby panel (matching, nickname, shop, ...):
// black at alpha 150, it swallows every touch so nothing beneath reacts. At most one exists in
// the process: open() first closes the panel of the one already up (through its close action,
// or by removing it). The process-wide pointer and close action are cleared when the cover
// leaves its scene, so a scene replaced under an open panel leaves nothing dangling.
//
// Ownership: the cover belongs to the node tree (its parent); current() is a weak view of it.
// Main thread only.
class LobbyCover : public engine::Layout {
public:
    using Action = std::function<void()>;

    static constexpr int kZOrder = 65535;
    static constexpr int kOpacity = 150;

    // Opens a new cover on node's parent (or on node when it has none) with closeFunc (may be
    // empty: then nothing but the panel itself can close it). Returns the cover, or null.
    static LobbyCover* open(engine::Node* node, Action closeFunc);
    // The open cover, or null.
    static LobbyCover* current();
    // How to close the open panel; empty when none is open or it has no close action.
    static const Action& closeFunc();
    // Removes the open cover (with cleanup); nothing when none is open.
    static void remove();

    void onExit() override;

protected:
    LobbyCover() = default;
    bool init() override;
};
