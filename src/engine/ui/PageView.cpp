/*
 * Lays pages out as a horizontal strip and moves it by one offset, _scrollX, which layoutPages
 * turns into page positions. That offset is changed by jumps, by drags and by the timed turn that
 * scrollToPage starts and step advances. The current index is set to the target when a turn
 * begins, not when it ends.
 */
#include "engine/ui/PageView.h"

#include <algorithm>

namespace engine {

namespace {
constexpr const char* kScrollKey = "pageViewTurn";
}  // namespace

PageView* PageView::create() {
    return finishCreate(new PageView());
}

void PageView::addPage(Widget* page) {
    insertPage(page, static_cast<int>(_entries.size()));
}

void PageView::insertPage(Widget* page, int index) {
    if (insertEntry(page, index)) layoutPages();
}

void PageView::removePageAtIndex(int index) {
    if (!removeEntry(index)) return;
    // The jump also stops a running turn and lays the remaining pages out again.
    setCurrentPageIndex(std::min<ssize_t>(_current, static_cast<ssize_t>(_entries.size()) - 1));
}

void PageView::removeAllPages() {
    removeAllEntries();
    setCurrentPageIndex(0);
}

void PageView::setCurrentPageIndex(ssize_t index) {
    const ssize_t last = static_cast<ssize_t>(_entries.size()) - 1;
    // The outer maximum matters for an empty view, where the last index is -1: the current index
    // then becomes 0.
    _current = std::max<ssize_t>(0, std::min(index, last));
    _animating = false;
    unschedule(kScrollKey);
    _scrollX = static_cast<float>(_current) * getContentSize().width;
    layoutPages();
}

void PageView::scrollToPage(ssize_t index) {
    const ssize_t last = static_cast<ssize_t>(_entries.size()) - 1;
    _current = std::max<ssize_t>(0, std::min(index, last));
    // A turn starts from wherever the strip stands, so it continues smoothly from a drag.
    _animFrom = _scrollX;
    _animTime = 0;
    _animating = true;
    schedule([this](float dt) { step(dt); }, kScrollKey);
}

void PageView::step(float dt) {
    _animTime += dt;
    const float t = std::min(1.0f, _animTime / kTurnTime);
    // Eases out, fast first and slow at the end. After 0.15 of the 0.3 seconds t is 0.5 and eased
    // is 0.75, so a turn from 0 to 600 is already at 450.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    // Worked out anew at each step, so a view resized during a turn still ends on the page's new
    // position.
    const float target = static_cast<float>(_current) * getContentSize().width;
    _scrollX = _animFrom + (target - _animFrom) * eased;
    layoutPages();
    if (t >= 1.0f) finishTurn();
}

void PageView::finishTurn() {
    // The turn is closed before the handler runs, so a handler that calls scrollToPage starts a
    // new turn which is not cancelled here.
    _animating = false;
    unschedule(kScrollKey);
    // Holds a reference during the call, as the handler may drop the last other one.
    retain();
    if (_pageCallback) _pageCallback(this, EventType::TURNING);
    release();
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) {
    switch (event) {
        case TouchEventType::BEGAN:
            if (_drag.begin(sender, worldPoint)) {
                if (_animating) {
                    _animating = false;
                    unschedule(kScrollKey);
                }
                _dragStartX = _scrollX;
            }
            break;
        case TouchEventType::MOVED:
            if (!_drag.isTracking()) break;
            _drag.move(worldPoint);
            if (_drag.isDragging()) {
                const float dx = convertToNodeSpace(worldPoint).x - convertToNodeSpace(_drag.getStart()).x;
                // A finger moving right lowers the offset, which moves the strip right. There is
                // no clamping here, so the strip can be pulled past the first or last page until
                // release.
                _scrollX = _dragStartX - dx;
                layoutPages();
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED: {
            if (!_drag.isTracking()) break;
            // Read before end() is called, which closes the drag.
            const bool dragged = _drag.isDragging();
            _drag.end();
            if (!dragged) break;
            const float width = getContentSize().width;
            const float moved = _scrollX - static_cast<float>(_current) * width;
            ssize_t target = _current;
            // With a width of 600 the limit is 100. From page 1, at offset 600, releasing at 710
            // turns to page 2, while releasing at 690 springs back to page 1. At either end
            // scrollToPage clamps the target, so the strip springs back there too.
            if (moved > width / 6)
                target = _current + 1;
            else if (moved < -width / 6)
                target = _current - 1;
            scrollToPage(target);
            break;
        }
    }
}

void PageView::setContentSize(const Size& size) {
    Layout::setContentSize(size);
    // The offset is in pixels, so it must follow the new width to keep the current page in view.
    _scrollX = static_cast<float>(_current) * size.width;
    layoutPages();
}

void PageView::layoutPages() {
    const Size size = getContentSize();
    for (size_t i = 0; i < _entries.size(); ++i) {
        Widget* page = _entries[i];
        page->setContentSize(size);
        page->setAnchorPoint(Vec2(0, 0));
        // With a width of 600 and an offset of 600, page 1 is at x 0 and page 2 at x 600, just out
        // of view.
        page->setPosition(Vec2(static_cast<float>(i) * size.width - _scrollX, 0));
    }
}

bool PageView::isOutsideView(const Widget& page) const {
    const float width = getContentSize().width;
    const float x = page.getPositionX();
    // The view's width serves as the page's width too, since layoutPages gives pages the view's
    // size.
    return x >= width || x + width <= 0;
}

}  // namespace engine
