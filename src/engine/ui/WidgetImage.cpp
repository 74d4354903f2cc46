/*
 * Shows a named picture through a single child, either a plain sprite or a nine-slice one, fitted
 * to the node's box. Changing the name, type or scale9 mode goes through rebuild, which replaces
 * the child; changing the size or fraction only runs layoutPicture on the existing one. The
 * settings live in the node, so they survive a rebuild and can be set before a picture is loaded.
 */
#include "engine/ui/WidgetImage.h"

#include <algorithm>

#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

WidgetImage* WidgetImage::create() {
    auto* image = new WidgetImage();
    image->init();
    image->autorelease();
    return image;
}

bool WidgetImage::load(const std::string& name, TextureResType type) {
    _name = name;
    _type = type;
    rebuild();
    // Clearing with an empty name counts as success although no picture results.
    return name.empty() || hasPicture();
}

void WidgetImage::setScale9Enabled(bool enabled) {
    if (_scale9 == enabled) return;
    _scale9 = enabled;
    rebuild();
}

void WidgetImage::setCapInsets(const Rect& insets) {
    _capInsets = insets;
    // The stored copy is used by the next rebuild when no nine-slice child exists now.
    if (_nine) _nine->setCapInsets(insets);
}

void WidgetImage::setHorizontalFraction(float fraction, bool fromLeft) {
    _fraction = std::clamp(fraction, 0.0f, 1.0f);
    _fromLeft = fromLeft;
    layoutPicture();
}

void WidgetImage::setContentSize(const Size& size) {
    Node::setContentSize(size);
    layoutPicture();
}

void WidgetImage::setColor(const Color3B& color) {
    Node::setColor(color);
    if (_sprite) _sprite->setColor(color);
    if (_nine) _nine->setColor(color);
}

void WidgetImage::rebuild() {
    if (_sprite) _sprite->removeFromParent();
    if (_nine) _nine->removeFromParent();
    // The pointers are cleared because removal may have destroyed the children.
    _sprite = nullptr;
    _nine = nullptr;
    _originalSize = Size::ZERO;
    if (_name.empty()) return;
    const bool frame = _type == TextureResType::PLIST;
    if (_scale9) {
        _nine = frame ? Scale9Sprite::createWithSpriteFrameName(_name, _capInsets)
                      : Scale9Sprite::create(_name, _capInsets);
        if (_nine) {
            _originalSize = _nine->getOriginalSize();
            _nine->setAnchorPoint(Vec2(0, 0));
            addChild(_nine);
        }
    } else {
        _sprite = frame ? Sprite::createWithSpriteFrameName(_name) : Sprite::create(_name);
        if (_sprite) {
            _originalSize = _sprite->getContentSize();
            _sprite->setAnchorPoint(Vec2(0, 0));
            addChild(_sprite);
        }
    }
    // The base version is called to avoid an extra layout pass, as layoutPicture runs below. A box
    // that already has a size keeps it, even one taken from an earlier picture.
    if (getContentSize() == Size::ZERO) Node::setContentSize(_originalSize);
    // Hands the node's current colour to the new child.
    setColor(getColor());
    layoutPicture();
}

void WidgetImage::layoutPicture() {
    const Size box = getContentSize();
    const float shownWidth = box.width * _fraction;
    // With a 200 wide box and a fraction of 0.25, the part is 50 wide and starts at 0 from the
    // left or at 150 from the right.
    const float x = _fromLeft ? 0.0f : box.width - shownWidth;
    if (_nine) {
        _nine->setVisible(shownWidth > 0.0f);
        _nine->setPosition(Vec2(x, 0));
        _nine->setContentSize(Size(shownWidth, box.height));
    }
    if (_sprite) {
        const Size own = _originalSize;
        // Both sizes are divisors in the scales below.
        if (own.width <= 0.0f || own.height <= 0.0f) return;
        // A part of an unrotated frame is shown by cutting its texture rectangle; other pictures
        // are squeezed, which only loading bars of rotated atlas frames ever see.
        SpriteFrame* frame = _sprite->getSpriteFrame();
        const bool cut = _fraction < 1.0f && (!frame || !frame->isRotated());
        if (cut) {
            Rect full = frame ? frame->getRect() : Rect(0, 0, own.width, own.height);
            Rect part = full;
            part.size.width = full.size.width * _fraction;
            if (!_fromLeft) part.origin.x = full.origin.x + full.size.width - part.size.width;
            _sprite->setTextureRect(part, false, part.size);
            // The rectangle is already shortened, so the scale uses the full width. A 100 wide
            // picture in a 200 wide box at 0.25 is cut to 25 and scaled by 2, which fills the 50
            // shown.
            _sprite->setScale(box.width / own.width, box.height / own.height);
        } else {
            // Restores the whole picture, since an earlier layout may have left a cut rectangle.
            if (frame)
                _sprite->setSpriteFrame(frame);
            else
                _sprite->setTextureRect(Rect(0, 0, own.width, own.height), false, own);
            _sprite->setScale(shownWidth / own.width, box.height / own.height);
        }
        _sprite->setVisible(shownWidth > 0.0f);
        _sprite->setPosition(Vec2(x, 0));
    }
}

}  // namespace engine
