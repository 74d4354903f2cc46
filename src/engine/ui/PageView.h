#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollContainer.h"

namespace engine {

// PageView: pages side by side, one page (the view's size) in view. Dragging sideways moves the
// pages with the finger; on release the view turns to the next or previous page when dragged
// more than a sixth of its width, else it springs back, in kTurnTime seconds. A drag that starts
// on a button inside a page still turns the page (the button's press is then cancelled).
// TURNING is reported when a turn (or spring-back) ends. Pages are children of the view, so
// getChildByName finds them. Main thread only.
class PageView : public ScrollContainer {
public:
    enum class EventType { TURNING };
    // The sender is the page view; the handler is kept by it.
    using PageViewCallback = std::function<void(Ref* sender, EventType type)>;
    static constexpr float kTurnTime = 0.3f;

    static PageView* create();

    // Pages. A page is resized to the view and placed by the view. It must not have a parent.
    void addPage(Widget* page);
    void insertPage(Widget* page, int index);
    void removePageAtIndex(int index);
    void removeAllPages();
    const std::vector<Widget*>& getPages() const { return _entries; }
    size_t getPageCount() const { return _entries.size(); }

    // Current page. scrollToPage animates (index clamped); setCurrentPageIndex jumps, silently.
    ssize_t getCurrentPageIndex() const { return _current; }
    void scrollToPage(ssize_t index);
    void setCurrentPageIndex(ssize_t index);
    bool isScrolling() const { return _animating; }
    void addEventListener(PageViewCallback callback) { _pageCallback = std::move(callback); }

    void interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;

protected:
    PageView() = default;
    // Left or right of the view.
    bool isOutsideView(const Widget& page) const override;

private:
    void layoutPages();
    void step(float dt);
    void finishTurn();

    PageViewCallback _pageCallback;
    ssize_t _current = 0;
    float _scrollX = 0;  // how far the strip of pages is moved left
    float _dragStartX = 0;
    float _animFrom = 0;
    float _animTime = 0;
    bool _animating = false;
};

}  // namespace engine
