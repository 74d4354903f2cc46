#include "engine/ui/TextLabel.h"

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
    if (text == _text)
        return;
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

void TextLabel::relayout() {
    _layout = _font ? TextLayout::layout(_text, _font->getGlyphs(), _options) : TextLayoutResult{};
    if (_text.empty())
        _layout.contentSize.width = 0;
    setContentSize(_layout.contentSize);
}

void TextLabel::draw(Renderer* renderer, const AffineTransform& transform, uint32_t) {
    if (!renderer || !_font || _layout.quads.empty())
        return;
    const Color3B& c = getDisplayedColor();
    const uint8_t a = getDisplayedOpacity();
    for (const GlyphQuad& g : _layout.quads) {
        DrawState state;
        state.texture = _font->getPageTexture(g.page);
        if (!state.texture)
            continue;
        const Vec2 corners[4] = {{g.x, g.y}, {g.x + g.width, g.y}, {g.x, g.y + g.height}, {g.x + g.width, g.y + g.height}};
        const float us[4] = {g.u0, g.u1, g.u0, g.u1};
        const float vs[4] = {g.v1, g.v1, g.v0, g.v0};
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = transform.applyToPoint(corners[i]);
            quad[i] = Vertex{p.x, p.y, c.r, c.g, c.b, a, us[i], vs[i]};
        }
        renderer->drawQuad(quad, state);
    }
}

} // namespace engine
