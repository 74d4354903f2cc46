#include "engine/render/TextureRegion.h"

#include "engine/render/Texture2D.h"

namespace engine {

void TextureRegion::uvAt(float fx, float fy, float& u, float& v) const {
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        u = fx;
        v = fy;
        return;
    }
    float x, y;
    if (rotated) {
        // Stored turned clockwise: the picture's top row runs down the region's right column.
        x = rect.origin.x + (1.0f - fy) * rect.size.height;
        y = rect.origin.y + fx * rect.size.width;
    } else {
        x = rect.origin.x + fx * rect.size.width;
        y = rect.origin.y + fy * rect.size.height;
    }
    u = x / static_cast<float>(texture->getPixelsWide());
    v = y / static_cast<float>(texture->getPixelsHigh());
}

}  // namespace engine
