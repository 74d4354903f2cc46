#include "game/aiming/Cue.h"

#include <iostream>
#include <utility>

#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/aiming/CueSprite.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"

namespace {

constexpr const char* STANDARD_STICK = "cue.png";
constexpr const char* PREMIUM_STICK = "ui/newgun.png";
constexpr const char* SHADOW_FRAME = "cue_shadow.png";
constexpr const char* GLOW_FRAME = "ui/newgunfire.png";
constexpr uint8_t SHADOW_OPACITY = 192;
// The glow starts this far before the stick's tip (its origin), along the cue's x axis.
constexpr float GLOW_OFFSET = -12.0f;

// A sprite showing the named frame, or an empty sprite when the frame is missing.
engine::Sprite* frameSprite(const char* frameName) {
    if (engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frameName))
        return engine::Sprite::createWithSpriteFrameName(frameName);
    std::cerr << "cue: sprite frame \"" << frameName << "\" is missing; drawn empty\n";
    return engine::Sprite::create();
}

}  // namespace

Cue* Cue::create(Game* game) {
    auto* cue = new Cue();
    return keepIfInitialised(cue, cue->init(game));
}

bool Cue::init(Game* game) {
    if (!Layout::init()) return false;
    _game = game;
    _gunId = 0;
    _lightPosition = engine::Vec2(447.0f, 220.0f);

    _shadow = frameSprite(SHADOW_FRAME);
    const bool premium = Config::playerInfoSaveData.hasbuygun == 1;
    _cueSprite = CueSprite::create(premium ? PREMIUM_STICK : STANDARD_STICK, _shadow, game);
    _glow = frameSprite(GLOW_FRAME);
    if (!_shadow || !_cueSprite || !_glow) return false;

    _cueSprite->setAnchorPoint(engine::Vec2::ZERO);
    _cueSprite->setPosition(engine::Vec2::ZERO);
    _cueSprite->setLocalZOrder(3);

    _shadow->setAnchorPoint(engine::Vec2::ZERO);
    _shadow->setPosition(engine::Vec2::ZERO);
    _shadow->setOpacity(SHADOW_OPACITY);
    _shadow->setLocalZOrder(1);

    // The anchor lies one radius plus the gap before the tip: placed at the ball's centre, the
    // tip rests TIP_GAP units from the surface at force 0.
    const engine::Size size = _cueSprite->getContentSize();
    setContentSize(size);
    const float width = size.width > 0.0f ? size.width : 1.0f;
    setAnchorPoint(engine::Vec2(-(BALL_RADIUS + TIP_GAP) / width, 0.5f));
    setEnabled(false);

    _glow->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    _glow->setPosition(engine::Vec2(GLOW_OFFSET, getContentSize().height * 0.5f));
    _glow->setLocalZOrder(2);
    _glow->setVisible(premium);

    addChild(_cueSprite, _cueSprite->getLocalZOrder());
    addChild(_glow, _glow->getLocalZOrder());
    addChild(_shadow, _shadow->getLocalZOrder());
    _cueSprite->updateShadow();
    return true;
}

// The strike's callbacks point at this cue: they must not outlive it.
Cue::~Cue() {
    stopShotAction();
}

void Cue::setGunId(int gunId) {
    _gunId = gunId;
    if (!_cueSprite || !_glow) return;
    const bool premium = gunId == PREMIUM_GUN;
    const char* frame = premium ? PREMIUM_STICK : STANDARD_STICK;
    _cueSprite->setSpriteFrame(frame);  // a missing frame is logged by the sprite
    // Stop any pulse first, so that setting the bought cue on every turn does not stack them.
    _glow->stopAllActions();
    if (premium) {
        _glow->setVisible(true);
        _glow->setOpacity(255);
        _glow->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeOut::create(GLOW_FADE_TIME), engine::FadeIn::create(GLOW_FADE_TIME))));
    } else {
        _glow->setVisible(false);
    }
}

float Cue::getSightLineLength1() const {
    return _gunId == PREMIUM_GUN ? 50.0f : 25.0f;
}

float Cue::getSightLineLength2() const {
    return _gunId == PREMIUM_GUN ? 100.0f : 50.0f;
}

void Cue::setForce(float force) {
    if (!_cueSprite) return;
    _cueSprite->setPosition(engine::Vec2(force, 0.0f));
    if (_glow)
        _glow->setPosition(engine::Vec2(force + GLOW_OFFSET, _cueSprite->getContentSize().height * 0.5f));
}

void Cue::runShotAction(std::function<void()> onHit, std::function<void()> onEnd, float t1, float t2,
                        float t3) {
    if (!_cueSprite) return;
    _cueSprite->stopAllActions();
    _cueSprite->scheduleUpdate();
    CueSprite* stick = _cueSprite;
    auto* finish = engine::CallFunc::create([this, stick, onEnd = std::move(onEnd)]() {
        if (onEnd) onEnd();
        setVisible(false);
        stick->unscheduleUpdate();
    });
    auto* strike = engine::Sequence::create(
        engine::EaseIn::create(engine::MoveTo::create(t1, engine::Vec2::ZERO), STROKE_EASE_RATE),
        engine::CallFunc::create([onHit = std::move(onHit)]() {
            if (onHit) onHit();
        }),
        engine::DelayTime::create(t2), engine::MoveTo::create(t3, engine::Vec2(WITHDRAW_DISTANCE, 0.0f)),
        finish, engine::CallFunc::create([stick]() { stick->setPosition(engine::Vec2::ZERO); }));
    _cueSprite->runAction(strike);
}

void Cue::stopShotAction() {
    if (!_cueSprite) return;
    _cueSprite->stopAllActions();
    _cueSprite->unscheduleUpdate();
}

void Cue::followSight(const engine::Vec2& ballCentre, float sightAngle) {
    constexpr float PI = 3.14159265358979f;
    setPosition(ballCentre);
    // Node rotations are clockwise degrees; the stick's +x axis must point away from the aim.
    setRotation(-(sightAngle + PI) / PI * 180.0f);
}

void Cue::setPosition(const engine::Vec2& position) {
    Layout::setPosition(position);
    if (_cueSprite) _cueSprite->updateShadow();
}

void Cue::setRotation(float degrees) {
    Layout::setRotation(degrees);
    if (_cueSprite) _cueSprite->updateShadow();
}
