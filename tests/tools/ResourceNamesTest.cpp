// Every resource the game opens exists in the build's res/ folder, and every sprite frame it asks
// for is inside one of the atlases.

#include <gtest/gtest.h>

#include <set>

#include "ResFolder.h"
#include "engine/render/Image.h"

namespace fs = std::filesystem;
using namespace restest;

namespace {

TEST(ResourceNames, EveryListedFileAndFrameExists) {
    const auto names = readNameList(fs::path(RACKMOOR_SOURCE_DIR) / "tests/data/resource-names.txt");
    ASSERT_FALSE(names.empty());
    std::vector<std::string> errors;
    const auto frames = atlasFrames(errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const auto& [kind, name] : names) {
        if (kind == "file") {
            const fs::path path = resFolder() / name;
            std::error_code ec;
            EXPECT_TRUE(fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0)
                << "missing or empty file res/" << name;
        } else if (kind == "frame") {
            EXPECT_TRUE(frames.count(name)) << "no atlas holds the frame " << name;
        } else {
            ADD_FAILURE() << "bad line kind " << kind << " for " << name;
        }
    }
}

// The scene files name their own pictures; the build lists them for assetgen, and each must be
// where the scene reader looks for it.
TEST(ResourceNames, EveryScenePictureExists) {
    const auto names = readNameList(fs::path(RACKMOOR_BINARY_DIR) / "tools/assetgen/scene-pictures.txt");
    ASSERT_FALSE(names.empty()) << "the scene picture list was not built";
    std::vector<std::string> errors;
    const auto frames = atlasFrames(errors);
    for (const auto& [kind, name] : names) {
        if (kind == "frame")
            EXPECT_TRUE(frames.count(name)) << "scene frame " << name << " is in no atlas";
        else
            EXPECT_TRUE(fs::is_regular_file(resFolder() / name))
                << "scene file res/" << name << " is missing";
    }
}

// Frames lie inside their page and packed frames never overlap (a packing fault would show one
// picture's corner inside another). The flag sheet names some cells twice on purpose.
TEST(ResourceNames, AtlasFramesFitTheirPageWithoutOverlap) {
    std::vector<std::string> errors;
    const auto frames = atlasFrames(errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::map<std::string, std::vector<std::pair<std::string, engine::Rect>>> byAtlas;
    for (const auto& [name, ref] : frames) byAtlas[ref.atlas].emplace_back(name, ref.rect);
    for (const std::string& atlas : atlasNames()) {
        int w = 0, h = 0;
        ASSERT_TRUE(engine::Image::readPngSize((resFolder() / (atlas + ".png")).string(), w, h)) << atlas;
        const auto& list = byAtlas[atlas];
        EXPECT_FALSE(list.empty()) << atlas << " has no frames";
        for (size_t i = 0; i < list.size(); ++i) {
            const engine::Rect& r = list[i].second;
            EXPECT_TRUE(r.origin.x >= 0 && r.origin.y >= 0 && r.size.width > 0 && r.size.height > 0 &&
                        r.origin.x + r.size.width <= w && r.origin.y + r.size.height <= h)
                << atlas << ": " << list[i].first << " lies outside the " << w << " x " << h << " page";
            if (atlas == "ui/b") continue;
            for (size_t j = i + 1; j < list.size(); ++j) {
                const engine::Rect& o = list[j].second;
                const bool apart =
                    r.origin.x + r.size.width <= o.origin.x || o.origin.x + o.size.width <= r.origin.x ||
                    r.origin.y + r.size.height <= o.origin.y || o.origin.y + o.size.height <= r.origin.y;
                EXPECT_TRUE(apart) << atlas << ": " << list[i].first << " overlaps " << list[j].first;
            }
        }
    }
}

}  // namespace
