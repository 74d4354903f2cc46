#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Rect.h"
#include "engine/render/Renderer.h"

namespace engine {

class Sprite;
class Texture2D;

// Shows part of a sprite's picture by a percentage: radial (a sweep from twelve o'clock around
// the midpoint, clockwise unless reversed) or bar (growing from the midpoint along the change
// rate). Takes the sprite's picture, colour, opacity and blend; retains the sprite, which is not a
// child. The shape, its texture coordinates and indices are kept between frames and rebuilt only
// when what they depend on changes (percentage, type, direction, midpoint, change rate, content
// size, the sprite's texture or frame); a frame's draw then only places and colours the few
// vertices, without allocating. Main thread only.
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
    // Everything the kept geometry was built from.
    struct GeometryKey {
        Type type = Type::RADIAL;
        float percentage = -1;  // never a real percentage: the first draw always builds
        bool reverse = false;
        Vec2 midpoint;
        Vec2 barChangeRate;
        Size content;
        const Texture2D* texture = nullptr;
        int textureWidth = 0;
        int textureHeight = 0;
        Rect rect;
        bool rotated = false;
        bool operator==(const GeometryKey& o) const = default;
    };

    // The shown area into fan (cleared first; its storage is reused).
    void buildOutline(std::vector<Vec2>& fan) const;
    void radialOutline(std::vector<Vec2>& fan) const;
    void barOutline(std::vector<Vec2>& fan) const;
    GeometryKey currentKey() const;
    // Rebuilds the outline, local positions, texture coordinates and indices for key.
    void rebuildGeometry(const GeometryKey& key);

    Sprite* _sprite = nullptr;
    Type _type = Type::RADIAL;
    float _percentage = 0;
    bool _reverse = false;
    Vec2 _midpoint = Vec2(0.5f, 0.5f);
    Vec2 _barChangeRate = Vec2(1, 1);
    GeometryKey _builtFor;
    std::vector<Vec2> _outline;      // picture fractions, y up
    std::vector<Vec2> _local;        // the outline in content space
    std::vector<Vertex> _vertices;   // texture coordinates kept; position and colour set per draw
    std::vector<uint16_t> _indices;  // the fan as triangles
};

}  // namespace engine
