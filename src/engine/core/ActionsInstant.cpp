/*
 * Each action here does its single effect in update and ignores the progress value passed to it.
 * Factories fill in a new action and hand it back autoreleased, while clone goes through the same
 * factory with the stored settings, so no running state is carried over.
 */
#include "engine/core/ActionsInstant.h"

#include <utility>

#include "engine/core/Node.h"

namespace engine {

Show* Show::create() {
    return autoreleased(new Show());
}
Show* Show::clone() const {
    return create();
}
void Show::update(float) {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() {
    return autoreleased(new Hide());
}
Hide* Hide::clone() const {
    return create();
}
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->_fn = std::move(fn);
    return autoreleased(a);
}

CallFunc* CallFunc::clone() const {
    return create(_fn);
}

void CallFunc::update(float) {
    if (_fn) _fn();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->_fn = std::move(fn);
    return autoreleased(a);
}

CallFuncN* CallFuncN::clone() const {
    return create(_fn);
}

void CallFuncN::update(float) {
    // The function is called even when the action has no target, so it must be able to take null.
    if (_fn) _fn(_target);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->_cleanup = cleanup;
    return autoreleased(a);
}

RemoveSelf* RemoveSelf::clone() const {
    return create(_cleanup);
}

void RemoveSelf::update(float) {
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

}  // namespace engine
