#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// LoadingBar: a picture shown in part, from the left (LEFT) or the right (RIGHT) edge, as wide
// as the percent (0..100, clamped) of the bar. Takes no touches. Main thread only.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& name, TextureResType type = TextureResType::LOCAL,
                              float percent = 0);
    bool init() override;

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    void setCapInsets(const Rect& insets) { _bar->setCapInsets(insets); }
    // Percent, clamped to 0..100; NaN counts as 0.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setContentSize(const Size& size) override;

protected:
    LoadingBar() = default;

private:
    void updateBar();

    WidgetImage* _bar = nullptr;
    float _percent = 0;
    Direction _direction = Direction::LEFT;
};

}  // namespace engine
