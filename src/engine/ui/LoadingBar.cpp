/*
 * Shows part of a picture held in a child widget, cut to the current percentage. Changes of
 * picture, size, percentage or direction all end in updateBar, which passes the state on to that
 * child.
 */
#include "engine/ui/LoadingBar.h"

#include <cmath>

namespace engine {

LoadingBar* LoadingBar::create() {
    return finishCreate(new LoadingBar());
}

LoadingBar* LoadingBar::create(const std::string& name, TextureResType type, float percent) {
    LoadingBar* bar = finishCreate(new LoadingBar());
    if (bar) {
        bar->loadTexture(name, type);
        bar->setPercent(percent);
    }
    return bar;
}

bool LoadingBar::init() {
    if (!Widget::init()) return false;
    _bar = WidgetImage::create();
    addChild(_bar, -1);
    updateBar();
    return true;
}

void LoadingBar::loadTexture(const std::string& name, TextureResType type) {
    // The bar's size is read before loading. It is kept only when it is nonzero and nine-slice
    // scaling is on; otherwise the bar takes the picture's original size.
    const Size kept = getContentSize();
    _bar->setContentSize(Size::ZERO);
    _bar->load(name, type);
    // Calling the base version bypasses the override below, so updateBar runs once, on the next
    // line.
    Widget::setContentSize(kept == Size::ZERO || !_bar->isScale9Enabled() ? _bar->getOriginalSize() : kept);
    updateBar();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    _bar->setScale9Enabled(enabled);
    updateBar();
}

void LoadingBar::setPercent(float percent) {
    _percent = std::isnan(percent) ? 0.0f : std::fmin(100.0f, std::fmax(0.0f, percent));
    updateBar();
}

void LoadingBar::setDirection(Direction direction) {
    _direction = direction;
    updateBar();
}

void LoadingBar::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    updateBar();
}

void LoadingBar::updateBar() {
    // setContentSize can arrive before init has created the child.
    if (!_bar) return;
    _bar->setContentSize(getContentSize());
    // A percentage of 37.5 becomes the fraction 0.375, and the flag says whether the part shown
    // starts at the left edge.
    _bar->setHorizontalFraction(_percent / 100.0f, _direction == Direction::LEFT);
}

}  // namespace engine
