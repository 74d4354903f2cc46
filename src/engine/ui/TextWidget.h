#pragma once

#include <string>

#include "engine/render/TextLayout.h"
#include "engine/ui/Widget.h"

namespace engine {

class LabelFont;
class TextLabel;

// TextWidget shows one string through a TextLabel; the widget's size follows the text. The
// derived classes choose the font. Main thread only.
class TextWidget : public Widget {
public:
    bool init() override;
    void setString(const std::string& text);
    const std::string& getString() const;
    // Size of the laid-out text.
    Size getAutoRenderSize() const;
    void setTextHorizontalAlignment(TextAlign align);

protected:
    TextWidget() = default;
    void setLabelFont(LabelFont* font);
    void fitToLabel();

    TextLabel* _label = nullptr;
};

}  // namespace engine
