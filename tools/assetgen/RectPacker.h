#pragma once
// RectPacker: places rectangles without rotation in the smallest page it finds, keeping a
// transparent gutter between every two rectangles and between each rectangle and the page edge
// (so linear filtering never mixes neighbours). Page sides are multiples of `align`, not powers
// of two. Pure and deterministic: the same sizes in the same order give the same page.

#include <vector>

class RectPacker {
public:
    struct Size {
        int w = 0, h = 0;
    };
    struct Place {
        int x = 0, y = 0;  // top-left corner of the rectangle itself (gutters lie outside it)
    };
    struct Result {
        bool ok = false;  // false when some rectangle cannot fit into maxSide x maxSide
        int pageW = 0, pageH = 0;
        std::vector<Place> places;  // one per input size, in input order
    };

    RectPacker(int gutter, int align, int maxSide);
    // Tries every page width from the widest rectangle up and several orders of placing; keeps the
    // page of least area (then the squarer one, then the narrower one).
    Result pack(const std::vector<Size>& sizes) const;

private:
    struct Rect {
        int x, y, w, h;
    };
    // Places the rectangles in `order` into a strip of the given width (bottom-left rule over the
    // free rectangles); returns the used height with its bottom gutter, or -1 when they do not fit.
    int packStrip(const std::vector<Size>& sizes, const std::vector<int>& order, int width,
                  std::vector<Place>& places) const;
    static void splitFree(std::vector<Rect>& free, const Rect& used);

    int gutter_, align_, maxSide_;
};
