// Player: the online turn clock (ring and running light) and the last seconds' countdown.
#include <cmath>
#include <numbers>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "game/config/Config.h"
#include "game/players/Player.h"

namespace {

constexpr const char* kRingPicture = "pic/snk/progress.png";
constexpr const char* kLightPicture = "pic/snk/light_progress.png";
constexpr float kRingScale = 1.1f;
// The light starts at the ring's top point, this far above its centre.
constexpr float kLightRadius = 53.0f;
constexpr const char* kCountFont = "ui/Arial.ttf";
constexpr float kCountFontSize = 64.0f;

engine::Sprite* spriteOrEmpty(const char* file) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    return sprite != nullptr ? sprite : engine::Sprite::create();
}

}  // namespace

void Player::setTimerClock(MyTimer::Clock clock) {
    _turnTimer = std::make_unique<MyTimer>(clock);
    _turnTimer->name = "player progress";
    _alertTimer = std::make_unique<MyTimer>(clock);
    _alertTimer->name = "player count down alert";
}

engine::Node* Player::ringParent() const {
    if (engine::Node* avatar = getPlayerAvatar(); avatar != nullptr && avatar->getParent() != nullptr) {
        return avatar->getParent();
    }
    if (_playerNode) {
        return _playerNode.get();
    }
    return engine::Director::getInstance()->getRunningScene();
}

engine::ProgressTimer* Player::getProgress() {
    if (_progress) {
        return _progress.get();
    }
    engine::ProgressTimer* ring = engine::ProgressTimer::create(spriteOrEmpty(kRingPicture));
    ring->setType(engine::ProgressTimer::Type::RADIAL);
    ring->setScale(kRingScale);
    ring->setReverseDirection(true);
    ring->setPercentage(0.0f);
    int z = 0;
    if (engine::Node* avatar = getPlayerAvatar()) {
        ring->setAnchorPoint(avatar->getAnchorPoint());
        ring->setPosition(avatar->getPosition());
        z = avatar->getLocalZOrder();
    }
    if (engine::Node* parent = ringParent()) {
        parent->addChild(ring, z + 2);
    }
    _progress = ring;
    return ring;
}

engine::Sprite* Player::getProgressLight() {
    if (_progressLight) {
        return _progressLight.get();
    }
    engine::ProgressTimer* ring = getProgress();
    engine::Sprite* light = spriteOrEmpty(kLightPicture);
    light->setScale(kRingScale);
    light->setPosition(ring->getPosition() + engine::Vec2(0.0f, kLightRadius));
    if (engine::Node* parent = ring->getParent()) {
        parent->addChild(light, ring->getLocalZOrder() + 1);
    }
    _progressLight = light;
    return light;
}

engine::Text* Player::getLabelCountSecond() {
    if (_labelCountSecond) {
        return _labelCountSecond.get();
    }
    engine::ProgressTimer* ring = getProgress();
    engine::Text* label = engine::Text::create("", kCountFont, kCountFontSize);
    label->enableOutline(engine::Color4B(12, 12, 12, 225), 2);
    label->setVisible(false);
    label->setPosition(ring->getPosition());
    if (engine::Node* parent = ring->getParent()) {
        parent->addChild(label, ring->getLocalZOrder() + 2);
    }
    _labelCountSecond = label;
    return label;
}

void Player::updateTurnClock(double elapsed) {
    double f = 1.0 - elapsed / kTurnSeconds;
    if (f < 0.0) {
        _turnTimer->unschedule();
        timeOver();
        // The countdown belongs to a turn that may still end: once timeOver has shot, the turn
        // is over and the countdown would only sound into the opponent's turn.
        if (!attackDone) {
            startCountSecond();
        }
        f = 0.0;
    } else if (f < 0.1) {
        startCountSecond();
    }
    engine::ProgressTimer* ring = getProgress();
    ring->setPercentage(static_cast<float>(f * 100.0));
    // The light runs with the end of the shrinking arc, counter-clockwise from the top.
    const double a = f * 2.0 * std::numbers::pi;
    const engine::Vec2 offset(static_cast<float>(-kLightRadius * std::sin(a)),
                              static_cast<float>(kLightRadius * std::cos(a)));
    getProgressLight()->setPosition(ring->getPosition() + offset);
}

void Player::startCountSecond() {
    if (_alertTimer->isScheduled()) {
        return;
    }
    if (Config::gameSaveData.effectsOn) {
        _countDownSoundId = engine::AudioEngine::getInstance().playEffect(kCountDownSound);
    }
    engine::Text* label = getLabelCountSecond();
    label->setString("");
    label->setVisible(true);
    _countSecond = kCountFrom;
    _alertTimer->schedule([this](double) { countSecondTick(); }, 0.0, 1.0, 0.0);
    // The scheduler's first repeat comes one interval after the start: the 5 shows now, so that
    // 5 ... 0 fill the last six seconds and the 0 is up before the clock runs out.
    countSecondTick();
}

void Player::countSecondTick() {
    engine::Text* label = getLabelCountSecond();
    // The label goes one tick after the 0 was shown, so that the 0 stays up for its second too.
    if (_countSecond < 0) {
        _countDownSoundId = 0;
        label->setVisible(false);
        _alertTimer->unschedule();
        return;
    }
    label->setString(std::to_string(_countSecond));
    label->stopAllActions();
    label->setScale(0.8f);
    label->runAction(engine::ScaleTo::create(0.9f, 1.2f));
    --_countSecond;
}

void Player::stopCountSecond() {
    _alertTimer->unschedule();
    if (_countDownSoundId != 0) {
        engine::AudioEngine::getInstance().stopEffect(_countDownSoundId);
        _countDownSoundId = 0;
    }
    if (_labelCountSecond) {
        _labelCountSecond->setVisible(false);
    }
}
