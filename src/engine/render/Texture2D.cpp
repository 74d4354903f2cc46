#include "engine/render/Texture2D.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>

#include "engine/render/DeferredTextures.h"
#include "engine/render/GLIncludes.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

Texture2D::Texture2D() : GraphicsResource(Phase::Texture) {}

// A background decode: what it hands back to the main thread.
struct Texture2D::Reload {
    struct Decoded {
        Image image;
        bool ok = false;
        std::string error;
    };
    std::future<Decoded> future;
};

namespace {

// Shown in place of a picture whose pixels are still being decoded: nothing.
unsigned transparentName() {
    static Texture2D* transparent = [] {
        Image image;
        image.initBlank(1, 1);
        Texture2D* texture = Texture2D::createWithImage(image, true);
        texture->retain();  // kept for the process's life, rebuilt with the others
        return texture;
    }();
    return transparent->getName();
}

}  // namespace

Texture2D::~Texture2D() {
    // A decode under way finishes first (the future waits), then its pixels are dropped.
    if (_reload) DeferredTextures::noteReloaded(this);
    if (_listed) DeferredTextures::remove(this);
    releaseDeviceObjects(GraphicsResource::isDeviceAvailable());
}

Texture2D* Texture2D::createWithFile(const std::string& fullPath, std::string* error) {
    auto* texture = new Texture2D();
    return keepIfInitialised(texture, texture->initWithFile(fullPath, error));
}

Texture2D* Texture2D::createWithImage(const Image& image, bool keepCopy) {
    auto* texture = new Texture2D();
    return keepIfInitialised(texture, texture->initWithImage(image, "", keepCopy));
}

Texture2D* Texture2D::createWithFileImage(const Image& image, const std::string& fullPath) {
    auto* texture = new Texture2D();
    return keepIfInitialised(texture, texture->initWithImage(image, fullPath, false));
}

Texture2D* Texture2D::createWithSize(int width, int height, const std::string& fullPath) {
    auto* texture = new Texture2D();
    return keepIfInitialised(texture, texture->initWithSize(width, height, fullPath));
}

Texture2D* Texture2D::createDeferred(const std::string& fullPath, std::string* error) {
    auto* texture = new Texture2D();
    int w = 0, h = 0;
    const bool ok = Image::readPngSize(fullPath, w, h, error) && texture->initWithSize(w, h, fullPath);
    texture->_deferred = ok && GraphicsResource::isDeviceAvailable();
    // Only a picture that is its file alone can go back to it (headless there is nothing to free).
    texture->_fileBacked = texture->_deferred;
    if (texture->_fileBacked) {
        texture->_listed = true;
        DeferredTextures::add(texture);
    }
    return keepIfInitialised(texture, ok);
}

unsigned Texture2D::getName() const {
    if (_deferred && _shownBefore) {
        // Coming back for a screen shown again: decoding a large picture here would stall that
        // screen's first frame, so it comes a few frames later.
        markDrawn();
        startReload();
        return transparentName();
    }
    if (_deferred) const_cast<Texture2D*>(this)->loadDeferred();
    markDrawn();
    return _name;
}

void Texture2D::startReload() const {
    if (_reload) return;
    auto decode = [path = _path] {
        Reload::Decoded decoded;
        decoded.ok = decoded.image.initWithFile(path, &decoded.error);
        return decoded;
    };
    _reload = std::make_unique<Reload>();
    try {
        _reload->future = std::async(std::launch::async, decode);
    } catch (const std::system_error&) {
        // No thread to be had: decoded here and now, as the first time.
        _reload->future = std::async(std::launch::deferred, decode);
    }
    DeferredTextures::noteReloading(const_cast<Texture2D*>(this));
}

