/*
 * Shows text from a character-map picture: setProperty fetches the font for the given file, cell
 * size and first character, then sets the string.
 */
#include "engine/ui/TextAtlas.h"

#include "engine/ui/LabelFont.h"

namespace engine {

TextAtlas* TextAtlas::create() {
    return finishCreate(new TextAtlas());
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* atlas = finishCreate(new TextAtlas());
    if (atlas) atlas->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
    return atlas;
}

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    // Only the first byte counts: "A" starts the map at 65. The cast keeps bytes above 127 from
    // turning negative.
    const uint32_t start = startCharMap.empty() ? '0' : static_cast<unsigned char>(startCharMap[0]);
    setLabelFont(LabelFont::getCharMap(charMapFile, itemWidth, itemHeight, start));
    setString(text);
}

}  // namespace engine
