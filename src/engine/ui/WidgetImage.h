#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine {

class Scale9Sprite;
class Sprite;

// Where a widget picture comes from: an image file (LOCAL) or a sprite frame of a loaded atlas
// (PLIST).
enum class TextureResType { LOCAL, PLIST };

// WidgetImage is the picture part of a widget: one sprite, or a nine-slice sprite when scale9 is
// on, shown over the node's content box. Without scale9 the picture is scaled to fill the box;
// a box of size zero takes the picture's own size. A missing picture leaves the node empty but
// keeps its size, so layout and hit tests do not depend on art. Main thread only.
class WidgetImage : public Node {
public:
    static WidgetImage* create();

    // Loads a picture; an empty name clears it. False (and an empty picture) when not found.
    bool load(const std::string& name, TextureResType type);
    bool hasPicture() const { return _sprite != nullptr || _nine != nullptr; }
    const std::string& getPictureName() const { return _name; }
    // The picture's own size (zero without a picture).
    const Size& getOriginalSize() const { return _originalSize; }

    // Stretching.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9; }
    void setCapInsets(const Rect& insets);
    // Shows only the left (fromLeft) or right part of the picture, fraction 0..1 of its width;
    // used by loading bars and slider progress.
    void setHorizontalFraction(float fraction, bool fromLeft);

    void setContentSize(const Size& size) override;
    void setColor(const Color3B& color) override;

private:
    void rebuild();
    void layoutPicture();

    std::string _name;
    TextureResType _type = TextureResType::LOCAL;
    Sprite* _sprite = nullptr;
    Scale9Sprite* _nine = nullptr;
    Size _originalSize;
    Rect _capInsets;
    bool _scale9 = false;
    float _fraction = 1.0f;
    bool _fromLeft = true;
};

}  // namespace engine
