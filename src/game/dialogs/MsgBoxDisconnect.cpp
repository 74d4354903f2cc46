/*
 * Shows one text row per disconnected side and counts its seconds down until the side returns or
 * its time-out action runs. The rows are children of an empty box node, built on first use by
 * getLine() and found again by name. countDown() shows the row, stores the action and starts the
 * side's timer; tick() then rewrites the row from the elapsed time or ends the countdown. Starting
 * a countdown doesn't open the dialog, so the owner calls open() as well, whereas
 * setPlayerConnect() closes it once neither side counts down.
 */
#include "game/dialogs/MsgBoxDisconnect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Color.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

namespace {

constexpr const char* kFont = "pic/fnt/arial.fnt";
constexpr float kGap = 20.0f;
const engine::Color3B kYellow(255, 255, 0);

}  // namespace

MsgBoxDisconnect* MsgBoxDisconnect::create() {
    auto* box = new MsgBoxDisconnect();
    if (!box->init()) {
        box->release();
        return nullptr;
    }
    box->autorelease();
    return box;
}

MsgBoxDisconnect::~MsgBoxDisconnect() = default;

bool MsgBoxDisconnect::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_DISCONNECT;
    closeOnOutsideTouch = false;
    // close() makes the whole dialog invisible as soon as MsgBox::close() returns, so a closing
    // slide would not be seen.
    animated = false;
    engine::Node* box = engine::Node::create();
    box->setContentSize(getContentSize());
    setBox(box);
    // updateLblNodeSize() places the rows from this size and getBoxCenter(), not from the node's
    // content size, which is the whole layer's.
    setBoxSize(engine::Size(1200, 200));
    setVisible(false);
    return true;
}

engine::Node* MsgBoxDisconnect::getLine(int side) {
    if (side != 0 && side != 1) return nullptr;
    const std::string name = "lbl" + std::to_string(side);
    engine::Node* box = getBox();
    if (!box) return nullptr;
    if (engine::Node* line = box->getChildByName(name)) return line;
    engine::Node* line = engine::Node::create();
    line->setName(name);
    line->setTag(side);
    line->setVisible(false);
    engine::Node* parts[4] = {
        engine::TextBMFont::create("Player", kFont), engine::Text::create("player1", "ui/Arial.ttf", 36),
        engine::TextBMFont::create("disconnect from server.", kFont), engine::TextBMFont::create("", kFont)};
    parts[1]->setName("name");
    parts[1]->setColor(kYellow);
    parts[3]->setName("time");
    parts[3]->setColor(kYellow);
    for (engine::Node* part : parts) {
        part->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        line->addChild(part);
    }
    // The row must be in the box before the layout call, which looks it up there by name and
    // otherwise returns at once.
    box->addChild(line);
    updateLblNodeSize(side);
    return line;
}

void MsgBoxDisconnect::updateLblNodeSize(int side) {
    engine::Node* line = getBox() ? getBox()->getChildByName("lbl" + std::to_string(side)) : nullptr;
    if (!line) return;
    float x = 0.0f;
    float total = 0.0f;
    // Parts 100, 150, 300 and 40 wide start at 0, 120, 290 and 610.
    for (engine::Node* child : line->getChildren()) {
        child->setPosition(x, 0.0f);
        const float w = child->getContentSize().width;
        x += w + kGap;
        total += w + kGap;
    }
    const engine::Size size = getBoxSize();
    const engine::Vec2 origin = getBoxCenter() - engine::Vec2(size.width / 2.0f, size.height / 2.0f);
    // The half sizes cancel out: side 0 ends up 25 below getBoxCenter() and side 1 25 above it.
    line->setPosition(origin.x + size.width / 2.0f - total / 2.0f,
                      origin.y + size.height / 2.0f + 50.0f * side - 25.0f);
}

void MsgBoxDisconnect::setPlayerName(int side, const std::string& name) {
    engine::Node* line = getLine(side);
    if (!line) return;
    if (auto* label = dynamic_cast<engine::TextWidget*>(line->getChildByName("name"))) label->setString(name);
    updateLblNodeSize(side);
}

void MsgBoxDisconnect::setPlayerDisconnect(int side, const std::string& name, int seconds, Callback onTimeout,
                                           double already) {
    setPlayerName(side, name);
    countDown(side, seconds, std::move(onTimeout), already);
}

