#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class Texture2D;

// A named region of a texture, as atlases describe it.
//
// rect is the region in texture pixels (origin top-left) with the size the picture has when
// shown. A rotated frame is stored turned 90° clockwise in the texture, so it covers
// rect.size.height × rect.size.width pixels there. originalSize is the picture before its
// transparent border was trimmed, and offset moves the trimmed picture from the centre of the
// original (y up). Retains its texture. Main thread only.
class SpriteFrame : public Ref {
public:
    // A new autoreleased frame; null when texture is null.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    // The whole region untrimmed and unrotated.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);

    Texture2D* getTexture() const { return _texture; }
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }

    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;

protected:
    SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                const Size& originalSize);
    ~SpriteFrame() override;

private:
    Texture2D* _texture;
    Rect _rect;
    bool _rotated;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace engine
