#pragma once
// The build's res/ folder as assetgen wrote it, and the sprite frames of its atlases.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/render/PlistGeometry.h"
#include "engine/render/PlistParser.h"
#include "engine/render/PlistValue.h"

namespace restest {

inline std::filesystem::path resFolder() {
    return std::filesystem::path(RACKMOOR_BINARY_DIR) / "res";
}

// The five atlases the game loads at start-up.
inline const std::vector<std::string>& atlasNames() {
    static const std::vector<std::string> names = {"pic/a", "pic/b", "pic/c", "ui/a", "ui/b"};
    return names;
}

struct FrameRef {
    std::string atlas;
    engine::Rect rect;
};

// Every frame of every atlas by name; a parse error or an unreadable rectangle goes to errors.
inline std::map<std::string, FrameRef> atlasFrames(std::vector<std::string>& errors) {
    std::map<std::string, FrameRef> frames;
    for (const std::string& atlas : atlasNames()) {
        const std::string path = (resFolder() / (atlas + ".plist")).string();
        engine::PlistValue root;
        std::string error;
        if (!engine::PlistParser::parseFile(path, root, error)) {
            errors.push_back(error);
            continue;
        }
        const engine::PlistValue* dict = root.find("frames");
        if (!dict || !dict->isDict()) {
            errors.push_back(path + ": no frames dict");
            continue;
        }
        for (const auto& [name, frame] : dict->members()) {
            const engine::PlistValue* rect = frame.find("frame");
            FrameRef ref{atlas, {}};
            if (!rect || !rect->isString() || !engine::PlistGeometry::parseRect(rect->asString(), ref.rect))
                errors.push_back(path + ": frame " + name + " has no readable rectangle");
            else if (!frames.emplace(name, ref).second)
                errors.push_back("frame " + name + " is in both " + frames[name].atlas + " and " + atlas);
        }
    }
    return frames;
}

// "KIND NAME" lines of a list file, skipping blank lines and # comments.
inline std::vector<std::pair<std::string, std::string>> readNameList(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        out.emplace_back(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return out;
}

}  // namespace restest
