#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class GlyphPagePool;
class Texture2D;

// GlyphPageTextures keeps one texture per page of a GlyphPagePool and brings it up to date when
// asked: a new page is uploaded whole, a grown page only in the rows that changed since its last
// upload, and a texture that came back empty from a lost context is filled again from the pool's
// coverage (the pool holds the pixels, the textures keep no copy). Works headless too (the
// textures then only know their size). The pool is owned by the caller and must outlive this;
// main thread only.
class GlyphPageTextures {
public:
    explicit GlyphPageTextures(GlyphPagePool& pool);
    ~GlyphPageTextures();
    GlyphPageTextures(const GlyphPageTextures&) = delete;
    GlyphPageTextures& operator=(const GlyphPageTextures&) = delete;

    // The texture of a page, up to date with the pictures packed so far; null for a page the
    // pool does not have. Owned here, valid while this lives.
    Texture2D* getTexture(int page);

private:
    struct Page {
        Texture2D* texture = nullptr;  // retained
        uint32_t version = 0;          // of the pool page at the last upload
        uint32_t rebuilds = 0;         // of the texture at the last upload
    };
    // Uploads rows [top, bottom) of the page into its texture.
    void uploadRows(int page, Texture2D& texture, int top, int bottom);

    GlyphPagePool& _pool;
    std::vector<Page> _pages;
};

}  // namespace engine
