#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/render/TextLayout.h"

namespace engine {

class LabelFont;

// TextLabel draws one string with a LabelFont: laid out by TextLayout (line breaks, optional
// wrapping width, alignment), tinted by the displayed colour and opacity, optionally with an
// outline band behind the characters. Its content size is the laid-out text's size (plus the
// outline band on every side), so anchors and hit tests work headless. The font is shared and
// outlives the label; a null font shows nothing and has size zero. Main thread only.
class TextLabel : public Node {
public:
    static TextLabel* create(LabelFont* font);

    void setFont(LabelFont* font);
    LabelFont* getFont() const { return _font; }
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    void setAlignment(TextAlign align);
    TextAlign getAlignment() const { return _options.align; }
    // Lines wrap at this width; 0 keeps them whole.
    void setMaxLineWidth(float width);
    // Number of laid-out lines.
    int getLineCount() const { return static_cast<int>(_layout.lineWidths.size()); }

    // Outline: a band `width` pixels wide in `color` around every character, behind the fill.
    // The colour is not tinted by the label's colour; its alpha is scaled by the displayed
    // opacity. While shown, non-empty text's content size grows by 2 × width in each direction
    // (the text sits width in from the bottom-left), so the band stays inside the box and a
    // centred anchor keeps the text where it was. Width <= 0 turns the outline off; widths above 16 are
    // clamped. Fonts that cannot outline (bitmap fonts, character maps) keep their plain look and size.
    void enableOutline(const Color4B& color, int width);
    void disableOutline();
    // True while a band is drawn (outline on, font able to outline).
    bool isOutlineShown() const { return _outlineShown; }
    int getOutlineWidth() const { return _outlineWidth; }
    const Color4B& getOutlineColor() const { return _outlineColor; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    TextLabel() = default;

private:
    void relayout();
    void drawQuads(Renderer* renderer, const AffineTransform& transform, const std::vector<GlyphQuad>& quads,
                   const Color4B& color) const;

    LabelFont* _font = nullptr;
    std::string _text;
    TextLayoutOptions _options;
    TextLayoutResult _layout;
    Color4B _outlineColor;
    int _outlineWidth = 0;
    bool _outlineShown = false;
    TextLayoutResult _outlineLayout;  // empty unless shown
    float _inset = 0;                 // where the text's box starts in the content box
};

}  // namespace engine
