/*
 * Packs coverage pictures into square pages shelf by shelf. add looks for a shelf that suits the
 * picture's height, opens one when none does, copies the rows in and logs which rows it touched.
 * The length of that log is the page's version, so a reader that keeps the last version it saw can
 * ask getRowsChangedSince for the newer rows and fetch them with copyRGBA.
 */
#include "engine/render/GlyphPagePool.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// A shelf takes pictures down to three quarters of its height (or two pixels less), so the
// characters of one size fill a shelf together and small marks do not waste a tall one.
bool closeInHeight(int shelfHeight, int height) {
    // A shelf of 20 takes heights 15 to 20 (15 * 4 = 20 * 3) and refuses 14. A shelf of 6 takes 4
    // only through the two-pixel rule, as 16 < 18.
    return height <= shelfHeight && (height * 4 >= shelfHeight * 3 || shelfHeight - height <= 2);
}

}  // namespace

GlyphPagePool::GlyphPagePool(int pageSize) : _pageSize(std::clamp(pageSize, 16, 4096)) {}

const std::vector<uint8_t>& GlyphPagePool::getPageCoverage(int page) const {
    static const std::vector<uint8_t> none;
    return page >= 0 && page < getPageCount() ? _pages[page].coverage : none;
}

uint32_t GlyphPagePool::getPageVersion(int page) const {
    return page >= 0 && page < getPageCount() ? static_cast<uint32_t>(_pages[page].changes.size()) : 0;
}

bool GlyphPagePool::getRowsChangedSince(int page, uint32_t since, int& top, int& bottom) const {
    if (page < 0 || page >= getPageCount()) return false;
    const std::vector<RowSpan>& changes = _pages[page].changes;
    if (since >= changes.size()) return false;
    top = _pageSize;
    bottom = 0;
    // Entry i made version i + 1, so the version passed in is itself the index of the first unseen
    // change. The result is one span around them: rows 1 to 13 and 40 to 52 give 1 to 52.
    for (size_t i = since; i < changes.size(); ++i) {
        top = std::min(top, changes[i].top);
        bottom = std::max(bottom, changes[i].bottom);
    }
    return true;
}

bool GlyphPagePool::copyRGBA(int page, int top, int bottom, uint8_t* out) const {
    if (page < 0 || page >= getPageCount() || top < 0 || bottom > _pageSize || top >= bottom) return false;
    const uint8_t* coverage = _pages[page].coverage.data() + static_cast<size_t>(top) * _pageSize;
    const size_t pixels = static_cast<size_t>(bottom - top) * _pageSize;
    for (size_t i = 0; i < pixels; ++i) {
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 255;
        out[i * 4 + 3] = coverage[i];
    }
    return true;
}

GlyphPagePool::Shelf* GlyphPagePool::findShelf(int width, int height, bool anyHeight) {
    Shelf* best = nullptr;
    for (Shelf& shelf : _shelves) {
        // penX already lies past the left gap, so only the right one is added: on a page of 64
        // with penX at 50, a width of 13 just fits.
        if (shelf.penX + width + kGap > _pageSize) continue;
        if (anyHeight ? height > shelf.height : !closeInHeight(shelf.height, height)) continue;
        // The least height wasted; among equals the earliest page, so text stays on few pages.
        if (!best || shelf.height < best->height || (shelf.height == best->height && shelf.page < best->page))
            best = &shelf;
    }
    return best;
}

GlyphPagePool::Shelf& GlyphPagePool::openShelf(int height) {
    int page = 0;
    while (page < getPageCount() && _pages[page].shelvesBottom + height + kGap > _pageSize) ++page;
    if (page == getPageCount()) {
        Page fresh;
        fresh.coverage.assign(static_cast<size_t>(_pageSize) * _pageSize, 0);
        _pages.push_back(std::move(fresh));
    }
    Shelf shelf;
    shelf.page = page;
    shelf.y = _pages[page].shelvesBottom;
    shelf.height = height;
    shelf.penX = kGap;
    _pages[page].shelvesBottom += height + kGap;
    _shelves.push_back(shelf);
    // The reference holds only until the next push_back to _shelves, which may move the elements.
    return _shelves.back();
}

bool GlyphPagePool::add(const uint8_t* coverage, int width, int height, int& page, int& x, int& y) {
    // Counting both gaps here guarantees that an empty page can take the picture, so the shelf
    // opened below has room for it.
    if (width <= 0 || height <= 0 || width + 2 * kGap > _pageSize || height + 2 * kGap > _pageSize)
        return false;
    Shelf* shelf = findShelf(width, height, false);
    if (!shelf) {
        // Before a new page, a taller shelf with room at its end.
        const bool roomForShelf = std::any_of(_pages.begin(), _pages.end(), [&](const Page& p) {
            return p.shelvesBottom + height + kGap <= _pageSize;
        });
        if (!roomForShelf) shelf = findShelf(width, height, true);
    }
    if (!shelf) shelf = &openShelf(height);
    page = shelf->page;
    x = shelf->penX;
    y = shelf->y;
    shelf->penX += width + kGap;

    Page& target = _pages[page];
    for (int row = 0; row < height; ++row)
        std::memcpy(&target.coverage[static_cast<size_t>(y + row) * _pageSize + x],
                    coverage + static_cast<size_t>(row) * width, static_cast<size_t>(width));
    target.changes.push_back(RowSpan{y, y + height});
    return true;
}

}  // namespace engine
