#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// Layout is a panel: a widget box that groups children, with an optional background colour
// and/or picture behind them and an optional clipping flag. Clipping cuts what the panel and its
// descendants draw to its box and keeps touches outside it away from them (lists and page views
// rely on both). Panels take no touches
// unless touch is enabled. Main thread only.
class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    static Layout* create();
    bool init() override;

    // Background colour (drawn over the whole box, below the picture and the children).
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _backgroundColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _backgroundOpacity; }

    // Background picture, stretched over the box; an empty name removes it.
    void setBackGroundImage(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageScale9Enabled(bool enabled);
    void setBackGroundImageCapInsets(const Rect& insets);
    const std::string& getBackGroundImageName() const;

    // Clipping of drawing and touches to the box.
    void setClippingEnabled(bool enabled) { _clipping = enabled; }
    bool isClippingEnabled() const { return _clipping; }

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t flags) override;

protected:
    Layout() = default;

private:
    WidgetImage* _background = nullptr;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _backgroundColor = Color3B::WHITE;
    uint8_t _backgroundOpacity = 255;
    bool _clipping = false;
};

}  // namespace engine
