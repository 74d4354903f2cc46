#pragma once
// Canvas: one cairo ARGB32 drawing surface plus the conversions the game's loaders need.
// Cairo keeps premultiplied BGRA in native byte order; every file we write is straight RGBA.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class Canvas {
public:
    // A transparent canvas of w x h pixels (each at least 1).
    Canvas(int w, int h);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Reads a PNG file; returns a 1 x 1 transparent canvas and false in ok when it cannot.
    static Canvas fromPng(const std::filesystem::path& path, bool& ok);

    // The drawing context, owned by the canvas and valid for its lifetime.
    cairo_t* cr() const { return context_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Straight (un-premultiplied) RGBA, rows top to bottom.
    std::vector<uint8_t> toRgba() const;
    // Writes the canvas as an RGBA PNG, creating missing folders; false on failure.
    bool writePng(const std::filesystem::path& path) const;
    // Draws another canvas with its top-left corner at (x, y).
    void blit(const Canvas& other, double x, double y);
    // Sets every pixel to pixelAt(x, y), a premultiplied ARGB32 value (procedural textures).
    template <class PixelAt>
    void setPixels(PixelAt pixelAt);

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

template <class PixelAt>
void Canvas::setPixels(PixelAt pixelAt) {
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width_; ++x) row[x] = pixelAt(x, y);
    }
    cairo_surface_mark_dirty(surface_);
}

// Writes straight RGBA pixels as PNG (stb_image_write); creates missing folders.
bool writeRgbaPng(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& rgba);
