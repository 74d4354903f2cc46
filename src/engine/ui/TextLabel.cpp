/*
 * Lays a string out as glyph quads and draws them in one or two passes. Setters store their value
 * and call relayout, which rebuilds the fill layout, the optional outline layout and the content
 * size; draw only reads the results. Both passes are shifted by the same _inset, which keeps the
 * fill centred on its band.
 */
#include "engine/ui/TextLabel.h"

#include <algorithm>

#include "engine/render/FontAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/ui/LabelFont.h"

namespace engine {

TextLabel* TextLabel::create(LabelFont* font) {
    auto* label = new TextLabel();
    label->init();
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->_font = font;
    label->relayout();
    label->autorelease();
    return label;
}

void TextLabel::setFont(LabelFont* font) {
    _font = font;
    relayout();
}

void TextLabel::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    relayout();
}

void TextLabel::setAlignment(TextAlign align) {
    _options.align = align;
    relayout();
}

void TextLabel::setMaxLineWidth(float width) {
    _options.maxLineWidth = width;
    relayout();
}

void TextLabel::enableOutline(const Color4B& color, int width) {
    _outlineColor = color;
    _outlineWidth = std::clamp(width, 0, FontAtlas::kMaxOutlineWidth);
    relayout();
}

void TextLabel::disableOutline() {
    _outlineWidth = 0;
    relayout();
}

void TextLabel::relayout() {
    _layout = _font ? TextLayout::layout(_text, _font->getGlyphs(), _options) : TextLayoutResult{};
    // Empty text keeps the height its layout gives but takes no width.
    if (_text.empty()) _layout.contentSize.width = 0;
    // A null result means the font cannot outline, and the label then stays plain.
    GlyphSource* outline = _font && _outlineWidth > 0 ? _font->getOutlineGlyphs(_outlineWidth) : nullptr;
    _outlineShown = outline != nullptr;
    _outlineLayout = outline ? TextLayout::layout(_text, *outline, _options) : TextLayoutResult{};
    _inset = 0;
    Size size = _layout.contentSize;
    if (_outlineShown && !_text.empty()) {
        _inset = static_cast<float>(_outlineWidth);
        // Text of 100 by 30 with an outline 2 wide makes a box of 104 by 34, with the text
        // starting at (2, 2).
        size = Size(size.width + 2 * _inset, size.height + 2 * _inset);
    }
    setContentSize(size);
}

void TextLabel::drawQuads(Renderer* renderer, const AffineTransform& transform,
                          const std::vector<GlyphQuad>& quads, const Color4B& color) const {
    for (const GlyphQuad& g : quads) {
        DrawState state;
        state.texture = _font->getPageTexture(g.page);
        // A glyph whose page has no texture is skipped; the others are still drawn.
        if (!state.texture) continue;
        const float x = g.x + _inset, y = g.y + _inset;
        // Corners run bottom-left, bottom-right, top-left, top-right, and the texture coordinates
        // below follow the same order. With y pointing up, the bottom corners take v1 and the top
        // ones v0.
        const Vec2 corners[4] = {{x, y}, {x + g.width, y}, {x, y + g.height}, {x + g.width, y + g.height}};
        const float us[4] = {g.u0, g.u1, g.u0, g.u1};
        const float vs[4] = {g.v1, g.v1, g.v0, g.v0};
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = transform.applyToPoint(corners[i]);
            quad[i] = Vertex{p.x, p.y, color.r, color.g, color.b, color.a, us[i], vs[i]};
        }
        renderer->drawQuad(quad, state);
    }
}

void TextLabel::draw(Renderer* renderer, const AffineTransform& transform, uint32_t) {
    if (!renderer || !_font || _layout.quads.empty()) return;
    const uint8_t opacity = getDisplayedOpacity();
    // Every band first, so a character's band never covers its neighbour's fill.
    if (_outlineShown) {
        Color4B band = _outlineColor;
        // The product is computed as an int, so it does not overflow before the division: alpha
        // 128 at opacity 128 gives 64.
        band.a = static_cast<uint8_t>(band.a * opacity / 255);
        drawQuads(renderer, transform, _outlineLayout.quads, band);
    }
    drawQuads(renderer, transform, _layout.quads, Color4B(getDisplayedColor(), opacity));
}

}  // namespace engine
