/*
 * Draws a picture stretched to the node's content size while its corners keep their own size, by
 * splitting it into a three by three grid. The factories build the sprite from a frame, whose size
 * and cap insets define the grid in picture units. On each draw, computeGrid turns these into
 * positions for the current content size, and draw pairs them with texture coordinates and submits
 * the cells as one triangle list. Setting a frame must come before setting insets, because the
 * insets are limited by the frame's size.
 */
#include "engine/render/Scale9Sprite.h"

#include <algorithm>

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/VertexColor.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create(const std::string& fileName, const Rect& capInsets) {
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture) return nullptr;
    Rect rect(0, 0, static_cast<float>(texture->getPixelsWide()),
              static_cast<float>(texture->getPixelsHigh()));
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture, rect), capInsets);
}

// Returns null for a null frame or a failed setup, deleting the half-built sprite. The result is
// autoreleased, so a caller that keeps it must retain it.
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    auto* sprite = new Scale9Sprite();
    if (!sprite->init() || !sprite->setSpriteFrame(frame, capInsets)) {
        delete sprite;
        return nullptr;
    }
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The picture's size is known only after setSpriteFrame, so the starting content size is set
    // here.
    sprite->setContentSize(sprite->_originalSize);
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance().requireSpriteFrame(frameName), capInsets);
}

Scale9Sprite::~Scale9Sprite() {
    if (_frame) _frame->release();
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return false;
    // Retained before the old frame is released, so setting the same frame again cannot destroy it
    // in between.
    frame->retain();
    if (_frame) _frame->release();
    _frame = frame;
    _region = TextureRegion{frame->getTexture(), frame->getRect(), frame->isRotated()};
    _originalSize = frame->getRect().size;
    // Runs after _originalSize is updated, which it reads. The content size is left alone, so a
    // new frame is stretched to the size the node already has.
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = _originalSize.width, h = _originalSize.height;
    if (capInsets.size.width <= 0 || capInsets.size.height <= 0) {
        // Empty insets select equal thirds: a 30 by 30 picture gets a middle cell of 10 by 10 at
        // (10, 10).
        _capInsets = Rect(w / 3, h / 3, w / 3, h / 3);
        return;
    }
    // Insets reaching outside the picture are pulled back into it.
    float x = std::clamp(capInsets.origin.x, 0.0f, w);
    float y = std::clamp(capInsets.origin.y, 0.0f, h);
    // The middle part ends at the picture's edge at the latest: with w = 30, x = 20 and a width of
    // 20, it becomes 10 wide.
    _capInsets = Rect(x, y, std::min(capInsets.size.width, w - x), std::min(capInsets.size.height, h - y));
}

// Gives grid lines in node space, with y upwards, while the insets measure y from the picture's
// top. A picture 30 wide with insets in thirds gives xs = 0, 10, 90, 100 at width 100. At width 10
// the scale is 0.5 and xs = 0, 5, 5, 10, so the middle column vanishes and the corners meet
// without overlapping.
void Scale9Sprite::computeGrid(float xs[4], float ys[4]) const {
    const Size& size = getContentSize();
    const float left = _capInsets.origin.x;
    const float right = _originalSize.width - _capInsets.origin.x - _capInsets.size.width;
    const float top = _capInsets.origin.y;
    const float bottom = _originalSize.height - _capInsets.origin.y - _capInsets.size.height;
    // Corners keep their size unless the content is too small for both.
    float sx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1.0f;
    float sy = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1.0f;
    xs[0] = 0;
    xs[1] = left * sx;
    xs[2] = size.width - right * sx;
    xs[3] = size.width;
    ys[0] = 0;
    ys[1] = bottom * sy;
    ys[2] = size.height - top * sy;
    ys[3] = size.height;
}

void Scale9Sprite::draw(Renderer* renderer, const AffineTransform& t, uint32_t) {
    if (!renderer || !_region.texture || _originalSize.width <= 0 || _originalSize.height <= 0) return;
    float xs[4], ys[4];
    computeGrid(xs, ys);
    // Picture fractions of the grid lines, from the top-left.
    const float fx[4] = {0, _capInsets.origin.x / _originalSize.width,
                         (_capInsets.origin.x + _capInsets.size.width) / _originalSize.width, 1};
    // Row 0 is the bottom of the node, so it takes fraction 1, the picture's lower edge.
    const float fyFromTop[4] = {1, (_capInsets.origin.y + _capInsets.size.height) / _originalSize.height,
                                _capInsets.origin.y / _originalSize.height, 0};
    const VertexColor colour = VertexColor::forNode(*this, _blend);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Neighbouring cells share these 16 corners, so they meet exactly under any transform.
            Vertex& v = _vertices[row * 4 + col];
            v.x = t.a * xs[col] + t.c * ys[row] + t.tx;
            v.y = t.b * xs[col] + t.d * ys[row] + t.ty;
            _region.uvAt(fx[col], fyFromTop[row], v.u, v.v);
            colour.apply(v);
        }
    }
    // Nine cells of two triangles each take 54 indices.
    uint16_t indices[54];
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Four vertices make a row, so the corner above is four further on: row 1, column 2
            // uses 6, 7, 10 and 11.
            uint16_t bl = static_cast<uint16_t>(row * 4 + col), br = static_cast<uint16_t>(bl + 1);
            uint16_t tl = static_cast<uint16_t>(bl + 4), tr = static_cast<uint16_t>(bl + 5);
            for (uint16_t i : {bl, br, tl, tl, br, tr}) indices[n++] = i;
        }
    }
    DrawState state;
    state.texture = _region.texture;
    state.blend = _blend;
    renderer->drawTriangles(_vertices, 16, indices, n, state);
}

}  // namespace engine
