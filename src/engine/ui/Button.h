#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class TextLabel;

// Button: a widget with a normal, a pressed and a disabled picture and an optional title.
// The pressed picture shows while a touch is over it; the disabled one while it is not bright
// (a missing picture falls back to the normal one). Without a pressed picture the button grows
// by the zoom scale while pressed, when zoom on press is on. The content size is the normal
// picture's size unless scale9 is on, where the pictures stretch to the size set. Buttons take
// touches from creation. Main thread only.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // Pictures; an empty name removes that picture.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const std::string& getNormalFile() const;
    const std::string& getPressedFile() const;
    const std::string& getDisabledFile() const;
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9; }
    void setCapInsets(const Rect& insets);

    // Title, centred on the button.
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontName(const std::string& ttfFile);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    TextLabel* getTitleRenderer() const { return _title; }

    // Zoom on press.
    void setPressedActionEnabled(bool enabled) { _zoomOnPress = enabled; }
    bool isPressedActionEnabled() const { return _zoomOnPress; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }
    // Which picture is on show (tests and game code that re-skins buttons).
    enum class State { NORMAL, PRESSED, DISABLED };
    State getShownState() const { return _shown; }
    // Scale of the shown pictures (1 unless zoomed).
    float getRendererScale() const;

    void setContentSize(const Size& size) override;

protected:
    Button() = default;
    void onPressStateChanged() override;

private:
    void loadPicture(WidgetImage* image, const std::string& name, TextureResType type);
    void layoutChildren();
    void reloadTitleFont();

    Node* _content = nullptr;  // pictures and title, scaled about the centre when zoomed
    WidgetImage* _normal = nullptr;
    WidgetImage* _pressed = nullptr;
    WidgetImage* _disabled = nullptr;
    TextLabel* _title = nullptr;
    std::string _titleFont = "ui/Arial.ttf";
    float _titleFontSize = 24.0f;
    bool _scale9 = false;
    bool _zoomOnPress = true;
    float _zoomScale = 0.1f;
    State _shown = State::NORMAL;
};

}  // namespace engine
