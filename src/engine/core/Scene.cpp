/*
 * Builds a scene: the node's own init first, then full-window sizing.
 */
#include "engine/core/Scene.h"

namespace engine {

Scene* Scene::create() {
    return finishCreate(new Scene());
}

bool Scene::init() {
    return Node::init() && initFullWindow();
}

}  // namespace engine
