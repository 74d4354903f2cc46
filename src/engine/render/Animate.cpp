/*
 * Plays an Animation on a Sprite by turning the action's progress from 0 to 1 into a frame index.
 * The constructor stores each frame's start as a fraction of one loop, and update() finds the last
 * start already reached, changing the sprite only when the index differs. Starting resets this
 * progress and keeps the sprite's present frame, which stop() can put back. On a target that is
 * not a Sprite the action runs its time without showing anything.
 */
#include "engine/render/Animate.h"

#include <cmath>

#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    // Refusing an empty animation here lets update() index the frames without checking for none.
    if (!animation || animation->getFrames().empty()) return nullptr;
    auto* action = new Animate(animation);
    action->autorelease();
    return action;
}

Animate::Animate(Animation* animation) : _animation(animation) {
    _animation->retain();
    // A loop count of 0 plays once. The action's duration covers all loops together, so update()
    // has to divide the progress up again.
    const unsigned loops = std::max(1u, animation->getLoops());
    initWithDuration(animation->getDuration() * static_cast<float>(loops));
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0;
    // Delays of 1, 2 and 1 give starts of 0, 0.25 and 0.75. With four frames of zero delay the
    // starts are 0, 0.25, 0.5 and 0.75.
    for (const Animation::Frame& frame : animation->getFrames()) {
        // All-zero delays split the loop evenly.
        _splitTimes.push_back(total > 0
                                  ? accumulated / total
                                  : static_cast<float>(_splitTimes.size()) / animation->getFrames().size());
        accumulated += frame.delayUnits;
    }
}

Animate::~Animate() {
    if (_originalFrame) _originalFrame->release();
    _animation->release();
}

Animate* Animate::clone() const {
    // The copy shares the Animation but has its own playback state, so both can run at the same
    // time on different sprites.
    Animate* copy = create(_animation);
    if (copy) copy->setTag(getTag());
    return copy;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The action may be started again, so a frame kept from an earlier run is released before
    // another takes its place.
    if (_originalFrame) _originalFrame->release();
    _originalFrame = nullptr;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        _originalFrame = sprite->getSpriteFrame();
        if (_originalFrame) _originalFrame->retain();
    }
    // No frame has index -1, so the first update always sets the sprite's frame.
    _currentFrame = -1;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // Done before the base class stops the action, while _target still names the animated node.
    if (sprite && _animation->getRestoreOriginalFrame() && _originalFrame)
        sprite->setSpriteFrame(_originalFrame);
    ActionInterval::stop();
}

void Animate::update(float t) {
    const unsigned loops = std::max(1u, _animation->getLoops());
    if (t < 1.0f) {
        // With 2 loops of four equal frames, t = 0.6 becomes 1.2: loop 1, position 0.2 within it,
        // frame 0.
        t *= static_cast<float>(loops);
        unsigned loop = static_cast<unsigned>(t);
        // A new loop starts from its first frame again.
        if (loop > _executedLoops) {
            _currentFrame = -1;
            _executedLoops = loop;
        }
        t = std::fmod(t, 1.0f);
    }
    const auto& frames = _animation->getFrames();
    int index = 0;
    for (size_t i = 0; i < _splitTimes.size(); ++i) {
        // The last match wins, so of several frames with the same start only the final one is
        // shown.
        if (_splitTimes[i] <= t) index = static_cast<int>(i);
    }
    // At the end t was not wrapped above, so the animation finishes on its last frame instead of
    // jumping back to the first.
    if (t >= 1.0f) index = static_cast<int>(frames.size()) - 1;
    if (index == _currentFrame) return;
    _currentFrame = index;
    if (auto* sprite = dynamic_cast<Sprite*>(_target))
        sprite->setSpriteFrame(frames[static_cast<size_t>(index)].spriteFrame);
}

}  // namespace engine
