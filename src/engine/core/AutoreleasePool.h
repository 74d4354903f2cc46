#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// AutoreleasePool holds the owners handed over by Ref::autorelease() and releases them when the
// Director drains it at the end of every frame (and on Director::reset()).
//
// An object autoreleased n times is released n times. Objects autoreleased while the pool is being
// drained (by a destructor, say) are released in the same drain. Main thread only.
class AutoreleasePool {
public:
    // The one pool of the process.
    static AutoreleasePool& getInstance();

    // Takes one owner of object (must not be null).
    void addObject(Ref* object);
    // Releases every held owner.
    void clear();
    // Whether object has an owner waiting in the pool.
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }
    bool isClearing() const { return _clearing; }

private:
    AutoreleasePool() = default;

    std::vector<Ref*> _objects;
    bool _clearing = false;
};

}  // namespace engine
