#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureRegion.h"

namespace engine {

class SpriteFrame;

// A picture cut into nine parts by cap insets, so that it stretches to any content size with
// unscaled corners: edges stretch along one axis, the centre along both. When the content is
// smaller than the corners, the corners shrink in proportion. Retains its frame. Main thread only.
class Scale9Sprite : public Node {
public:
    // Autoreleased; null when the picture cannot be found. capInsets is the centre part in the
    // picture's pixels (origin top-left); an empty rectangle means the middle third each way.
    static Scale9Sprite* create(const std::string& fileName, const Rect& capInsets = Rect(0, 0, 0, 0));
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect(0, 0, 0, 0));
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName,
                                                   const Rect& capInsets = Rect(0, 0, 0, 0));

    // Picture and insets.
    bool setSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // The picture's own size.
    const Size& getOriginalSize() const { return _originalSize; }
    // The content size is the size it stretches to (setContentSize); this is a synonym.
    void setPreferredSize(const Size& size) { setContentSize(size); }

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }

    // The 4 × 4 grid of vertex positions in node space, column x then row y (tests).
    void computeGrid(float xs[4], float ys[4]) const;
    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    Scale9Sprite() = default;
    ~Scale9Sprite() override;

private:
    SpriteFrame* _frame = nullptr;
    TextureRegion _region;
    Size _originalSize;
    Rect _capInsets;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vertex _vertices[16];
};

}  // namespace engine
