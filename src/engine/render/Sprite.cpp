/*
 * Keeps a picture's texture region, its place inside the content box and its shading objects, and
 * turns them into quads for the renderer. Factories go through make and an initialiser; those
 * given a picture end in setTextureRect, which sets the content size and a centred offset, and
 * setSpriteFrame then adds the frame's own shift. On drawing, computeQuad gives the single quad,
 * while computeQuads cuts a repeating texture at its edges. Held objects are swapped by retaining
 * the new one before releasing the old.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/VertexColor.h"

namespace engine {
namespace {

// One stretch of a wrapped rectangle along an axis: where it starts in the texture and in the
// picture, and how long it is (texture pixels).
struct Stretch {
    float source;
    float start;
    float length;
};

// Cuts the span [origin, origin + length) at every multiple of period. A span far longer than
// the texture is cut into at most a bounded number of pieces; the rest shows as the last edge.
// The pieces go into `pieces` (emptied first), whose room is kept from frame to frame.
void cutAtEdges(float origin, float length, float period, std::vector<Stretch>& pieces) {
    constexpr int MAX_PIECES = 64;
    pieces.clear();
    // The period must be positive. Origin 50, length 100 and period 64 give the pieces {50, 0,
    // 14}, {0, 14, 64} and {0, 78, 22}. A negative origin wraps, so -10 becomes 54.
    float source = std::fmod(origin, period);
    if (source < 0) source += period;
    if (source >= period) source = 0;  // fmod of a tiny negative plus period can round up to period
    float done = 0;
    while (done < length && static_cast<int>(pieces.size()) < MAX_PIECES) {
        float piece = std::min(period - source, length - done);
        // The last allowed piece takes all that is left, so the pieces still add up to the whole
        // length.
        if (static_cast<int>(pieces.size()) == MAX_PIECES - 1) piece = length - done;
        pieces.push_back({source, done, piece});
        done += piece;
        source = 0;
    }
}

template <typename Init>
Sprite* make(Sprite* sprite, Init init) {
    // A failed initialiser costs the object its creation reference, so the caller gets null and
    // has nothing to free.
    if (!init(sprite)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

Sprite::Sprite() = default;

Sprite::~Sprite() {
    if (_region.texture) _region.texture->release();
    if (_frame) _frame->release();
    if (_program) _program->release();
    if (_state) _state->release();
}

Sprite* Sprite::create() {
    return make(new Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& fileName) {
    return make(new Sprite(), [&](Sprite* s) { return s->initWithFile(fileName); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    // The size is read before make runs, so null has to be caught here; the other overload leaves
    // that to initWithTexture.
    if (!texture) return nullptr;
    Rect rect(0, 0, static_cast<float>(texture->getPixelsWide()),
              static_cast<float>(texture->getPixelsHigh()));
    return createWithTexture(texture, rect, false);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return make(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    // A missing name gives a null frame, which initWithSpriteFrame rejects, so the result is null.
    return createWithSpriteFrame(SpriteFrameCache::getInstance().requireSpriteFrame(frameName));
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture) return false;
    Rect rect(0, 0, static_cast<float>(texture->getPixelsWide()),
              static_cast<float>(texture->getPixelsHigh()));
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture || !init()) return false;
    setTextureRetained(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !init()) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::setTexture(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    // The picture no longer comes from a frame, so getSpriteFrame must return null from here on.
    setFrameRetained(nullptr);
    setTextureRetained(texture);
    if (!texture) {
        // The empty rectangle makes draw skip the node, and the content size drops to zero with
        // it.
        setTextureRect(Rect(0, 0, 0, 0), false, Size(0, 0));
        return;
    }
    Rect rect(0, 0, static_cast<float>(texture->getPixelsWide()),
              static_cast<float>(texture->getPixelsHigh()));
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _region.rect = rect;
    _region.rotated = rotated;
    setContentSize(untrimmedSize);
    // Centres the trimmed picture in the content box: 60 x 40 inside 100 x 80 gives (20, 20).
    _offset =
        Vec2((untrimmedSize.width - rect.size.width) / 2, (untrimmedSize.height - rect.size.height) / 2);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Keeps the frame alive until _frame holds its own reference.
    frame->retain();
    setTextureRetained(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    // Must follow setTextureRect, which overwrites _offset. A frame offset of (5, -3) turns (20,
    // 20) into (25, 17).
    _offset = _offset + frame->getOffset();
    setFrameRetained(frame);
    frame->release();
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance().requireSpriteFrame(frameName);
    if (!frame) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    const Rect& r = frame->getRect();
    const Rect& mine = _region.rect;
    // Compares the region, not the frame pointer, so another frame object over the same pixels
    // also counts. Offset and original size play no part.
    return frame->getTexture() == _region.texture && r.origin.x == mine.origin.x &&
           r.origin.y == mine.origin.y && r.size.width == mine.size.width &&
           r.size.height == mine.size.height && frame->isRotated() == _region.rotated;
}

void Sprite::setProgram(ShaderProgram* program) {
    // Retained before anything is released, since the program may be kept alive only by this
    // sprite or by the state dropped below.
    if (program) program->retain();
    if (_program) _program->release();
    _program = program;
    setProgramState(nullptr);
}

ShaderProgram* Sprite::getProgram() const {
    // A state brings its own program, which wins over the one from setProgram. That one stays
    // stored and is returned again once the state is cleared.
    return _state ? _state->getProgram() : _program;
}

void Sprite::setProgramState(ProgramState* state) {
    if (state) state->retain();
    if (_state) _state->release();
    _state = state;
}

void Sprite::setTextureRetained(Texture2D* texture) {
    // When the same texture is set again, releasing first could destroy it.
    if (texture) texture->retain();
    if (_region.texture) _region.texture->release();
    _region.texture = texture;
}

void Sprite::setFrameRetained(SpriteFrame* frame) {
    if (frame) frame->retain();
    if (_frame) _frame->release();
    _frame = frame;
}

void Sprite::computeQuad(const AffineTransform& t, Vertex quad[4]) const {
    const Size& content = getContentSize();
    const float w = _region.rect.size.width;
    const float h = _region.rect.size.height;
    // Mirroring moves the trimmed picture to the other side of the box: content width 100, offset
    // 10 and picture width 60 give x0 = 30 instead of 10.
    float x0 = _flippedX ? content.width - _offset.x - w : _offset.x;
    float y0 = _flippedY ? content.height - _offset.y - h : _offset.y;
    // Corners in drawing order with their picture fractions from the top-left.
    const float corners[4][4] = {
        {x0, y0, 0, 1}, {x0 + w, y0, 1, 1}, {x0, y0 + h, 0, 0}, {x0 + w, y0 + h, 1, 0}};
    const VertexColor colour = VertexColor::forNode(*this, _blend);
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1];
        Vertex& v = quad[i];
        v.x = t.a * x + t.c * y + t.tx;
        v.y = t.b * x + t.d * y + t.ty;
        // Positions stay as they are and only the picture fractions are mirrored, so the corner
        // order of the quad holds when flipped.
        float fx = _flippedX ? 1 - corners[i][2] : corners[i][2];
        float fy = _flippedY ? 1 - corners[i][3] : corners[i][3];
        _region.uvAt(fx, fy, v.u, v.v);
        colour.apply(v);
    }
}

void Sprite::computeQuads(const AffineTransform& t, std::vector<Vertex>& out) const {
    Texture2D* texture = _region.texture;
    const float w = _region.rect.size.width;
    const float h = _region.rect.size.height;
    // Only an upright region with real sizes is cut: the steps below divide by w, h and the
    // texture size, and a rotated region has its picture axes swapped in the texture. Anything
    // else becomes one plain quad.
    if (!texture || texture->getWrap() != Texture2D::Wrap::Repeat || _region.rotated || w <= 0 || h <= 0 ||
        texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        Vertex quad[4];
        computeQuad(t, quad);
        out.insert(out.end(), quad, quad + 4);
        return;
    }
    const float tw = static_cast<float>(texture->getPixelsWide());
    const float th = static_cast<float>(texture->getPixelsHigh());
    const Size& content = getContentSize();
    const float x0 = _flippedX ? content.width - _offset.x - w : _offset.x;
    const float y0 = _flippedY ? content.height - _offset.y - h : _offset.y;
    const VertexColor colour = VertexColor::forNode(*this, _blend);
    // Main thread only, like all drawing: the pieces' room is reused by every tiled sprite.
    static std::vector<Stretch> columns, rows;
    cutAtEdges(_region.rect.origin.x, w, tw, columns);
    cutAtEdges(_region.rect.origin.y, h, th, rows);
    for (const Stretch& sy : rows) {
        for (const Stretch& sx : columns) {
            // Picture fractions from the top-left of the piece's left/right and top/bottom sides.
            const float fx[2] = {sx.start / w, (sx.start + sx.length) / w};
            const float fy[2] = {sy.start / h, (sy.start + sy.length) / h};
            // With origin 50, w 100 and tw 64, the first column covers fx 0 to 0.14 with u 0.78 to
            // 1, and the second fx 0.14 to 0.78 with u 0 to 1.
            const float u[2] = {sx.source / tw, (sx.source + sx.length) / tw};
            const float v[2] = {sy.source / th, (sy.source + sy.length) / th};
            // Bottom-left, bottom-right, top-left, top-right on screen, as computeQuad orders
            // them; mirroring swaps which side of the piece lies where.
            const int left = _flippedX ? 1 : 0, bottom = _flippedY ? 0 : 1;
            const int corner[4][2] = {
                {left, bottom}, {1 - left, bottom}, {left, 1 - bottom}, {1 - left, 1 - bottom}};
            for (const auto& c : corner) {
                // Picture fractions run downwards but y runs up, hence 1 - fy when not flipped.
                // Flipped in x, a side at fx 0.14 lands at 0.86 of the width.
                const float px = x0 + w * (_flippedX ? 1 - fx[c[0]] : fx[c[0]]);
                const float py = y0 + h * (_flippedY ? fy[c[1]] : 1 - fy[c[1]]);
                Vertex vertex;
                vertex.x = t.a * px + t.c * py + t.tx;
                vertex.y = t.b * px + t.d * py + t.ty;
                vertex.u = u[c[0]];
                vertex.v = v[c[1]];
                colour.apply(vertex);
                out.push_back(vertex);
            }
        }
    }
}

void Sprite::draw(Renderer* renderer, const AffineTransform& transform, uint32_t) {
    if (!renderer || !_region.texture || _region.rect.size.width <= 0 || _region.rect.size.height <= 0)
        return;
    DrawState state;
    state.texture = _region.texture;
    state.program = _program;
    state.state = _state;
    state.blend = _blend;
    // The single quad stays on the stack; only repeating textures go through _drawQuads.
    if (_region.texture->getWrap() != Texture2D::Wrap::Repeat) {
        Vertex quad[4];
        computeQuad(transform, quad);
        renderer->drawQuad(quad, state);
        return;
    }
    _drawQuads.clear();
    computeQuads(transform, _drawQuads);
    // Each group of four vertices is one quad, and all of them share the same draw state.
    for (size_t i = 0; i + 4 <= _drawQuads.size(); i += 4) renderer->drawQuad(&_drawQuads[i], state);
}

}  // namespace engine
