#pragma once

#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollDrag.h"

namespace engine {

// ListView: a vertical list of item widgets stacked from the top, itemsMargin apart, scrolled
// by dragging (also when the drag starts on an item's button, whose press is then cancelled).
// The scroll offset is how far the list is scrolled down, from 0 (top item at the top) to the
// height by which the items exceed the view. Items are children of the view, so getChildByName
// finds them. refreshView lays the items out again after they changed size. Main thread only.
class ListView : public Layout {
public:
    static ListView* create();
    bool init() override;

    // Items; an item must not have a parent.
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    const std::vector<Widget*>& getItems() const { return _items; }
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

    bool onTouchBegan(const Vec2& worldPoint) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) override;

protected:
    ListView() = default;

private:
    float contentHeight() const;

    std::vector<Widget*> _items;
    ScrollDrag _drag;
    float _margin = 0;
    float _scrollY = 0;
    float _dragStartY = 0;
};

} // namespace engine
