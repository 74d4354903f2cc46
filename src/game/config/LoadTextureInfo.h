#pragma once

#include <string>

// One shared texture loaded at start-up: an atlas ("<name>.png" with the frames of
// "<name>.plist") or, when plain, a picture used as it is.
struct LoadTextureInfo {
    std::string name;     // resource name without extension ("pic/a")
    bool plain = false;   // a plain texture, not an atlas
    bool loaded = false;  // its background load has completed
    // Only later screens show it: its pixels are decoded when first drawn, not at start-up.
    bool later = false;
};
