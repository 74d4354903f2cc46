/*
 * Builds region descriptions that do not change after construction, and keeps the texture alive as
 * long as a frame exists through one retain in the constructor and the matching release in the
 * destructor.
 */
#include "engine/render/SpriteFrame.h"

#include "engine/render/Texture2D.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    // The constructor retains the texture without a check, so null must stop here.
    if (!texture) return nullptr;
    auto* frame = new SpriteFrame(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return create(texture, rect, false, Vec2(0, 0), rect.size);
}

SpriteFrame::SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize)
    : _texture(texture), _rect(rect), _rotated(rotated), _offset(offset), _originalSize(originalSize) {
    _texture->retain();
}

SpriteFrame::~SpriteFrame() {
    _texture->release();
}

}  // namespace engine
