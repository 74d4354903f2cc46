#include "engine/render/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/VertexColor.h"

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Angle of p seen from m, clockwise from straight up, in [0, 2π).
float clockAngle(const Vec2& m, const Vec2& p, bool reverse) {
    float dx = reverse ? m.x - p.x : p.x - m.x;
    float a = std::atan2(dx, p.y - m.y);
    return a < 0 ? a + kTwoPi : a;
}

// Where the ray from m at clock angle a leaves the unit square.
Vec2 rayExit(const Vec2& m, float a, bool reverse) {
    float dx = std::sin(a) * (reverse ? -1.0f : 1.0f);
    float dy = std::cos(a);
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
    _percentage = std::clamp(std::isfinite(percentage) ? percentage : 0.0f, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    _midpoint = Vec2(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
}

std::vector<Vec2> ProgressTimer::computeOutline() const {
    if (_percentage <= 0) return {};
    return _type == Type::RADIAL ? radialOutline() : barOutline();
}

std::vector<Vec2> ProgressTimer::radialOutline() const {
    const Vec2& m = _midpoint;
    const float sweep = _percentage / 100.0f * kTwoPi;
    std::vector<Vec2> fan{m, Vec2(m.x, 1)};
    // Corners passed by the sweep, in the order the hand meets them.
    std::vector<std::pair<float, Vec2>> corners;
    for (const Vec2& c : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        float a = clockAngle(m, c, _reverse);
        if (a > 0 && a < sweep) corners.emplace_back(a, c);
    }
    std::sort(corners.begin(), corners.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (const auto& corner : corners) fan.push_back(corner.second);
    fan.push_back(_percentage >= 100 ? Vec2(m.x, 1) : rayExit(m, sweep, _reverse));
    return fan;
}

std::vector<Vec2> ProgressTimer::barOutline() const {
    const float alpha = _percentage / 100.0f;
    const Vec2 size(1 - _barChangeRate.x + _barChangeRate.x * alpha, 1 - _barChangeRate.y + _barChangeRate.y * alpha);
    const Vec2 min(_midpoint.x * (1 - size.x), _midpoint.y * (1 - size.y));
    const Vec2 max(min.x + size.x, min.y + size.y);
    return {min, Vec2(max.x, min.y), max, Vec2(min.x, max.y)};
}

void ProgressTimer::draw(Renderer* renderer, const AffineTransform& t, uint32_t) {
    if (!renderer || !_sprite || !_sprite->getTexture()) return;
    std::vector<Vec2> outline = computeOutline();
    if (outline.size() < 3) return;
    const Size& content = getContentSize();
    const Rect& rect = _sprite->getTextureRect();
    TextureRegion region{_sprite->getTexture(), rect, _sprite->isTextureRectRotated()};
    const VertexColor colour = VertexColor::forNode(*this, _sprite->getBlendFunc());
    _vertices.resize(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        const float x = outline[i].x * content.width, y = outline[i].y * content.height;
        Vertex& v = _vertices[i];
        v.x = t.a * x + t.c * y + t.tx;
        v.y = t.b * x + t.d * y + t.ty;
        region.uvAt(outline[i].x, 1 - outline[i].y, v.u, v.v);
        colour.apply(v);
    }
    _indices.clear();
    for (size_t i = 1; i + 1 < outline.size(); ++i) {
        _indices.insert(_indices.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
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
