/*
 * Mirrors the pages of a glyph pool in textures, on demand. getTexture compares the pool page's
 * version and the texture's rebuild count with those noted at the last upload, then uploads
 * nothing, the changed rows or the whole page.
 */
#include "engine/render/GlyphPageTextures.h"

#include <vector>

#include "engine/render/GlyphPagePool.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

namespace engine {

GlyphPageTextures::GlyphPageTextures(GlyphPagePool& pool) : _pool(pool) {}

GlyphPageTextures::~GlyphPageTextures() {
    for (Page& page : _pages)
        if (page.texture) page.texture->release();
}

Texture2D* GlyphPageTextures::getTexture(int page) {
    if (page < 0 || page >= _pool.getPageCount()) return nullptr;
    if (static_cast<size_t>(page) >= _pages.size()) _pages.resize(page + 1);
    Page& p = _pages[page];
    const uint32_t version = _pool.getPageVersion(page);
    if (p.texture && p.version == version && p.rebuilds == p.texture->getRebuildCount()) return p.texture;

    const int size = _pool.getPageSize();
    if (!p.texture || p.rebuilds != p.texture->getRebuildCount()) {
        // New, or back empty from a lost context: the whole page.
        Image image;
        // On failure the noted version stays old, so the next call tries the upload again.
        if (!image.initBlank(size, size) || !_pool.copyRGBA(page, 0, size, image.getData())) return p.texture;
        if (p.texture) {
            p.texture->updatePixels(image);
        } else if ((p.texture = Texture2D::createWithImage(image, false))) {
            p.texture->retain();
        }
    } else {
        // The texture still holds its earlier rows here, so the span changed since p.version is
        // enough.
        int top = 0, bottom = 0;
        if (_pool.getRowsChangedSince(page, p.version, top, bottom))
            uploadRows(page, *p.texture, top, bottom);
    }
    p.version = version;
    // Noted after the upload. When creation failed the texture is null, which fails the early
    // return above, so the next call starts over.
    if (p.texture) p.rebuilds = p.texture->getRebuildCount();
    return p.texture;
}

void GlyphPageTextures::uploadRows(int page, Texture2D& texture, int top, int bottom) {
    const int size = _pool.getPageSize();
    std::vector<uint8_t> rows(static_cast<size_t>(bottom - top) * size * 4);
    if (_pool.copyRGBA(page, top, bottom, rows.data()))
        texture.updateRegion(0, top, size, bottom - top, rows.data());
}

}  // namespace engine
