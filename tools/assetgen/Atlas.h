#pragma once
// Atlas: packs named pictures into one tight page (RectPacker, 2 px transparent gutters)
// and writes the page as PNG plus a format-2 sprite-frame .plist naming each frame's rectangle.

#include <filesystem>
#include <string>
#include <vector>

#include "Canvas.h"

class Atlas {
public:
    // A placed frame: name and rectangle in the page (pixels, top-left origin).
    struct Frame {
        std::string name;
        int x = 0, y = 0, w = 0, h = 0;
    };
    // Adds a picture under a frame name (taken over by the atlas).
    void add(const std::string& name, Canvas picture);
    // Adds a frame that names a rectangle of an existing page (the flag sheet); no packing.
    void addRect(const Frame& frame);
    // Uses this picture as the whole page instead of packing (the flag sheet).
    void setPage(Canvas page);

    // Packs (unless a page was set) and writes base.png and base.plist; false on failure
    // (also when a frame would not fit into maxSide x maxSide).
    bool write(const std::filesystem::path& base, int maxSide = 4096);
    const std::vector<Frame>& frames() const { return frames_; }

private:
    bool pack(int maxSide, int& pageW, int& pageH);
    std::vector<std::pair<std::string, Canvas>> pictures_;
    std::vector<Frame> frames_;
    Canvas page_{1, 1};
    bool pageSet_ = false;
};
