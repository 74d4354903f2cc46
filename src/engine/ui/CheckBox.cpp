/*
 * Layers five pictures of one size and shows some of them according to the selected, bright and
 * highlighted flags. Touch releases, setSelected and loadTextures all end up in
 * onPressStateChanged, which works out every visibility afresh instead of adjusting the previous
 * one. The pictures are created in init, which must succeed before loadTextures is called.
 */
#include "engine/ui/CheckBox.h"

namespace engine {

CheckBox* CheckBox::create() {
    return finishCreate(new CheckBox());
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross, TextureResType type) {
    CheckBox* box = finishCreate(new CheckBox());
    if (box) box->loadTextures(background, "", cross, "", "", type);
    return box;
}

bool CheckBox::init() {
    if (!Widget::init()) return false;
    _background = WidgetImage::create();
    _backgroundSelected = WidgetImage::create();
    _backgroundDisabled = WidgetImage::create();
    _cross = WidgetImage::create();
    _crossDisabled = WidgetImage::create();
    // The parts get z orders -5 to -1 in list order, so both crosses lie above the three
    // backgrounds and children at 0 or higher lie above them all.
    int z = -5;
    for (WidgetImage* part : {_background, _backgroundSelected, _backgroundDisabled, _cross, _crossDisabled})
        addChild(part, z++);
    setTouchEnabled(true);
    onPressStateChanged();
    return true;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
    _background->load(background, type);
    _backgroundSelected->load(backgroundSelected, type);
    _backgroundDisabled->load(backgroundDisabled, type);
    _cross->load(cross, type);
    _crossDisabled->load(crossDisabled, type);
    // The plain background sets the size of the box, and the override stretches the other parts to
    // match.
    setContentSize(_background->getOriginalSize());
    onPressStateChanged();
}

void CheckBox::setSelected(bool selected) {
    _selected = selected;
    onPressStateChanged();
}

void CheckBox::onTouchEnded(const Vec2& worldPoint) {
    // Worked out once before the base handling, so the toggle and the callback below act on the
    // same answer.
    const bool inside = isEnabled() && hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
    if (inside) setSelected(!_selected);
    Widget::onTouchEnded(worldPoint);
    if (inside) {
        // The callback may drop the last outside reference to the box; the extra one keeps the box
        // and the running callback alive until it returns.
        retain();
        if (_checkCallback) _checkCallback(this, _selected ? EventType::SELECTED : EventType::UNSELECTED);
        release();
    }
}

void CheckBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (!_background) return;
    for (WidgetImage* part : {_background, _backgroundSelected, _backgroundDisabled, _cross, _crossDisabled})
        part->setContentSize(size);
}

void CheckBox::onPressStateChanged() {
    if (!_background) return;
    const bool bright = isBright();
    const bool pressedLook = bright && isHighlighted() && _backgroundSelected->hasPicture();
    const bool disabledLook = !bright && _backgroundDisabled->hasPicture();
    _background->setVisible(!pressedLook && !disabledLook);
    _backgroundSelected->setVisible(pressedLook);
    _backgroundDisabled->setVisible(disabledLook);
    // A selected box that is not bright keeps the normal cross when no disabled cross is loaded,
    // so the selection stays visible.
    _cross->setVisible(_selected && (bright || !_crossDisabled->hasPicture()));
    _crossDisabled->setVisible(_selected && !bright && _crossDisabled->hasPicture());
}

}  // namespace engine