void MsgBoxDisconnect::countDown(int side, int seconds, Callback onTimeout, double already) {
    engine::Node* line = getLine(side);
    if (!line) return;
    line->setVisible(true);
    // A negative value would make the label show more than the full number of seconds.
    already = std::max(0.0, already);
    if (auto* time = dynamic_cast<engine::TextWidget*>(line->getChildByName("time")))
        time->setString(std::to_string(std::max(0, seconds - static_cast<int>(std::lround(already)))));
    updateLblNodeSize(side);
    _onTimeout[side] = std::move(onTimeout);
    std::unique_ptr<MyTimer>& timer = timers[side];
    if (!timer) {
        timer = std::make_unique<MyTimer>();
        timer->name = "msgbox_" + std::to_string(side);
    }
    timer->schedule([this, side, seconds](double elapsed) { tick(side, seconds, elapsed); }, 0.0, 1.0,
                    already);
}

void MsgBoxDisconnect::tick(int side, int seconds, double elapsed) {
    // Rounding absorbs small timer delays: of 60 seconds, 12.4 elapsed leave 48 and 12.5 leave 47.
    // The countdown therefore ends once 59.5 seconds have elapsed.
    const int remaining = seconds - static_cast<int>(std::lround(elapsed));
    engine::Node* line = getLine(side);
    if (remaining < 1) {
        timers[side]->unschedule();
        if (line) line->setVisible(false);
        // A copy: the action may end the match, and with it this dialog's callbacks.
        const Callback action = _onTimeout[side];
        // Cleared before the call, so an action that starts a new countdown for this side keeps
        // the one it stores.
        _onTimeout[side] = nullptr;
        if (action) action();
    }
    if (line)
        if (auto* time = dynamic_cast<engine::TextWidget*>(line->getChildByName("time")))
            time->setString(std::to_string(std::max(0, remaining)));
}

void MsgBoxDisconnect::stopCountDown(int side) {
    // Looked up directly because getLine() would build a row for a side that never had one.
    if (engine::Node* line = getBox() ? getBox()->getChildByName("lbl" + std::to_string(side)) : nullptr)
        line->setVisible(false);
    auto found = timers.find(side);
    if (found != timers.end() && found->second) found->second->unschedule();
    _onTimeout[side] = nullptr;
}

bool MsgBoxDisconnect::isCountDown(int side) const {
    auto found = timers.find(side);
    return found != timers.end() && found->second && found->second->isScheduled();
}

void MsgBoxDisconnect::setPlayerConnect(int side) {
    // Stopping comes first, or this side's own running timer would keep the dialog open.
    stopCountDown(side);
    if (isCountDown(0) || isCountDown(1)) return;
    close();
}

std::string MsgBoxDisconnect::getTimeText(int side) const {
    engine::Node* line = getBox() ? getBox()->getChildByName("lbl" + std::to_string(side)) : nullptr;
    auto* time = line ? dynamic_cast<engine::TextWidget*>(line->getChildByName("time")) : nullptr;
    return time ? time->getString() : std::string();
}

engine::Sprite* MsgBoxDisconnect::loading() {
    if (_loading) return _loading;
    _loading = engine::Sprite::createWithSpriteFrameName("ui/loading.png");
    // An empty sprite stands in for a missing frame, so open() can use the result without a null
    // check.
    if (!_loading) _loading = engine::Sprite::create();
    _loading->setPosition(getBoxCenter() + engine::Vec2(0.0f, 130.0f));
    addChild(_loading, 10);
    return _loading;
}

void MsgBoxDisconnect::open() {
    MsgBox::open();
    engine::Sprite* spin = loading();
    // MsgBox::open() ignores an already open dialog but this code still runs; without the stop a
    // second rotation would be added and the mark would turn twice as fast.
    spin->stopAllActions();
    spin->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360.0f)));
    setVisible(true);
}

void MsgBoxDisconnect::close() {
    MsgBox::close();
    if (_loading) _loading->stopAllActions();
    setVisible(false);
}

void MsgBoxDisconnect::onEnter() {
    MsgBox::onEnter();
    // Back from elsewhere: the labels show the real time left at once.
    showTimeLeft();
}

void MsgBoxDisconnect::showTimeLeft() {
    // tick() unschedules a finished timer but doesn't erase its map entry, so the loop stays valid
    // when a countdown ends here.
    for (auto& [side, timer] : timers)
        if (timer) timer->runTaskOnce();
}
