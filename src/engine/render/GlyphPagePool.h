#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// GlyphPagePool packs coverage pictures (8-bit, 0 transparent, 255 opaque, rows top to bottom)
// of any number of fonts and sizes into one set of square pages, so text of every size can be
// drawn from the same few textures. Pictures go on shelves (rows of pictures of about the same
// height), a gap of at least one pixel from each other and from the page edges, so linear
// filtering never picks up a neighbour. Pages keep only the coverage, one byte a pixel; the RGBA
// form a texture needs (white, the coverage in alpha) is made on request for an upload.
//
// Each page counts its changes (its version) and remembers which rows each change touched, so an
// uploader that knows the version it last uploaded can upload only the rows added since.
// No GL is used here. Pictures are never removed. Use from one thread.
class GlyphPagePool {
public:
    // The gap kept around every picture, in pixels.
    static constexpr int kGap = 1;

    // Square pages of pageSize pixels (clamped to 16..4096).
    explicit GlyphPagePool(int pageSize);
    GlyphPagePool(const GlyphPagePool&) = delete;
    GlyphPagePool& operator=(const GlyphPagePool&) = delete;

    // Packing.
    // Copies a width × height picture into a page and gives where its top-left corner lies;
    // false (nothing changes) when it is empty or could never fit a page.
    bool add(const uint8_t* coverage, int width, int height, int& page, int& x, int& y);

    // Pages.
    int getPageSize() const { return _pageSize; }
    int getPageCount() const { return static_cast<int>(_pages.size()); }
    // pageSize × pageSize bytes of coverage; empty for a page that does not exist.
    const std::vector<uint8_t>& getPageCoverage(int page) const;
    // Grows by one with every picture added to the page (0 for a page that does not exist).
    uint32_t getPageVersion(int page) const;
    // The rows [top, bottom) that changed after the page had version `since`; false when none
    // did (or the page does not exist). A version from before the page existed gives every
    // row that holds a picture.
    bool getRowsChangedSince(int page, uint32_t since, int& top, int& bottom) const;
    // Rows [top, bottom) of a page as RGBA (white, the coverage in alpha), pageSize pixels a
    // row, into out, which holds (bottom - top) × pageSize × 4 bytes. False (out untouched) when
    // the page or the rows do not exist.
    bool copyRGBA(int page, int top, int bottom, uint8_t* out) const;

private:
    struct Shelf {
        int page = 0;
        int y = 0;
        int height = 0;
        int penX = 0;
    };
    struct RowSpan {
        int top = 0;
        int bottom = 0;
    };
    struct Page {
        std::vector<uint8_t> coverage;
        int shelvesBottom = kGap;      // where the next shelf starts
        std::vector<RowSpan> changes;  // changes[v] made version v + 1
    };
    // A shelf with room for the picture; null when there is none.
    Shelf* findShelf(int width, int height, bool anyHeight);
    // A new shelf of the height on the first page with room, a new page when none has room.
    Shelf& openShelf(int height);

    int _pageSize;
    std::vector<Page> _pages;
    std::vector<Shelf> _shelves;
};

}  // namespace engine