bool Texture2D::finishReload(bool wait) {
    if (!_reload) return true;
    // (A deferred decode, for want of a thread, runs in get().)
    if (!wait && _reload->future.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        return false;
    Reload::Decoded decoded = _reload->future.get();
    _reload.reset();
    DeferredTextures::noteReloaded(this);
    if (!_deferred) return true;
    _deferred = false;
    uploadDecoded(decoded.image, decoded.ok, decoded.error);
    return true;
}

void Texture2D::markDrawn() const {
    _lastDrawn = DeferredTextures::getFrame();
}

bool Texture2D::returnToFile() {
    if (!_fileBacked || _deferred || !_name) return false;
    releaseDeviceObjects(GraphicsResource::isDeviceAvailable());
    _deferred = true;
    _opaque = false;
    return true;
}

void Texture2D::loadDeferred() {
    _deferred = false;
    Image image;
    std::string error;
    const bool ok = image.initWithFile(_path, &error);
    uploadDecoded(image, ok, error);
}

void Texture2D::uploadDecoded(Image& image, bool ok, const std::string& error) {
    _shownBefore = true;
    if (ok && image.getWidth() == _width && image.getHeight() == _height) {
        upload(image.getData());
        image = Image();
        // The decoded picture is large; the heap keeps freed memory until asked.
        malloc_trim(0);
    } else {
        // The file changed or vanished since its size was read: keep the size, show nothing.
        std::fprintf(stderr, "Texture2D: cannot load %s: %s\n", _path.c_str(), error.c_str());
        upload(nullptr);
    }
}

Texture2D* Texture2D::createEmpty(int width, int height) {
    auto* texture = new Texture2D();
    return keepIfInitialised(texture, texture->initEmpty(width, height));
}

bool Texture2D::initWithFile(const std::string& fullPath, std::string* error) {
    if (!GraphicsResource::isDeviceAvailable()) {
        int w = 0, h = 0;
        if (!Image::readPngSize(fullPath, w, h, error)) return false;
        return initWithSize(w, h, fullPath);
    }
    Image image;
    if (!image.initWithFile(fullPath, error)) return false;
    return initWithImage(image, fullPath, false);
}

bool Texture2D::initWithImage(const Image& image, const std::string& sourcePath, bool keepCopy) {
    if (image.getWidth() <= 0 || image.getHeight() <= 0) return false;
    _width = image.getWidth();
    _height = image.getHeight();
    _path = sourcePath;
    _keepCopy = keepCopy;
    if (keepCopy) _copy.assign(image.getData(), image.getData() + image.getDataSize());
    upload(image.getData());
    return true;
}

bool Texture2D::initWithSize(int width, int height, const std::string& sourcePath) {
    if (width <= 0 || height <= 0) return false;
    _width = width;
    _height = height;
    _path = sourcePath;
    return true;
}

bool Texture2D::initEmpty(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    _width = width;
    _height = height;
    upload(nullptr);
    return true;
}

void Texture2D::setFilter(Filter filter) {
    _filter = filter;
    if (_name) applyFilter();
}

bool Texture2D::updatePixels(const Image& image) {
    if (image.getWidth() != _width || image.getHeight() != _height) return false;
    // The pixels are no longer the file's: they must stay on the device.
    _fileBacked = false;
    if (_keepCopy) _copy.assign(image.getData(), image.getData() + image.getDataSize());
    writeRegion(0, 0, _width, _height, image.getData());
    return true;
}

bool Texture2D::updateRegion(int x, int y, int width, int height, const unsigned char* rgba) {
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > _width || y + height > _height)
        return false;
    _fileBacked = false;
    if (_keepCopy && _copy.size() == static_cast<size_t>(_width) * _height * 4)
        for (int row = 0; row < height; ++row)
            std::memcpy(&_copy[(static_cast<size_t>(y + row) * _width + x) * 4],
                        rgba + static_cast<size_t>(row) * width * 4, static_cast<size_t>(width) * 4);
    writeRegion(x, y, width, height, rgba);
    return true;
}

void Texture2D::writeRegion(int x, int y, int width, int height, const unsigned char* rgba) {
    if (!_name) return;
    _opaque = false;  // not worth a scan: updated pictures are labels and the like
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    Renderer::noteContentChanged();
}

void Texture2D::upload(const unsigned char* pixels) {
    if (!GraphicsResource::isDeviceAvailable()) return;
    if (!_name) glGenTextures(1, &_name);
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // No pixels means transparent, not whatever the driver leaves in new storage.
    std::vector<unsigned char> zeros;
    // An opaque picture can be drawn without blending (the renderer checks this).
    _opaque = pixels != nullptr;
    for (size_t i = 3; _opaque && i < static_cast<size_t>(_width) * _height * 4; i += 4)
        _opaque = pixels[i] == 255;
    if (!pixels) {
        zeros.assign(static_cast<size_t>(_width) * _height * 4, 0);
        pixels = zeros.data();
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    Renderer::noteContentChanged();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    applyFilter();
}

void Texture2D::applyFilter() {
    GLint mode = _filter == Filter::Linear ? GL_LINEAR : GL_NEAREST;
    Renderer::noteContentChanged();
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
}

void Texture2D::releaseDeviceObjects(bool contextAlive) {
    if (_name && contextAlive) glDeleteTextures(1, &_name);
    _name = 0;
}

void Texture2D::recreateDeviceObjects() {
    if (!GraphicsResource::isDeviceAvailable() || _width <= 0 || _deferred) return;
    ++_rebuilds;
    if (_keepCopy && !_copy.empty()) {
        upload(_copy.data());
    } else if (!_path.empty()) {
        Image image;
        std::string error;
        if (image.initWithFile(_path, &error) && image.getWidth() == _width && image.getHeight() == _height) {
            upload(image.getData());
        } else {
            // The file changed or vanished: keep the size (layout must not move) but show nothing.
            std::fprintf(stderr, "Texture2D: cannot restore %s: %s\n", _path.c_str(), error.c_str());
            upload(nullptr);
        }
    } else {
        upload(nullptr);
    }
}

}  // namespace engine
