/*
 * Draws part of a sprite's picture as a triangle fan whose shape follows a percentage. The outline
 * is worked out in the unit square with y up, as a clock-like sweep or as a rectangle, then scaled
 * to the content size and given texture coordinates. draw compares a key of the current inputs
 * with the one the kept geometry was built for and rebuilds on a difference, so the setters just
 * store values and mark nothing dirty.
 */
#include "engine/render/ProgressTimer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureRegion.h"
#include "engine/render/VertexColor.h"

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Angle of p seen from m, clockwise from straight up, in [0, 2π).
float clockAngle(const Vec2& m, const Vec2& p, bool reverse) {
    // Negating dx mirrors left and right, which turns the clockwise angle into a counter-clockwise
    // one. atan2 gets dx first, so straight up is 0 and, seen from (0.5, 0.5), the point (1, 0.5)
    // is a quarter turn.
    float dx = reverse ? m.x - p.x : p.x - m.x;
    float a = std::atan2(dx, p.y - m.y);
    return a < 0 ? a + kTwoPi : a;
}

// Where the ray from m at clock angle a leaves the unit square.
Vec2 rayExit(const Vec2& m, float a, bool reverse) {
    float dx = std::sin(a) * (reverse ? -1.0f : 1.0f);
    float dy = std::cos(a);
    // t ends as the nearest distance to a side the ray heads for. From (0.5, 0.5) at a quarter
    // turn dx is 1 and dy nearly 0, so the right side alone counts: t = 0.5, exit (1, 0.5). The
    // 1e-6 limits avoid dividing by almost zero when the ray runs parallel to a side.
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - m.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -m.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - m.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -m.y / dy);
    return Vec2(m.x + dx * t, m.y + dy * t);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    return keepIfInitialised(timer, timer->initWithSprite(sprite));
}

ProgressTimer::~ProgressTimer() {
    if (_sprite) _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite || !Node::init()) return false;
    sprite->retain();
    _sprite = sprite;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(sprite->getContentSize());
    return true;
}

