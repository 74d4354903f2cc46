/*
 * Builds the windowless view, which keeps its constructor's frame size unless both the width and
 * height of the rect are positive.
 */
#include "engine/platform/HeadlessGLView.h"

namespace engine {

HeadlessGLView* HeadlessGLView::create(const std::string& name, const Rect& rect, float frameZoomFactor) {
    auto* view = new HeadlessGLView(name, frameZoomFactor);
    if (rect.size.width > 0.0f && rect.size.height > 0.0f)
        view->setFrameSize(rect.size.width, rect.size.height);
    view->autorelease();
    return view;
}

}  // namespace engine
