#include "engine/ui/ListView.h"

#include <algorithm>

namespace engine {

ListView* ListView::create() { return finishCreate(new ListView()); }

bool ListView::init() {
    if (!Layout::init())
        return false;
    setTouchEnabled(true);
    setClippingEnabled(true);
    return true;
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, static_cast<ssize_t>(_items.size())); }

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!item || item->getParent())
        return;
    index = std::clamp<ssize_t>(index, 0, static_cast<ssize_t>(_items.size()));
    _items.insert(_items.begin() + index, item);
    addChild(item);
    refreshView();
}

void ListView::removeItem(ssize_t index) {
    if (index < 0 || index >= static_cast<ssize_t>(_items.size()))
        return;
    Widget* item = _items[index];
    _items.erase(_items.begin() + index);
    removeChild(item);
    refreshView();
}

void ListView::removeLastItem() { removeItem(static_cast<ssize_t>(_items.size()) - 1); }

void ListView::removeAllItems() {
    for (Widget* item : _items)
        removeChild(item);
    _items.clear();
    _scrollY = 0;
}

Widget* ListView::getItem(ssize_t index) const {
    return index >= 0 && index < static_cast<ssize_t>(_items.size()) ? _items[index] : nullptr;
}

ssize_t ListView::getIndex(const Widget* item) const {
    auto it = std::find(_items.begin(), _items.end(), item);
    return it == _items.end() ? -1 : it - _items.begin();
}

void ListView::setItemsMargin(float margin) {
    _margin = margin;
    refreshView();
}

float ListView::contentHeight() const {
    float height = 0;
    for (const Widget* item : _items)
        height += item->getContentSize().height * item->getScaleY();
    if (_items.size() > 1)
        height += _margin * static_cast<float>(_items.size() - 1);
    return height;
}

float ListView::getMaxScrollOffset() const { return std::max(0.0f, contentHeight() - getContentSize().height); }

void ListView::setScrollOffset(float offset) {
    _scrollY = std::clamp(offset, 0.0f, getMaxScrollOffset());
    refreshView();
}

void ListView::refreshView() {
    _scrollY = std::clamp(_scrollY, 0.0f, getMaxScrollOffset());
    float top = getContentSize().height + _scrollY;
    for (Widget* item : _items) {
        const Size size(item->getContentSize().width * item->getScaleX(), item->getContentSize().height * item->getScaleY());
        const Vec2& anchor = item->getAnchorPoint();
        item->setPosition(Vec2(size.width * anchor.x, top - size.height * (1.0f - anchor.y)));
        top -= size.height + _margin;
    }
}

bool ListView::onTouchBegan(const Vec2& worldPoint) {
    // An item that lets the touch through already reported it to us.
    if (_drag.isTracking())
        return false;
    return Layout::onTouchBegan(worldPoint);
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) {
    switch (event) {
    case TouchEventType::BEGAN:
        if (_drag.begin(sender, worldPoint))
            _dragStartY = _scrollY;
        break;
    case TouchEventType::MOVED:
        if (!_drag.isTracking())
            break;
        _drag.move(worldPoint);
        if (_drag.isDragging()) {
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

void ListView::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) {
    // Items wholly outside the view are not drawn (the renderer has no clip rectangle).
    const float height = getContentSize().height;
    std::vector<Widget*> hidden;
    for (Widget* item : _items) {
        const Rect box = item->getBoundingBox();
        if (item->isVisible() && (box.getMinY() >= height || box.getMaxY() <= 0)) {
            item->setVisible(false);
            hidden.push_back(item);
        }
    }
    Layout::visit(renderer, parentTransform, flags);
    for (Widget* item : hidden)
        item->setVisible(true);
}

} // namespace engine
