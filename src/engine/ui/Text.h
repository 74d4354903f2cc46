#pragma once

#include <string>

#include "engine/ui/TextWidget.h"

namespace engine {

// Text in a TrueType ("system") font; default "ui/Arial.ttf" at 24 pixels.
class Text : public TextWidget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return _fontFile; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    // An outline band behind the characters (see TextLabel::enableOutline); the widget's size
    // follows the label's, outline included. Width <= 0 turns it off.
    void enableOutline(const Color4B& color, int width);
    void disableOutline();

protected:
    Text() = default;

private:
    void reloadFont();
    std::string _fontFile = "ui/Arial.ttf";
    float _fontSize = 24.0f;
};

}  // namespace engine
