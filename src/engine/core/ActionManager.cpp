/*
 * Keeps one entry per target node, holding the actions that run on it, and steps them from
 * update(). Additions append to the lists and removals only empty a slot or flag an entry, so
 * loops by index stay valid while an action's step adds or removes others. compact() later deletes
 * the leftovers and flushReleases() gives up the references, both held back while _updating is
 * set.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = findEntry(target);
    if (!entry) {
        entry = new Entry();
        entry->target = target;
        entry->paused = paused;
        target->retain();
        _entries.push_back(entry);
        _byTarget[target] = entry;
    }
    // The search comes before retain(), so a repeated add takes no second reference and does not
    // restart the action.
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end()) return;
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::dropAction(Entry& entry, size_t index) {
    Action* action = entry.actions[index];
    if (!action) return;
    // The slot is emptied before stop(), so a removal made from inside stop() finds null here and
    // cannot release the action twice.
    entry.actions[index] = nullptr;
    action->stop();
    // During an update the action may be the one whose step() is still on the call stack, so its
    // release waits.
    if (_updating)
        _pendingActionReleases.push_back(action);
    else
        action->release();
}

void ActionManager::dropEntryIfEmpty(Entry& entry) {
    if (entry.removed) return;
    for (Action* a : entry.actions)
        if (a) return;
    entry.removed = true;
    _byTarget.erase(entry.target);
    _pendingTargetReleases.push_back(entry.target);
    // Outside an update this deletes the entry, so callers must not touch their reference after
    // the call.
    if (!_updating) {
        compact();
        flushReleases();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = findEntry(action->getOriginalTarget());
    if (!entry) return;
    auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it == entry->actions.end()) return;
    dropAction(*entry, static_cast<size_t>(it - entry->actions.begin()));
    dropEntryIfEmpty(*entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    // Untagged actions carry kInvalidTag, so searching for it would match them.
    if (tag == Action::kInvalidTag) return;
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        if (entry->actions[i] && entry->actions[i]->getTag() == tag) {
            dropAction(*entry, i);
            break;
        }
    }
    dropEntryIfEmpty(*entry);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (tag == Action::kInvalidTag) return;
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i)
        if (entry->actions[i] && entry->actions[i]->getTag() == tag) dropAction(*entry, i);
    dropEntryIfEmpty(*entry);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) dropAction(*entry, i);
    dropEntryIfEmpty(*entry);
}

void ActionManager::removeAllActions() {
    const bool wasUpdating = _updating;
    // Setting the flag defers deletion, so entries in the copied list stay valid even if stop()
    // calls back into the manager. The old value is restored below, which leaves cleanup to an
    // update already in progress.
    _updating = true;
    for (Entry* entry : std::vector<Entry*>(_entries)) {
        if (entry->removed) continue;
        for (size_t i = 0; i < entry->actions.size(); ++i) dropAction(*entry, i);
        dropEntryIfEmpty(*entry);
    }
    _updating = wasUpdating;
    if (!_updating) {
        compact();
        flushReleases();
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::kInvalidTag) return nullptr;
    Entry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (Action* a : entry->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = findEntry(target);
    if (!entry) return 0;
    return static_cast<size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                             [](const Action* a) { return a != nullptr; }));
}

void ActionManager::pauseTarget(Node* target) {
    // A target without actions has no entry, so a pause is not remembered for it.
    if (Entry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = findEntry(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::update(float dt) {
    if (_updating) return;
    _updating = true;
    // Entries and actions are only appended during the loop; removals leave null slots.
    const size_t entryCount = _entries.size();
    // An entry emptied mid-loop has left _byTarget, so a new action for its node gets a new entry
    // past entryCount and waits for the next update.
    for (size_t e = 0; e < entryCount; ++e) {
        Entry* entry = _entries[e];
        const size_t actionCount = entry->actions.size();
        for (size_t i = 0; i < actionCount && !entry->removed && !entry->paused; ++i) {
            Action* action = entry->actions[i];
            if (!action) continue;
            action->step(dt);
            // The step may have removed the action (or all of the target's).
            if (entry->actions[i] == action && action->isDone()) dropAction(*entry, i);
        }
        dropEntryIfEmpty(*entry);
    }
    _updating = false;
    // The flag is down and the lists are compact before releases run, since a destructor may call
    // back and remove actions at once.
    compact();
    flushReleases();
}

void ActionManager::compact() {
    for (Entry* entry : _entries)
        entry->actions.erase(std::remove(entry->actions.begin(), entry->actions.end(), nullptr),
                             entry->actions.end());
    auto removed = [](Entry* entry) {
        if (!entry->removed) return false;
        delete entry;
        return true;
    };
    // Deleting inside the predicate works because remove_if tests each element once; the survivors
    // keep their order, and so the stepping order.
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), removed), _entries.end());
}

void ActionManager::flushReleases() {
    // Releasing may run destructors that stop more actions; loop until nothing is left.
    while (!_pendingActionReleases.empty() || !_pendingTargetReleases.empty()) {
        std::vector<Action*> actions;
        // Swapping into locals lets a release append to the pending lists without disturbing the
        // loops below.
        actions.swap(_pendingActionReleases);
        std::vector<Node*> targets;
        targets.swap(_pendingTargetReleases);
        for (Action* a : actions) a->release();
        for (Node* n : targets) n->release();
    }
}

}  // namespace engine
