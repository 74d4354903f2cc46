/*
 * Shows text in a bitmap font, which is fetched again from LabelFont whenever the file name is
 * set.
 */
#include "engine/ui/TextBMFont.h"

#include "engine/ui/LabelFont.h"

namespace engine {

TextBMFont* TextBMFont::create() {
    return finishCreate(new TextBMFont());
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    TextBMFont* label = finishCreate(new TextBMFont());
    if (label) {
        // The font goes first, so it is in place when the string is set.
        label->setFntFile(fntFile);
        label->setString(text);
    }
    return label;
}

void TextBMFont::setFntFile(const std::string& fntFile) {
    _fntFile = fntFile;
    setLabelFont(LabelFont::getBitmapFont(fntFile));
}

}  // namespace engine
