#pragma once

#include <string>

#include "engine/ui/TextWidget.h"

namespace engine {

// Digits (or any consecutive characters) from a picture of equal cells.
class TextAtlas : public TextWidget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);

protected:
    TextAtlas() = default;
};

}  // namespace engine
