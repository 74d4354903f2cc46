#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A picture in memory: 8-bit RGBA rows from top to bottom, straight (not premultiplied) alpha.
// Decodes PNG files, reads their size from the header alone (for headless runs that never
// decode), and writes PNG files. Safe to use on any thread.
class Image {
public:
    // Decodes a PNG (or any format stb_image reads) from a file given by its full path.
    bool initWithFile(const std::string& fullPath, std::string* error = nullptr);
    // Decodes an encoded picture held in memory; label only names it in errors.
    bool initWithEncoded(const uint8_t* bytes, size_t size, const std::string& label,
                         std::string* error = nullptr);
    // Takes raw RGBA pixels (width × height × 4 bytes, top row first).
    bool initWithRGBA(const uint8_t* pixels, int width, int height);
    // A transparent picture of the given size.
    bool initBlank(int width, int height);

    // Reads the pixel size from a PNG file's header without decoding it.
    static bool readPngSize(const std::string& fullPath, int& width, int& height,
                            std::string* error = nullptr);

    // Encodes the picture as PNG into bytes; false when the picture is empty.
    bool encodePng(std::vector<uint8_t>& out) const;
    // Writes the picture as PNG, atomically (a reader never sees a half-written file), with
    // permission mode; false (and error) when the file cannot be written.
    bool saveToPng(const std::string& fullPath, std::string* error = nullptr, unsigned mode = 0600) const;

    // Reverses the row order (GL reads rows bottom-up).
    void flipVertically();
    // Divides colour by alpha (for pixels read from a premultiplied surface).
    void unpremultiply();

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const uint8_t* getData() const { return _pixels.data(); }
    uint8_t* getData() { return _pixels.data(); }
    size_t getDataSize() const { return _pixels.size(); }
    // The RGBA value at (x, y), y counted from the top; 0 outside the picture.
    uint32_t getPixel(int x, int y) const;

private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
};

}  // namespace engine
