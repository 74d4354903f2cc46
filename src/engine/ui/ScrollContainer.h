#pragma once

#include <sys/types.h>

#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollDrag.h"

namespace engine {

// ScrollContainer is what list and page views share: a clipped, touch-enabled layout whose
// entries (item or page widgets, children of the container) scroll by dragging, also when the
// drag starts on a button inside an entry. Entries partly outside are cut at the view's edge
// (Layout's clipping); entries wholly outside are left out of the frame, so they cost nothing. Subclasses
// place the entries, follow the drag in interceptTouchEvent and say which entries lie outside. Main thread
// only.
class ScrollContainer : public Layout {
public:
    bool init() override;

    // An entry that lets the touch through has already reported it to the container.
    bool onTouchBegan(const Vec2& worldPoint) override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) override;

protected:
    ScrollContainer() = default;

    // Entries, in order. insertEntry adds entry as a child at index (clamped); false, with
    // nothing done, for null or a widget that has a parent. removeEntry detaches the entry at
    // index; false when there is none. The container keeps no reference beyond its children.
    bool insertEntry(Widget* entry, ssize_t index);
    bool removeEntry(ssize_t index);
    void removeAllEntries();

    // Whether entry lies wholly outside the view, at its current place.
    virtual bool isOutsideView(const Widget& entry) const = 0;

    std::vector<Widget*> _entries;
    ScrollDrag _drag;

private:
    // Entries hidden for the current visit; kept between frames so visiting does not allocate.
    std::vector<Widget*> _hidden;
};

}  // namespace engine
