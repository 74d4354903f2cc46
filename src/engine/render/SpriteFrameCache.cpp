/*
 * Loads atlas property lists into a table of named sprite frames and hands the frames out by name.
 * Both loading calls end in readAtlas, which parses the file, settles on a texture and lets
 * addFrames check each entry with a FrameReader before storing it. The cache holds one reference
 * per stored frame and returns pointers without retaining them for the caller. _framesOfFile
 * remembers which names an atlas brought, so that they can be removed together.
 */
#include "engine/render/SpriteFrameCache.h"

#include <cstdio>

#include "engine/render/PlistGeometry.h"
#include "engine/render/PlistParser.h"
#include "engine/render/PlistValue.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace {

// Keeps the slash, so "ui/hero.plist" gives "ui/", while a bare file name gives an empty string.
std::string folderOf(const std::string& name) {
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string withoutExtension(const std::string& name) {
    size_t dot = name.find_last_of('.');
    size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a folder: "ui.v2/hero" stays whole, while
    // "ui/hero.plist" becomes "ui/hero".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// Reads the frame's fields from one "frames" entry, in either key set; false + message on error.
struct FrameFields {
    Rect rect;
    Vec2 offset;
    Size originalSize;
    bool rotated = false;
};

// Serves one entry: read fills the fields, checkInside tests them against the texture, and after a
// false from either, message tells why. The file name is held by reference and must outlive the
// reader.
class FrameReader {
public:
    FrameReader(const std::string& file, const std::string& name) : _file(file), _path("frames/" + name) {}

    bool read(const PlistValue& entry, FrameFields& out) {
        if (!entry.isDict()) return fail(entry, "", "expected a dict");
        // The presence of textureRect alone picks the key set; keys of the other set are then
        // ignored.
        const bool modern = entry.find("textureRect") != nullptr;
        const char* rectKey = modern ? "textureRect" : "frame";
        const char* offsetKey = modern ? "spriteOffset" : "offset";
        const char* rotatedKey = modern ? "textureRotated" : "rotated";
        const char* sourceKey = modern ? "spriteSourceSize" : "sourceSize";

        const PlistValue* rect = entry.find(rectKey);
        if (!rect) return fail(entry, "", std::string("missing \"") + rectKey + "\"");
        if (!rect->isString() || !PlistGeometry::parseRect(rect->asString(), out.rect))
            return fail(*rect, rectKey, "expected {{x,y},{w,h}}");
        if (out.rect.origin.x < 0 || out.rect.origin.y < 0 || out.rect.size.width <= 0 ||
            out.rect.size.height <= 0)
            return fail(*rect, rectKey, "negative position or empty size");

        // Only the rectangle is required. An absent offset, rotation or source size means centred,
        // upright and untrimmed.
        out.offset = Vec2(0, 0);
        if (const PlistValue* offset = entry.find(offsetKey)) {
            if (!offset->isString() || !PlistGeometry::parsePoint(offset->asString(), out.offset))
                return fail(*offset, offsetKey, "expected {x,y}");
        }
        out.rotated = false;
        if (const PlistValue* rotated = entry.find(rotatedKey)) {
            if (!rotated->isBoolean()) return fail(*rotated, rotatedKey, "expected <true/> or <false/>");
            out.rotated = rotated->asBool();
        }
        out.originalSize = out.rect.size;
        if (const PlistValue* source = entry.find(sourceKey)) {
            if (!source->isString() || !PlistGeometry::parseSize(source->asString(), out.originalSize) ||
                out.originalSize.width <= 0 || out.originalSize.height <= 0)
                return fail(*source, sourceKey, "expected a positive {w,h}");
        }
        return true;
    }

    bool checkInside(const PlistValue& entry, const FrameFields& f, const Texture2D& texture) {
        // A rotated picture lies on its side: 20 x 50 at x 100 needs 50 pixels across, so it ends
        // at 150 and fails in a texture 128 wide.
        float w = f.rotated ? f.rect.size.height : f.rect.size.width;
        float h = f.rotated ? f.rect.size.width : f.rect.size.height;
        if (f.rect.origin.x + w > texture.getPixelsWide() || f.rect.origin.y + h > texture.getPixelsHigh()) {
            return fail(entry, "",
                        "region lies outside the " + std::to_string(texture.getPixelsWide()) + "x" +
                            std::to_string(texture.getPixelsHigh()) + " texture");
        }
        return true;
    }

    const std::string& message() const { return _message; }

private:
    // Builds a message such as "hero.plist:12: frames/walk/offset: expected {x,y}" and returns
    // false so that callers can pass it straight on.
    bool fail(const PlistValue& at, const std::string& key, const std::string& text) {
        _message = _file + ":" + std::to_string(at.getLine()) + ": " + _path +
                   (key.empty() ? "" : "/" + key) + ": " + text;
        return false;
    }

    const std::string& _file;
    std::string _path;
    std::string _message;
};

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
    // Never destroyed: frames hold textures that must not be released after the context is gone.
    static SpriteFrameCache* cache = new SpriteFrameCache();
    return *cache;
}

void SpriteFrameCache::addError(const std::string& message) {
    // One load can report several bad frames, so messages are joined by line breaks.
    if (!_lastError.empty()) _lastError += '\n';
    _lastError += message;
    std::fprintf(stderr, "SpriteFrameCache: %s\n", message.c_str());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    return readAtlas(plistName, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName, Texture2D* texture) {
    _lastError.clear();
    // Null is refused here because readAtlas takes it to mean that the atlas finds its own
    // texture.
    if (!texture) {
        addError(plistName + ": no texture given");
        return false;
    }
    return readAtlas(plistName, texture);
}

bool SpriteFrameCache::readAtlas(const std::string& plistName, Texture2D* texture) {
    _lastError.clear();
    std::string fullPath;
    PlistValue root;
    std::string error;
    if (!PlistParser::parseResource(plistName, root, fullPath, error)) {
        addError(error);
        return false;
    }
    if (!root.isDict()) {
        addError(fullPath + ":" + std::to_string(root.getLine()) + ": expected a dict at the top");
        return false;
    }
    if (!texture) {
        // "ui/hero.plist" falls back to "ui/hero.png"; a name in the metadata replaces it and is
        // taken relative to the atlas's folder.
        std::string textureName = withoutExtension(plistName) + ".png";
        const PlistValue* metadata = root.find("metadata");
        const PlistValue* file = metadata ? metadata->find("textureFileName") : nullptr;
        if (file && file->isString() && !file->asString().empty()) {
            textureName = folderOf(plistName) + file->asString();
        }
        texture = TextureCache::getInstance().addImage(textureName);
        if (!texture) {
            addError(fullPath + ": texture " + textureName + " cannot be loaded");
            return false;
        }
    }
    std::set<std::string> added;
    // Good frames are recorded even when others fail, so the atlas then counts as loaded although
    // the call returns false. A second load adds to the names of the first.
    bool ok = addFrames(root, fullPath, texture, added);
    // Keyed by the name the caller used, so removal by the same name finds it.
    _framesOfFile[plistName].insert(added.begin(), added.end());
    return ok;
}

bool SpriteFrameCache::addFrames(const PlistValue& root, const std::string& file, Texture2D* texture,
                                 std::set<std::string>& added) {
    const PlistValue* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        addError(file + ":" + std::to_string(root.getLine()) + ": missing \"frames\" dict");
        return false;
    }
    bool ok = true;
    for (const auto& [name, entry] : frames->members()) {
        FrameReader reader(file, name);
        FrameFields fields;
        if (!reader.read(entry, fields) || !reader.checkInside(entry, fields, *texture)) {
            // A bad entry costs only itself: the rest are still added, but the result is false.
            addError(reader.message());
            ok = false;
            continue;
        }
        addSpriteFrame(
            SpriteFrame::create(texture, fields.rect, fields.rotated, fields.offset, fields.originalSize),
            name);
        added.insert(name);
    }
    return ok;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old frame is released, so that storing the same frame again cannot
    // destroy it. Sprites holding a replaced frame keep it.
    frame->retain();
    auto it = _frames.find(name);
    if (it != _frames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        _frames.emplace(name, frame);
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    return it == _frames.end() ? nullptr : it->second;
}

SpriteFrame* SpriteFrameCache::requireSpriteFrame(const std::string& name) {
    SpriteFrame* frame = getSpriteFrameByName(name);
    // insert reports true only for a name not yet in the set, so a missing name is logged once
    // until removeSpriteFrames clears the set.
    if (!frame && _reportedMissing.insert(name).second)
        std::fprintf(stderr, "SpriteFrameCache: %s: no such sprite frame in the loaded atlases\n",
                     name.c_str());
    return frame;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistName) const {
    return _framesOfFile.count(plistName) != 0;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    if (it == _frames.end()) return;
    // Drops just the cache's reference; whoever else retained the frame keeps it.
    it->second->release();
    _frames.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistName) {
    auto it = _framesOfFile.find(plistName);
    if (it == _framesOfFile.end()) return;
    // Names already gone are skipped. Removal goes by name, so a frame that another atlas later
    // stored under the same name goes too.
    for (const std::string& name : it->second) removeSpriteFrameByName(name);
    _framesOfFile.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    _reportedMissing.clear();
    // The table's pointers may dangle after this loop, so it must be emptied right away.
    for (auto& [name, frame] : _frames) frame->release();
    _frames.clear();
    _framesOfFile.clear();
}

}  // namespace engine
