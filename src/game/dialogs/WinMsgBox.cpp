/*
 * Shows the result of a game and hands the player's next step to the owner. The data goes in first
 * through setState, which sets pictures, texts and button layout, starts the score count-up and
 * stores the star count and sound. Opening then uses those stored values: it starts the endless
 * light and ball movements, pops in the stars and plays the sound. Closing stops the two endless
 * movements. The button handlers ignore clicks once the dialog is closed.
 */
#include "game/dialogs/WinMsgBox.h"

#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/config/Config.h"

using engine::Vec2;

namespace {

constexpr const char* kStarNames[3] = {"win_star_0", "win_star_1", "win_star_2"};
constexpr float kScoreDelay = 0.1f;
constexpr float kScoreInterval = 0.032f;
constexpr unsigned kScoreTicks = 100;
// How often the turning rays and the bobbing ball behind the headline move.
constexpr float kGlowStepsPerSecond = 15.0f;

void showPicture(engine::ImageView* view, const char* frame) {
    if (view) view->loadTexture(frame, engine::TextureResType::PLIST);
}

}  // namespace

WinMsgBox* WinMsgBox::create() {
    WinMsgBox* box = new WinMsgBox();
    return keepIfInitialised(box, box->init());
}

bool WinMsgBox::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_RESULT;
    darkness = 1.0f;
    closeOnOutsideTouch = false;
    animated = false;
    useBlur = false;
    setBox(loadBox("32.csb"));
    setBoxSize(engine::Size(720, 600));
    if (auto* b = findChild<engine::Button>("btn_return"))
        b->addClickEventListener([this](engine::Ref* sender) { btnReturnCallback(sender); });
    if (auto* b = findChild<engine::Button>("btn_next"))
        b->addClickEventListener([this](engine::Ref* sender) { btnNextCallback(sender); });
    if (auto* b = findChild<engine::Button>("btn_retry"))
        b->addClickEventListener([this](engine::Ref* sender) { btnRetryCallback(sender); });
    // Remembers the scales before any animation changes them. showStar shrinks the stars, so
    // reading the scale later could pick up a value from the middle of a pop-in.
    for (int i = 0; i < 3; ++i)
        if (engine::Node* star = findChild<engine::Node>(kStarNames[i])) _starScale[i] = star->getScale();
    return true;
}

