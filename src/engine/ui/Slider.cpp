/*
 * Draws a slider from five layered pictures and turns touch positions into a whole-number percent.
 * The touch handlers pass the world point through percentAt to setPercent, which clamps the value
 * and has layoutParts move the balls and refit the progress picture. A change made by touch is
 * then reported through send, while one made by code stays silent. The pressed and disabled looks
 * are only a matter of which ball picture is visible.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

Slider* Slider::create() {
    return finishCreate(new Slider());
}

bool Slider::init() {
    if (!Widget::init()) return false;
    _bar = WidgetImage::create();
    _progress = WidgetImage::create();
    _ball = WidgetImage::create();
    _ballPressed = WidgetImage::create();
    _ballDisabled = WidgetImage::create();
    addChild(_bar, -3);
    addChild(_progress, -2);
    // All three balls share a centred anchor and a z-order, so layoutParts can give them one
    // position and visibility alone tells them apart.
    for (WidgetImage* ball : {_ball, _ballPressed, _ballDisabled}) {
        ball->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(ball, -1);
    }
    setTouchEnabled(true);
    onPressStateChanged();
    return true;
}

void Slider::loadBarTexture(const std::string& name, TextureResType type) {
    // A scale-9 bar whose slider already has a size keeps that size; otherwise the slider takes
    // the new picture's own size.
    const bool sized = getContentSize() != Size::ZERO && _bar->isScale9Enabled();
    _bar->setContentSize(Size::ZERO);
    _bar->load(name, type);
    if (!sized) Widget::setContentSize(_bar->getOriginalSize());
    layoutParts();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType type) {
    _progress->load(name, type);
    layoutParts();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type) {
    _ball->load(normal, type);
    _ballPressed->load(pressed, type);
    _ballDisabled->load(disabled, type);
    layoutParts();
    // The choice of visible ball depends on which pictures exist, and that may just have changed.
    onPressStateChanged();
}

void Slider::setScale9Enabled(bool enabled) {
    _bar->setScale9Enabled(enabled);
    _progress->setScale9Enabled(enabled);
    layoutParts();
}

void Slider::setCapInsets(const Rect& insets) {
    _bar->setCapInsets(insets);
    _progress->setCapInsets(insets);
}

void Slider::setPercent(int percent) {
    _percent = std::clamp(percent, 0, _maxPercent);
    layoutParts();
}

void Slider::setMaxPercent(int maxPercent) {
    // At least 1, because layoutParts divides by it.
    _maxPercent = std::max(1, maxPercent);
    // Clamps the current value again: 80 becomes 50 when the maximum drops to 50.
    setPercent(_percent);
}

void Slider::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    layoutParts();
}

// A point 150 units along a bar 200 wide is 0.75 of the way, so 75 of 100; with a maximum of 10
// that is 7.5, which lround makes 8. Points past either end give 0 or the maximum.
int Slider::percentAt(const Vec2& worldPoint) const {
    const float width = getContentSize().width;
    if (width <= 0) return 0;
    const float fraction = std::clamp(convertToNodeSpace(worldPoint).x / width, 0.0f, 1.0f);
    return static_cast<int>(std::lround(fraction * _maxPercent));
}

// Movement that stays within one rounded step changes nothing and sends no event.
void Slider::setPercentFromTouch(const Vec2& worldPoint) {
    const int percent = percentAt(worldPoint);
    if (percent == _percent) return;
    setPercent(percent);
    send(EventType::ON_PERCENTAGE_CHANGED);
}

bool Slider::onTouchBegan(const Vec2& worldPoint) {
    if (!Widget::onTouchBegan(worldPoint)) return false;
    send(EventType::ON_SLIDEBALL_DOWN);
    setPercentFromTouch(worldPoint);
    return true;
}

void Slider::onTouchMoved(const Vec2& worldPoint) {
    // The ball follows the finger even off the bar, as sliders do.
    setPercentFromTouch(worldPoint);
    Widget::onTouchMoved(worldPoint);
}

void Slider::onTouchEnded(const Vec2& worldPoint) {
    Widget::onTouchEnded(worldPoint);
    send(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(const Vec2& worldPoint) {
    Widget::onTouchCancelled(worldPoint);
    send(EventType::ON_SLIDEBALL_CANCEL);
}

// The extra reference keeps the slider alive until the handler returns, even if the handler drops
// the last other one. The release must stay last, as it may delete the slider.
void Slider::send(EventType type) {
    retain();
    if (_sliderCallback) _sliderCallback(this, type);
    release();
}

void Slider::layoutParts() {
    // setContentSize can lead here before init has created the pictures.
    if (!_bar) return;
    const Size size = getContentSize();
    _bar->setContentSize(size);
    _progress->setContentSize(size);
    _progress->setHorizontalFraction(static_cast<float>(_percent) / _maxPercent, true);
    // The width is multiplied first, so the arithmetic is in floats: 25 of 100 on a bar 200 wide
    // gives x = 50.
    const Vec2 ballPosition(size.width * _percent / _maxPercent, size.height / 2);
    for (WidgetImage* ball : {_ball, _ballPressed, _ballDisabled}) ball->setPosition(ballPosition);
}

void Slider::onPressStateChanged() {
    if (!_ball) return;
    // A state without its own picture falls back to the normal ball. Pressed needs a bright widget
    // and disabled a dimmed one, so exactly one ball is visible.
    const bool pressed = isBright() && isHighlighted() && _ballPressed->hasPicture();
    const bool disabled = !isBright() && _ballDisabled->hasPicture();
    _ballPressed->setVisible(pressed);
    _ballDisabled->setVisible(disabled);
    _ball->setVisible(!pressed && !disabled);
}

}  // namespace engine
