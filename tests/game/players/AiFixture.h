#pragma once

// Small tables for the computer player's search: balls by number at table-unit positions, the
// player's targets by number, and opaque ball handles the search copies into its shots.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/core/TableConstants.h"
#include "game/players/SearchView.h"

class BallSprite2D;

namespace aifixture {

inline const engine::Size TABLE(1068, 528);

// A distinct handle per ball number; never dereferenced (the search only compares them).
inline BallSprite2D* handle(int number) {
    alignas(64) static std::array<std::array<std::byte, 64>, 400> slots{};
    return reinterpret_cast<BallSprite2D*>(&slots.at(static_cast<std::size_t>(number)));
}

struct B {
    int number;
    float x, y;  // table units
    bool inTable = true;
};

// Ball 0 is the cue ball; targets are ball numbers.
inline SearchView makeView(std::initializer_list<B> balls, std::initializer_list<int> targets,
                           bool nineBall = false) {
    SearchView view;
    for (const B& b : balls) {
        if (b.number == 0) {
            view.cue = static_cast<int>(view.balls.size());
        }
        view.balls.push_back({handle(b.number), b.number, engine::Vec2(b.x, b.y) / PHYSICS_SCALE, b.inTable});
    }
    for (int n : targets) {
        for (int i = 0; i < static_cast<int>(view.balls.size()); ++i) {
            if (view.balls[static_cast<std::size_t>(i)].number == n) {
                view.targets.push_back(i);
            }
        }
    }
    view.nineBall = nineBall;
    return view;
}

// Number of the ball behind a handle, -1 for null or unknown.
inline int numberOf(const BallSprite2D* h) {
    for (int n = 0; n < 400; ++n) {
        if (h != nullptr && handle(n) == h) {
            return n;
        }
    }
    return -1;
}

}  // namespace aifixture
