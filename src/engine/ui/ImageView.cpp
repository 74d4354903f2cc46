/*
 * Wraps one picture child and passes sizes between the two: without scale9 the picture's original
 * size becomes the widget's, with scale9 the widget's size is imposed on the picture. The child
 * exists only after init.
 */
#include "engine/ui/ImageView.h"

namespace engine {

ImageView* ImageView::create() {
    return finishCreate(new ImageView());
}

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    ImageView* view = finishCreate(new ImageView());
    if (view) view->loadTexture(name, type);
    return view;
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    _image = WidgetImage::create();
    addChild(_image, -1);
    return true;
}

bool ImageView::loadTexture(const std::string& name, TextureResType type) {
    if (!_image->isScale9Enabled()) _image->setContentSize(Size::ZERO);
    const bool found = _image->load(name, type);
    // Calls the base version because the next line sizes the child in both modes.
    if (!_image->isScale9Enabled()) Widget::setContentSize(_image->getOriginalSize());
    _image->setContentSize(getContentSize());
    return found;
}

void ImageView::setScale9Enabled(bool enabled) {
    _image->setScale9Enabled(enabled);
    _image->setContentSize(getContentSize());
}

void ImageView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_image) _image->setContentSize(size);
}

}  // namespace engine
