#pragma once

#include <map>
#include <set>
#include <string>

namespace engine {

class PlistValue;
class SpriteFrame;
class Texture2D;

// Sprite frames by name, filled from ".plist" atlases.
//
// An atlas is an XML property list with a "frames" dictionary (one entry per frame name with
// "frame" {{x,y},{w,h}}, "offset" {x,y}, "rotated", "sourceSize" {w,h}, and optionally
// "sourceColorRect"; or the newer "textureRect", "spriteOffset", "textureRotated",
// "spriteSourceSize" keys) and a "metadata" dictionary whose "textureFileName" names the picture,
// relative to the atlas's folder. A bad frame is skipped and reported with file, line and node
// path (getLastError); the good frames of the file are still added. The cache retains its frames.
// Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // Loads an atlas; its texture is taken from the texture cache (loaded if missing). False when
    // the file, its texture or any frame is bad.
    bool addSpriteFramesWithFile(const std::string& plistName);
    // Loads an atlas whose texture the caller already has (retained by the frames).
    bool addSpriteFramesWithFile(const std::string& plistName, Texture2D* texture);
    // Adds (or replaces) one frame under name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // The frame under name, or null.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // The same for callers that need the frame to draw: a missing name is logged, one line the
    // first time each name is asked for, so a missing picture is noticed without flooding the log.
    SpriteFrame* requireSpriteFrame(const std::string& name);
    bool isSpriteFramesWithFileLoaded(const std::string& plistName) const;

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the atlas added.
    void removeSpriteFramesFromFile(const std::string& plistName);
    void removeSpriteFrames();

    // The last load's problems, one per line ("file:line: path: message").
    const std::string& getLastError() const { return _lastError; }
    int getSpriteFrameCount() const { return static_cast<int>(_frames.size()); }

private:
    SpriteFrameCache() = default;
    bool readAtlas(const std::string& plistName, Texture2D* texture);
    bool addFrames(const PlistValue& root, const std::string& file, Texture2D* texture,
                   std::set<std::string>& added);
    void addError(const std::string& message);

    std::map<std::string, SpriteFrame*> _frames;
    // Frame names each atlas added, by atlas name.
    std::map<std::string, std::set<std::string>> _framesOfFile;
    std::string _lastError;
    // Missing names already logged by requireSpriteFrame.
    std::set<std::string> _reportedMissing;
};

}  // namespace engine
