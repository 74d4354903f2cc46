// The computer player's cue-ball placement: the overlap test, the clamp, and the search that
// puts the cue ball behind a pottable ball.
#include <cmath>
#include <vector>

#include "game/core/TableConstants.h"
#include "game/geometry/Calc.h"
#include "game/geometry/Placement.h"
#include "game/players/PlayerAI.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTable.h"

using engine::Vec2;

namespace {

// A target ball (view index) paired with a pocket (index into _pocket) it has a clear line to;
// distance runs between their centres in physics units.
struct PlaceCandidate {
    int ball;
    int pocket;
    float distance;
};

}  // namespace

bool PlayerAI::isOverlap(const Vec2& p, int except) const {
    // Up to 16 positions fit on the stack, so the repeated tests of the placement search need no
    // heap memory for them; further balls spill into the vector.
    Vec2 others[16];
    std::vector<Vec2> more;
    size_t n = 0;
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        if (i == except || !onTable(i)) {
            continue;
        }
        if (n < 16) {
            others[n++] = ball(i).pos;
        } else {
            more.push_back(ball(i).pos);
        }
    }
    if (!more.empty()) {
        // The first 16 go in front of the spilled ones, so with 20 balls the vector holds all 20
        // in view order.
        more.insert(more.begin(), others, others + n);
        return Placement::isOverlap(p, _tableSize, more);
    }
    return Placement::isOverlap(p, _tableSize, std::span<const Vec2>(others, n));
}

bool PlayerAI::isOverlap(const Vec2& p) const {
    return isOverlap(p, _view.cue);
}

Vec2 PlayerAI::getCorrectSpotPos(const Vec2& wanted) const {
    return Placement::getCorrectSpotPos(wanted, _tableSize, _view.isBreak);
}

Vec2 PlayerAI::respot(const Vec2& pos, int except) const {
    std::vector<Vec2> others;
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        // The ball being re-spotted has to be left out, or its own old position would count as
        // occupied.
        if (i != except && onTable(i)) {
            others.push_back(ball(i).pos);
        }
    }
    return Placement::respot(pos, _tableSize, others);
}

Vec2 PlayerAI::getMainBallPlacePos() {
    const int cue = _view.cue;
    // Without a valid cue index the result is (0, 0), which placeMainBall reads as no position
    // chosen.
    if (cue < 0 || cue >= static_cast<int>(_view.balls.size())) {
        return Vec2();
    }
    const float ra = BALL_RADIUS / PHYSICS_SCALE * 0.99489489f;
    if (_view.isBreak) {
        // The break spot, shifted by up to 220 table units up or down.
        Vec2 p = ball(cue).pos;
        // A draw of 0.5 shifts the ball by 110 table units; the division brings that into the
        // view's physics units.
        p.y += static_cast<float>(randMinus1To1()) * 220.0f / PHYSICS_SCALE;
        return p * PHYSICS_SCALE;
    }

    std::vector<PlaceCandidate> candidates;
    for (int b : _view.targets) {
        if (b == cue || !onTable(b)) {
            continue;
        }
        const Vec2 T = ball(b).pos;
        for (int k = 0; k < 6; ++k) {
            const Vec2 Q = _pocket[k];
            if (k == 1 || k == 4) {
                // Middle pockets take no ball lying within about 40 degrees of the rail.
                const float c = (T - Q).x / (T - Q).length();
                if (c > 0.766f || c < -0.766f) {
                    continue;
                }
            }
            bool blocked = false;
            for (int o = 0; o < static_cast<int>(_view.balls.size()) && !blocked; ++o) {
                if (o == cue || o == b || !onTable(o)) {
                    continue;
                }
                const Vec2 Z = ball(o).pos;
                // The dot product limits blocking to balls on the pocket's side of the target.
                // With T (0, 0), Q (10, 0) and ra 0.6, a ball at (4, 1) blocks, being 1 from the
                // line against a limit of 1.2, while one at (-1, 0) does not.
                blocked = (Z - T).dot(Q - T) > 0.0f && Calc::posDisLine(Z, T, Q) < 2.0f * ra;
            }
            if (blocked) {
                continue;
            }
            const PlaceCandidate entry{b, k, (T - Q).length()};
            auto at = candidates.begin();
            // Keeps the list sorted by rising distance; passing equal entries leaves ties in the
            // order they were found.
            while (at != candidates.end() && at->distance <= entry.distance) {
                ++at;
            }
            candidates.insert(at, entry);
        }
    }

    const Vec2 M = Vec2(_tableSize.width / 2.0f, _tableSize.height / 2.0f) / PHYSICS_SCALE;
    for (const PlaceCandidate& cand : candidates) {
        const Vec2 T = ball(cand.ball).pos;
        const Vec2 Q = _pocket[cand.pocket];
        Vec2 base = T;
        // Pointing from the pocket through the target, this puts the cue ball on the far side, in
        // line for a straight pot.
        Vec2 dir = (T - Q).getNormalized();
        if (cand.distance < ra * 1.3f) {
            // Almost in the pocket: come from the table's centre instead.
            base = Q;
            dir = (M - Q).getNormalized();
        }
        float f = 2.1f;
        int freeSteps = 0;
        // Walks outward in steps of ra from 2.1 ra, just beyond contact with the target, and stops
        // at the first overlap, so the free stretch has no gap at the tested points.
        for (int step = 0; step < 19; ++step) {
            if (isOverlap(base + dir * (ra * f), cue)) {
                break;
            }
            f += 1.0f;
            ++freeSteps;
        }
        if (freeSteps == 0) {
            continue;
        }
        // This is the middle of the free stretch. Five free steps cover 2.1 to 6.1 and leave f at
        // 7.1, so the distance is (7.1 + 1.1) / 2 = 4.1 times ra.
        return (base + dir * (ra * (f + 1.1f) / 2.0f)) * PHYSICS_SCALE;
    }

    // Nowhere behind a ball: a free random spot, and when the table is too crowded for one to be
    // drawn, the re-spotting search from the centre (the last candidate even if it overlaps).
    const float m = (BALL_RADIUS + Placement::OVERLAP_MARGIN) / PHYSICS_SCALE;
    const float w = _tableSize.width / PHYSICS_SCALE;
    const float h = _tableSize.height / PHYSICS_SCALE;
    for (int draw = 0; draw < MAX_RANDOM_PLACEMENTS; ++draw) {
        const float u1 = static_cast<float>(rand01());
        const float u2 = static_cast<float>(rand01());
        // Maps the draws into the table less a margin m on each side: with w = 10 and m = 1, a
        // draw of 0 gives 1 and 0.5 gives 5.
        const Vec2 p(u1 * (w - 2.0f * m) + m, u2 * (h - 2.0f * m) + m);
        if (!isOverlap(p, cue)) {
            return p * PHYSICS_SCALE;
        }
    }
    return respot(M * PHYSICS_SCALE, cue);
}

