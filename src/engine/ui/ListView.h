#pragma once

#include <vector>

#include "engine/ui/ScrollContainer.h"

namespace engine {

// ListView: a vertical list of item widgets stacked from the top, itemsMargin apart, scrolled
// by dragging (also when the drag starts on an item's button, whose press is then cancelled).
// The scroll offset is how far the list is scrolled down, from 0 (top item at the top) to the
// height by which the items exceed the view. Items are children of the view, so getChildByName
// finds them. refreshView lays the items out again after they changed size. Main thread only.
class ListView : public ScrollContainer {
public:
    static ListView* create();

    // Items; an item must not have a parent.
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    const std::vector<Widget*>& getItems() const { return _entries; }
    ssize_t getIndex(const Widget* item) const;

    void setItemsMargin(float margin);
    float getItemsMargin() const { return _margin; }
    void refreshView();

    // Scrolling.
    float getScrollOffset() const { return _scrollY; }
    void setScrollOffset(float offset);
    float getMaxScrollOffset() const;
    void jumpToTop() { setScrollOffset(0); }
    void jumpToBottom() { setScrollOffset(getMaxScrollOffset()); }

    void interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;

protected:
    ListView() = default;
    // Above the top or below the bottom edge.
    bool isOutsideView(const Widget& item) const override;

private:
    float contentHeight() const;

    float _margin = 0;
    float _scrollY = 0;
    float _dragStartY = 0;
};

}  // namespace engine
