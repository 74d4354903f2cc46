// Player: the thumbnails of its balls in the header panel.
#include <algorithm>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Sprite.h"
#include "game/config/Config.h"
#include "game/players/Player.h"
#include "game/table/BallSprite2D.h"

namespace {

// The range matches the 16 slots that createBallThumbs fills, with 0 as the cue ball's slot.
bool validThumb(int number) {
    return number >= 0 && number < 16;
}

}  // namespace

// Slot 0 doubles as the mark that the set is ready, since the loop fills it whether it finds a
// sprite or makes one. Later calls return at once, so the show and hide methods can call this
// whenever they need a thumbnail.
void Player::createBallThumbs() {
    if (!_pnlBallTips || _thumbs[0]) {
        return;
    }
    for (int i = 0; i < 16; ++i) {
        // A panel shared by both players (the nine-ball row) keeps one set of thumbnails.
        if (auto* existing = dynamic_cast<engine::Sprite*>(_pnlBallTips->getChildByTag(kThumbTagBase + i))) {
            _thumbs[static_cast<size_t>(i)] = existing;
            continue;
        }
        engine::Sprite* thumb = engine::Sprite::create(Config::getBallTextureName(i));
        if (thumb == nullptr) {
            thumb = engine::Sprite::create();  // a missing picture still keeps its place and state
        } else {
            Config::setBallThumbProgram(thumb);
        }
        // The tag is how the other player of a shared panel finds this sprite in the lookup above.
        // Without it that player would add a second set to the same row.
        thumb->setTag(kThumbTagBase + i);
        thumb->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        thumb->setScale(kThumbScale);
        thumb->setVisible(false);
        _pnlBallTips->addChild(thumb);
        _thumbs[static_cast<size_t>(i)] = thumb;
    }
}

// Returns null for a number outside 0 to 15 and for a slot that is still empty, so callers test
// the result.
engine::Sprite* Player::getBallThumb(int number) const {
    return validThumb(number) ? _thumbs[static_cast<size_t>(number)].get() : nullptr;
}

// Splits the panel's width into n equal cells and returns the middle of cell s, counted from 1.
// With n = 7 and a width of 700, place 1 is at x = 50 and place 7 at 650; the right panel mirrors
// this, so its row starts at 650 and grows to the left. n must be at least 1, for the bounds of
// std::clamp as well as for the division.
engine::Vec2 Player::thumbPlace(int s) const {
    if (!_pnlBallTips) {
        return engine::Vec2();
    }
    // Places past the panel's count (the 8 after a full group of 7) take its last place.
    const int n = static_cast<int>(_ballThumbCount);
    s = std::clamp(s, 1, n);
    const engine::Size size = _pnlBallTips->getContentSize();
    float x = (static_cast<float>(s) - 0.5f) * size.width / static_cast<float>(n);
    if (_playerNode && _playerNode->getTag() == kRightPanelTag) {
        x = size.width - x;
    }
    return engine::Vec2(x, size.height / 2.0f);
}

void Player::showBallThumb(int number) {
    if (number < 1 || number > 15 || !_pnlBallTips) {
        return;
    }
    createBallThumbs();
    engine::Sprite* thumb = getBallThumb(number);
    if (thumb == nullptr) {
        return;
    }
    // This place follows the ball's number, which suits a row shown in order; the overload taking
    // a ball moves the thumbnail afterwards.
    thumb->setPosition(thumbPlace(number));
    // Showing a thumbnail that is already up must not count it twice, or later places would
    // walk off the panel.
    if (!_thumbCounted[static_cast<size_t>(number)]) {
        _thumbCounted[static_cast<size_t>(number)] = true;
        ++_shownThumbs;
    }
    thumb->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    if (number == 8) {
        _eightThumbShown = true;
    }
    // A turn-out still running would end in Hide and take the thumbnail away again, so it is
    // stopped before the turn-in starts from skewed and transparent.
    thumb->stopAllActions();
    thumb->setSkewX(90.0f);
    thumb->setOpacity(0);
    thumb->setVisible(true);
    thumb->runAction(engine::Spawn::create(engine::SkewTo::create(kThumbTurnTime, 0.0f, 0.0f),
                                           engine::FadeIn::create(kThumbTurnTime)));
}

void Player::showBallThumb(BallSprite2D* ball) {
    if (ball == nullptr) {
        return;
    }
    const int number = ball->getBallNum();
    showBallThumb(number);
    if (number >= 1 && number <= 15) {
        if (engine::Sprite* thumb = getBallThumb(number)) {
            // The call above has already counted this ball, so the count is its place: the third
            // ball shown takes place 3 even if its number is 12.
            thumb->setPosition(thumbPlace(_shownThumbs));
        }
    }
}

