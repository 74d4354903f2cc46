#pragma once

#include "engine/core/ActionsInterval.h"

namespace engine {

class Animation;
class SpriteFrame;

// Plays an animation on a sprite: shows each frame for its share of the duration (its delay
// units over the total), `loops` times, and gives back the original frame at the end when the
// animation asks for it. On a target that is not a Sprite it only passes the time. Retains the
// animation; the target is the action manager's to keep alive.
class Animate : public ActionInterval {
public:
    // An autoreleased action; null when animation is null or has no frames.
    static Animate* create(Animation* animation);

    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Animation* getAnimation() const { return _animation; }
    // The frame index shown last (-1 before the first), for tests.
    int getCurrentFrameIndex() const { return _currentFrame; }

protected:
    explicit Animate(Animation* animation);
    ~Animate() override;

private:
    Animation* _animation;
    // Start of each frame as a fraction of one loop.
    std::vector<float> _splitTimes;
    SpriteFrame* _originalFrame = nullptr;
    int _currentFrame = -1;
    unsigned _executedLoops = 0;
};

}  // namespace engine
