#pragma once

#include <cstdint>
#include <string>

// Judgement is what the referee decided about the last judged shot: who shot, the foul text it
// showed (empty for none), what happens next and, when the match ended, the winner's side. The
// manager keeps the latest one; scripts and soaks read it right after the shot ends.
struct Judgement {
    enum class Outcome {
        None,        // no shot judged yet
        Continue,    // the shooter keeps the turn
        Pass,        // the turn passes to the opponent
        BallInHand,  // a foul: the opponent gets the cue ball in hand
        Rerack,      // the game is racked again
        Result,      // the match ended
    };
    uint64_t serial = 0;  // counts the judgements of the scene; 0: none yet
    int shooter = 0;      // side of the shooter, 1 or 2; 0: nobody had the turn
    Outcome outcome = Outcome::None;
    std::string foul;  // the foul's toast text, empty when the shot was not a foul
    int winner = 0;    // side of the winner with Result (0: none, e.g. a match without players)

    // The outcome's trace name: "continue", "pass", "ballInHand", "rerack", "result" ("" for None).
    static const char* outcomeName(Outcome outcome) {
        switch (outcome) {
            case Outcome::Continue:
                return "continue";
            case Outcome::Pass:
                return "pass";
            case Outcome::BallInHand:
                return "ballInHand";
            case Outcome::Rerack:
                return "rerack";
            case Outcome::Result:
                return "result";
            case Outcome::None:
                break;
        }
        return "";
    }
};
