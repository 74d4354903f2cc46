/*
 * Declares a text widget that remembers its font file's name, so callers can read back what they
 * last set.
 */
#pragma once

#include <string>

#include "engine/ui/TextWidget.h"

namespace engine {

// Text in a bitmap font (".fnt").
class TextBMFont : public TextWidget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    void setFntFile(const std::string& fntFile);
    // Stays empty until setFntFile is called.
    const std::string& getFntFile() const { return _fntFile; }

protected:
    TextBMFont() = default;

private:
    std::string _fntFile;
};

}  // namespace engine