void PlayerAI::placeMainBall() {
    const Vec2 p = getMainBallPlacePos();
    if (p.x == 0.0f && p.y == 0.0f) {
        return;
    }
    if (_scene != nullptr) {
        _scene->setMainBallPosition(p);
    }
    // The view must follow the scene, because playTurn loads it before placing and aim() then
    // searches from this position. Indexing is valid here since a bad cue index has already
    // returned (0, 0).
    _view.balls[static_cast<size_t>(_view.cue)].pos = p / PHYSICS_SCALE;
}

bool PlayerAI::isOverlap(const Vec2& p, PlayerTable* game, const BallSprite2D* except) {
    const std::unique_ptr<PlayerScene> adapter = game->makePlayerScene();
    const SearchView view = adapter->describeTable({});
    std::vector<Vec2> others;
    others.reserve(view.balls.size());
    for (const SearchBall& b : view.balls) {
        // The excluded ball is matched by sprite, as callers of this overload hold no view index.
        if (b.sprite != except && b.inTable) {
            others.push_back(b.pos);
        }
    }
    return Placement::isOverlap(p, adapter->getTableSize(), others);
}

Vec2 PlayerAI::getCorrectSpotPos(const Vec2& wanted, PlayerTable* game) {
    const std::unique_ptr<PlayerScene> adapter = game->makePlayerScene();
    return Placement::getCorrectSpotPos(wanted, adapter->getTableSize(), adapter->isBreak());
}

Vec2 PlayerAI::getMainBallPlacePos(PlayerTable* game, const std::vector<BallSprite2D*>& targets) {
    PlayerAI ai(game);
    // The targets must be set before loadView, which hands them to the scene to fill the view.
    ai.targetBalls = targets;
    ai.loadView();
    return ai.getMainBallPlacePos();
}

void PlayerAI::placeMainBall(PlayerTable* game, const std::vector<BallSprite2D*>& targets) {
    PlayerAI ai(game);
    ai.targetBalls = targets;
    ai.loadView();
    // The temporary player's view is discarded on return; the position set in the scene is what
    // remains.
    ai.placeMainBall();
}
