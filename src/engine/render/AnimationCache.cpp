/*
 * Keeps a name-to-animation map and fills it from plist files. A load first brings in the sprite
 * sheets the file names, then builds one animation per entry by looking its frames up in the
 * shared SpriteFrameCache, so the sheets must come before the entries. Problems are gathered in
 * _lastError while loading goes on where it can, which means a false result may still leave new
 * animations in the map.
 */
#include "engine/render/AnimationCache.h"

#include <cstdio>

#include "engine/render/Animation.h"
#include "engine/render/PlistParser.h"
#include "engine/render/PlistValue.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

AnimationCache& AnimationCache::getInstance() {
    // Never destroyed, like the frame cache whose frames it holds.
    static AnimationCache* cache = new AnimationCache();
    return *cache;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // Storing under a name already in use drops the cache's reference to the earlier animation.
    // Erasing a name that is not there does nothing.
    if (animation)
        _animations[name] = animation;
    else
        _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    // The pointer is borrowed: a caller that keeps it past a removal or replacement must retain
    // it.
    return it == _animations.end() ? nullptr : it->second.get();
}

void AnimationCache::removeAnimation(const std::string& name) {
    addAnimation(nullptr, name);
}

void AnimationCache::removeAllAnimations() {
    _animations.clear();
}

void AnimationCache::addError(const std::string& message) {
    // Messages are joined by newlines, so one load can report several bad entries together.
    // addAnimationsWithFile() clears the text first, hence it describes the latest load only.
    if (!_lastError.empty()) _lastError += '\n';
    _lastError += message;
    std::fprintf(stderr, "AnimationCache: %s\n", message.c_str());
}

bool AnimationCache::addAnimationsWithFile(const std::string& plistName) {
    _lastError.clear();
    std::string fullPath;
    PlistValue root;
    std::string error;
    if (!PlistParser::parseResource(plistName, root, fullPath, error)) {
        addError(error);
        return false;
    }
    bool ok = true;
    if (const PlistValue* properties = root.find("properties")) {
        if (const PlistValue* sheets = properties->find("spritesheets")) {
            for (const PlistValue& sheet : sheets->items()) {
                if (!sheet.isString()) {
                    addError(fullPath + ":" + std::to_string(sheet.getLine()) +
                             ": properties/spritesheets: expected a string");
                    // A bad sheet does not end the load, because entries whose frames come from
                    // other sheets can still be built.
                    ok = false;
                } else if (!SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(sheet.asString()) &&
                           !SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet.asString())) {
                    addError(SpriteFrameCache::getInstance().getLastError());
                    ok = false;
                }
            }
        }
    }
    const PlistValue* animations = root.find("animations");
    if (!animations || !animations->isDict()) {
        addError(fullPath + ":" + std::to_string(root.getLine()) + ": missing \"animations\" dict");
        return false;
    }
    // The call stands before "&& ok" on purpose: with the operands swapped, the first failure
    // would short-circuit the rest and later entries would not be loaded.
    for (const auto& [name, entry] : animations->members())
        ok = addAnimationEntry(fullPath, name, entry) && ok;
    return ok;
}

bool AnimationCache::addAnimationEntry(const std::string& file, const std::string& name,
                                       const PlistValue& entry) {
    const std::string path = "animations/" + name;
    // Builds the start of a message from the value's own line and its place in the tree: for entry
    // "walk" and sub "frames/2" it ends in "animations/walk/frames/2: ".
    auto where = [&](const PlistValue& v, const std::string& sub) {
        return file + ":" + std::to_string(v.getLine()) + ": " + path + (sub.empty() ? "" : "/" + sub) + ": ";
    };
    const PlistValue* frames = entry.find("frames");
    if (!entry.isDict() || !frames || !frames->isArray()) {
        addError(where(entry, "") + "expected a dict with a \"frames\" array");
        return false;
    }
    // Comes autoreleased, so the early return below needs no cleanup. Only addAnimation() at the
    // end makes it outlast the pool.
    Animation* animation = Animation::create();
    bool ok = true;
    SpriteFrameCache& frameCache = SpriteFrameCache::getInstance();
    for (size_t i = 0; i < frames->items().size(); ++i) {
        const PlistValue& item = frames->items()[i];
        const std::string sub = "frames/" + std::to_string(i);
        // Accepts both layouts item by item: a dictionary gives its name under "spriteframe",
        // anything else is itself taken as the name and must be a string.
        const PlistValue* nameValue = item.isDict() ? item.find("spriteframe") : &item;
        if (!nameValue || !nameValue->isString()) {
            addError(where(item, sub) + "expected a frame name");
            ok = false;
            continue;
        }
        SpriteFrame* frame = frameCache.getSpriteFrameByName(nameValue->asString());
        if (!frame) {
            addError(where(item, sub) + "no sprite frame \"" + nameValue->asString() + "\"");
            ok = false;
            continue;
        }
        float units = 1;
        if (const PlistValue* u = item.isDict() ? item.find("delayUnits") : nullptr) {
            if (u->isNumber() && u->asDouble() >= 0) units = static_cast<float>(u->asDouble());
        }
        animation->addSpriteFrame(frame, units);
    }
    // "delayPerUnit" wins when both keys are present. With neither, the animation keeps its delay
    // of 0 and so a duration of 0.
    const PlistValue* delay = entry.find("delayPerUnit");
    if (!delay) delay = entry.find("delay");
    if (delay && delay->isNumber() && delay->asDouble() >= 0) {
        animation->setDelayPerUnit(static_cast<float>(delay->asDouble()));
    } else if (delay) {
        addError(where(*delay, "delay") + "expected a non-negative number");
        ok = false;
    }
    if (const PlistValue* loops = entry.find("loops")) {
        if (loops->isNumber() && loops->asInteger() >= 0)
            animation->setLoops(static_cast<unsigned>(loops->asInteger()));
    }
    if (const PlistValue* restore = entry.find("restoreOriginalFrame")) {
        if (restore->isBoolean()) animation->setRestoreOriginalFrame(restore->asBool());
    }
    // Returning here leaves an animation stored earlier under this name in place.
    if (animation->getFrames().empty()) {
        addError(where(entry, "") + "no usable frames");
        return false;
    }
    // Stored even when some frames were skipped: three names with one unknown give a two-frame
    // animation and a false result.
    addAnimation(animation, name);
    return ok;
}

}  // namespace engine
