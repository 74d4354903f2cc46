/*
 * Builds the cue's stick and works out where its shadow falls. A move through setPosition places
 * the sprite first and then has updateShadow derive the shadow from the new world position; update
 * repeats that step, which also covers a stick carried along by its parent.
 */
#include "game/aiming/CueSprite.h"

#include <cmath>
#include <iostream>

#include "engine/core/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/core/TableConstants.h"

namespace {

// Height of the light above the screen centre that casts the stick's shadow, table units.
constexpr float LIGHT_HEIGHT = 1200.0f;

}  // namespace

CueSprite* CueSprite::create(const std::string& frameName, engine::Sprite* shadow, Game* game) {
    auto* stick = new CueSprite();
    return keepIfInitialised(stick, stick->initWithFile(frameName, shadow, game));
}

bool CueSprite::initWithFile(const std::string& frameName, engine::Sprite* shadow, Game* game) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    if (frame) {
        if (!initWithSpriteFrame(frame)) return false;
    } else {
        std::cerr << "cue: sprite frame \"" << frameName << "\" is missing; the stick is drawn empty\n";
        if (!init()) return false;
    }
    // Set only once init has succeeded; until then setPosition and setVisible act on the stick
    // alone.
    _shadow = shadow;
    _game = game;
    return true;
}

void CueSprite::updateShadow() {
    engine::Node* cue = getParent();
    if (!_shadow || !cue) return;
    const engine::Vec2 s = convertToWorldSpace(engine::Vec2::ZERO);
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float lx = visible.width * 0.5f - s.x;
    const float ly = visible.height * 0.5f - s.y;
    // The height keeps this length at 1200 or more, so the divisions below never meet zero. With
    // the stick 500 units level from the centre it is 1300, and the x shift becomes 2 * 500 /
    // 1300, about 0.77 of BALL_RADIUS.
    const float length = std::sqrt(lx * lx + ly * ly + LIGHT_HEIGHT * LIGHT_HEIGHT);
    const engine::Vec2 light(lx / length, ly / length);
    const engine::Vec2 world =
        s + engine::Vec2(2.0f * BALL_RADIUS * light.x, 2.0f * BALL_RADIUS * light.y - BALL_RADIUS * 0.5f);
    // The offset is worked out in world axes so that it does not turn with the cue, then converted
    // because the shadow is placed in the cue's space.
    _shadow->setPosition(cue->convertToNodeSpace(world));
}

void CueSprite::setPosition(const engine::Vec2& position) {
    // The base call comes first: updateShadow reads the position it sets.
    engine::Sprite::setPosition(position);
    updateShadow();
}

void CueSprite::setVisible(bool visible) {
    engine::Sprite::setVisible(visible);
    if (_shadow) _shadow->setVisible(visible);
}

void CueSprite::update(float) {
    updateShadow();
}
