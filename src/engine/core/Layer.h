#pragma once

#include "engine/core/Node.h"

namespace engine {

// Layer is a full-window node for grouping a screen's content; like a scene it is placed by its
// bottom-left corner and is as large as the Director's window size at creation.
class Layer : public Node {
public:
    // Factory: an empty layer, autoreleased.
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
    ~Layer() override = default;
};

}  // namespace engine
