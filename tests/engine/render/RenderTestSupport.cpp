/*
 * Writes the picture and text files that the render tests load, replacing a file of the same name.
 */
#include "RenderTestSupport.h"

#include <fstream>

#include "engine/render/Image.h"

namespace enginetest {

std::string writeSolidPng(const std::string& fullPath, int width, int height, uint32_t rgba) {
    engine::Image image;
    image.initBlank(width, height);
    uint8_t* p = image.getData();
    for (size_t i = 0; i < image.getDataSize(); i += 4) {
        // Bytes are stored in the order R, G, B, A, highest byte first: 0xff0000ff gives 255, 0,
        // 0, 255, opaque red.
        p[i] = static_cast<uint8_t>(rgba >> 24);
        p[i + 1] = static_cast<uint8_t>(rgba >> 16);
        p[i + 2] = static_cast<uint8_t>(rgba >> 8);
        p[i + 3] = static_cast<uint8_t>(rgba);
    }
    image.saveToPng(fullPath);
    return fullPath;
}

std::string writeText(const std::string& fullPath, const std::string& text) {
    std::ofstream(fullPath, std::ios::binary) << text;
    return fullPath;
}

}  // namespace enginetest
