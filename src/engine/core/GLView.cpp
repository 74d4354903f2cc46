/*
 * Fits the requested design size into the window and maps points between the two. Either setter
 * stores its input and calls fit, which derives the scales, design size and viewport that both
 * conversions then read.
 */
#include "engine/core/GLView.h"

#include <algorithm>

namespace engine {

void GLView::setFrameSize(float width, float height) {
    // Written as a negation so that NaN is refused too; fit divides by scales made from these
    // sizes.
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    _frameSize = {width, height};
    fit();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    // Kept apart from the fitted size, so each resize starts again from the request.
    _requestedDesign = {width, height};
    _policy = policy;
    fit();
}

void GLView::fit() {
    const Size& frame = _frameSize;
    const Size& want = _requestedDesign;
    switch (_policy) {
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleX = _scaleY = frame.width / want.width;
            // A 1280x720 design in a 1920x1200 frame gets scale 1.5 and a design height of 800.
            _designSize = {want.width, frame.height / _scaleY};
            _viewport = {0.0f, 0.0f, frame.width, frame.height};
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY = frame.height / want.height;
            _designSize = {frame.width / _scaleX, want.height};
            _viewport = {0.0f, 0.0f, frame.width, frame.height};
            break;
        case ResolutionPolicy::SHOW_ALL: {
            // The smaller ratio keeps both sides inside: 1280x720 in 1920x1200 scales by 1.5 to
            // 1920x1080, leaving 60 pixels above and below.
            _scaleX = _scaleY = std::min(frame.width / want.width, frame.height / want.height);
            _designSize = want;
            const float w = want.width * _scaleX;
            const float h = want.height * _scaleY;
            _viewport = {(frame.width - w) * 0.5f, (frame.height - h) * 0.5f, w, h};
            break;
        }
    }
}

Size GLView::getVisibleSize() const {
    return _designSize;
}

// Every policy shows the design area from its corner: the fixed policies grow the design area
// to the window, letterboxing keeps it whole.
Vec2 GLView::getVisibleOrigin() const {
    return Vec2::ZERO;
}

Vec2 GLView::convertToDesign(const Vec2& windowPixel) const {
    // Window y runs down while the viewport's runs up, so flip before removing its offset.
    const float yUp = _frameSize.height - windowPixel.y;
    return {(windowPixel.x - _viewport.origin.x) / _scaleX, (yUp - _viewport.origin.y) / _scaleY};
}

Vec2 GLView::convertToWindow(const Vec2& designPoint) const {
    const float yUp = designPoint.y * _scaleY + _viewport.origin.y;
    return {designPoint.x * _scaleX + _viewport.origin.x, _frameSize.height - yUp};
}

}  // namespace engine
