/*
 * Owns a cairo ARGB32 surface together with its context, and converts between cairo's
 * premultiplied pixels and the straight RGBA stored in PNG files. Pictures come in when a loaded
 * image or another canvas is painted onto the surface; they go out through writePng, which runs
 * toRgba and hands the bytes to writeRgbaPng. A moved-from canvas may hold null handles, so it is
 * fit only for destruction or a new assignment.
 */
#include "Canvas.h"

#include <stb_image_write.h>

#include <algorithm>
#include <utility>

Canvas::Canvas(int w, int h) : width_(std::max(1, w)), height_(std::max(1, h)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    context_ = cairo_create(surface_);
}

Canvas::~Canvas() {
    if (context_) cairo_destroy(context_);
    if (surface_) cairo_surface_destroy(surface_);
}

Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

// Swapping leaves the old surface and context in other, whose destructor then releases them.
Canvas& Canvas::operator=(Canvas&& other) noexcept {
    if (this != &other) {
        std::swap(surface_, other.surface_);
        std::swap(context_, other.context_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
    }
    return *this;
}

Canvas Canvas::fromPng(const std::filesystem::path& path, bool& ok) {
    // On failure cairo returns an error surface rather than null, so it has to be destroyed on
    // both paths.
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ok = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
    if (!ok) {
        cairo_surface_destroy(image);
        return Canvas(1, 1);
    }
    // Painting onto a new canvas brings any PNG pixel format to ARGB32, the layout toRgba reads.
    Canvas canvas(cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
    cairo_set_source_surface(canvas.cr(), image, 0, 0);
    cairo_paint(canvas.cr());
    cairo_surface_destroy(image);
    return canvas;
}

std::vector<uint8_t> Canvas::toRgba() const {
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* o = &out[(static_cast<size_t>(y) * width_ + x) * 4];
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            // Round to nearest when undoing the premultiplication.
            auto straight = [a](uint32_t c) {
                // With a = 128, a stored 64 becomes (16320 + 64) / 128 = 128; the clamp covers a
                // channel larger than its alpha.
                return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            };
            o[0] = straight((p >> 16) & 0xFF);
            o[1] = straight((p >> 8) & 0xFF);
            o[2] = straight(p & 0xFF);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

bool Canvas::writePng(const std::filesystem::path& path) const {
    return writeRgbaPng(path, width_, height_, toRgba());
}

void Canvas::blit(const Canvas& other, double x, double y) {
    cairo_save(context_);
    cairo_set_source_surface(context_, other.surface(), x, y);
    cairo_paint(context_);
    cairo_restore(context_);
}

bool writeRgbaPng(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& rgba) {
    std::error_code ec;
    // ec is not checked: if the folder could not be made, the PNG write fails and gives the false
    // result.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}
