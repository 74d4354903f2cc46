#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// ImageView: a widget showing one picture. Its size is the picture's unless scale9 is on (then
// the picture stretches to the size set). Takes no touches unless enabled. Main thread only.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // Shows a picture; false when it cannot be found (the view then shows nothing).
    bool loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _image->getPictureName(); }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _image->isScale9Enabled(); }
    void setCapInsets(const Rect& insets) { _image->setCapInsets(insets); }
    void setContentSize(const Size& size) override;

protected:
    ImageView() = default;

private:
    WidgetImage* _image = nullptr;
};

}  // namespace engine
