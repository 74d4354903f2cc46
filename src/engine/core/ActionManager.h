#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// ActionManager steps every running action once per frame.
//
// It retains each action and its target node while the action runs, and releases both when the
// action ends or is removed. Targets are stepped in the order their first action arrived, the
// actions of a target in the order they were added. Actions added during a step begin with the
// next update; removals during a step take effect at once, and what they release is freed after
// the step. Main thread only.
class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts action on target (both non-null; an action already running is ignored). paused
    // starts it frozen when the target is not yet known.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();

    // Lookups.
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // Steps every action of every unpaused target by dt and retires finished ones.
    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<Action*> actions;
        bool paused = false;
        bool removed = false;
    };

    Entry* findEntry(const Node* target) const;
    void dropAction(Entry& entry, size_t index);
    void dropEntryIfEmpty(Entry& entry);
    void compact();
    void flushReleases();

    std::vector<Entry*> _entries;
    std::unordered_map<const Node*, Entry*> _byTarget;
    std::vector<Action*> _pendingActionReleases;
    std::vector<Node*> _pendingTargetReleases;
    bool _updating = false;
};

}  // namespace engine
