#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

class Sprite;

// Shows part of a sprite's picture by a percentage: radial (a sweep from twelve o'clock around
// the midpoint, clockwise unless reversed) or bar (growing from the midpoint along the change
// rate). Takes the sprite's picture, colour, opacity and blend; retains the sprite, which is not a
// child. Main thread only.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    // An autoreleased timer showing sprite (retained); null when sprite is null.
    static ProgressTimer* create(Sprite* sprite);

    void setType(Type type) { _type = type; }
    Type getType() const { return _type; }
    // 0..100; values outside are clamped.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }
    // Counter-clockwise sweep for radial timers.
    void setReverseDirection(bool reverse) { _reverse = reverse; }
    bool isReverseDirection() const { return _reverse; }
    // Radial: the sweep's centre; bar: where the bar grows from. Fractions of the picture (y up).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }
    // Bar only: 1 along an axis makes that axis grow with the percentage, 0 keeps it full.
    void setBarChangeRate(const Vec2& rate) { _barChangeRate = rate; }
    const Vec2& getBarChangeRate() const { return _barChangeRate; }
    Sprite* getSprite() const { return _sprite; }

    // The shown area as a triangle fan (first point the centre for radial) in picture fractions,
    // y up; empty at 0 %. Used by draw and tests.
    std::vector<Vec2> computeOutline() const;

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;
    bool initWithSprite(Sprite* sprite);

private:
    std::vector<Vec2> radialOutline() const;
    std::vector<Vec2> barOutline() const;

    Sprite* _sprite = nullptr;
    Type _type = Type::RADIAL;
    float _percentage = 0;
    bool _reverse = false;
    Vec2 _midpoint = Vec2(0.5f, 0.5f);
    Vec2 _barChangeRate = Vec2(1, 1);
    std::vector<Vertex> _vertices;
    std::vector<uint16_t> _indices;
};

}  // namespace engine
