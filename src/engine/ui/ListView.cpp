/*
 * Stacks the items downwards from the view's top edge and shifts the stack up by the scroll
 * offset. Changes to items, margin, size or offset end in refreshView, which clamps the offset and
 * then repositions the items. Dragging goes through setScrollOffset too, so it obeys the same
 * limits.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

namespace engine {

ListView* ListView::create() {
    return finishCreate(new ListView());
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, static_cast<ssize_t>(_entries.size()));
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    // When the insertion is refused, the layout is left as it is.
    if (insertEntry(item, index)) refreshView();
}

void ListView::removeItem(ssize_t index) {
    if (removeEntry(index)) refreshView();
}

void ListView::removeLastItem() {
    removeItem(static_cast<ssize_t>(_entries.size()) - 1);
}

void ListView::removeAllItems() {
    removeAllEntries();
    _scrollY = 0;
}

Widget* ListView::getItem(ssize_t index) const {
    return index >= 0 && index < static_cast<ssize_t>(_entries.size()) ? _entries[index] : nullptr;
}

ssize_t ListView::getIndex(const Widget* item) const {
    auto it = std::find(_entries.begin(), _entries.end(), item);
    // Compares pointers, and gives -1 for a widget that is not in the list.
    return it == _entries.end() ? -1 : it - _entries.begin();
}

void ListView::setItemsMargin(float margin) {
    _margin = margin;
    refreshView();
}

float ListView::contentHeight() const {
    float height = 0;
    for (const Widget* item : _entries) height += item->getContentSize().height * item->getScaleY();
    // Margins lie between items, not around them: three items of height 100 with margin 10 make
    // 320.
    if (_entries.size() > 1) height += _margin * static_cast<float>(_entries.size() - 1);
    return height;
}

float ListView::getMaxScrollOffset() const {
    // The floor of 0 covers lists shorter than the view. It also keeps the clamp bounds in order,
    // which std::clamp requires.
    return std::max(0.0f, contentHeight() - getContentSize().height);
}

void ListView::setScrollOffset(float offset) {
    _scrollY = std::clamp(offset, 0.0f, getMaxScrollOffset());
    refreshView();
}

void ListView::refreshView() {
    // The limit may have shrunk since the last call, for example after a removal, so the old
    // offset is clamped before use.
    _scrollY = std::clamp(_scrollY, 0.0f, getMaxScrollOffset());
    // The y axis points up. In a view 200 high scrolled by 30, the first item's top edge is at
    // 230, which is 30 above the view.
    float top = getContentSize().height + _scrollY;
    for (Widget* item : _entries) {
        const Size size(item->getContentSize().width * item->getScaleX(),
                        item->getContentSize().height * item->getScaleY());
        const Vec2& anchor = item->getAnchorPoint();
        // The position is that of the anchor point. With the top at 200, an item 100 high with
        // anchor y 0.5 is placed at y 150.
        item->setPosition(Vec2(size.width * anchor.x, top - size.height * (1.0f - anchor.y)));
        top -= size.height + _margin;
    }
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) {
    switch (event) {
        case TouchEventType::BEGAN:
            if (_drag.begin(sender, worldPoint)) _dragStartY = _scrollY;
            break;
        case TouchEventType::MOVED:
            if (!_drag.isTracking()) break;
            _drag.move(worldPoint);
            if (_drag.isDragging()) {
                // Both points are converted to the view's own space, so the distance is in the
                // same units as the offset. It is measured from the start of the drag instead of
                // being summed up move by move.
                const float dy = convertToNodeSpace(worldPoint).y - convertToNodeSpace(_drag.getStart()).y;
                setScrollOffset(_dragStartY + dy);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _drag.end();
            break;
    }
}

void ListView::setContentSize(const Size& size) {
    Layout::setContentSize(size);
    refreshView();
}

bool ListView::isOutsideView(const Widget& item) const {
    const Rect box = item.getBoundingBox();
    // An item that merely touches an edge counts as outside.
    return box.getMinY() >= getContentSize().height || box.getMaxY() <= 0;
}

}  // namespace engine
