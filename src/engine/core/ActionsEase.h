#pragma once

#include "engine/core/Action.h"

namespace engine {

// Eases reshape the progress of an inner interval action; they last as long as it and retain
// it. Factories return autoreleased actions (null when the inner action is null).
class ActionEase : public ActionInterval {
public:
    ActionEase* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    ~ActionEase() override;
    bool initWithAction(ActionInterval* action);
    // The eased progress for t in [0, 1].
    virtual float ease(float t) const = 0;

    ActionInterval* _inner = nullptr;
};

// t^rate.
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _rate = 2.0f;
};

// t^(1/rate).
class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _rate = 2.0f;
};

// t^rate over the first half, mirrored over the second.
class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _rate = 2.0f;
};

// Elastic eases: an exponentially growing (In), decaying (Out) or both (InOut) sine wave of the
// given period (in units of the duration; 0.3 by default, 0.45 for InOut when 0 is given).
// Progress leaves [0, 1] on the way; it is exactly 0 and 1 at the ends.
class EaseElasticIn : public ActionEase {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    EaseElasticIn* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _period = 0.3f;
};

class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticOut* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _period = 0.3f;
};

class EaseElasticInOut : public ActionEase {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticInOut* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _period = 0.3f;
};

// Progress in whole steps: the inner action moves only stepsPerSecond times a second (at least
// one step over its duration) and ends exactly where it would. For slow, long motion where each
// moved frame is costly to draw (a large turning picture redraws everything under it), fewer
// steps cost fewer frames while looking the same.
class EaseSteps : public ActionEase {
public:
    static EaseSteps* create(ActionInterval* action, float stepsPerSecond);
    EaseSteps* clone() const override;

protected:
    float ease(float t) const override;

private:
    float _stepsPerSecond = 15.0f;
};

}  // namespace engine
