#pragma once

#include "engine/core/Rect.h"

namespace engine {

class Texture2D;

// The part of a texture a picture occupies, with the atlas's 90° clockwise rotation, mapping
// points of the picture to texture coordinates. Shared by every node that cuts pictures into
// vertices (sprites, nine-slices, progress timers). A plain value; does not retain the texture.
struct TextureRegion {
    Texture2D* texture = nullptr;
    // In texture pixels, origin top-left, with the size the picture has when shown.
    Rect rect;
    bool rotated = false;

    // Texture coordinates of the picture point (fx, fy), both fractions from the picture's
    // top-left corner. Without a texture the fractions come back unchanged.
    void uvAt(float fx, float fy, float& u, float& v) const;
};

}  // namespace engine
