/*
 * Collects named pictures and turns them into one page image with a property list that says where
 * each picture lies. Data takes one of two routes: added pictures are packed when the atlas is
 * written, or a finished page is set and its rectangles are named by hand. Both routes fill the
 * same page and frame list, from which the two output files are written. The page or the pictures
 * must therefore be in place before writing starts.
 */
#include "Atlas.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "PlistWriter.h"
#include "RectPacker.h"

namespace {
constexpr int kGutter = 2;  // transparent pixels around every frame: linear filtering never bleeds
constexpr int kAlign = 4;   // page sides are multiples of this (no power of two is needed)

// For example, 3, 4, 10, 20 becomes {{3,4},{10,20}}.
std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}
std::string sizeText(int w, int h) {
    return "{" + std::to_string(w) + "," + std::to_string(h) + "}";
}
}  // namespace

void Atlas::add(const std::string& name, Canvas picture) {
    pictures_.emplace_back(name, std::move(picture));
}

void Atlas::addRect(const Frame& frame) {
    frames_.push_back(frame);
}

void Atlas::setPage(Canvas page) {
    page_ = std::move(page);
    // The flag is needed because the page starts as a 1 x 1 canvas, so its size cannot tell
    // whether one was set. Once it is true, packing is skipped.
    pageSet_ = true;
}

bool Atlas::pack(int maxSide, int& pageW, int& pageH) {
    // Placed in name order, so the page does not depend on the order the pictures were painted in.
    std::vector<size_t> order(pictures_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return pictures_[a].first < pictures_[b].first; });
    std::vector<RectPacker::Size> sizes;
    // Sizes are handed over in sorted order, so place k in the result belongs to picture order[k],
    // not to picture k.
    for (size_t i : order) sizes.push_back({pictures_[i].second.width(), pictures_[i].second.height()});
    const RectPacker::Result packed = RectPacker(kGutter, kAlign, maxSide).pack(sizes);
    // Nothing has been stored yet at this point, so a failed packing leaves the page and the frame
    // list as they were.
    if (!packed.ok) return false;
    Canvas page(packed.pageW, packed.pageH);
    for (size_t k = 0; k < order.size(); ++k) {
        const Canvas& pic = pictures_[order[k]].second;
        const RectPacker::Place& at = packed.places[k];
        page.blit(pic, at.x, at.y);
        frames_.push_back({pictures_[order[k]].first, at.x, at.y, pic.width(), pic.height()});
    }
    page_ = std::move(page);
    pageW = packed.pageW;
    pageH = packed.pageH;
    return true;
}

bool Atlas::write(const std::filesystem::path& base, int maxSide) {
    int pageW = page_.width(), pageH = page_.height();
    if (!pageSet_ && !pack(maxSide, pageW, pageH)) {
        std::fprintf(stderr, "assetgen: atlas %s does not fit into %d x %d\n", base.c_str(), maxSide,
                     maxSide);
        return false;
    }
    std::filesystem::path png = base, plist = base;
    // Appending keeps any dot in the base name: "a.b" becomes "a.b.png", where replacing the
    // extension would lose the "b".
    png += ".png";
    plist += ".plist";
    if (!page_.writePng(png)) return false;
    // Sorting a copy gives a stable file and leaves the order seen through frames() alone.
    std::vector<Frame> sorted = frames_;
    std::sort(sorted.begin(), sorted.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    PlistWriter w;
    w.beginDict();
    w.key("frames");
    w.beginDict();
    for (const Frame& f : sorted) {
        w.key(f.name);
        w.beginDict();
        w.entry("frame", rectText(f.x, f.y, f.w, f.h));
        // Pictures are stored whole and upright, so the offset is zero and the source size equals
        // the frame size.
        w.entry("offset", std::string("{0,0}"));
        w.entry("rotated", false);
        w.entry("sourceColorRect", rectText(0, 0, f.w, f.h));
        w.entry("sourceSize", sizeText(f.w, f.h));
        w.endDict();
    }
    w.endDict();
    w.key("metadata");
    w.beginDict();
    w.entry("format", 2LL);
    w.entry("realTextureFileName", png.filename().string());
    w.entry("size", sizeText(pageW, pageH));
    w.entry("textureFileName", png.filename().string());
    w.endDict();
    w.endDict();
    return w.write(plist);
}