void Player::showAllBallThumbs(int count) {
    // Ball numbers end at 15; a count of zero or less shows nothing.
    const int last = std::min(count, 15);
    for (int i = 1; i <= last; ++i) {
        showBallThumb(i);
    }
}

void Player::hideBallThumb(BallSprite2D* ball) {
    if (ball != nullptr) {
        hideBallThumb(ball->getBallNum());
    }
}

void Player::hideBallThumb(int number) {
    // A row shared with the other player may show thumbnails this player has not looked up yet.
    createBallThumbs();
    engine::Sprite* thumb = getBallThumb(number);
    if (thumb == nullptr || !thumb->isVisible()) {
        return;
    }
    // An interrupted turn-in can leave the thumbnail half skewed and faint, so the turn-out starts
    // from the full picture.
    thumb->stopAllActions();
    thumb->setSkewX(0.0f);
    thumb->setOpacity(255);
    thumb->runAction(
        engine::Sequence::create(engine::Spawn::create(engine::SkewTo::create(kThumbTurnTime, 90.0f, 0.0f),
                                                       engine::FadeOut::create(kThumbTurnTime)),
                                 engine::Hide::create()));
    // A thumbnail shown by the other player of a shared row is not counted here. The flag keeps
    // this count from dropping for it, or from dropping twice when a second call comes during the
    // turn-out.
    if (_thumbCounted[static_cast<size_t>(number)]) {
        _thumbCounted[static_cast<size_t>(number)] = false;
        --_shownThumbs;
    }
}

void Player::hideAllBallThumbs(std::function<void()> done) {
    if (!_pnlBallTips) {
        // Nothing to turn out: whoever waits for the row to clear goes on at once.
        _shownThumbs = 0;
        _thumbCounted.fill(false);
        if (done) {
            done();
        }
        return;
    }
    float delay = 0.0f;
    const std::vector<engine::Node*> children = _pnlBallTips->getChildren();
    for (engine::Node* child : children) {
        if (!child->isVisible()) {
            continue;
        }
        child->stopAllActions();
        child->setSkewX(0.0f);
        child->setOpacity(255);
        child->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::Spawn::create(engine::SkewTo::create(kThumbTurnTime, 90.0f, 0.0f),
                                  engine::FadeOut::create(kThumbTurnTime)),
            engine::Hide::create()));
        delay += kThumbHideStagger;
    }
    _shownThumbs = 0;
    _thumbCounted.fill(false);
    if (done) {
        // The delay has already grown one stagger past the last start. With three thumbnails they
        // start at 0, 1 and 2 staggers, and done runs at 3 staggers plus the turn time, after the
        // last has turned out.
        _pnlBallTips->scheduleOnce([done = std::move(done)](float) { done(); }, delay + kThumbTurnTime,
                                   kRunAfterClearKey);
    }
}

void Player::showPottedBall(BallSprite2D* ball, Player* shooter) {
    if (ball == nullptr || shooter == nullptr) {
        return;
    }
    const int num = ball->getBallNum();
    if (num == 0) {
        return;
    }
    switch (Config::gRule) {
        case 0:
            shooter->showBallThumb(ball);
            break;
        case 1: {
            if (shooter->getBallType() == BALL_TYPE_NONE) {
                break;
            }
            // The row is chosen by the ball's group, not by who shot: a 12 potted by the solids
            // player goes to the opponent's row.
            Player* stripes = shooter->getBallType() == BALL_TYPE_STRIPE ? shooter : shooter->getOpponent();
            Player* solids = stripes != nullptr ? stripes->getOpponent() : nullptr;
            if (num >= 9 && stripes != nullptr) {
                stripes->showBallThumb(ball);
            } else if (num <= 7 && solids != nullptr) {
                solids->showBallThumb(ball);
            } else if (num == 8 && !shooter->targetBalls.empty() && shooter->targetBalls.front() != nullptr &&
                       shooter->targetBalls.front()->getBallNum() == 8) {
                shooter->hideAllBallThumbs({});
            }
            // A player with all seven of the group potted gets the row cleared and then the 8
            // alone. _eightThumbShown, set when the 8 shows, keeps later pots from repeating this.
            for (Player* p : {stripes, solids}) {
                if (p != nullptr && p->pottedCount == 7 && !p->_eightThumbShown) {
                    p->hideAllBallThumbs([p] { p->showBallThumb(8); });
                }
            }
            break;
        }
        case 2:
            // Under this rule the row works the other way round: a potted ball's thumbnail is
            // turned out instead of in.
            shooter->hideBallThumb(ball);
            break;
        default:
            break;
    }
}
