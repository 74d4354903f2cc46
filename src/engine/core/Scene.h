#pragma once

#include "engine/core/Node.h"

namespace engine {

// Scene is the root of a node tree that the Director runs. Its content size is the Director's
// window size at creation and its anchor is the bottom-left corner, so scene space is world space.
class Scene : public Node {
public:
    // Factory: an empty scene, autoreleased.
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
    ~Scene() override = default;
};

}  // namespace engine
