#include "engine/render/GraphicsResource.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

bool gDeviceAvailable = false;

std::vector<GraphicsResource*>& registry() {
    // Never destroyed: resources held by never-destroyed caches unregister at any time.
    static auto* resources = new std::vector<GraphicsResource*>();
    return *resources;
}

}  // namespace

GraphicsResource::GraphicsResource(Phase phase) : _phase(phase) {
    registry().push_back(this);
}

GraphicsResource::~GraphicsResource() {
    auto& list = registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool GraphicsResource::isDeviceAvailable() {
    return gDeviceAvailable;
}

void GraphicsResource::setDeviceAvailable(bool available) {
    gDeviceAvailable = available;
}

void GraphicsResource::releaseAll(bool contextAlive) {
    // Copy: a release may not add or remove resources, but the copy keeps iteration safe anyway.
    std::vector<GraphicsResource*> list = registry();
    for (GraphicsResource* r : list) r->releaseDeviceObjects(contextAlive);
}

void GraphicsResource::recreateAll() {
    std::vector<GraphicsResource*> list = registry();
    for (Phase phase : {Phase::Texture, Phase::Program, Phase::Framebuffer}) {
        for (GraphicsResource* r : list) {
            if (r->_phase == phase) r->recreateDeviceObjects();
        }
    }
}

int GraphicsResource::getResourceCount() {
    return static_cast<int>(registry().size());
}

}  // namespace engine
