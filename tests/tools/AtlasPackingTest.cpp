// The atlas packer keeps every frame inside its page with a transparent gutter all round (linear
// filtering must never pick up a neighbour's pixels) and wastes little of the page: each page is a
// texture the software rasteriser holds at 4 bytes a pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RectPacker.h"
#include "ResFolder.h"
#include "engine/render/Image.h"

using namespace restest;

namespace {

constexpr int kGutter = 2;  // as assetgen packs

struct Box {
    std::string name;
    int x, y, w, h;
};

// The first fault of a layout: a frame closer than the gutter to the page edge or to another frame.
std::string layoutFault(int pageW, int pageH, const std::vector<Box>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        if (a.x < kGutter || a.y < kGutter || a.x + a.w + kGutter > pageW || a.y + a.h + kGutter > pageH)
            return a.name + " is not inside the page with its gutter";
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            const bool apart = a.x + a.w + kGutter <= b.x || b.x + b.w + kGutter <= a.x ||
                               a.y + a.h + kGutter <= b.y || b.y + b.h + kGutter <= a.y;
            if (!apart) return a.name + " and " + b.name + " overlap or share a gutter";
        }
    }
    return "";
}

long long areaOf(const std::vector<RectPacker::Size>& sizes) {
    long long area = 0;
    for (const RectPacker::Size& s : sizes) area += static_cast<long long>(s.w) * s.h;
    return area;
}

// Sizes from a fixed little generator, so the case is the same on every machine.
std::vector<RectPacker::Size> mixedSizes(int count, int lo, int hi) {
    std::vector<RectPacker::Size> sizes;
    uint32_t state = 12345;
    auto next = [&state, lo, hi] {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int i = 0; i < count; ++i) {
        const int w = next();
        sizes.push_back({w, next()});
    }
    return sizes;
}

TEST(RectPacker, PacksTightlyWithGuttersAndTheSameWayEveryTime) {
    struct Case {
        const char* what;
        std::vector<RectPacker::Size> sizes;
        double maxRatio;  // page area over the rectangles' own area
    };
    std::vector<RectPacker::Size> cells(40, {120, 120});
    std::vector<RectPacker::Size> strips = {{600, 16}, {600, 16}, {624, 40}, {520, 120}};
    for (int i = 0; i < 24; ++i) strips.push_back({64, 64});
    const std::vector<Case> cases = {
        {"one picture", {{300, 200}}, 1.05},
        {"equal cells", cells, 1.12},
        {"long strips and small squares", strips, 1.2},
        {"mixed sizes", mixedSizes(60, 20, 300), 1.35},
        {"one large and many small",
         [] {
             std::vector<RectPacker::Size> s = mixedSizes(50, 16, 90);
             s.push_back({512, 512});
             return s;
         }(),
         1.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RectPacker packer(kGutter, 4, 4096);
        const RectPacker::Result r = packer.pack(c.sizes);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.places.size(), c.sizes.size());
        EXPECT_EQ(r.pageW % 4, 0);
        EXPECT_EQ(r.pageH % 4, 0);
        std::vector<Box> boxes;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            boxes.push_back({std::to_string(i), r.places[i].x, r.places[i].y, c.sizes[i].w, c.sizes[i].h});
        EXPECT_EQ(layoutFault(r.pageW, r.pageH, boxes), "");
        const double ratio = static_cast<double>(r.pageW) * r.pageH / static_cast<double>(areaOf(c.sizes));
        EXPECT_LE(ratio, c.maxRatio) << r.pageW << " x " << r.pageH;

        const RectPacker::Result again = packer.pack(c.sizes);
        EXPECT_EQ(again.pageW, r.pageW);
        EXPECT_EQ(again.pageH, r.pageH);
        for (size_t i = 0; i < r.places.size(); ++i) {
            EXPECT_EQ(again.places[i].x, r.places[i].x);
            EXPECT_EQ(again.places[i].y, r.places[i].y);
        }
    }
}

TEST(RectPacker, RefusesWhatDoesNotFitTheLargestPage) {
    // 124 + 2 gutters fills a 128 page exactly; one pixel more does not fit, nor does the page
    // for two such pictures.
    EXPECT_TRUE(RectPacker(kGutter, 4, 128).pack({{124, 124}}).ok);
    EXPECT_FALSE(RectPacker(kGutter, 4, 128).pack({{125, 10}}).ok);
    EXPECT_FALSE(RectPacker(kGutter, 4, 128).pack({{10, 125}}).ok);
    EXPECT_FALSE(RectPacker(kGutter, 4, 128).pack({{124, 124}, {8, 8}}).ok);
    EXPECT_FALSE(RectPacker(kGutter, 4, 4096).pack({{0, 10}}).ok);
}

// The packed atlases the build wrote: gutters kept, sides multiples of 4, the plist's page size
// that of the picture, and the page at most 1.35 times the frames' own area. The flag sheet is a
// fixed grid and not packed.
TEST(AtlasPages, PackedAtlasesAreTightAndKeepTheirGutters) {
    std::vector<std::string> errors;
    const auto frames = atlasFrames(errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    for (const std::string atlas : {"pic/a", "pic/b", "pic/c", "ui/a"}) {
        SCOPED_TRACE(atlas);
        int w = 0, h = 0;
        ASSERT_TRUE(engine::Image::readPngSize((resFolder() / (atlas + ".png")).string(), w, h));
        EXPECT_EQ(w % 4, 0);
        EXPECT_EQ(h % 4, 0);
        engine::PlistValue root;
        std::string error;
        ASSERT_TRUE(engine::PlistParser::parseFile((resFolder() / (atlas + ".plist")).string(), root, error))
            << error;
        const engine::PlistValue* metadata = root.find("metadata");
        const engine::PlistValue* size = metadata ? metadata->find("size") : nullptr;
        ASSERT_TRUE(size && size->isString());
        EXPECT_EQ(size->asString(), std::string("{") + std::to_string(w) + "," + std::to_string(h) + "}");

        std::vector<Box> boxes;
        long long used = 0;
        for (const auto& [name, ref] : frames) {
            if (ref.atlas != atlas) continue;
            boxes.push_back({name, static_cast<int>(ref.rect.origin.x), static_cast<int>(ref.rect.origin.y),
                             static_cast<int>(ref.rect.size.width), static_cast<int>(ref.rect.size.height)});
            used += static_cast<long long>(boxes.back().w) * boxes.back().h;
        }
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(layoutFault(w, h, boxes), "");
        EXPECT_LE(static_cast<double>(w) * h, 1.35 * static_cast<double>(used)) << w << " x " << h;
    }
}

}  // namespace