void ProgressTimer::setPercentage(float percentage) {
    // clamp alone would let NaN through, and a NaN in the key never compares equal, so every draw
    // would rebuild. Infinity also becomes 0, not 100.
    _percentage = std::clamp(std::isfinite(percentage) ? percentage : 0.0f, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    _midpoint = Vec2(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
}

std::vector<Vec2> ProgressTimer::computeOutline() const {
    std::vector<Vec2> fan;
    buildOutline(fan);
    return fan;
}

void ProgressTimer::buildOutline(std::vector<Vec2>& fan) const {
    fan.clear();
    if (_percentage <= 0) return;
    if (_type == Type::RADIAL)
        radialOutline(fan);
    else
        barOutline(fan);
}

void ProgressTimer::radialOutline(std::vector<Vec2>& fan) const {
    const Vec2& m = _midpoint;
    const float sweep = _percentage / 100.0f * kTwoPi;
    fan.push_back(m);
    fan.push_back(Vec2(m.x, 1));
    // Corners passed by the sweep, in the order the hand meets them.
    std::array<std::pair<float, Vec2>, 4> corners;
    size_t passed = 0;
    // Corner angles depend on the midpoint and direction, so the corners are sorted as they are
    // found. With the midpoint at the centre and 25 %, the sweep is a quarter turn and passes just
    // (1, 1), giving (0.5, 0.5), (0.5, 1), (1, 1), (1, 0.5).
    for (const Vec2& c : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        float a = clockAngle(m, c, _reverse);
        if (!(a > 0 && a < sweep)) continue;
        // Insertion into the (at most four) sorted so far.
        size_t at = passed++;
        for (; at > 0 && corners[at - 1].first > a; --at) corners[at] = corners[at - 1];
        corners[at] = {a, c};
    }
    for (size_t i = 0; i < passed; ++i) fan.push_back(corners[i].second);
    // At 100 the closing point is written exactly, as the sine and cosine of a rounded full turn
    // need not lead back to the start.
    fan.push_back(_percentage >= 100 ? Vec2(m.x, 1) : rayExit(m, sweep, _reverse));
}

void ProgressTimer::barOutline(std::vector<Vec2>& fan) const {
    const float alpha = _percentage / 100.0f;
    // With change rate (1, 0) and 25 % the size is (0.25, 1). The midpoint splits the space left
    // over: x = 0 pins the bar to the left edge, 1 to the right, and 0.5 puts it from 0.375 to
    // 0.625.
    const Vec2 size(1 - _barChangeRate.x + _barChangeRate.x * alpha,
                    1 - _barChangeRate.y + _barChangeRate.y * alpha);
    const Vec2 min(_midpoint.x * (1 - size.x), _midpoint.y * (1 - size.y));
    const Vec2 max(min.x + size.x, min.y + size.y);
    for (const Vec2& corner : {min, Vec2(max.x, min.y), max, Vec2(min.x, max.y)}) fan.push_back(corner);
}

ProgressTimer::GeometryKey ProgressTimer::currentKey() const {
    GeometryKey key;
    key.type = _type;
    key.percentage = _percentage;
    key.reverse = _reverse;
    key.midpoint = _midpoint;
    key.barChangeRate = _barChangeRate;
    key.content = getContentSize();
    key.texture = _sprite->getTexture();
    // The dimensions sit beside the pointer so that a texture resized in place also causes a
    // rebuild.
    if (key.texture) {
        key.textureWidth = key.texture->getPixelsWide();
        key.textureHeight = key.texture->getPixelsHigh();
    }
    key.rect = _sprite->getTextureRect();
    key.rotated = _sprite->isTextureRectRotated();
    return key;
}

void ProgressTimer::rebuildGeometry(const GeometryKey& key) {
    buildOutline(_outline);
    // Fewer than three points make no triangle; a count of 0 empties the arrays, and draw stops at
    // the empty indices.
    const size_t count = _outline.size() >= 3 ? _outline.size() : 0;
    TextureRegion region{_sprite->getTexture(), key.rect, key.rotated};
    _local.resize(count);
    _vertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        _local[i] = Vec2(_outline[i].x * key.content.width, _outline[i].y * key.content.height);
        // uvAt is handed the height measured from the top edge, hence 1 - y.
        region.uvAt(_outline[i].x, 1 - _outline[i].y, _vertices[i].u, _vertices[i].v);
    }
    _indices.clear();
    // A fan of n points gives n - 2 triangles: the bar's four become 0 1 2 and 0 2 3.
    for (size_t i = 1; i + 1 < count; ++i) {
        _indices.push_back(0);
        _indices.push_back(static_cast<uint16_t>(i));
        _indices.push_back(static_cast<uint16_t>(i + 1));
    }
    _builtFor = key;
}

void ProgressTimer::draw(Renderer* renderer, const AffineTransform& t, uint32_t) {
    // Must come before currentKey, which dereferences _sprite unchecked.
    if (!renderer || !_sprite || !_sprite->getTexture()) return;
    const GeometryKey key = currentKey();
    if (!(key == _builtFor)) rebuildGeometry(key);
    if (_indices.empty()) return;
    const VertexColor colour = VertexColor::forNode(*this, _sprite->getBlendFunc());
    for (size_t i = 0; i < _vertices.size(); ++i) {
        const Vec2& p = _local[i];
        Vertex& v = _vertices[i];
        v.x = t.a * p.x + t.c * p.y + t.tx;
        v.y = t.b * p.x + t.d * p.y + t.ty;
        colour.apply(v);
    }
    DrawState state;
    state.texture = _sprite->getTexture();
    state.program = _sprite->getProgram();
    state.state = _sprite->getProgramState();
    state.blend = _sprite->getBlendFunc();
    renderer->drawTriangles(_vertices.data(), static_cast<int>(_vertices.size()), _indices.data(),
                            static_cast<int>(_indices.size()), state);
}

}  // namespace engine
