/*
 * Keeps one raw pointer per owner to be released and drains them in batches until none are left; a
 * clear called during a drain returns at once.
 */
#include "engine/core/AutoreleasePool.h"

#include <algorithm>

#include "engine/core/Ref.h"

namespace engine {

AutoreleasePool& AutoreleasePool::getInstance() {
    // Never destroyed: objects alive at exit may still autorelease from their destructors.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::addObject(Ref* object) {
    if (object) _objects.push_back(object);
}

void AutoreleasePool::clear() {
    if (_clearing) return;
    _clearing = true;
    while (!_objects.empty()) {
        std::vector<Ref*> batch;
        // Releasing can run destructors that add to _objects, which would invalidate this
        // iteration; the outer loop picks up such additions.
        batch.swap(_objects);
        for (Ref* object : batch) object->release();
    }
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace engine
