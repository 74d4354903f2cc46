/*
 * Keeps a font file and a size, and fetches the matching TrueType font through reloadFont when
 * either is set. Outline changes go straight to the label, after which the widget is fitted to it
 * again.
 */
#include "engine/ui/Text.h"

#include "engine/ui/LabelFont.h"
#include "engine/ui/TextLabel.h"

namespace engine {

Text* Text::create() {
    Text* text = finishCreate(new Text());
    if (text) text->reloadFont();
    return text;
}

Text* Text::create(const std::string& s, const std::string& fontFile, float fontSize) {
    Text* text = finishCreate(new Text());
    if (!text) return nullptr;
    // Both fields are written directly so that the font is fetched once.
    text->_fontFile = fontFile;
    text->_fontSize = fontSize;
    text->reloadFont();
    text->setString(s);
    return text;
}

void Text::setFontName(const std::string& fontFile) {
    _fontFile = fontFile;
    reloadFont();
}

void Text::setFontSize(float size) {
    // A size of zero or less is ignored and the previous one stays.
    if (size > 0) _fontSize = size;
    reloadFont();
}

void Text::enableOutline(const Color4B& color, int width) {
    _label->enableOutline(color, width);
    fitToLabel();
}

void Text::disableOutline() {
    _label->disableOutline();
    fitToLabel();
}

void Text::reloadFont() {
    setLabelFont(LabelFont::getTrueTypeFont(_fontFile, _fontSize));
}

}  // namespace engine
