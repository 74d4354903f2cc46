/*
 * Plays out the time after an online match, including the simulated opponent's answer. setParam
 * stores the result and experience, resets both ready flags and schedules the opponent's decision;
 * opening then counts up the experience and moves the winner badge in. Button clicks and timers
 * meet in ready and leave, which change the flags, the state labels and the button row. Once both
 * flags are set, a short timer runs the rematch callback. The timers begin in setParam, not in
 * open, so the two calls belong close together.
 */
#include "game/dialogs/WinMsgBoxOL.h"

#include <cmath>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

using engine::Vec2;

namespace {

// The two buttons share one height, and kMatchAlone lies midway between the other two x values, so
// a lone button is centred where the pair was.
const Vec2 kReadyPos(839.61f, 149.75f);
const Vec2 kMatchAlone(648.0f, 149.75f);
const Vec2 kMatchBeside(456.22f, 149.75f);

}  // namespace

WinMsgBoxOL* WinMsgBoxOL::create() {
    auto* box = new WinMsgBoxOL();
    if (!box->init()) {
        // Gives up the reference that new created; on success autorelease takes it over, and the
        // caller must retain the box or add it to a parent to keep it.
        box->release();
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool WinMsgBoxOL::init() {
    if (!MsgBox::init()) return false;
    closeOnOutsideTouch = false;
    animated = false;
    type = TYPE_RESULT_ONLINE;
    setBox(loadBox("33.csb"));
    setBoxSize(engine::Size(780, 480));
    // The listener copies fn, because it runs long after init has returned and its parameters are
    // gone. The closed check here covers all four buttons.
    auto bind = [this](const char* name, std::function<void()> fn) {
        if (auto* b = findChild<engine::Button>(name))
            b->addClickEventListener([this, fn](engine::Ref*) {
                if (!isClosed()) fn();
            });
    };
    bind("btn_return", [this] {
        if (onReturn) onReturn();
    });
    bind("btn_ready", [this] {
        // A second press is ignored, so onNext runs once per round; setParam clears the flag for
        // the next one.
        if (ownReady) return;
        if (onNext) onNext();
        ready(1);
    });
    bind("btn_match", [this] {
        if (onRetry) onRetry();
    });
    bind("btn_share", [this] {
        if (onShare) onShare();
    });
    return true;
}

void WinMsgBoxOL::setParam(int res, int own, int opp, float aiDelay, float leaveFlag) {
    // Any value other than 1 counts as a loss, so result holds only 1 or 2.
    result = res == 1 ? 1 : 2;
    if (auto* avatar = findChild<engine::ImageView>("avatar_left"))
        avatar->loadTexture(Tool::flagFrameName(Config::playerInfoSaveData.icon),
                            engine::TextureResType::PLIST);
    if (auto* avatar = findChild<engine::ImageView>("avatar_right"))
        avatar->loadTexture(Tool::flagFrameName(Config::opponentInfo.icon), engine::TextureResType::PLIST);
    if (auto* name = findChild<engine::TextWidget>("name_left"))
        name->setString(Config::playerInfoSaveData.getNickName());
    if (auto* name = findChild<engine::TextWidget>("name_right"))
        name->setString(Config::opponentInfo.getNickName());
    winnerX = result == 1 ? 500.0f : 833.0f;
    resultSound = result == 1 ? "sound/win.mp3" : "sound/lose.mp3";
    for (const char* n : {"state_left", "state_right", "state_back_left", "state_back_right"})
        if (auto* node = findChild<engine::Node>(n)) node->setVisible(false);
    ownExp = own;
    oppExp = opp;
    ownReady = false;
    oppReady = false;
    setBtnMode(false, false);
    // Timers left from the previous round are cancelled first, otherwise an old decision or a
    // pending rematch could act on the new result.
    unschedule(kAiKey);
    unschedule(kAiLeaveKey);
    unschedule(kStartKey);
    const bool leaves = leaveFlag != 0.0f;
    aiLeaves = leaves;
    scheduleOnce(
        [this, leaves](float) {
            if (leaves)
                leave();
            else
                ready(2);
        },
        std::max(0.0f, aiDelay), kAiKey);
    // This time counts from setParam, not from the moment the opponent becomes ready. A random
    // value of 0.5 gives 15 + 7.5 = 22.5 s. An opponent that leaves at its first decision needs no
    // second timer.
    if (!leaves)
        scheduleOnce([this](float) { leave(); },
                     15.0f + 15.0f * static_cast<float>(engine::Random::shared().rand01()), kAiLeaveKey);
}

// Slides the label and its background 100 points or so to the right, from the avatar's side, and
// sends a fading copy of the text along. Any side other than 1 is the opponent.
void WinMsgBoxOL::setPlayerState(int side, const std::string& text) {
    const bool left = side == 1;
    auto* label = findChild<engine::TextWidget>(left ? "state_left" : "state_right");
    auto* back = findChild<engine::Node>(left ? "state_back_left" : "state_back_right");
    const Vec2 from = left ? Vec2(500, 450) : Vec2(833, 450);
    const Vec2 to = left ? Vec2(598, 450) : Vec2(933, 450);
    for (engine::Node* n : {static_cast<engine::Node*>(label), back}) {
        if (!n) continue;
        n->setVisible(true);
        // An earlier slide may still be running; it is stopped and the node put back at the start,
        // so a new state plays from the beginning.
        n->stopAllActions();
        n->setPosition(from);
        n->runAction(engine::EaseElasticOut::create(engine::MoveTo::create(0.3f, to), 0.5f));
    }
    EventLog::emit("player_state", {{"side", left ? 1 : 2}, {"text", text}});
    if (!label) return;
    label->setString(text);
    if (engine::Node* parent = label->getParent()) {
        // The copy grows to five times its size while it fades over 0.8 s, then removes itself, so
        // repeated states leave no nodes behind.
        if (auto* echo = engine::Text::create(text, "ui/Arial.ttf", 28)) {
            echo->setPosition(from);
            parent->addChild(echo, label->getLocalZOrder());
            echo->runAction(engine::Sequence::create(
                engine::Spawn::create(engine::EaseElasticOut::create(engine::MoveTo::create(0.3f, to), 0.5f),
                                      engine::ScaleTo::create(0.8f, 5.0f),
                                      engine::EaseIn::create(engine::FadeOut::create(0.8f), 0.5f)),
                engine::RemoveSelf::create()));
        }
    }
}

void WinMsgBoxOL::ready(int side) {
    setPlayerState(side, "READY");
    if (side == 1)
        ownReady = true;
    else
        oppReady = true;
    if (ownReady && oppReady) {
        unschedule(kAiLeaveKey);
        scheduleOnce(
            [this](float) {
                if (onPlayAgain) onPlayAgain();
            },
            0.3f, kStartKey);
    }
}

// Clearing oppReady means that a later ready(1) alone cannot start a rematch. The ready button
// fades out and the match button slides to the middle.
void WinMsgBoxOL::leave() {
    unschedule(kAiLeaveKey);
    setPlayerState(2, "LEAVE");
    oppReady = false;
    setBtnMode(true, true);
}

void WinMsgBoxOL::setBtnMode(bool hideReady, bool animate) {
    if (auto* share = findChild<engine::Node>("btn_share")) share->setVisible(false);
    auto* readyBtn = findChild<engine::Node>("btn_ready");
    auto* match = findChild<engine::Node>("btn_match");
    if (readyBtn) readyBtn->setPosition(kReadyPos);
    const Vec2 matchPos = hideReady ? kMatchAlone : kMatchBeside;
    if (!animate) {
        if (match) match->setPosition(matchPos);
        if (readyBtn) {
            // A fade started by an animated call could still hide the button, and a finished one
            // leaves it at opacity 0, so the action is stopped and the opacity restored.
            readyBtn->stopAllActions();
            readyBtn->setVisible(!hideReady);
            readyBtn->setOpacity(255);
        }
        return;
    }
    if (match) {
        match->stopAllActions();
        match->runAction(engine::MoveTo::create(0.3f, matchPos));
    }
    if (!readyBtn) return;
    readyBtn->stopAllActions();
    if (hideReady) {
        // Hide comes after the fade, so the button ends up invisible and not merely transparent.
        readyBtn->runAction(engine::Sequence::create(engine::FadeOut::create(0.3f), engine::Hide::create()));
    } else {
        readyBtn->setVisible(true);
        readyBtn->setOpacity(0);
        readyBtn->runAction(engine::FadeIn::create(0.3f));
    }
}

// Needs n above 0, since n divides the time; showExpAnimation checks this. It counts from 0 to n
// inclusive, with one stretch and one sound per number. For n = 3, t is 0.2 s, each number takes
// 0.4 s and the four numbers 1.6 s. Larger values come closer to 1.2 s in total, so a big gain
// does not take longer.
void WinMsgBoxOL::countExp(engine::TextWidget* label, int n, Callback done) {
    std::vector<engine::FiniteTimeAction*> steps;
    const float t = 0.6f / static_cast<float>(n);
    for (int i = 0; i <= n; ++i) {
        steps.push_back(engine::CallFunc::create([label, i] { label->setString("." + std::to_string(i)); }));
        steps.push_back(engine::ScaleTo::create(t, 1.0f, 1.2f));
        steps.push_back(engine::ScaleTo::create(t, 1.0f, 1.0f));
        steps.push_back(engine::CallFunc::create([] { Config::playEffect("sound/score.mp3"); }));
    }
    steps.push_back(engine::CallFunc::create([done] {
        if (done) done();
    }));
    label->runAction(engine::Sequence::createWithList(steps));
}

void WinMsgBoxOL::showExpAnimation(Callback done) {
    auto* numLeft = findChild<engine::TextWidget>("exp_num_left");
    auto* numRight = findChild<engine::TextWidget>("exp_num_right");
    if (auto* icon = findChild<engine::Node>("exp_left")) icon->setVisible(ownExp > 0);
    if (auto* icon = findChild<engine::Node>("exp_right")) icon->setVisible(oppExp > 0);
    if (numLeft) {
        numLeft->setVisible(ownExp > 0);
        numLeft->stopAllActions();
    }
    if (numRight) {
        numRight->setVisible(oppExp > 0);
        numRight->stopAllActions();
    }
    bool counted = false;
    if (ownExp > 0 && numLeft) {
        countExp(numLeft, ownExp, done);
        counted = true;
    }
    if (oppExp > 0 && numRight) {
        countExp(numRight, oppExp, done);
        counted = true;
    }
    // With nothing to count, done runs at once, so the winner badge and the sound still come when
    // neither side earned experience.
    if (!counted && done) done();
}

void WinMsgBoxOL::setLightAnimation(bool on) {
    auto* light = findChild<engine::Node>("light");
    if (!light) return;
    light->stopAllActions();
    if (!on) return;
    light->setScale(0.2f);
    light->runAction(
        engine::Sequence::create(engine::ScaleTo::create(0.2f, 1.4f), engine::ScaleTo::create(0.3f, 1.0f)));
    // Runs beside the scaling, so the light already turns while it pops up to 1.4 and settles at
    // 1.
    light->runAction(engine::RepeatForever::create(engine::RotateBy::create(30.0f, 360.0f)));
}

void WinMsgBoxOL::open() {
    MsgBox::open();
    setLightAnimation(true);
    auto* winner = findChild<engine::Node>("winner");
    if (winner) {
        winner->stopAllActions();
        // Parks the badge left of the visible area until the count has ended.
        winner->setPositionX(-150.0f);
    }
    // Copies, because the callback runs after the count and should use the values this opening
    // started with.
    const std::string sound = resultSound;
    const float x = winnerX;
    showExpAnimation([winner, sound, x] {
        if (!sound.empty()) Config::playEffect(sound.c_str());
        if (winner)
            winner->runAction(engine::EaseElasticOut::create(
                engine::MoveTo::create(1.0f, Vec2(x, winner->getPositionY())), 0.3f));
    });
    if (auto* ret = findChild<engine::Node>("btn_return")) {
        const engine::Size size = getContentSize();
        const Vec2 c = getBoxCenter();
        // With the box centre in the middle of the dialog both offsets are 0 and the button sits
        // at (51, 672); otherwise it moves right and down by the distance between the two centres.
        ret->setPosition(51.0f + std::abs(c.x - size.width / 2.0f),
                         672.0f - std::abs(c.y - size.height / 2.0f));
    }
}

// Call it after open, which sets its own position for this button. The point is converted because
// a node's position is relative to its parent.
void WinMsgBoxOL::placeReturnOver(const Vec2& world) {
    auto* ret = findChild<engine::Node>("btn_return");
    if (ret && ret->getParent()) ret->setPosition(ret->getParent()->convertToNodeSpace(world));
}

void WinMsgBoxOL::close() {
    MsgBox::close();
    setLightAnimation(false);
    // The opponent's pending decisions are dropped, so they cannot change labels and buttons while
    // the dialog is closed.
    unschedule(kAiKey);
    unschedule(kAiLeaveKey);
}
