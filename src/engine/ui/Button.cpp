/*
 * Builds a button from one content node holding three pictures and a title, and keeps their size
 * and visibility in step with the widget. Loading a picture, switching scale9 and setting the size
 * all run layoutChildren, which hands the button's size down to the content node and pictures.
 * Loads and press changes run onPressStateChanged, which chooses the visible picture and the zoom.
 * The children are created in init, so the loaders and title setters need a button whose init has
 * succeeded.
 */
#include "engine/ui/Button.h"

#include "engine/ui/LabelFont.h"
#include "engine/ui/TextLabel.h"

namespace engine {

Button* Button::create() {
    return finishCreate(new Button());
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    Button* button = finishCreate(new Button());
    if (button) button->loadTextures(normal, pressed, disabled, type);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    _content = Node::create();
    _content->setAnchorPoint(Vec2(0.5f, 0.5f));
    _content->setCascadeOpacityEnabled(true);
    _content->setCascadeColorEnabled(true);
    addChild(_content);
    _normal = WidgetImage::create();
    _pressed = WidgetImage::create();
    _disabled = WidgetImage::create();
    // The title starts without a font; setTitleText fetches one when the first non-empty text
    // arrives.
    _title = TextLabel::create(nullptr);
    _content->addChild(_normal);
    _content->addChild(_pressed);
    _content->addChild(_disabled);
    _content->addChild(_title, 1);
    setTouchEnabled(true);
    onPressStateChanged();
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadPicture(WidgetImage* image, const std::string& name, TextureResType type) {
    image->setContentSize(Size::ZERO);
    image->load(name, type);
    // Without scale9 the normal picture decides the button's size; other pictures follow it.
    if (image == _normal && !_scale9) Widget::setContentSize(_normal->getOriginalSize());
    // The base setContentSize skips this class's override, so the layout has to run here. It also
    // gives the picture that was set to zero size above the button's size again.
    layoutChildren();
    // Whether a picture exists decides the fallback and the zoom, so a load can change what is
    // visible without any touch.
    onPressStateChanged();
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    loadPicture(_normal, name, type);
}
void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    loadPicture(_pressed, name, type);
}
void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    loadPicture(_disabled, name, type);
}
const std::string& Button::getNormalFile() const {
    return _normal->getPictureName();
}
const std::string& Button::getPressedFile() const {
    return _pressed->getPictureName();
}
const std::string& Button::getDisabledFile() const {
    return _disabled->getPictureName();
}

void Button::setScale9Enabled(bool enabled) {
    _scale9 = enabled;
    for (WidgetImage* image : {_normal, _pressed, _disabled}) image->setScale9Enabled(enabled);
    layoutChildren();
}

void Button::setCapInsets(const Rect& insets) {
    for (WidgetImage* image : {_normal, _pressed, _disabled}) image->setCapInsets(insets);
}

void Button::setTitleText(const std::string& text) {
    if (!_title->getFont() && !text.empty()) reloadTitleFont();
    _title->setString(text);
}

const std::string& Button::getTitleText() const {
    return _title->getString();
}

void Button::setTitleFontName(const std::string& ttfFile) {
    _titleFont = ttfFile;
    reloadTitleFont();
}

void Button::setTitleFontSize(float size) {
    // A size of zero or less is ignored and the last valid size stays in use.
    if (size > 0) _titleFontSize = size;
    reloadTitleFont();
}

void Button::setTitleColor(const Color3B& color) {
    _title->setColor(color);
}

void Button::reloadTitleFont() {
    // The font comes from LabelFont's cache, which owns it for the whole run, so nothing is
    // released here. A font that cannot be loaded comes back as null.
    _title->setFont(LabelFont::getTrueTypeFont(_titleFont, _titleFontSize));
}

float Button::getRendererScale() const {
    return _content->getScaleX();
}

void Button::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    layoutChildren();
}

void Button::layoutChildren() {
    const Size size = getContentSize();
    _content->setContentSize(size);
    // The content node has the button's size and sits at its centre, so the title's centre is the
    // same point in its space: (50, 20) for a 100 by 40 button.
    _content->setPosition(Vec2(size.width / 2, size.height / 2));
    for (WidgetImage* image : {_normal, _pressed, _disabled}) image->setContentSize(size);
    _title->setPosition(Vec2(size.width / 2, size.height / 2));
}

void Button::onPressStateChanged() {
    // Covers calls that arrive before init has created the pictures.
    if (!_normal) return;
    // Not being bright wins over being highlighted, so a dimmed button never takes the pressed
    // state.
    if (!isBright())
        _shown = State::DISABLED;
    else if (isHighlighted())
        _shown = State::PRESSED;
    else
        _shown = State::NORMAL;
    // _shown records the state even when its picture is missing: PRESSED without a pressed picture
    // still leaves the normal one visible.
    const bool pressedShown = _shown == State::PRESSED && _pressed->hasPicture();
    const bool disabledShown = _shown == State::DISABLED && _disabled->hasPicture();
    _pressed->setVisible(pressedShown);
    _disabled->setVisible(disabledShown);
    _normal->setVisible(!pressedShown && !disabledShown);
    const bool zoom = _shown == State::PRESSED && !_pressed->hasPicture() && _zoomOnPress;
    // Scaling the content node leaves the button's own scale and content size alone. With a zoom
    // scale of 0.1 the content grows to 1.1, and any other state sets it back to 1.
    _content->setScale(zoom ? 1.0f + _zoomScale : 1.0f);
}

}  // namespace engine
