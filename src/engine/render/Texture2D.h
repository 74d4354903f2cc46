#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/GraphicsResource.h"

namespace engine {

class Image;

// A picture on the graphics device, with straight (not premultiplied) alpha; sprites blend it
// with BlendFunc::ALPHA_NON_PREMULTIPLIED. Its pixel size is known in headless runs too (read from
// the file header), so layout does not depend on GL. A texture remembers where its pixels came
// from (a file, or a copy kept on request) and uploads them again after a lost context. A
// deferred texture decodes its file when first drawn and may later go back to it (returnToFile).
// Main thread only.
class Texture2D : public Ref, private GraphicsResource {
public:
    // Filtering.
    enum class Filter { Linear, Nearest };
    // What a picture rectangle reaching past an edge shows: the edge pixels stretched, or the
    // picture again from the opposite edge.
    enum class Wrap { Clamp, Repeat };

    // A new autoreleased texture, or null when the file cannot be read (error filled in).
    static Texture2D* createWithFile(const std::string& fullPath, std::string* error = nullptr);
    // A new autoreleased texture from a decoded picture; keepCopy keeps the pixels for a rebuild
    // (needed for pictures made in memory; files are read again instead).
    static Texture2D* createWithImage(const Image& image, bool keepCopy);
    // A new autoreleased texture from a picture decoded from fullPath elsewhere (a loader thread);
    // the file is read again for a rebuild.
    static Texture2D* createWithFileImage(const Image& image, const std::string& fullPath);
    // A new autoreleased texture that only knows its size and file (headless loading).
    static Texture2D* createWithSize(int width, int height, const std::string& fullPath);
    // A texture of the PNG at fullPath that takes only its size (from the file's header) now and
    // decodes and uploads the pixels the first time it is drawn: for large pictures that only a
    // later screen shows. Null + error when the header cannot be read.
    static Texture2D* createDeferred(const std::string& fullPath, std::string* error = nullptr);
    // A new autoreleased, empty (transparent) texture of the size, for render targets.
    static Texture2D* createEmpty(int width, int height);

    // Initialisers behind the factories. With a GL device the pixels are uploaded; without one
    // only the size is kept. initWithFile reads just the header when there is no device.
    bool initWithFile(const std::string& fullPath, std::string* error = nullptr);
    // sourcePath names the file the picture came from ("" for pictures made in memory).
    bool initWithImage(const Image& image, const std::string& sourcePath, bool keepCopy);
    // Size only: for headless loading, where the header gave the size.
    bool initWithSize(int width, int height, const std::string& sourcePath);
    bool initEmpty(int width, int height);

    // Size in pixels.
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    // The file the pixels came from; empty for pictures made in memory.
    const std::string& getPath() const { return _path; }
    // The GL name (0 headless); a deferred texture decodes and uploads its picture here, on
    // first use. One that went back to its file after being shown is decoded again off the main
    // thread instead: until its pixels are uploaded (finishReload, from DeferredTextures) this
    // gives a transparent picture's name. Counts as drawing with the texture (markDrawn).
    unsigned getName() const;
    // A texture back in its file whose pixels are being decoded again in the background.
    bool isReloading() const { return _reload != nullptr; }
    // Uploads the pixels of a background decode once it has finished (or, with wait, when it
    // finishes), as the first decode would; true when the texture is no longer reloading.
    bool finishReload(bool wait);
    // Whether the pixels of a deferred texture are still only in its file.
    bool isDeferred() const { return _deferred; }
    // A texture created deferred whose pixels are still exactly its file's (not updated since):
    // it can go back to its file.
    bool isFileBacked() const { return _fileBacked; }
    // Frees the device's copy of a file-backed texture that has been decoded and makes it
    // deferred again: the next getName decodes the file again, as the first time (same size
    // check, same transparent picture and logged error when the file no longer fits). The
    // texture keeps its size, and every pointer to it stays valid. False (nothing changes) for
    // any other texture. See DeferredTextures for who calls it.
    bool returnToFile();
    // The frame (DeferredTextures::getFrame) the renderer last drew with this texture in; 0 for
    // never.
    uint64_t getLastDrawnFrame() const { return _lastDrawn; }
    // Stamps the texture as drawn in the frame being formed (the renderer, when it draws with
    // it for real; getName does it too).
    void markDrawn() const;
    // Counts the rebuilds after a lost context. A texture made from pixels in memory without a
    // kept copy comes back empty; its owner sees the count change and uploads the pixels again.
    uint32_t getRebuildCount() const { return _rebuilds; }
    // Every pixel of the last upload was fully opaque (false before any upload and headless).
    bool isOpaque() const { return _opaque; }

    // Filtering, applied now and after a rebuild.
    void setFilter(Filter filter);
    Filter getFilter() const { return _filter; }
    void setAntiAliasTexParameters() { setFilter(Filter::Linear); }
    void setAliasTexParameters() { setFilter(Filter::Nearest); }

    // Wrapping, for pictures that roll (a rectangle moved by any amount keeps showing picture).
    // Sprites honour Repeat by cutting their rectangle at the texture's edges into pieces, so it
    // works for any texture size on GLES2-level GL and headless; the device keeps clamping, which
    // also keeps linear filtering from bleeding across a cut. Only unrotated sprite pictures wrap.
    void setWrap(Wrap wrap) { _wrap = wrap; }
    Wrap getWrap() const { return _wrap; }

    // Replaces the pixels (same size) from an RGBA buffer, top row first. False on size mismatch.
    bool updatePixels(const Image& image);
    // Replaces a width × height rectangle whose top-left pixel is (x, y), y down, from tightly
    // packed RGBA rows, top row first: for pictures that grow a little at a time. False (nothing
    // changes) when the rectangle is empty or reaches outside the texture.
    bool updateRegion(int x, int y, int width, int height, const unsigned char* rgba);

    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

protected:
    Texture2D();
    ~Texture2D() override;

private:
    void releaseDeviceObjects(bool contextAlive) override;
    void recreateDeviceObjects() override;
    void upload(const unsigned char* pixels);
    // The device's copy of a rectangle replaced (nothing before the first upload).
    void writeRegion(int x, int y, int width, int height, const unsigned char* rgba);
    void loadDeferred();
    // The first decode's outcome applied to the device: the pixels, or (the file no longer fits)
    // a logged error and a transparent picture of the known size.
    void uploadDecoded(Image& image, bool ok, const std::string& error);
    void startReload() const;
    void applyFilter();

    int _width = 0;
    int _height = 0;
    mutable unsigned _name = 0;
    mutable bool _deferred = false;
    bool _fileBacked = false;
    // Decoded (and so shown) once: a later decode of its file may take a few frames.
    bool _shownBefore = false;
    struct Reload;  // a background decode under way
    mutable std::unique_ptr<Reload> _reload;
    // In DeferredTextures' list (from createDeferred to the destructor).
    bool _listed = false;
    mutable uint64_t _lastDrawn = 0;
    uint32_t _rebuilds = 0;
    bool _opaque = false;
    Filter _filter = Filter::Linear;
    Wrap _wrap = Wrap::Clamp;
    std::string _path;
    // Pixels kept for a rebuild when there is no file to read them from.
    std::vector<unsigned char> _copy;
    bool _keepCopy = false;
};

}  // namespace engine