// Fills the dialog for one result and must run before open, because showStar reads the star count
// and the panel's visibility, and open reads the sound. Both branches set the same properties, so
// nothing of an earlier win or loss remains when the dialog is reused.
void WinMsgBox::setState(bool win, int maxCombo, int score, int star, bool perfect) {
    auto* light = findChild<engine::ImageView>("win_light");
    auto* light2 = findChild<engine::Node>("win_light2");
    auto* circle = findChild<engine::ImageView>("win_circle");
    auto* headline = findChild<engine::ImageView>("win_win");
    auto* stars = findChild<engine::Node>("pnl_star");
    if (win) {
        showPicture(light, "win_light.png");
        if (light) light->setOpacity(178);
        if (light2) light2->setOpacity(153);
        showPicture(circle, "win_ball.png");
        showPicture(headline, perfect ? "win_perfect.png" : "win_win.png");
        if (stars) stars->setVisible(true);
        _resultSound = "sound/win.mp3";
    } else {
        showPicture(light, "win_light_gray.png");
        if (light) light->setOpacity(153);
        if (light2) light2->setOpacity(45);
        showPicture(circle, "win_ball2.png");
        showPicture(headline, "win_lose.png");
        if (stars) stars->setVisible(false);
        _resultSound = "sound/lose.mp3";
    }
    // Hidden for each new result; setWinnerName shows the line again, which is why it has to come
    // after this method.
    if (auto* level = findChild<engine::Node>("txt_level")) level->setVisible(false);
    if (headline) {
        headline->setScale(1.0f);
        headline->setPosition(Vec2(640.0f, 394.92f));
    }

    // Score: counts up from 0 in steps of a fortieth.
    if (auto* text = findChild<engine::Text>("txt_score")) text->setString("0");
    // The target is kept apart from the running value, so the last tick can show the exact score
    // whatever rounding the steps collected. About 40 ticks of 0.032 s reach it, roughly 1.3 s
    // after the 0.1 s delay and well below the limit of kScoreTicks.
    _score = score;
    _shownScore = 0.0f;
    schedule([this](float) { scoreTick(); }, kScoreInterval, kScoreTicks - 1, kScoreDelay, kScoreKey);

    // The text has to be set before the panel is measured, since the panel's width is the sum of
    // its children's widths plus 13.
    if (auto* combo = findChild<engine::Text>("txt_combo")) combo->setString(Config::int2str(maxCombo));
    if (auto* panel = findChild<engine::Node>("pnl_combo"))
        panel->setContentSize(engine::Size(getChildrenWidth(panel) + 13.0f, 36.0f));

    if (auto* tips = findChild<engine::Node>("win_record_tips")) tips->setVisible(false);
    if (auto* record = findChild<engine::Node>("pnl_record")) record->setVisible(false);
    if (auto* panel = findChild<engine::Node>("pnl_score")) panel->setPosition(Vec2(470, 300));
    if (auto* panel = findChild<engine::Node>("pnl_combo")) panel->setPosition(Vec2(840, 300));

    // The next button is offered only when gMode is 0 and the game was won; a loss, or any other
    // mode, leaves return and retry.
    setBtnMode(!(Config::gMode == 0 && win));
    _starCount = star;
}

void WinMsgBox::setWinnerName(const std::string& name) {
    auto* line = findChild<engine::Text>("txt_level");
    if (!line) return;
    line->setString(name + " wins");
    line->setVisible(true);
}

// Adds a fortieth of the score and shows the whole part. With a score of 1000 each tick adds 25,
// so the text runs 25, 50, 75 and so on to 1000. A score of 0 meets the end condition on the first
// tick. At the end the exact score is written and the schedule cancelled, so later ticks cannot
// start the count again from 0.
void WinMsgBox::scoreTick() {
    auto* text = findChild<engine::Text>("txt_score");
    _shownScore += static_cast<float>(_score) / 40.0f;
    if (_shownScore >= static_cast<float>(_score)) {
        if (text) text->setString(Config::int2str(_score));
        _shownScore = 0.0f;
        unschedule(kScoreKey);
        return;
    }
    if (text) text->setString(Config::int2str(static_cast<int>(_shownScore)));
}

void WinMsgBox::setButtonsShown(bool shown) {
    for (const char* name : {"btn_return", "btn_retry", "btn_next"})
        if (auto* b = findChild<engine::Node>(name)) b->setVisible(shown);
    // The loop above has made all three visible, so the stored mode is applied again to hide the
    // next button where it is not offered.
    if (shown) setBtnMode(_hideNext);
}

// Stores the mode for setButtonsShown, then lays out the row. Without the next button the outer
// two move inwards, return from 435.95 to 491.95 and retry from 838.31 to 781.31, and grow to 1.2.
// Both cases set position and scale, so the modes can be switched in either direction.
void WinMsgBox::setBtnMode(bool hideNext) {
    _hideNext = hideNext;
    auto* next = findChild<engine::Node>("btn_next");
    auto* ret = findChild<engine::Node>("btn_return");
    auto* retry = findChild<engine::Node>("btn_retry");
    if (next) next->setVisible(!hideNext);
    if (ret) {
        ret->setPosition(hideNext ? Vec2(491.95f, 158) : Vec2(435.95f, 158));
        ret->setScale(hideNext ? 1.2f : 1.0f);
    }
    if (retry) {
        retry->setPosition(hideNext ? Vec2(781.31f, 158) : Vec2(838.31f, 158));
        retry->setScale(hideNext ? 1.2f : 1.0f);
    }
}

