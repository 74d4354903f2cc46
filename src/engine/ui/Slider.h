#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// Slider: a bar with a progress part and a ball. A touch on the bar puts the ball under the
// finger and keeps following it; the percent is the ball's place along the bar, a whole number
// from 0 to the maximum (100 by default). Besides the widget touch events it reports its own:
// the ball pressed, the percent changed, the ball released or cancelled. Main thread only.
class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    // The sender is the slider; the handler is kept by the slider.
    using SliderCallback = std::function<void(Ref* sender, EventType type)>;

    static Slider* create();
    bool init() override;

    // Pictures.
    void loadBarTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    void setCapInsets(const Rect& insets);

    // Value. setPercent clamps to 0..max and sends no event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    void setMaxPercent(int maxPercent);
    int getMaxPercent() const { return _maxPercent; }
    void addEventListener(SliderCallback callback) { _sliderCallback = std::move(callback); }

    bool onTouchBegan(const Vec2& worldPoint) override;
    void onTouchMoved(const Vec2& worldPoint) override;
    void onTouchEnded(const Vec2& worldPoint) override;
    void onTouchCancelled(const Vec2& worldPoint) override;
    void setContentSize(const Size& size) override;

protected:
    Slider() = default;
    void onPressStateChanged() override;

private:
    // Percent for a world point, from its place along the bar.
    int percentAt(const Vec2& worldPoint) const;
    void setPercentFromTouch(const Vec2& worldPoint);
    void layoutParts();
    void send(EventType type);

    WidgetImage* _bar = nullptr;
    WidgetImage* _progress = nullptr;
    WidgetImage* _ball = nullptr;
    WidgetImage* _ballPressed = nullptr;
    WidgetImage* _ballDisabled = nullptr;
    SliderCallback _sliderCallback;
    int _percent = 0;
    int _maxPercent = 100;
};

}  // namespace engine
