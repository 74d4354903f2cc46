/*
 * Each helper checks its node by cast or null test, so the result of a failed child lookup can be
 * passed straight in.
 */
#include "game/services/PanelNodes.h"

#include "engine/core/Actions.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace panel {

void setText(engine::Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::Text*>(node)) label->setString(text);
}

void show(engine::Node* node, bool shown) {
    if (node) node->setVisible(shown);
}

void onClick(engine::Node* node, std::function<void()> action) {
    auto* button = dynamic_cast<engine::Button*>(node);
    if (!button || !action) return;
    button->addClickEventListener([action = std::move(action)](engine::Ref*) { action(); });
}

// Each repeated turn lasts one second, so its angle equals the speed: 90 gives a quarter turn a
// second.
void spin(engine::Node* node, float degreesPerSecond) {
    if (node)
        node->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, degreesPerSecond)));
}

}  // namespace panel
