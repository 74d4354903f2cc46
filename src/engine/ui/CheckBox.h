#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// CheckBox: a box picture with a cross shown while selected. A click (touch released inside)
// toggles the selection and reports SELECTED or UNSELECTED; setSelected reports nothing.
// Main thread only.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    // The sender is the check box; the handler is kept by it.
    using CheckBoxCallback = std::function<void(Ref* sender, EventType type)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& background, const std::string& cross,
                            TextureResType type = TextureResType::LOCAL);
    bool init() override;

    // Pictures: the box, the box while pressed/selected, the box disabled, the cross and the
    // cross disabled; empty names leave a part out.
    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled, TextureResType type = TextureResType::LOCAL);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    void addEventListener(CheckBoxCallback callback) { _checkCallback = std::move(callback); }

    void onTouchEnded(const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;

protected:
    CheckBox() = default;
    void onPressStateChanged() override;

private:
    WidgetImage* _background = nullptr;
    WidgetImage* _backgroundSelected = nullptr;
    WidgetImage* _backgroundDisabled = nullptr;
    WidgetImage* _cross = nullptr;
    WidgetImage* _crossDisabled = nullptr;
    CheckBoxCallback _checkCallback;
    bool _selected = false;
};

}  // namespace engine
