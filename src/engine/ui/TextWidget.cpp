/*
 * Wraps one TextLabel child and copies the label's content size to the widget after each text,
 * alignment or font change made here. init creates that label, so it has to succeed before the
 * other methods are used.
 */
#include "engine/ui/TextWidget.h"

#include "engine/ui/TextLabel.h"

namespace engine {

bool TextWidget::init() {
    if (!Widget::init()) return false;
    _label = TextLabel::create(nullptr);
    addChild(_label);
    fitToLabel();
    return true;
}

void TextWidget::setString(const std::string& text) {
    _label->setString(text);
    fitToLabel();
}

const std::string& TextWidget::getString() const {
    return _label->getString();
}

Size TextWidget::getAutoRenderSize() const {
    return _label->getContentSize();
}

void TextWidget::setTextHorizontalAlignment(TextAlign align) {
    _label->setAlignment(align);
    fitToLabel();
}

void TextWidget::setLabelFont(LabelFont* font) {
    _label->setFont(font);
    fitToLabel();
}

void TextWidget::fitToLabel() {
    const Size size = _label->getContentSize();
    setContentSize(size);
    // A 120 by 30 text puts the label at (60, 15).
    _label->setPosition(Vec2(size.width / 2, size.height / 2));
}

}  // namespace engine
