/*
 * Makes full-window nodes: the base init runs first, then initFullWindow.
 */
#include "engine/core/Layer.h"

namespace engine {

Layer* Layer::create() {
    return finishCreate(new Layer());
}

bool Layer::init() {
    return Node::init() && initFullWindow();
}

}  // namespace engine
