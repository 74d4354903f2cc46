/*
 * Holds an RGBA picture and moves it in and out of encoded form. The file path leads through
 * initWithFile, initWithEncoded and initWithRGBA to initBlank, which checks the size and allocates
 * the pixels; saving goes through encodePng to an atomic file write. readPngSize stands apart and
 * parses only the first bytes of a PNG. Failures are reported by a false result, with a text for
 * callers that passed an error string to a method that takes one.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/FileUtils.h"

namespace engine {
namespace {

// Pictures larger than this are refused: no texture of ours comes near it, and it bounds
// the memory a corrupt header can ask for.
constexpr int kMaxSide = 16384;

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool Image::initWithFile(const std::string& fullPath, std::string* error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        setError(error, fullPath + ": cannot open file");
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return initWithEncoded(bytes.data(), bytes.size(), fullPath, error);
}

bool Image::initWithEncoded(const uint8_t* bytes, size_t size, const std::string& label, std::string* error) {
    // stb_image takes the length as an int, so a larger buffer must be refused before the cast.
    if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        setError(error, label + ": empty or oversized picture data");
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The header is read first so that the side limit applies before the decoder allocates memory
    // for the pixels.
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels) || w <= 0 || h <= 0 ||
        w > kMaxSide || h > kMaxSide) {
        setError(error, label + ": not a readable picture");
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, which is the layout initWithRGBA copies.
    // channels receives the file's own count and is not used further.
    stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
    if (!data) {
        setError(error, label + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "decode failed"));
        return false;
    }
    bool ok = initWithRGBA(data, w, h);
    stbi_image_free(data);
    return ok;
}

bool Image::initWithRGBA(const uint8_t* pixels, int width, int height) {
    if (!initBlank(width, height)) return false;
    // Null pixels are accepted and leave the picture transparent.
    if (pixels) std::memcpy(_pixels.data(), pixels, _pixels.size());
    return true;
}

bool Image::initBlank(int width, int height) {
    // Checked before any member changes, so a refused size leaves the previous picture as it was.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    _width = width;
    _height = height;
    _pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
}

bool Image::readPngSize(const std::string& fullPath, int& width, int& height, std::string* error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        setError(error, fullPath + ": cannot open file");
        return false;
    }
    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4).
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.gcount() != sizeof header || std::memcmp(header, kSignature, 8) != 0 ||
        std::memcmp(header + 12, "IHDR", 4) != 0) {
        setError(error, fullPath + ": not a PNG file");
        return false;
    }
    // PNG stores numbers with the high byte first: bytes 0, 0, 2, 128 give 2 * 256 + 128 = 640.
    auto be32 = [](const unsigned char* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    uint32_t w = be32(header + 16), h = be32(header + 20);
    // Compared while still unsigned, so a value beyond the int range is refused here and cannot
    // turn negative in the casts below. The outputs are written only after this check.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
        setError(error, fullPath + ": bad PNG size");
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Image::encodePng(std::vector<uint8_t>& out) const {
    out.clear();
    if (_pixels.empty()) return false;
    // Captures nothing, so it converts to the plain function pointer stb_image_write wants; the
    // target vector travels through context. Appending keeps the data whole even if it arrives in
    // several pieces.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    return stbi_write_png_to_func(append, &out, _width, _height, 4, _pixels.data(), _width * 4) != 0;
}

bool Image::saveToPng(const std::string& fullPath, std::string* error, unsigned mode) const {
    std::vector<uint8_t> bytes;
    // Encoding comes first, so an empty picture fails before the file on disk is touched.
    if (!encodePng(bytes)) {
        setError(error, fullPath + ": cannot encode an empty picture");
        return false;
    }
    return FileUtils::writeFileAtomically(fullPath, bytes.data(), bytes.size(), error, mode);
}

void Image::flipVertically() {
    const size_t row = static_cast<size_t>(_width) * 4;
    // Stops at the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays.
    for (int y = 0; y < _height / 2; ++y) {
        std::swap_ranges(_pixels.begin() + y * row, _pixels.begin() + (y + 1) * row,
                         _pixels.begin() + (_height - 1 - y) * row);
    }
}

// Works in place and must run once per picture, as a second pass would divide by alpha again.
void Image::unpremultiply() {
    for (size_t i = 0; i + 3 < _pixels.size(); i += 4) {
        unsigned a = _pixels[i + 3];
        // Alpha 0 would divide by zero, and alpha 255 leaves the colour unchanged.
        if (a == 0 || a == 255) continue;
        // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
        // colour above its alpha would exceed 255, so the result is capped before the cast.
        for (int c = 0; c < 3; ++c)
            _pixels[i + c] = static_cast<uint8_t>(std::min(255u, (_pixels[i + c] * 255u + a / 2) / a));
    }
}

uint32_t Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    // Red ends up in the top byte and alpha in the lowest, so opaque red is 0xFF0000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace engine
