#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class SpriteFrame;

// A sequence of sprite frames, each shown for a number of delay units. The duration is the sum
// of the units times delayPerUnit, repeated `loops` times. Retains its frames. Main thread only.
class Animation : public Ref {
public:
    // One frame and how many delay units it stays.
    struct Frame {
        SpriteFrame* spriteFrame;
        float delayUnits;
    };

    // An autoreleased animation of the frames (nulls skipped), one unit each.
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops = 1);
    static Animation* create();

    // Appends a frame (retained; null ignored).
    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1);
    // Appends the cached frame of that name; false when the cache has none.
    bool addSpriteFrameWithName(const std::string& frameName, float delayUnits = 1);

    const std::vector<Frame>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delay) { _delayPerUnit = delay > 0 ? delay : 0; }
    unsigned getLoops() const { return _loops; }
    void setLoops(unsigned loops) { _loops = loops; }
    // Whether the sprite gets its original frame back when the animation stops.
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    // Sum of the frames' delay units.
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    // Length of one loop in seconds.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

protected:
    Animation() = default;
    ~Animation() override;

private:
    std::vector<Frame> _frames;
    float _delayPerUnit = 0;
    float _totalDelayUnits = 0;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

}  // namespace engine
