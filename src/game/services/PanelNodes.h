#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
}

// The small steps every lobby screen takes on the children of its scene file, each doing
// nothing when the child is missing or of another kind (a scene file without it). Main thread
// only.
namespace panel {

// The text of node when it is a text label.
void setText(engine::Node* node, const std::string& text);
// Shows or hides node.
void show(engine::Node* node, bool shown);
// Runs action when a click on node ends, when node is a button and action is set.
void onClick(engine::Node* node, std::function<void()> action);
// Turns node for ever, degrees a second (the panels' "loading" sprites).
void spin(engine::Node* node, float degreesPerSecond);

}  // namespace panel