// Adds unscaled content widths; a child's scale, visibility and position do not count.
float WinMsgBox::getChildrenWidth(engine::Node* node) {
    if (!node) return 0.0f;
    float width = 0.0f;
    for (engine::Node* child : node->getChildren()) width += child->getContentSize().width;
    return width;
}

void WinMsgBox::open() {
    MsgBox::open();
    if (auto* light = findChild<engine::Node>("win_light")) {
        // Earlier actions are stopped first, so opening the dialog again does not add a second
        // rotation on top of the first.
        light->stopAllActions();
        // The rays cover most of the dialog, so each turn redraws everything under them: they
        // turn in 15 steps a second (under a degree each), which looks the same as every frame.
        light->runAction(engine::RepeatForever::create(
            engine::EaseSteps::create(engine::RotateBy::create(30.0f, 360.0f), kGlowStepsPerSecond)));
    }
    showStar();
    if (auto* circle = findChild<engine::Node>("win_circle")) {
        circle->stopAllActions();
        // In step with the rays, so both move on the same frames.
        circle->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::EaseSteps::create(engine::MoveTo::create(1.0f, Vec2(640, 520)), kGlowStepsPerSecond),
            engine::EaseSteps::create(engine::MoveTo::create(1.0f, Vec2(640, 508)), kGlowStepsPerSecond))));
    }
    if (!_resultSound.empty()) Config::playEffect(_resultSound.c_str(), false, 1.0f, 0.0f, 1.0f);
}

// Does nothing after a loss, because setState has hidden the panel. All three stars are looked up
// before any is changed, so a missing one leaves the others as they were.
void WinMsgBox::showStar() {
    auto* panel = findChild<engine::Node>("pnl_star");
    if (!panel || !panel->isVisible()) return;
    engine::Sprite* stars[3];
    for (int i = 0; i < 3; ++i) {
        stars[i] = findChild<engine::Sprite>(kStarNames[i]);
        if (!stars[i]) return;
    }
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* star = stars[i];
        // An earlier pop-in may still run: start again from the scene file's scale.
        star->stopAllActions();
        star->setScale(_starScale[i]);
        star->setVisible(false);
        // Stars beyond the count stay hidden. With a count of 2, star 0 appears after 0.2 s, star
        // 1 after 0.6 s, and star 2 not at all.
        if (i >= _starCount) continue;
        star->setSpriteFrame(std::string("win_star.png"));
        const float s = _starScale[i];
        // The small starting size is set while the star is still hidden; Show reveals it after the
        // delay and the elastic scaling brings it back to its own scale s.
        star->setScale(0.2f * s);
        star->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.4f * i + 0.2f), engine::Show::create(),
                                     engine::EaseElasticOut::create(engine::ScaleTo::create(1.8f, s))));
    }
}

void WinMsgBox::close() {
    MsgBox::close();
    if (auto* light = findChild<engine::Node>("win_light")) light->stopAllActions();
    if (auto* circle = findChild<engine::Node>("win_circle")) circle->stopAllActions();
}

// Only runs the callback and leaves closing to the owner, unlike the next and retry handlers.
void WinMsgBox::btnReturnCallback(engine::Ref*) {
    if (isClosed()) return;
    if (onReturn) {
        Callback callback = onReturn;
        callback();
    }
}

void WinMsgBox::btnNextCallback(engine::Ref*) {
    if (isClosed() || !onNext) return;
    Callback callback = onNext;
    // The callback may drop the owner's reference to the dialog; the extra one keeps it alive
    // until close has finished. The callback is copied because it may also replace the member
    // while running.
    retain();
    callback();
    close();
    release();
}

void WinMsgBox::btnRetryCallback(engine::Ref*) {
    if (isClosed() || !onRetry) return;
    Callback callback = onRetry;
    retain();
    callback();
    close();
    release();
}
