#include "engine/core/Ref.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/AutoreleasePool.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    ++_referenceCount;
}

void Ref::release() {
    if (_referenceCount == 0) {
        // A double release would free memory twice; stop here where the fault is visible.
        std::fprintf(stderr, "engine: release of an object that has no owner left\n");
        std::abort();
    }
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

}  // namespace engine
