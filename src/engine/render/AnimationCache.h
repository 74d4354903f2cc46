#pragma once

#include <map>
#include <string>

#include "engine/core/RefPtr.h"

namespace engine {

class Animation;
class PlistValue;

// Animations by name, added by code or from ".plist" animation files.
//
// A file holds an "animations" dictionary: each entry either lists frame names under "frames"
// with one "delay" (the older layout), or lists dictionaries {"spriteframe", "delayUnits"} under
// "frames" with "delayPerUnit", "loops" and "restoreOriginalFrame". Its "properties" may list
// "spritesheets" (atlas .plist files) to load first. Bad entries are skipped and reported with
// file, line and path (getLastError). The cache retains its animations. Main thread only.
class AnimationCache {
public:
    static AnimationCache& getInstance();

    // Adds or replaces (retained; null removes).
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    void removeAllAnimations();

    // Loads every animation of the file; false when the file or any entry is bad.
    bool addAnimationsWithFile(const std::string& plistName);
    const std::string& getLastError() const { return _lastError; }

private:
    AnimationCache() = default;
    bool addAnimationEntry(const std::string& file, const std::string& name, const PlistValue& entry);
    void addError(const std::string& message);

    std::map<std::string, RefPtr<Animation>> _animations;
    std::string _lastError;
};

}  // namespace engine
