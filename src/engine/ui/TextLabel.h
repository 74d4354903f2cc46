#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/render/TextLayout.h"

namespace engine {

class LabelFont;

// TextLabel draws one string with a LabelFont: laid out by TextLayout (line breaks, optional
// wrapping width, alignment), tinted by the displayed colour and opacity. Its content size is
// the laid-out text's size, so anchors and hit tests work headless. The font is shared and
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

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    TextLabel() = default;

private:
    void relayout();

    LabelFont* _font = nullptr;
    std::string _text;
    TextLayoutOptions _options;
    TextLayoutResult _layout;
};

} // namespace engine
