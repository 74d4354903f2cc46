#pragma once

#include <vector>

#include "engine/core/Vec2.h"

class BallSprite2D;

// What the computer player's search sees of the table: every ball with its number, position and
// whether it is still in play, plus which of them the player may aim at. The player fills it
// from the match scene at the start of each search; tests build small ones by hand. Balls are
// referred to by index into `balls`; the sprite pointers are opaque handles that the search copies
// into its shots and never dereferences (they belong to the scene's node tree).
struct SearchBall {
    BallSprite2D* sprite = nullptr;  // not owned; may be null in fixtures
    int number = 0;                  // 0 the cue ball
    engine::Vec2 pos;                // body position, metres
    bool inTable = true;             // false once potted or hidden
};

struct SearchView {
    std::vector<SearchBall> balls;  // every ball of the scene, cue ball included, in scene order
    std::vector<int> targets;       // indices into balls: the player's target list, in its order
    int cue = -1;                   // index of the cue ball, -1 when the scene has none
    bool isBreak = false;           // the next shot opens a game
    bool nineBall = false;          // nine-ball rules: combinations may pot any ball

    // Index of the ball with this sprite, or -1.
    int indexOf(const BallSprite2D* sprite) const {
        for (int i = 0; i < static_cast<int>(balls.size()); ++i) {
            if (balls[i].sprite == sprite) {
                return i;
            }
        }
        return -1;
    }
};
