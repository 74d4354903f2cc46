#pragma once

namespace engine {

// Ref is the base of every reference-counted engine object.
//
// An object starts with a count of 1 owned by its creator. Factories (`static T* create(...)`)
// call init() and then autorelease(), so the caller owns nothing: the object dies at the end of
// the frame unless something retained it (a parent node, a running action, a cache, a RefPtr).
// Counts are not atomic: main thread only.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    // Adds one owner.
    void retain();
    // Drops one owner; the object is deleted when the last one goes. Releasing an object whose
    // count is already zero is a programming error and aborts.
    void release();
    // Hands one owner to the current autorelease pool, which releases it when the frame ends.
    Ref* autorelease();
    unsigned getReferenceCount() const { return _referenceCount; }

protected:
    Ref() = default;

    // The tail of every factory: obj (new, count 1) is autoreleased and returned when its
    // initialiser succeeded; otherwise it is freed and the result is null.
    template <typename T>
    static T* keepIfInitialised(T* obj, bool initialised) {
        if (!initialised) {
            obj->release();
            return nullptr;
        }
        obj->autorelease();
        return obj;
    }

private:
    unsigned _referenceCount = 1;
};

}  // namespace engine
