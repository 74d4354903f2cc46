// Config: operations on the buttons of a scene or dialog.
#include <functional>

#include "engine/ui/Button.h"
#include "game/config/Config.h"

namespace {

constexpr const char* kButtonSound = "sound/btn.mp3";

// Calls fn for every widget strictly below node, parents before children.
void forEachWidgetBelow(engine::Node* node, const std::function<void(engine::Widget*)>& fn) {
    if (!node) return;
    // A copy: fn may add or remove children.
    const std::vector<engine::Node*> children = node->getChildren();
    for (engine::Node* child : children) {
        if (auto* widget = dynamic_cast<engine::Widget*>(child)) fn(widget);
        forEachWidgetBelow(child, fn);
    }
}

}  // namespace

std::vector<engine::RefPtr<engine::Widget>> Config::disabledBtns;

void Config::addTouchEvent(engine::Node* node) {
    if (!node) return;
    auto install = [](engine::Widget* widget) { widget->addTouchEventListener(&Config::onBtnTouch); };
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) install(widget);
    forEachWidgetBelow(node, install);
}

void Config::onBtnTouch(engine::Ref* ref, engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED) return;
    auto* button = dynamic_cast<engine::Button*>(ref);
    if (!button || button->getTag() == kSilentButtonTag) return;
    playEffect(kButtonSound, false, 1.0f, 0.0f, 1.0f);
}

void Config::delayEnableBtn(engine::Node* node) {
    forEachWidgetBelow(node, [](engine::Widget* widget) {
        if (!widget->isEnabled()) return;
        widget->setEnabled(false);
        // The schedule belongs to the widget: it goes with the widget's cleanup, so the pointer
        // is alive whenever the callback runs.
        widget->scheduleOnce([widget](float) { widget->setEnabled(true); }, kEnableDelay, kEnableKey);
    });
}

void Config::disableAllBtns(engine::Node* node) {
    forEachWidgetBelow(node, [](engine::Widget* widget) {
        if (!widget->isEnabled()) return;
        widget->setEnabled(false);
        disabledBtns.emplace_back(widget);
    });
}

void Config::enableAllBtns() {
    // Taken first: enabling a widget may run code that disables others again.
    std::vector<engine::RefPtr<engine::Widget>> widgets;
    widgets.swap(disabledBtns);
    for (const engine::RefPtr<engine::Widget>& widget : widgets) widget->setEnabled(true);
}
