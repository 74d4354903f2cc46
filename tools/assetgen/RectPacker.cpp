#include "RectPacker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace {
int roundUp(int v, int step) {
    return (v + step - 1) / step * step;
}
}  // namespace

RectPacker::RectPacker(int gutter, int align, int maxSide)
    : gutter_(std::max(0, gutter)), align_(std::max(1, align)), maxSide_(maxSide) {}

RectPacker::Result RectPacker::pack(const std::vector<Size>& sizes) const {
    Result best;
    if (sizes.empty()) {
        best.ok = true;
        best.pageW = best.pageH = roundUp(std::max(1, 2 * gutter_), align_);
        return best;
    }
    // Each rectangle takes its own size plus one gutter to the right and below; the page adds the
    // gutter at its left and top edges.
    long long area = 0;
    int widest = 0, sumW = 0;
    for (const Size& s : sizes) {
        if (s.w <= 0 || s.h <= 0) return best;
        area += static_cast<long long>(s.w + gutter_) * (s.h + gutter_);
        widest = std::max(widest, s.w + gutter_);
        sumW += s.w + gutter_;
    }
    const int minW = roundUp(widest + gutter_, align_);
    // Wider than twice the square side (or than all in one row) never gives a smaller page.
    const int maxW =
        std::min({maxSide_, roundUp(sumW + gutter_, align_),
                  std::max(minW, roundUp(static_cast<int>(2.0 * std::sqrt(double(area))), align_))});
    if (minW > maxSide_) return best;

    // Orders worth trying: taller first suits rows, wider or larger first suits mixed sizes.
    using Less = std::function<bool(const Size&, const Size&)>;
    const std::vector<Less> keys = {
        [](const Size& a, const Size& b) { return a.h != b.h ? a.h > b.h : a.w > b.w; },
        [](const Size& a, const Size& b) { return a.w != b.w ? a.w > b.w : a.h > b.h; },
        [](const Size& a, const Size& b) { return a.w * a.h > b.w * b.h; },
        [](const Size& a, const Size& b) { return std::max(a.w, a.h) > std::max(b.w, b.h); },
    };
    std::vector<std::vector<int>> orders;
    for (const Less& less : keys) {
        std::vector<int> order(sizes.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(sizes[a], sizes[b]); });
        orders.push_back(std::move(order));
    }

    long long bestArea = 0;
    std::vector<Place> places;
    for (int width = minW; width <= maxW; width += align_) {
        for (const std::vector<int>& order : orders) {
            const int used = packStrip(sizes, order, width, places);
            if (used < 0) continue;
            const int height = roundUp(used, align_);
            if (height > maxSide_) continue;
            const long long pageArea = static_cast<long long>(width) * height;
            const bool better =
                !best.ok || pageArea < bestArea ||
                (pageArea == bestArea && std::max(width, height) < std::max(best.pageW, best.pageH));
            if (!better) continue;
            best.ok = true;
            best.pageW = width;
            best.pageH = height;
            best.places = places;
            bestArea = pageArea;
        }
    }
    return best;
}

int RectPacker::packStrip(const std::vector<Size>& sizes, const std::vector<int>& order, int width,
                          std::vector<Place>& places) const {
    places.assign(sizes.size(), Place{});
    std::vector<Rect> free = {{gutter_, gutter_, width - gutter_, maxSide_ - gutter_}};
    int bottom = gutter_;
    for (int i : order) {
        const int w = sizes[i].w + gutter_, h = sizes[i].h + gutter_;
        // Bottom-left: the lowest top edge after placing, then the leftmost.
        const Rect* pick = nullptr;
        for (const Rect& f : free) {
            if (f.w < w || f.h < h) continue;
            if (!pick || f.y < pick->y || (f.y == pick->y && f.x < pick->x)) pick = &f;
        }
        if (!pick) return -1;
        const Rect used{pick->x, pick->y, w, h};
        places[i] = {used.x, used.y};
        bottom = std::max(bottom, used.y + used.h);
        splitFree(free, used);
    }
    return bottom;
}

// Standard maximal-rectangles bookkeeping: every free rectangle the new one cuts is replaced by
// the up to four maximal pieces around it, then pieces inside other pieces are dropped.
void RectPacker::splitFree(std::vector<Rect>& free, const Rect& used) {
    std::vector<Rect> next;
    next.reserve(free.size() + 4);
    for (const Rect& f : free) {
        const bool apart =
            used.x >= f.x + f.w || used.x + used.w <= f.x || used.y >= f.y + f.h || used.y + used.h <= f.y;
        if (apart) {
            next.push_back(f);
            continue;
        }
        if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
        if (used.x + used.w < f.x + f.w)
            next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
        if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
        if (used.y + used.h < f.y + f.h)
            next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
    }
    auto inside = [](const Rect& a, const Rect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
    };
    free.clear();
    for (size_t i = 0; i < next.size(); ++i) {
        bool redundant = false;
        for (size_t j = 0; j < next.size() && !redundant; ++j) {
            if (i == j || !inside(next[i], next[j])) continue;
            // Of two equal pieces keep the first.
            redundant = !inside(next[j], next[i]) || j < i;
        }
        if (!redundant) free.push_back(next[i]);
    }
}
