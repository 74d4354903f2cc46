#include "Atlas.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "PlistWriter.h"

namespace {
constexpr int kGutter = 2;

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
    pageSet_ = true;
}

bool Atlas::pack(int maxSide, int& pageW, int& pageH) {
    // Tallest first, rows filled left to right; the page width grows until the page is roughly square.
    std::vector<size_t> order(pictures_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const Canvas &pa = pictures_[a].second, &pb = pictures_[b].second;
        return pa.height() != pb.height() ? pa.height() > pb.height()
                                          : pictures_[a].first < pictures_[b].first;
    });
    long long area = 0;
    int widest = 0;
    for (const auto& [name, pic] : pictures_) {
        area += static_cast<long long>(pic.width() + kGutter) * (pic.height() + kGutter);
        widest = std::max(widest, pic.width() + 2 * kGutter);
    }
    int width = 64;
    while (width < maxSide && (static_cast<long long>(width) * width < area * 1.15 || width < widest))
        width *= 2;
    if (widest > width) return false;
    std::vector<Frame> placed;
    int x = kGutter, y = kGutter, rowH = 0;
    for (size_t i : order) {
        const Canvas& pic = pictures_[i].second;
        if (x + pic.width() + kGutter > width) {
            x = kGutter;
            y += rowH + kGutter;
            rowH = 0;
        }
        placed.push_back({pictures_[i].first, x, y, pic.width(), pic.height()});
        x += pic.width() + kGutter;
        rowH = std::max(rowH, pic.height());
    }
    int height = 64;
    while (height < y + rowH + kGutter) height *= 2;
    if (height > maxSide) return false;
    Canvas page(width, height);
    for (size_t k = 0; k < order.size(); ++k) page.blit(pictures_[order[k]].second, placed[k].x, placed[k].y);
    page_ = std::move(page);
    frames_.insert(frames_.end(), placed.begin(), placed.end());
    pageW = width;
    pageH = height;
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
    png += ".png";
    plist += ".plist";
    if (!page_.writePng(png)) return false;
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
