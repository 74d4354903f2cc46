/*
 * Keeps an ordered list of entries beside the node's children and hides those outside the view for
 * the length of one visit. The list holds plain pointers, so entries must come and go through the
 * methods here, or it no longer matches the children.
 */
#include "engine/ui/ScrollContainer.h"

#include <algorithm>

namespace engine {

bool ScrollContainer::init() {
    if (!Layout::init()) return false;
    setTouchEnabled(true);
    setClippingEnabled(true);
    return true;
}

bool ScrollContainer::onTouchBegan(const Vec2& worldPoint) {
    if (_drag.isTracking()) return false;
    return Layout::onTouchBegan(worldPoint);
}

void ScrollContainer::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) {
    _hidden.clear();
    for (Widget* entry : _entries) {
        // Entries already invisible are not recorded, so the restoring loop below does not reveal
        // them.
        if (entry->isVisible() && isOutsideView(*entry)) {
            entry->setVisible(false);
            _hidden.push_back(entry);
        }
    }
    Layout::visit(renderer, parentTransform, flags);
    for (Widget* entry : _hidden) entry->setVisible(true);
}

bool ScrollContainer::insertEntry(Widget* entry, ssize_t index) {
    if (!entry || entry->getParent()) return false;
    // With 3 entries, 10 becomes 3 (append) and -1 becomes 0.
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(_entries.size()));
    _entries.insert(_entries.begin() + index, entry);
    addChild(entry);
    return true;
}

bool ScrollContainer::removeEntry(ssize_t index) {
    if (index < 0 || index >= static_cast<ssize_t>(_entries.size())) return false;
    Widget* entry = _entries[index];
    _entries.erase(_entries.begin() + index);
    removeChild(entry);
    return true;
}

void ScrollContainer::removeAllEntries() {
    for (Widget* entry : _entries) removeChild(entry);
    _entries.clear();
}

}  // namespace engine
