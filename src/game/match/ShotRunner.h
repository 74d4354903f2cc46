#pragma once

#include <ostream>
#include <string>

#include "engine/core/Vec2.h"
#include "engine/platform/Platform.h"
#include "game/match/ShotTrace.h"
#include "game/rules/MatchSetup.h"

class Game;
class ShotScript;

// ShotRunner plays a shot script in a match scene, frame by frame through the platform, and
// writes one trace line per shot: each shot goes off from wherever the cue ball rests (back on its
// spot if it was potted), the frames run until every ball rests, and the shot record, the balls,
// the sight's prediction just before the shot and the referee's judgement are traced. Every line
// first waits until the turn has been handed over and is played by whoever has it; after a
// finished match the next line starts a further game. The same seed and script give the same
// trace, byte for byte.
class ShotRunner {
public:
    // Longest a shot may run before the run is given up (60 simulated seconds at 60 frames/s).
    static constexpr uint64_t MAX_SHOT_FRAMES = 3600;

    // Launches app on platform, starts a match scene of the current Config rule, waits for its
    // opening, plays every shot and shuts the platform down. trace receives the lines (owned by
    // the caller); fileName names the script in messages. Returns 0; 2 with "FILE:LINE: ..." on
    // stderr for a line that cannot be played at that moment (place without the cue ball in
    // hand); 1 with a message when the match cannot start, a shot does not end in time or the
    // turn is never handed over; 128 + the signal when a termination signal stopped it between
    // two lines (the caller defers termination on the platform, so the shot under way ends).
    // setup sets up the match scene it starts.
    static int run(engine::Platform& platform, engine::Application& app,
                   const engine::Platform::RunOptions& options, const ShotScript& script,
                   const std::string& fileName, std::ostream& trace, const MatchSetup& setup = {});

    // The trace of the shot that game has just ended (call before the manager judges it).
    static TracedShot traceOf(const Game& game, int shotIndex, uint64_t frames);

    // Once the match of the running scene has opened, gives its first player (the local one) the
    // turn and aims the sight at target (table units); nothing is shot. Call when the first
    // scene is started; the check runs every frame on the Director's scheduler until it is done.
    static void aimWhenReady(const engine::Vec2& target);
    // The turn has been handed over after the last shot: the match runs, no ball moves, the
    // opening is over and the attacker has a turn it has not shot yet (a foul's hand-over comes
    // only after its penalty prompt).
    static bool isTurnSettled(Game* game);
};
