/*
 * Builds animations frame by frame: the list form of create() sends its frames through
 * addSpriteFrame(), which retains them and keeps the running total of units that getDuration()
 * multiplies. The destructor gives those references back.
 */
#include "engine/render/Animation.h"

#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame, 1);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

Animation::~Animation() {
    for (Frame& frame : _frames) frame.spriteFrame->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    if (!frame) return;
    // Written as a negated test so that NaN also becomes 0. With 0.1 seconds per unit, frames of
    // 1, 2 and -3 units total 3, so one loop lasts 0.3 seconds.
    if (!(delayUnits > 0)) delayUnits = 0;
    frame->retain();
    _frames.push_back(Frame{frame, delayUnits});
    _totalDelayUnits += delayUnits;
}

bool Animation::addSpriteFrameWithName(const std::string& frameName, float delayUnits) {
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    if (!frame) return false;
    addSpriteFrame(frame, delayUnits);
    return true;
}

}  // namespace engine
